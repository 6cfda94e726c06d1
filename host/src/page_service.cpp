/*
 * Answers page requests from a table of embedded, brotli-compressed files. PageService::serve
 * trims and decodes the request path, tries a short list of keys in order, and looks each one up
 * by binary search. A match is decompressed whole, and its content type is chosen from the
 * decompressed bytes and the key. The lookup relies on the table being sorted by path.
 */
#include "velmora/host/page_service.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "velmora/text.hpp"

namespace velmora::host {

namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool startsWith(std::span<const unsigned char> bytes, std::initializer_list<unsigned char> sig) {
  return bytes.size() >= sig.size() && std::equal(sig.begin(), sig.end(), bytes.begin());
}

std::string lowerAsciiExtension(std::string_view name) {
  const auto slash = name.rfind('/');
  const auto base = slash == std::string_view::npos ? name : name.substr(slash + 1);
  const auto dot = base.rfind('.');
  if (dot == std::string_view::npos) return {};
  std::string ext(base.substr(dot + 1));
  for (auto& c : ext)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return ext;
}

}  // namespace

// Decodes %XX escapes in one pass: "%41" gives 4 * 16 + 1 = 65, "A", and "%2541" gives "%41". A
// "%" without two hex digits after it stays as written.
std::string percentDecodePath(std::string_view path) {
  std::string raw;
  raw.reserve(path.size());
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (path[i] == '%' && i + 2 < path.size()) {
      const int hi = hexValue(path[i + 1]);
      const int lo = hexValue(path[i + 2]);
      if (hi >= 0 && lo >= 0) {
        raw += static_cast<char>(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    raw += path[i];
  }
  // Re-encoding the decoded code points turns every malformed sequence into U+FFFD.
  return text::encode(text::decode(raw));
}

// Signatures are tried before the extension, so a PNG named "a.txt" is served as image/png.
std::string contentTypeFor(std::string_view name, std::span<const unsigned char> bytes) {
  if (startsWith(bytes, {0x00, 0x61, 0x73, 0x6D})) return "application/wasm";
  if (startsWith(bytes, {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A})) return "image/png";
  if (startsWith(bytes, {0xFF, 0xD8, 0xFF})) return "image/jpeg";
  if (startsWith(bytes, {'G', 'I', 'F', '8'})) return "image/gif";
  if (startsWith(bytes, {'w', 'O', 'F', '2'})) return "font/woff2";
  if (startsWith(bytes, {'w', 'O', 'F', 'F'})) return "font/woff";

  static constexpr std::array<std::pair<std::string_view, std::string_view>, 13> byExtension{{
      {"html", "text/html"},
      {"htm", "text/html"},
      {"css", "text/css"},
      {"js", "text/javascript"},
      {"mjs", "text/javascript"},
      {"json", "application/json"},
      {"wasm", "application/wasm"},
      {"svg", "image/svg+xml"},
      {"png", "image/png"},
      {"ico", "image/x-icon"},
      {"txt", "text/plain"},
      {"xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
      {"woff2", "font/woff2"},
  }};
  const std::string ext = lowerAsciiExtension(name);
  for (const auto& [e, type] : byExtension)
    if (e == ext) return std::string(type);
  // Tested after the table because an .xlsx file begins with the same bytes and would lose its own
  // type.
  if (startsWith(bytes, {0x50, 0x4B, 0x03, 0x04})) return "application/zip";
  return "application/octet-stream";
}

std::optional<std::vector<unsigned char>> decompress(const EmbeddedFile& file) {
  std::vector<unsigned char> out(file.size);
  // Passed in as the room available and set by the decoder to the number of bytes written.
  std::size_t outSize = out.size();
  // An empty file is stored as a one-byte brotli stream; the output buffer pointer must
  // still be valid for the decoder.
  unsigned char dummy = 0;
  const auto result = BrotliDecoderDecompress(file.compressedSize, file.data, &outSize,
                                              out.empty() ? &dummy : out.data());
  // A stream that decodes to fewer bytes than recorded is refused too, since the rest of `out`
  // would be zero filler.
  if (result != BROTLI_DECODER_RESULT_SUCCESS || outSize != file.size) return std::nullopt;
  return out;
}

const EmbeddedFile* PageService::find(std::string_view key) const {
  const auto it = std::lower_bound(table_.begin(), table_.end(), key,
                                   [](const EmbeddedFile& f, std::string_view k) { return f.path < k; });
  // lower_bound gives the first entry not less than the key, which may be a different path.
  if (it == table_.end() || it->path != key) return nullptr;
  return &*it;
}

std::optional<ServedFile> PageService::serve(std::string_view requestPath) const {
  // Cutting comes before decoding, so an escaped "%3F" stays part of the name instead of starting
  // a query.
  const auto cut = requestPath.find_first_of("?#");
  if (cut != std::string_view::npos) requestPath = requestPath.substr(0, cut);
  if (!requestPath.empty() && requestPath.back() == '/') requestPath.remove_suffix(1);
  std::string decoded = percentDecodePath(requestPath);

  std::string name;
  if (decoded.empty()) {
    name = "index.html";
  } else {
    name = decoded.front() == '/' ? decoded.substr(1) : decoded;
  }

  // For "/editor" the keys are "/editor", "/editor.html", "/editor/index.html" and "/index.html".
  // The last makes an unknown path show the start page; nothing is returned only if that entry too
  // is absent or damaged.
  const std::string candidates[] = {"/" + name, "/" + name + ".html", "/" + name + "/index.html",
                                    "/index.html"};
  for (const auto& key : candidates) {
    const EmbeddedFile* file = find(key);
    if (!file) continue;
    auto bytes = decompress(*file);
    if (!bytes) continue;  // a damaged entry counts as absent
    ServedFile served;
    served.path = key;
    // This reads the bytes and so has to come before they are moved out below.
    served.contentType = contentTypeFor(key, *bytes);
    served.bytes = std::move(*bytes);
    return served;
  }
  return std::nullopt;
}

}  // namespace velmora::host
