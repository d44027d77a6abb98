// The spray variant panel as the program draws it from its packed resources, over the real
// spray tool's default variants: the read-out beside a pip near the left edge (boxes on the
// right) and one near the right edge (boxes on the left).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "SprayPanelSupport.h"
#include "framework/core/gCFile.h"
#include "framework/fonts/SystemFontSource.h"
#include "framework/image/CImage.h"
#include "framework/image/codecs/ImageCodecRegistry.h"
#include "framework/shell/AppResourceHosts.h"
#include "framework/shell/AppResources.h"
#include "framework/shell/CResourcePool.h"
#include "framework/shell/FontEngine.h"
#include "framework/shell/ResourceIndex.h"
#include "framework/shell/gCStringTable.h"
#include "framework/widgets/xform/CXFormWidget.h"
#include "support/GoldenImage.h"
#include "support/TestPaths.h"
#include "ui/panes/PaneTestSupport.h"

namespace sprayvariant {
namespace {

gCString SprayGoldenText(const std::string& utf8) {
  gCString text;
  EXPECT_EQ(text.AssignUtf8(utf8.c_str()), 0u);
  return text;
}

class SprayPanelGoldenTest : public panetest::PaneWorld {
 public:
  void SetUp() override {
    PaneWorld::SetUp();
    if (DecoderTypes().Count() == 0) {
      InstallImageCodecs();
      ASSERT_EQ(EnumerateImageCodecs(), 0u);
    }
    ASSERT_EQ(InitFontEngine(), 0u);
    gCArray<gCString> fontPaths;
    ASSERT_EQ(
        fontPaths.Add(SprayGoldenText(std::string(testpaths::kDejaVuDir) + "/DejaVuSans.ttf")), 0u);
    fonts_.reset(SystemFontSource::CreateFromFiles(fontPaths));
    ASSERT_TRUE(fonts_);
    SetSystemFontSource(fonts_.get());
    InstallAppResourceHosts();
    const std::string built = testpaths::kBuiltResources;
    const gCFRef brf(SprayGoldenText(built + "/system.brf"));
    ASSERT_EQ(file_.OpenExisting(&brf, FileAccessMode::kRead), 0u) << "packed resources missing";
    ASSERT_EQ(LoadResourceIndex(&index_, &file_), 0u);
    const gCFRef bsf(SprayGoldenText(built + "/system.bsf"));
    gCFile strings;
    ASSERT_EQ(strings.OpenExisting(&bsf, FileAccessMode::kRead), 0u);
    ASSERT_EQ(strings_.Load(&strings, 1), 0u);
    ASSERT_EQ(strings.Rewind(), 0u);
    ASSERT_EQ(app_->GetStringTable().Load(&strings, 1), 0u);
    (void)strings.Close();  // read only
    AppResourceSet set;
    set.systemFile = &file_;
    set.systemIndex = &index_;
    set.pools = pools_;
    set.strings = &strings_;
    SetAppResources(&set);
    tool_ = std::make_unique<CStickerGun>();
    ASSERT_EQ(tool_->ResetSettings(0), 0u);
    engine_.tool = tool_.get();
    SetEngineCommandTarget(&engine_);
  }
  void TearDown() override {
    SetEngineCommandTarget(nullptr);
    tool_.reset();
    for (CResourcePool& pool : pools_) pool.RemoveAll();
    SetAppResources(nullptr);
    UninstallAppResourceHosts();
    SetSystemFontSource(nullptr);
    (void)file_.Close();  // read only
    PaneWorld::TearDown();
  }
  ::testing::AssertionResult Matches(const char* file) {
    root_->Invalidate(0);
    if (root_->RenderInvalidArea() != 0) return ::testing::AssertionFailure() << "not drawn";
    root_->ClearInvalidRegion();
    plat::PixelView view;
    if (!root_->GetWindowImage(view)) return ::testing::AssertionFailure() << "no image";
    CImage shot(kWidth, kHeight);
    auto* out = reinterpret_cast<uint32_t*>(shot.GetPixels());
    const int64_t stride = shot.GetStride() / 4;
    for (int32_t y = 0; y < kHeight; ++y)
      for (int32_t x = 0; x < kWidth; ++x) out[y * stride + x] = view.pixels[y * view.stride + x];
    return golden::MatchesGolden(shot, std::string(testpaths::kGoldenDir) + "/" + file);
  }

  std::unique_ptr<SystemFontSource> fonts_;
  gCFile file_;
  ResourceIndex index_;
  gCStringTable strings_;
  CResourcePool pools_[kResourcePoolCount];
  SprayEngine engine_;
  std::unique_ptr<CStickerGun> tool_;
};

TEST_F(SprayPanelGoldenTest, MixedValuesWithTheReadoutOnEitherSide) {
  // Values of every kind: full, partial, negative and none.
  tool_->SetVariantValue(-0.6f, 2, 1);
  tool_->SetVariantValue(0.25f, 3, 4);
  tool_->SetVariantValue(-1.0f, 5, 15);
  tool_->SetVariantValue(0.8f, 8, 14);
  auto panel = std::make_unique<CKV3SprayVariantPanel>();
  panel->destroyWhenClosed = 0;
  ASSERT_EQ(panel->Create(&owner_, root_, 0), 0u);
  ASSERT_NE(panel->GetGrid(), nullptr);
  EXPECT_EQ(panel->GetGrid()->GetChildCount(), kSprayRows * kSprayColumns);
  ASSERT_NE(panel->GetShadingMask(), nullptr);
  ASSERT_EQ(panel->Open(0, 1, 0, &owner_), 0u);
  // Where a first opening over this root puts it: a placement an earlier case of the program
  // left behind must not move the picture.
  ASSERT_EQ(panel->GetTransformWidget()->SetCentre({400.0f, 300.0f}, 1, 0), 0u);
  ASSERT_EQ(panel->ShowReadout(2, 1), 0u);
  EXPECT_EQ(panel->GetReadoutSide(), 0);
  EXPECT_TRUE(Matches("spray_variants_readout_right.png"));
  ASSERT_EQ(panel->ShowReadout(5, 15), 0u);
  EXPECT_EQ(panel->GetReadoutSide(), 1);
  EXPECT_TRUE(Matches("spray_variants_readout_left.png"));
}

}  // namespace
}  // namespace sprayvariant
