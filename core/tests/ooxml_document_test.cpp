#include <string>

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include "ooxml/zip.hpp"
#include "ooxml_samples.hpp"

using namespace velmora::ooxml;

TEST(DocumentWriter, PackageHoldsEveryPartItNames) {
  std::vector<std::uint8_t> bytes = docx::writeDocument(ooxml_test::sampleDocument());
  zip::Reader z(bytes, {});
  for (const char* name : {"[Content_Types].xml", "_rels/.rels", "word/document.xml", "word/_rels/document.xml.rels",
                           "word/styles.xml", "word/settings.xml", "word/fontTable.xml", "docProps/core.xml",
                           "docProps/app.xml"}) {
    std::string xml = z.read(name);
    pugi::xml_document doc;
    EXPECT_TRUE(doc.load_string(xml.c_str())) << name;
  }
  std::string core = z.read("docProps/core.xml");
  EXPECT_NE(core.find("<dc:creator>Velmora</dc:creator>"), std::string::npos);
  EXPECT_NE(core.find("<dc:title>机房机柜图</dc:title>"), std::string::npos);
}

TEST(DocumentWriter, SectionsTablesAndMergesAsWordExpectsThem) {
  std::vector<std::uint8_t> bytes = docx::writeDocument(ooxml_test::sampleDocument());
  zip::Reader z(bytes, {});
  std::string xml = z.read("word/document.xml");
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(xml.c_str()));
  pugi::xml_node body = doc.child("w:document").child("w:body");
  // Three sections: two carried by their last paragraph, the last one by the body.
  auto sectPrs = doc.select_nodes("//w:sectPr");
  ASSERT_EQ(sectPrs.size(), 3u);
  EXPECT_EQ(std::string(body.last_child().name()), "w:sectPr");
  EXPECT_FALSE(sectPrs[0].node().child("w:type"));
  EXPECT_STREQ(sectPrs[1].node().child("w:type").attribute("w:val").value(), "nextPage");
  EXPECT_STREQ(body.last_child().child("w:type").attribute("w:val").value(), "nextPage");
  EXPECT_STREQ(body.last_child().child("w:pgMar").attribute("w:left").value(), "900");

  pugi::xml_node tbl = body.child("w:tbl");
  EXPECT_STREQ(tbl.child("w:tblPr").child("w:tblLayout").attribute("w:type").value(), "fixed");
  EXPECT_EQ(tbl.select_nodes("w:tblGrid/w:gridCol").size(), 3u);
  EXPECT_STREQ(tbl.child("w:tr").child("w:tc").child("w:tcPr").child("w:gridSpan").attribute("w:val").value(), "3");
  auto rows = tbl.select_nodes("w:tr");
  ASSERT_EQ(rows.size(), 6u);
  pugi::xml_node trh = rows[1].node().child("w:trPr").child("w:trHeight");
  EXPECT_STREQ(trh.attribute("w:hRule").value(), "atLeast");
  EXPECT_TRUE(rows[1].node().child("w:trPr").child("w:cantSplit"));
  // The device cell of the second U row restarts a vertical merge, the next two continue it.
  auto deviceCell = [&](std::size_t r) { return rows[r].node().select_nodes("w:tc")[1].node().child("w:tcPr"); };
  EXPECT_STREQ(deviceCell(2).child("w:vMerge").attribute("w:val").value(), "restart");
  EXPECT_STREQ(deviceCell(3).child("w:vMerge").attribute("w:val").value(), "continue");
  EXPECT_FALSE(deviceCell(5).child("w:vMerge"));
  EXPECT_STREQ(deviceCell(2).child("w:shd").attribute("w:fill").value(), "4F75DB");
  // tcPr children in schema order.
  std::string order;
  for (pugi::xml_node c : deviceCell(2).children()) order += std::string(c.name()) + " ";
  EXPECT_EQ(order, "w:tcW w:vMerge w:tcBorders w:shd w:tcMar w:vAlign ");
  pugi::xml_node run = deviceCell(2).parent().child("w:p").child("w:r");
  EXPECT_STREQ(run.child("w:rPr").child("w:rFonts").attribute("w:eastAsia").value(), "Microsoft YaHei");
  EXPECT_STREQ(run.child("w:rPr").child("w:sz").attribute("w:val").value(), "10");
  EXPECT_STREQ(deviceCell(2).parent().child("w:p").child("w:pPr").child("w:spacing").attribute("w:lineRule").value(),
               "exact");
}
