/*
 * Checks how gCString converts between UTF-16 and two byte encodings, Windows-1252 and UTF-8. Most
 * tests assign bytes, compare the resulting units, then convert back and compare the bytes. The
 * two directions differ in what they can lose: characters missing from the code page become
 * question marks, while bytes that are not valid UTF-8 are kept as special units and restored on
 * the way back. Ownership of the results, reuse of the buffer and failing allocation are covered
 * too.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "framework/core/StringTestSupport.h"
#include "framework/core/gCString.h"
#include "support/ScopedAllocFailure.h"

namespace {

// The length comes from Size(), not from a search for the terminator, so a stray zero inside a
// result would show up in the comparison.
std::string Bytes(const gCByteString& b) { return std::string(b.CStr(), b.Size()); }

TEST(gCStringAnsi, EveryByteRoundTripsThroughWindows1252) {
  std::string all;
  // Zero is left out, so byte b stands at index b - 1. That is why the table below looks up 0x80
  // at index 127 and expects U+20AC there.
  for (int b = 1; b < 256; ++b) all.push_back(static_cast<char>(b));
  gCString s;
  ASSERT_EQ(s.AssignAnsiN(all.data(), static_cast<int64_t>(all.size())), 0u);
  ASSERT_EQ(s.GetLength(), 255);
  EXPECT_EQ(Bytes(s.ToAnsi()), all);

  struct Case {
    unsigned char byte;
    char16_t unit;
  };
  for (Case c : {Case{0x41, u'A'},
                 {0x80, 0x20AC},
                 {0x81, 0x0081},
                 {0x8A, 0x0160},
                 {0x8D, 0x008D},
                 {0x93, 0x201C},
                 {0x99, 0x2122},
                 {0x9F, 0x0178},
                 {0xA0, 0x00A0},
                 {0xE9, 0x00E9},
                 {0xFF, 0x00FF}}) {
    EXPECT_EQ(s.CharAt(c.byte - 1), c.unit) << int(c.byte);
  }
}

TEST(gCStringAnsi, CharactersOutsideTheCodePageBecomeQuestionMarks) {
  struct Case {
    std::u16string text;
    std::string want;
  };
  for (const Case& c : {Case{u"a\u0100b", "a?b"},
                        {u"\u4e2d\u6587", "??"},
                        {u"x\U0001F600y", "x?y"},  // one character, one mark
                        {u"\xD800z", "?z"},        // lone high surrogate
                        {u"\xDC00", "?"},
                        {u"\u0085", "?"},  // a C1 control 1252 gives a character to
                        {u"\u20ac\u2122", "\x80\x99"}}) {
    EXPECT_EQ(Bytes(gCString(c.text.c_str()).ToAnsi()), c.want);
  }
}

TEST(gCStringAnsi, ResultsAreOwnedAndNeverTruncated) {
  std::u16string text;
  for (int i = 0; i < 10000; ++i) text.push_back(static_cast<char16_t>(u'a' + i % 26));
  // The last unit is one whose code differs between the encodings, so a result cut short or copied
  // without conversion fails at index 9999.
  text[9999] = 0x20AC;
  gCString s(text.c_str());
  gCByteString first = s.ToAnsi();
  gCByteString second = gCString(u"short").ToAnsi();
  ASSERT_FALSE(first.Failed());
  ASSERT_EQ(first.Size(), 10000u);
  EXPECT_EQ(first.CStr()[9998], 'a' + 9998 % 26);
  EXPECT_EQ(static_cast<unsigned char>(first.CStr()[9999]), 0x80);
  EXPECT_EQ(first.CStr()[10000], 0);
  EXPECT_STREQ(second.CStr(), "short");  // the second conversion did not touch the first
  EXPECT_EQ(first.CStr()[0], 'a');

  gCString back;
  ASSERT_EQ(back.AssignAnsi(first.CStr()), 0u);
  EXPECT_EQ(Str(back), text);
}

TEST(gCStringAnsi, AssignAnsiNCountsAndEmptyTexts) {
  gCString s;
  ASSERT_EQ(s.AssignAnsiN("abcdef", 3), 0u);
  EXPECT_EQ(Str(s), u"abc");
  ASSERT_EQ(s.AssignAnsiN("a\0b", 3), 0u);
  // An explicit count takes a zero byte as text, so the result has three units. The expected
  // string needs its own count for the same reason.
  EXPECT_EQ(Str(s), std::u16string(u"a\0b", 3));
  ASSERT_EQ(s.AssignAnsi("zero-terminated"), 0u);
  EXPECT_EQ(Str(s), u"zero-terminated");
  // Emptying a string must keep its storage. "refill" is shorter than the text that already
  // fitted, so the pointer should stay the same through each round.
  const char16_t* buffer = s.Buffer();
  // The unary plus turns each lambda into a plain function pointer, which gives the list a single
  // element type.
  for (auto assign : {+[](gCString& t) { return t.AssignAnsi(nullptr); },
                      +[](gCString& t) { return t.AssignAnsi(""); },
                      +[](gCString& t) { return t.AssignAnsiN("abc", 0); }}) {
    s = u"refill";
    EXPECT_EQ(assign(s), 0u);
    EXPECT_EQ(s.GetLength(), 0);
    EXPECT_EQ(s.Buffer(), buffer);
  }
  gCString none;
  EXPECT_EQ(none.AssignAnsi(""), 0u);
  EXPECT_FALSE(none.HasBuffer());
  EXPECT_STREQ(none.ToAnsi().CStr(), "");
}

TEST(gCStringAnsi, ConversionReportsExhaustion) {
  gCString s(u"text");
  // The guard comes after the string is built, so the failure hits the conversions and not the
  // setup.
  ScopedAllocFailure fail(1, true);
  gCByteString b = s.ToAnsi();
  EXPECT_TRUE(b.Failed());
  EXPECT_STREQ(b.CStr(), "");
  EXPECT_TRUE(s.ToUtf8().Failed());
}

TEST(gCStringUtf8, ValidTextDecodesToUtf16) {
  gCString s;
  ASSERT_EQ(s.AssignUtf8("A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"), 0u);
  EXPECT_EQ(Str(s), u"A\u00e9\u20ac\U0001F600");
  EXPECT_EQ(Bytes(s.ToUtf8()), "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
  ASSERT_EQ(s.AssignUtf8("abcdef", 2), 0u);
  EXPECT_EQ(Str(s), u"ab");
}

TEST(gCStringUtf8, InvalidBytesRoundTripExactly) {
  struct Case {
    const char* what;
    std::string bytes;
    std::u16string units;
  };
  // Each byte b that can't be decoded becomes the unit 0xDC00 + b, so E9 turns into DCE9. A
  // malformed sequence is escaped byte by byte: C0 AF gives two units, not one.
  const Case cases[] = {
      {"latin-1 name", "caf\xE9.png", u"caf\xDCE9.png"},
      {"lone continuation", "\x80", u"\xDC80"},
      {"overlong slash", "\xC0\xAF", u"\xDCC0\xDCAF"},
      {"overlong three bytes", "\xE0\x80\xAF", u"\xDCE0\xDC80\xDCAF"},
      {"encoded surrogate", "\xED\xA0\x80", u"\xDCED\xDCA0\xDC80"},
      {"past U+10FFFF", "\xF4\x90\x80\x80", u"\xDCF4\xDC90\xDC80\xDC80"},
      {"truncated", "\xE2\x82", u"\xDCE2\xDC82"},
      {"never valid", "\xFF\xFE", u"\xDCFF\xDCFE"},
      {"valid after invalid", "\xFF\xC3\xA9", u"\xDCFF\u00e9"},
  };
  for (const Case& c : cases) {
    gCString s;
    ASSERT_EQ(s.AssignUtf8(c.bytes.data(), static_cast<int64_t>(c.bytes.size())), 0u);
    EXPECT_EQ(Str(s), c.units) << c.what;
    EXPECT_EQ(Bytes(s.ToUtf8()), c.bytes) << c.what;
  }

  // Every two-byte sequence, and random longer ones, come back byte for byte.
  gCString s;
  for (int a = 1; a < 256; ++a)
    for (int b = 1; b < 256; ++b) {
      const char pair[2] = {static_cast<char>(a), static_cast<char>(b)};
      ASSERT_EQ(s.AssignUtf8(pair, 2), 0u);
      ASSERT_EQ(Bytes(s.ToUtf8()), std::string(pair, 2)) << a << " " << b;
    }
  // The fixed seed repeats the same sequences on each run, so a failure can be reproduced.
  std::mt19937 random(7);
  for (int i = 0; i < 20000; ++i) {
    std::string bytes(1 + random() % 12, ' ');
    for (char& c : bytes) c = static_cast<char>(1 + random() % 255);
    ASSERT_EQ(s.AssignUtf8(bytes.data(), static_cast<int64_t>(bytes.size())), 0u);
    ASSERT_EQ(Bytes(s.ToUtf8()), bytes);
  }
}

TEST(gCStringUtf8, LoneSurrogatesThatNoNameProducesBecomeQuestionMarks) {
  // DC10 is a low surrogate but lies below DC80, where the units for escaped bytes begin, so it
  // stands for no byte. The literal is split because the b would otherwise be read as another hex
  // digit.
  EXPECT_EQ(Bytes(gCString(u"a\xD800"
                           u"b\xDC10")
                      .ToUtf8()),
            "a?b?");
}

}  // namespace
