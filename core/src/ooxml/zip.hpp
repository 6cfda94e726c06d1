// The ZIP container of an Office Open XML package: a bounded reader for untrusted
// bytes (libdeflate) and a writer of DEFLATE-compressed entries (zlib).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct libdeflate_decompressor;

namespace velmora::ooxml::zip {

class ZipError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct Limits {
  std::size_t maxEntrySize = 128u << 20;     // unpacked bytes of one entry
  std::size_t maxTotalSize = 256u << 20;     // unpacked bytes of all entries read
  std::size_t maxEntries = 100000;
};

// Reads entries of an archive held in memory. The bytes must outlive the reader.
// Entry names are matched without regard to ASCII letter case (part names of a package
// are case-insensitive) and without a leading "/".
class Reader {
 public:
  Reader(std::span<const std::uint8_t> bytes, Limits limits);
  bool contains(std::string_view name) const;
  // The entry's unpacked bytes; throws ZipError when it is missing, damaged, encrypted,
  // or larger than the limits allow.
  std::string read(std::string_view name);
  std::vector<std::string> names() const;

 private:
  struct Entry {
    std::string name;
    std::uint16_t method = 0;
    std::uint16_t flags = 0;
    std::uint32_t crc = 0;
    std::uint64_t compressedSize = 0;
    std::uint64_t size = 0;
    std::uint64_t localOffset = 0;
  };
  const Entry* find(std::string_view name) const;
  struct InflaterDeleter {
    void operator()(libdeflate_decompressor* d) const;
  };

  std::span<const std::uint8_t> bytes_;
  Limits limits_;
  std::size_t totalRead_ = 0;
  std::vector<Entry> entries_;
  std::unordered_map<std::string, std::size_t> index_;  // lower-case name -> entry
  std::unique_ptr<libdeflate_decompressor, InflaterDeleter> inflater_;  // made by the first inflate
};

// Builds an archive in memory; entries are DEFLATE-compressed.
class Writer {
 public:
  void add(std::string_view name, std::string_view data);
  std::vector<std::uint8_t> finish();

 private:
  struct Entry {
    std::string name;
    std::uint32_t crc = 0;
    std::uint32_t compressedSize = 0;
    std::uint32_t size = 0;
    std::uint32_t offset = 0;
  };
  static void putCommonFields(std::vector<std::uint8_t>& out, const Entry& e);
  std::vector<std::uint8_t> out_;
  std::vector<Entry> entries_;
};

}  // namespace velmora::ooxml::zip
