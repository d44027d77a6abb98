/*
 * Checks the PackBits row coder byte by byte: which pieces the encoder chooses, what the size
 * functions predict, and how the decoder treats damaged input. Encode and Decode wrap the coder
 * for whole vectors and cut the result to the length it reports. Fixed tables pin down exact
 * bytes, while seeded random rows check that encoding and decoding cancel out and that a byte lane
 * inside 32-bit pixels packs like a plain row.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "framework/core/CMemBlockT.h"
#include "framework/core/gCMemFile.h"
#include "framework/image/psd/detail/PsdPackBits.h"
#include "support/PsdTestBuilder.h"

namespace {

using psdtest::ByteVector;

ByteVector Encode(const ByteVector& row) {
  // Twice the row is enough: a literal of n bytes takes n + 1, at most 2n, and a run takes two
  // bytes for two or more.
  ByteVector out(row.size() * 2 + 2, 0xEE);
  const uint32_t n = PackBitsEncodeRow(row.data(), static_cast<uint32_t>(row.size()), out.data(),
                                       static_cast<uint32_t>(out.size()));
  out.resize(n);
  return out;
}

ByteVector Decode(const ByteVector& packed, size_t rowSize, gCStatus* status) {
  ByteVector row(rowSize, 0);
  uint32_t written = 0;
  *status = UnpackBits(packed.data(), static_cast<uint32_t>(packed.size()), row.data(),
                       static_cast<uint32_t>(row.size()), &written);
  // Cutting the row to what was written lets a test see how far a failed or short decode came.
  row.resize(written);
  return row;
}

// A row with runs of every length and stretches of noise, so both kinds of piece appear.
ByteVector RowWithRuns(std::mt19937& rng, size_t size) {
  ByteVector row;
  while (row.size() < size) {
    const uint8_t value = static_cast<uint8_t>(rng());
    // About one draw in three gives a run of 1 to 300 bytes, so some exceed the 127 bytes that one
    // piece can cover.
    const size_t run = rng() % 3 == 0 ? 1 + rng() % 300 : 1;
    row.insert(row.end(), run, value);
  }
  row.resize(size);
  return row;
}

TEST(PsdPackBitsTest, PacksRunsAndLiteralsAsTheWriterMustDecide) {
  struct Case {
    const char* what;
    ByteVector row;
    ByteVector packed;
  };
  const ByteVector same127(127, 9), same128(128, 9);
  // A control byte below 0x80 means that many plus one literal bytes; above 0x80 it means 257
  // minus its value copies of the next byte. So 0x82 stands for 127 copies, and the 128th equal
  // byte is left over as a literal. In 1 2 2 3 the first literal takes 1 and 2, which leaves 2 3
  // with no pair in it.
  const Case cases[] = {
      {"empty", {}, {}},
      {"one byte", {5}, {0x00, 5}},
      {"a pair is a run", {7, 7}, {0xFF, 7}},
      {"all different", {1, 2, 3}, {0x02, 1, 2, 3}},
      {"a literal ends with the first of the next run", {1, 2, 2, 3}, {0x01, 1, 2, 0x01, 2, 3}},
      {"run then last byte", {1, 1, 2}, {0xFF, 1, 0x00, 2}},
      {"127 equal bytes", same127, {0x82, 9}},
      {"128 equal bytes", same128, {0x82, 9, 0x00, 9}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Encode(c.row), c.packed) << c.what;
    EXPECT_EQ(PackBitsRowSize(c.row.data(), static_cast<uint32_t>(c.row.size())), c.packed.size())
        << c.what;
  }
  ByteVector distinct(300);
  // Steps of 7 modulo 256 make each byte differ from its neighbour, so no run can form.
  for (size_t i = 0; i < distinct.size(); ++i) distinct[i] = static_cast<uint8_t>(i * 7);
  const ByteVector packed = Encode(distinct);
  ASSERT_EQ(packed.size(), 128u + 128u + 47u);  // literals of 127, 127 and 46
  EXPECT_EQ(packed[0], 126);
  EXPECT_EQ(packed[128], 126);
  EXPECT_EQ(packed[256], 45);
}

TEST(PsdPackBitsTest, DecodingWhatWasEncodedGivesTheRowBack) {
  std::mt19937 rng(1234);
  for (int trial = 0; trial < 300; ++trial) {
    // The first 40 trials take the sizes 0 to 39 in turn, so the empty row and very short ones are
    // certain to be covered.
    const size_t size = trial < 40 ? static_cast<size_t>(trial) : 1 + rng() % 3000;
    const ByteVector row = RowWithRuns(rng, size);
    const ByteVector packed = Encode(row);
    EXPECT_EQ(packed.size(), PackBitsRowSize(row.data(), static_cast<uint32_t>(row.size())));
    gCStatus status = 0;
    EXPECT_EQ(Decode(packed, row.size(), &status), row) << "size " << size;
    EXPECT_EQ(status, 0u);
  }
}

TEST(PsdPackBitsTest, LanesPackLikeTheBytesTheyHold) {
  std::mt19937 rng(99);
  for (int trial = 0; trial < 50; ++trial) {
    const size_t size = 1 + rng() % 700;
    std::vector<uint32_t> pixels(size);
    for (uint32_t shift : {0u, 8u, 16u, 24u}) {
      const ByteVector lane = RowWithRuns(rng, size);
      // Replaces one lane and keeps the other three, so after four rounds each lane holds runs of
      // its own that do not line up with the others.
      for (size_t i = 0; i < size; ++i)
        pixels[i] = (pixels[i] & ~(0xFFu << shift)) | static_cast<uint32_t>(lane[i]) << shift;
    }
    for (uint32_t shift : {0u, 8u, 16u, 24u}) {
      ByteVector lane(size);
      for (size_t i = 0; i < size; ++i) lane[i] = static_cast<uint8_t>(pixels[i] >> shift);
      ByteVector out(size * 2 + 2);
      const uint32_t n = PackBitsEncodeLane(pixels.data(), static_cast<uint32_t>(size), shift,
                                            out.data(), static_cast<uint32_t>(out.size()));
      out.resize(n);
      EXPECT_EQ(out, Encode(lane));
      EXPECT_EQ(PackBitsLaneSize(pixels.data(), static_cast<uint32_t>(size), shift), n);
    }
  }
}

TEST(PsdPackBitsTest, EncodingStopsBeforeAPieceThatWouldNotFit) {
  const ByteVector row = {1, 2, 3, 4, 4, 4, 4, 5, 6};  // literal 1 2 3 4, run 4 4 4, literal 5 6
  const ByteVector whole = Encode(row);
  ASSERT_EQ(whole, (ByteVector{0x03, 1, 2, 3, 4, 0xFE, 4, 0x01, 5, 6}));
  for (uint32_t capacity = 0; capacity <= whole.size(); ++capacity) {
    ByteVector out(capacity + 4, 0xEE);
    const uint32_t n =
        PackBitsEncodeRow(row.data(), static_cast<uint32_t>(row.size()), out.data(), capacity);
    // The three pieces take 5, 2 and 3 bytes, so output can end only after 5, 7 or 10. A capacity
    // of 6 gives 5, and 9 gives 7.
    const uint32_t expected = capacity < 5 ? 0 : (capacity < 7 ? 5 : (capacity < 10 ? 7 : 10));
    EXPECT_EQ(n, expected) << capacity;
    // The filler must survive from n onwards, which shows that no part of a refused piece was
    // written and that the four spare bytes past the capacity stayed untouched.
    for (size_t i = n; i < out.size(); ++i) EXPECT_EQ(out[i], 0xEE) << capacity;
  }
}

TEST(PsdPackBitsTest, DamagedPackedRowsAreRefusedWithinTheRowAndTheInput) {
  struct Case {
    const char* what;
    ByteVector packed;
    size_t row;
    gCStatus status;
    ByteVector decoded;
  };
  // A piece that does not fit is refused whole, while earlier pieces stay: 0xFD asks for four
  // copies in a row of three and writes none, but the literal 1 before the cut-off run is kept.
  // Input that ends early on a piece boundary is no error.
  const Case cases[] = {
      {"-128 is skipped", {0x80, 0x01, 7, 8}, 2, 0, {7, 8}},
      {"literal past the input", {0x04, 1, 2}, 8, kStatusReadWrite, {}},
      {"literal past the row", {0x03, 1, 2, 3, 4}, 3, kStatusReadWrite, {}},
      {"run past the row", {0xFD, 9}, 3, kStatusReadWrite, {}},
      {"run without its byte", {0x00, 1, 0xFE}, 8, kStatusReadWrite, {1}},
      {"a short row keeps what it got", {0x00, 5}, 4, 0, {5}},
  };
  for (const Case& c : cases) {
    gCStatus status = 99;
    EXPECT_EQ(Decode(c.packed, c.row, &status), c.decoded) << c.what;
    EXPECT_EQ(status, c.status) << c.what;
  }
}

TEST(PsdPackBitsTest, ReadingARowTakesItsBytesFromTheStream) {
  gCMemFile stream;
  psdtest::Load(stream, {0xFE, 6, 0x01, 1, 2, 0xAA});
  CMemBlock row;
  ASSERT_TRUE(row.SetSize(5, 1));
  EXPECT_EQ(ReadPackBitsRow(&stream, &row, 1, 5), 0u);
  EXPECT_EQ(ByteVector(row.GetData(), row.GetData() + 5), (ByteVector{6, 6, 6, 1, 2}));
  // Five packed bytes were asked for, so the sixth, 0xAA, stays in the stream for the next read.
  EXPECT_EQ(stream.Tell(), 5);

  EXPECT_EQ(ReadPackBitsRow(&stream, &row, 1, 0), kStatusNoMemory);   // a count of 0
  EXPECT_EQ(ReadPackBitsRow(&stream, &row, 1, 4), kStatusReadWrite);  // not there
  // The control byte 0x05 announces six literals, one more than the five bytes the row holds.
  psdtest::Load(stream, {0x05, 1, 2, 3, 4, 5, 6});
  CMemBlock scratch;
  EXPECT_EQ(ReadPackBitsRow(&stream, &row, 2, 7, &scratch), kStatusReadWrite);  // 6 > 5
}

}  // namespace
