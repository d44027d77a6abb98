/*
 * Checks the list of font families: which names get into it, in what order they stand, and how a
 * face name as a document spells it leads to one of them. The fixture loads renaming rules into a
 * fontconfig configuration, adds the font files, makes that the system font source and then fills
 * the list, an order in which each step depends on the one before. The last two tests need no
 * fonts and work on bare names, to pin down the two comparisons, full and compact, behind ordering
 * and lookup.
 */
#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <set>

#include "FontTestSupport.h"
#include "framework/fonts/CRichTextFontList.h"

namespace {

// Two DejaVu families renamed as fontconfig scans them, so the list holds names that end in
// "MT" and "PS" as other programs' documents spell them; and a bitmap font that must not show.
const char kRenames[] = R"(<?xml version="1.0"?>
<fontconfig>
  <match target="scan">
    <test name="family"><string>DejaVu Serif</string></test>
    <edit name="family" mode="assign_replace"><string>Kolvane Book MT</string></edit>
  </match>
  <match target="scan">
    <test name="family"><string>DejaVu Sans Mono</string></test>
    <edit name="family" mode="assign_replace"><string>Quill Mono PS</string></edit>
  </match>
</fontconfig>
)";

// Each test body starts with list_ already holding the three outline families and with renamed_ as
// the system font source.
class FontListTest : public FontWorld {
 protected:
  void SetUp() override {
    FontWorld::SetUp();
    ASSERT_TRUE(folder_.Ok());
    const std::string bitmap = folder_.File("bitmapped.bdf");
    WriteFileBytes(bitmap, BitmapFontFile());
    FcConfig* config = FcConfigCreate();
    ASSERT_NE(config, nullptr);
    // The rules have to be loaded before the files are added, since fontconfig applies scan rules
    // while it scans a file. Loaded afterwards, they would leave the DejaVu names as they were.
    ASSERT_TRUE(
        FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(kRenames), FcTrue));
    for (const std::string& file : DejaVuFiles()) {
      ASSERT_TRUE(FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(file.c_str())));
    }
    ASSERT_TRUE(FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(bitmap.c_str())));
    renamed_ = std::make_unique<SystemFontSource>(config);
    // This passes a bare pointer, so renamed_ has to stay alive while the source is in use.
    SetSystemFontSource(renamed_.get());
    // A fatal failure in SetUp keeps googletest from running the test body, so the tests can count
    // on a filled list.
    ASSERT_EQ(list_.EnumerateSystemFonts(), 0u);
  }

  std::vector<std::string> Names() const {
    std::vector<std::string> out;
    for (int32_t i = 0; i < list_.Count(); ++i) out.push_back(list_[i].name.ToUtf8().CStr());
    return out;
  }

  TempFolder folder_;
  std::unique_ptr<SystemFontSource> renamed_;
  CRichTextFontList list_;
};

TEST_F(FontListTest, OutlineFamiliesAreListedOnceInOrder) {
  // The regular and bold files of DejaVu Sans share a family and so give one entry.
  EXPECT_EQ(Names(), (std::vector<std::string>{"DejaVu Sans", "Kolvane Book MT", "Quill Mono PS"}));
  for (int32_t i = 0; i < list_.Count(); ++i) EXPECT_EQ(list_[i].value, -1);
  // Filling again starts from nothing.
  ASSERT_EQ(list_.EnumerateSystemFonts(), 0u);
  EXPECT_EQ(list_.Count(), 3);
}

TEST_F(FontListTest, NamesThatOtherProgramsHideAreLeftOut) {
  struct Case {
    const char16_t* name;
    gCStatus status;
  };
  // An empty name is refused, and so is one that starts with @, a full stop, # or _. A name
  // already listed gets a status of its own, but "arial" is accepted beside "Arial" because case
  // counts.
  const Case cases[] = {{u"", kStatusBadParameter},
                        {u"@DejaVu Sans", kStatusBadParameter},
                        {u".Hidden", kStatusBadParameter},
                        {u"#Bitmap", kStatusBadParameter},
                        {u"_Private", kStatusBadParameter},
                        {u"DejaVu Sans", kStatusDuplicateKey},
                        {u"Arial", 0},
                        {u"arial", 0}};
  for (const Case& c : cases) EXPECT_EQ(list_.AddFamily(Text16(c.name)), c.status);
  // The order is by code unit, not by alphabet: "arial" comes last because a (0x61) is above Q
  // (0x51).
  EXPECT_EQ(Names(), (std::vector<std::string>{"Arial", "DejaVu Sans", "Kolvane Book MT",
                                               "Quill Mono PS", "arial"}));
}

