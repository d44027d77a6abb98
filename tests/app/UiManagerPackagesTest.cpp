// The UI manager opening the package installer: the command's file dialog, a missing file, a
// file that is no package, the installer already open, and a package dropped on the window.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "app/detail/UserCaseSteps.h"
#include "platform/headless/HeadlessDialogs.h"
#include "support/ScopedEnvironment.h"
#include "tests/app/UiManagerTestWorld.h"
#include "ui/data/CKV3FileLocationManager.h"
#include "ui/packages/CKV3PackageWriter.h"

namespace uimpackagestest {

using uimworld::FakePane;

// Turns a UTF-8 string into the gCString that the writer, the paths and the file references take.
// It goes through c_str(), so text after an embedded NUL would be dropped.
gCString PackagesText(const std::string& s) {
  gCString out;
  (void)out.AssignUtf8(s.c_str());
  return out;
}

// The way back, for comparing box texts as plain strings. The length is passed along, so the text
// needs no terminator, and the temporary from ToUtf8() lives until the returned string has copied
// it.
std::string PackagesUtf8(const std::u16string& text) {
  gCString s;
  (void)s.AssignN(text.data(), static_cast<int64_t>(text.size()));
  return std::string(s.ToUtf8().CStr());
}

class PackagesCommandTest : public uimworld::UiManagerWorld {
 protected:
  void SetUp() override {
    UiManagerWorld::SetUp();
    Register({129000});
    // Three different texts, so the detail line of a box shows which failure was met.
    SetAppString(3000000240u, u"no dialog");
    SetAppString(3000000241u, u"no package");
    SetAppString(3000000242u, u"cannot open");
    package = folder.Path() + "/garden.kpk";
    CKV3PackageWriter writer;
    // AddBytes needs the value AddGroup returns, so the group comes first and Write last. The
    // final 1 is the byte count of "A".
    const int32_t g = writer.AddGroup(1, PackagesText("G"));
    EXPECT_EQ(writer.AddBytes(g, PackagesText("a.kst"), "A", 1), kStatusOk);
    EXPECT_EQ(writer.Write(PackagesText(package)), kStatusOk);
    // Same extension as the real package, so only the content can tell them apart. The temporary
    // stream closes at the end of its statement, which leaves the file complete before a test
    // reads it.
    other = folder.Path() + "/notes.kpk";
    std::ofstream(other) << "not a package at all";
  }
  // The error boxes as "<code's text>\n<detail>".
  std::vector<std::string> Boxes() const {
    std::vector<std::string> out;
    for (const auto& box : boxes.Shown()) out.push_back(PackagesUtf8(box.text));
    return out;
  }
  static std::string Box(gCStatus code, const std::string& detail) {
    return std::string(GetStatusText(code)) + "\n" + detail;
  }
  // Always passes a path. A null one means "ask the user" and is tested separately.
  gCStatus Install(const std::string& path) {
    const gCFPath given(PackagesText(path));
    return manager->InstallPackage(&given);
  }

