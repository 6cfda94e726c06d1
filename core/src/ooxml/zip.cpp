// ZIP reading over libdeflate (whole-buffer inflate, the fastest at hand) and writing over
// zlib's deflate (whose output the exports' files are compared against).
#include "ooxml/zip.hpp"

#include <algorithm>
#include <cstring>

#include <libdeflate.h>
#include <zlib.h>

namespace velmora::ooxml::zip {

namespace {

// The three readers assemble little-endian values byte by byte, so neither alignment nor the
// machine's byte order matters. They do not check bounds; callers must have done so.
std::uint16_t u16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t u32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint64_t u64(const std::uint8_t* p) {
  return static_cast<std::uint64_t>(u32(p)) | (static_cast<std::uint64_t>(u32(p + 4)) << 32);
}

// The CRC-32 of an inflated entry. Natively libdeflate's (carry-less multiplication) is
// the fastest; in WebAssembly, which has no such instruction, zlib's braided loop runs
// about twice as fast as libdeflate's table lookups.
std::uint32_t entryCrc(const std::string& data) {
#ifdef __EMSCRIPTEN__
  return static_cast<std::uint32_t>(
      crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
#else
  return libdeflate_crc32(0, data.data(), data.size());
#endif
}

// The key for both the index and lookups, so "\XL\Workbook.xml" and "xl/workbook.xml" meet. Only
// ASCII letters are folded; other bytes stay as they are.
std::string lowerName(std::string_view name) {
  while (!name.empty() && (name.front() == '/' || name.front() == '\\')) name.remove_prefix(1);
  std::string s(name);
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c == '\\') c = '/';
  }
  return s;
}

// Record signatures as little-endian numbers: 0x04034b50 stands in the file as the bytes 50 4B 03
// 04, starting with "PK".
constexpr std::uint32_t kEndOfDirectory = 0x06054b50;
constexpr std::uint32_t kZip64Locator = 0x07064b50;
constexpr std::uint32_t kZip64End = 0x06064b50;
constexpr std::uint32_t kDirectoryEntry = 0x02014b50;
constexpr std::uint32_t kLocalHeader = 0x04034b50;

}  // namespace

