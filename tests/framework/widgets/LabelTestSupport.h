#pragma once
// The label tests' world: packed resources installed and a font source of DejaVu Sans alone,
// named by its file, so label pixels never follow the machine's fonts.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "PackedResources.h"
#include "framework/fonts/SystemFontSource.h"
#include "framework/shell/FontEngine.h"
#include "support/TestPaths.h"

namespace widgettest {

class LabelFontWorld : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(InitFontEngine(), 0u);
    SetTextGamma(1.0f);
    gCArray<gCString> paths;
    const std::string file = std::string(testpaths::kDejaVuDir) + "/DejaVuSans.ttf";
    ASSERT_EQ(paths.Add(gCString(std::u16string(file.begin(), file.end()).c_str())), 0u);
    source_.reset(SystemFontSource::CreateFromFiles(paths));
    ASSERT_TRUE(source_);
    SetSystemFontSource(source_.get());
    resources_.Install();
  }
  void TearDown() override {
    for (int32_t i = 0; i < kResourcePoolCount; ++i) resources_.Pools()[i].RemoveAll();
    SetSystemFontSource(nullptr);
  }

  PackedResources resources_;
  std::unique_ptr<SystemFontSource> source_;
};

}  // namespace widgettest
