// The package creator pane: the project's groups and files as rows, a header press folding its
// group, its picture, and the package its first button writes through the save dialog.
#include <algorithm>
#include <memory>

#include "InstallerWorld.h"
#include "framework/image/codecs/ImageFiles.h"
#include "framework/shell/CTextList.h"
#include "platform/headless/HeadlessDialogs.h"
#include "ui/controls/CKV2Control.h"
#include "ui/data/CKV3FileLocationManager.h"
#include "ui/data/UiDataManagers.h"
#include "ui/packages/CKV3PackageCreator.h"
#include "ui/packages/CKV3PackageFile.h"
#include "ui/packages/CKV3PackageFileGroup.h"

namespace pkgtest {
namespace {

namespace pcids = package_creator_ids;

// Drives the creator pane through its own calls and checks what a user would see: visible rows,
// label texts, dialogs asked for and reports raised. The fixture puts a file location manager and
// scripted dialogs into global slots, so they must be in place before a pane opens and are taken
// out again in TearDown. The pane tests write their pictures, open a pane, change its project, and
// queue a dialog answer before the action that consumes it. Fill changes the project directly and
// then calls ShowProject to bring the widgets in line. The last test opens no pane and reads the
// File menu's command list instead.
class PackageCreatorPaneTest : public InstallerWorld {
 protected:
  void SetUp() override {
    InstallerWorld::SetUp();
    commands_.transitions = 0;
    GetUiDataManagers().SetFileLocations(&locations);
    plat::SetActiveDialogs(&dialogs);
  }
  void TearDown() override {
    // Both globals point at members of this fixture, which are destroyed after TearDown, so they
    // are cleared here or they would dangle into the next test.
    plat::SetActiveDialogs(nullptr);
    GetUiDataManagers().SetFileLocations(nullptr);
    InstallerWorld::TearDown();
  }
  std::string Png(const std::string& name, int32_t width) { return WritePng(name, width); }
  std::unique_ptr<CKV3PackageCreator> Open() {
    auto pane = std::make_unique<CKV3PackageCreator>();
    // These are EXPECT and not ASSERT because a fatal assertion returns without a value, which
    // does not compile in a function that returns the pane.
    EXPECT_EQ(pane->Create(&owner_, root_, 0), 0u);
    EXPECT_EQ(pane->Open(0, 1, 0, &owner_), 0u);
    return pane;
  }
  // Two stencil groups, the first with two files.
  void Fill(CKV3PackageCreator& pane) {
    // Write leaf and bark before calling this, since the files are added by path. A failed ASSERT
    // here leaves only this helper, and the calling test goes on.
    PackageCreatorProject& project = pane.Project();
    project.SetPackageName(Text("Garden"));
    project.SetByline(Text("Anna Maker"));
    project.SetDescription(Text("Round and leaf stencils for a garden."));
    ASSERT_EQ(project.AddGroup(3, Text("Leaves"), kNoPackageTool), 0);
    ASSERT_EQ(project.AddGroup(3, Text("Rounds"), kNoPackageTool), 1);
    ASSERT_EQ(project.AddFile(0, Text(leaf), true), kStatusOk);
    ASSERT_EQ(project.AddFile(0, Text(bark), true), kStatusOk);
    // Group positions are row indexes, and they move: after two files joined the first group, the
    // second header went from row 1 to row 3. Looking it up by its id, 1, stays right.
    ASSERT_EQ(project.AddFile(project.FindGroupById(1), Text(leaf), true), kStatusOk);
    pane.ShowProject(1);
  }
  std::vector<std::string> RowTexts(CKV3PackageCreator& pane) {
    std::vector<std::string> out;
    for (CWidget* row : pane.RowWidgets()) {
      // Rows of a folded group may remain in the list as hidden widgets, so only the visible ones
      // count as shown.
      if (row->IsVisible() == 0) continue;
      // A row with a title child is a header. Any other is taken as a file row and indented by two
      // spaces, so that the expected lists tell the two apart.
      CWidget* title = row->FindChildById(pcids::kGroupTitle);
      out.push_back(title != nullptr ? LabelText(title)
                                     : "  " + LabelText(row->FindChildById(pcids::kFileName)));
    }
    return out;
  }
  CKV3FileLocationManager locations;
  plat::HeadlessDialogs dialogs;
  std::string leaf, bark;
};

TEST_F(PackageCreatorPaneTest, RowsShowTheProjectAndAHeaderPressFoldsItsGroup) {
  leaf = Png("leaf.png", 4);
  bark = Png("bark.png", 6);
  auto pane = Open();
  Fill(*pane);
  // The kind's part of the header comes from the string table, so the test does not depend on its
  // wording.
  const std::string stencils = String(109020, 0);
  EXPECT_EQ(RowTexts(*pane),
            (std::vector<std::string>{stencils + " - Leaves", "  leaf.png", "  bark.png",
                                      stencils + " - Rounds", "  leaf.png"}));
  const gCArray<CWidget*>& rows = pane->RowWidgets();
  ASSERT_EQ(rows.Count(), 5);
  // Rows are stacked with a gap of one: a row at y 10 with height 20 puts the next at 31.
  for (int32_t i = 1; i < rows.Count(); ++i)
    EXPECT_EQ(rows[i]->GetPosition().y,
              rows[i - 1]->GetPosition().y + rows[i - 1]->GetHeight() + 1);
  CWidget* content = pane->GetContentWidget();
  EXPECT_EQ(LabelText(content->FindChildById(pcids::kNameLabel)), "Garden");
  EXPECT_TRUE(Matches("creator-two-groups.png"));

  auto* header = dynamic_cast<CKV2Control*>(rows[0]->GetAttachment(0));
  ASSERT_NE(header, nullptr);
  (void)pane->OnControlChanged(header, 0);
  EXPECT_EQ(RowTexts(*pane), (std::vector<std::string>{stencils + " - Leaves",
                                                       stencils + " - Rounds", "  leaf.png"}));
  // The fold is kept in the project's row, not only in the widgets' visibility.
  EXPECT_TRUE(pane->Project().Rows()[0].collapsed);
  // Looked up afresh, so the test does not rely on the first press having kept the same row
  // widgets.
  auto* again = dynamic_cast<CKV2Control*>(pane->RowWidgets()[0]->GetAttachment(0));
  ASSERT_NE(again, nullptr);
  (void)pane->OnControlChanged(again, 0);
  EXPECT_EQ(RowTexts(*pane).size(), 5u);
  (void)pane->Close(0, 1, 0);
}

TEST_F(PackageCreatorPaneTest, TheFirstButtonWritesThePackageTheDialogNames) {
  leaf = Png("leaf.png", 4);
  bark = Png("bark.png", 6);
  auto pane = Open();
  Fill(*pane);
  // Cancelled: nothing written, nothing reported.
  plat::FileDialogAnswer cancel;
  // A default answer has chosen unset, which stands for a cancelled dialog.
  dialogs.QueueAnswer(cancel);
  EXPECT_EQ(pane->Dismiss(pcids::kWriteButton), kStatusOk);
  EXPECT_TRUE(Reports().empty());
  const std::string target = inbox + "/garden.kpk";
  plat::FileDialogAnswer chosen;
  chosen.chosen = true;
  chosen.path = target;
  chosen.filterIndex = 1;
  dialogs.QueueAnswer(chosen);
  ASSERT_EQ(pane->Dismiss(pcids::kWriteButton), kStatusOk);
  ASSERT_EQ(dialogs.Requests().size(), 2u);
  EXPECT_EQ(dialogs.Requests()[1].kind, plat::FileDialogKind::Save);
  CKV3PackageFile package;
  // The package is read back from disk with the package loader, so the checks cover the written
  // file and not the pane's own state.
  ASSERT_EQ(package.Load(gCFPath(Text(target))), kStatusOk);
  EXPECT_EQ(Utf8(package.GetName()), "Garden");
  ASSERT_EQ(package.Groups().Count(), 2);
  EXPECT_EQ(Utf8(package.Groups()[0]->GetName()), "Leaves");
  EXPECT_EQ(package.Groups()[0]->Entries().Count(), 2);
  EXPECT_EQ(package.Groups()[1]->Entries().Count(), 1);
  // A file of the project that is gone writes nothing and is reported.
  std::filesystem::remove(bark);
  dialogs.QueueAnswer(chosen);
  // The earlier write left this file behind. Without removing it, the existence check below would
  // see the old package and fail.
  std::filesystem::remove(target);
  EXPECT_EQ(pane->Dismiss(pcids::kWriteButton), kStatusFileNotFound);
  EXPECT_FALSE(std::filesystem::exists(target));
  // Reports add up over the test, so one in total also shows that the successful write raised
  // none.
  EXPECT_EQ(Reports().size(), 1u);
  (void)pane->Close(0, 1, 0);
}

TEST_F(PackageCreatorPaneTest, ASavedProjectLoadsIntoANewPaneWithTheSameRows) {
  leaf = Png("leaf.png", 4);
  bark = Png("bark.png", 6);
  auto pane = Open();
  Fill(*pane);
  const std::string saved = inbox + "/garden.kpp";
  plat::FileDialogAnswer chosen;
  chosen.chosen = true;
  chosen.path = saved;
  chosen.filterIndex = 1;
  // Without a path the project asks; cancelled answers 2 and the project stays modified.
  dialogs.QueueAnswer(plat::FileDialogAnswer());
  EXPECT_EQ(pane->SaveProjectFile(0), kStatusHandled);
  EXPECT_TRUE(pane->Project().Modified());
  dialogs.QueueAnswer(chosen);
  ASSERT_EQ(pane->SaveProjectFile(0), kStatusOk);
  EXPECT_FALSE(pane->Project().Modified());
  // With its path it asks no more.
  ASSERT_EQ(pane->SaveProjectFile(0), kStatusOk);
  // The two requests are the cancelled and the chosen save. The third save went straight to the
  // known path.
  EXPECT_EQ(dialogs.Requests().size(), 2u);
  const std::vector<std::string> rows = RowTexts(*pane);
  (void)pane->Close(0, 1, 0);

  auto second = Open();
  // The same answer now serves the open dialog, since its path is the file just saved.
  dialogs.QueueAnswer(chosen);
  ASSERT_EQ(second->LoadProjectFile(), kStatusOk);
  EXPECT_EQ(dialogs.Requests().back().kind, plat::FileDialogKind::Open);
  EXPECT_EQ(RowTexts(*second), rows);
  EXPECT_EQ(LabelText(second->GetContentWidget()->FindChildById(pcids::kNameLabel)), "Garden");
  EXPECT_TRUE(Reports().empty());
  (void)second->Close(0, 1, 0);
}

TEST_F(PackageCreatorPaneTest, AChosenFileJoinsTheGroupOrIsRefusedWithItsReason) {
  leaf = Png("leaf.png", 4);
  bark = Png("bark.png", 6);
  const std::string notes = inbox + "/notes.txt";
  std::ofstream(notes) << "plain words";
  auto pane = Open();
  ASSERT_EQ(pane->Project().AddGroup(7, Text("Rough"), kNoPackageTool), 0);
  pane->ShowProject(0);
  struct Case {
    std::string answer;  // empty: cancelled
    // Rows after this step, the group's header included: 2 means the header and one file.
    size_t rows;
    // Reports raised since the test began, not by this step alone.
    size_t reports;
  };
  // The order matters, because all steps act on one pane: the second leaf is a duplicate only
  // because the first was taken. The missing file adds neither a row nor a report, so its counts
  // repeat those of the step before.
  const Case cases[] = {
      {leaf, 2, 0},
      {"", 2, 0},
      {leaf, 2, 1},   // already in the group
      {notes, 2, 2},  // not a paper image
      {inbox + "/gone.png", 2, 2},
      {bark, 3, 2},
  };
  for (const Case& c : cases) {
    plat::FileDialogAnswer answer;
    answer.chosen = !c.answer.empty();
    answer.path = c.answer;
    answer.filterIndex = 1;
    dialogs.QueueAnswer(answer);
    // A refusal also answers kStatusOk here. It shows only in the row and report counts.
    EXPECT_EQ(pane->AddChosenFile(0), kStatusOk) << c.answer;
    EXPECT_EQ(pane->RowWidgets().Count(), static_cast<int32_t>(c.rows)) << c.answer;
    EXPECT_EQ(Reports().size(), c.reports) << c.answer;
  }
  EXPECT_EQ(dialogs.Requests().back().kind, plat::FileDialogKind::Open);
  EXPECT_EQ(pane->AddChosenFile(1), kStatusBadParameter) << "a file row is no group";
  (void)pane->Close(0, 1, 0);
}

}  // namespace
}  // namespace pkgtest

