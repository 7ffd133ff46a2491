// The host's run-time type scheme, which works across library boundaries where the language's
// own may not.
//
// A qvx_CUtilRttiDesc names one type; descriptors are compared by address, so each one is a
// single object defined out of line in the library that owns the type.
// qvx_CUtilRttiBase::RttiCast(desc) is non-null exactly when the object is a `desc`, and then
// answers the object's address adjusted to that type (through virtual bases where needed), as
// static_cast<void *>(static_cast<T *>(this)). RttiTypeName answers the name of the object's own
// type in the scheme.
//
// qvx_CUtilRttiDescOf<T>::Get() binds an interface type to its descriptor; each type with a
// descriptor specialises it beside its declaration.
//
//   if (void *p = obj->RttiCast(qvx_CUtilRttiDescOf<qvx_CGuiInterfIlk>::Get()))
//     static_cast<qvx_CGuiInterfIlk *>(p)->...;
#pragma once

#include "quorvex_util/util_api.h"

class qvx_CUtilMsgHandler;
class qvx_CUtilStr;

class qvx_CUtilRttiDesc {
 public:
  explicit constexpr qvx_CUtilRttiDesc(const char *name) noexcept : m_name(name) {}
  qvx_CUtilRttiDesc(const qvx_CUtilRttiDesc &) = delete;
  qvx_CUtilRttiDesc &operator=(const qvx_CUtilRttiDesc &) = delete;

  const char *GetName() const noexcept { return m_name; }

 private:
  const char *m_name;
};

template <class T>
struct qvx_CUtilRttiDescOf;

class QVX_UTIL_API qvx_CUtilRttiBase {
 public:
  virtual ~qvx_CUtilRttiBase();
  virtual const char *RttiTypeName() const;
  virtual void *RttiCast(const qvx_CUtilRttiDesc *desc);
};

extern QVX_UTIL_API const qvx_CUtilRttiDesc qvx_UtilRttiDesc_qvx_CUtilRttiBase;

template <>
struct qvx_CUtilRttiDescOf<qvx_CUtilRttiBase> {
  static const qvx_CUtilRttiDesc *Get() noexcept { return &qvx_UtilRttiDesc_qvx_CUtilRttiBase; }
};

// Reports (severity 2, "util/rtti/util_rtti.cast_wrong_type") that an object of type actual was
// met where type expected was needed; located by info.
QVX_UTIL_API void qvx_UtilRttiCastWrongType(qvx_CUtilMsgHandler *handler, const qvx_CUtilStr &info,
                                            const qvx_CUtilStr &actual, const qvx_CUtilStr &expected);
