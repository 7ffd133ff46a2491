/*
 * Supplies the malloc and free defaults and the wrappers that turn a null answer into
 * std::bad_alloc.
 */
#include "quorvex_sys/sys_alloc.h"

#include <cstdlib>
#include <new>

namespace {

// malloc(0) may answer null, which would read as a failure.
void *DefaultNew(std::size_t size) { return std::malloc(size ? size : 1); }
void DefaultDelete(void *mem) { std::free(mem); }

}  // namespace

// The constexpr constructor sets these pointers at constant initialisation, so they are ready
// before any dynamic initialiser allocates.
qvx_CSysAllocPtr<qvx_TSysNewFunc> qvx_SysNewFunc{DefaultNew};
qvx_CSysAllocPtr<qvx_TSysNewFunc> qvx_SysNewArrayFunc{DefaultNew};
qvx_CSysAllocPtr<qvx_TSysDeleteFunc> qvx_SysDeleteFunc{DefaultDelete};
qvx_CSysAllocPtr<qvx_TSysDeleteFunc> qvx_SysDeleteArrayFunc{DefaultDelete};

void *qvx_SysNewOrThrow(std::size_t size) {
  void *mem = qvx_SysNewFunc(size);
  if (!mem) throw std::bad_alloc();
  return mem;
}

void *qvx_SysNewArrayOrThrow(std::size_t size) {
  void *mem = qvx_SysNewArrayFunc(size);
  if (!mem) throw std::bad_alloc();
  return mem;
}
