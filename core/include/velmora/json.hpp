// The JSON value type of the core: nlohmann's JSON with insertion-ordered objects, so
// records keep their field order when written (as the pages' JSON.stringify does).
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace velmora {

using Json = nlohmann::ordered_json;

// Parses JSON text as the pages send it (JSON.stringify of their records). A lone UTF-16
// surrogate, which a page's text may hold and JSON.stringify writes as an escape such as
// "\ud800", is read as U+FFFD: the parser refuses it, and the whole record would be lost.
// Without exceptions, text that is not JSON gives a discarded value.
Json parseRecordText(std::string_view text, bool allowExceptions = false);
// The JSON text with every escaped lone surrogate inside its strings replaced by "\ufffd"
// (surrogate pairs stay as they are).
std::string withoutLoneSurrogates(std::string_view text);

}  // namespace velmora
