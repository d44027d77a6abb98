// The package creator in the real main window with the program's packed trees: a group's
// header pressed at the X server folds it, and the first button writes the package, which our
// reader reads back.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "engine/backbone/uihost/UiHost.h"
#include "framework/core/gCMemFile.h"
#include "framework/image/CImage.h"
#include "framework/image/codecs/ImageFiles.h"
#include "platform/headless/HeadlessDialogs.h"
#include "support/ScopedEnvironment.h"
#include "ui/controls/CKV2Control.h"
#include "ui/data/CKV3FileLocationManager.h"
#include "ui/data/UiDataManagers.h"
#include "ui/packages/CKV3PackageCreator.h"
#include "ui/packages/CKV3PackageFile.h"
#include "ui/packages/CKV3PackageFileGroup.h"
#include "ui/panes/gui/PackedPaneGuiWorld.h"

namespace creatorgui {
namespace {

namespace pc = package_creator_ids;

gCString CreatorGuiText(const std::string& s) {
  gCString out;
  (void)out.AssignUtf8(s.c_str());
  return out;
}

class CreatorGuiHost : public UiHost {
 public:
  uint32_t GetTransitions() const override { return 0; }
  gCStatus ReleasePane(CKV3UIBaseObject*) override { return kStatusOk; }
};

class CreatorOwner : public gCCmdTarget {};

class PackageCreatorGui : public panegui::PackedPaneGui {
 protected:
  void InstallTargets() override {
    SetUiHost(&host_);
    root_path_ = temp_.Path();
    data_ = std::make_unique<ScopedEnvVar>("XDG_DATA_HOME", root_path_ + "/data");
    gCFile strings;
    const gCFRef bsf(CreatorGuiText(std::string(testpaths::kBuiltResources) + "/system.bsf"));
    ASSERT_EQ(strings.OpenExisting(&bsf, FileAccessMode::kRead), 0u);
    ASSERT_EQ(app_->GetStringTable().Load(&strings, 1), 0u);
    (void)strings.Close();  // read only
    GetUiDataManagers().SetFileLocations(&locations_);
    plat::SetActiveDialogs(&dialogs_);
  }
  void RemoveTargets() override {
    plat::SetActiveDialogs(nullptr);
    GetUiDataManagers().SetFileLocations(nullptr);
    data_.reset();
    SetUiHost(nullptr);
  }
  CreatorGuiHost host_;
  CreatorOwner owner_;
  ScopedTempFolder temp_;
  std::string root_path_;
  std::unique_ptr<ScopedEnvVar> data_;
  CKV3FileLocationManager locations_;
  plat::HeadlessDialogs dialogs_;
};

TEST_F(PackageCreatorGui, AHeaderPressFoldsItsGroupAndTheFirstButtonWritesThePackage) {
  const std::string leaf = root_path_ + "/leaf.png";
  {
    CImage picture(5, 3);
    gCMemFile png;
    ASSERT_EQ(SaveImageAs(&png, &picture, CreatorGuiText("PNG"), DefaultImageSaveParams),
              kStatusOk);
    std::ofstream(leaf, std::ios::binary) << std::string(
        reinterpret_cast<const char*>(png.GetData()), static_cast<size_t>(png.GetSize()));
  }
  CKV3PackageCreator pane;
  ASSERT_EQ(pane.Create(&owner_, root_, 0), 0u);
  PackageCreatorProject& project = pane.Project();
  project.SetPackageName(CreatorGuiText("Garden"));
  ASSERT_EQ(project.AddGroup(3, CreatorGuiText("Leaves"), 0xFFFFFFFFu), 0);
  ASSERT_EQ(project.AddFile(0, CreatorGuiText(leaf), true), kStatusOk);
  ASSERT_EQ(pane.Open(0, 1, 0, &owner_), 0u);
  ASSERT_TRUE(Shown(pane));
  ASSERT_EQ(pane.RowWidgets().Count(), 2);

  CWidget* header = pane.RowWidgets()[0];
  Click(ScreenPoint(pane, header));
  ASSERT_TRUE(PumpUntil([&] { return project.Rows()[0].collapsed; })) << "the press folded nothing";
  EXPECT_EQ(pane.RowWidgets()[1]->IsVisible(), 0u);

  const std::string target = root_path_ + "/garden.kpk";
  plat::FileDialogAnswer answer;
  answer.chosen = true;
  answer.path = target;
  answer.filterIndex = 1;
  dialogs_.QueueAnswer(answer);
  CKV2Control* write = pane.FindControl(pc::kWriteButton);
  ASSERT_NE(write, nullptr);
  Click(ScreenPoint(pane, write->GetWidget()));
  ASSERT_TRUE(PumpUntil([&] { return std::filesystem::exists(target); }))
      << "the first button wrote nothing";
  CKV3PackageFile package;
  ASSERT_EQ(package.Load(gCFPath(CreatorGuiText(target))), kStatusOk);
  EXPECT_EQ(std::string(package.GetName().ToUtf8().CStr()), "Garden");
  ASSERT_EQ(package.Groups().Count(), 1);
  EXPECT_EQ(package.Groups()[0]->Entries().Count(), 1);
  (void)pane.Close(0, 1, 0);
}

}  // namespace
}  // namespace creatorgui