// Reads only the directory at the end of the archive; entry data is not touched until read. Each
// offset and length is checked against the bytes left before it is used, and a bad directory
// throws ZipError.
Reader::Reader(std::span<const std::uint8_t> bytes, Limits limits) : bytes_(bytes), limits_(limits) {
  const std::uint8_t* data = bytes.data();
  const std::size_t n = bytes.size();
  if (n < 22) throw ZipError("not a ZIP archive");
  // The end-of-directory record sits in the last 22 + 65535 bytes.
  std::size_t eocd = std::string::npos;
  // An archive comment of up to 65535 bytes may follow the 22-byte record, which is why its
  // position has to be searched for.
  std::size_t lowest = n > 22 + 65535 ? n - 22 - 65535 : 0;
  // Runs backwards from n - 22, the last place where a whole record fits, and takes the first
  // signature met. The decrement in the condition lets i reach lowest, even when that is 0.
  for (std::size_t i = n - 22 + 1; i-- > lowest;) {
    if (u32(data + i) == kEndOfDirectory) {
      eocd = i;
      break;
    }
  }
  if (eocd == std::string::npos) throw ZipError("not a ZIP archive");
  std::uint64_t count = u16(data + eocd + 10);
  std::uint64_t dirSize = u32(data + eocd + 12);
  std::uint64_t dirOffset = u32(data + eocd + 16);
  // A field filled with ones says that the real value is in the ZIP64 record. That record is found
  // through a locator occupying the 20 bytes directly before this one.
  if (count == 0xFFFF || dirSize == 0xFFFFFFFF || dirOffset == 0xFFFFFFFF) {
    if (eocd < 20 || u32(data + eocd - 20) != kZip64Locator) throw ZipError("damaged ZIP directory");
    std::uint64_t z64 = u64(data + eocd - 20 + 8);
    // z64 > n is tested first, otherwise n - z64 would wrap around. The fixed part of the record
    // is 56 bytes long.
    if (z64 > n || n - z64 < 56 || u32(data + z64) != kZip64End) throw ZipError("damaged ZIP directory");
    count = u64(data + z64 + 32);
    dirSize = u64(data + z64 + 40);
    dirOffset = u64(data + z64 + 48);
  }
  // Written as a subtraction because dirOffset + dirSize could overflow with 64-bit values from
  // the file.
  if (dirOffset > n || dirSize > n - dirOffset) throw ZipError("damaged ZIP directory");
  // Must stay before reserve, so that a count taken from the file cannot request more room than
  // the limit allows.
  if (count > limits_.maxEntries) throw ZipError("too many ZIP entries");
  entries_.reserve(static_cast<std::size_t>(count));
  std::size_t p = static_cast<std::size_t>(dirOffset);
  const std::size_t end = static_cast<std::size_t>(dirOffset + dirSize);
  for (std::uint64_t i = 0; i < count; ++i) {
    // 46 is the fixed size of a directory entry. p never passes end, because the variable lengths
    // are checked before p moves on, so the subtraction cannot wrap.
    if (end - p < 46 || u32(data + p) != kDirectoryEntry) throw ZipError("damaged ZIP directory");
    Entry e;
    e.flags = u16(data + p + 8);
    e.method = u16(data + p + 10);
    e.crc = u32(data + p + 16);
    e.compressedSize = u32(data + p + 20);
    e.size = u32(data + p + 24);
    std::size_t nameLen = u16(data + p + 28), extraLen = u16(data + p + 30), commentLen = u16(data + p + 32);
    e.localOffset = u32(data + p + 42);
    if (end - p - 46 < nameLen + extraLen + commentLen) throw ZipError("damaged ZIP directory");
    e.name.assign(reinterpret_cast<const char*>(data + p + 46), nameLen);
    // ZIP64 extended sizes.
    const std::uint8_t* x = data + p + 46 + nameLen;
    const std::uint8_t* xend = x + extraLen;
    // Extra data is a run of blocks, each with a 2-byte id, a 2-byte length and its content. A
    // block that claims more than is left ends the walk without an error.
    while (xend - x >= 4) {
      std::uint16_t id = u16(x), len = u16(x + 2);
      if (static_cast<std::size_t>(xend - x - 4) < len) break;
      if (id == 0x0001) {
        const std::uint8_t* f = x + 4;
        const std::uint8_t* fend = f + len;
        // The 64-bit values come in this fixed order, and only for fields whose 32-bit form is all
        // ones. If size and offset are so marked but compressedSize is not, the first 8 bytes are
        // the size and the next 8 the offset.
        if (e.size == 0xFFFFFFFF && fend - f >= 8) e.size = u64(f), f += 8;
        if (e.compressedSize == 0xFFFFFFFF && fend - f >= 8) e.compressedSize = u64(f), f += 8;
        if (e.localOffset == 0xFFFFFFFF && fend - f >= 8) e.localOffset = u64(f), f += 8;
      }
      x += 4 + len;
    }
    p += 46 + nameLen + extraLen + commentLen;
    std::string key = lowerName(e.name);
    // Names count as duplicates when their lowered keys match, so "A.xml" and "a.xml" collide. The
    // later entry is left out of entries_ as well, which keeps the stored positions right.
    if (index_.count(key)) continue;  // the first of duplicate names wins
    index_.emplace(std::move(key), entries_.size());
    entries_.push_back(std::move(e));
  }
}

void Reader::InflaterDeleter::operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }

// The pointer refers into entries_, which is filled only by the constructor.
const Reader::Entry* Reader::find(std::string_view name) const {
  auto it = index_.find(lowerName(name));
  return it == index_.end() ? nullptr : &entries_[it->second];
}

bool Reader::contains(std::string_view name) const { return find(name) != nullptr; }

// Gives the names as spelled in the archive, in directory order, without later duplicates.
std::vector<std::string> Reader::names() const {
  std::vector<std::string> out;
  for (const Entry& e : entries_) out.push_back(e.name);
  return out;
}

