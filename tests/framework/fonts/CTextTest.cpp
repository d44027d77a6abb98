/*
 * Checks that text resources load by name and by id, and that damaged or missing ones fail without
 * altering the text already held. Payloads are made with the real writer or as raw bytes, packed
 * into an in-memory resource file and read back through CText. The fixture records error boxes,
 * which separates a damaged block, reported to the user, from a missing resource or file, which
 * gives only a status.
 */
#include <gtest/gtest.h>

#include "FontTestSupport.h"
#include "framework/core/gCMemFile.h"
#include "framework/fonts/CText.h"
#include "framework/fonts/ResourcePayloads.h"
#include "framework/shell/ResourceTestSupport.h"

namespace {

using CTextTest = FontWorld;

Bytes TextPayload(const std::u16string& text) {
  gCMemFile out;
  EXPECT_EQ(WriteTextPayload(&out, Text16(text)), 0u);
  return StreamBytes(out);
}

// Low byte first, so U+20AC becomes AC 20. No terminating NUL is added, unlike in TextPayload.
Bytes Utf16Units(const std::u16string& text) {
  Bytes out;
  for (char16_t c : text) {
    out.push_back(static_cast<uint8_t>(c & 0xFF));
    out.push_back(static_cast<uint8_t>(c >> 8));
  }
  return out;
}

TEST_F(CTextTest, PackedTextsLoadByNameAndById) {
  struct Case {
    const char* name;
    uint32_t id;
    std::u16string text;
  };
  const Case cases[] = {{"greeting", 401, u"Hello, wide world"},
                        {"empty", 402, u""},
                        {"accents", 403, u"caf\u00E9 \u20AC"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CText byName;
    // Old content shows that a load replaces it, even when the loaded text is empty.
    byName.Text() = Text("stale");
    // Null file and index fall back to the application's resource set; the load by id below passes
    // both explicitly.
    ASSERT_EQ(byName.LoadByName(Text(c.name), nullptr, nullptr), 0u);
    EXPECT_EQ(Units(byName.Text()), c.text);
    EXPECT_EQ(byName.GetId(), c.id);
    CText byId;
    ASSERT_EQ(byId.LoadById(c.id, &ResourceFile(), &Index()), 0u);
    EXPECT_EQ(Units(byId.Text()), c.text);
    EXPECT_EQ(Units(byId.Name()), Units(Text(c.name)));
    EXPECT_EQ(byId.GetTypeTag(), kResourceText);
  }
  CText missing;
  EXPECT_EQ(missing.LoadByName(Text("absent"), nullptr, nullptr), kStatusResourceNotFound);
  EXPECT_EQ(missing.LoadById(999, nullptr, nullptr), kStatusResourceNotFound);
  EXPECT_TRUE(Errors().empty());
}

TEST_F(CTextTest, WithoutAnyResourceFileTheLoadIsRefused) {
  // Removes the fallback for null arguments, so the status is a bad parameter rather than not
  // found.
  SetAppResources(nullptr);
  CText text;
  EXPECT_EQ(text.LoadByName(Text("greeting"), nullptr, nullptr), kStatusBadParameter);
  EXPECT_EQ(text.LoadById(401, nullptr, nullptr), kStatusBadParameter);
  EXPECT_TRUE(Errors().empty());
}

TEST_F(CTextTest, TheTextIsReadWithinItsBlock) {
  // Each damaged block is followed by a good one, so a read past its end would find a NUL.
  const Bytes odd = {'a', 0, 'b'};
  const Bytes stops = {'a', 0, 'b', 0};
  const std::u16string message = u"Error reading CText string.";
  // Three ways to lack a terminator: three bytes ending inside a unit, two whole units without a
  // NUL, and no bytes at all.
  for (const Bytes& payload : {odd, stops, Bytes{}}) {
    SCOPED_TRACE(payload.size());
    auto file = MemoryStream(BuildResourceFile(
        3, {{kResourceText, 1, u"cut", payload}, {kResourceText, 2, u"next", TextPayload(u"x")}}));
    CText text;
    text.Text() = Text("kept");
    // Cleared each round, because the check below wants exactly one box.
    HeadlessMessageBoxes().Clear();
    EXPECT_EQ(text.LoadByName(Text("cut"), file.get(), nullptr), kStatusResourceRead);
    EXPECT_EQ(Units(text.Text()), u"kept");
    EXPECT_TRUE(OneErrorEndingWith(message));
  }
}

TEST_F(CTextTest, UnitsAfterTheNulAndLongTextsAreHandled) {
  std::u16string longText;
  for (int i = 0; i < 1000; ++i) longText += static_cast<char16_t>(u'A' + i % 26);
  // The text now has 1005 units: 1000 letters, the line end, one single unit and a surrogate pair.
  longText += u"\r\n\u4E16\U0001F3A8";
  Bytes trailing = TextPayload(u"head");
  const Bytes tail = Utf16Units(u"tail");
  // The block now holds "head", its NUL and an unterminated "tail"; reading must stop at the NUL
  // and ignore the rest.
  trailing.insert(trailing.end(), tail.begin(), tail.end());
  auto file = MemoryStream(BuildResourceFile(
      3, {{kResourceText, 1, u"long", TextPayload(longText)}, {kResourceText, 2, u"t", trailing}}));
  CText text;
  ASSERT_EQ(text.LoadById(1, file.get(), nullptr), 0u);
  EXPECT_EQ(Units(text.Text()), longText);
  ASSERT_EQ(text.LoadById(2, file.get(), nullptr), 0u);
  EXPECT_EQ(Units(text.Text()), u"head");

  // Read straight from a stream, the text ends at its NUL and the stream after it.
  gCMemFile stream;
  ASSERT_EQ(WriteTextPayload(&stream, Text("one")), 0u);
  // A marker right behind the text: reading one byte too many or too few would garble it.
  ASSERT_EQ(stream.WriteUInt32(0xDEADBEEF), 0u);
  ASSERT_EQ(stream.Rewind(), 0u);
  ASSERT_EQ(text.ReadText(&stream), 0u);
  EXPECT_EQ(Units(text.Text()), u"one");
  uint32_t after = 0;
  ASSERT_EQ(stream.ReadUInt32(&after), 0u);
  EXPECT_EQ(after, 0xDEADBEEFu);
}

TEST_F(CTextTest, TheWriterRefusesATextItCouldNotGiveBack) {
  gCMemFile out;
  // The explicit length 3 keeps the inner NUL, where the plain constructor would stop after 'a'. A
  // reader would stop there too, so the writer refuses before it puts anything in the stream.
  EXPECT_EQ(WriteTextPayload(&out, Text16(std::u16string(u"a\0b", 3))), kStatusBadParameter);
  EXPECT_EQ(out.GetSize(), 0u);
}

}  // namespace
