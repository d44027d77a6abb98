#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/layers/manager/CLayerManager.h"
#include "framework/core/ImageCodecs.h"
#include "framework/core/gCMemFile.h"
#include "framework/shell/CApp.h"
#include "framework/shell/ResourceWriter.h"
#include "platform/headless/HeadlessBackend.h"

// An application whose string table holds the layer names: group "X", new layer "Layer" and the
// copy word "W".
class NamedLayers : public testing::Test {
 protected:
  void SetUp() override {
    plat::SetActiveBackend(&backend_);
    app_ = std::make_unique<CApp>();
    gCMemFile strings;
    ASSERT_EQ(WriteStringRecord(&strings, kStringNewGroup, gCString(), gCString(u"X")), 0u);
    ASSERT_EQ(WriteStringRecord(&strings, kStringNewLayer, gCString(), gCString(u"Layer")), 0u);
    ASSERT_EQ(WriteStringRecord(&strings, kStringCopyWord, gCString(), gCString(u"W")), 0u);
    ASSERT_EQ(app_->GetStringTable().Load(&strings, 1), 0u);
  }
  void TearDown() override {
    app_.reset();
    plat::SetActiveBackend(nullptr);
    // The application takes the codec tables with it; the other tests of the program need them.
    ASSERT_EQ(EnumerateImageCodecs(), kStatusOk);
  }

  void Name(int32_t index, const char16_t* name) {
    ASSERT_EQ(m_.GetLayer(index)->SetName(gCString(name)), 0u);
  }
  std::u16string NameOf(const gCString& s) { return std::u16string(s.Text()); }

  plat::HeadlessBackend backend_;
  std::unique_ptr<CApp> app_;
  CLayerManager m_;
};
