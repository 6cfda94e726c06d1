/*
 * Turns the notes of one worksheet into two texts: the XML with authors and contents, and the VML
 * drawing with one hidden box per note. Both functions walk the notes in the same row-then-column
 * order, and each ties its output to a cell on its own, by a reference such as B3 in the XML and
 * by zero-based row and column numbers in the drawing. They share no state, so they may be called
 * in either order, but they need the same list of notes to agree.
 */
#include "ooxml/comments_writer.hpp"

#include <algorithm>
#include <map>
#include <string>

#include "ooxml/package_parts.hpp"
#include "ooxml/xml_writer.hpp"

namespace velmora::ooxml::comments {

namespace {

// Sorts pointers instead of copying notes, so the result is valid only while the caller's vector
// stays unchanged. B1 comes before A2, and notes on the same cell keep their input order.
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
    // The id offered is the current length of authors, and emplace ignores it when the name is
    // known. Ids therefore equal positions in the list: authors A, B, A give 0, 1, 0.
    auto [it, inserted] = authorIds.emplace(a, authors.size());
    if (inserted) authors.push_back(a);
    return it->second;
  };
  std::vector<const Note*> list = ordered(notes);
  std::vector<std::size_t> ids;
  // Every id is settled before writing starts, because the author list stands ahead of the
  // comments in the output.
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
  // Legacy VML: no XML declaration, a line break after each top-level shape.
  xml::Writer w(1024 + notes.size() * 900);
  w.open("xml")
      .attr("xmlns:v", "urn:schemas-microsoft-com:vml")
      .attr("xmlns:o", "urn:schemas-microsoft-com:office:office")
      .attr("xmlns:x", "urn:schemas-microsoft-com:office:excel")
      .raw("\n");
  w.open("o:shapelayout").attr("v:ext", "edit");
  w.open("o:idmap").attr("v:ext", "edit").attr("data", sheetNumber).close();
  w.close().raw("\n");
  w.open("v:shapetype")
      .attr("id", "_x0000_t202")
      .attr("coordsize", "21600,21600")
      .attr("o:spt", "202")
      .attr("path", "m,l,21600r21600,l21600,xe");
  w.open("v:stroke").attr("joinstyle", "miter").close();
  w.open("v:path").attr("gradientshapeok", "t").attr("o:connecttype", "rect").close();
  w.close().raw("\n");
  // Each sheet numbers its shapes from its own block: sheet 1 starts at 1025 and sheet 2 at 2049,
  // which leaves room for 1024 notes between them.
  std::uint32_t shape = sheetNumber * 1024 + 1;
  for (const Note* n : ordered(notes)) {
    // VML counts rows and columns from zero, notes count from one. Both must be at least 1, since
    // the unsigned subtraction would wrap around.
    const std::uint32_t r = n->row - 1, c = n->column - 1;
    w.open("v:shape")
        .attr("id", "_x0000_s" + std::to_string(shape++))
        .attr("type", "#_x0000_t202")
        .attr("style",
              "position:absolute;margin-left:59.25pt;margin-top:1.5pt;width:144pt;height:79pt;z-index:1;"
              "visibility:hidden")
        .attr("fillcolor", "#ffffe1")
        .attr("o:insetmode", "auto");
    w.open("v:fill").attr("color2", "#ffffe1").close();
    w.open("v:shadow").attr("on", "t").attr("color", "black").attr("obscured", "t").close();
    w.open("v:path").attr("o:connecttype", "none").close();
    w.open("v:textbox").attr("style", "mso-direction-alt:auto");
    w.open("div").attr("style", "text-align:left").raw("").close();  // an empty pair, not "<div/>"
    w.close();
    w.open("x:ClientData").attr("ObjectType", "Note");
    w.open("x:MoveWithCells").close().open("x:SizeWithCells").close();
    // The anchor lists left column, offset, top row, offset, right column, offset, bottom row,
    // offset. A note on B3 has c = 1 and r = 2 and gives "2, 15, 1, 10, 4, 15, 6, 4": the box
    // starts one column to the right and one row up. In the first row the top stays at 0.
    w.element("x:Anchor", std::to_string(c + 1) + ", 15, " + std::to_string(r > 0 ? r - 1 : 0) + ", 10, " +
                              std::to_string(c + 3) + ", 15, " + std::to_string(r + 4) + ", 4");
    w.element("x:AutoFill", "False").element("x:Row", std::to_string(r)).element("x:Column", std::to_string(c));
    w.close();
    w.close().raw("\n");
  }
  w.close();
  return w.take();
}

}  // namespace velmora::ooxml::comments
