// The styles part (xl/styles.xml): number formats, fonts, fills, borders and the cell
// formats (xf records) that cells name by index.
#include <unordered_map>

#include "ooxml/read_context.hpp"

namespace velmora::ooxml::reader {

using namespace xmlread;

namespace {

// Yields eight upper-case ARGB digits where the file gives six: "ff8800" becomes "FFFF8800", with
// full opacity put in front. A missing element, or a colour given by something other than rgb,
// yields an empty string.
std::string colorOf(const pugi::xml_node& n) {
  if (!n) return {};
  std::string rgb = n.attribute("rgb").value();
  for (char& c : rgb)
    if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
  if (rgb.size() == 6) rgb = "FF" + rgb;
  return rgb;
}

// Folds the format's many line styles into the few the model has. Weight wins over pattern for the
// medium kinds, so "mediumDashed" reads as Medium. An empty or unknown name means no border.
BorderStyle borderStyleOf(std::string_view s) {
  if (s == "thin" || s == "hair") return BorderStyle::Thin;
  if (s == "medium" || s == "mediumDashed" || s == "mediumDashDot" || s == "mediumDashDotDot") return BorderStyle::Medium;
  if (s == "thick") return BorderStyle::Thick;
  if (s == "dashed" || s == "dashDot" || s == "dashDotDot" || s == "slantDashDot") return BorderStyle::Dashed;
  if (s == "dotted") return BorderStyle::Dotted;
  if (s == "double") return BorderStyle::Double;
  return BorderStyle::None;
}

// A boolean property element such as <b/> or <b val="0"/>.
bool flag(const pugi::xml_node& parent, std::string_view name) {
  pugi::xml_node n = child(parent, name);
  if (!n) return false;
  return boolAttr(n, "val", true);
}

}  // namespace

// Formats refer to fonts, fills and borders by position, so these are read into lists in file
// order before the xf records that use them. The result has one entry per xf, in the order cells
// count them.
StyleTable readStyles(Context& ctx, const std::string& part) {
  std::string text = ctx.readPart(part);
  pugi::xml_document doc;
  ctx.load(doc, text);
  StyleTable t;
  pugi::xml_node root = doc.document_element();
  // Number formats are looked up by their declared id, not by position, hence a map. If an id
  // appears twice, the later code wins.
  std::unordered_map<std::uint32_t, std::string> formats;
  for (pugi::xml_node f : child(root, "numFmts").children()) {
    std::uint32_t id;
    if (is(f, "numFmt") && parseUnsigned(f.attribute("numFmtId").value(), id))
      formats[id] = f.attribute("formatCode").value();
  }
  std::vector<Font> fonts;
  for (pugi::xml_node f : child(root, "fonts").children()) {
    // Foreign nodes are skipped without taking a slot, or later font ids would be off by one. The
    // other lists do the same.
    if (!is(f, "font")) continue;
    Font font;
    if (auto n = child(f, "name")) font.name = n.attribute("val").value();
    if (auto n = child(f, "sz")) {
      double v;
      if (parseNumber(n.attribute("val").value(), v)) font.size = v;
    }
    font.bold = flag(f, "b");
    font.italic = flag(f, "i");
    if (auto u = child(f, "u")) {
      std::string_view v = u.attribute("val").value();
      // The element without a val attribute means a single underline, so the empty string must end
      // up in the last branch, as do unknown names.
      font.underline = v == "none" ? Underline::None
                       : (v == "double" || v == "doubleAccounting") ? Underline::Double
                                                                     : Underline::Single;
    }
    font.color = colorOf(child(f, "color"));
    fonts.push_back(std::move(font));
  }
  std::vector<Fill> fills;
  for (pugi::xml_node f : child(root, "fills").children()) {
    if (!is(f, "fill")) continue;
    Fill fill;
    pugi::xml_node p = child(f, "patternFill");
    // A solid pattern shows its foreground colour, so fgColor is the one to read. Other patterns
    // still push an empty Fill to keep the positions right.
    if (p && std::string_view(p.attribute("patternType").value()) == "solid") fill.solidColor = colorOf(child(p, "fgColor"));
    fills.push_back(std::move(fill));
  }
  std::vector<Border> borders;
  for (pugi::xml_node b : child(root, "borders").children()) {
    if (!is(b, "border")) continue;
    Border border;
    auto side = [&](const char* name, BorderSide& s) {
      pugi::xml_node n = child(b, name);
      if (!n) return;
      s.style = borderStyleOf(n.attribute("style").value());
      if (s.style != BorderStyle::None) s.color = colorOf(child(n, "color"));
    };
    side("left", border.left);
    side("right", border.right);
    side("top", border.top);
    side("bottom", border.bottom);
    // Some files name the sides start and end. They are consulted only when left or right gave no
    // line.
    if (border.left.style == BorderStyle::None) side("start", border.left);
    if (border.right.style == BorderStyle::None) side("end", border.right);
    borders.push_back(std::move(border));
  }
  for (pugi::xml_node x : child(root, "cellXfs").children()) {
    if (!is(x, "xf")) continue;
    CellStyle s;
    std::uint32_t id = 0;
    // An id that cannot be parsed or lies past the end leaves the default font, fill or border in
    // place.
    if (parseUnsigned(x.attribute("fontId").value(), id) && id < fonts.size()) s.font = fonts[id];
    if (parseUnsigned(x.attribute("fillId").value(), id) && id < fills.size()) s.fill = fills[id];
    if (parseUnsigned(x.attribute("borderId").value(), id) && id < borders.size()) s.border = borders[id];
    std::uint32_t fmt = 0;
    parseUnsigned(x.attribute("numFmtId").value(), fmt);
    auto custom = formats.find(fmt);
    bool date;
    // A code declared in the file takes precedence over the built-in meaning of the same id.
    // "General" is stored as an empty code, while the date test sees the code as declared.
    if (custom != formats.end()) {
      s.numberFormat = custom->second == "General" ? "" : custom->second;
      date = isDateFormatCode(custom->second);
    } else {
      s.numberFormat = builtinFormatCode(fmt);
      date = isDateFormatId(fmt);
    }
    if (pugi::xml_node a = child(x, "alignment")) {
      std::string_view h = a.attribute("horizontal").value();
      // centerContinuous is reduced to Center, and a missing or unknown name becomes General.
      s.alignment.horizontal = h == "left"      ? HorizontalAlignment::Left
                               : h == "center"  ? HorizontalAlignment::Center
                               : h == "centerContinuous" ? HorizontalAlignment::Center
                               : h == "right"   ? HorizontalAlignment::Right
                               : h == "fill"    ? HorizontalAlignment::Fill
                               : h == "justify" ? HorizontalAlignment::Justify
                                                : HorizontalAlignment::General;
      std::string_view v = a.attribute("vertical").value();
      // A missing or unknown vertical name becomes Bottom, the format's default.
      s.alignment.vertical = v == "top"       ? VerticalAlignment::Top
                             : v == "center"  ? VerticalAlignment::Center
                             : v == "justify" ? VerticalAlignment::Justify
                                              : VerticalAlignment::Bottom;
      s.alignment.wrapText = boolAttr(a, "wrapText", false);
    }
    t.xfs.push_back(std::move(s));
    // Pushed together with the style, so that isDate[i] belongs to xfs[i].
    t.isDate.push_back(date);
  }
  return t;
}

}  // namespace velmora::ooxml::reader
