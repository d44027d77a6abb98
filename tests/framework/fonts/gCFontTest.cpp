/*
 * Checks how a font is found by name, loaded from resources or installed files, sized and kerned.
 * A lookup tries the pool first, then the application's resources, then the installed fonts, and
 * what it finds is pooled under the name that was asked for. Fonts from resources hold their own
 * bytes and installed ones report a byte count of zero, which is how the tests tell them apart.
 * Failure tests look at the status, the messages shown and the state left behind, since a failed
 * load must leave the font closed and the pool unchanged. Size changes also reach the glyph cache
 * kept for each face.
 */
#include <ft2build.h>
#include FT_FREETYPE_H

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "FontTestSupport.h"
#include "framework/core/gCMemFile.h"
#include "framework/fonts/FontLookup.h"
#include "framework/fonts/GlyphCache.h"
#include "framework/fonts/ResourcePayloads.h"
#include "framework/fonts/gCFont.h"
#include "framework/shell/ResourceTestSupport.h"
#include "support/ScopedAllocFailure.h"
#include "support/TestPaths.h"

namespace {

using FontTest = FontWorld;

// The font must be open: a closed one has a null face, which these helpers would dereference.
std::string FontFamilyOf(const gCFont* font) { return font->GetFace()->family_name; }
std::string FontStyleOf(const gCFont* font) { return font->GetFace()->style_name; }

// Wraps the bytes with the real payload writer, so the stored length is right even when the font
// data is rubbish.
Bytes FontPayload(const Bytes& file) {
  gCMemFile out;
  EXPECT_EQ(WriteFontPayload(&out, file.data(), file.size()), 0u);
  return StreamBytes(out);
}

TEST_F(FontTest, FindOrLoadFontLooksInThePoolThenResourcesThenInstalledFonts) {
  struct Case {
    const char* face;
    const char* family;
    const char* style;
    bool packed;       // from the resource file rather than an installed file
    uint32_t queries;  // questions to the font source the lookup asked
  };
  const Case cases[] = {
      {"Packed Sans", "DejaVu Sans", "Book", true, 0},
      {"DejaVu Sans Bold", "DejaVu Sans", "Bold", false, 1},
      {"dejavu sans MONO", "DejaVu Sans Mono", "Book", false, 1},
      {"DejaVu Serif Book", "DejaVu Serif", "Book", false, 1},
      // Unknown names get the source's match for "Arial", pooled under the name asked.
      {"Nowhere Grotesk", "DejaVu Sans", "Book", false, 1},
      {"Nowhere Grotesk Bold", "DejaVu Sans", "Book", false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.face);
    // The source's counter keeps running through all the cases, so each case compares the
    // difference from here.
    const uint32_t before = Source().FaceQueries();
    gCFont* font = nullptr;
    ASSERT_EQ(FindOrLoadFont(&font, Text(c.face)), 0u);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(FontFamilyOf(font), c.family);
    EXPECT_EQ(FontStyleOf(font), c.style);
    EXPECT_EQ(font->GetByteCount() > 0, c.packed);
    // The pooled name is the request as typed, such as "dejavu sans MONO", and not the family name
    // in the font.
    EXPECT_EQ(Units(font->Name()), Units(Text(c.face)));
    EXPECT_EQ(font->GetPooled(), 1u);
    EXPECT_EQ(Source().FaceQueries() - before, c.queries);
    // The second request is the pool's alone.
    gCFont* again = nullptr;
    ASSERT_EQ(FindOrLoadFont(&again, Text(c.face)), 0u);
    EXPECT_EQ(again, font);
    EXPECT_EQ(Source().FaceQueries() - before, c.queries);
  }
  // Each name asked has its own entry, so the two unknown names make two pooled fonts although
  // both resolve to DejaVu Sans.
  EXPECT_EQ(FontPool().Count(), static_cast<int32_t>(std::size(cases)));
  EXPECT_TRUE(Errors().empty());
}

TEST_F(FontTest, WithoutFontsOrLibraryTheLookupFails) {
  // A source with no fonts has not even a match for the fallback name, so the lookup runs out of
  // places to try.
  auto empty = SourceOf({});
  ASSERT_TRUE(empty);
  SetSystemFontSource(empty.get());
  gCFont* font = nullptr;
  EXPECT_EQ(FindOrLoadFont(&font, Text("Nowhere Grotesk")), kStatusPreference);
  EXPECT_EQ(FindSystemFontFile(Text("Nowhere Grotesk"), 0), kStatusPreference);
  EXPECT_EQ(FontPool().Count(), 0);

  // With the library shut down even a font present in the resources cannot be opened, and the
  // status changes from kStatusPreference to kStatusCreateFailed.
  ShutdownFontEngine();
  EXPECT_EQ(FindOrLoadFont(&font, Text("Packed Sans")), kStatusCreateFailed);
  EXPECT_EQ(FindSystemFontFile(Text("Packed Sans"), 0), kStatusCreateFailed);
  gCFont direct;
  EXPECT_EQ(direct.LoadByName(Text("Packed Sans"), nullptr, nullptr), kStatusCreateFailed);
  EXPECT_EQ(direct.GetFace(), nullptr);
  // Brings the library back before the fixture is torn down, and shows that a restart pools
  // nothing by itself.
  ASSERT_EQ(InitFontEngine(), 0u);
  EXPECT_EQ(FontPool().Count(), 0);
}

TEST_F(FontTest, SystemFontsTakeTheirIdAndTheNameAsked) {
  ASSERT_EQ(FindSystemFontFile(Text("DejaVu Sans Mono"), 77), 0u);
  ASSERT_EQ(FontPool().Count(), 1);
  auto* font = dynamic_cast<gCFont*>(FontPool().GetAt(0));
  ASSERT_NE(font, nullptr);
  // The id given by the caller is stamped on the pooled font.
  EXPECT_EQ(font->GetId(), 77u);
  EXPECT_EQ(Units(font->Name()), u"DejaVu Sans Mono");
  EXPECT_EQ(font->GetByteCount(), 0u);
}

TEST_F(FontTest, FontResourcesLoadByNameByIdAndFromAFileWithoutIndex) {
  gCFont byId;
  ASSERT_EQ(byId.LoadById(400, nullptr, nullptr), 0u);
  EXPECT_EQ(Units(byId.Name()), u"Packed Sans");
  // The count covers the font file alone, without the length stored in front of it in the payload.
  EXPECT_EQ(byId.GetByteCount(), ReadFileBytes(DejaVu("DejaVuSans.ttf")).size());
  EXPECT_EQ(FontFamilyOf(&byId), "DejaVu Sans");

  // How the application loads its base font: a file of its own, no index.
  gCFile other;
  const gCFRef path = PathOf(testpaths::kFontsFixture);
  ASSERT_EQ(other.Open(&path, FileAccessMode::kRead), 0u);
  ASSERT_EQ(LoadFontResource(Text("Packed Sans"), &other, nullptr), 0u);
  // Only LoadFontResource adds to the pool; the font loaded directly by id above stays out of it.
  EXPECT_EQ(FontPool().Count(), 1);

  gCFont missing;
  // A name that is not there is an ordinary result: it returns a status and shows no message,
  // unlike a damaged block.
  EXPECT_EQ(missing.LoadByName(Text("Unpacked"), nullptr, nullptr), kStatusResourceNotFound);
  EXPECT_EQ(LoadFontResource(Text("Unpacked"), nullptr, nullptr), kStatusResourceNotFound);
  EXPECT_EQ(FontPool().Count(), 1);
  EXPECT_TRUE(Errors().empty());
}

TEST_F(FontTest, DamagedFontBlocksReportOnceAndLeaveTheFontClosed) {
  const Bytes sans = ReadFileBytes(DejaVu("DejaVuSans.ttf"));
  Bytes pastTheBlock;
  // The stored length claims 1000 bytes but only 10 follow, so a loader that trusted it would read
  // into the next block.
  AppendU32(pastTheBlock, 1000);
  pastTheBlock.insert(pastTheBlock.end(), 10, 0x55);
  struct Case {
    const char16_t* name;
    Bytes payload;
    gCStatus status;
    std::u16string message;
  };
  // The cases follow the stages of a load: two bytes are too few for the 32-bit length, then the
  // length runs past the block, and then the bytes read well but do not make a usable font. The
  // first two give a read error, the others a create error.
  const Case cases[] = {
      {u"short", Bytes{1, 2}, kStatusResourceRead, u"Font load size failed."},
      {u"past", pastTheBlock, kStatusResourceRead, u"Font failed to load from resources."},
      {u"garbage", FontPayload(Bytes(64, 0xA5)), kStatusCreateFailed,
       u"Font failed to create from loaded resources."},
      {u"bitmap", FontPayload(BitmapFontFile()), kStatusCreateFailed,
       u"Font failed to create from loaded resources."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Text16(c.name).ToUtf8().CStr());
    // The damaged block sits before a good one, so a read past its end would find font bytes.
    auto file =
        MemoryStream(BuildResourceFile(3, {{kResourceFont, 1, c.name, c.payload},
                                           {kResourceFont, 2, u"good", FontPayload(sans)}}));
    gCFont font;
    ASSERT_EQ(font.LoadById(2, file.get(), nullptr), 0u);  // open first: a failed load closes
    // The load by id has moved the stream, so it goes back to the start before the next search.
    ASSERT_EQ(file->Rewind(), 0u);
    // Clears earlier messages so that exactly one can be expected from the failing load.
    HeadlessMessageBoxes().Clear();
    EXPECT_EQ(font.LoadByName(Text16(c.name), file.get(), nullptr), c.status);
    EXPECT_TRUE(OneErrorEndingWith(c.message));
    EXPECT_EQ(font.GetFace(), nullptr);
    EXPECT_EQ(font.GetByteCount(), 0u);
    // A pixel size of -1 means that none is set.
    EXPECT_EQ(font.GetPixelSize(), -1);
  }
}

TEST_F(FontTest, ADamagedResourceStillFallsBackToInstalledFonts) {
  auto file = MemoryStream(
      BuildResourceFile(3, {{kResourceFont, 1, u"Broken Sans", FontPayload(Bytes(64, 0xA5))}}));
  AppResourceSet set = GetAppResources();
  set.systemFile = file.get();
  // The previous index describes another file, so it is removed and the stream itself is searched.
  set.systemIndex = nullptr;
  SetAppResources(&set);
  gCFont* font = nullptr;
  EXPECT_EQ(FindOrLoadFont(&font, Text("Broken Sans")), 0u);
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(FontFamilyOf(font), "DejaVu Sans");
  EXPECT_EQ(font->GetByteCount(), 0u);
  // The broken resource is still reported once, although the lookup as a whole succeeds with an
  // installed font.
  EXPECT_EQ(Errors().size(), 1u);
}

TEST_F(FontTest, NoMemoryForTheFontBytesIsReportedWithFive) {
  uint64_t attempts = 0;
  {
    // The limit is far beyond what a load needs, so nothing fails and the object just counts the
    // allocations. If a load makes 7, attempts is 7 and failing the seventh below hits the font
    // bytes.
    ScopedAllocFailure count(1000000);
    gCFont font;
    ASSERT_EQ(font.LoadByName(Text("Packed Sans"), nullptr, nullptr), 0u);
    attempts = count.Attempts();
  }
  ASSERT_GT(attempts, 0u);
  // Declared outside the failing scope, so the checks on it run after allocation works again.
  gCFont font;
  {
    // The font bytes are the load's last allocation.
    ScopedAllocFailure fail(attempts);
    EXPECT_EQ(font.LoadByName(Text("Packed Sans"), nullptr, nullptr), kStatusNoMemory);
  }
  EXPECT_TRUE(OneErrorEndingWith(u"Not enough memory to load font"));
  EXPECT_EQ(font.GetFace(), nullptr);
  EXPECT_EQ(font.GetByteCount(), 0u);

  // Without memory for the font object itself, or for anything at all, nothing is pooled.
  const gCString packed = Text("Packed Sans"), installed = Text("DejaVu Sans");
  for (bool sticky : {false, true}) {
    ScopedAllocFailure fail(1, sticky);
    EXPECT_EQ(LoadFontResource(packed, nullptr, nullptr), kStatusNoMemory);
    // A failure that is not sticky has already been spent by the load above, so the system lookup
    // is only tried when every allocation fails.
    if (sticky) {
      EXPECT_EQ(FindSystemFontFile(installed, 0), kStatusNoMemory);
    }
  }
  EXPECT_EQ(FontPool().Count(), 0);
}

// Each way of loading hands its font over to the pool, so without one they all fail, even for
// fonts that exist.
TEST_F(FontTest, WithoutAFontPoolNothingIsKept) {
  AppResourceSet set = GetAppResources();
  set.pools = nullptr;
  SetAppResources(&set);
  gCFont* font = nullptr;
  EXPECT_EQ(LoadFontResource(Text("Packed Sans"), nullptr, nullptr), kStatusCreateFailed);
  EXPECT_EQ(FindSystemFontFile(Text("DejaVu Sans"), 0), kStatusCreateFailed);
  EXPECT_EQ(FindOrLoadFont(&font, Text("DejaVu Sans")), kStatusCreateFailed);
}

TEST_F(FontTest, OnlyARealSizeChangeDropsTheGlyphCache) {
  gCFont* font = nullptr;
  ASSERT_EQ(FindOrLoadFont(&font, Text("Packed Sans")), 0u);
  FT_Face face = font->GetFace();
  ASSERT_EQ(font->SetPixelSize(13, 1.0f), 0u);
  // Ensure creates the cache for the face, while Of only looks it up and gives null when there is
  // none.
  ASSERT_NE(GlyphCache::Ensure(face), nullptr);

  ASSERT_EQ(font->SetPixelSize(13, 1.0f), 0u);
  EXPECT_NE(GlyphCache::Of(face), nullptr) << "the same size keeps the cache";
  ASSERT_EQ(font->SetPixelSize(14, 1.0f), 0u);
  EXPECT_EQ(GlyphCache::Of(face), nullptr) << "another size drops it";

  ASSERT_NE(GlyphCache::Ensure(face), nullptr);
  ASSERT_EQ(font->SetPixelSize(14, 1.25f), 0u);
  EXPECT_EQ(GlyphCache::Of(face), nullptr) << "another width scale drops it";

  ASSERT_EQ(font->SetCharSize(9.0f, 1.0f), 0u);
  ASSERT_NE(GlyphCache::Ensure(face), nullptr);
  ASSERT_EQ(font->SetCharSize(9.0f, 1.0f), 0u);
  EXPECT_NE(GlyphCache::Of(face), nullptr);
  // Nine points and nine pixels give the same scale here, as the next test shows with 10 points
  // making 10 pixels an em, yet the change of unit still counts as a new size. Setting one kind of
  // size resets the other to -1.
  ASSERT_EQ(font->SetPixelSize(9, 1.0f), 0u);
  EXPECT_EQ(GlyphCache::Of(face), nullptr) << "points and pixels are different sizes";
  EXPECT_EQ(font->GetCharSize(), -1.0f);
  EXPECT_EQ(font->GetPixelSize(), 9);
}

TEST_F(FontTest, SizesReachFreeTypeAsAskedAndBadOnesAreRefused) {
  gCFont* font = nullptr;
  ASSERT_EQ(FindOrLoadFont(&font, Text("Packed Sans")), 0u);
  FT_Face face = font->GetFace();
  ASSERT_EQ(font->SetPixelSize(12, 1.5f), 0u);
  // The scale widens only the horizontal size: 12 * 1.5 = 18, while the height stays at 12.
  EXPECT_EQ(face->size->metrics.x_ppem, 18);
  EXPECT_EQ(face->size->metrics.y_ppem, 12);
  EXPECT_EQ(font->GetWidthScale(), 1.5f);

  ASSERT_EQ(font->SetCharSize(10.0f, 1.0f), 0u);
  EXPECT_EQ(face->size->metrics.x_ppem, 10);
  EXPECT_EQ(face->size->metrics.y_ppem, 10);
  EXPECT_EQ(font->GetCharSize(), 10.0f);
  EXPECT_EQ(font->GetPixelSize(), -1);

  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // Besides the values that are not sizes at all, 1e9 points would be 6.4e10 in FreeType's units
  // of 1/64, more than 32 bits hold.
  for (float points : {nan, inf, -inf, 0.0f, -3.0f, 1e9f}) {
    SCOPED_TRACE(points);
    EXPECT_EQ(font->SetCharSize(points, 1.0f), kStatusCreateFailed);
  }
  for (float scale : {nan, inf, 0.0f, -1.0f, 0.0001f}) {
    SCOPED_TRACE(scale);
    // The sizes 10.5 and 11 differ from the current 10, so a refused call that still stored its
    // size would show in the checks after the loops.
    EXPECT_EQ(font->SetCharSize(10.5f, scale), kStatusCreateFailed);
    EXPECT_EQ(font->SetPixelSize(11, scale), kStatusCreateFailed);
  }
  // 65536 is the first value that no longer fits in 16 bits.
  for (uint32_t pixels : {0u, 65536u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(pixels);
    EXPECT_EQ(font->SetPixelSize(pixels, 1.0f), kStatusCreateFailed);
  }
  // Refusals leave the size as it was.
  EXPECT_EQ(font->GetCharSize(), 10.0f);
  EXPECT_EQ(face->size->metrics.y_ppem, 10);

  gCFont closed;
  EXPECT_EQ(closed.SetPixelSize(12, 1.0f), kStatusCreateFailed);
  EXPECT_EQ(closed.SetCharSize(12.0f, 1.0f), kStatusCreateFailed);
}

TEST_F(FontTest, OwnKerningIsScaledAndRoundedToWholePixels) {
  gCFont* font = nullptr;
  ASSERT_EQ(FindOrLoadFont(&font, Text("Packed Sans")), 0u);
  ASSERT_EQ(font->SetPixelSize(16, 1.0f), 0u);
  // The scale is 16.16 fixed point: 16 pixels are 1024 units of 1/64, and 1024 / 2048 = 0.5, which
  // is 32768.
  ASSERT_EQ(font->GetFace()->size->metrics.x_scale, 32768) << "2048 units an em at 16 px";
  int32_t value = 7;
  EXPECT_EQ(font->GetKerning('A', 'V', &value), 1u) << "an empty table";
  // The pairs are added out of order on purpose of the lookup: 'T' comes before 'A', and each must
  // still be found.
  ASSERT_EQ(font->AddKerning('T', 'o', 90), 0u);
  ASSERT_EQ(font->AddKerning('A', 'V', 100), 0u);
  ASSERT_EQ(font->AddKerning('A', 'T', -300), 0u);
  // A second value for a pair is refused and the first stays: 5 would round to 0, but the table
  // below expects the 64 that comes from 100.
  EXPECT_EQ(font->AddKerning('A', 'V', 5), kStatusDuplicateKey);
  struct Case {
    uint32_t left, right;
    gCStatus status;
    int32_t value;
  };
  // Values are in 1/64 pixel, rounded to whole pixels: 100 * 0.5 = 50 becomes 64, 90 * 0.5 = 45
  // also becomes 64, and -300 * 0.5 = -150 becomes -128. The order of a pair matters, so 'V'
  // before 'A' finds nothing and returns 1.
  const Case cases[] = {{'A', 'V', 0, 64},
                        {'T', 'o', 0, 64},
                        {'A', 'T', 0, -128},
                        {'V', 'A', 1, 0},
                        {'A', 'o', 1, 0}};
  for (const Case& c : cases) {
    value = 0;
    EXPECT_EQ(font->GetKerning(c.left, c.right, &value), c.status) << c.left << "," << c.right;
    if (c.status == 0) {
      EXPECT_EQ(value, c.value) << c.left << "," << c.right;
    }
  }
  // Closing the font also empties its kerning table, so a pair found a moment ago is now missing.
  font->Close();
  EXPECT_EQ(font->KerningCount(), 0);
  EXPECT_EQ(font->GetKerning('A', 'V', &value), 1u);
}

}  // namespace
