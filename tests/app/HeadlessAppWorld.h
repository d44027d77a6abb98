#pragma once
// The real program started headless as its start-up runs it (hooks, instance, start-up), in an
// English interface, with settings, data, cache, home and temporary folders of the test's own.
// The tear-down takes back what the start installed, so the next test's own creation tables and
// user commands start as they were.
#include <gtest/gtest.h>

#include <cstddef>

#include "app/CDWXApp.h"
#include "app/CKV3UIManager.h"
#include "app/InstallHooks.h"
#include "framework/core/gCMessageBox.h"
#include "framework/shell/CWindowBase.h"
#include "platform/headless/HeadlessBackend.h"
#include "support/ScopedEnvironment.h"

namespace appworld {

class EnglishApp final : public CDWXApp {
 public:
  uint32_t GetUserLanguage() override { return 0; }
};

// The program's makers and user commands stay out of the next tests' own creation tables.
inline void TakeBackInstalls() {
  for (size_t slot = 0; slot < kUiManagerSlots; ++slot)
    SetUiManagerMaker(static_cast<UiManagerSlot>(slot), nullptr);
  for (uint32_t id = 0xB2DFA042u; id <= 0xB2DFA16Du; ++id)
    (void)SetUserCommandCase(id, {});  // an id in range: always kStatusOk
}

class HeadlessAppWorld : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::SetActiveBackend(&backend_);
    InstallProgramHooks();
    ASSERT_EQ(app_.InitInstance(), kStatusOk);
    SetMessageBoxHost(&boxes_);
    ASSERT_EQ(app_.StartUp(gCArray<gCString>()), kStatusOk);
    ui_ = app_.GetUiManager();
    engine_ = app_.GetEngine();
    ASSERT_NE(ui_, nullptr);
    ASSERT_NE(engine_, nullptr);
  }
  // What main() installs before the start; a world may add what main() adds after the hooks.
  virtual void InstallProgramHooks() { InstallHooks(); }
  void TearDown() override {
    app_.ShutDownEngine();
    if (CWindowBase* main = GetMainWindow()) main->Destroy();
    SetMessageBoxHost(nullptr);
    plat::SetActiveBackend(nullptr);
    TakeBackInstalls();
  }

  ScopedTempFolder folder_;
  // The quit writes the settings: into folders of this test's own, not the program's.
  ScopedEnvVar data_{"XDG_DATA_HOME", folder_.Path() + "/data"};
  ScopedEnvVar config_{"XDG_CONFIG_HOME", folder_.Path() + "/config"};
  ScopedEnvVar cache_{"XDG_CACHE_HOME", folder_.Path() + "/cache"};
  ScopedEnvVar home_{"HOME", folder_.Path()};
  ScopedEnvVar tmp_{"TMPDIR", folder_.Path()};
  plat::HeadlessBackend backend_;
  gCHeadlessMessageBoxes boxes_;
  EnglishApp app_;
  CKV3UIManager* ui_ = nullptr;
  CDWXBackbone* engine_ = nullptr;
};

}  // namespace appworld
