/*
 * Checks how a request path is turned into an embedded page, its bytes and its content type. Pages
 * compresses small files into a table in memory, and the fixture fills one with ordinary,
 * non-ASCII and damaged entries. Tests build a PageService from that table and compare what serve
 * returns. The last test uses the generated table instead and compares it with the folder on disk.
 */
#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <list>

#include "velmora/host/page_service.hpp"

namespace velmora::host {
// Without extern, a const object at namespace scope is local to its source file, so this
// declaration is what lets the linker find the table defined elsewhere.
extern const EmbeddedFileTable stubEmbeddedFiles;
}

namespace {

using velmora::host::EmbeddedFile;
using velmora::host::PageService;

// A table made in memory: each file compressed as the build does it.
class Pages {
 public:
  // Compresses one file and records it with its uncompressed size. With damaged set, the stream is
  // cut to half but the recorded size stays that of the full content, so decompression cannot
  // complete.
  void add(std::string path, std::string content, bool damaged = false) {
    std::vector<unsigned char> packed(BrotliEncoderMaxCompressedSize(content.size()) + 16);
    // Goes in as the capacity of packed and comes back as the number of bytes written, which the
    // resize below relies on.
    std::size_t size = packed.size();
    EXPECT_TRUE(BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, content.size(),
                                      reinterpret_cast<const uint8_t*>(content.data()), &size, packed.data()));
    packed.resize(damaged ? size / 2 : size);
    storage_.push_back(std::move(packed));
    paths_.push_back(std::move(path));
    entries_.push_back({paths_.back(), storage_.back().data(), storage_.back().size(), content.size()});
    // Sorted by path after each addition, so tests may add files in whatever order they like. Only
    // entries move; the compressed bytes stay where they are.
    std::sort(entries_.begin(), entries_.end(), [](auto& a, auto& b) { return a.path < b.path; });
  }
  // Call it after the last add, and keep this object alive while the service is in use, since the
  // entries point into storage_.
  PageService service() const { return PageService(entries_); }

 private:
  // List elements keep their addresses when more are added, so what earlier entries refer to stays
  // in place.
  std::list<std::string> paths_;
  std::list<std::vector<unsigned char>> storage_;
  std::vector<EmbeddedFile> entries_;
};

std::string text(const std::vector<unsigned char>& b) { return {b.begin(), b.end()}; }

class PageServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pages.add("/index.html", "<main page>");
    pages.add("/editor.html", "<editor>");
    pages.add("/preview.html", "<preview>");
    pages.add("/docs/index.html", "<docs>");
    pages.add("/assets/main-Ab12Cd34.js", "export {}");
    pages.add("/assets/style-DmXNLmDs.css", "body{}");
    // The length is given because the content starts with a NUL; without it the string would end
    // there and be empty.
    pages.add("/assets/velmora_core-9f8e7d6c.wasm", std::string("\0asm\1\0\0\0", 8));
    pages.add("/assets/example-en-DKjC9U37.xlsx", "PK\3\4rest");
    pages.add("/Ünïcode file.html", "<unicode>");
    pages.add("/\xEF\xBF\xBD.html", "<replacement>");
    pages.add("/broken.html", "<broken but long enough to be cut in half>", true);
  }
  Pages pages;
};

