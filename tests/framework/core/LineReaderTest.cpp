// The three line readers and their splitting rules, on hand-made bytes. PairLineRead is
// ReadString of a file and ReadLine of a memory stream, BreakLineRead is ReadLine of a file, and
// AnsiLineRead is ReadAnsiText of a file.
#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "StreamTestSupport.h"
#include "framework/core/gCFile.h"
#include "framework/core/gCMemFile.h"

namespace {

enum class Reader { kPair, kBreak, kAnsi };

struct Step {
  gCStatus status;
  std::u16string text;
  int64_t position;  // after the read
};

struct LineCase {
  const char* name;
  Bytes input;
  std::vector<Step> steps;
  uint32_t swappedAfter = 0;
};

Bytes Repeat(const Bytes& unit, size_t times, const Bytes& tail) {
  Bytes out;
  for (size_t i = 0; i < times; ++i) out.insert(out.end(), unit.begin(), unit.end());
  out.insert(out.end(), tail.begin(), tail.end());
  return out;
}

std::vector<LineCase> PairCases() {
  return {
      {"CrLf", Utf16(u"ab\r\ncd"), {{0, u"ab\n", 8}, {0, u"cd", 12}, {16, u"", 12}}},
      {"Lf", Utf16(u"ab\ncd"), {{0, u"ab\n", 6}, {0, u"cd", 10}}},
      {"LfCr", Utf16(u"ab\n\rcd"), {{0, u"ab\n", 8}, {0, u"cd", 12}}},
      {"LoneCr", Utf16(u"ab\rcd"), {{0, u"ab\n", 6}, {0, u"cd", 10}}},
      {"CrCrIsTwoBreaks", Utf16(u"ab\r\rc"), {{0, u"ab\n", 6}, {0, u"\n", 8}, {0, u"c", 10}}},
      {"EmptyLine", Utf16(u"\r\nx"), {{0, u"\n", 4}, {0, u"x", 6}}},
      {"Nul", Utf16(std::u16string(u"ab\0cd", 5)), {{0, u"ab", 6}, {0, u"cd", 10}}},
      {"CrAsLastUnitStaysCr", Utf16(u"ab\r"), {{0, u"ab\r", 6}, {16, u"", 6}}},
      {"LittleEndianMarkDropped", Utf16(u"\uFEFFa\uFEFFb\nc"), {{0, u"ab\n", 10}, {0, u"c", 12}}},
      {"BigEndianMark",
       {0xFE, 0xFF, 0, 'a', 0, 'b', 0, 0x0D, 0, 0x0A, 0, 'c'},
       {{0, u"ab\n", 10}, {0, u"c", 12}},
       1},
      // 1023 units, a CR closing the first 2048-byte block and its LF opening the next.
      {"CrClosesABlock",
       Repeat({'x', 0}, 1023, Utf16(u"\r\nz")),
       {{0, std::u16string(1023, u'x') + u"\n", 2050}, {0, u"z", 2052}}},
      {"LineLongerThanABlock",
       Repeat({'y', 0}, 3000, Utf16(u"\n")),
       {{0, std::u16string(3000, u'y') + u"\n", 6002}}},
      // A stray last byte is no character and is never read past.
      {"HalfUnitAtTheEnd", {'a', 0, 'b'}, {{0, u"a", 3}, {16, u"", 3}}},
  };
}

std::vector<LineCase> BreakCases() {
  return {
      {"CrLfLeavesTheLfForTheNextRead",
       Utf16(u"ab\r\ncd\r\n"),
       {{0, u"ab", 6}, {0, u"cd", 14}, {0, u"", 16}, {16, u"", 16}}},
      {"LfStaysInTheText", Utf16(u"ab\ncd\rz"), {{0, u"ab\ncd", 12}, {0, u"z", 14}}},
      {"LfCr", Utf16(u"ab\n\rcd"), {{0, u"ab\n", 8}, {0, u"cd", 12}}},
      {"Nul", Utf16(std::u16string(u"ab\0cd", 5)), {{0, u"ab", 6}, {0, u"cd", 10}}},
      {"MarkOnlyFirst", Utf16(u"\uFEFFa\uFEFFb\r"), {{0, u"a\uFEFFb", 10}}},
      {"BigEndianMark", {0xFE, 0xFF, 0, 'a', 0, 0x0D, 0, 'b'}, {{0, u"a", 6}, {0, u"b", 8}}, 1},
      // A CR as the very last unit of a 4096-byte block, its LF opening the next one.
      {"CrClosesABlock",
       Repeat({'x', 0}, 2047, Utf16(u"\r\nz")),
       {{0, std::u16string(2047, u'x'), 4096}, {0, u"z", 4100}}},
      {"HalfUnitAtTheEnd", {'a', 0, 'b'}, {{0, u"a", 3}, {16, u"", 3}}},
  };
}

std::vector<LineCase> AnsiCases() {
  return {
      {"CrLfKeepsTheCr", {'a', 'b', '\r', '\n', 'c', 'd'}, {{0, u"ab\r", 4}, {0, u"cd", 6}}},
      {"LfCrKeepsTheLf", {'a', 'b', '\n', '\r', 'c'}, {{0, u"ab\n", 4}, {0, u"c", 5}}},
      {"LoneCr", {'a', 'b', '\r', 'c'}, {{0, u"ab\r", 3}, {0, u"c", 4}}},
      {"CrCr", {'a', '\r', '\r', 'c'}, {{0, u"a\r", 2}, {0, u"\r", 3}, {0, u"c", 4}}},
      {"Nul", {'a', 'b', 0, 'c'}, {{0, u"ab", 3}, {0, u"c", 4}, {16, u"", 4}}},
      {"Windows1252", {0xE9, 0x80, '\n'}, {{0, u"\u00E9\u20AC\n", 3}}},
      {"CrClosesABlock",
       Repeat({'x'}, 1023, {'\r', '\n', 'z'}),
       {{0, std::u16string(1023, u'x') + u"\r", 1025}, {0, u"z", 1026}}},
  };
}

std::unique_ptr<gCStream> OpenBytes(const Bytes& bytes, bool file, const TempFolder& folder) {
  if (!file) {
    auto memory = std::make_unique<gCMemFile>();
    EXPECT_EQ(memory->WriteBytes(bytes.data(), bytes.size()), 0u);
    EXPECT_EQ(memory->Rewind(), 0u);
    return memory;
  }
  const std::string name = folder.File("lines.bin");
  WriteFileBytes(name, bytes);
  auto stream = std::make_unique<gCFile>();
  const gCFRef path = PathOf(name);
  EXPECT_EQ(stream->Open(&path, FileAccessMode::kRead), 0u);
  return stream;
}

void RunCases(const std::vector<LineCase>& cases, Reader reader, bool file) {
  TempFolder folder;
  ASSERT_TRUE(folder.Ok());
  for (const LineCase& c : cases) {
    std::unique_ptr<gCStream> stream = OpenBytes(c.input, file, folder);
    for (size_t i = 0; i < c.steps.size(); ++i) {
      gCString text = Text("stale");
      gCStatus status = 0;
      switch (reader) {
        case Reader::kPair:
          status = file ? stream->ReadString(&text) : stream->ReadLine(&text);
          break;
        case Reader::kBreak:
          status = stream->ReadLine(&text);
          break;
        case Reader::kAnsi:
          status = stream->ReadAnsiText(&text);
          break;
      }
      const Step& want = c.steps[i];
      EXPECT_EQ(status, want.status) << c.name << " read " << i;
      if (want.status == 0) {
        EXPECT_TRUE(Units(text) == want.text) << c.name << " read " << i;
      }
      EXPECT_EQ(stream->Tell(), want.position) << c.name << " read " << i;
    }
    EXPECT_EQ(stream->IsTextSwapped(), c.swappedAfter) << c.name;
  }
}

TEST(LineReaders, PairLineReadOfAFile) { RunCases(PairCases(), Reader::kPair, true); }
TEST(LineReaders, PairLineReadOfAMemoryStream) { RunCases(PairCases(), Reader::kPair, false); }
TEST(LineReaders, BreakLineReadOfAFile) { RunCases(BreakCases(), Reader::kBreak, true); }
TEST(LineReaders, AnsiLineReadOfAFile) { RunCases(AnsiCases(), Reader::kAnsi, true); }

// Once a big-endian mark was met, later reads of the stream stay swapped until a plain mark.
TEST(LineReaders, ByteOrderLastsUntilTheNextMark) {
  TempFolder folder;
  ASSERT_TRUE(folder.Ok());
  const Bytes bytes = {0xFE, 0xFF, 0, 'a', 0, '\n', 0, 'c', 0, '\n', 0xFF, 0xFE, 'b', 0, '\n', 0};
  std::unique_ptr<gCStream> stream = OpenBytes(bytes, true, folder);
  gCString text;
  ASSERT_EQ(stream->ReadString(&text), 0u);
  EXPECT_TRUE(Units(text) == u"a\n");
  EXPECT_EQ(stream->IsTextSwapped(), 1u);
  ASSERT_EQ(stream->ReadString(&text), 0u);
  EXPECT_TRUE(Units(text) == u"c\n");
  // The plain mark right after the break was taken while looking for a pair.
  EXPECT_EQ(stream->IsTextSwapped(), 0u);
  ASSERT_EQ(stream->ReadString(&text), 0u);
  EXPECT_TRUE(Units(text) == u"b\n");
}

// What WriteString puts down reads back through each reader as its rules say.
TEST(LineReaders, WrittenLinesReadBack) {
  TempFolder folder;
  ASSERT_TRUE(folder.Ok());
  const gCFRef path = PathOf(folder.File("written.txt"));
  gCFile file;
  ASSERT_EQ(file.Open(&path, FileAccessMode::kUpdate), 0u);
  ASSERT_EQ(file.WriteBOM(), 0u);
  ASSERT_EQ(file.WriteString(Text("first"), 1), 0u);
  ASSERT_EQ(file.WriteString(Text("second"), 1), 0u);
  ASSERT_EQ(file.Rewind(), 0u);
  gCString text;
  ASSERT_EQ(file.ReadString(&text), 0u);
  EXPECT_TRUE(Units(text) == u"first\n");
  ASSERT_EQ(file.ReadLine(&text), 0u);
  EXPECT_TRUE(Units(text) == u"second");

  file.SetTextMode8(1);
  ASSERT_EQ(file.SetLength(0), 0u);
  ASSERT_EQ(file.WriteString(Text("eight"), 1), 0u);
  ASSERT_EQ(file.Rewind(), 0u);
  ASSERT_EQ(file.ReadLine(&text), 0u);  // 8-bit mode reads 8-bit lines
  EXPECT_TRUE(Units(text) == u"eight\r");
}

// Models of the three readers, written from their rules one unit (or byte) at a time, without
// blocks. Each returns the line and the byte position after it; `swapped` carries the stream's
// flag.
struct ModelLine {
  std::u16string text;
  size_t position;
};

char16_t ModelUnit(const Bytes& bytes, size_t index, uint32_t swapped) {
  const auto u = static_cast<char16_t>(bytes[2 * index] | (bytes[2 * index + 1] << 8));
  return swapped && u < 0xFEFF ? static_cast<char16_t>((u >> 8) | (u << 8)) : u;
}

bool ModelBreak(char16_t u) { return u == u'\r' || u == u'\n'; }

ModelLine ModelPairLine(const Bytes& bytes, size_t start, uint32_t& swapped) {
  const size_t units = (bytes.size() - start) / 2;
  const size_t first = start / 2;  // starts are always even here
  ModelLine line;
  char16_t pending = 0;
  for (size_t i = first; i < first + units; ++i) {
    const char16_t u = ModelUnit(bytes, i, swapped);
    if (u == 0xFFFE || u == 0xFEFF) {
      swapped = u == 0xFFFE;
      continue;
    }
    if (pending) {
      const bool pair = ModelBreak(u) && u != pending;
      return {line.text, 2 * (i + (pair ? 1 : 0))};
    }
    if (u == 0) return {line.text, 2 * (i + 1)};
    if (ModelBreak(u)) pending = u;
    line.text.push_back(ModelBreak(u) ? u'\n' : u);
  }
  if (pending == u'\r') line.text.back() = u'\r';
  return {line.text, bytes.size()};
}

ModelLine ModelBreakLine(const Bytes& bytes, size_t start, uint32_t& swapped) {
  const size_t first = start / 2, end = first + (bytes.size() - start) / 2;
  ModelLine line;
  for (size_t i = first; i < end; ++i) {
    const char16_t u = ModelUnit(bytes, i, swapped);
    if (i == first && (u == 0xFFFE || u == 0xFEFF)) {
      swapped = u == 0xFFFE;
      continue;
    }
    if (i == first && u == u'\n') continue;
    if (u == u'\r' || u == 0) return {line.text, 2 * (i + 1)};
    line.text.push_back(u);
  }
  return {line.text, bytes.size()};
}

ModelLine ModelAnsiLine(const Bytes& bytes, size_t start) {
  auto text = [&](size_t end) {
    gCString s;
    EXPECT_EQ(kStatusOk, s.AssignAnsiN(reinterpret_cast<const char*>(bytes.data() + start),
                                       static_cast<int64_t>(end - start)));
    return Units(s);
  };
  uint8_t pending = 0;
  for (size_t i = start; i < bytes.size(); ++i) {
    const uint8_t b = bytes[i];
    if (pending) {
      const bool pair = (b == '\r' || b == '\n') && b != pending;
      return {text(i), i + (pair ? 1 : 0)};
    }
    if (b == 0) return {text(i), i + 1};
    if (b == '\r' || b == '\n') pending = b;
  }
  return {text(bytes.size()), bytes.size()};
}

// Random texts dense in breaks, NULs and marks of both orders, long enough to put every kind of
// unit on the edges of the 1024-, 2048- and 4096-byte blocks: the readers agree with the models
// line by line, position by position, on files and memory streams.
TEST(LineReaders, BlocksNeverChangeWhatIsRead) {
  TempFolder folder;
  ASSERT_TRUE(folder.Ok());
  std::mt19937 random(20261216);
  const char16_t alphabet[] = {u'a',   u'b',   u'\r',  u'\n',  0,         0xFEFF,
                               0xFFFE, 0x0D00, 0x0A00, 0x6100, u'\u00E9', 0x2603};
  for (int round = 0; round < 80; ++round) {
    SCOPED_TRACE(round);
    const size_t units = random() % 5200;
    std::u16string source;
    for (size_t i = 0; i < units; ++i) {
      // Mostly letters, so lines are long enough to cross blocks.
      source.push_back(random() % 4 ? u'a' : alphabet[random() % std::size(alphabet)]);
    }
    Bytes bytes = Utf16(source);
    if (random() % 4 == 0) bytes.push_back('z');  // a stray last byte

    for (const Reader reader : {Reader::kPair, Reader::kBreak, Reader::kAnsi}) {
      for (const bool file : {true, false}) {
        if (reader != Reader::kPair && !file) continue;  // memory streams read these otherwise
        std::unique_ptr<gCStream> stream = OpenBytes(bytes, file, folder);
        uint32_t swapped = 0;
        size_t at = 0;
        for (int lines = 0; at < bytes.size(); ++lines) {
          ASSERT_LT(lines, 20000);
          ModelLine want;
          if (reader == Reader::kPair)
            want = ModelPairLine(bytes, at, swapped);
          else if (reader == Reader::kBreak)
            want = ModelBreakLine(bytes, at, swapped);
          else
            want = ModelAnsiLine(bytes, at);
          gCString text;
          const gCStatus status = reader == Reader::kPair
                                      ? (file ? stream->ReadString(&text) : stream->ReadLine(&text))
                                  : reader == Reader::kBreak ? stream->ReadLine(&text)
                                                             : stream->ReadAnsiText(&text);
          ASSERT_EQ(status, 0u) << static_cast<int>(reader) << " file " << file << " at " << at;
          ASSERT_TRUE(Units(text) == want.text)
              << static_cast<int>(reader) << " file " << file << " at " << at;
          ASSERT_EQ(stream->Tell(), static_cast<int64_t>(want.position))
              << static_cast<int>(reader) << " file " << file << " at " << at;
          ASSERT_EQ(stream->IsTextSwapped(), swapped);
          at = want.position;
        }
      }
    }
  }
}

}  // namespace
