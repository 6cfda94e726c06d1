// The JSON value type of the core: nlohmann's JSON with insertion-ordered objects, so
// records keep their field order when written (as the pages' JSON.stringify does).
#pragma once

#include <nlohmann/json.hpp>

namespace velmora {

using Json = nlohmann::ordered_json;

}  // namespace velmora
