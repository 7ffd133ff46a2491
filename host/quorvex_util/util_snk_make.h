// qvx_CUtilSnkMake: makes snk chunks and fields in one allocation each, with room after the
// object for exactly the values (or fields) it is going to hold, so that reading or copying a
// tree costs one allocation per chunk and per field, plus the string list and the texts of a
// field's strings. Internal to quorvex_util: the readers and the copy use it.
//
// What is made is an ordinary chunk or field: it grows beyond its room like any other (its list
// then takes a block of its own) and is freed with the room in one piece. Everything throws
// std::bad_alloc when memory runs out, leaving nothing behind.
#pragma once

#include <cstdint>

#include "quorvex_util/util_ptr.h"
#include "quorvex_util/util_snk_chunk.h"
#include "quorvex_util/util_str.h"

class qvx_CUtilSnkMake {
 public:
  // The values a new field starts with. Each list is cnt elements at its pointer (which may be
  // null when cnt is 0); a position list may be shorter than its value list (the positions of
  // the first values). chunkRoom only makes room: chunk values are added with AddChunk.
  struct Vals {
    const std::int32_t *ints;
    int intCnt;
    const qvx_CUtilSnkPos *intPos;
    int intPosCnt;
    const double *floats;
    int floatCnt;
    const qvx_CUtilSnkPos *floatPos;
    int floatPosCnt;
    const qvx_CUtilStr *strs;
    int strCnt;
    const qvx_CUtilSnkPos *strPos;
    int strPosCnt;
    int chunkRoom;
  };

  static qvx_CUtilPtr<qvx_CUtilSnkField> NewField(const qvx_CUtilStr &name, const qvx_CUtilStr &source,
                                                  qvx_CUtilSnkPos pos, const Vals &vals);
  // A chunk without fields, with room for fieldRoom of them.
  static qvx_CUtilPtr<qvx_CUtilSnkChunk> NewChunk(const qvx_CUtilStr &source, qvx_CUtilSnkPos pos, int fieldRoom);
  // Appends field to chunk, taking a reference, without looking for a field of the same name:
  // the caller has made sure there is none.
  static void AppendField(qvx_CUtilSnkChunk *chunk, qvx_CUtilSnkField *field);
  // The values of field as they stand (chunkRoom: its number of chunk values).
  static Vals ValsOf(const qvx_CUtilSnkField *field) noexcept;
};
