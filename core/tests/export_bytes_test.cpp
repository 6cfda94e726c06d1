// The Excel drawing workbook and the Word document are byte for byte what the writers
// produced when these hashes were recorded (creation time fixed). A faster writer must
// not change a single byte of either file; when a change of the files is intended, the
// new hashes go here together with the reason in the commit.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "diagram_test_support.hpp"
#include "velmora/exports/excel.hpp"
#include "velmora/exports/word.hpp"

using namespace velmora;
using velmora::testing::device;

namespace {

constexpr std::int64_t kCreated = 1767225600;  // 2026-01-01T00:00:00Z

// FNV-1a, 64 bits: enough to tell two files apart, small enough for both builds.
std::uint64_t fnv1a(const std::vector<std::uint8_t>& bytes) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (std::uint8_t b : bytes) {
    h ^= b;
    h *= 0x100000001b3ull;
  }
  return h;
}

std::string fingerprint(const std::vector<std::uint8_t>& bytes) {
  char text[40];
  std::snprintf(text, sizeof text, "%zu:%016llx", bytes.size(), static_cast<unsigned long long>(fnv1a(bytes)));
  return text;
}

DiagramData smallList() {
  return makeDiagramData({
      device("A-01", "服务器", "web-01", 40, 41, "R740", "SN-1", "前端 Web 服务\n第二行"),
      device("A-01", "网络设备", "核心交换机", 42, 42, "S6730", "", " 上联 "),
      device("A-01", "存储设备", "存储阵列", 1, 4, "", "", "备份"),
      device("B-02", "PDU", "pdu-a", 10, 10),
      device("B-02", "自定义柜", "KVM & <console>", 20, 22, "", "", "tab\there"),
      device("C-03", "安全设备", "防火墙 \"FW\"", 5, 6, "USG", "X1", "𠀀 astral"),
  });
}

// 10,000 devices in 250 racks, every fourth with a description, so the comment mode has
// 2,500 notes.
DiagramData largeList() {
  static const char* const types[] = {"服务器", "存储设备", "网络设备", "安全设备", "小型机", "台式机", "其他设备", "PDU"};
  std::vector<Device> devices;
  devices.reserve(10000);
  int row = 2;
  for (int r = 0; r < 250; ++r)
    for (int j = 0; j < 40; ++j) {
      Device d = device("R" + std::to_string(r + 1), types[(r + j) % 8], "dev-" + std::to_string(r) + "-" + std::to_string(j),
                        j + 1, j == 39 ? 42 : j + 1, "Model-" + std::to_string(j % 7), "SN" + std::to_string(r * 40 + j),
                        j % 4 == 0 ? "用途 " + std::to_string(j) : "");
      d.sourceRow = row++;
      devices.push_back(std::move(d));
    }
  return makeDiagramData(std::move(devices));
}

Settings settingsOf(const char* language, const char* mode, bool stats, int maxU, int perRow) {
  Settings s = defaultSettings();
  s.language = language;
  s.descriptionMode = mode;
  s.showRackStats = stats;
  s.maxU = maxU;
  s.perRow = perRow;
  if (std::string(mode) == "comment") s.addCustomType({"自定义柜", "#123ABC"});
  return s;
}

std::vector<std::uint8_t> excelBytes(const DiagramData& data, const Settings& settings) {
  ooxml::Workbook book = exports::buildExcelDiagram(data, settings);
  book.properties.created = kCreated;
  return ooxml::writeWorkbook(book);
}

std::vector<std::uint8_t> wordBytes(const DiagramData& data, const Settings& settings) {
  ooxml::docx::Document doc = exports::buildWordDocument(data, settings);
  doc.properties.created = kCreated;
  return ooxml::docx::writeDocument(doc);
}

struct Case {
  const char* name;
  bool large;
  const char* language;
  const char* mode;
  bool stats;
  int maxU;
  int perRow;
  const char* excel;
  const char* word;
};

const Case kCases[] = {
    {"small, zh-CN, comments", false, "zh-CN", "comment", true, 42, 5, "8897:dc6d5ea9228bbbfa", "8682:426fcbf4f00ce3e1"},
    {"small, en, inside, no stats", false, "en", "inside", false, 45, 3, "7282:ee44c629f4d30e14", "8926:b4694e8eebefe7f9"},
    {"small, zh-TW, hidden", false, "zh-TW", "hidden", true, 60, 1, "8486:05ac2defa0fba176", "10110:7334612d4ea466d0"},
    {"10,000 rows, zh-CN, comments", true, "zh-CN", "comment", true, 42, 5, "692950:bcda9b2815f30d18", "559757:77f32041cd2351f3"},
    {"10,000 rows, en, inside", true, "en", "inside", false, 42, 10, "642660:b1b6bb28f20fe612", "605874:cacad55a567af7bd"},
};

}  // namespace

TEST(ExportBytes, DrawingWorkbookAndWordDocumentUnchanged) {
  const DiagramData small = smallList();
  const DiagramData large = largeList();
  for (const Case& c : kCases) {
    const DiagramData& data = c.large ? large : small;
    const Settings settings = settingsOf(c.language, c.mode, c.stats, c.maxU, c.perRow);
    EXPECT_EQ(fingerprint(excelBytes(data, settings)), c.excel) << c.name << " (Excel)";
    EXPECT_EQ(fingerprint(wordBytes(data, settings)), c.word) << c.name << " (Word)";
  }
}

TEST(ExportBytes, SameInputSameBytes) {
  // Nothing in the writers depends on memory addresses or earlier runs.
  const DiagramData data = smallList();
  const Settings settings = settingsOf("zh-CN", "comment", true, 42, 5);
  EXPECT_EQ(excelBytes(data, settings), excelBytes(data, settings));
  EXPECT_EQ(wordBytes(data, settings), wordBytes(data, settings));
}
