// Type colours and device label lines: the rules every view of a diagram shares.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "velmora/diagram.hpp"
#include "velmora/settings.hpp"

namespace velmora {

// The colour of each canonical type, in vocabulary order.
extern const std::array<std::pair<std::string_view, std::string_view>, 7> defaultTypeColors;
// Colours for types outside the vocabulary, chosen by typeNameHash modulo 6.
extern const std::array<std::string_view, 6> fallbackColors;

// "#" followed by exactly six hexadecimal digits of either case.
bool isHexColor(std::string_view text);
// h = h × 31 + code point, modulo 2^32, over the code points of the text.
std::uint32_t typeNameHash(std::string_view text);

// A valid colour for a device type: the map's entry under the exact text, then under the
// canonical type, then the standard type's default, then a fallback colour by the hash
// of the text. Invalid entries are skipped. `colors` may be null (no map).
std::string resolveTypeColor(std::string_view type, const Json& colors);
inline std::string resolveTypeColor(std::string_view type, const Settings& settings) {
  return resolveTypeColor(type, settings.colors);
}

// The label lines of a device box, top first: model and serial, name, and the
// description when the description mode is "inside". Empty lines are dropped.
std::vector<std::string> deviceLabelLines(const Device& device, const Settings& settings);

}  // namespace velmora
