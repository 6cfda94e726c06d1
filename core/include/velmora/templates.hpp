// The template workbooks shipped with the program, one per language: a device sheet with
// fourteen sample devices in red and a notes sheet with the instructions. They are made
// by our own writer when the pages are built.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "velmora/ooxml/worksheet.hpp"

namespace velmora {

// "example-zh-cn.xlsx", "example-zh-tw.xlsx" or "example-en.xlsx" (language normalized).
std::string_view templateFileName(std::string_view language);

// The template of a language (normalized) as a model, and as the bytes of an .xlsx file.
ooxml::Workbook buildTemplateWorkbook(std::string_view language);
std::vector<std::uint8_t> templateWorkbook(std::string_view language);

}  // namespace velmora
