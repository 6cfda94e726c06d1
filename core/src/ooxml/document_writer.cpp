// The WordprocessingML writer: document, styles, settings and font table parts with the
// package's relationships, content types and properties.
#include <set>

#include "ooxml/package_parts.hpp"
#include "ooxml/xml_writer.hpp"
#include "ooxml/zip.hpp"
#include "velmora/ooxml/document.hpp"

namespace velmora::ooxml::docx {

namespace {

constexpr std::string_view kWordNs = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
constexpr std::string_view kCtBase = "application/vnd.openxmlformats-officedocument.wordprocessingml.";

// Writes one run: its properties first, as the schema demands, then its text cut into pieces. The
// children of w:rPr also have a fixed order (fonts, bold, colour, size), so a new property must go
// in at its schema position and not simply at the end.
void writeRun(xml::Writer& w, const Run& run) {
  w.open("w:r");
  bool hasFonts = !run.fonts.ascii.empty() || !run.fonts.highAnsi.empty() || !run.fonts.eastAsia.empty() ||
                  !run.fonts.complexScript.empty();
  // An unformatted run gets no w:rPr at all and so takes the defaults from the styles part.
  if (hasFonts || run.bold || !run.color.empty() || run.size) {
    w.open("w:rPr");
    if (hasFonts) {
      w.open("w:rFonts");
      if (!run.fonts.ascii.empty()) w.attr("w:ascii", run.fonts.ascii);
      if (!run.fonts.highAnsi.empty()) w.attr("w:hAnsi", run.fonts.highAnsi);
      if (!run.fonts.eastAsia.empty()) w.attr("w:eastAsia", run.fonts.eastAsia);
      if (!run.fonts.complexScript.empty()) w.attr("w:cs", run.fonts.complexScript);
      w.close();
    }
    // Complex scripts such as Arabic ignore w:b and w:sz and have their own elements, so bold and
    // size are each written twice.
    if (run.bold) w.open("w:b").close().open("w:bCs").close();
    if (!run.color.empty()) w.open("w:color").attr("w:val", run.color).close();
    // The size is passed on unchanged, and w:sz counts half-points: 21 means 10.5 pt. Zero means
    // that the run sets no size.
    if (run.size) {
      w.open("w:sz").attr("w:val", run.size).close();
      w.open("w:szCs").attr("w:val", run.size).close();
    }
    w.close();
  }
  // Text pieces between line feeds and tabs.
  std::string_view t = run.text;
  std::size_t start = 0;
  auto flush = [&](std::size_t end) {
    // Writes the characters from start up to end, or nothing when two separators meet. Without
    // xml:space="preserve", Word would drop spaces at the edges of a piece.
    if (end > start) w.open("w:t").attr("xml:space", "preserve").text(t.substr(start, end - start)).close();
  };
  for (std::size_t i = 0; i < t.size(); ++i) {
    // Line feeds and tabs become elements of their own, since Word treats them as plain white
    // space inside w:t. A carriage return ends the piece but writes nothing, so "a\r\nb" gives a,
    // one break and b.
    if (t[i] == '\n' || t[i] == '\t' || t[i] == '\r') {
      flush(i);
      if (t[i] == '\n') w.open("w:br").close();
      else if (t[i] == '\t') w.open("w:tab").close();
      start = i + 1;
    }
  }
  // The piece after the last separator has nothing behind it to trigger a flush, so it is written
  // here.
  flush(t.size());
  if (t.empty()) w.open("w:t").close();
  w.close();
}

// Returns null for None, and writeParagraph then leaves out w:jc, so the alignment comes from the
// style.
const char* alignmentName(ParagraphAlignment a) {
  switch (a) {
    case ParagraphAlignment::Left: return "left";
    case ParagraphAlignment::Center: return "center";
    case ParagraphAlignment::Right: return "right";
    case ParagraphAlignment::Both: return "both";
    case ParagraphAlignment::None: break;
  }
  return nullptr;
}

// The children of w:sectPr follow the schema's order: type, page size, margins, columns, grid. The
// default type writes no element, which Word reads as a section starting on a new page.
void writeSectionProperties(xml::Writer& w, const Section& s) {
  w.open("w:sectPr");
  switch (s.type) {
    case SectionType::NextPage: w.open("w:type").attr("w:val", "nextPage").close(); break;
    case SectionType::Continuous: w.open("w:type").attr("w:val", "continuous").close(); break;
    case SectionType::EvenPage: w.open("w:type").attr("w:val", "evenPage").close(); break;
    case SectionType::OddPage: w.open("w:type").attr("w:val", "oddPage").close(); break;
    case SectionType::Default: break;
  }
  w.open("w:pgSz").attr("w:w", s.pageWidth).attr("w:h", s.pageHeight);
  // Only the orientation mark is added. Width and height are written as given, so a landscape
  // section must already carry its longer side as pageWidth.
  if (s.landscape) w.attr("w:orient", "landscape");
  w.close();
  w.open("w:pgMar")
      .attr("w:top", s.margins.top)
      .attr("w:right", s.margins.right)
      .attr("w:bottom", s.margins.bottom)
      .attr("w:left", s.margins.left)
      .attr("w:header", s.margins.header)
      .attr("w:footer", s.margins.footer)
      .attr("w:gutter", s.margins.gutter)
      .close();
  // Measured in twentieths of a point: 720 is half an inch between columns.
  w.open("w:cols").attr("w:space", 720).close();
  w.open("w:docGrid").attr("w:linePitch", 360).close();
  w.close();
}

// A non-null sectionEnd makes this the closing paragraph of that section, because WordprocessingML
// stores the properties of all sections but the last inside their final paragraph.
void writeParagraph(xml::Writer& w, const Paragraph& p, const Section* sectionEnd) {
  w.open("w:p");
  // Tests whether the values are present, not whether they are nonzero: a spacing of 0 is still
  // written and overrides the style.
  bool spacing = p.spacingBefore || p.spacingAfter || p.line;
  const char* jc = alignmentName(p.alignment);
  if (spacing || jc || sectionEnd) {
    w.open("w:pPr");
    if (spacing) {
      w.open("w:spacing");
      if (p.spacingBefore) w.attr("w:before", *p.spacingBefore);
      if (p.spacingAfter) w.attr("w:after", *p.spacingAfter);
      if (p.line) {
        w.attr("w:line", *p.line);
        // The rule decides the unit of w:line: with "auto" it counts 240ths of a line, so 360 is
        // one and a half lines; with "exact" and "atLeast" it counts twentieths of a point.
        w.attr("w:lineRule", p.lineRule == LineRule::Exact ? "exact" : p.lineRule == LineRule::AtLeast ? "atLeast" : "auto");
      }
      w.close();
    }
    if (jc) w.open("w:jc").attr("w:val", jc).close();
    // The schema puts w:sectPr behind spacing and alignment, so it has to stay last of these.
    if (sectionEnd) writeSectionProperties(w, *sectionEnd);
    w.close();
  }
  for (const Run& r : p.runs) writeRun(w, r);
  w.close();
}

void writeBorder(xml::Writer& w, const char* name, const std::optional<BorderLine>& b) {
  if (!b) return;
  // An absent border writes nothing, and an empty colour becomes "auto". The size counts eighths
  // of a point, so 4 draws a half-point line.
  w.open(name).attr("w:val", b->style).attr("w:sz", b->size).attr("w:space", 0)
      .attr("w:color", b->color.empty() ? std::string("auto") : b->color).close();
}

void writeTable(xml::Writer& w, const Table& t) {
  w.open("w:tbl").open("w:tblPr");
  // A width of 0 stands for "not set" and lets Word size the table from its contents.
  if (t.width) w.open("w:tblW").attr("w:w", t.width).attr("w:type", "dxa").close();
  else w.open("w:tblW").attr("w:w", 0).attr("w:type", "auto").close();
  if (t.fixedLayout) w.open("w:tblLayout").attr("w:type", "fixed").close();
  w.open("w:tblLook").attr("w:val", "04A0").close();
  w.close();
  w.open("w:tblGrid");
  // One entry per grid column, in twentieths of a point. A cell's gridSpan counts these columns,
  // so the spans in a row should add up to the grid.
  for (std::uint32_t g : t.grid) w.open("w:gridCol").attr("w:w", g).close();
  w.close();
  for (const TableRow& row : t.rows) {
    w.open("w:tr");
    if (row.cantSplit || row.height) {
      w.open("w:trPr");
      if (row.cantSplit) w.open("w:cantSplit").close();
      // The height rule matters only with a nonzero height; without one, neither is written.
      if (row.height) {
        w.open("w:trHeight").attr("w:val", row.height);
        if (row.heightRule == HeightRule::Exact) w.attr("w:hRule", "exact");
        else if (row.heightRule == HeightRule::AtLeast) w.attr("w:hRule", "atLeast");
        else w.attr("w:hRule", "auto");
        w.close();
      }
      w.close();
    }
    for (const TableCell& c : row.cells) {
      // The properties of a cell are written in schema order, from width and merges through
      // borders, shading and margins to vertical alignment. Word can report a file as damaged when
      // they are rearranged.
      w.open("w:tc").open("w:tcPr");
      if (c.width) w.open("w:tcW").attr("w:w", c.width).attr("w:type", "dxa").close();
      if (c.gridSpan > 1) w.open("w:gridSpan").attr("w:val", c.gridSpan).close();
      // Restart opens a vertical merge and Continue joins the cell to the one above. A merge over
      // three rows is therefore one Restart and two Continue cells, and the covered cells must
      // still be present in their rows.
      if (c.verticalMerge == VerticalMerge::Restart) w.open("w:vMerge").attr("w:val", "restart").close();
      if (c.verticalMerge == VerticalMerge::Continue) w.open("w:vMerge").attr("w:val", "continue").close();
      const CellBorders& b = c.borders;
      if (b.top || b.left || b.bottom || b.right) {
        w.open("w:tcBorders");
        writeBorder(w, "w:top", b.top);
        writeBorder(w, "w:left", b.left);
        writeBorder(w, "w:bottom", b.bottom);
        writeBorder(w, "w:right", b.right);
        w.close();
      }
      if (!c.shading.empty()) w.open("w:shd").attr("w:val", "clear").attr("w:color", "auto").attr("w:fill", c.shading).close();
      if (c.margins) {
        w.open("w:tcMar");
        w.open("w:top").attr("w:w", c.margins->top).attr("w:type", "dxa").close();
        w.open("w:left").attr("w:w", c.margins->left).attr("w:type", "dxa").close();
        w.open("w:bottom").attr("w:w", c.margins->bottom).attr("w:type", "dxa").close();
        w.open("w:right").attr("w:w", c.margins->right).attr("w:type", "dxa").close();
        w.close();
      }
      switch (c.verticalAlignment) {
        case CellVerticalAlignment::Top: w.open("w:vAlign").attr("w:val", "top").close(); break;
        case CellVerticalAlignment::Center: w.open("w:vAlign").attr("w:val", "center").close(); break;
        case CellVerticalAlignment::Bottom: w.open("w:vAlign").attr("w:val", "bottom").close(); break;
        case CellVerticalAlignment::None: break;
      }
      w.close();
      // A table cell must contain at least one paragraph, or Word rejects the file, so an empty
      // cell gets a blank one.
      if (c.paragraphs.empty()) writeParagraph(w, Paragraph{}, nullptr);
      for (const Paragraph& p : c.paragraphs) writeParagraph(w, p, nullptr);
      w.close();
    }
    w.close();
  }
  w.close();
}

// Writes all sections one after another into a single body. Each section but the last is closed by
// a paragraph carrying its properties, while those of the last stand directly at the end of the
// body.
std::string documentXml(const Document& doc) {
  xml::Writer w(64 * 1024);
  w.declaration().open("w:document").attr("xmlns:w", kWordNs).attr("xmlns:r", package::kRelNs).open("w:body");
  static const Section kDefault;
  const std::vector<Section>& sections = doc.sections;
  for (std::size_t i = 0; i < sections.size(); ++i) {
    const Section& s = sections[i];
    bool last = i + 1 == sections.size();
    for (std::size_t b = 0; b < s.blocks.size(); ++b) {
      // True only for the final block of a section that has a successor. With two sections of
      // three blocks each, that is block 2 of the first section and none of the second.
      bool endOfSection = !last && b + 1 == s.blocks.size();
      if (const Paragraph* p = std::get_if<Paragraph>(&s.blocks[b])) {
        writeParagraph(w, *p, endOfSection ? &s : nullptr);
      } else {
        // A table that ends the last section is also followed by a blank paragraph, here without
        // properties, so the body never closes directly on a table.
        writeTable(w, std::get<Table>(s.blocks[b]));
        // A section's properties live in its last paragraph; a table cannot carry them.
        if (endOfSection || (last && b + 1 == s.blocks.size())) writeParagraph(w, Paragraph{}, endOfSection ? &s : nullptr);
      }
    }
    // The loop above writes nothing for a section without blocks, so a blank paragraph carries its
    // properties; otherwise the section would vanish.
    if (!last && s.blocks.empty()) writeParagraph(w, Paragraph{}, &s);
  }
  // A document without sections still needs a page setup and takes that of a default Section.
  writeSectionProperties(w, sections.empty() ? kDefault : sections.back());
  return w.take();
}

std::string stylesXml(const Document& doc) {
  // The document default font: the first run font found, so text without its own fonts
  // matches the rest.
  std::string font = "Calibri";
  // "Calibri" doubles as the mark for "nothing found yet": once another font has been taken, the
  // comparison fails and later runs leave it alone.
  for (const Section& s : doc.sections)
    for (const Block& b : s.blocks)
      if (const Paragraph* p = std::get_if<Paragraph>(&b))
        for (const Run& r : p->runs)
          if (!r.fonts.ascii.empty() && font == "Calibri") font = r.fonts.ascii;
  xml::Writer w;
  w.declaration().open("w:styles").attr("xmlns:w", kWordNs);
  w.open("w:docDefaults").open("w:rPrDefault").open("w:rPr");
  w.open("w:rFonts").attr("w:ascii", font).attr("w:hAnsi", font).attr("w:eastAsia", font).attr("w:cs", font).close();
  // Half-points again: text without a size of its own is set in 10.5 pt.
  w.open("w:sz").attr("w:val", 21).close().open("w:szCs").attr("w:val", 21).close();
  w.open("w:lang").attr("w:val", "en-US").attr("w:eastAsia", "zh-CN").close();
  w.close().close();
  // No space after paragraphs and single line spacing (240 of 240ths), so a paragraph that sets no
  // spacing adds none.
  w.open("w:pPrDefault").open("w:pPr").open("w:spacing").attr("w:after", 0).attr("w:line", 240).attr("w:lineRule", "auto")
      .close().close().close();
  w.close();
  w.open("w:style").attr("w:type", "paragraph").attr("w:default", 1).attr("w:styleId", "Normal");
  w.open("w:name").attr("w:val", "Normal").close().open("w:qFormat").close().close();
  // The default table style supplies the padding of cells without margins of their own: 108
  // twentieths of a point, or 5.4 pt, at left and right and none above or below.
  w.open("w:style").attr("w:type", "table").attr("w:default", 1).attr("w:styleId", "TableNormal");
  w.open("w:name").attr("w:val", "Normal Table").close().open("w:uiPriority").attr("w:val", 99).close();
  w.open("w:semiHidden").close().open("w:unhideWhenUsed").close();
  w.open("w:tblPr").open("w:tblInd").attr("w:w", 0).attr("w:type", "dxa").close().open("w:tblCellMar");
  w.open("w:top").attr("w:w", 0).attr("w:type", "dxa").close();
  w.open("w:left").attr("w:w", 108).attr("w:type", "dxa").close();
  w.open("w:bottom").attr("w:w", 0).attr("w:type", "dxa").close();
  w.open("w:right").attr("w:w", 108).attr("w:type", "dxa").close();
  w.close().close().close();
  return w.take();
}

std::string settingsXml() {
  xml::Writer w;
  w.declaration().open("w:settings").attr("xmlns:w", kWordNs);
  w.open("w:defaultTabStop").attr("w:val", 720).close();
  w.open("w:characterSpacingControl").attr("w:val", "doNotCompress").close();
  // Mode 15 selects the layout rules of Word 2013 and later; without this setting Word opens the
  // file in compatibility mode.
  w.open("w:compat").open("w:compatSetting").attr("w:name", "compatibilityMode")
      .attr("w:uri", "http://schemas.microsoft.com/office/word").attr("w:val", 15).close().close();
  return w.take();
}

std::string fontTableXml(const Document& doc) {
  // The set removes duplicates and sorts the names, so the output does not depend on where a font
  // first appears. Calibri is listed even when no run names it, as stylesXml falls back to it.
  std::set<std::string> fonts{"Calibri"};
  for (const Section& s : doc.sections)
    for (const Block& b : s.blocks) {
      auto add = [&fonts](const Paragraph& p) {
        for (const Run& r : p.runs)
          for (const std::string* f : {&r.fonts.ascii, &r.fonts.highAnsi, &r.fonts.eastAsia, &r.fonts.complexScript})
            if (!f->empty()) fonts.insert(*f);
      };
      if (const Paragraph* p = std::get_if<Paragraph>(&b)) add(*p);
      else
        for (const TableRow& row : std::get<Table>(b).rows)
          for (const TableCell& c : row.cells)
            for (const Paragraph& p : c.paragraphs) add(p);
    }
  xml::Writer w;
  w.declaration().open("w:fonts").attr("xmlns:w", kWordNs);
  for (const std::string& f : fonts) w.open("w:font").attr("w:name", f).close();
  return w.take();
}

}  // namespace

// Assembles the package. A part's name has to agree in three places, namely its content type, the
// relationship that leads to it and its zip entry, so adding or renaming a part means changing all
// three.
std::vector<std::uint8_t> writeDocument(const Document& doc) {
  package::ContentTypes types;
  types.addDefault("rels", "application/vnd.openxmlformats-package.relationships+xml");
  types.addDefault("xml", "application/xml");
  // Overrides name single parts and take precedence over the defaults by extension; without them
  // these parts would count as plain XML.
  types.addOverride("/word/document.xml", std::string(kCtBase) + "document.main+xml");
  types.addOverride("/word/styles.xml", std::string(kCtBase) + "styles+xml");
  types.addOverride("/word/settings.xml", std::string(kCtBase) + "settings+xml");
  types.addOverride("/word/fontTable.xml", std::string(kCtBase) + "fontTable+xml");
  types.addOverride("/docProps/core.xml", "application/vnd.openxmlformats-package.core-properties+xml");
  types.addOverride("/docProps/app.xml", "application/vnd.openxmlformats-officedocument.extended-properties+xml");

  package::Relationships rootRels;
  rootRels.add("officeDocument", "word/document.xml");
  rootRels.add("http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties",
               "docProps/core.xml");
  rootRels.add("extended-properties", "docProps/app.xml");
  package::Relationships docRels;
  // Targets are relative to the folder of the part that owns the relationships, so "styles.xml"
  // means word/styles.xml, while the root relationships above need the folder in their targets.
  docRels.add("styles", "styles.xml");
  docRels.add("settings", "settings.xml");
  docRels.add("fontTable", "fontTable.xml");

  zip::Writer zip;
  zip.add("[Content_Types].xml", types.xml());
  zip.add("_rels/.rels", rootRels.xml());
  zip.add("word/document.xml", documentXml(doc));
  // Readers find the relationships of a part by this naming pattern: a _rels folder beside it and
  // the part's file name with .rels added.
  zip.add("word/_rels/document.xml.rels", docRels.xml());
  zip.add("word/styles.xml", stylesXml(doc));
  zip.add("word/settings.xml", settingsXml());
  zip.add("word/fontTable.xml", fontTableXml(doc));
  zip.add("docProps/core.xml", package::coreProperties(doc.properties));
  zip.add("docProps/app.xml", package::appProperties());
  return zip.finish();
}

}  // namespace velmora::ooxml::docx
