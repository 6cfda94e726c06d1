// The workbook reader on arbitrary bytes (seed: the fixture workbooks).
#include <cstddef>
#include <cstdint>

#include "fuzz_common.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  exerciseWorkbook(std::span<const std::uint8_t>(data, size));
  return 0;
}
