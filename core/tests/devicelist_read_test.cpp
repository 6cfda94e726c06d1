// Reading device lists from workbook files made by other producers (see
// data/devicelist/make_fixtures.py), and refusing files that are not readable workbooks.
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "velmora/devicelist.hpp"

using namespace velmora;

namespace {

// Runs readDeviceList on complete workbook files and compares the devices or the issues it gives.
// Each test loads a fixture as bytes and passes it with settings that choose the message language
// and rack capacity. Refusals are caught by issuesOf, so they can be compared as plain lists.
std::vector<std::uint8_t> fixture(const std::string& name) {
  // Binary mode keeps the bytes as they are on platforms that would translate line ends.
  std::ifstream in(std::string(VELMORA_TEST_DATA) + "/devicelist/" + name, std::ios::binary);
  // A missing file is reported by name but does not stop the test, which then goes on with an
  // empty vector.
  EXPECT_TRUE(in) << name;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Starts from the defaults, so that a test differs from them in the language alone.
Settings inLanguage(const char* lang) {
  Settings s = defaultSettings();
  s.language = lang;
  return s;
}

std::vector<std::string> issuesOf(const std::vector<std::uint8_t>& bytes, const Settings& settings) {
  try {
    readDeviceList(bytes, settings);
  } catch (const InputError& e) {
    return e.issues();
  }
  return {};
}

// Keeps the order of the rack, so that a test can check the sorting by U position.
std::vector<std::string> names(const RackDevices& devices) {
  std::vector<std::string> out;
  for (const auto& d : devices) out.push_back(d.name);
  return out;
}

}  // namespace

TEST(ReadDeviceList, OpenpyxlAndLibreOfficeWorkbooks) {
  for (const char* file : {"openpyxl-list.xlsx", "libreoffice-list.xlsx"}) {
    SCOPED_TRACE(file);
    const DiagramData data = readDeviceList(fixture(file), inLanguage("en"));
    ASSERT_EQ(data.devices.size(), 4u);
    // Double spaces inside a text and line breaks in a description survive the reading.
    EXPECT_EQ(data.devices[0], (Device{"Server", "web-01", "R1", 1, 2, "line one\nline two", "Dell  R760", "123456", 2}));
    // The source row jumps from 2 to 4: a row that yields no device still counts in the numbering.
    EXPECT_EQ(data.devices[1], (Device{"网络设备", "sw-01", "R1", 10, 11, "", "", "SN-9", 4}));
    EXPECT_EQ(data.devices[2], (Device{"Storage Device", "nas", "R1", 20, 24, "", "", "", 5}));
    EXPECT_EQ(data.devices[3].rack, "R2");
    EXPECT_EQ(data.devices[3].sourceRow, 6);
    // openpyxl stores the formula without a result; LibreOffice stores the result.
    EXPECT_EQ(data.devices[3].model, std::string(file).starts_with("libre") ? "MX" : "");
    ASSERT_EQ(data.racks.size(), 2u);
    // The order follows the end positions U24, U11 and U2, not the rows of the sheet.
    EXPECT_EQ(names(data.devicesOf(data.racks[0])), (std::vector<std::string>{"nas", "sw-01", "web-01"}));
    EXPECT_EQ(data.types, (std::vector<std::string>{"Server", "网络设备", "Storage Device", "servers"}));
  }
}

TEST(ReadDeviceList, XlsxwriterWorkbook) {
  const DiagramData data = readDeviceList(fixture("xlsxwriter-list.xlsx"), defaultSettings());
  ASSERT_EQ(data.devices.size(), 3u);
  // A device may end exactly at the default capacity of 42.
  EXPECT_EQ(data.devices[0], (Device{"服务器", "app-01", "A01", 40, 42, "主用", "HPE", "SN1", 2}));
  EXPECT_EQ(data.devices[1], (Device{"存储设备", "san-01", "A01", 1, 4, "", "FS8000", "", 3}));
  EXPECT_EQ(data.devices[2], (Device{"Voice Device", "pbx", "A02", 7, 7, "", "", "PBX-SN", 4}));
  EXPECT_EQ(data.racks.size(), 2u);
}

TEST(ReadDeviceList, IssuesInTheSettingsLanguage) {
  const auto bytes = fixture("issues-list.xlsx");
  // In the zh-TW texts 列 means a row, so 第 3 列 is the same place as "Row 3" below.
  EXPECT_EQ(issuesOf(bytes, inLanguage("zh-TW")),
            (std::vector<std::string>{"第 3 列：設備名稱不能為空。", "第 4 列：K1 的 U3–U11 與第 2, 3 列設備重疊。",
                                      "第 5 列：起始U位置必須是正整數。",
                                      "第 6 列：U 位範圍 41–43 無效，需滿足 1 ≤ 起始 ≤ 結束 ≤ 42。"}));
  EXPECT_EQ(issuesOf(bytes, inLanguage("en")),
            (std::vector<std::string>{"Row 3: Device Name is required.", "Row 4: K1 U3–U11 overlaps equipment in row(s) 2, 3.",
                                      "Row 5: Start U must be a positive integer.",
                                      "Row 6: invalid U range 41–43; require 1 ≤ Start U ≤ End U ≤ 42."}));
  // A larger capacity given as text clears the range issue.
  Settings wide = inLanguage("en");
  // The setting accepts a number given as text. With 45 units the U41–U43 of row 6 fit, and three
  // of the four issues remain.
  wide.maxU = "45";
  EXPECT_EQ(issuesOf(bytes, wide).size(), 3u);
}

TEST(ReadDeviceList, InvalidSettingsComeFirstAndTheFileIsNotOpened) {
  Settings s = inLanguage("en");
  s.maxU = 0;
  s.showRackStats = "yes";
  // The fixture cannot be read as a workbook, so opening it would add an issue of its own. Only
  // the two settings issues may appear, in this fixed order.
  EXPECT_EQ(issuesOf(fixture("garbage.xlsx"), s),
            (std::vector<std::string>{"Invalid rack statistics setting.", "Rack capacity must be an integer from 1 to 60."}));
}

TEST(ReadDeviceList, UnreadableFilesGiveOneClearIssue) {
  const std::vector<std::string> unreadable = {
      "Cannot read Excel file. Check that it is a valid .xlsx file and is not damaged or encrypted."};
  for (const char* file : {"garbage.xlsx", "legacy-xls.xlsx", "opendocument-ods.xlsx", "text-csv.xlsx",
                           "truncated.xlsx", "encrypted.xlsx", "bomb.xlsx", "bomb-small-header.xlsx"})
    EXPECT_EQ(issuesOf(fixture(file), inLanguage("en")), unreadable) << file;
  // No bytes at all count as an unreadable file too, reported in the default language.
  EXPECT_EQ(issuesOf({}, defaultSettings()),
            std::vector<std::string>{"无法读取 Excel 文件。请确认文件是有效的 .xlsx 格式，且未损坏或加密。"});
}

TEST(ReadDeviceList, WorkbookWithoutDeviceSheet) {
  EXPECT_EQ(issuesOf(fixture("sheet1-only.xlsx"), defaultSettings()),
            std::vector<std::string>{"找不到“设备列表”工作表。请使用附件格式，并保留此工作表名称。"});
}
