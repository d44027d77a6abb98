#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "FakeStencilHost.h"
#include "content/stencils/CFrisketWidget.h"
#include "content/stencils/detail/RulerGlyphCache.h"
#include "framework/core/FileTypes.h"
#include "framework/core/ImageCodecs.h"
#include "framework/core/gCMemFile.h"
#include "framework/fonts/SystemFontSource.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/image/codecs/ImageCodecRegistry.h"
#include "framework/shell/AppResourceHosts.h"
#include "framework/shell/AppResources.h"
#include "framework/shell/CResourcePool.h"
#include "framework/shell/FontEngine.h"
#include "framework/shell/ResourceWriter.h"
#include "framework/shell/gCStringTable.h"
#include "platform/headless/HeadlessBackend.h"
#include "support/GoldenImage.h"

namespace {

namespace rulertest {

// The world a ruler draws in: DejaVu Sans named by its file (so pixels never follow the
// machine's fonts), the unit labels in the application's strings, and an end cap pooled under
// its resource id, as the program's resource file would give it.
class RulerDrawTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::SetActiveBackend(&backend_);
    SetLabels(true);
    ASSERT_EQ(InitFontEngine(), 0u);
    SetTextGamma(1.0f);
    gCArray<gCString> paths;
    const std::string file = std::string(testpaths::kDejaVuDir) + "/DejaVuSans.ttf";
    ASSERT_EQ(paths.Add(gCString(std::u16string(file.begin(), file.end()).c_str())), 0u);
    source_.reset(SystemFontSource::CreateFromFiles(paths));
    ASSERT_TRUE(source_);
    SetSystemFontSource(source_.get());
    AppResourceSet set;
    set.pools = pools_;
    set.strings = &strings_;
    SetAppResources(&set);
    InstallAppResourceHosts();
    auto* cap = new CImage(24, 8);
    CImNav nav(cap);
    const uint32_t grey = 0xFF505050u;
    nav.Fill(&grey);
    cap->SetId(124032);
    ASSERT_EQ(pools_[1].Add(cap), kStatusOk);
    InstallImageCodecs();
    if (EncoderTypes().Count() == 0) {
      ASSERT_EQ(EnumerateImageCodecs(), kStatusOk);
    }
    CFrisketWidget::FreeRulerGlyphs();
    host.canvasSize = {800, 600};
    host.viewRect = {0, 0, 800, 600};
  }
  void TearDown() override {
    CFrisketWidget::FreeRulerGlyphs();
    for (CResourcePool& pool : pools_) pool.RemoveAll();
    UninstallAppResourceHosts();
    SetAppResources(nullptr);
    SetSystemFontSource(nullptr);
    plat::SetActiveBackend(nullptr);
  }

  // The unit labels in the application's strings, or empty texts in their place.
  void SetLabels(bool on) {
    gCMemFile file;
    for (auto [id, text] : {std::pair{3000000271u, u"px"}, std::pair{3000000268u, u"in"},
                            std::pair{3000000270u, u"mm"}, std::pair{3000000269u, u"cm"}}) {
      ASSERT_EQ(WriteStringRecord(&file, id, gCString(), gCString(on ? text : u"")), kStatusOk);
    }
    ASSERT_EQ(file.Seek(0), kStatusOk);
    ASSERT_EQ(strings_.Load(&file, 1), kStatusOk);
  }

  std::unique_ptr<CFrisketWidget> Ruler(uint32_t first, uint32_t second, float rotation) {
    auto w = std::make_unique<CFrisketWidget>();
    w->SetManager(&host);
    w->SetKind(FrisketKind::kRuler);
    w->SetUnits(first, second);
    EXPECT_EQ(w->SetRotation(rotation, 0, 0), kStatusOk);
    return w;
  }

  // Places the ruler and draws it into an image of the widget's size.
  std::unique_ptr<CImage> Draw(CFrisketWidget& w) {
    EXPECT_EQ(w.UpdatePlacement(0), kStatusOk);
    const IRect r = w.GetContentBounds();
    auto image = std::make_unique<CImage>();
    EXPECT_EQ(image->Create(r.right - r.left, r.bottom - r.top), kStatusOk);
    w.DrawRuler(*image);
    return image;
  }