// Finds the entry's data through its local header, unpacks it within the limits and checks the CRC
// before returning it. Each call unpacks anew and changes the inflater and the running total, so
// calls on one reader must not overlap between threads.
std::string Reader::read(std::string_view name) {
  const Entry* e = find(name);
  if (!e) throw ZipError("missing ZIP entry " + std::string(name));
  // Bit 0 of the flags marks encryption.
  if (e->flags & 1) throw ZipError("encrypted ZIP entry");
  const std::size_t n = bytes_.size();
  const std::uint8_t* data = bytes_.data();
  if (e->localOffset > n || n - e->localOffset < 30 || u32(data + e->localOffset) != kLocalHeader)
    throw ZipError("damaged ZIP entry");
  // The data follows the 30-byte local header, its name and its extra field. Both lengths are read
  // from the local header, since its extra field may differ from the directory's. The sizes come
  // from the directory, because a local header may leave them zero.
  std::size_t start = static_cast<std::size_t>(e->localOffset) + 30 + u16(data + e->localOffset + 26) +
                      u16(data + e->localOffset + 28);
  if (start > n || e->compressedSize > n - start) throw ZipError("truncated ZIP entry");
  // The total covers all reads made so far, so reading the same entry twice counts twice. Once the
  // total is used up, remaining is 0 instead of wrapping around.
  const std::size_t remaining = limits_.maxTotalSize > totalRead_ ? limits_.maxTotalSize - totalRead_ : 0;
  const std::size_t limit = std::min(limits_.maxEntrySize, remaining);
  if (e->size > limit) throw ZipError("ZIP entry too large");
  std::string out;
  if (e->method == 0) {
    // For stored data, compressedSize is the number of bytes copied, so it needs its own check
    // beside the declared size.
    if (e->compressedSize > limit) throw ZipError("ZIP entry too large");
    out.assign(reinterpret_cast<const char*>(data + start), static_cast<std::size_t>(e->compressedSize));
  } else if (e->method == 8) {
    // The decompressor is allocated on the first deflated entry and reused for later ones.
    if (!inflater_) {
      inflater_.reset(libdeflate_alloc_decompressor());
      if (!inflater_) throw ZipError("inflate failed");
    }
    // The declared size is only a hint: a stream that does not fit is inflated again into
    // a buffer twice as large, never beyond the limit. One byte more than declared lets
    // a stream that outgrows its declared size show without a second attempt.
    std::size_t capacity = std::min<std::size_t>(std::max<std::uint64_t>(e->size + 1, 1024), limit + 1);
    // Each attempt starts again from the beginning of the stream. With a declared size of 100 and
    // 5000 real bytes, the buffer grows 1024, 2048, 4096, 8192. With a limit of 3000 it goes 1024,
    // 2048, 3001, and then gives up.
    while (true) {
      out.resize(capacity);
      std::size_t produced = 0;
      std::size_t consumed = 0;
      const libdeflate_result rc = libdeflate_deflate_decompress_ex(
          inflater_.get(), data + start, static_cast<std::size_t>(e->compressedSize), out.data(), out.size(),
          &consumed, &produced);
      if (rc == LIBDEFLATE_SUCCESS) {
        // The buffer may be one byte larger than the limit, so a successful result can still be
        // too long by that byte.
        if (produced > limit) throw ZipError("ZIP entry too large");
        out.resize(produced);
        break;
      }
      // Only a lack of space is worth another attempt; other results mean that the stream itself
      // is bad.
      if (rc != LIBDEFLATE_INSUFFICIENT_SPACE) throw ZipError("damaged ZIP entry");
      if (capacity > limit) throw ZipError("ZIP entry too large");
      capacity = std::min(capacity * 2, limit + 1);
    }
  } else {
    throw ZipError("unsupported ZIP compression");
  }
  if (entryCrc(out) != e->crc) throw ZipError("damaged ZIP entry (CRC)");
  // Counts the bytes actually produced, not the declared size.
  totalRead_ += out.size();
  return out;
}

