/*
 * Extends the plain pane world with resources read from disk. Set-up loads the codecs, fonts,
 * index and strings, then passes the fixture's own members by address to the resource and font
 * settings. Those members must stay alive while the settings point at them, so tear-down withdraws
 * the settings before the base class shuts down. In between, a test puts its panes under the root
 * widget and asks for the picture check, which renders the window, copies its pixels and compares
 * them.
 */
#pragma once
// The floating panes' tests over the program's packed trees, skins and strings: a pane world
// with the packed resources and DejaVu Sans installed, and the window's picture against a golden.
#include <gtest/gtest.h>

#include <memory>
#include <string>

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
#include "support/GoldenImage.h"
#include "support/TestPaths.h"
#include "ui/panes/PaneTestSupport.h"

namespace floatingpacked {

inline gCString PackedUtf8(const std::string& utf8) {
  gCString text;
  EXPECT_EQ(text.AssignUtf8(utf8.c_str()), 0u);
  return text;
}

class PackedFloatingWorld : public panetest::PaneWorld {
 public:
  void SetUp() override {
    PaneWorld::SetUp();
    // Registers the codecs only while the decoder list is empty, so a test that finds it filled
    // does not add them again.
    if (DecoderTypes().Count() == 0) {
      InstallImageCodecs();
      ASSERT_EQ(EnumerateImageCodecs(), 0u);
    }
    ASSERT_EQ(InitFontEngine(), 0u);
    gCArray<gCString> fontPaths;
    ASSERT_EQ(fontPaths.Add(PackedUtf8(std::string(testpaths::kDejaVuDir) + "/DejaVuSans.ttf")),
              0u);
    fonts_.reset(SystemFontSource::CreateFromFiles(fontPaths));
    ASSERT_TRUE(fonts_);
    SetSystemFontSource(fonts_.get());
    InstallAppResourceHosts();
    const std::string built = testpaths::kBuiltResources;
    const gCFRef brf(PackedUtf8(built + "/system.brf"));
    // This file stays open for the whole test because the resource set points at it; the strings
    // file below is local and closed once read.
    ASSERT_EQ(file_.OpenExisting(&brf, FileAccessMode::kRead), 0u) << "packed resources missing";
    ASSERT_EQ(LoadResourceIndex(&index_, &file_), 0u);
    const gCFRef bsf(PackedUtf8(built + "/system.bsf"));
    gCFile strings;
    ASSERT_EQ(strings.OpenExisting(&bsf, FileAccessMode::kRead), 0u);
    ASSERT_EQ(strings_.Load(&strings, 1), 0u);
    // One file fills two tables, the fixture's and the application's, so the second load has to
    // start from the beginning again.
    ASSERT_EQ(strings.Rewind(), 0u);
    ASSERT_EQ(app_->GetStringTable().Load(&strings, 1), 0u);
    (void)strings.Close();  // read only
    AppResourceSet set;
    set.systemFile = &file_;
    set.systemIndex = &index_;
    set.pools = pools_;
    set.strings = &strings_;
    SetAppResources(&set);
  }
  void TearDown() override {
    // The pools are emptied first, while the file, index and fonts are still in place.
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
    // The image's stride is in bytes, so it is divided by 4 to step in 32-bit pixels; the view's
    // stride already counts pixels. Each side is indexed with its own.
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
};

}  // namespace floatingpacked
