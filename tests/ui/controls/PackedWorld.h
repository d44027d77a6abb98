#pragma once
// The controls' world with the resource file and strings the build packed, read as the program
// reads them: the skins, marks and widgets are the program's own.
#include <gtest/gtest.h>

#include <string>

#include "ControlTestSupport.h"
#include "framework/core/ImageCodecs.h"
#include "framework/core/gCFPath.h"
#include "framework/core/gCFile.h"
#include "framework/image/codecs/ImageCodecRegistry.h"
#include "framework/shell/ResourceIndex.h"
#include "framework/textwidgets/CTxEdWidget.h"
#include "framework/widgets/WidgetFactory.h"

namespace controltest {

class PackedControlResources : public ControlWorld {
 public:
  void SetUp() override {
    ControlWorld::SetUp();
    // The skins are PNG files inside the resource file.
    if (DecoderTypes().Count() == 0) {
      InstallImageCodecs();
      ASSERT_EQ(EnumerateImageCodecs(), 0u);
    }
    // Value fields and other edits in the trees are text edit widgets, whose kind the program
    // registers at start.
    if (FindWidgetKind(kTxEdWidgetTypeTag) == nullptr) {
      ASSERT_EQ(RegisterTxEdWidgetKind(), 0u);
    }
    gCString path;
    ASSERT_EQ(path.AssignUtf8((std::string(testpaths::kBuiltResources) + "/system.brf").c_str()),
              0u);
    const gCFRef ref(path);
    ASSERT_EQ(file_.OpenExisting(&ref, FileAccessMode::kRead), 0u) << "packed resources missing";
    ASSERT_EQ(LoadResourceIndex(&index_, &file_), 0u);
    gCString strings;
    ASSERT_EQ(strings.AssignUtf8((std::string(testpaths::kBuiltResources) + "/system.bsf").c_str()),
              0u);
    gCFile stringFile;
    const gCFRef stringRef(strings);
    ASSERT_EQ(stringFile.OpenExisting(&stringRef, FileAccessMode::kRead), 0u);
    ASSERT_EQ(strings_.Load(&stringFile, 1), 0u);
    AppResourceSet set;
    set.systemFile = &file_;
    set.systemIndex = &index_;
    set.pools = pools_;
    set.strings = &strings_;
    SetAppResources(&set);
  }
  void TearDown() override {
    ControlWorld::TearDown();
    (void)file_.Close();  // read only
  }
  gCFile file_;
  ResourceIndex index_;
};

}  // namespace controltest
