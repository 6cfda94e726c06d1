/*
 * Turns cell styles into the numbered records of the styles part and writes that part.
 * Registry::add splits a style into number format, font, fill and border, registers each under a
 * text key, and then registers the combination of their ids; the number it returns is what a cell
 * stores. The constructor puts the defaults in first, so index 0 means "default" in each pool, and
 * both the fill numbering and the apply flags in the output lean on that. Call xml() after the
 * last add(), because it writes only what has been registered by then.
 */
#include "ooxml/styles_writer.hpp"

#include "ooxml/xml_writer.hpp"
#include "velmora/text.hpp"

namespace velmora::ooxml::styles {

namespace {

// The key must include each field that xml() writes, or two different fonts would share a record.
// The separator keeps fields of varying length apart: without it, name "A1" with size 2 and name
// "A" with size 12 would both start "A12".
std::string fontKey(const Font& f) {
  return f.name + '\x1f' + text::numberToText(f.size) + '\x1f' + char('0' + f.bold) + char('0' + f.italic) +
         char('0' + static_cast<int>(f.underline)) + f.color;
}
std::string fillKey(const Fill& f) { return f.solidColor; }
// One digit for the style, then the colour and a separator, so four sides can be joined in
// borderKey without running together.
std::string sideKey(const BorderSide& s) { return std::string(1, char('0' + static_cast<int>(s.style))) + s.color + '\x1f'; }
std::string borderKey(const Border& b) { return sideKey(b.left) + sideKey(b.right) + sideKey(b.top) + sideKey(b.bottom); }

// Returns null for no border, which makes xml() write an empty side element.
const char* borderStyleName(BorderStyle s) {
  switch (s) {
    case BorderStyle::Thin: return "thin";
    case BorderStyle::Medium: return "medium";
    case BorderStyle::Thick: return "thick";
    case BorderStyle::Dashed: return "dashed";
    case BorderStyle::Dotted: return "dotted";
    case BorderStyle::Double: return "double";
    case BorderStyle::None: break;
  }
  return nullptr;
}

// Null stands for General, the default, and the attribute is then left out. verticalName treats
// Bottom the same way.
const char* horizontalName(HorizontalAlignment h) {
  switch (h) {
    case HorizontalAlignment::Left: return "left";
    case HorizontalAlignment::Center: return "center";
    case HorizontalAlignment::Right: return "right";
    case HorizontalAlignment::Fill: return "fill";
    case HorizontalAlignment::Justify: return "justify";
    case HorizontalAlignment::General: break;
  }
  return nullptr;
}

const char* verticalName(VerticalAlignment v) {
  switch (v) {
    case VerticalAlignment::Top: return "top";
    case VerticalAlignment::Center: return "center";
    case VerticalAlignment::Justify: return "justify";
    case VerticalAlignment::Bottom: break;
  }
  return nullptr;
}

struct Builtin {
  const char* code;
  std::uint32_t id;
};
// Codes with ids predefined by the format. They are used without being declared in numFmts.
const Builtin kBuiltins[] = {{"0", 1},        {"0.00", 2},      {"#,##0", 3},   {"#,##0.00", 4}, {"0%", 9},
                             {"0.00%", 10},   {"0.00E+00", 11}, {"mm-dd-yy", 14}, {"d-mmm-yy", 15}, {"d-mmm", 16},
                             {"mmm-yy", 17},  {"h:mm", 20},     {"h:mm:ss", 21}, {"m/d/yy h:mm", 22}, {"@", 49}};

}  // namespace

// The order matters: the defaults take index 0, and the final add() makes the default style cell
// format 0, the one SheetWriter omits from cells.
Registry::Registry() {
  fonts_.add(fontKey(Font{}), Font{});
  fills_.add(fillKey(Fill{}), Fill{});
  fills_.add("\x1fgray125", Fill{});  // the second fill record is reserved for gray125
  borders_.add(borderKey(Border{}), Border{});
  add(CellStyle{});
}

// Codes outside the table are numbered from 164 in order of first use, so the first gets 164 and
// the next 165. A repeated code gets its earlier id back, and only a new one is appended to
// customFormats_.
std::uint32_t Registry::numberFormatId(const std::string& code) {
  if (code.empty() || code == "General") return 0;
  for (const Builtin& b : kBuiltins)
    if (code == b.code) return b.id;
  auto [it, inserted] = formatIds_.emplace(code, static_cast<std::uint32_t>(164 + customFormats_.size()));
  if (inserted) customFormats_.emplace_back(it->second, code);
  return it->second;
}

std::uint32_t Registry::add(const CellStyle& s) {
  Xf xf;
  xf.numFmt = numberFormatId(s.numberFormat);
  xf.font = fonts_.add(fontKey(s.font), s.font);
  // A fill without colour goes straight to record 0. That leaves the records after the two
  // reserved ones to coloured fills, which is why xml() can write those as solid.
  xf.fill = s.fill.solidColor.empty() ? 0 : fills_.add(fillKey(s.fill), s.fill);
  xf.border = borders_.add(borderKey(s.border), s.border);
  xf.alignment = s.alignment;
  // The commas are needed because ids can have several digits: fonts and fills 1,12 and 11,2 would
  // otherwise look alike. The three alignment values take one character each.
  std::string key = std::to_string(xf.numFmt) + ',' + std::to_string(xf.font) + ',' + std::to_string(xf.fill) + ',' +
                    std::to_string(xf.border) + ',' + char('0' + static_cast<int>(xf.alignment.horizontal)) +
                    char('0' + static_cast<int>(xf.alignment.vertical)) + char('0' + xf.alignment.wrapText);
  return xfs_.add(key, xf);
}

// The sections follow the order the schema prescribes. Records are written in pool order, since
// the ids handed out by add() are positions in these lists.
std::string Registry::xml() const {
  xml::Writer w(8192);
  w.declaration().open("styleSheet").attr("xmlns", "http://schemas.openxmlformats.org/spreadsheetml/2006/main");
  if (!customFormats_.empty()) {
    w.open("numFmts").attr("count", static_cast<unsigned>(customFormats_.size()));
    for (const auto& [id, code] : customFormats_) w.open("numFmt").attr("numFmtId", id).attr("formatCode", code).close();
    w.close();
  }
  w.open("fonts").attr("count", static_cast<unsigned>(fonts_.items.size()));
  for (const Font& f : fonts_.items) {
    w.open("font");
    if (f.bold) w.open("b").close();
    if (f.italic) w.open("i").close();
    if (f.underline == Underline::Single) w.open("u").close();
    if (f.underline == Underline::Double) w.valElement("u", "double");
    w.open("sz").attr("val", f.size).close();
    if (!f.color.empty()) w.open("color").attr("rgb", f.color).close();
    w.valElement("name", f.name);
    w.open("family").attr("val", 2).close();
    w.close();
  }
  w.close();
  w.open("fills").attr("count", static_cast<unsigned>(fills_.items.size()));
  // The first two fills are recognised by position, not by content, as both are stored as an empty
  // Fill.
  for (std::size_t i = 0; i < fills_.items.size(); ++i) {
    const Fill& f = fills_.items[i];
    w.open("fill").open("patternFill");
    if (i == 0) w.attr("patternType", "none");
    else if (i == 1) w.attr("patternType", "gray125");
    else {
      w.attr("patternType", "solid");
      w.open("fgColor").attr("rgb", f.solidColor).close();
      w.open("bgColor").attr("indexed", 64).close();
    }
    w.close().close();
  }
  w.close();
  w.open("borders").attr("count", static_cast<unsigned>(borders_.items.size()));
  for (const Border& b : borders_.items) {
    w.open("border");
    for (auto [name, side] : {std::pair{"left", &b.left}, std::pair{"right", &b.right}, std::pair{"top", &b.top},
                              std::pair{"bottom", &b.bottom}}) {
      w.open(name);
      if (const char* style = borderStyleName(side->style)) {
        w.attr("style", style);
        // A line without a colour of its own is written as automatic.
        if (!side->color.empty()) w.open("color").attr("rgb", side->color).close();
        else w.open("color").attr("auto", 1).close();
      }
      w.close();
    }
    w.open("diagonal").close();
    w.close();
  }
  w.close();
  // The single base format that the xfId 0 of the cell formats and the "Normal" style below point
  // to.
  w.open("cellStyleXfs").attr("count", 1);
  w.open("xf").attr("numFmtId", 0).attr("fontId", 0).attr("fillId", 0).attr("borderId", 0).close();
  w.close();
  w.open("cellXfs").attr("count", static_cast<unsigned>(xfs_.items.size()));
  for (const Xf& xf : xfs_.items) {
    w.open("xf").attr("numFmtId", xf.numFmt).attr("fontId", xf.font).attr("fillId", xf.fill).attr("borderId", xf.border)
        .attr("xfId", 0);
    // Id 0 is the default in each pool, so a non-zero id is enough to tell that the format sets
    // something of its own.
    if (xf.numFmt) w.attr("applyNumberFormat", 1);
    if (xf.font) w.attr("applyFont", 1);
    if (xf.fill) w.attr("applyFill", 1);
    if (xf.border) w.attr("applyBorder", 1);
    const Alignment& a = xf.alignment;
    // Default alignment writes no element at all; otherwise only the parts that differ from the
    // default appear.
    if (a != Alignment{}) {
      w.attr("applyAlignment", 1).open("alignment");
      if (const char* h = horizontalName(a.horizontal)) w.attr("horizontal", h);
      if (const char* v = verticalName(a.vertical)) w.attr("vertical", v);
      if (a.wrapText) w.attr("wrapText", 1);
      w.close();
    }
    w.close();
  }
  w.close();
  w.open("cellStyles").attr("count", 1);
  w.open("cellStyle").attr("name", "Normal").attr("xfId", 0).attr("builtinId", 0).close();
  w.close();
  w.open("dxfs").attr("count", 0).close();
  w.open("tableStyles").attr("count", 0).attr("defaultTableStyle", "TableStyleMedium2")
      .attr("defaultPivotStyle", "PivotStyleLight16").close();
  return w.take();
}

}  // namespace velmora::ooxml::styles
