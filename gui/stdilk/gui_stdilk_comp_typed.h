// Typed component creation: make a host component by ident and see it as the interface the
// caller needs, with a report when it is of another type.
//
// qvx_UtilRttiCastChecked<T>(handler, info, obj): obj as a T (through the host's type scheme),
// or null; a null obj is no error, another type is one report through
// qvx_UtilRttiCastWrongType naming the object's type first and then T's. No reference changes.
//
// qvx_CompSupplObjTyped<T>(handler, info, suppl, ident, version): creates the component through
// qvx_CompSupplObj and casts it. On success the caller's reference replaces the creation's, so a
// new component arrives with the count the creation gave it; when the cast fails the creation's
// reference is dropped, so a component nobody else holds is freed before this returns.
//
// T is one of the interfaces with a descriptor: qvx_CGuiInterfIlk, qvx_CGuiInterfNode,
// qvx_CGuiInterfProp.
#pragma once

#include "quorvex_comp/comp_suppl.h"
#include "quorvex_util/util_ptr.h"
#include "quorvex_util/util_rtti.h"
#include "quorvex_util/util_str.h"

template <class T>
T *qvx_UtilRttiCastChecked(qvx_CUtilMsgHandler *handler, const qvx_CUtilStr &info, qvx_CUtilRttiBase *obj) {
  if (!obj) return nullptr;
  const qvx_CUtilRttiDesc *desc = qvx_CUtilRttiDescOf<T>::Get();
  if (void *cast = obj->RttiCast(desc)) return static_cast<T *>(cast);
  const qvx_CUtilStr expected(desc->GetName());
  const qvx_CUtilStr actual(obj->RttiTypeName());
  qvx_UtilRttiCastWrongType(handler, info, actual, expected);
  return nullptr;
}

template <class T>
qvx_CUtilPtr<T> qvx_CompSupplObjTyped(qvx_CUtilMsgHandler *handler, const qvx_CUtilStr &info, qvx_CCompSuppl *suppl,
                                      const qvx_CUtilStr &ident, const qvx_CUtilStr &version) {
  qvx_CUtilPtr<qvx_CCompObj> created = qvx_CompSupplObj(handler, info, suppl, ident, version);
  qvx_CUtilPtr<T> result = qvx_UtilRttiCastChecked<T>(handler, info, created.Get());
  created = nullptr;
  return result;
}
