// The default face: what text without a font of its own is drawn in, and what new font entries
// start from.
#include <gtest/gtest.h>

#include <string>

#include "framework/richtext/CRichText.h"
#include "support/ScopedAllocFailure.h"

namespace {

std::u16string DefaultFaceOf(const CRichText& doc) {
  return std::u16string(doc.GetDefaultFace().Text());
}

TEST(RichTextDefaultFace, ReplacedByACopyAndEmptiedByNothing) {
  struct Case {
    const char16_t* face;
    std::u16string expected;
  };
  const Case cases[] = {
      {u"VI3_BaseFont", u"VI3_BaseFont"},
      {u"DejaVu Sans", u"DejaVu Sans"},
      {u"", u""},
      {nullptr, u""},
  };
  for (const Case& c : cases) {
    CRichText doc;
    ASSERT_EQ(DefaultFaceOf(doc), u"Arial");
    std::u16string name = c.face != nullptr ? c.face : u"";
    EXPECT_EQ(doc.SetDefaultFace(c.face != nullptr ? name.c_str() : nullptr), kStatusOk);
    // The document keeps its own copy: the caller's buffer may go.
    if (!name.empty()) name[0] = u'#';
    EXPECT_EQ(DefaultFaceOf(doc), c.expected);
  }
}

TEST(RichTextDefaultFace, SurvivesClearAndCopies) {
  CRichText doc;
  ASSERT_EQ(doc.SetDefaultFace(u"VI3_BaseFont"), kStatusOk);
  doc.Clear();
  EXPECT_EQ(DefaultFaceOf(doc), u"VI3_BaseFont");
  CRichText copy;
  ASSERT_EQ(copy.Assign(doc), kStatusOk);
  EXPECT_EQ(DefaultFaceOf(copy), u"VI3_BaseFont");
}

TEST(RichTextDefaultFace, AFailedCopyKeepsTheOldFace) {
  CRichText doc;
  ASSERT_EQ(doc.SetDefaultFace(u"DejaVu Sans"), kStatusOk);
  {
    ScopedAllocFailure fail(1, true);
    EXPECT_EQ(doc.SetDefaultFace(u"A face name long enough to need a new buffer"), kStatusNoMemory);
  }
  EXPECT_EQ(DefaultFaceOf(doc), u"DejaVu Sans");
}

}  // namespace
