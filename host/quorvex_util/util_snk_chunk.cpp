#include "quorvex_util/util_snk_chunk.h"

qvx_CUtilSnkChunk::qvx_CUtilSnkChunk() : m_pos{0, 0} {}

qvx_CUtilSnkChunk::~qvx_CUtilSnkChunk() {}
