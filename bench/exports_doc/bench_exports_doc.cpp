// Native timings: the PNG of 25 racks × 42 U through Cairo (as the CLI writes it), and
// the Word document and the preview fragment for 250 racks.
#include <cstdio>

#include "cairo_surface.hpp"
#include "fixture.hpp"
#include "median.hpp"
#include "velmora/exports/png.hpp"
#include "velmora/exports/word.hpp"
#include "velmora/preview.hpp"

int main() {
  using namespace velmora;
  const Settings settings = defaultSettings();
  const DiagramData png25 = bench::benchDiagram(25);
  const DiagramData racks250 = bench::benchDiagram(250);
  std::size_t sink = 0;

  const auto layout = exports::planPngDiagram(png25, settings);
  std::printf("PNG %d x %d pixels, %zu devices\n", layout.pixelWidth(), layout.pixelHeight(), png25.devices.size());
  // Drawn on Cairo, encoded by the core's encoder (as the CLI does) and by Cairo's own
  // PNG writer; processor time beside wall time.
  const auto both = [&](const char* name, auto&& run) {
    char label[96];
    std::snprintf(label, sizeof label, "%s, wall", name);
    bench::report(label, bench::medianMs(5, run));
    std::snprintf(label, sizeof label, "%s, processor", name);
    bench::report(label, bench::medianCpuMs(5, run));
  };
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
  bench::report("preview fragment 250 racks", bench::medianMs(21, [&] {
    sink += buildPreviewMarkup(racks250, settings).size();
  }));
  return sink == 0;
}
