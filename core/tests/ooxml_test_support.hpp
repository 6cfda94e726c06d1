// Shared helpers of the workbook tests: fixture loading and a compact text form of
// cell values that reads well in tables of expectations.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "velmora/ooxml/worksheet.hpp"
#include "velmora/text.hpp"

namespace ooxml_test {

// Turns test inputs and results into forms that are easy to compare: files become byte vectors,
// and cell values become short tagged strings, with a formula's result described by the same
// visitor as a plain value.
inline std::vector<std::uint8_t> readFile(const std::string& path) {
  // Binary mode keeps line-end bytes as they are, which zipped parts need. A path that cannot be
  // opened yields an empty vector, not an error.
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::vector<std::uint8_t> fixture(const std::string& name) {
  return readFile(std::string(VELMORA_TEST_DATA) + "/ooxml/" + name);
}

// "" no value, "s:text", "n:1.5", "b:true", "d:45000.5", "e:#N/A", "r:[a|b]",
// "h:text->target", "f:expr=<result>".
inline std::string describe(const velmora::ooxml::CellValue& v) {
  using namespace velmora::ooxml;
  // The one-letter tags keep kinds apart that would otherwise print alike, such as the text 42 and
  // the number 42.
  struct V {
    std::string operator()(std::monostate) const { return ""; }
    std::string operator()(const std::string& s) const { return "s:" + s; }
    std::string operator()(double d) const { return "n:" + velmora::text::numberToText(d); }
    std::string operator()(bool b) const { return b ? "b:true" : "b:false"; }
    std::string operator()(const DateValue& d) const { return "d:" + velmora::text::numberToText(d.serial); }
    std::string operator()(const ErrorValue& e) const { return "e:" + e.code; }
    std::string operator()(const RichText& r) const {
      std::string s = "r:[";
      for (std::size_t i = 0; i < r.runs.size(); ++i) s += (i ? "|" : "") + r.runs[i].text;
      return s + "]";
    }
    std::string operator()(const Hyperlink& h) const { return "h:" + h.text + "->" + h.target; }
    std::string operator()(const Formula& f) const {
      // The result is a variant of its own. An empty one is spelled out, so a formula without a
      // result gives "f:A10*2=none", while 84 goes back through V and gives "f:A10*2=n:84".
      std::string r = std::visit(
          [](const auto& x) -> std::string {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, std::monostate>) return "none";
            else return V{}(x);
          },
          f.result);
      return "f:" + f.expression + "=" + r;
    }
  };
  return std::visit(V{}, v);
}

}  // namespace ooxml_test
