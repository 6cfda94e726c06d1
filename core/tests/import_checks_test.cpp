// The checks an import makes on a chosen file before reading it (name, size, empty), which
// the pages, the command-line tool and the table reader share.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "velmora/device_table.hpp"
#include "velmora/devicelist.hpp"
#include "input_error_support.hpp"

using namespace velmora;
using velmora::testing::issuesOf;

namespace {

constexpr const char* kChooseXlsx = "Please choose an .xlsx Excel file.";
constexpr const char* kTooLarge = "File exceeds 20 MB. Split the equipment list and try again.";
constexpr const char* kEmpty = "The file is empty. Choose another file.";
constexpr const char* kUnreadable =
    "Cannot read Excel file. Check that it is a valid .xlsx file and is not damaged or encrypted.";

TEST(ImportChecks, NameThenSizeThenEmpty) {
  struct Case {
    const char* name;
    std::optional<std::uint64_t> size;
    const char* issue;  // nullptr: accepted
  };
  const Case cases[] = {
      {"list.xlsx", 10, nullptr},
      {"LIST.XLSX", maxImportBytes, nullptr},
      {"设备清单.XlSx", 1, nullptr},
      {".xlsx", 1, nullptr},
      {"list.xlsx", std::nullopt, nullptr},
      {"list.xls", 10, kChooseXlsx},
      {"list.xlsx.bak", 10, kChooseXlsx},
      {"list.xlsx ", 10, kChooseXlsx},
      {"xlsx", 10, kChooseXlsx},
      {"", 10, kChooseXlsx},
      {"list.txt", std::nullopt, kChooseXlsx},
      // The name is checked first, whatever the size.
      {"empty.txt", 0, kChooseXlsx},
      {"big.csv", maxImportBytes + 1, kChooseXlsx},
      {"big.xlsx", maxImportBytes + 1, kTooLarge},
      {"huge.xlsx", std::numeric_limits<std::uint64_t>::max(), kTooLarge},
      {"empty.xlsx", 0, kEmpty},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> expected = c.issue ? std::vector<std::string>{c.issue} : std::vector<std::string>{};
    EXPECT_EQ(issuesOf([&] { checkImportFile(c.name, c.size, "en"); }), expected)
        << "'" << c.name << "' " << (c.size ? std::to_string(*c.size) : "(no size)");
  }
  EXPECT_EQ(maxImportBytes, 20u * 1024 * 1024);
}

TEST(ImportChecks, TextsInEveryLanguage) {
  struct Case {
    const char* name;
    std::uint64_t size;
    const char* language;
    const char* issue;
  };
  const Case cases[] = {
      {"a.xls", 1, "zh-CN", "请选择 .xlsx 格式的 Excel 文件。"},
      {"a.xls", 1, "zh-TW", "請選擇 .xlsx 格式的 Excel 檔案。"},
      {"a.xlsx", maxImportBytes + 1, "zh-CN", "文件超过 20 MB，请拆分设备清单后重试。"},
      {"a.xlsx", maxImportBytes + 1, "zh-TW", "檔案超過 20 MB，請拆分設備清單後重試。"},
      {"a.xlsx", 0, "zh-CN", "文件为空，请重新选择。"},
      {"a.xlsx", 0, "zh-TW", "檔案為空，請重新選擇。"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(issuesOf([&] { checkImportFile(c.name, c.size, c.language); }), std::vector<std::string>{c.issue})
        << c.language << " " << c.issue;
}

// The table reader takes bytes without a name: the size checks come before the reader.
TEST(ImportChecks, TheTableReaderChecksTheSize) {
  struct Case {
    std::size_t size;
    const char* issue;
  };
  const Case cases[] = {{0, kEmpty}, {maxImportBytes + 1, kTooLarge}, {maxImportBytes, kUnreadable}};
  for (const Case& c : cases) {
    const std::vector<std::uint8_t> bytes(c.size, 'A');
    EXPECT_EQ(issuesOf([&] { readDeviceTable(bytes, "en"); }), std::vector<std::string>{c.issue}) << c.size;
  }
}

}  // namespace
