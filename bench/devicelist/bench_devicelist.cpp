// Reading and validating a 10,000-row device list: the whole readDeviceList, and its two
// halves (loading the workbook, validating the sheet).
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "median.hpp"
#include "velmora/devicelist.hpp"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_devicelist LIST.xlsx\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const velmora::Settings settings = velmora::defaultSettings();
  std::size_t devices = 0;
  using velmora::bench::medianMs;
  using velmora::bench::report;
  report("native readDeviceList (load + validate)", medianMs(21, [&] {
    devices = velmora::readDeviceList(bytes, settings).devices.size();
  }));
  const auto workbook = velmora::ooxml::readWorkbook(bytes);
  report("native   load workbook only", medianMs(21, [&] { velmora::ooxml::readWorkbook(bytes); }));
  report("native   validate sheet only", medianMs(21, [&] {
    velmora::parseDeviceSheet(velmora::findDeviceSheet(workbook), 42, "zh-CN");
  }));
  return devices == 10000 ? 0 : 1;
}
