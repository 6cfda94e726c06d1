// The issues a call refuses its input with, for tests of the core's checks.
#pragma once

#include <string>
#include <vector>

#include "velmora/diagram.hpp"

namespace velmora::testing {

// The issues of the InputError `f` throws; none when it accepts its input.
template <typename F>
std::vector<std::string> issuesOf(F&& f) {
  try {
    f();
  } catch (const InputError& e) {
    return e.issues();
  }
  return {};
}

}  // namespace velmora::testing
