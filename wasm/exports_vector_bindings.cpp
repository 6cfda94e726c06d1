// The vector outputs for the pages: the whole diagram as SVG, and one SVG page per rack
// for printing. Texts are measured by the page: `measurer.measureText(text, cssFont)`
// (a canvas 2D context in the pages), so fitting and truncation match the PNG drawn on
// the same page. Each answer is remembered by the surface, so a text crosses once.
//
// Results come back in the envelope of envelope.hpp; the facade throws.
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <exception>
#include <string>
#include <vector>

#include "diagram_crossing.hpp"
#include "envelope.hpp"
#include "velmora/exports/svg.hpp"
#include "velmora/settings.hpp"

using emscripten::val;

namespace {

velmora::exports::TextMeasurer pageMeasurer(val measurer) {
  return [measurer = std::move(measurer)](std::string_view text, const velmora::exports::Font& font) {
    return measurer.call<double>("measureText", val(std::string(text)), val(velmora::exports::cssFont(font)));
  };
}

template <typename Produce>
val run(const val& diagram, const std::string& settingsJson, Produce produce) {
  return velmora::wasm::envelope([&] {
    const auto held = velmora::wasm::diagramArgument(diagram);
    const velmora::Settings settings = velmora::settingsFromJson(velmora::Json::parse(settingsJson));
    return produce(*held, settings);
  });
}

val generateSvgDiagram(const val& diagram, const std::string& settingsJson, val measurer) {
  return run(diagram, settingsJson, [&](const velmora::DiagramData& data, const velmora::Settings& settings) {
    return val(velmora::exports::generateSvgDiagram(data, settings, pageMeasurer(measurer)));
  });
}

val generateSvgRackPages(const val& diagram, const std::string& settingsJson, val measurer) {
  return run(diagram, settingsJson, [&](const velmora::DiagramData& data, const velmora::Settings& settings) {
    val pages = val::array();
    for (const std::string& page : velmora::exports::generateSvgRackPages(data, settings, pageMeasurer(measurer)))
      pages.call<void>("push", val(page));
    return pages;
  });
}

}  // namespace

EMSCRIPTEN_BINDINGS(velmora_exports_vector) {
  emscripten::function("generateSvgDiagram", &generateSvgDiagram);
  emscripten::function("generateSvgRackPages", &generateSvgRackPages);
}
