// The PNG encoder's deflate writer: whatever rows it is given, an independent inflater
// (libdeflate) gives back exactly those bytes.
#include <gtest/gtest.h>

#include <libdeflate.h>

#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "exports/row_deflater.hpp"

using velmora::exports::huffmanCodeLengths;
using velmora::exports::RowDeflater;

namespace {

using Bytes = std::vector<std::uint8_t>;
using Spans = std::vector<std::pair<std::size_t, std::size_t>>;

Bytes inflate(const Bytes& data, std::size_t size) {
  Bytes out(size + 1);
  std::size_t got = 0;
  libdeflate_decompressor* z = libdeflate_alloc_decompressor();
  const auto rc = libdeflate_deflate_decompress(z, data.data(), data.size(), out.data(), out.size(), &got);
  libdeflate_free_decompressor(z);
  if (rc != LIBDEFLATE_SUCCESS) throw std::runtime_error("deflate data refused");
  out.resize(got);
  return out;
}

// A row of `n` bytes: the filter byte, then zeros with the given non-zero bytes at their offsets.
Bytes sparseRow(std::size_t n, std::uint8_t filter, const std::vector<std::pair<std::size_t, std::uint8_t>>& set) {
  Bytes row(n, 0);
  row[0] = filter;
  for (const auto& [at, value] : set) row[at] = value;
  return row;
}

}  // namespace

TEST(RowDeflater, RowsInflateToTheBytesGiven) {
  std::mt19937 random(11);
  const auto noise = [&](std::size_t n) {
    Bytes row(n);
    for (auto& b : row) b = static_cast<std::uint8_t>(random() | 1);
    return row;
  };
  struct Case {
    std::string name;
    std::size_t rowBytes;
    std::vector<Bytes> rows;
  };
  std::vector<Case> cases;
  // Zero runs on each side of the lengths a match holds (3, 258) and of where a run is
  // left to literals, at a row's start (after filter bytes zero and not), middle and end.
  for (std::size_t run : {0, 1, 2, 3, 4, 5, 257, 258, 259, 260, 261, 262, 516, 517, 518, 1000}) {
    const std::size_t n = run + 6;
    cases.push_back({"zero run " + std::to_string(run), n,
                     {sparseRow(n, 2, {{1, 9}, {2 + run, 7}}), sparseRow(n, 0, {{n - 1, 5}}), sparseRow(n, 1, {}),
                      sparseRow(n, 0, {}), sparseRow(n, 4, {{n - 2, 1}})}});
  }
  // Bytes without zeros or repeats: literals only, past the symbols of one block.
  {
    Case c{"noise", 4001, {}};
    for (int r = 0; r < 40; ++r) c.rows.push_back(noise(c.rowBytes));
    cases.push_back(std::move(c));
  }
  // Repeats within a row: short periods, matches of every length up to the longest, and a
  // row wider than the window, where the same bytes lie further back than a match reaches.
  {
    Case c{"repeats", 70001, {}};
    Bytes row(c.rowBytes);
    for (std::size_t i = 0; i < row.size(); ++i) row[i] = static_cast<std::uint8_t>(1 + i % 5);
    c.rows.push_back(row);
    // Bytes repeated exactly as far back as a match reaches, and one byte further.
    Bytes far(c.rowBytes, 0);
    far[0] = 1;
    for (std::size_t distance : {32768, 32769}) {
      const Bytes once = noise(300);
      const std::size_t at = distance == 32768 ? 100 : 1000;
      std::copy(once.begin(), once.end(), far.begin() + static_cast<std::ptrdiff_t>(at));
      std::copy(once.begin(), once.end(), far.begin() + static_cast<std::ptrdiff_t>(at + distance));
    }
    c.rows.push_back(far);
    Bytes lengths = noise(c.rowBytes);
    for (std::size_t len = 3, at = 100; len <= 300 && at + 2 * len + 8 < lengths.size(); at += 2 * len + 8, ++len)
      std::copy(lengths.begin() + at, lengths.begin() + at + len, lengths.begin() + at + len + 4);
    c.rows.push_back(lengths);
    cases.push_back(std::move(c));
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RowDeflater deflater(c.rowBytes);
    Bytes expected;
    for (const Bytes& row : c.rows) {
      deflater.addRow(row.data());
      expected.insert(expected.end(), row.begin(), row.end());
    }
    EXPECT_EQ(inflate(deflater.finish(), expected.size()), expected);
  }
}

