// Fuzz target of the snk binary reader: the input is the body of a binary document, after the
// signature and the version byte, which the target puts in front so that the fuzzer spends its
// time on the tree. See snk_fuzz_check.h.

#include <cstdint>
#include <string>

#include "snk_fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  std::string bytes("\x89SNK\r\n\x1A\n\x01", 9);
  bytes.append(reinterpret_cast<const char *>(data), size);
  snk_fuzz::Check(bytes);
  return 0;
}
