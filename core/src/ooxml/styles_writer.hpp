// The workbook's style table (xl/styles.xml): cell formats from every sheet gathered
// into one de-duplicated list of fonts, fills, borders, number formats and xf records.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "velmora/ooxml/cell.hpp"

namespace velmora::ooxml::styles {

class Registry {
 public:
  Registry();
  // The xf index of a cell format (0 is the default format).
  std::uint32_t add(const CellStyle& style);
  std::string xml() const;

 private:
  template <class T>
  struct Table {
    std::vector<T> items;
    std::unordered_map<std::string, std::uint32_t> index;
    std::uint32_t add(const std::string& key, const T& item) {
      auto [it, inserted] = index.emplace(key, static_cast<std::uint32_t>(items.size()));
      if (inserted) items.push_back(item);
      return it->second;
    }
  };
  struct Xf {
    std::uint32_t numFmt, font, fill, border;
    Alignment alignment;
  };
  std::uint32_t numberFormatId(const std::string& code);

  Table<Font> fonts_;
  Table<Fill> fills_;
  Table<Border> borders_;
  Table<Xf> xfs_;
  std::vector<std::pair<std::uint32_t, std::string>> customFormats_;
  std::unordered_map<std::string, std::uint32_t> formatIds_;
};

}  // namespace velmora::ooxml::styles
