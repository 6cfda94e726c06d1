#include "ooxml/comments_writer.hpp"

#include <algorithm>
#include <map>

#include "ooxml/package_parts.hpp"
#include "ooxml/xml_writer.hpp"

namespace velmora::ooxml::comments {

namespace {

std::vector<const Note*> ordered(const std::vector<Note>& notes) {
  std::vector<const Note*> out;
  for (const Note& n : notes) out.push_back(&n);
  std::stable_sort(out.begin(), out.end(), [](const Note* a, const Note* b) {
    return a->row != b->row ? a->row < b->row : a->column < b->column;
  });
  return out;
}

}  // namespace

std::string commentsXml(const std::vector<Note>& notes, const std::string& defaultAuthor) {
  std::vector<std::string> authors;
  std::map<std::string, std::size_t> authorIds;
  auto authorOf = [&](const Note& n) {
    const std::string& a = n.author.empty() ? defaultAuthor : n.author;
    auto [it, inserted] = authorIds.emplace(a, authors.size());
    if (inserted) authors.push_back(a);
    return it->second;
  };
  std::vector<const Note*> list = ordered(notes);
  std::vector<std::size_t> ids;
  for (const Note* n : list) ids.push_back(authorOf(*n));

  xml::Writer w;
  w.declaration().open("comments").attr("xmlns", package::kSpreadsheetNs);
  w.open("authors");
  for (const std::string& a : authors) w.element("author", a);
  w.close();
  w.open("commentList");
  for (std::size_t i = 0; i < list.size(); ++i) {
    const Note& n = *list[i];
    w.open("comment").attr("ref", cellReference(n.row, n.column)).attr("authorId", static_cast<unsigned>(ids[i]));
    w.open("text").open("r").open("t");
    if (xml::needsPreserve(n.text, xml::PreserveRule::Note)) w.attr("xml:space", "preserve");
    w.text(n.text, xml::TextEscape::SpreadsheetString).close().close().close();
    w.close();
  }
  w.close();
  return w.take();
}

std::string vmlDrawing(const std::vector<Note>& notes, std::uint32_t sheetNumber) {
  std::string out;
  out.reserve(1024 + notes.size() * 900);
  out +=
      "<xml xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:o=\"urn:schemas-microsoft-com:office:office\" "
      "xmlns:x=\"urn:schemas-microsoft-com:office:excel\">\n"
      "<o:shapelayout v:ext=\"edit\"><o:idmap v:ext=\"edit\" data=\"" +
      std::to_string(sheetNumber) +
      "\"/></o:shapelayout>\n"
      "<v:shapetype id=\"_x0000_t202\" coordsize=\"21600,21600\" o:spt=\"202\" "
      "path=\"m,l,21600r21600,l21600,xe\"><v:stroke joinstyle=\"miter\"/>"
      "<v:path gradientshapeok=\"t\" o:connecttype=\"rect\"/></v:shapetype>\n";
  std::uint32_t shape = sheetNumber * 1024 + 1;
  for (const Note* n : ordered(notes)) {
    std::uint32_t r = n->row - 1, c = n->column - 1;
    out += "<v:shape id=\"_x0000_s" + std::to_string(shape++) +
           "\" type=\"#_x0000_t202\" style=\"position:absolute;margin-left:59.25pt;margin-top:1.5pt;"
           "width:144pt;height:79pt;z-index:1;visibility:hidden\" fillcolor=\"#ffffe1\" o:insetmode=\"auto\">"
           "<v:fill color2=\"#ffffe1\"/><v:shadow on=\"t\" color=\"black\" obscured=\"t\"/>"
           "<v:path o:connecttype=\"none\"/><v:textbox style=\"mso-direction-alt:auto\">"
           "<div style=\"text-align:left\"></div></v:textbox>"
           "<x:ClientData ObjectType=\"Note\"><x:MoveWithCells/><x:SizeWithCells/><x:Anchor>" +
           std::to_string(c + 1) + ", 15, " + std::to_string(r > 0 ? r - 1 : 0) + ", 10, " + std::to_string(c + 3) +
           ", 15, " + std::to_string(r + 4) + ", 4</x:Anchor><x:AutoFill>False</x:AutoFill><x:Row>" +
           std::to_string(r) + "</x:Row><x:Column>" + std::to_string(c) + "</x:Column></x:ClientData></v:shape>\n";
  }
  out += "</xml>";
  return out;
}

}  // namespace velmora::ooxml::comments
