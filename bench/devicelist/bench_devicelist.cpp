// Reading and validating a 10,000-row device list: the whole readDeviceList, and its two
// halves (loading the workbook, validating the sheet).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iterator>
#include <vector>

#include "velmora/devicelist.hpp"

namespace {

// Median wall time and median processor time of repeated runs: on a shared machine the
// processor time shows the work itself when other jobs stretch the wall time.
template <typename F>
void measure(const char* name, int repeats, F&& f) {
  std::vector<double> wall, cpu;
  for (int i = 0; i < repeats; ++i) {
    timespec c0{}, c1{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &c0);
    const auto w0 = std::chrono::steady_clock::now();
    f();
    const auto w1 = std::chrono::steady_clock::now();
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &c1);
    wall.push_back(std::chrono::duration<double, std::milli>(w1 - w0).count());
    cpu.push_back((c1.tv_sec - c0.tv_sec) * 1e3 + (c1.tv_nsec - c0.tv_nsec) / 1e6);
  }
  std::sort(wall.begin(), wall.end());
  std::sort(cpu.begin(), cpu.end());
  std::printf("%-48s median %10.3f ms   cpu %10.3f ms\n", name, wall[wall.size() / 2], cpu[cpu.size() / 2]);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_devicelist LIST.xlsx\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const velmora::Settings settings = velmora::defaultSettings();
  std::size_t devices = 0;
  measure("native readDeviceList (load + validate)", 21, [&] {
    devices = velmora::readDeviceList(bytes, settings).devices.size();
  });
  const auto workbook = velmora::ooxml::readWorkbook(bytes);
  measure("native   load workbook only", 21, [&] { velmora::ooxml::readWorkbook(bytes); });
  measure("native   validate sheet only", 21, [&] {
    velmora::parseDeviceSheet(velmora::findDeviceSheet(workbook), 42, "zh-CN");
  });
  return devices == 10000 ? 0 : 1;
}
