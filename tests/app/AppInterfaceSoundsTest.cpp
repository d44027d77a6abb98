// The UI manager owns the interface sounds and their switch: as the interface target it plays
// what a pane asks for while the switch is on, and the engine reads the same switch.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/CDWXApp.h"
#include "app/CKV3UIManager.h"
#include "app/InstallHooks.h"
#include "engine/backbone/core/CDWXBackbone.h"
#include "engine/backbone/core/InterfaceSounds.h"
#include "framework/core/gCCmdTarget.h"
#include "framework/core/gCMemFile.h"
#include "framework/shell/AppResources.h"
#include "framework/shell/CSound.h"
#include "framework/shell/CSoundDevice.h"
#include "framework/shell/ResourceIndex.h"
#include "platform/headless/HeadlessBackend.h"
#include "support/RecordingAudioDevice.h"

namespace appsoundtest {

// Sound n carries 50 x (n + 1) bytes, so a played size names it; sound 3 is missing.
constexpr int32_t kMissingSound = 3;
uint32_t SoundBytes(int32_t n) { return 50u * static_cast<uint32_t>(n + 1); }

class AppInterfaceSoundsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::SetActiveBackend(&backend);
    app = std::make_unique<CDWXApp>();
    InstallHooks();
    ASSERT_EQ(WriteResourceVersion(&file, 3), 0u);
    for (int32_t n = 0; n < kInterfaceSoundCount; ++n) {
      if (n == kMissingSound) continue;
      ASSERT_EQ(shelltest::WriteSoundBlock(&file, kFirstInterfaceSound + static_cast<uint32_t>(n),
                                           SoundBytes(n), static_cast<uint8_t>(n)),
                0u);
    }
    ASSERT_EQ(LoadResourceIndex(&index, &file), 0u);
    // The application's own resource file and sound device, as its start-up would have them.
    AppResourceSet set;
    set.systemFile = &file;
    set.systemIndex = &index;
    SetAppResources(&set);
    SetAppSoundDevice(&device);
  }
  void TearDown() override {
    app->ShutDownEngine();
    SetAppSoundDevice(nullptr);
    SetAppResources(nullptr);
    app.reset();
    plat::SetActiveBackend(nullptr);
  }
  int64_t Ask(uint64_t n) {
    gCCmdTarget pane;
    return pane.ForwardToUI(kMsgPlayInterfaceSound, 0, n);
  }

  plat::HeadlessBackend backend;
  std::unique_ptr<CDWXApp> app;
  gCMemFile file;
  ResourceIndex index;
  std::vector<uint32_t> played;
  CSoundDevice device{std::make_unique<shelltest::RecordingAudioDevice>(&played)};
};

TEST_F(AppInterfaceSoundsTest, APaneAsksAndTheSoundPlays) {
  EXPECT_EQ(GetUICommandTarget(), nullptr);
  ASSERT_EQ(app->StartUp(), kStatusOk);
  ASSERT_NE(app->GetUiManager(), nullptr);
  EXPECT_EQ(GetUICommandTarget(), app->GetUiManager());
  CDWXSound* sounds = app->GetUiManager()->GetInterfaceSounds();
  ASSERT_NE(sounds, nullptr);
  EXPECT_EQ(sounds->Count(), kInterfaceSoundCount);
  EXPECT_EQ(sounds->At(kMissingSound), nullptr);

  std::vector<uint32_t> expected;
  for (int32_t n = 0; n < kInterfaceSoundCount; ++n) {
    EXPECT_EQ(Ask(static_cast<uint64_t>(n)), 0) << "other interface objects hear it too";
    if (n != kMissingSound) expected.push_back(SoundBytes(n));
  }
  EXPECT_EQ(played, expected);
}

TEST_F(AppInterfaceSoundsTest, NoSoundOutsideTheRangeWithTheSwitchOffOrForOtherMessages) {
  ASSERT_EQ(app->StartUp(), kStatusOk);
  EXPECT_EQ(Ask(7), 0);
  EXPECT_EQ(Ask(static_cast<uint64_t>(int64_t{-1})), 0);
  // Another message, even one the engine sends the interface, is not the sounds' to answer.
  gCCmdTarget pane;
  EXPECT_EQ(pane.ForwardToUI(0xFF001096u, 0, 2), 0);
  EXPECT_EQ(pane.ForwardToUINoFlag(0xFF001097u, 0, 2), 0);
  EXPECT_TRUE(played.empty());

  // The switch is the UI manager's, and the engine asks the same one.
  EXPECT_EQ(GetEngineHost()->InterfaceSoundsOn(), 1u) << "on, as a new user has it";
  app->GetUiManager()->SetInterfaceSounds(0);
  EXPECT_EQ(GetEngineHost()->InterfaceSoundsOn(), 0u);
  for (int32_t n = 0; n < kInterfaceSoundCount; ++n) EXPECT_EQ(Ask(static_cast<uint64_t>(n)), 0);
  EXPECT_TRUE(played.empty());
  app->GetUiManager()->SetInterfaceSounds(1);
  EXPECT_EQ(Ask(2), 0);
  EXPECT_EQ(played, std::vector<uint32_t>{SoundBytes(2)});

  // Shutting the engine down takes the interface target back: nothing plays after it.
  app->ShutDownEngine();
  EXPECT_EQ(GetUICommandTarget(), nullptr);
  EXPECT_EQ(app->GetUiManager(), nullptr);
  EXPECT_EQ(Ask(2), 0);
  EXPECT_EQ(played.size(), 1u);
}

}  // namespace appsoundtest
