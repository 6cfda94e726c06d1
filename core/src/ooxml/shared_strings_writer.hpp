// The shared strings part (xl/sharedStrings.xml): the texts of every sheet's string
// cells, each plain text once, in the order first met.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

#include "ooxml/xml_writer.hpp"
#include "velmora/ooxml/cell.hpp"

namespace velmora::ooxml::shared_strings {

class Table {
 public:
  // The index of a plain text (the index it already has, when met before).
  std::uint32_t add(const std::string& text);
  // The index of a new item with the runs of a rich text.
  std::uint32_t add(const RichText& text);
  bool empty() const { return unique_ == 0; }
  // The part.
  std::string xml();

 private:
  std::unordered_map<std::string, std::uint32_t> index_;
  xml::Writer items_;
  std::size_t count_ = 0, unique_ = 0;
};

}  // namespace velmora::ooxml::shared_strings
