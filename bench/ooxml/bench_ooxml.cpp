// Our workbook reader and writer on a 10,000-row device list.
//   bench_ooxml read <file.xlsx> <runs>    load + visit every cell of every row
//   bench_ooxml write <out.xlsx> <runs>    build the sheet in memory + write the file
// Built natively by CMake and for WebAssembly by run.sh (same source).
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <algorithm>
#include <chrono>

#if defined(__EMSCRIPTEN__)
#include <emscripten.h>
#else
#include <sys/resource.h>
#endif

#include "devices.hpp"
#include "velmora/ooxml/worksheet.hpp"

using namespace velmora::ooxml;

namespace {

// CPU time of the process in ms (user + system): the build machine is shared, so wall
// time alone says little; both are reported.
#if defined(__EMSCRIPTEN__)
EM_JS(double, processCpuMs, (), {
  const u = process.cpuUsage();
  return (u.user + u.system) / 1000;
});
#else
// User plus system time since the process began, from seconds and microseconds to milliseconds.
// Callers subtract two readings.
double processCpuMs() {
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  return (ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) * 1e3 + (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e3;
}
#endif

// Runs f the given number of times and prints both medians. Wall and CPU times are sorted apart,
// so the two figures may come from different runs. runs must be at least 1, because the middle
// element is read without a check for empty.
template <typename F>
void measure(const char* label, int runs, F&& f) {
  std::vector<double> wall, cpu;
  for (int i = 0; i < runs; ++i) {
    // The CPU reading is taken outside the wall clock readings, so its own cost does not count as
    // wall time.
    double c0 = processCpuMs();
    auto t0 = std::chrono::steady_clock::now();
    f();
    wall.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    cpu.push_back(processCpuMs() - c0);
  }
  std::sort(wall.begin(), wall.end());
  std::sort(cpu.begin(), cpu.end());
  std::printf("%-40s median %9.1f ms wall %9.1f ms cpu\n", label, wall[wall.size() / 2], cpu[cpu.size() / 2]);
}

// Loads the file and visits its first sheet, returning the number of cells with a value. Reading
// from disk is part of the measured time.
std::size_t readOnce(const std::string& path) {
  // Opened at the end so that tellg gives the file size; the seek back to 0 must come before the
  // read.
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(in.tellg()));
  in.seekg(0);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  Workbook wb = readWorkbook(bytes);
  std::size_t cells = 0;
  const Worksheet& ws = wb.worksheets.at(0);
  // Rows are numbered from 1, so the loop includes rowCount itself.
  for (std::uint32_t r = 1; r <= ws.rowCount(); ++r) cells += ws.cellsWithValue(r).size();
  return cells;
}

// Builds the sheet in memory, turns it into bytes and writes them out, all within one timed run.
// The content comes from devices.hpp.
void writeOnce(const std::string& path) {
  using namespace bench_devices;
  Workbook wb;
  wb.properties.creator = "Velmora";
  Worksheet& ws = wb.addWorksheet("设备列表");
  ws.freeze(1);
  CellStyle header;
  header.font = Font{"Microsoft YaHei", 10, true, false, Underline::None, "FFFFFFFF"};
  header.fill.solidColor = "FF1B2C47";
  // The style is added once and its id shared by the eight heading cells.
  std::uint32_t h = ws.addStyle(header);
  for (std::uint32_t c = 0; c < 8; ++c) {
    // The heading array counts from 0, the sheet's columns from 1.
    ws.setValue(1, c + 1, textValue(kHeadings[c]));
    ws.setStyleId(1, c + 1, h);
    ws.setColumnWidth(c + 1, 18);
  }
  for (int i = 0; i < kRows; ++i) {
    // Row 1 holds the headings, so device 0 goes to row 2 and device 9,999 to row 10,001.
    std::uint32_t r = static_cast<std::uint32_t>(i + 2);
    ws.setValue(r, 1, textValue(kTypes[i % 7]));
    ws.setValue(r, 2, textValue(name(i)));
    ws.setValue(r, 3, textValue(rack(i)));
    ws.setValue(r, 4, numberValue(start(i)));
    ws.setValue(r, 5, numberValue(end(i)));
    ws.setValue(r, 6, textValue(model(i)));
    ws.setValue(r, 7, textValue(serial(i)));
    ws.setValue(r, 8, textValue(description(i)));
  }
  std::vector<std::uint8_t> bytes = writeWorkbook(wb);
  std::ofstream out(path, std::ios::binary);
  // The stream closes when the function returns, so the final flush is timed too.
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 && argc != 5) {
    std::fprintf(stderr, "usage: %s read|write <file> <runs> [label]\n", argv[0]);
    return 2;
  }
  std::string mode = argv[1], path = argv[2];
  int runs = std::atoi(argv[3]);
  // An optional fourth argument replaces the default label, which says native, so another build of
  // this source can name itself.
  const char* label = argc == 5 ? argv[4] : nullptr;
  if (mode == "read") {
    std::size_t cells = 0;
    measure(label ? label : "velmora read (native)", runs, [&] { cells = readOnce(path); });
    // The count from the last run decides the exit status: 1 when no cell was read.
    return cells == 0;
  }
  if (mode == "write") {
    measure(label ? label : "velmora write (native)", runs, [&] { writeOnce(path); });
    return 0;
  }
  return 2;
}