namespace pkgtest {
namespace {

// The program's File menu offers the package commands together, each shown with its own text.
TEST_F(PackageCreatorPaneTest, TheFileMenuOffersThePackageCommands) {
  // The commands' texts are the interface strings, which the program loads after its own.
  gCFile strings;
  const gCFRef bsf(Text(std::string(testpaths::kBuiltResources) + "/Languages/EN/interface.bsf"));
  ASSERT_EQ(strings.OpenExisting(&bsf, FileAccessMode::kRead), kStatusOk);
  ASSERT_EQ(strings_.Load(&strings, 0), kStatusOk);
  (void)strings.Close();  // read only
  std::unique_ptr<CTextList> file(CTextList::CreateFromResource(100000, nullptr, nullptr, nullptr));
  ASSERT_NE(file, nullptr);
  std::vector<uint32_t> values;
  for (int32_t i = 0; i < file->Count(); ++i) values.push_back(file->GetValue(i));
  const auto install = std::find(values.begin(), values.end(), 0xB2DFA147u);
  ASSERT_NE(install, values.end());
  // The distance counts the found entry itself, so 3 means two more follow and the reads at +1 and
  // +2 stay inside the vector.
  ASSERT_GE(std::distance(install, values.end()), 3) << "room for the other two";
  EXPECT_EQ(*(install + 1), 0xB2DFA148u);
  EXPECT_EQ(*(install + 2), 0xB2DFA149u);
  // The vector was filled in list order, so a position in it is also the entry's index in the
  // list.
  const int32_t create = static_cast<int32_t>(install - values.begin()) + 1;
  gCString text;
  file->GetEntryText(&text, create);
  EXPECT_EQ(Utf8(text), "Create Package File");
}

}  // namespace
}  // namespace pkgtest
