// The one error of both XML readers, the tree (xml_reader.hpp) and the pull parser
// (xml_pull.hpp): malformed XML, an unknown entity or nesting deeper than the bound.
#pragma once

#include <stdexcept>

namespace velmora::ooxml::xml {

class ParseError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace velmora::ooxml::xml