// Covers exact paths, dropped queries and fragments, added ".html", folder indexes and the
// fallback to the main page. For example "/docs/" serves "/docs/index.html", while "/%zz" keeps
// its bad escape, matches no entry and gets "/index.html".
TEST_F(PageServiceTest, PathRules) {
  const auto service = pages.service();
  struct Case {
    std::string request, served, content;
  } cases[] = {
      {"/", "/index.html", "<main page>"},
      {"", "/index.html", "<main page>"},
      {"/index.html", "/index.html", "<main page>"},
      {"/editor", "/editor.html", "<editor>"},
      {"/editor/", "/editor.html", "<editor>"},
      {"/editor.html", "/editor.html", "<editor>"},
      {"/preview.html?token=0b3c&language=en&owner=9f", "/preview.html", "<preview>"},
      {"/preview.html#top", "/preview.html", "<preview>"},
      {"/docs", "/docs/index.html", "<docs>"},
      {"/docs/", "/docs/index.html", "<docs>"},
      {"/no/such/file.js", "/index.html", "<main page>"},
      {"/assets/main-Ab12Cd34.js", "/assets/main-Ab12Cd34.js", "export {}"},
      {"/%C3%9Cn%C3%AFcode%20file.html", "/Ünïcode file.html", "<unicode>"},
      {"/%FF.html", "/\xEF\xBF\xBD.html", "<replacement>"},  // invalid UTF-8 → U+FFFD
      {"/%zz", "/index.html", "<main page>"},
      {"/broken.html", "/index.html", "<main page>"},  // cannot decompress: absent
      {"/broken", "/index.html", "<main page>"},
      {"editor", "/editor.html", "<editor>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.request);
    const auto served = service.serve(c.request);
    // An assertion rather than an expectation, because the lines below dereference the result.
    ASSERT_TRUE(served);
    EXPECT_EQ(served->path, c.served);
    EXPECT_EQ(text(served->bytes), c.content);
  }
}

// Types are compared as whole strings, so an added parameter such as a charset would fail here.
TEST_F(PageServiceTest, ContentTypes) {
  const auto service = pages.service();
  struct Case {
    std::string request, type;
  } cases[] = {
      {"/", "text/html"},
      {"/assets/style-DmXNLmDs.css", "text/css"},
      {"/assets/main-Ab12Cd34.js", "text/javascript"},
      {"/assets/velmora_core-9f8e7d6c.wasm", "application/wasm"},
      {"/assets/example-en-DKjC9U37.xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.request);
    EXPECT_EQ(service.serve(c.request)->contentType, c.type);
  }
  // The signature wins over a misleading name.
  const unsigned char wasm[] = {0, 'a', 's', 'm', 1, 0, 0, 0};
  EXPECT_EQ(velmora::host::contentTypeFor("core.bin", wasm), "application/wasm");
  // With no extension and no bytes to go by, the generic binary type is the answer.
  EXPECT_EQ(velmora::host::contentTypeFor("README", {}), "application/octet-stream");
}

// The fallback needs "/index.html" in the table. Without it an unknown path gives an empty result,
// while "/editor" still finds "/editor.html".
TEST(PageServiceWithoutMainPage, UnknownPathIsNotFound) {
  Pages pages;
  pages.add("/editor.html", "<editor>");
  EXPECT_FALSE(pages.service().serve("/missing"));
  EXPECT_TRUE(pages.service().serve("/editor"));
}

TEST(PercentDecodePath, KeepsBadEscapesAndReplacesBadUtf8) {
  using velmora::host::percentDecodePath;
  EXPECT_EQ(percentDecodePath("/a%20b"), "/a b");
  // Only one hex digit follows the percent sign, so all three characters stay as they are.
  EXPECT_EQ(percentDecodePath("/a%2"), "/a%2");
  EXPECT_EQ(percentDecodePath("/%E6%9C%BA%E6%9F%9C"), "/机柜");
  // The first two bytes of a three-byte character without the third: each byte becomes its own
  // U+FFFD, not one for the pair.
  EXPECT_EQ(percentDecodePath("/%E6%9C"), "/\xEF\xBF\xBD\xEF\xBF\xBD");
}

// The generator's table holds every file of the folder, byte for byte.
TEST(EmbeddedTable, GeneratedTableMatchesFolder) {
  namespace fs = std::filesystem;
  const fs::path root = VELMORA_STUB_DIST;
  std::size_t count = 0;
  const PageService service(velmora::host::stubEmbeddedFiles);
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    // The iterator also yields the folders themselves, which would upset the count.
    if (!entry.is_regular_file()) continue;
    ++count;
    // Keys start with "/" and use forward slashes on every platform, which generic_string ensures:
    // assets/a.js under the root becomes "/assets/a.js".
    const std::string key = "/" + fs::relative(entry.path(), root).generic_string();
    SCOPED_TRACE(key);
    // Uses find, not serve, because serve could answer a missing entry with the main page.
    const EmbeddedFile* file = service.find(key);
    ASSERT_NE(file, nullptr);
    std::ifstream in(entry.path(), std::ios::binary);
    const std::vector<unsigned char> expected{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(velmora::host::decompress(*file), expected);
  }
  // The loop proves that each file on disk has an entry; equal counts then show that the table has
  // no extra ones.
  EXPECT_EQ(velmora::host::stubEmbeddedFiles.size(), count);
}

}  // namespace