TEST_F(FontListTest, FamiliesAreFoundThroughTheirSpellings) {
  ASSERT_EQ(list_.AddFamily(Text("Arial")), 0u);
  ASSERT_EQ(list_.AddFamily(Text("Zapf LT")), 0u);
  struct Case {
    const char16_t* face;
    const char* family;  // null: none
    uint32_t bold, italic;
  };
  // Blanks, tabs and hyphens do not count, style words set the flags, and an ending such as MT,
  // LT, PS or PSMT may be dropped from the face, though not MTPS. Endings are not added: "Quill
  // Mono" does not find "Quill Mono PS". "ZapfBoldLT" without its style word is "ZapfLT", which
  // equals "Zapf LT" once the blank is ignored.
  const Case cases[] = {
      {u"Arial", "Arial", 0, 0},
      {u"Ar ial", "Arial", 0, 0},
      {u"Ari-al", "Arial", 0, 0},
      {u"Arial\tMT", "Arial", 0, 0},
      {u"ArialLT", "Arial", 0, 0},
      {u"ArialPS", "Arial", 0, 0},
      {u"ArialPSMT", "Arial", 0, 0},
      {u"ArialMTPS", nullptr, 0, 0},
      {u"Arial Bold", "Arial", 1, 0},
      {u"Arial Italic", "Arial", 0, 1},
      {u"Arial Italics", "Arial", 0, 1},
      {u"ArialBoldItalicMT", "Arial", 1, 1},
      {u"Arial Black", "Arial", 1, 0},
      {u"Arial-Heavy", "Arial", 1, 0},
      {u"DejaVu-Sans", "DejaVu Sans", 0, 0},
      {u"Kolvane Book MT", "Kolvane Book MT", 0, 0},
      {u"Kolvane Book MT Bold", "Kolvane Book MT", 1, 0},
      {u"KolvaneBookMT-Italic", "Kolvane Book MT", 0, 1},
      {u"Quill Mono PS", "Quill Mono PS", 0, 0},
      {u"Quill Mono", nullptr, 0, 0},
      {u"Zapf", nullptr, 0, 0},
      {u"ZapfBoldLT", "Zapf LT", 1, 0},
      {u"arial", nullptr, 0, 0},
      {u"Helvetica Bold", nullptr, 1, 0},
      {u"", nullptr, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Text16(c.face).ToUtf8().CStr());
    // 9 is never an expected result, so the checks below prove that FindFamily sets both flags,
    // even when it finds no family, as for "Helvetica Bold".
    uint32_t bold = 9, italic = 9;
    const int32_t index = list_.FindFamily(Text16(c.face), bold, italic);
    if (!c.family) {
      EXPECT_LT(index, 0);
    } else {
      ASSERT_GE(index, 0);
      EXPECT_EQ(list_.GetFamilyName(index).ToUtf8().CStr(), std::string(c.family));
    }
    EXPECT_EQ(bold, c.bold);
    EXPECT_EQ(italic, c.italic);
  }
  // An index just outside the list, on either side, gives an empty name.
  EXPECT_TRUE(list_.GetFamilyName(-1).IsEmpty());
  EXPECT_TRUE(list_.GetFamilyName(list_.Count()).IsEmpty());
}

