// The Excel drawing workbook for 10,000 devices in 250 racks (42 U, 5 per row).
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <vector>

#include "bench_data.hpp"
#include "median.hpp"
#include "velmora/exports/excel.hpp"
#include "velmora/settings.hpp"

namespace {

// Median processor time (user + system) of repeated runs: on a shared, loaded machine
// this is the fair figure; wall time is reported beside it.
template <typename F>
double medianCpuMs(int repeats, F&& f) {
  // One entry per run, in milliseconds. At least one run is needed, since the median is read from
  // this vector without a check for empty.
  std::vector<double> times;
  for (int i = 0; i < repeats; ++i) {
    // std::clock counts processor time used by the process, so time spent waiting for a turn on a
    // busy machine is left out.
    const std::clock_t start = std::clock();
    f();
    times.push_back(1000.0 * static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC);
  }
  std::sort(times.begin(), times.end());
  // The middle of the sorted times: index 4 of 9 runs, index 2 of 5.
  return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const char* out = argc > 1 ? argv[1] : "/tmp/velmora-bench-diagram.xlsx";
  const velmora::DiagramData data = velmora::bench::benchDiagram();
  const velmora::Settings settings = velmora::defaultSettings();
  std::size_t size = 0;
  velmora::bench::report("velmora: drawing workbook model", velmora::bench::medianMs(9, [&] {
    // Adding to size keeps the result in use. The next benchmark overwrites this sum.
    size += velmora::exports::buildExcelDiagram(data, settings).worksheets.size();
  }));
  velmora::bench::report("velmora: drawing workbook bytes", velmora::bench::medianMs(9, [&] {
    // Assigned, not added, so the figure printed later is the size of one workbook and not of
    // nine.
    size = velmora::exports::generateExcelDiagram(data, settings).size();
  }));
  velmora::bench::report("velmora: drawing workbook to file", velmora::bench::medianMs(9, [&] {
    const auto bytes = velmora::exports::generateExcelDiagram(data, settings);
    // The stream is a temporary, destroyed at the end of the statement, so flushing and closing
    // the file fall inside the timed run.
    std::ofstream(out, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                               static_cast<std::streamsize>(bytes.size()));
  }));
  auto toFile = [&] {
    const auto bytes = velmora::exports::generateExcelDiagram(data, settings);
    std::ofstream(out, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                               static_cast<std::streamsize>(bytes.size()));
  };
  // The unqualified name picks the std::clock version above, not the clock_gettime one in
  // velmora::bench.
  velmora::bench::report("velmora: drawing workbook to file (CPU time)", medianCpuMs(9, toFile));
  std::printf("velmora: %zu bytes\n", size);

  // Every device with a description, shown as cell notes: 10,000 notes on the drawing sheet.
  std::vector<velmora::Device> described = data.devices;
  for (velmora::Device& d : described) d.description = "purpose of " + d.name;
  // described is a copy that is moved from here; data keeps its own devices, without these
  // descriptions.
  const velmora::DiagramData withNotes = velmora::makeDiagramData(std::move(described));
  velmora::Settings commentMode = settings;
  commentMode.descriptionMode = "comment";
  velmora::bench::report("velmora: comment mode, 10,000 notes (CPU time)", medianCpuMs(5, [&] {
    size = velmora::exports::generateExcelDiagram(withNotes, commentMode).size();
  }));
  std::printf("velmora: comment mode %zu bytes\n", size);
  return 0;
}
