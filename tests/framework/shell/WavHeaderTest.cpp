/*
 * Checks ParseWavHeader on WAV images built in memory: which headers it takes, with what status it
 * refuses the others, and where it places the samples. A WavSpec describes an image, MakeWav turns
 * it into bytes, and Parse hands those to the parser through a memory stream. The tests change the
 * spec, patch the finished bytes, cut them short or put other bytes in front.
 */
#include <gtest/gtest.h>

#include "framework/core/gCMemFile.h"
#include "framework/shell/WavHeader.h"
#include "support/WavFixture.h"

namespace {

using shelltest::MakeWav;
using shelltest::WavSpec;

// Writing moves the stream's position, so the seek decides where parsing begins. The stream is
// gone on return; callers use just the status and out.
gCStatus Parse(const std::vector<uint8_t>& bytes, WavFormat* out, uint64_t start = 0) {
  gCMemFile stream;
  EXPECT_EQ(kStatusOk, stream.WriteBytes(bytes.data(), bytes.size()));
  EXPECT_EQ(kStatusOk, stream.Seek(start));
  return ParseWavHeader(&stream, out);
}

struct Case {
  const char* what;
  WavSpec spec;
  gCStatus status;
  uint32_t bits, stereo;
  uint64_t dataOffset;
};

// The 100 sample bytes are set before change runs, so a row can give a size that disagrees with
// them.
WavSpec With(void (*change)(WavSpec&)) {
  WavSpec s;
  s.data.assign(100, 1);
  change(s);
  return s;
}

TEST(WavHeader, Table) {
  // Data offsets add up as 12 bytes of RIFF header, 8 + 16 of fmt and 8 of data header: 44. A fact
  // chunk with 4 bytes of content adds 12, giving 56. The plain image is 144 bytes long, so a RIFF
  // size of 137 plus 8 ends one byte past it.
  const Case cases[] = {
      {"16-bit mono", With([](WavSpec&) {}), 0, 16, 0, 44},
      {"8-bit stereo", With([](WavSpec& s) { s.bits = 8, s.channels = 2; }), 0, 8, 1, 44},
      {"fmt of 18 bytes", With([](WavSpec& s) { s.fmtSize = 18; }), 0, 16, 0, 46},
      {"fact chunk", With([](WavSpec& s) { s.extraTag = "fact"; }), 0, 16, 0, 56},
      {"LIST chunk", With([](WavSpec& s) { s.extraTag = "LIST"; }), 17, 0, 0, 0},
      {"not RIFF", With([](WavSpec& s) { s.riffTag = "RIFX"; }), 10, 0, 0, 0},
      {"data past the end", With([](WavSpec& s) { s.dataSize = 101; }), 17, 0, 0, 0},
      {"RIFF size past the end", With([](WavSpec& s) { s.riffSize = 137; }), 17, 0, 0, 0},
      {"RIFF size short is fine", With([](WavSpec& s) { s.riffSize = 4; }), 0, 16, 0, 44},
      {"wrong block align", With([](WavSpec& s) { s.blockAlign = 4; }), 17, 0, 0, 0},
      {"bits 0, block align 1", With([](WavSpec& s) { s.bits = 0, s.blockAlign = 1; }), 0, 8, 0,
       44},
      {"bits 0, block align 0", With([](WavSpec& s) { s.bits = 0, s.blockAlign = 0; }), 17, 0, 0,
       0},
      {"24-bit", With([](WavSpec& s) { s.bits = 24; }), 17, 0, 0, 0},
      {"32-bit", With([](WavSpec& s) { s.bits = 32; }), 17, 0, 0, 0},
      {"12-bit", With([](WavSpec& s) { s.bits = 12, s.blockAlign = 1; }), 17, 0, 0, 0},
      {"three channels play as mono", With([](WavSpec& s) { s.channels = 3; }), 0, 16, 0, 44},
      {"fmt too short for its fields", With([](WavSpec& s) { s.fmtSize = 14; }), 17, 0, 0, 0},
      {"empty fact chunk", With([](WavSpec& s) { s.extraTag = "fact", s.extraSize = 0; }), 0, 16, 0,
       52},
  };
  for (const Case& c : cases) {
    WavFormat out;
    std::vector<uint8_t> bytes = MakeWav(c.spec);
    EXPECT_EQ(Parse(bytes, &out), c.status) << c.what;
    // For a refused row only the status counts; its other columns are not compared.
    if (c.status != 0) continue;
    EXPECT_EQ(out.bits, c.bits) << c.what;
    EXPECT_EQ(out.stereo, c.stereo) << c.what;
    EXPECT_EQ(out.rate, 22050u) << c.what;
    EXPECT_EQ(out.dataOffset, c.dataOffset) << c.what;
    EXPECT_EQ(out.dataLength, 100u) << c.what;
  }
}

TEST(WavHeader, ChunkSizesAreCheckedAgainstTheStream) {
  WavSpec spec;
  spec.extraTag = "fact";
  std::vector<uint8_t> bytes = MakeWav(spec);
  // The fact chunk claims more than the stream holds.
  bytes[40] = 0xFF, bytes[41] = 0xFF, bytes[42] = 0xFF, bytes[43] = 0x7F;
  WavFormat out;
  EXPECT_EQ(Parse(bytes, &out), 17u);
  // So does the fmt chunk.
  bytes = MakeWav(spec);
  bytes[16] = 0x88, bytes[17] = 0x13;  // 5000
  EXPECT_EQ(Parse(bytes, &out), 17u);

  // Fewer than 20 bytes to read: 17 before the tag is looked at.
  const std::vector<uint8_t> small = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
  EXPECT_EQ(Parse(small, &out), 17u);
  // A wrong tag alone answers 10, as in the table; 19 bytes are too few to get that far.
  const std::vector<uint8_t> notRiff(19, 'x');
  EXPECT_EQ(Parse(notRiff, &out), 17u);
  // Every cut of a valid file is refused without reading past it.
  spec.data.assign(10, 3);
  bytes = MakeWav(spec);
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    std::vector<uint8_t> part(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut));
    EXPECT_NE(Parse(part, &out), 0u) << cut;
  }
}

TEST(WavHeader, ReadsFromTheStreamsPosition) {
  WavSpec spec;
  spec.data.assign(8, 0);
  std::vector<uint8_t> bytes = {9, 9, 9, 9};
  const std::vector<uint8_t> wav = MakeWav(spec);
  bytes.insert(bytes.end(), wav.begin(), wav.end());
  WavFormat out;
  // The offset counts from the start of the stream, not of the header: 4 + 44.
  ASSERT_EQ(Parse(bytes, &out, 4), 0u);
  EXPECT_EQ(out.dataOffset, 48u);
  EXPECT_EQ(out.dataLength, 8u);
}

}  // namespace
