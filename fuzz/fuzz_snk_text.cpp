// Fuzz target of the snk readers on whole documents: the input is a document as it comes, text
// (or binary, when it starts with the binary signature's first byte). See snk_fuzz_check.h.

#include <cstdint>
#include <string>

#include "snk_fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  snk_fuzz::Check(std::string(reinterpret_cast<const char *>(data), size));
  return 0;
}
