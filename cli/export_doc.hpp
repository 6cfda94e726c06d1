// The Word document and PNG image exports of the command-line tool.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "velmora/diagram.hpp"
#include "velmora/settings.hpp"

namespace velmora::cli {

// True for "docx" and "png", the formats written here.
bool isDocFormat(std::string_view format);

// The file bytes of a validated device list in one of those formats. Fails with an
// InputError (invalid settings, image too large) or a std::runtime_error.
std::vector<std::uint8_t> exportDoc(std::string_view format, const DiagramData& data, const Settings& settings);

}  // namespace velmora::cli
