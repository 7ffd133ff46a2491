#include "quorvex_util/util_snk_chunk.h"

qvx_CUtilSnkChunk::qvx_CUtilSnkChunk() {}

qvx_CUtilSnkChunk::~qvx_CUtilSnkChunk() {}
