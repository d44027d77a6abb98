#pragma once
// The headless program with its real script manager: the script closed and the file dialogs'
// answers cleared around each test, so no recording or answer reaches the next.

#include <gtest/gtest.h>

#include "HeadlessAppWorld.h"
#include "app/AppScriptHost.h"
#include "engine/backbone/core/CDWXBackbone.h"
#include "platform/headless/HeadlessDialogs.h"
#include "script/recording/CScriptManager.h"

namespace appworld {

class ScriptAppWorld : public HeadlessAppWorld {
 protected:
  void SetUp() override {
    HeadlessAppWorld::SetUp();
    if (HasFatalFailure()) return;
    scripts = dynamic_cast<CScriptManager*>(&engine_->GetScriptManager());
    ASSERT_NE(scripts, nullptr);
    plat::HeadlessFileDialogs().Clear();
  }
  void TearDown() override {
    if (scripts != nullptr) (void)scripts->CloseScript();
    plat::HeadlessFileDialogs().Clear();
    HeadlessAppWorld::TearDown();
  }

  CScriptManager* scripts = nullptr;
  AppScriptInterfaceHost& host = TheAppScriptInterfaceHost();
};

}  // namespace appworld