TEST(RowDeflater, RowsKnownZeroOutsideSpansAndRowsOfZeros) {
  const std::size_t n = 1201;
  Bytes a = sparseRow(n, 2, {{1, 3}, {2, 3}, {3, 3}, {4, 3}, {5, 3}, {600, 8}, {1200, 1}});
  // A match that starts in one span runs on through the zeros into the next one.
  Bytes b = sparseRow(n, 2, {{10, 4}, {11, 5}, {12, 6}, {13, 7}, {20, 4}, {21, 5}, {22, 6}, {23, 7}, {30, 9}});
  const Bytes zero = sparseRow(n, 2, {});
  struct Step {
    const Bytes* row;
    Spans spans;  // past the filter byte
    int zeroRows = 0;
    std::uint8_t filter = 2;
  };
  const std::vector<Step> steps = {
      {&a, {{0, 5}, {599, 600}, {1199, 1200}}},
      {nullptr, {}, 3, 2},
      {&b, {{9, 13}, {19, 23}, {25, 27}, {29, 30}}},
      {&b, {{9, 11}, {11, 13}, {19, 30}}},
      {nullptr, {}, 2, 0},
      {&zero, {}},
      {&a, {{0, 1200}}},
      {nullptr, {}, 1, 1},
  };
  RowDeflater deflater(n);
  Bytes expected;
  for (const Step& s : steps) {
    if (s.row) {
      deflater.addRowWithin(s.row->data(), s.spans);
      expected.insert(expected.end(), s.row->begin(), s.row->end());
    } else {
      deflater.addZeroRows(s.filter, s.zeroRows);
      for (int r = 0; r < s.zeroRows; ++r) {
        expected.push_back(s.filter);
        expected.insert(expected.end(), n - 1, 0);
      }
    }
  }
  EXPECT_EQ(inflate(deflater.finish(), expected.size()), expected);
}

TEST(RowDeflater, HuffmanCodesStayWithinTheirLongestLengthAndComplete) {
  const auto check = [](const std::vector<std::uint32_t>& freq, unsigned maxBits) {
    std::vector<std::uint8_t> lengths(freq.size());
    huffmanCodeLengths(freq.data(), static_cast<unsigned>(freq.size()), maxBits, lengths.data());
    double kraft = 0;
    int coded = 0;
    for (std::size_t s = 0; s < freq.size(); ++s) {
      EXPECT_LE(lengths[s], maxBits);
      if (freq[s]) EXPECT_GT(lengths[s], 0) << "symbol " << s;
      if (lengths[s]) kraft += 1.0 / (1u << lengths[s]), ++coded;
    }
    EXPECT_GE(coded, 2);
    EXPECT_DOUBLE_EQ(kraft, 1.0);
  };
  // Fibonacci frequencies make the deepest tree there is: 30 symbols would need 29 bits.
  std::vector<std::uint32_t> fibonacci(30);
  fibonacci[0] = fibonacci[1] = 1;
  for (std::size_t i = 2; i < fibonacci.size(); ++i) fibonacci[i] = fibonacci[i - 1] + fibonacci[i - 2];
  check(fibonacci, 15);
  check(fibonacci, 7);
  check(std::vector<std::uint32_t>(19, 0), 7);       // nothing used
  check({0, 0, 0, 42, 0}, 15);                       // one symbol used
  check(std::vector<std::uint32_t>(286, 1), 15);     // all equal
}
