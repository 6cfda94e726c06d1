// The Excel drawing workbook for 10,000 devices in 250 racks (42 U, 5 per row).
#include <cstdio>
#include <fstream>

#include "bench_data.hpp"
#include "median.hpp"
#include "velmora/exports/excel.hpp"
#include "velmora/settings.hpp"

int main(int argc, char** argv) {
  const char* out = argc > 1 ? argv[1] : "/tmp/velmora-bench-diagram.xlsx";
  const velmora::DiagramData data = velmora::bench::benchDiagram();
  const velmora::Settings settings = velmora::defaultSettings();
  std::size_t size = 0;
  velmora::bench::report("velmora: drawing workbook model", velmora::bench::medianMs(9, [&] {
    size += velmora::exports::buildExcelDiagram(data, settings).worksheets.size();
  }));
  velmora::bench::report("velmora: drawing workbook bytes", velmora::bench::medianMs(9, [&] {
    size = velmora::exports::generateExcelDiagram(data, settings).size();
  }));
  velmora::bench::report("velmora: drawing workbook to file", velmora::bench::medianMs(9, [&] {
    const auto bytes = velmora::exports::generateExcelDiagram(data, settings);
    std::ofstream(out, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                               static_cast<std::streamsize>(bytes.size()));
  }));
  std::printf("velmora: %zu bytes\n", size);
  return 0;
}
