#include "ooxml/shared_strings_writer.hpp"

#include "ooxml/package_parts.hpp"

namespace velmora::ooxml::shared_strings {

namespace {

void writeText(xml::Writer& w, const std::string& text) {
  w.open("t");
  if (xml::needsPreserve(text, xml::PreserveRule::SharedString)) w.attr("xml:space", "preserve");
  w.text(text, xml::TextEscape::SpreadsheetString).close();
}

}  // namespace

std::uint32_t Table::add(const std::string& text) {
  ++count_;
  auto [it, inserted] = index_.try_emplace(text, static_cast<std::uint32_t>(unique_));
  if (inserted) {
    ++unique_;
    items_.open("si");
    writeText(items_, text);
    items_.close();
  }
  return it->second;
}

std::uint32_t Table::add(const RichText& text) {
  ++count_;
  items_.open("si");
  if (text.runs.empty()) items_.raw("");  // <si></si>, as an item without runs has always been written
  for (const TextRun& run : text.runs) {
    items_.open("r");
    writeText(items_, run.text);
    items_.close();
  }
  items_.close();
  return static_cast<std::uint32_t>(unique_++);
}

std::string Table::xml() {
  std::string items = items_.take();
  xml::Writer w(items.size() + 256);
  w.declaration()
      .open("sst")
      .attr("xmlns", package::kSpreadsheetNs)
      .attr("count", static_cast<long long>(count_))
      .attr("uniqueCount", static_cast<long long>(unique_))
      .raw(items);
  return w.take();
}

}  // namespace velmora::ooxml::shared_strings