namespace {

// Writes the lowest 16 bits, low byte first; put32 builds on it in the same order.
void put16(std::vector<std::uint8_t>& o, std::uint32_t v) {
  o.push_back(static_cast<std::uint8_t>(v));
  o.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put32(std::vector<std::uint8_t>& o, std::uint32_t v) {
  put16(o, v & 0xFFFF);
  put16(o, v >> 16);
}

constexpr std::uint32_t kDosTime = 0;             // 00:00:00
// Packed as years since 1980, month and day, giving 33 here. Month and day count from 1, so zero
// would not be a date. A fixed time stamp keeps the current time out of the file, so equal input
// does not differ by when it was written.
constexpr std::uint32_t kDosDate = (0 << 9) | (1 << 5) | 1;  // 1980-01-01

}  // namespace

// The fields a local header and a directory entry share, from "version needed" to the
// name length.
void Writer::putCommonFields(std::vector<std::uint8_t>& o, const Entry& e) {
  put16(o, 20);      // version needed
  put16(o, 0x0800);  // names are UTF-8
  put16(o, 8);       // DEFLATE
  put16(o, kDosTime);
  put16(o, kDosDate);
  put32(o, e.crc);
  put32(o, e.compressedSize);
  put32(o, e.size);
  put16(o, static_cast<std::uint32_t>(e.name.size()));
}

// Compresses first and writes afterwards, so the CRC and both sizes are known when the local
// header goes out and no data descriptor is needed behind the data. A failure throws before
// anything is added to out_.
void Writer::add(std::string_view name, std::string_view data) {
  Entry e;
  e.name = std::string(name);
  e.size = static_cast<std::uint32_t>(data.size());
  e.crc = static_cast<std::uint32_t>(
      crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
  // deflateBound gives the worst-case size, so one deflate call with Z_FINISH can take the whole
  // input and no output loop is needed.
  std::string packed(deflateBound(nullptr, static_cast<uLong>(data.size())) + 64, '\0');
  z_stream zs{};
  // Negative window bits produce a raw DEFLATE stream without zlib's header and checksum, as ZIP
  // requires. Changing the level, memory level or strategy would change the bytes of the files
  // written.
  if (deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw ZipError("deflate failed");
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  zs.avail_in = static_cast<uInt>(data.size());
  zs.next_out = reinterpret_cast<Bytef*>(packed.data());
  zs.avail_out = static_cast<uInt>(packed.size());
  int rc = deflate(&zs, Z_FINISH);
  std::size_t packedSize = packed.size() - zs.avail_out;
  // Runs before the result is checked, so zlib's state is freed on failure too.
  deflateEnd(&zs);
  if (rc != Z_STREAM_END) throw ZipError("deflate failed");
  e.compressedSize = static_cast<std::uint32_t>(packedSize);
  // Must be taken before the header is appended, because the directory points to the header's
  // first byte.
  e.offset = static_cast<std::uint32_t>(out_.size());
  put32(out_, kLocalHeader);
  putCommonFields(out_, e);
  put16(out_, 0);  // extra field length
  out_.insert(out_.end(), e.name.begin(), e.name.end());
  out_.insert(out_.end(), packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(packedSize));
  entries_.push_back(std::move(e));
}

// Appends the directory and the end record after the entries already written. The directory
// repeats the order of the add calls. An entry named "a.xml" takes 46 + 5 = 51 bytes in it, and
// the end record adds 22.
std::vector<std::uint8_t> Writer::finish() {
  std::uint32_t dirOffset = static_cast<std::uint32_t>(out_.size());
  for (const Entry& e : entries_) {
    put32(out_, kDirectoryEntry);
    put16(out_, 20);  // made by
    putCommonFields(out_, e);
    put16(out_, 0);  // extra field length
    put16(out_, 0);  // comment length
    put16(out_, 0);  // disk number
    put16(out_, 0);  // internal attributes
    put32(out_, 0);  // external attributes
    put32(out_, e.offset);
    out_.insert(out_.end(), e.name.begin(), e.name.end());
  }
  // Measured before the end record is appended, since the size covers the directory entries alone.
  std::uint32_t dirSize = static_cast<std::uint32_t>(out_.size()) - dirOffset;
  put32(out_, kEndOfDirectory);
  // The two zeros are this disk's number and the disk where the directory starts. The entry count
  // then appears twice, once for this disk and once for the whole archive.
  put16(out_, 0);
  put16(out_, 0);
  put16(out_, static_cast<std::uint32_t>(entries_.size()));
  put16(out_, static_cast<std::uint32_t>(entries_.size()));
  put32(out_, dirSize);
  put32(out_, dirOffset);
  // No archive comment follows, so the end record is the last 22 bytes of the file.
  put16(out_, 0);
  entries_.clear();
  return std::move(out_);
}

}  // namespace velmora::ooxml::zip
