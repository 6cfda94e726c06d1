// Builds devices for the export and preview tests.
#pragma once

#include <string>
#include <utility>

#include "velmora/diagram.hpp"

namespace velmora::testing {

// Makes a Device from arguments that start with the rack. Fields are set by name, so the argument
// order may differ from the struct's; sourceRow is 0 because no sheet is involved.
inline Device device(std::string rack, std::string type, std::string name, int start, int end,
                     std::string model = "", std::string serial = "", std::string description = "") {
  return Device{.type = std::move(type), .name = std::move(name), .rack = std::move(rack), .start = start,
                .end = end, .description = std::move(description), .model = std::move(model),
                .serial = std::move(serial), .sourceRow = 0};
}

}  // namespace velmora::testing
