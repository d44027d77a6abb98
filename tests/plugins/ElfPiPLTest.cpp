// The module reader finds the ".pipl" section of ELF files of this build's class and machine and
// takes nothing else; every size in the file is bounded by the file itself.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "framework/core/gCMemFile.h"
#include "plugins/ElfPiPL.h"
#include "support/PiPLSection.h"

namespace {

using namespace pipltest;

struct ReadResult {
  gCStatus status;
  std::vector<uint8_t> section;
};

// Runs the reader over an in-memory copy of the file. The copy is skipped for an empty vector,
// whose data() may be null, and the section bytes are copied into the result because the output
// block dies on return.
ReadResult Read(const std::vector<uint8_t>& file, ElfTarget target = BuildElfTarget()) {
  CMemBlock block;
  EXPECT_TRUE(block.SetSize(file.size(), 0));
  if (!file.empty()) std::memcpy(block.GetData(), file.data(), file.size());
  gCMemFile stream(&block);
  CMemBlock out;
  ReadResult r{ReadPiPLSection(&stream, target, &out), {}};
  r.section.assign(out.GetData(), out.GetData() + out.GetSize());
  return r;
}

std::vector<uint8_t> Section() {
  return MakeSection(
      {MakeList(FilterProperties("Blur", "Soft")), MakeList(FilterProperties("Blur", "Hard"))});
}

// Writes v low byte first whatever the host's order, as these ELF files store it; the four bytes
// from at must already exist.
void Patch32(std::vector<uint8_t>* f, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) (*f)[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

TEST(ElfPiPLTest, FindsTheSectionInBothClasses) {
  for (bool wide : {true, false}) {
    ElfLayout layout;
    layout.wide = wide;
    // ELF machine numbers: 62 is x86-64, 3 is 386.
    layout.machine = wide ? 62 : 3;
    layout.filler = 300;
    const ReadResult r =
        Read(MakeElf(Section(), layout), wide ? ElfTarget::kX86_64 : ElfTarget::kI386);
    EXPECT_EQ(r.status, kStatusOk) << wide;
    EXPECT_EQ(r.section, Section()) << wide;
  }
}

TEST(ElfPiPLTest, FilesThatAreNotModulesOfThisBuild) {
  const std::vector<uint8_t> good = MakeElf(Section());
  const bool wide = BuildElfTarget() == ElfTarget::kX86_64;
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
  };
  std::vector<Case> cases;
  cases.push_back({"empty", {}});
  // 200 bytes would hold a whole ELF header of either class, so length alone does not rule this
  // file out.
  cases.push_back({"text", std::vector<uint8_t>(200, 'a')});
  ElfLayout other;
  other.wide = !wide;
  other.machine = wide ? 3 : 62;
  cases.push_back({"other class", MakeElf(Section(), other)});
  ElfLayout machine;
  machine.machine = 40;
  cases.push_back({"other machine", MakeElf(Section(), machine)});
  ElfLayout program;
  program.type = 2;
  cases.push_back({"a program", MakeElf(Section(), program)});
  ElfLayout named;
  // The wrong name starts with ".pipl", so a match on the prefix alone would accept it.
  named.sectionName = ".piplx";
  cases.push_back({"no such section", MakeElf(Section(), named)});
  std::vector<uint8_t> big = good;
  // Byte 5 is the ELF data encoding, 2 meaning big-endian. The other fields stay little-endian, so
  // this byte alone must turn the file away.
  big[5] = 2;
  cases.push_back({"big-endian", big});
  cases.push_back({"cut short", std::vector<uint8_t>(good.begin(), good.end() - 10)});
  const size_t table = wide ? 0x28 : 0x20;
  std::vector<uint8_t> far = good;
  // So close to 2^32 that a 32-bit sum would wrap: 0xFFFFFFF0 + 0x40 gives 0x30, which looks like
  // a place inside the file.
  Patch32(&far, table, 0xFFFFFFF0u);
  cases.push_back({"table past the end", far});
  // The ".pipl" entry is the third; its size field says more than the file holds.
  const size_t entrySize = wide ? 64 : 40, sizeAt = wide ? 32 : 20;
  // Three bytes of the table offset are enough while the file is under 16 MiB.
  const size_t tableOffset = good[table] | good[table + 1] << 8 | good[table + 2] << 16;
  std::vector<uint8_t> longer = good;
  Patch32(&longer, tableOffset + 2 * entrySize + sizeAt, 0xFFFFFFF0u);
  cases.push_back({"section past the end", longer});
  std::vector<uint8_t> badName = good;
  Patch32(&badName, tableOffset + 2 * entrySize, 0x7FFFFFFFu);
  cases.push_back({"name outside the name table", badName});
  std::vector<uint8_t> names = good;
  names[(wide ? 0x3E : 0x32)] = 9;
  cases.push_back({"name table index past the entries", names});
  for (const Case& c : cases) EXPECT_EQ(Read(c.file).status, kStatusHandled) << c.what;
}

TEST(ElfPiPLTest, SplitsListsAndStopsAtALengthPastTheEnd) {
  const std::vector<uint8_t> a = MakeList(FilterProperties("A", "One"));
  const std::vector<uint8_t> b{1, 2, 3, 4, 5};  // padded to 8 in the section
  std::vector<uint8_t> section = MakeSection({a, b, a});
  auto lists = SplitPiPLSection(section);
  ASSERT_EQ(lists.size(), 3u);
  // The four-iterator form compares lengths too, so the three padding bytes must not be in the
  // list.
  EXPECT_TRUE(std::equal(lists[1].begin(), lists[1].end(), b.begin(), b.end()));
  EXPECT_TRUE(std::equal(lists[2].begin(), lists[2].end(), a.begin(), a.end()));
  // The third list's length now reaches past the section: the first two stay.
  Patch32(&section, 4 + a.size() + 4 + 8, 0xFFFFFFF0u);
  // The patched length stands after the first list's 4 + a.size() bytes and the second's 4 + 8.
  EXPECT_EQ(SplitPiPLSection(section).size(), 2u);
  // The last list ends without its padding.
  std::vector<uint8_t> unpadded = MakeSection({b});
  unpadded.resize(4 + b.size());
  // Nine bytes remain: the length and five of data. Rounding 5 up to 8 would reach byte 12, yet
  // the list still counts.
  EXPECT_EQ(SplitPiPLSection(unpadded).size(), 1u);
  EXPECT_TRUE(SplitPiPLSection({}).empty());
}

}  // namespace
