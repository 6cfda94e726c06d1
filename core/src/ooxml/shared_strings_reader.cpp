// The shared strings part (xl/sharedStrings.xml), and the one rule for the text of a
// string item, which inline strings and notes follow too.
#include "ooxml/read_context.hpp"

namespace velmora::ooxml::reader {

using xmlread::decodeEscapes;

// A string item (<si>, <is>): plain <t> or the runs' texts; phonetic runs are left out.
// Most items are one plain <t>, read straight into the item's text; runs are listed only
// once a second text or a rich run shows up.
StringItem pullStringItem(Pull& p) {
  StringItem item;
  bool first = true;  // no text read yet
  auto add = [&item, &first](std::string t) {
    if (t.find("_x") != std::string::npos) t = decodeEscapes(t);
    if (first && !item.rich) {
      item.text = std::move(t);
    } else {
      if (item.runs.empty() && !first) item.runs.push_back(std::move(item.text));
      item.runs.push_back(std::move(t));
    }
    first = false;
  };
  forChildren(p, [&item, &add](Pull& p) {
    std::string_view n = p.name();
    if (n == "t") {
      std::string t;
      p.readText(t);
      add(std::move(t));
    } else if (n == "r") {
      item.rich = true;
      std::string t;
      forChildren(p, [&t](Pull& p) {
        if (p.name() == "t") p.readText(t);
        else p.skipElement();
      });
      add(std::move(t));
    } else {
      p.skipElement();  // rPh, phoneticPr
    }
  });
  if (item.rich) {
    if (item.runs.empty() && !first) item.runs.push_back(std::move(item.text));
    item.text.clear();
  } else if (!item.runs.empty()) {
    for (auto& r : item.runs) item.text += r;
    item.runs.clear();
  }
  return item;
}

std::string joined(const StringItem& item) {
  if (!item.rich) return item.text;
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
  return textValue(std::move(item.text));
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
