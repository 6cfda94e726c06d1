// Native timings: the PNG of 25 racks × 42 U through Cairo (as the CLI writes it), and
// the Word document and the preview fragment for 250 racks; the SVG and PDF beside the
// Word document of a 10,000-device list. `bench_exports_doc vector` runs only the last.
#include <cstdio>
#include <cstring>

#include "cairo_surface.hpp"
#include "export_vector.hpp"
#include "fixture.hpp"
#include "median.hpp"
#include "velmora/exports/png.hpp"
#include "velmora/exports/svg.hpp"
#include "velmora/exports/word.hpp"
#include "velmora/preview.hpp"

namespace {

using namespace velmora;

// Median wall time and median processor time (user + system) of five runs each; returns
// the processor time.
template <typename F>
double both(const char* name, F&& run) {
  char label[96];
  std::snprintf(label, sizeof label, "%s, wall", name);
  bench::report(label, bench::medianMs(5, run));
  std::snprintf(label, sizeof label, "%s, processor", name);
  const double cpu = bench::medianCpuMs(5, run);
  bench::report(label, cpu);
  return cpu;
}

// The SVG and PDF beside the Word document for the 10,000-device list of 250 racks (40
// devices of 1 U per rack, two label lines each) that the import benchmark reads. One PNG
// cannot hold 250 racks; its figure is for 25. Processor time is the fair comparison on
// a shared machine; the ratios are to the Word document's.
std::size_t benchVector(const Settings& settings) {
  std::vector<Device> many;
  for (int i = 0; i < 10000; ++i) {
    Device d;
    d.type = i % 7 ? "服务器" : "网络设备";
    d.name = "设备" + std::to_string(i + 1);
    d.rack = "机柜" + std::to_string(i / 40 + 1);
    d.start = d.end = i % 40 + 1;
    d.model = "M";
    d.serial = "S" + std::to_string(i);
    d.sourceRow = i + 2;
    many.push_back(std::move(d));
  }
  const DiagramData list10000 = makeDiagramData(std::move(many));
  const exports::TextMeasurer measure = cli::cairoTextMeasurer();
  std::size_t sink = 0, svgBytes = 0, pdfBytes = 0;
  const double word = both("Word 10,000 devices / 250 racks", [&] {
    sink += exports::generateWordDocument(list10000, settings).size();
  });
  const double svg = both("SVG 10,000 devices / 250 racks (Pango measuring)", [&] {
    svgBytes = exports::generateSvgDiagram(list10000, settings, measure).size();
  });
  const double pdf = both("PDF 10,000 devices / 250 racks (Cairo, A4)", [&] {
    pdfBytes = cli::exportVector("pdf", list10000, settings, cli::Paper::a4).size();
  });
  std::printf("processor time against Word: SVG %.2fx, PDF %.2fx\n", svg / word, pdf / word);
  std::printf("SVG %zu bytes, PDF %zu bytes\n", svgBytes, pdfBytes);
  return sink + svgBytes + pdfBytes;
}

}  // namespace

int main(int argc, char** argv) {
  const Settings settings = defaultSettings();
  if (argc > 1 && std::strcmp(argv[1], "vector") == 0) return benchVector(settings) == 0;
  const DiagramData png25 = bench::benchDiagram(25);
  const DiagramData racks250 = bench::benchDiagram(250);
  std::size_t sink = 0;

  const auto layout = exports::planPngDiagram(png25, settings);
  std::printf("PNG %d x %d pixels, %zu devices\n", layout.pixelWidth(), layout.pixelHeight(), png25.devices.size());
  // Drawn on Cairo, encoded by the core's encoder (as the CLI does) and by Cairo's own
  // PNG writer; processor time beside wall time.
  std::size_t coreSize = 0, cairoSize = 0;
  both("PNG 25 racks x 42U, draw + core encoder", [&] {
    coreSize = exports::generatePngDiagram(png25, settings, cli::createCairoSurface).size();
  });
  both("PNG 25 racks x 42U, draw + Cairo's encoder", [&] {
    cairoSize = exports::generatePngDiagram(png25, settings, cli::createCairoReferenceSurface).size();
  });
  both("PNG 25 racks x 42U, draw only", [&] {
    auto surface = cli::createCairoSurface(layout.pixelWidth(), layout.pixelHeight(), exports::pngScale);
    exports::drawPngDiagram(*surface, layout, png25, settings);
  });
  std::printf("PNG bytes: core encoder %zu, Cairo's encoder %zu\n", coreSize, cairoSize);
  sink += coreSize + cairoSize;
  bench::report("Word 250 racks, native", bench::medianMs(5, [&] {
    sink += exports::generateWordDocument(racks250, settings).size();
  }));
  bench::report("  of which the document model", bench::medianMs(5, [&] {
    sink += exports::buildWordDocument(racks250, settings).sections.size();
  }));
  sink += benchVector(settings);
  bench::report("preview fragment 250 racks", bench::medianMs(21, [&] {
    sink += buildPreviewMarkup(racks250, settings).size();
  }));
  return sink == 0;
}
