// The front end built into the executable: one brotli-compressed entry per file of the
// built pages, keyed by absolute path ("/index.html", "/assets/main-1a2b3c4d.js").
// The table is generated at build time by host/tools/embed_files.cpp.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace velmora::host {

struct EmbeddedFile {
  std::string_view path;         // absolute, "/" separated, sorted in the table
  const unsigned char* data;     // brotli stream
  std::size_t compressedSize;
  std::size_t size;              // size after decompression
};

using EmbeddedFileTable = std::span<const EmbeddedFile>;

// The built front end of this executable.
extern const EmbeddedFileTable embeddedFiles;

}  // namespace velmora::host
