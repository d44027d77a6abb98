#pragma once
// The stylus panes' tests: an engine whose stylus states are the real manager's, met by a fake
// tablet (a proximity message is what brings a stylus to it), which also answers the current
// tool; and a pane world over the program's packed trees, skins and strings.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/backbone/core/EngineMessages.h"
#include "engine/backbone/core/StylusStates.h"
#include "engine/tools/base/CToolBase.h"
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

namespace stylussupport {

// The engine's side: the current tool, and the stylus states' messages answered by the real
// stylus state manager; what it tells the interface goes to the pane.
class TabletEngine final : public gCCmdTarget, public StylusStateEngine {
 public:
  TabletEngine() : states(*this) {}
  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override {
    if (id == engine_msg::kCurrentTool) {
      if (b != 0) *reinterpret_cast<CToolBase**>(b) = currentTool;
      return 0;
    }
    bool passOn = true;
    const uint32_t answer = HandleStylusStateMessage(states, id, a, b, flag, &passOn);
    if (flag != 0 && id >= kMsgStylusStateArray && id <= kMsgStylusStatesSwitch && ui != nullptr)
      (void)ui->HandleMessage(id, 0, b, 1);  // the change comes back to the interface
    return answer;
  }
  uint32_t CurrentToolId() override { return tool; }
  gCStatus WriteToolSettings(gCStream&) override { return 0; }
  gCStatus ReadToolSettings(gCStream&) override { return 0; }
  void GetColourState(ColourState*) override {}
  gCString ToolPresetName(uint32_t) override { return gCString(u"Presets/Soft Round.kpr"); }
  uint64_t Sender() override { return 0; }
  uint32_t SendToEngine(uint32_t, uint64_t, uint64_t) override { return 0; }
  uint32_t SendToUI(uint32_t id, uint64_t a, uint64_t b) override {
    return ui != nullptr ? static_cast<uint32_t>(ui->HandleMessage(id, a, b, 1)) : 0;
  }
  // A stylus brought to the tablet.
  void Bring(uint64_t key) { ASSERT_EQ(states.SwitchStylusState(key), 0u); }

  CStylusStateManager states;
  gCCmdTarget* ui = nullptr;
  uint32_t tool = 4900;
  CToolBase* currentTool = nullptr;
};

inline gCString StylusUtf8(const std::string& utf8) {
  gCString text;
  EXPECT_EQ(text.AssignUtf8(utf8.c_str()), 0u);
  return text;
}

// The pane world with the packed resources installed, the engine above as its engine.
class PackedStylusWorld : public panetest::PaneWorld {
 public:
  void SetUp() override {
    PaneWorld::SetUp();
    if (DecoderTypes().Count() == 0) {
      InstallImageCodecs();
      ASSERT_EQ(EnumerateImageCodecs(), 0u);
    }
    ASSERT_EQ(InitFontEngine(), 0u);
    gCArray<gCString> fontPaths;
    ASSERT_EQ(fontPaths.Add(StylusUtf8(std::string(testpaths::kDejaVuDir) + "/DejaVuSans.ttf")),
              0u);
    fonts_.reset(SystemFontSource::CreateFromFiles(fontPaths));
    ASSERT_TRUE(fonts_);
    SetSystemFontSource(fonts_.get());
    InstallAppResourceHosts();
    const std::string built = testpaths::kBuiltResources;
    const gCFRef brf(StylusUtf8(built + "/system.brf"));
    ASSERT_EQ(file_.OpenExisting(&brf, FileAccessMode::kRead), 0u) << "packed resources missing";
    ASSERT_EQ(LoadResourceIndex(&index_, &file_), 0u);
    const gCFRef bsf(StylusUtf8(built + "/system.bsf"));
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
    SetEngineCommandTarget(&tablet_);
  }
  void TearDown() override {
    tablet_.ui = nullptr;
    SetEngineCommandTarget(nullptr);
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
  TabletEngine tablet_;
};

}  // namespace stylussupport
