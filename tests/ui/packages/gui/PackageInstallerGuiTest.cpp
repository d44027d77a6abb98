// The package installer in the real main window with the program's packed trees, skins and
// texts: a file's check mark and the install button pressed at the X server.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "engine/backbone/uihost/UiHost.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "support/ScopedEnvironment.h"
#include "ui/controls/CKV2Control.h"
#include "ui/data/CKV3FileLocationManager.h"
#include "ui/data/UiDataManagers.h"
#include "ui/packages/CKV3InstalledPackages.h"
#include "ui/packages/CKV3PackageFile.h"
#include "ui/packages/CKV3PackageInstallation.h"
#include "ui/packages/CKV3PackageInstaller.h"
#include "ui/packages/CKV3PackageWriter.h"
#include "ui/panes/gui/PackedPaneGuiWorld.h"

namespace packagegui {
namespace {

namespace fs = std::filesystem;
namespace pi = package_installer_ids;

gCString GuiText(const std::string& s) {
  gCString out;
  (void)out.AssignUtf8(s.c_str());
  return out;
}

// The least host the panes need: no transitions, and a release that only reports success.
class GuiHost : public UiHost {
 public:
  uint32_t GetTransitions() const override { return 0; }
  // Deletes nothing, because the panes in these tests are locals on the stack and end with their
  // own scope.
  gCStatus ReleasePane(CKV3UIBaseObject*) override { return kStatusOk; }
};

class Owner : public gCCmdTarget {};

class PackageInstallerGui : public panegui::PackedPaneGui {
 protected:
  // Runs before a test builds its pane, so that the host, the data folder and the string table are
  // in place when packages are installed.
  void InstallTargets() override {
    SetUiHost(&host_);
    root_path_ = temp_.Path();
    // Sends installed packages to root_path_/data inside the temporary folder, which is where the
    // tests look for them.
    data_ = std::make_unique<ScopedEnvVar>("XDG_DATA_HOME", root_path_ + "/data");
    // The folders of the kinds come from the application's own string table.
    gCFile strings;
    const gCFRef bsf(GuiText(std::string(testpaths::kBuiltResources) + "/system.bsf"));
    ASSERT_EQ(strings.OpenExisting(&bsf, FileAccessMode::kRead), 0u);
    ASSERT_EQ(app_->GetStringTable().Load(&strings, 1), 0u);
    (void)strings.Close();  // read only
  }
  // The host pointer is cleared here because host_ is a member of the fixture and goes away with
  // it.
  void RemoveTargets() override {
    data_.reset();
    SetUiHost(nullptr);
  }
  // Writes a package with one group and two one-byte files and returns its path. The checks are
  // EXPECT because gtest's ASSERT macros can't be used in a function that returns a value.
  std::string WriteGarden() {
    CKV3PackageWriter writer;
    writer.SetName(GuiText("Garden"));
    // AddGroup returns the index that AddBytes takes. Kind 1 installs under Content/Stickers, in a
    // folder with the group's name.
    const int32_t g = writer.AddGroup(1, GuiText("Flowers"));
    EXPECT_EQ(writer.AddBytes(g, GuiText("rose.kst"), "R", 1), kStatusOk);
    EXPECT_EQ(writer.AddBytes(g, GuiText("tulip.kst"), "T", 1), kStatusOk);
    const std::string path = root_path_ + "/garden.kpk";
    EXPECT_EQ(writer.Write(GuiText(path)), kStatusOk);
    return path;
  }
  GuiHost host_;
  Owner owner_;
  ScopedTempFolder temp_;
  std::string root_path_;
  std::unique_ptr<ScopedEnvVar> data_;
};

TEST_F(PackageInstallerGui, AFileLeftOutByItsCheckMarkAndTheRestInstalled) {
  CKV3PackageInstaller pane;
  ASSERT_EQ(pane.Create(&owner_, root_, 0), 0u);
  // Open takes the path as an address in an integer, so it needs a named object that is still
  // alive during the call.
  const gCFPath path(GuiText(WriteGarden()));
  ASSERT_EQ(pane.Open(0, 1, reinterpret_cast<uint64_t>(&path), &owner_), 0u);
  ASSERT_TRUE(Shown(pane));
  // One row for the group and one for each file: Flowers at 0, rose.kst at 1, tulip.kst at 2.
  ASSERT_EQ(pane.Rows().Count(), 3);
  CWidget* tulip = pane.Rows()[2];
  CWidget* check = tulip->FindChildById(pi::kFileCheck);
  ASSERT_NE(check, nullptr);
  Click(ScreenPoint(pane, check));
  // User data 4 holds a row's selection, 1 for chosen and 0 for left out. The click arrives
  // through the X server, so the test pumps until the value changes.
  ASSERT_TRUE(PumpUntil([&] { return tulip->GetUserData(4) == 0; }))
      << "the check mark never turned";
  EXPECT_EQ(pane.Rows()[1]->GetUserData(4), 1u);
  EXPECT_EQ(pane.Rows()[0]->GetUserData(4), 1u) << "the group stays selected";

  CKV2Control* install = pane.FindControl(pi::kInstallButton);
  ASSERT_NE(install, nullptr);
  Click(ScreenPoint(pane, install->GetWidget()));
  // The wait must come before the next click: the same button installs on the first press and
  // closes the pane once state 2 is reached.
  ASSERT_TRUE(PumpUntil([&] { return pane.GetState() == 2; })) << "the install button never ran";
  const std::string folder = root_path_ + "/data/Kolvane/Content/Stickers/Flowers";
  EXPECT_TRUE(fs::exists(folder + "/rose.kst"));
  EXPECT_FALSE(fs::exists(folder + "/tulip.kst"));
  // Done closes the pane.
  Click(ScreenPoint(pane, install->GetWidget()));
  EXPECT_TRUE(PumpUntil([&] { return pane.open == 0; })) << "Done never closed the pane";
}

TEST_F(PackageInstallerGui, APressOnAnInstalledPackageShowsItsDetails) {
  // Two packages installed as a person installs them, then listed.
  for (const char* name : {"First", "Second"}) {
    CKV3PackageWriter writer;
    writer.SetName(GuiText(name));
    // The group's name becomes the folder's name, so naming it after the package keeps the two
    // a.kst files apart.
    const int32_t g = writer.AddGroup(1, GuiText(name));
    ASSERT_EQ(writer.AddBytes(g, GuiText("a.kst"), "A", 1), kStatusOk);
    const std::string path = root_path_ + "/" + name + ".kpk";
    ASSERT_EQ(writer.Write(GuiText(path)), kStatusOk);
    CKV3PackageFile package;
    ASSERT_EQ(package.Load(gCFPath(GuiText(path))), kStatusOk);
    CKV3PackageInstallation installation(&package, nullptr);
    ASSERT_EQ(installation.Start(), kStatusOk);
  }
  CKV3FileLocationManager locations;
  GetUiDataManagers().SetFileLocations(&locations);
  CKV3InstalledPackages pane;
  ASSERT_EQ(pane.Create(&owner_, root_, 0), 0u);
  ASSERT_EQ(pane.Open(0, 1, 0, &owner_), 0u);
  ASSERT_TRUE(Shown(pane));
  ASSERT_EQ(pane.GetRowCount(), 2);
  // One row is already shown, marked by 1 in user data 0. Taking the other one, wherever it is
  // listed, makes sure that the press has something to change.
  CWidget* other = pane.GetRow(0)->GetUserData(0) == 1 ? pane.GetRow(1) : pane.GetRow(0);
  ASSERT_EQ(other->GetUserData(0), 0u);
  Click(ScreenPoint(pane, other));
  EXPECT_TRUE(PumpUntil([&] { return other->GetUserData(0) == 1; })) << "the press showed nothing";
  gCString shown;
  if (auto* label = dynamic_cast<CTxWidget*>(pane.GetContentWidget()->FindChildById(129016)))
    label->GetText(shown);
  gCString expected;
  if (auto* label = dynamic_cast<CTxWidget*>(other->FindChildById(129321)))
    label->GetText(expected);
  // The details must carry the pressed row's own label, so the test needn't know which package
  // that was. The std::string copies compare the characters, not the pointers.
  EXPECT_EQ(std::string(shown.ToUtf8().CStr()), std::string(expected.ToUtf8().CStr()));
  (void)pane.Close(0, 1, 0);
  // Clears the shared pointer before the local manager it refers to goes out of scope.
  GetUiDataManagers().SetFileLocations(nullptr);
}

}  // namespace
}  // namespace packagegui
