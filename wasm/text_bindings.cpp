// Text helpers exposed to the pages.
#include <emscripten/bind.h>

#include <string>

#include "velmora/product.hpp"
#include "velmora/text.hpp"

namespace {

std::string numberToText(double value) { return velmora::text::numberToText(value); }
std::string trimText(const std::string& s) { return velmora::text::trim(s); }
std::string version() { return VELMORA_VERSION; }
// The explicit std::string gives embind a type it converts to a JavaScript string by itself.
std::string webHost() { return std::string(velmora::product::webHost); }

}  // namespace

// JavaScript calls these by the quoted names, so renaming one breaks callers while the C++ still
// compiles.
EMSCRIPTEN_BINDINGS(velmora_text) {
  emscripten::function("numberToText", &numberToText);
  emscripten::function("trimText", &trimText);
  emscripten::function("version", &version);
  emscripten::function("webHost", &webHost);
}