  static bool Same(CImage& a, CImage& b) {
    if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight()) return false;
    CImNav na(&a), nb(&b);
    for (int32_t y = 0; y < na.GetHeight(); ++y)
      for (int32_t x = 0; x < na.GetWidth(); ++x)
        if (na.Row(y)[x] != nb.Row(y)[x]) return false;
    return true;
  }

  static std::string Golden(const std::string& name) {
    return std::string(testpaths::kGoldenDir) + "/" + name + ".png";
  }

  FakeStencilHost host;
  plat::HeadlessBackend backend_;
  gCStringTable strings_;
  std::unique_ptr<SystemFontSource> source_;
  CResourcePool pools_[kResourcePoolCount];
};

TEST_F(RulerDrawTest, RulersLookReviewed) {
  struct Row {
    std::string name;
    uint32_t first, second;
    float zoom, rotation;
  };
  const Row rows[] = {
      {"ruler_pixels_inches", 0, 1, 1.0f, 0.0f},
      {"ruler_mm_cm", 2, 3, 1.0f, 0.0f},
      {"ruler_pixels_inches_half", 0, 1, 0.5f, 0.0f},
      {"ruler_mm_cm_half", 2, 3, 0.5f, 0.0f},
      {"ruler_turned", 0, 3, 1.0f, 0.3f},
      {"ruler_past_half_turn", 1, 2, 1.0f, 0.6f},
  };
  for (const Row& row : rows) {
    host.zoom = row.zoom;
    auto w = Ruler(row.first, row.second, row.rotation);
    auto image = Draw(*w);
    EXPECT_TRUE(golden::MatchesGolden(*image, Golden(row.name))) << row.name;
  }
}

TEST_F(RulerDrawTest, TheGlyphCacheHoldsDigitsDotAndTheFourLabels) {
  ASSERT_EQ(CFrisketWidget::BuildRulerGlyphs(), kStatusOk);
  ASSERT_EQ(RulerGlyphCount(), 15);
  // Every glyph is cut to the rows its ink covers: the digits and the dot to the rows all
  // digits share and two more each side, so they keep one baseline.
  const int32_t digitHeight = RulerGlyph(0)->GetHeight();
  EXPECT_GE(digitHeight, 10);
  EXPECT_LE(digitHeight, 14);
  for (int32_t i = 1; i <= 10; ++i) EXPECT_EQ(RulerGlyph(i)->GetHeight(), digitHeight) << i;
  for (int32_t i = 11; i < 15; ++i) {
    EXPECT_GT(RulerGlyph(i)->GetWidth(), RulerGlyph(1)->GetWidth()) << i;
    EXPECT_LE(RulerGlyph(i)->GetHeight(), 14) << i;
  }
  CImage target(200, 40);
  CImNav nav(&target);
  const uint32_t white = 0xFFFFFFFFu;
  nav.Fill(&white);
  // Letters are skipped; the digits and the dot are laid side by side, centred on the point.
  EXPECT_EQ(
      CFrisketWidget::DrawRulerNumber(target, gCString(u"x2.5"), {100, 20}, {1, 0}, 0xFF202020u),
      kStatusOk);
  int32_t left = 200, right = -1;
  for (int32_t y = 0; y < 40; ++y)
    for (int32_t x = 0; x < 200; ++x)
      if (nav.Row(y)[x] != white) {
        left = std::min(left, x);
        right = std::max(right, x);
      }
  ASSERT_GE(right, left);
  EXPECT_NEAR((left + right) / 2.0, 100, 3);
  EXPECT_LT(right - left, 30);
  // Without the cache a number cannot be drawn.
  CFrisketWidget::FreeRulerGlyphs();
  EXPECT_EQ(CFrisketWidget::DrawRulerNumber(target, gCString(u"12"), {100, 20}, {1, 0}, 0),
            kStatusBadParameter);
}

