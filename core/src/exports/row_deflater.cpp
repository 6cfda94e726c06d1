// Raw deflate for filtered PNG rows: zero runs as matches, other bytes as literals or
// matches within their row, dynamic Huffman codes per block.
#include "row_deflater.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <numeric>

namespace velmora::exports {

namespace {

// Reaching this many tokens makes literal() or match() write the block at once. Block borders can
// therefore fall inside a row or a zero run, which does no harm because deflate distances may
// reach back into earlier blocks.
constexpr std::size_t kBlockTokens = 1u << 16;  // symbols per block
constexpr unsigned kSeenBits = 14;
constexpr std::size_t kMaxDistance = 32768;
constexpr unsigned kMaxMatch = 258;
// Zeros fewer than this between other bytes stay literals.
constexpr std::size_t kMinZeroRun = 4;

constexpr unsigned kLiteralCodes = 286;  // literals, end of block, lengths
constexpr unsigned kDistanceCodes = 30;
constexpr unsigned kEndOfBlock = 256;

constexpr std::array<std::uint16_t, 29> kLengthBase = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                                       31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<std::uint8_t, 29> kLengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                       2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};

// The length code (0 to 28, symbol 257 + code) of each match length 3 to 258.
struct LengthCodes {
  // Indexed by the match length itself. Entries 0 to 2 stay zero and carry no meaning, as matches
  // here are at least 3 long.
  std::array<std::uint8_t, 259> code{};
  constexpr LengthCodes() {
    for (unsigned c = 0; c < kLengthBase.size(); ++c) {
      const unsigned end = c + 1 < kLengthBase.size() ? kLengthBase[c + 1] : 259;
      for (unsigned len = kLengthBase[c]; len < end && len < 259; ++len) code[len] = static_cast<std::uint8_t>(c);
    }
    code[258] = 28;
  }
};
constexpr LengthCodes kLengthCodes;

// Distance 1 to 32768: its code (0 to 29), extra bit count and extra value.
struct DistanceCode {
  unsigned code, extraBits, extra;
};
// The top two bits of distance − 1 pick the code and the bits below them are the extra value.
// Distance 100 gives x = 99, top = 6, code = 12 + 1 = 13, 5 extra bits and extra = 99 − 96 = 3.
// Distance must be at least 1, since 0 would wrap around.
inline DistanceCode distanceCode(unsigned distance) {
  const unsigned x = distance - 1;
  if (x < 4) return {x, 0, 0};
  const unsigned top = 31u - static_cast<unsigned>(__builtin_clz(x));  // ≥ 2
  const unsigned code = 2 * top + ((x >> (top - 1)) & 1);
  const unsigned extraBits = top - 1;
  return {code, extraBits, x - ((2u + (code & 1)) << extraBits)};
}

inline std::uint32_t load32(const std::uint8_t* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// The first index in [from, to) whose byte is not zero, or `to`.
inline std::size_t skipZeros(const std::uint8_t* p, std::size_t from, std::size_t to) {
  std::size_t i = from;
  for (; i + 8 <= to; i += 8) {
    std::uint64_t w;
    std::memcpy(&w, p + i, 8);
    // The lowest set bit lies in the first non-zero byte, so its position divided by 8 is that
    // byte's index: the bytes 0, 0, 5 give bit 16 and index 2.
    if (w != 0) return i + static_cast<std::size_t>(__builtin_ctzll(w) >> 3);  // little-endian
  }
  while (i < to && p[i] == 0) ++i;
  return i;
}

// Deflate sends Huffman codes from their top bit, while putBits fills from the low end, so codes
// are stored mirrored: 110 becomes 011.
inline unsigned reverseBits(unsigned code, unsigned length) {
  unsigned r = 0;
  for (unsigned i = 0; i < length; ++i, code >>= 1) r = (r << 1) | (code & 1);
  return r;
}

}  // namespace

// A lone code is not complete, so frequencies with fewer than two symbols are first given
// a second one. A tree deeper than `maxBits` is built again from flatter frequencies.
void huffmanCodeLengths(const std::uint32_t* freq, unsigned n, unsigned maxBits, std::uint8_t* lengths) {
  // Works on a copy, because the frequencies may be padded and flattened below.
  std::vector<std::uint32_t> f(freq, freq + n);
  unsigned used = 0;
  for (unsigned s = 0; s < n; ++s) used += f[s] != 0;
  for (unsigned s = 0; s < n && used < 2; ++s)
    if (f[s] == 0) f[s] = 1, ++used;
  std::fill(lengths, lengths + n, 0);

  std::vector<unsigned> symbols;
  for (unsigned s = 0; s < n; ++s)
    if (f[s]) symbols.push_back(s);
  const std::size_t m = symbols.size();
  // m leaves need m − 1 internal nodes. Indices 0 to m − 1 are the leaves in sorted order, later
  // ones are internal nodes as they are made, and 2m − 2 is the root.
  std::vector<std::uint64_t> weight(2 * m - 1);
  std::vector<std::size_t> parent(2 * m - 1);
  std::vector<unsigned> depth(2 * m - 1);
  for (;;) {
    std::stable_sort(symbols.begin(), symbols.end(), [&](unsigned a, unsigned b) { return f[a] < f[b]; });
    for (std::size_t k = 0; k < m; ++k) weight[k] = f[symbols[k]];
    // Two queues: the sorted leaves and the internal nodes, made in order of weight.
    std::size_t leaf = 0, inner = m;
    // `next` is the node being built, so inner >= next means no finished internal node is waiting.
    // Equal weights take the leaf first, which keeps the tree shallower.
    const auto smallest = [&](std::size_t next) {
      return leaf < m && (inner >= next || weight[leaf] <= weight[inner]) ? leaf++ : inner++;
    };
    for (std::size_t next = m; next < 2 * m - 1; ++next) {
      const std::size_t a = smallest(next);
      const std::size_t b = smallest(next);
      weight[next] = weight[a] + weight[b];
      parent[a] = parent[b] = next;
    }
    depth[2 * m - 2] = 0;
    unsigned deepest = 0;
    // A parent has a higher index than its children, so walking down from the root finds the
    // parent's depth already set.
    for (std::size_t k = 2 * m - 2; k-- > 0;) {
      depth[k] = depth[parent[k]] + 1;
      if (k < m) deepest = std::max(deepest, depth[k]);
    }
    if (deepest <= maxBits) break;
    // Too deep: flatten the frequencies and build again.
    for (unsigned s : symbols) f[s] = (f[s] + 1) / 2;
  }
  for (std::size_t k = 0; k < m; ++k) lengths[symbols[k]] = static_cast<std::uint8_t>(depth[k]);
}

namespace {

// Canonical codes (bit-reversed, as deflate writes them) of the lengths.
void canonicalCodes(const std::uint8_t* lengths, unsigned n, std::uint16_t* codes) {
  // Codes of one length are consecutive in symbol order, and each length starts where the shorter
  // ones leave off. Lengths 1, 2, 2 start at 0 for one bit and (0 + 1) << 1 = 2 for two bits,
  // giving 0, 10 and 11 before reversal.
  unsigned count[16] = {};
  for (unsigned s = 0; s < n; ++s) ++count[lengths[s]];
  // Unused symbols must not take up code space.
  count[0] = 0;
  unsigned next[16] = {};
  for (unsigned bits = 1, code = 0; bits < 16; ++bits) {
    code = (code + count[bits - 1]) << 1;
    next[bits] = code;
  }
  for (unsigned s = 0; s < n; ++s)
    codes[s] = lengths[s] ? static_cast<std::uint16_t>(reverseBits(next[lengths[s]]++, lengths[s])) : 0;
}

}  // namespace

RowDeflater::RowDeflater(std::size_t rowBytes) : rowBytes_(rowBytes), seen_(std::size_t{1} << kSeenBits) {
  tokens_.reserve(kBlockTokens);
}

void RowDeflater::literal(std::uint8_t byte) {
  // Distance 0 marks a token as a literal; writeBlock tells the two kinds apart by it.
  tokens_.push_back({byte, 0});
  lastZero_ = byte == 0;
  if (tokens_.size() >= kBlockTokens) writeBlock(false);
}

// Leaves lastZero_ alone, since the length and distance don't tell what the copied bytes are. The
// caller must set it afterwards.
void RowDeflater::match(unsigned length, unsigned distance) {
  tokens_.push_back({static_cast<std::uint16_t>(length), static_cast<std::uint16_t>(distance)});
  if (tokens_.size() >= kBlockTokens) writeBlock(false);
}

void RowDeflater::zeros(std::size_t count) {
  if (count == 0) return;
  // A match at distance 1 repeats the byte before it, so that byte has to be a zero; if it isn't,
  // one zero goes out as a literal first.
  if (!lastZero_) {
    literal(0);
    --count;
  }
  while (count >= 3) {
    std::size_t length = std::min<std::size_t>(count, kMaxMatch);
    // Avoids leaving 1 or 2 zeros, too few for a match. For 260 zeros the first match is 257 long,
    // not 258, and the last 3 make a second match.
    if (count > kMaxMatch && count - kMaxMatch < 3) length = count - 3;
    match(static_cast<unsigned>(length), 1);
    count -= length;
  }
  for (; count > 0; --count) literal(0);
  lastZero_ = true;
}

// The bytes [from, to) of the current row; matches may run on past `to` (to the row's end).
// Answers where the data now ends within the row.
std::size_t RowDeflater::scan(const std::uint8_t* row, std::size_t from, std::size_t to) {
  std::size_t i = from;
  while (i < to) {
    if (row[i] == 0) {
      const std::size_t end = skipZeros(row, i, to);
      // Four zeros after another byte are the shortest run that gains: one literal and a match of
      // 3.
      if (end - i >= kMinZeroRun || end == rowBytes_) {
        zeros(end - i);
      } else {
        for (std::size_t k = i; k < end; ++k) literal(0);
      }
      i = end;
      continue;
    }
    if (i + 4 <= rowBytes_) {
      const std::uint32_t v = load32(row + i);
      // The product wraps at 32 bits and its top 14 bits choose the slot. A slot keeps just the
      // latest position hashed to it.
      Seen& seen = seen_[(v * 2654435761u) >> (32 - kSeenBits)];
      const Seen before = seen;
      seen = {rowIndex_, static_cast<std::uint32_t>(i)};
      // Entries from earlier rows hold offsets into other data, so the row index rules them out
      // without clearing the table. Comparing the four bytes rules out different values that share
      // a slot.
      if (before.row == rowIndex_ && i - before.at <= kMaxDistance && load32(row + before.at) == v) {
        const std::size_t most = std::min<std::size_t>(kMaxMatch, rowBytes_ - i);
        std::size_t length = 4;
        while (length < most && row[before.at + length] == row[i + length]) ++length;
        match(static_cast<unsigned>(length), static_cast<unsigned>(i - before.at));
        // The next zero run may start right after this match, and zeros() needs to know whether
        // the last byte copied was a zero.
        lastZero_ = row[i + length - 1] == 0;
        i += length;
        continue;
      }
    }
    literal(row[i]);
    ++i;
  }
  return i;
}

void RowDeflater::addRow(const std::uint8_t* row) {
  scan(row, 0, rowBytes_);
  // Retires the table entries this row made.
  ++rowIndex_;
}

void RowDeflater::addRowWithin(const std::uint8_t* row, const std::vector<std::pair<std::size_t, std::size_t>>& spans) {
  // Index 0 is the filter byte. Spans count samples from the byte after it, hence the 1 + below.
  // Spans must be in ascending order, and the bytes outside them must be zero, as the gaps are
  // written without being read.
  std::size_t at = scan(row, 0, 1);
  for (const auto& [from, to] : spans) {
    // A match begun in an earlier span may have run over this whole one, or over part of it, in
    // which case scanning resumes at `at`.
    if (1 + to <= at) continue;
    if (1 + from > at) {
      zeros(1 + from - at);
      at = 1 + from;
    }
    at = scan(row, at, 1 + to);
  }
  if (at < rowBytes_) zeros(rowBytes_ - at);
  ++rowIndex_;
}

void RowDeflater::addZeroRows(std::uint8_t filter, int count) {
  for (int r = 0; r < count; ++r) {
    if (filter != 0) {
      // A non-zero filter byte ends the zero run, so zeros() starts each such row with a literal
      // zero. With rows of 301 bytes, a row becomes the filter, one zero and matches of 258 and
      // 41.
      literal(filter);
      zeros(rowBytes_ - 1);
    } else {
      zeros(rowBytes_);
    }
    ++rowIndex_;
  }
}

// At most 31 bits are pending on entry, so up to 32 more fit. The largest call is a distance code
// with its extra bits, 15 + 13 = 28. `bits` must have nothing set above `count`, or it would
// corrupt what follows.
void RowDeflater::putBits(std::uint64_t bits, unsigned count) {
  bits_ |= bits << bitCount_;
  bitCount_ += count;
  if (bitCount_ >= 32) {
    const std::size_t at = out_.size();
    out_.resize(at + 4);
    for (int k = 0; k < 4; ++k) out_[at + k] = static_cast<std::uint8_t>(bits_ >> (8 * k));
    bits_ >>= 32;
    bitCount_ -= 32;
  }
}

// Takes the tokens twice: first to count symbols and build the codes, then, after the header
// describing those codes, to write them.
void RowDeflater::writeBlock(bool last) {
  std::uint32_t literalFreq[kLiteralCodes] = {};
  std::uint32_t distanceFreq[kDistanceCodes] = {};
  for (const Token& t : tokens_) {
    if (t.distance == 0) {
      ++literalFreq[t.value];
    } else {
      ++literalFreq[257 + kLengthCodes.code[t.value]];
      ++distanceFreq[distanceCode(t.distance).code];
    }
  }
  // Literals stop at 255 and lengths start at 257, so nothing else counts this symbol, which ends
  // the block once.
  literalFreq[kEndOfBlock] = 1;

  std::uint8_t lengths[kLiteralCodes + kDistanceCodes];
  std::uint8_t* literalLengths = lengths;
  std::uint8_t* distanceLengths = lengths + kLiteralCodes;
  huffmanCodeLengths(literalFreq, kLiteralCodes, 15, literalLengths);
  // In a block without matches the frequencies are all zero, and two unused distance codes get one
  // bit each, which keeps the code complete.
  huffmanCodeLengths(distanceFreq, kDistanceCodes, 15, distanceLengths);
  std::uint16_t literalCodes[kLiteralCodes];
  std::uint16_t distanceCodes[kDistanceCodes];
  canonicalCodes(literalLengths, kLiteralCodes, literalCodes);
  canonicalCodes(distanceLengths, kDistanceCodes, distanceCodes);
  unsigned literalCount = kLiteralCodes;
  while (literalCount > 257 && literalLengths[literalCount - 1] == 0) --literalCount;
  unsigned distanceCount = kDistanceCodes;
  while (distanceCount > 1 && distanceLengths[distanceCount - 1] == 0) --distanceCount;

  // The code lengths of both codes as one sequence, runs written with symbols 16 to 18.
  std::uint8_t sequence[kLiteralCodes + kDistanceCodes];
  std::memcpy(sequence, literalLengths, literalCount);
  std::memcpy(sequence + literalCount, distanceLengths, distanceCount);
  // Runs below may cross from the literal lengths into the distance lengths, as deflate allows.
  const unsigned total = literalCount + distanceCount;
  struct LengthSymbol {
    std::uint8_t symbol, extra;
  };
  std::vector<LengthSymbol> symbols;
  std::uint32_t lengthFreq[19] = {};
  const auto add = [&](unsigned symbol, unsigned extra) {
    symbols.push_back({static_cast<std::uint8_t>(symbol), static_cast<std::uint8_t>(extra)});
    ++lengthFreq[symbol];
  };
  for (unsigned i = 0; i < total;) {
    const std::uint8_t value = sequence[i];
    unsigned run = 1;
    while (i + run < total && sequence[i + run] == value) ++run;
    i += run;
    if (value == 0) {
      // 150 zeros become symbol 18 for 138 (extra 127) and again for 12 (extra 1). A remainder of
      // 3 to 10 takes symbol 17, and 1 or 2 are written singly.
      for (; run >= 11; run -= std::min(run, 138u)) add(18, std::min(run, 138u) - 11);
      if (run >= 3) {
        add(17, run - 3);
        run = 0;
      }
      for (; run > 0; --run) add(0, 0);
    } else {
      // Symbol 16 repeats the length before it, so the value is written once first. Nine 8s become
      // 8, a repeat of 6 (extra 3), then 8, 8.
      add(value, 0);
      --run;
      for (; run >= 3; run -= std::min(run, 6u)) add(16, std::min(run, 6u) - 3);
      for (; run > 0; --run) add(value, 0);
    }
  }
  std::uint8_t lengthLengths[19];
  std::uint16_t lengthCodes[19];
  // Limited to 7 bits because these lengths are themselves written in 3 bits each.
  huffmanCodeLengths(lengthFreq, 19, 7, lengthLengths);
  canonicalCodes(lengthLengths, 19, lengthCodes);
  static constexpr std::uint8_t kOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
  unsigned lengthCount = 19;
  while (lengthCount > 4 && lengthLengths[kOrder[lengthCount - 1]] == 0) --lengthCount;

  putBits((last ? 1u : 0u) | (2u << 1), 3);  // final flag, dynamic Huffman codes
  putBits(literalCount - 257, 5);
  putBits(distanceCount - 1, 5);
  putBits(lengthCount - 4, 4);
  for (unsigned k = 0; k < lengthCount; ++k) putBits(lengthLengths[kOrder[k]], 3);
  static constexpr std::uint8_t kRepeatBits[3] = {2, 3, 7};
  for (const LengthSymbol& s : symbols) {
    putBits(lengthCodes[s.symbol], lengthLengths[s.symbol]);
    if (s.symbol >= 16) putBits(s.extra, kRepeatBits[s.symbol - 16]);
  }

  for (const Token& t : tokens_) {
    if (t.distance == 0) {
      putBits(literalCodes[t.value], literalLengths[t.value]);
      continue;
    }
    const unsigned lc = kLengthCodes.code[t.value];
    // The code takes the low bits and the extra value sits above it, so one call writes both.
    // Length 100 has code 22 with base 99: symbol 279 and extra 1 in 4 bits.
    putBits(literalCodes[257 + lc] | static_cast<std::uint64_t>(t.value - kLengthBase[lc]) << literalLengths[257 + lc],
            literalLengths[257 + lc] + kLengthExtra[lc]);
    const DistanceCode d = distanceCode(t.distance);
    putBits(distanceCodes[d.code] | static_cast<std::uint64_t>(d.extra) << distanceLengths[d.code],
            distanceLengths[d.code] + d.extraBits);
  }
  putBits(literalCodes[kEndOfBlock], literalLengths[kEndOfBlock]);
  // Only the tokens are dropped. Pending bits stay, since the next block starts at the following
  // bit, not at a byte border.
  tokens_.clear();
}

std::vector<std::uint8_t> RowDeflater::finish() {
  // Runs even with no tokens waiting, because the stream needs a block carrying the final flag.
  writeBlock(true);
  // Up to 31 bits remain, and the last byte is filled up with zero bits: 11 bits give two bytes.
  // The output is then moved out, so no rows may be added afterwards.
  while (bitCount_ > 0) {
    out_.push_back(static_cast<std::uint8_t>(bits_));
    bits_ >>= 8;
    bitCount_ = bitCount_ > 8 ? bitCount_ - 8 : 0;
  }
  return std::move(out_);
}

}  // namespace velmora::exports