  ScopedTempFolder folder;
  std::string package, other;
};

TEST_F(PackagesCommandTest, APackageOpensTheInstallerOnce) {
  EXPECT_EQ(Install(package), kStatusOk);
  FakePane* pane = Pane(129000);
  ASSERT_NE(pane, nullptr);
  EXPECT_EQ(pane->opens, 1);
  EXPECT_NE(pane->openParameter, 0u);
  EXPECT_TRUE(Boxes().empty());
  // Already shown: left as it is.
  EXPECT_EQ(Install(package), kStatusOk);
  EXPECT_EQ(pane->opens, 1);
  EXPECT_EQ(pane->closes, 0);
}

TEST_F(PackagesCommandTest, MissingFilesAndOtherFilesAreReported) {
  struct Case {
    std::string path;
    std::string box;
  };
  // Neither half of a box is enough alone: the first two cases share a code and differ in detail,
  // the first and third share the detail and differ in code.
  const Case cases[] = {
      {folder.Path() + "/gone.kpk", Box(kStatusInvalidFile, "cannot open")},
      {other, Box(kStatusInvalidFile, "no package")},
      {folder.Path(), Box(kStatusOpenFailed, "cannot open")},
  };
  for (const Case& c : cases) {
    // Boxes pile up across calls; without this the second case would find two.
    boxes.Clear();
    // The call returns kStatusOk even for a bad file; the failure shows only in the box.
    EXPECT_EQ(Install(c.path), kStatusOk) << c.path;
    EXPECT_EQ(Boxes(), std::vector<std::string>{c.box}) << c.path;
    EXPECT_EQ(Pane(129000), nullptr) << c.path;
  }
}

TEST_F(PackagesCommandTest, TheCommandAsksForTheFileAndACancelDoesNothing) {
  ScopedEnvVar home("HOME", folder.Path());
  plat::HeadlessDialogs dialogs;
  plat::SetActiveDialogs(&dialogs);
  CKV3FileLocationManager locations;
  GetUiDataManagers().SetFileLocations(&locations);
  // No answer has been queued, which counts as a cancel: one request, no box, no pane.
  EXPECT_EQ(manager->InstallPackage(nullptr), kStatusOk);
  EXPECT_EQ(dialogs.Requests().size(), 1u);
  EXPECT_TRUE(Boxes().empty()) << "a cancel is never reported";
  EXPECT_EQ(Pane(129000), nullptr);
  plat::FileDialogAnswer chosen;
  chosen.chosen = true;
  chosen.path = package;
  dialogs.QueueAnswer(chosen);
  EXPECT_EQ(manager->InstallPackage(nullptr), kStatusOk);
  ASSERT_NE(Pane(129000), nullptr);
  EXPECT_EQ(Pane(129000)->opens, 1);
  // Both globals hold plain pointers to locals of this test, so they are cleared before those
  // locals go out of scope.
  GetUiDataManagers().SetFileLocations(nullptr);
  plat::SetActiveDialogs(nullptr);
}

TEST_F(PackagesCommandTest, ADroppedPackageOpensTheInstaller) {
  gCFRef ref(PackagesText(package));
  gCArray<gCFRef*> list;
  ASSERT_EQ(list.Add(&ref), kStatusOk);
  EXPECT_EQ(manager->OpenDroppedFiles(list), kStatusOk);
  ASSERT_NE(Pane(129000), nullptr);
  EXPECT_EQ(Pane(129000)->opens, 1);
  EXPECT_TRUE(manager->commands.empty()) << "no drop dialog, no painting opened";
}

TEST_F(PackagesCommandTest, ThePlayedCommandOpensTheInstallerForItsPath) {
  gCFPath given(PackagesText(package));
  // The qualified name bypasses virtual dispatch, so the handler of CKV3UIManager itself runs
  // whatever the test's manager overrides.
  EXPECT_EQ(manager->CKV3UIManager::HandleScriptCommand(0xB2DFA1C3u, &given, nullptr), 0u);
  ASSERT_NE(Pane(129000), nullptr);
  EXPECT_EQ(Pane(129000)->opens, 1);
  gCFPath other_path(PackagesText(other));
  EXPECT_EQ(manager->CKV3UIManager::HandleScriptCommand(0xB2DFA1C3u, &other_path, nullptr), 0u);
  // A bad file is reported even while the installer is open. Exactly one box also shows that the
  // first command raised none.
  EXPECT_EQ(Boxes(), std::vector<std::string>{Box(kStatusInvalidFile, "no package")});
}

TEST_F(PackagesCommandTest, TheThreeCommandsOpenTheirPanes) {
  Register({129300});
  RegisterPackageCases();
  EXPECT_EQ(manager->CKV3UIManager::HandleUserCommand(0xB2DFA149u, nullptr), 0u);
  ASSERT_NE(Pane(129300), nullptr);
  EXPECT_EQ(Pane(129300)->opens, 1);
  // The creator has no maker yet: the pane that cannot be had is reported.
  EXPECT_EQ(manager->CKV3UIManager::HandleUserCommand(0xB2DFA148u, nullptr), 0u);
  ASSERT_EQ(manager->errors.size(), 1u);
  EXPECT_EQ(manager->errors[0].first, 24u);
  // Without the file locations the command's dialog cannot be shown, which is reported.
  EXPECT_EQ(manager->CKV3UIManager::HandleUserCommand(0xB2DFA147u, nullptr), 0u);
  // The single box shows that the creator's failure above went to the manager's errors and not to
  // a box.
  EXPECT_EQ(Boxes(), std::vector<std::string>{Box(kStatusCreateFailed, "no dialog")});
  EXPECT_EQ(Pane(129000), nullptr);
}

}  // namespace uimpackagestest
