// The four allocation function pointers that carry every byte of the host libraries and of the
// modules. They default to malloc and free; a host (or a test) may install its own pair before it
// allocates anything, and must keep it installed until everything allocated has been given back.
// Every thread calls through them, so they are atomic: a call reads the pointer once, and the
// functions installed must themselves be safe to call from several threads at once.
//
// A new function answers null when it cannot allocate (it never throws); callers that cannot
// answer null turn that into std::bad_alloc. A delete function accepts null.
//
//   void *p = qvx_SysNewFunc(64);  // ... qvx_SysDeleteFunc(p);
#pragma once

#include <atomic>
#include <cstddef>

#include "quorvex_sys/sys_api.h"

typedef void *(*qvx_TSysNewFunc)(std::size_t size);
typedef void (*qvx_TSysDeleteFunc)(void *mem);

// An allocation pointer: called like the function it holds, assigned a function, read as one.
// A std::atomic of a function pointer is not callable alike on every compiler (clang finds its
// two conversions ambiguous in a call), hence the call operator of its own.
template <class Func>
class qvx_CSysAllocPtr {
 public:
  constexpr explicit qvx_CSysAllocPtr(Func func) noexcept : m_func(func) {}
  qvx_CSysAllocPtr(const qvx_CSysAllocPtr &) = delete;
  qvx_CSysAllocPtr &operator=(const qvx_CSysAllocPtr &) = delete;

  template <class... Args>
  auto operator()(Args... args) const noexcept {
    return m_func.load()(args...);
  }
  Func operator=(Func func) noexcept {
    m_func.store(func);
    return func;
  }
  operator Func() const noexcept { return m_func.load(); }

 private:
  std::atomic<Func> m_func;
};

extern QVX_SYS_API qvx_CSysAllocPtr<qvx_TSysNewFunc> qvx_SysNewFunc;
extern QVX_SYS_API qvx_CSysAllocPtr<qvx_TSysNewFunc> qvx_SysNewArrayFunc;
extern QVX_SYS_API qvx_CSysAllocPtr<qvx_TSysDeleteFunc> qvx_SysDeleteFunc;
extern QVX_SYS_API qvx_CSysAllocPtr<qvx_TSysDeleteFunc> qvx_SysDeleteArrayFunc;

// Allocates through qvx_SysNewFunc or qvx_SysNewArrayFunc and throws std::bad_alloc on null.
QVX_SYS_API void *qvx_SysNewOrThrow(std::size_t size);
QVX_SYS_API void *qvx_SysNewArrayOrThrow(std::size_t size);
