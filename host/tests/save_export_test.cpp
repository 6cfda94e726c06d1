/*
 * Checks that saveExport writes a file only when its extension, size and leading bytes are
 * acceptable, and otherwise returns a message in the chosen language. An empty optional means the
 * file was written. The fixture gives each test its own temporary folder, so tests can look at the
 * disk afterwards for files that should or should not be there. Failures of the system call are
 * checked too, with their text and number.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "velmora/host/host_commands.hpp"

namespace {

namespace fs = std::filesystem;
using velmora::host::kMaxExportSize;
using velmora::host::saveExport;
using velmora::host::selectMessageLanguage;
using Bytes = std::vector<unsigned char>;

// Accepted for both .xlsx and .docx, so the check does not tell these two apart. The first three
// bytes alone are refused.
const Bytes kZip{0x50, 0x4B, 0x03, 0x04, 0x14, 0x00};
// One byte longer than the part that has to match: the tests refuse its first seven bytes and
// accept its first eight followed by zeros.
const Bytes kPng{0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00};

class SaveExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep runs and tests that go on at the same time out of each
    // other's folders.
    dir = fs::temp_directory_path() / ("velmora-save-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Process ids are reused, so a run that ended before TearDown may have left a folder of this
    // name.
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string at(const std::string& name) const { return (dir / name).string(); }
  // A file that cannot be opened reads as empty, so tests that expect no file ask fs::exists
  // instead.
  static Bytes read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  fs::path dir;
};

// The empty file gets the size message, not the contents one, so size is judged before the
// signature. A name like ".png" has no extension, because its only dot is the first character.
TEST_F(SaveExportTest, ExtensionSizeAndSignature) {
  const std::string extension = "保存路径必须以 .xlsx、.docx 或 .png 结尾";
  const std::string size = "生成文件为空或超过 100 MB";
  const std::string contents = "文件内容与扩展名不匹配";
  struct Case {
    std::string name;
    Bytes bytes;
    std::optional<std::string> error;  // nullopt: written
  } cases[] = {
      {"a.xlsx", kZip, std::nullopt},
      {"UPPER.XLSX", kZip, std::nullopt},
      {"Mixed.DocX", kZip, std::nullopt},
      {"workbook-as-document.docx", kZip, std::nullopt},
      {"image.png", kPng, std::nullopt},
      {"..png", kPng, std::nullopt},  // name starts with "." but has two
      {"old.xls", kZip, extension},
      {"archive.zip", kZip, extension},
      {"no-extension", kZip, extension},
      {".png", kPng, extension},
      {"dot.", kPng, extension},
      {"image.png.txt", kPng, extension},
      {"empty.png", {}, size},
      {"short.png", Bytes(kPng.begin(), kPng.begin() + 7), contents},
      {"wrong.png", kZip, contents},
      {"png-as.xlsx", kPng, contents},
      {"three.xlsx", {0x50, 0x4B, 0x03}, contents},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = at(c.name);
    EXPECT_EQ(saveExport(path, c.bytes, "zh-CN"), c.error);
    if (c.error) {
      // A refusal must not leave even an empty file behind.
      EXPECT_FALSE(fs::exists(path));
    } else {
      EXPECT_EQ(read(path), c.bytes);
    }
  }
}

// The dots in folder names do not count. The second folder is never created, yet the answer is
// still about the extension, so that check comes before the file is opened.
TEST_F(SaveExportTest, ExtensionOfTheFinalComponentOnly) {
  fs::create_directories(dir / "folder.png");
  EXPECT_EQ(saveExport(at("folder.png/name"), kPng, "en"), "Save path must end with .xlsx, .docx or .png");
  EXPECT_EQ(saveExport(at("folder.xlsx.d/.png"), kPng, "en"), "Save path must end with .xlsx, .docx or .png");
}

// The limit itself is allowed: 104857600 bytes, which is 100 * 1024 * 1024, are written and one
// more is refused. The signature stays valid throughout, so size alone decides.
TEST_F(SaveExportTest, SizeBounds) {
  Bytes bytes(kMaxExportSize, 0);
  std::copy(kPng.begin(), kPng.begin() + 8, bytes.begin());
  EXPECT_EQ(saveExport(at("max.png"), bytes, "en"), std::nullopt);
  EXPECT_EQ(fs::file_size(at("max.png")), 104857600u);
  bytes.push_back(0);
  EXPECT_EQ(saveExport(at("over.png"), bytes, "en"), "Generated file is empty or exceeds 100 MB");
  EXPECT_FALSE(fs::exists(at("over.png")));
}

// The old text is longer than the six new bytes, so a write that did not truncate would leave a
// tail. The inner block closes the stream, and so flushes it, before saveExport runs.
TEST_F(SaveExportTest, ReplacesAnExistingFileAndLeavesItOnRefusal) {
  const std::string path = at("report.xlsx");
  { std::ofstream(path) << "an older and much longer content than the new one"; }
  EXPECT_EQ(saveExport(path, kZip, "en"), std::nullopt);
  EXPECT_EQ(read(path), kZip);
  EXPECT_EQ(saveExport(path, kPng, "en"), "File contents do not match the extension");
  // The refused call must not have truncated the file: the bytes of the previous save are still
  // there.
  EXPECT_EQ(read(path), kZip);
}

TEST_F(SaveExportTest, WriteFailures) {
  const auto missing = at("missing/folder/out.xlsx");
  // Only the part before the colon is translated; the system's text and number stay the same. No
  // language given means zh-CN.
  EXPECT_EQ(saveExport(missing, kZip, std::nullopt),
            "无法保存文件: No such file or directory (os error 2)");
  EXPECT_EQ(saveExport(missing, kZip, "zh-TW"), "無法儲存檔案: No such file or directory (os error 2)");
  EXPECT_EQ(saveExport(missing, kZip, "en"), "Could not save file: No such file or directory (os error 2)");
  // Parent folders are not created on the way.
  EXPECT_FALSE(fs::exists(dir / "missing"));
  // A folder in the way of the file.
  fs::create_directories(dir / "taken.xlsx");
  const auto error = saveExport(at("taken.xlsx"), kZip, "en");
  ASSERT_TRUE(error);
  EXPECT_EQ(*error, "Could not save file: Is a directory (os error 21)");
}

TEST_F(SaveExportTest, PathWithNulIsRefusedAndNothingIsCreated) {
  // Everything before the NUL names a file the extension check never saw.
  const std::string victim = at(".bashrc");
  { std::ofstream(victim) << "export PATH"; }
  // The explicit lengths keep the NUL in the string. Each path ends in ".png" and the bytes are
  // kPng, so the NUL is the only ground left for refusal.
  for (const std::string& path : {victim + std::string("\0.png", 5), at("new") + std::string("\0.png", 5),
                                  at(std::string("a\0b.png", 7))}) {
    SCOPED_TRACE(path);
    // value_or turns an unexpected success into an empty string, so the comparison fails without
    // reading an empty optional.
    EXPECT_EQ(saveExport(path, kPng, "en").value_or(""), "Could not save file: Invalid argument (os error 22)");
  }
  EXPECT_EQ(read(victim), Bytes({'e', 'x', 'p', 'o', 'r', 't', ' ', 'P', 'A', 'T', 'H'}));
  // A C call would stop reading the path at the NUL and create "new" or "a"; neither may exist.
  EXPECT_FALSE(fs::exists(at("new")));
  EXPECT_FALSE(fs::exists(at("a")));
}

// Matching is exact and case-sensitive, with zh-CN for everything else: "en-US" is not shortened
// to "en".
TEST(SelectMessageLanguage, OnlyExactCodesPickTheirColumn) {
  struct Case {
    std::optional<std::string_view> language;
    std::string_view code;
  } cases[] = {
      {"en", "en"},        {"zh-TW", "zh-TW"}, {"zh-CN", "zh-CN"}, {std::nullopt, "zh-CN"},
      {"EN", "zh-CN"},     {"zh-tw", "zh-CN"}, {"fr", "zh-CN"},    {"", "zh-CN"},
      {"en-US", "zh-CN"},
  };
  for (const auto& c : cases) EXPECT_EQ(selectMessageLanguage(c.language), c.code);
}

// One call for each refusal, in the order extension, size, contents. Unknown codes must give the
// zh-CN text in all three.
TEST_F(SaveExportTest, MessagesInThreeLanguages) {
  struct Case {
    std::optional<std::string_view> language;
    std::string extension, size, contents;
  } cases[] = {
      {"zh-CN", "保存路径必须以 .xlsx、.docx 或 .png 结尾", "生成文件为空或超过 100 MB", "文件内容与扩展名不匹配"},
      {"zh-TW", "儲存路徑必須以 .xlsx、.docx 或 .png 結尾", "產生的檔案為空或超過 100 MB", "檔案內容與副檔名不符"},
      {"en", "Save path must end with .xlsx, .docx or .png", "Generated file is empty or exceeds 100 MB",
       "File contents do not match the extension"},
      {"EN", "保存路径必须以 .xlsx、.docx 或 .png 结尾", "生成文件为空或超过 100 MB", "文件内容与扩展名不匹配"},
      {"", "保存路径必须以 .xlsx、.docx 或 .png 结尾", "生成文件为空或超过 100 MB", "文件内容与扩展名不匹配"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.language.value_or("(absent)")));
    EXPECT_EQ(saveExport(at("a.xls"), kZip, c.language), c.extension);
    EXPECT_EQ(saveExport(at("a.png"), {}, c.language), c.size);
    EXPECT_EQ(saveExport(at("a.png"), kZip, c.language), c.contents);
  }
}

}  // namespace
