// The module's global allocation operators: every byte the module allocates goes through the
// host's allocation pointers, so that the host can count it and free what crosses the boundary.
// Linked into the module only; test programs that link the module's objects keep their own.

#include <cstddef>
#include <new>

#include "quorvex_sys/sys_alloc.h"

void *operator new(std::size_t size) { return qvx_SysNewOrThrow(size); }
void *operator new[](std::size_t size) { return qvx_SysNewArrayOrThrow(size); }
void *operator new(std::size_t size, const std::nothrow_t &) noexcept { return qvx_SysNewFunc(size); }
void *operator new[](std::size_t size, const std::nothrow_t &) noexcept { return qvx_SysNewArrayFunc(size); }

void operator delete(void *mem) noexcept { qvx_SysDeleteFunc(mem); }
void operator delete[](void *mem) noexcept { qvx_SysDeleteArrayFunc(mem); }
void operator delete(void *mem, std::size_t) noexcept { qvx_SysDeleteFunc(mem); }
void operator delete[](void *mem, std::size_t) noexcept { qvx_SysDeleteArrayFunc(mem); }
void operator delete(void *mem, const std::nothrow_t &) noexcept { qvx_SysDeleteFunc(mem); }
void operator delete[](void *mem, const std::nothrow_t &) noexcept { qvx_SysDeleteArrayFunc(mem); }
