// QVX_ASSERT(cond): loud misuse checks (a count released at zero, a reference taken while its
// target dies). Kept in optimised builds when QVX_ASSERTS is defined, since the test suites run
// optimised; a failed check prints the place and aborts.
#pragma once

#include "quorvex_sys/sys_api.h"

[[noreturn]] QVX_SYS_API void qvx_SysAssertFailed(const char *file, int line, const char *expr);

#if defined(QVX_ASSERTS)
#  define QVX_ASSERT(cond) ((cond) ? (void)0 : qvx_SysAssertFailed(__FILE__, __LINE__, #cond))
#else
#  define QVX_ASSERT(cond) ((void)0)
#endif
