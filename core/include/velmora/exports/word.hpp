// The Word document: one A4 section per rack with a title, the rack's summary line, its
// elevation as a fixed table of U rows and its type legend.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "velmora/diagram.hpp"
#include "velmora/ooxml/document.hpp"
#include "velmora/settings.hpp"

namespace velmora::exports {

// Height of one U row in twips: min(250, floor(10800 ÷ maxU)), rule "at least".
std::uint32_t wordRowHeight(int maxU);

// Font size (half-points) of a device's label lines in a cell of `span` U rows of
// `rowHeight` twips: the largest size at which the lines fit the height, at most 15, and
// at most floor(880 ÷ W) for the widest line's weight W (a character above U+00FF
// weighs 1, any other 0.6); at least 1.
std::uint32_t wordLabelSize(const std::vector<std::string>& lines, std::uint32_t rowHeight, int span);

// The document as a model. Throws InputError with the settings' problems when the
// settings are invalid.
ooxml::docx::Document buildWordDocument(const DiagramData& data, const Settings& settings);

// The .docx bytes. Throws InputError when the settings are invalid; a failure of the
// document writer is passed on.
std::vector<std::uint8_t> generateWordDocument(const DiagramData& data, const Settings& settings);

}  // namespace velmora::exports