// A face this machine lacks is drawn in the font the configuration matches for it: its family
// is a listed one, and drawing that family takes the same file as drawing the missing face.
TEST_F(FontListTest, AMissingFaceIsNamedByTheFamilyItIsDrawnIn) {
  for (const char16_t* face : {u"Calibri", u"Kolvane Book MT", u""}) {
    SCOPED_TRACE(std::string(gCString(face).ToUtf8().CStr()));
    gCString family;
    ASSERT_EQ(renamed_->MatchFamily(gCString(face), &family), 0u);
    uint32_t bold = 0, italic = 0;
    EXPECT_GE(list_.FindFamily(family, bold, italic), 0) << family.ToUtf8().CStr();
    SystemFontSource::StyledMatch missing, named;
    ASSERT_EQ(renamed_->MatchStyledFace(gCString(face), nullptr, 400, false, &missing), 0u);
    ASSERT_EQ(renamed_->MatchStyledFace(family, nullptr, 400, false, &named), 0u);
    EXPECT_EQ(std::string(missing.path.ToUtf8().CStr()), std::string(named.path.ToUtf8().CStr()));
    // The path alone would not do, since one font file can hold several faces.
    EXPECT_EQ(missing.faceIndex, named.faceIndex);
  }
  gCString family;
  // A family that is present matches itself, under its new name and not as "DejaVu Serif".
  ASSERT_EQ(renamed_->MatchFamily(gCString(u"Kolvane Book MT"), &family), 0u);
  EXPECT_EQ(std::string(family.ToUtf8().CStr()), "Kolvane Book MT");
}

TEST(FontListLookup, CompactLookupsFindFamiliesWhoseCompactOrderDiffers) {
  // By full names "A Y" < "A Ya" < "A-Z" < "AX" (blank, then hyphen, then letters); compacted,
  // "AX" sorts first. A bisection with the compact comparison would stop at "A Y" and never
  // reach "AX"; the scan finds every family.
  CRichTextFontList list;
  for (const char16_t* name : {u"A Y", u"A-Z", u"AX", u"A Ya", u"B"}) {
    ASSERT_EQ(list.AddFamily(Text16(name)), 0u);
  }
  struct Case {
    const char16_t* face;
    const char16_t* family;
  };
  // No face here equals its family's full name, so a match has to come from the compact
  // comparison.
  const Case cases[] = {
      {u"A X", u"AX"}, {u"AY", u"A Y"}, {u"A-Ya", u"A Ya"}, {u"AZ", u"A-Z"}, {u" B ", u"B"}};
  for (const Case& c : cases) {
    uint32_t bold = 0, italic = 0;
    const int32_t index = list.FindFamily(Text16(c.face), bold, italic);
    ASSERT_GE(index, 0) << Text16(c.face).ToUtf8().CStr();
    EXPECT_EQ(Units(list.GetFamilyName(index)), std::u16string(c.family));
  }
}

TEST(FontListCompare, NamesCompareByUnitsWithEmptyFirst) {
  struct Case {
    const char16_t* key;
    const char16_t* entry;
    int32_t full, compact;
  };
  // The sign tells where the entry stands as seen from the key: 1 after it, -1 before it. For "AB"
  // and "A-C" the two comparisons disagree: in full the hyphen (0x2D) is below B (0x42), giving
  // -1, while compacted "AC" follows "AB", giving 1.
  const Case cases[] = {
      {u"Arial", u"Arial", 0, 0},
      {u"", u"A", 1, 1},
      {u"A", u"", -1, -1},
      {u"", u"", 0, 0},
      {u"Arial", u"arial", 1, 1},
      {u"Arial", u"Ar ial", -1, 0},
      {u"ArialMT", u"Arial MT", -1, 0},
      {u"B", u"A-B", -1, -1},
      {u"AB", u"A-C", -1, 1},
  };
  for (const Case& c : cases) {
    CRichTextFont key, entry;
    // The key's value is 0 and the entry's -1, yet equal names still compare as 0, so the value
    // plays no part.
    ASSERT_EQ(key.Set(Text16(c.key), 0), 0u);
    ASSERT_EQ(entry.Set(Text16(c.entry), -1), 0u);
    EXPECT_EQ(CRichTextFontList::CompareNames(key, entry, 0), c.full);
    EXPECT_EQ(CRichTextFontList::CompareCompactNames(key, entry, 0), c.compact);
  }
}

}  // namespace
