// The vector exports of the command-line tool: the whole diagram as SVG, and a PDF with
// one rack per page for printing.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "velmora/diagram.hpp"
#include "velmora/settings.hpp"

namespace velmora::cli {

enum class Paper { a4, letter };

// True for "svg" and "pdf", the formats written here.
bool isVectorFormat(std::string_view format);

// "a4" or "letter"; false for anything else.
bool parsePaper(std::string_view text, Paper& paper);

// The file bytes of a validated device list as SVG or PDF (on the given paper). Fails with
// an InputError (invalid settings) or a std::runtime_error.
std::vector<std::uint8_t> exportVector(std::string_view format, const DiagramData& data, const Settings& settings,
                                       Paper paper);

}  // namespace velmora::cli