TEST_F(RulerDrawTest, AGlyphDarkensByItsCoverageUprightAndTurned) {
  CImage8 glyph;
  ASSERT_EQ(glyph.Create(4, 2), kStatusOk);
  CImNav8 g(&glyph);
  const uint8_t values[2][4] = {{0, 64, 128, 255}, {255, 255, 0, 0}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) g.Row(y)[x] = values[y][x];
  CImage target(8, 8);
  CImNav nav(&target);
  const uint32_t paper = 0xFFC8C8C8u;
  nav.Fill(&paper);
  // Upright: copied pixel for pixel, each channel c less round(c x coverage / 255).
  CFrisketWidget::DrawRulerGlyph(target, 0, glyph, {4, 4}, {1, 0});
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 4; ++x) {
      const uint32_t c = 200 - (200 * values[y][x] + 127) / 255;
      const uint32_t want = c == 0 ? 0xFF000000u : 0xFF000000u | c << 16 | c << 8 | c;
      EXPECT_EQ(nav.Row(3 + y)[2 + x], want) << x << "," << y;
    }
  }
  EXPECT_EQ(nav.Row(2)[2], paper);
  // A quarter turn lays the glyph's rows along columns: pixel centres meet glyph centres, so
  // the bilinear samples are the glyph's own values.
  nav.Fill(&paper);
  CFrisketWidget::DrawRulerGlyph(target, 0, glyph, {4, 4}, {0, 1});
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 4; ++x) {
      const uint32_t c = 200 - (200 * values[y][x] + 127) / 255;
      // Glyph (x, y) lands at column 4 - y, row 2 + x once turned about the centre.
      EXPECT_EQ(nav.Row(2 + x)[4 - y] & 0xFFu, c) << x << "," << y;
    }
  }
  // Black drawn onto a clear pixel shows as opaque black.
  const uint32_t clear = 0;
  nav.Fill(&clear);
  CFrisketWidget::DrawRulerGlyph(target, 0, glyph, {4, 4}, {1, 0});
  EXPECT_EQ(nav.Row(3)[5], 0xFF000000u);
  EXPECT_EQ(nav.Row(3)[2], 0u);
}

TEST_F(RulerDrawTest, LabelsSecondEdgeAndResolutionAppearOnlyWhereTheyShould) {
  struct Row {
    std::string name;
    float length, scale;
    bool labels;      // long enough (over 90) and wide enough (over 36)
    bool secondEdge;  // at least 50 wide
  };
  const Row rows[] = {
      {"80 long", 80, 1.0f, false, true},
      {"350 long", 350, 1.0f, true, true},
      {"40 wide", 350, 40.0f / 65.0f, true, false},
  };
  for (const Row& row : rows) {
    auto Image = [&](uint32_t second, bool withLabels) {
      SetLabels(withLabels);
      CFrisketWidget::FreeRulerGlyphs();
      auto w = Ruler(0, second, 0.0f);
      w->SetRulerLength(row.length);
      EXPECT_EQ(w->SetScale(row.scale, 0, 0), kStatusOk);
      return Draw(*w);
    };
    auto inches = Image(1, true);
    auto pixels = Image(0, true);
    EXPECT_EQ(!Same(*inches, *pixels), row.secondEdge) << row.name;
    auto bare = Image(1, false);
    EXPECT_EQ(!Same(*inches, *bare), row.labels) << row.name;
  }
  // Unanswered resolution counts as 75 pixels per inch.
  auto AtResolution = [&](double ppi) {
    host.resolution = ppi;
    auto w = Ruler(1, 1, 0.0f);
    return Draw(*w);
  };
  auto unanswered = AtResolution(0);
  auto at75 = AtResolution(75);
  auto at150 = AtResolution(150);
  EXPECT_TRUE(Same(*unanswered, *at75));
  EXPECT_FALSE(Same(*at75, *at150));
}

TEST_F(RulerDrawTest, PreviewFitsTheRulerAndRestoresItsTransform) {
  auto w = Ruler(0, 1, 0.125f);
  w->SetLocation({30.0f, -20.0f});
  ASSERT_EQ(w->UpdatePlacement(0), kStatusOk);
  CImage preview(120, 120);
  w->DrawPreview(preview);
  EXPECT_EQ(w->GetScale(), 1.0f);
  EXPECT_EQ(w->GetLocation(), (FPoint{30.0f, -20.0f}));
  CImNav nav(&preview);
  int32_t left = 120, right = -1, top = 120, bottom = -1;
  for (int32_t y = 0; y < 120; ++y)
    for (int32_t x = 0; x < 120; ++x)
      if ((nav.Row(y)[x] >> 24) >= 128) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  ASSERT_GE(right, left);
  EXPECT_NEAR((left + right) / 2.0, 59.5, 2);
  EXPECT_NEAR((top + bottom) / 2.0, 59.5, 2);
  EXPECT_GE(left, 1);
  EXPECT_LE(right, 118);
  EXPECT_TRUE(golden::MatchesGolden(preview, Golden("ruler_preview")));
}

}  // namespace rulertest

}  // namespace
