// The comments part (xl/commentsN.xml): the notes of a worksheet with their authors.
#include <optional>

#include "ooxml/read_context.hpp"

namespace velmora::ooxml::reader {

// Reads in two steps: the parse collects authors and notes, and only then are the notes stored. An
// authorId is an index into the author list, so it can be resolved only once that list is
// complete.
void readComments(Context& ctx, Worksheet& ws, const std::string& part) {
  struct Read {
    CellPosition position;
    std::string authorId, text;
  };
  std::vector<std::string> authors;
  std::vector<Read> notes;
  std::string text = ctx.readPart(part);
  pullPart(ctx, text, [&](Pull& p) {
    if (p.next() != Pull::Event::Start) fail("unexpected root element in a part");
    bool seenAuthors = false, seenList = false;
    forChildren(p, [&](Pull& p) {
      std::string_view n = p.name();
      // Only the first author list and the first comment list count; repeats are skipped, so they
      // cannot shift the author indexes.
      if (n == "authors" && !seenAuthors) {
        seenAuthors = true;
        forChildren(p, [&authors](Pull& p) {
          if (p.name() != "author") return p.skipElement();
          // An entry is added even for an empty author element, which keeps later authors at the
          // index the file gives them.
          p.readText(authors.emplace_back());
        });
      } else if (n == "commentList" && !seenList) {
        seenList = true;
        forChildren(p, [&notes](Pull& p) {
          if (p.name() != "comment") return p.skipElement();
          std::optional<CellPosition> position = parseCellReference(p.attribute("ref"));
          std::string authorId = p.attribute("authorId");
          std::string noteText;
          bool seenText = false;
          forChildren(p, [&](Pull& p) {
            if (p.name() != "text" || seenText) return p.skipElement();
            seenText = true;
            noteText = joined(pullStringItem(p));
          });
          // A comment whose cell reference does not parse is dropped, as it has no cell to belong
          // to.
          if (position) notes.push_back(Read{*position, std::move(authorId), std::move(noteText)});
        });
      } else {
        p.skipElement();
      }
    });
  });
  for (Read& n : notes) {
    std::uint32_t a = 0;
    std::string author;
    // A missing, non-numeric or too large id leaves the author empty and keeps the note. With two
    // authors, "1" finds the second and "2" finds none.
    if (parseUnsigned(n.authorId, a) && a < authors.size()) author = authors[a];
    ws.setNote(n.position.row, n.position.column, std::move(n.text), author);
  }
}

}  // namespace velmora::ooxml::reader
