// The shared strings part (xl/sharedStrings.xml), and the one rule for the text of a
// string item, which inline strings and notes follow too.
#include "ooxml/read_context.hpp"

namespace velmora::ooxml::reader {

using xmlread::decodeEscapes;

// A string item (<si>, <is>): plain <t> or the runs' texts; phonetic runs are left out.
StringItem pullStringItem(Pull& p) {
  StringItem item;
  forChildren(p, [&item](Pull& p) {
    std::string_view n = p.name();
    if (n == "t") {
      std::string t;
      p.readText(t);
      item.runs.push_back(t.find("_x") == std::string::npos ? std::move(t) : decodeEscapes(t));
    } else if (n == "r") {
      item.rich = true;
      std::string t;
      forChildren(p, [&t](Pull& p) {
        if (p.name() == "t") p.readText(t);
        else p.skipElement();
      });
      item.runs.push_back(t.find("_x") == std::string::npos ? std::move(t) : decodeEscapes(t));
    } else {
      p.skipElement();  // rPh, phoneticPr
    }
  });
  if (!item.rich && item.runs.size() > 1) {
    std::string joined;
    for (auto& r : item.runs) joined += r;
    item.runs.assign(1, std::move(joined));
  }
  return item;
}

std::string joined(const StringItem& item) {
  if (item.runs.size() == 1) return item.runs[0];
  std::string s;
  for (const std::string& r : item.runs) s += r;
  return s;
}

CellValue stringItemValue(StringItem item) {
  if (item.rich) {
    RichText rt;
    rt.runs.reserve(item.runs.size());
    for (std::string& r : item.runs) rt.runs.push_back(TextRun{std::move(r)});
    return CellValue{std::in_place_type<RichText>, std::move(rt)};
  }
  return textValue(item.runs.empty() ? std::string() : std::move(item.runs[0]));
}

void readSharedStrings(Context& ctx, const std::string& part) {
  std::string text = ctx.readPart(part);
  pullPart(ctx, text, [&ctx](Pull& p) {
    openRoot(p, "sst");
    forChildren(p, [&ctx](Pull& p) {
      if (p.name() == "si") ctx.sharedStrings.push_back(stringItemValue(pullStringItem(p)));
      else p.skipElement();
    });
  });
}

}  // namespace velmora::ooxml::reader
