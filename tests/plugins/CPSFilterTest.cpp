// A property list becomes a filter: which lists are accepted, what is read from them, and the
// lengths and counts that may not be trusted.
#include <gtest/gtest.h>

#include "plugins/CPSFilter.h"
#include "plugins/PiPLList.h"
#include "support/PiPLSection.h"
#include "support/ScopedAllocFailure.h"

namespace {

using namespace pipltest;

// Works on its own copy of the list, so the shared base stays intact, and drops each property with
// the key, whatever its vendor.
std::vector<Property> Without(std::vector<Property> props, uint32_t key) {
  std::erase_if(props, [&](const Property& p) { return p.key == key; });
  return props;
}
// Appends by default. As the first property with a key decides, a replacement has to go through
// Without first, or be put in front with first set.
std::vector<Property> With(std::vector<Property> props, Property extra, bool first = false) {
  props.insert(first ? props.begin() : props.end(), std::move(extra));
  return props;
}

TEST(CPSFilterTest, AcceptanceTable) {
  const auto base = FilterProperties("Blur", "Soft");
  // Seven cases of 4 bytes make 28. Within a case, byte 0 is the input handling and byte 1 the
  // output handling, and 0 means the case is not supported.
  std::vector<uint8_t> noInput(28, 0), inputOnly(28, 0), split(28, 0), onlyCase3(28, 0);
  for (int c = 0; c < 7; ++c) inputOnly[c * 4] = 1;
  split[0] = 1, split[4 * 4 + 1] = 1;  // case 1 takes input, case 5 gives output
  // Index 2 is case 3. It has both input and output here, and the filter is still refused, so that
  // case does not count towards acceptance.
  onlyCase3[2 * 4] = 1, onlyCase3[2 * 4 + 1] = 1;
  struct Case {
    const char* what;
    std::vector<Property> props;
    bool accepted;
  };
  // Each row changes one thing about a list that is accepted as it stands. Mode bits are stored
  // reversed: 0x10 becomes 0x08 and 0x40 becomes 0x02, either of which is enough alone, while 0x04
  // becomes 0x20, which is not. In the last row 4 zero bytes switch off case 1 only, and the other
  // six keep their defaults.
  const Case cases[] = {
      {"the usual filter", base, true},
      {"no case information: every case allowed", base, true},
      {"RGB only", With(Without(base, Code("mode")), {Code("mode"), {0x10, 0, 0, 0}}), true},
      {"grayscale only", With(Without(base, Code("mode")), {Code("mode"), {0x40, 0, 0, 0}}), true},
      {"CMYK only", With(Without(base, Code("mode")), {Code("mode"), {0x04, 0, 0, 0}}), false},
      {"no modes", Without(base, Code("mode")), false},
      {"version 0", With(Without(base, Code("vers")), {Code("vers"), U32Data(0)}), false},
      {"no version", Without(base, Code("vers")), false},
      {"no kind", Without(base, Code("kind")), false},
      {"another kind", With(Without(base, Code("kind")), {Code("kind"), CodeData(Code("8BAM"))}),
       false},
      {"kind of another vendor",
       With(Without(base, Code("kind")), {Code("kind"), CodeData(Code("8BFM")), Code("ABCD")}),
       false},
      {"first kind decides", With(base, {Code("kind"), CodeData(Code("8BAM"))}, true), false},
      {"short kind", With(Without(base, Code("kind")), {Code("kind"), {'M', 'F', 'B'}}), false},
      {"no case takes input", With(base, {Code("fici"), noInput}), false},
      {"input but no output", With(base, {Code("fici"), inputOnly}), false},
      {"input and output in different cases", With(base, {Code("fici"), split}), true},
      {"only case 3 works", With(base, {Code("fici"), onlyCase3}), false},
      {"short case information keeps the rest", With(base, {Code("fici"), {0, 0, 0, 0}}), true},
  };
  for (const Case& c : cases) {
    CPSFilter filter(3);
    EXPECT_EQ(filter.CheckPiPL(MakeList(c.props)), c.accepted) << c.what;
    // The index given to the constructor has to survive the check whether or not the list is
    // accepted.
    EXPECT_EQ(filter.moduleIndex, 3);
  }
}

TEST(CPSFilterTest, ReadsModesVersionAndCases) {
  // Two bytes more than the table holds, each with its position plus one as its value, so a field
  // shows which byte it was read from.
  std::vector<uint8_t> fici(30, 0);
  for (size_t i = 0; i < fici.size(); ++i) fici[i] = static_cast<uint8_t>(i + 1);
  // Five mode bytes, of which four count. The first fills the lowest byte of the result: 0x0B +
  // (0x80 << 8) + (0x01 << 16) = 0x0001800B. The fifth, 0xFF, must leave no trace.
  auto props = With(Without(FilterProperties("A", "B"), Code("mode")),
                    {Code("mode"), {0xD0, 0x01, 0x80, 0x00, 0xFF}});
  props = With(Without(props, Code("vers")), {Code("vers"), U32Data(0x00010002)});
  CPSFilter filter;
  ASSERT_TRUE(filter.CheckPiPL(MakeList(With(props, {Code("fici"), fici}))));
  // 0xD0 reversed is 0x0B: bitmap, grayscale and RGB; 0x01 reversed is 0x80; 0x80 is 0x01.
  EXPECT_EQ(filter.modes, 0x0001800Bu);
  EXPECT_EQ(filter.version, 0x00010002u);
  // Each case takes 4 bytes, so the first field is byte 0 with the value 1, and flags2 of the
  // seventh case is byte 6 * 4 + 3 = 27 with the value 28.
  EXPECT_EQ(filter.caseTable[0].inputHandling, 1);
  EXPECT_EQ(filter.caseTable[6].flags2, 28);  // only 28 bytes are taken
  CPSFilter plain;
  ASSERT_TRUE(plain.CheckPiPL(MakeList(FilterProperties("A", "B"))));
  // Without case information each case starts with input and output handling 1 and no flags, which
  // is why a list that lacks the property can be accepted.
  for (const FilterCaseInfo& c : plain.caseTable) {
    EXPECT_EQ(c.inputHandling, 1);
    EXPECT_EQ(c.outputHandling, 1);
    EXPECT_EQ(c.flags1 + c.flags2, 0);
  }
  EXPECT_EQ(plain.gray, 0);
  EXPECT_EQ(plain.alpha, 1);
  EXPECT_EQ(plain.pixelFormat, CPSFilter::kRgb8);
}

TEST(CPSFilterTest, SerialsGrowByOne) {
  // Objects in one declaration are built from left to right, so a takes its serial first. Only the
  // difference is checked, since filters made by earlier tests have moved the counter on.
  CPSFilter a, b;
  EXPECT_EQ(b.serial, a.serial + 1);
}

TEST(CPSFilterTest, StringsTable) {
  struct Case {
    const char* what;
    Property property;
    uint32_t key;
    std::u16string expected;
  };
  std::vector<uint8_t> full(256, 'x');
  // 255 is the most one length byte can say, so length and text together fill the 256 bytes
  // exactly.
  full[0] = 255;
  // Names and categories begin with a length byte, while entry points end at a NUL. A length of 5
  // over two characters gives an empty text, not a shortened "ab", and an entry point without a
  // NUL inside its own property gives an empty text too. Characters above 127 are converted: 0xE9
  // to U+00E9 and 0x80 to U+20AC.
  const Case cases[] = {
      {"length byte", {Code("name"), PascalData("Dry Brush")}, kPiPLName, u"Dry Brush"},
      {"8-bit text", {Code("catg"), {2, 0xE9, 0x80}}, kPiPLCategory, u"\u00E9\u20AC"},
      {"length past the property", {Code("name"), {5, 'a', 'b'}}, kPiPLName, u""},
      {"255 characters", {Code("name"), full}, kPiPLName, std::u16string(255, u'x')},
      {"empty property", {Code("name"), {}}, kPiPLName, u""},
      {"entry point", {Code("8664"), CData("Main")}, kPiPLEntry64, u"Main"},
      {"entry point ends at its NUL", {Code("8664"), {'A', 0, 'B', 0}}, kPiPLEntry64, u"A"},
      {"entry point without NUL", {Code("8664"), {'M', 'a', 'i', 'n'}}, kPiPLEntry64, u""},
  };
  for (const Case& c : cases) {
    // The text sits before a property that would give its NUL if the read ran on.
    const auto list = MakeList({c.property, {Code("zero"), {0, 0, 0, 0}}});
    EXPECT_TRUE(CPSFilter::ReadPiPLString(list, c.key) == c.expected.c_str()) << c.what;
  }
  EXPECT_TRUE(CPSFilter::ReadPiPLString(MakeList({}), kPiPLName).IsEmpty());
  // Without memory for the text the caller learns so, rather than taking it for absent.
  const auto list = MakeList(FilterProperties("Blur", "Soft"));
  for (uint32_t key : {kPiPLCategory, kPiPLEntry64}) {
    gCStatus status = kStatusOk;
    gCString text;
    {
      // The failure ends with the inner block, so the same read can succeed right after it.
      ScopedAllocFailure failing(1, true);
      text = CPSFilter::ReadPiPLString(list, key, &status);
    }
    EXPECT_EQ(status, kStatusNoMemory) << key;
    EXPECT_TRUE(text.IsEmpty());
    // status still holds kStatusNoMemory from the failed read; a successful read has to set it
    // back to kStatusOk, as the next check shows.
    EXPECT_FALSE(CPSFilter::ReadPiPLString(list, key, &status).IsEmpty());
    EXPECT_EQ(status, kStatusOk);
  }
}

TEST(CPSFilterTest, LengthsAndCountsThatLie) {
  const auto base = FilterProperties("Blur", "Soft");
  // A property length of 0xFFFFFFF0 ends the list: what came before stays, nothing after.
  auto props = base;
  // Position 3 lies behind kind, version and mode and before the category. Those three stay
  // readable, and the category and name are lost.
  props.insert(props.begin() + 3, {Code("huge"), {1, 2, 3, 4}, Code("8BIM"), 0xFFFFFFF0});
  const auto list = MakeList(props);
  EXPECT_TRUE(FindPiPLProperty(list, Code("mode")).has_value());
  EXPECT_FALSE(FindPiPLProperty(list, Code("catg")).has_value());
  EXPECT_FALSE(FindPiPLProperty(list, Code("huge")).has_value());
  CPSFilter filter;
  // Kind, version and mode are enough for acceptance. The check does not ask for a name, which is
  // why this filter passes although its name reads as empty.
  EXPECT_TRUE(filter.CheckPiPL(list));
  EXPECT_TRUE(CPSFilter::ReadPiPLString(list, kPiPLName).IsEmpty());
  // A count of 2^31 - 1 is only an upper limit; a negative one means no properties.
  EXPECT_TRUE(CPSFilter::ReadPiPLString(MakeList(base, 0x7FFFFFFF), kPiPLName) == u"Soft");
  EXPECT_FALSE(FindPiPLProperty(MakeList(base, 0x80000000), Code("kind")).has_value());
  // A smaller count hides the properties after it.
  EXPECT_FALSE(FindPiPLProperty(MakeList(base, 2), Code("mode")).has_value());
  // With a count of 2 the version, as second property, is the last one visible.
  EXPECT_TRUE(FindPiPLProperty(MakeList(base, 2), Code("vers")).has_value());
  // Lists too short for their header or a property header.
  for (size_t cut : {0, 9, 10, 25}) {
    auto shortList = MakeList(base);
    shortList.resize(cut);
    EXPECT_FALSE(FindPiPLProperty(shortList, Code("kind")).has_value()) << cut;
  }
}

}  // namespace
