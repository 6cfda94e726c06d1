// Raw deflate data (RFC 1951) of a PNG's filtered rows, written for drawings: almost every
// byte of a filtered drawing is zero (flat colour filtered "up" or "sub"), so runs of zeros
// become matches of the byte before without being read byte by byte, and only the bytes
// that are not zero are looked at, as literals or as matches earlier in the same row. The
// codes are Huffman codes made for each block of symbols.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace velmora::exports {

// Huffman code lengths of at most `maxBits` for `n` symbol frequencies, a complete code:
// a symbol of frequency zero gets none, and at least two symbols get one.
void huffmanCodeLengths(const std::uint32_t* freq, unsigned n, unsigned maxBits, std::uint8_t* lengths);

class RowDeflater {
 public:
  // Rows of `rowBytes` bytes (the filter byte and the samples).
  explicit RowDeflater(std::size_t rowBytes);

  // One row of rowBytes bytes.
  void addRow(const std::uint8_t* row);
  // One row whose bytes outside `spans` (sorted, disjoint [from, to) byte ranges past the
  // filter byte) are known to be zero.
  void addRowWithin(const std::uint8_t* row, const std::vector<std::pair<std::size_t, std::size_t>>& spans);
  // `count` rows of the filter byte `filter` followed by zeros.
  void addZeroRows(std::uint8_t filter, int count);
  // The deflate data, its last block final; the deflater is spent.
  std::vector<std::uint8_t> finish();

 private:
  struct Token {
    std::uint16_t value;     // a literal byte, or a match's length (3 to 258)
    std::uint16_t distance;  // 0 for a literal, else the match's distance, 1 to 32768
  };
  struct Seen {
    std::uint32_t row = ~0u;
    std::uint32_t at = 0;
  };

  void literal(std::uint8_t byte);
  void match(unsigned length, unsigned distance);
  void zeros(std::size_t count);
  std::size_t scan(const std::uint8_t* row, std::size_t from, std::size_t to);
  void writeBlock(bool last);
  void putBits(std::uint64_t bits, unsigned count);

  std::size_t rowBytes_;
  std::uint32_t rowIndex_ = 0;
  bool lastZero_ = false;  // whether the last byte of the data is zero
  std::vector<Token> tokens_;
  std::vector<Seen> seen_;  // where a four-byte sequence of this row was last seen
  std::vector<std::uint8_t> out_;
  std::uint64_t bits_ = 0;
  unsigned bitCount_ = 0;
};

}  // namespace velmora::exports
