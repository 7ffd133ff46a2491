#include "quorvex_util/util_stream.h"

qvx_CUtilStream::qvx_CUtilStream() {}

qvx_CUtilStream::~qvx_CUtilStream() {}
