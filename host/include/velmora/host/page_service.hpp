// The page service: which embedded file answers a page request, and with which type.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "velmora/host/embedded_files.hpp"

namespace velmora::host {

struct ServedFile {
  std::string path;  // the table key that answered, e.g. "/editor.html"
  std::vector<unsigned char> bytes;
  std::string contentType;
};

// Percent-decodes a URL path; "%" not followed by two hexadecimal digits stays as it
// is, and byte sequences that are not UTF-8 become U+FFFD.
std::string percentDecodePath(std::string_view path);

// The content type of a served file: from the leading bytes when they carry a known
// signature (WebAssembly, PNG, ...), otherwise from the name's extension.
std::string contentTypeFor(std::string_view name, std::span<const unsigned char> bytes);

// Decompresses one entry; nullopt when the stream is damaged or its size is not the
// recorded one.
std::optional<std::vector<unsigned char>> decompress(const EmbeddedFile& file);

class PageService {
 public:
  explicit PageService(EmbeddedFileTable table) : table_(table) {}

  // The file for a request path (a query string or fragment is cut off first): one trailing "/"
  // removed, percent-decoded; "" is "index.html"; then the name, name + ".html",
  // name + "/index.html" and finally "index.html" are tried, and the first entry that
  // decompresses is served. nullopt only when even the main page is missing.
  std::optional<ServedFile> serve(std::string_view requestPath) const;

  // The entry stored under an exact key such as "/index.html".
  const EmbeddedFile* find(std::string_view key) const;

 private:
  EmbeddedFileTable table_;
};

}  // namespace velmora::host
