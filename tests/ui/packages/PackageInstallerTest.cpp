// The installer pane on the program's own widgets: rows for groups and files, the selection
// rules, the status line, collapsing, the log lines, the refusals and the installation itself.
#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "InstallerWorld.h"
#include "framework/image/CImage.h"
#include "ui/controls/CKV3PushButton.h"
#include "ui/packages/CKV3PackageFile.h"
#include "ui/packages/CKV3PackageInstallation.h"
#include "ui/packages/CKV3PackageInstaller.h"

namespace pkgtest {
namespace {

namespace pi = package_installer_ids;

// Drives a real installer pane over packages written to disk for each test and reads back what its
// widgets show. Open creates the pane and hands it a path. The tests then act through Click,
// Dismiss or direct calls and compare row state, label texts, positions and files on disk. Garden
// supplies the usual package, whose five rows are Flowers, rose, tulip, Shapes and round, so row
// numbers in the tests follow that order. State is carried on the row widgets themselves, in
// numbered user data slots and attachments.
class PackageInstallerTest : public InstallerWorld {
 protected:
  void SetUp() override {
    InstallerWorld::SetUp();
    // The tests read positions and heights straight after a click, without waiting, so this is set
    // before any pane opens.
    commands_.transitions = 0;
  }
  // The checks here don't stop the test, so the caller gets the pane even if a step failed. The
  // caller owns it.
  std::unique_ptr<CKV3PackageInstaller> Open(const std::string& path) {
    auto pane = std::make_unique<CKV3PackageInstaller>();
    EXPECT_EQ(pane->Create(&owner_, root_, 0), 0u);
    path_ = gCFPath(Text(path));
    // The path travels as an integer holding its address. The result is 0 for a refused or
    // unreadable package too; those cases show only in the pane's state and the reports.
    EXPECT_EQ(pane->Open(0, 1, reinterpret_cast<uint64_t>(&path_), &owner_), 0u);
    return pane;
  }
  // Two sticker groups (two files and one), an empty group, an entry without a path.
  std::string Garden() {
    CKV3PackageWriter writer;
    writer.SetName(Text("Garden"));
    writer.SetDescription(Text("Flowers and leaves for the spring."));
    // The returned index ties files to their group. Kind 1 installs under Stickers and kind 3
    // under Stencils, which the installation test relies on.
    const int32_t a = writer.AddGroup(1, Text("Flowers"));
    const int32_t b = writer.AddGroup(3, Text("Shapes"));
    (void)writer.AddGroup(4, Text("Empty"));
    EXPECT_EQ(writer.AddBytes(a, Text("rose.kst"), "R", 1), kStatusOk);
    EXPECT_EQ(writer.AddBytes(a, Text("tulip.kst"), "T", 1), kStatusOk);
    EXPECT_EQ(writer.AddBytes(b, Text("round.png"), "O", 1), kStatusOk);
    return WritePackage(writer);
  }
  // Slot 4 holds a row's selection flag. Group rows are included, so Garden gives five values, and
  // comparing all of them also catches a click that changes the wrong row.
  static std::vector<uint64_t> Selected(const CKV3PackageInstaller& pane) {
    std::vector<uint64_t> out;
    for (const CWidget* row : pane.Rows()) out.push_back(row->GetUserData(4));
    return out;
  }
  // Slot 0 holds the button that collapses a group, slot 1 the check button. The result is null if
  // the attachment is missing or of another type; Click checks for that.
  CKV2Control* RowButton(CWidget* row, uint32_t slot) {
    return dynamic_cast<CKV2Control*>(row->GetAttachment(slot));
  }
  // Calls the pane's handler directly, with no mouse input. A failed assertion leaves only this
  // helper, so the calling test goes on.
  void Click(CKV3PackageInstaller& pane, CKV2Control* control) {
    ASSERT_NE(control, nullptr);
    (void)pane.OnControlChanged(control, 0);
  }
  // A member, not a local of Open, so the address handed to the pane stays valid for the whole
  // test. A second Open in one test overwrites it.
  gCFPath path_;
};

TEST_F(PackageInstallerTest, OpeningListsGroupsWithFilesAllSelectedAndExpanded) {
  auto pane = Open(Garden());
  ASSERT_NE(pane->GetPackage(), nullptr);
  EXPECT_EQ(pane->GetState(), 0);
  // A reference to the pane's own array, so later checks see the live rows.
  const gCArray<CWidget*>& rows = pane->Rows();
  ASSERT_EQ(rows.Count(), 5) << "two group rows and three file rows; the empty group has none";
  // Slot 0 is 1 for a group row, slot 1 the group's index, slot 2 the file's index within its
  // group, slot 3 the collapsed flag. Tulip is therefore file 1, and the Shapes row is group 1.
  EXPECT_EQ(rows[0]->GetUserData(0), 1u);
  EXPECT_EQ(LabelText(rows[0]->FindChildById(pi::kGroupTitle)), String(109021, 0) + " - Flowers");
  // A row shows the file name without its extension; log lines keep it.
  EXPECT_EQ(LabelText(rows[1]->FindChildById(pi::kFileName)), "rose");
  EXPECT_EQ(rows[2]->GetUserData(2), 1u);
  EXPECT_EQ(rows[3]->GetUserData(1), 1u);
  EXPECT_EQ(Selected(*pane), (std::vector<uint64_t>{1, 1, 1, 1, 1}));
  for (const CWidget* row : rows) {
    EXPECT_EQ(row->IsVisible(), 1u);
    EXPECT_EQ(row->GetUserData(3), 0u);
  }
  // Rows stacked one below the other.
  for (int32_t i = 1; i < rows.Count(); ++i)
    EXPECT_EQ(rows[i]->GetPosition().y,
              rows[i - 1]->GetPosition().y + rows[i - 1]->GetHeight() + 1);
  // Only files count: five selected rows give 3 of 3.
  EXPECT_EQ(Utf8(pane->GetStatusText()), "Selected 3 of 3 files");
  auto* install = dynamic_cast<CKV3PushButton*>(pane->FindControl(pi::kInstallButton));
  ASSERT_NE(install, nullptr);
  EXPECT_EQ(install->IsEnabled(), 1u);
  CWidget* content = pane->GetContentWidget();
  EXPECT_EQ(LabelText(content->FindChildById(pi::kNameLabel)), "Garden");
  // Garden sets no byline, so the second part of the string follows the prefix. A package with a
  // byline shows that there instead.
  EXPECT_EQ(LabelText(content->FindChildById(pi::kBylineLabel)),
            String(3000000565u, 0) + String(3000000565u, 1));
  EXPECT_EQ(content->FindChildById(pi::kPreview)->IsVisible(), 0u) << "no preview";
  EXPECT_EQ(content->FindChildById(pi::kDescriptionBox)->IsVisible(), 1u);
  // With the preview hidden, the info box moves up to the top.
  EXPECT_EQ(content->FindChildById(pi::kInfoBox)->GetPosition().y, 0);
}

TEST_F(PackageInstallerTest, SelectionFollowsTheRules) {
  auto pane = Open(Garden());
  const gCArray<CWidget*>& rows = pane->Rows();
  ASSERT_EQ(rows.Count(), 5);
  struct Step {
    const char* what;
    int32_t row;  // whose check button is clicked
    std::vector<uint64_t> after;
    const char* status;
  };
  // The steps run on one pane and each starts from the state the last one left, so their order
  // matters. A group click goes by the group's own flag, not by its files: in the third step both
  // files are already off but the flag is 1, so the click clears it. In the fourth, tulip turns on
  // and sets its group's flag again.
  const Step steps[] = {
      {"deselect the first file", 1, {1, 0, 1, 1, 1}, "Selected 2 of 3 files"},
      {"deselect the second: the group stays", 2, {1, 0, 0, 1, 1}, "Selected 1 of 3 files"},
      {"toggle the group: all off", 0, {0, 0, 0, 1, 1}, "Selected 1 of 3 files"},
      {"one file of a deselected group selects it", 2, {1, 0, 1, 1, 1}, "Selected 2 of 3 files"},
      {"toggle the group again: all off", 0, {0, 0, 0, 1, 1}, "Selected 1 of 3 files"},
      {"and on", 0, {1, 1, 1, 1, 1}, "Selected 3 of 3 files"},
      {"the single file of a group", 4, {1, 1, 1, 1, 0}, "Selected 2 of 3 files"},
  };
  for (const Step& step : steps) {
    Click(*pane, RowButton(rows[step.row], 1));
    EXPECT_EQ(Selected(*pane), step.after) << step.what;
    EXPECT_EQ(Utf8(pane->GetStatusText()), step.status) << step.what;
  }
  // Neither 7 nor -1 names anything in Garden. Here -1 is refused, whereas ExpandGroup takes it to
  // mean every group.
  EXPECT_EQ(pane->ToggleSelection(7, -1), kStatusBadParameter);
  EXPECT_EQ(pane->ToggleSelection(-1, -1), kStatusBadParameter);
}

// The noun follows the total, not the selected count: 1 of 1 gives "file", while 1 of 3 still
// gives "files".
TEST_F(PackageInstallerTest, StatusSaysFileForOneFileAndFilesForMore) {
  CKV3PackageWriter writer;
  const int32_t g = writer.AddGroup(1, Text("One"));
  ASSERT_EQ(writer.AddBytes(g, Text("only.kst"), "O", 1), kStatusOk);
  auto pane = Open(WritePackage(writer, "one.kpk"));
  EXPECT_EQ(Utf8(pane->GetStatusText()), "Selected 1 of 1 file");
  auto two = Open(Garden());
  // Row 3 is the Shapes group, so the click also drops its single file: 3 - 1 = 2.
  Click(*two, RowButton(two->Rows()[3], 1));
  EXPECT_EQ(Utf8(two->GetStatusText()), "Selected 2 of 3 files");
  // No file at all counts as more than one.
  CKV3PackageWriter empty;
  (void)empty.AddGroup(1, Text("Nothing"));
  auto none = Open(WritePackage(empty, "none.kpk"));
  EXPECT_EQ(Utf8(none->GetStatusText()), "Selected 0 of 0 files");
}

TEST_F(PackageInstallerTest, CollapsingMovesTheRowsBelowUpAndAllScrollsToTheTop) {
  auto pane = Open(Garden());
  const gCArray<CWidget*>& rows = pane->Rows();
  // Taken while everything is expanded, to prove later that expanding restores the exact layout.
  const int32_t fullHeight = pane->GetListContent()->GetHeight();
  const int32_t secondGroupY = rows[3]->GetPosition().y;
  Click(*pane, RowButton(rows[0], 0));
  EXPECT_EQ(rows[0]->GetUserData(3), 1u);
  // Collapsed rows are hidden but stay in the array, so the row numbers below remain valid.
  EXPECT_EQ(rows[1]->IsVisible(), 0u);
  EXPECT_EQ(rows[2]->IsVisible(), 0u);
  // Shapes now sits right under the Flowers row, with the usual gap of 1.
  EXPECT_EQ(rows[3]->GetPosition().y, rows[0]->GetPosition().y + rows[0]->GetHeight() + 1);
  EXPECT_LT(rows[3]->GetPosition().y, secondGroupY);
  EXPECT_LT(pane->GetListContent()->GetHeight(), fullHeight);
  Click(*pane, RowButton(rows[0], 0));
  EXPECT_EQ(rows[0]->GetUserData(3), 0u);
  EXPECT_EQ(rows[3]->GetPosition().y, secondGroupY);
  EXPECT_EQ(pane->GetListContent()->GetHeight(), fullHeight);
  (void)pane->GetListContent()->SetY(-20, 0);
  // -1 addresses all groups and 0 collapses them. The list was moved to -20 just before, so the
  // check for 0 below proves that this call scrolls back to the top.
  pane->ExpandGroup(-1, 0);
  for (const CWidget* row : rows) {
    if (row->GetUserData(0) == 1) {
      EXPECT_EQ(row->GetUserData(3), 1u);
    }
  }
  EXPECT_EQ(pane->GetListContent()->GetPosition().y, 0);
  pane->ExpandGroup(-1, 1);
  EXPECT_EQ(pane->GetListContent()->GetHeight(), fullHeight);
}

TEST_F(PackageInstallerTest, LogLinesOfEachKind) {
  auto pane = Open(Garden());
  CKV3PackageFileGroup* group = pane->GetPackage()->Groups()[0];
  CKV3PackageFileGroupData* entry = group->Entries()[0];
  // Set before any case runs, so the kind 1 case also proves that the detail text is left out
  // there; only kind 2 appends it.
  entry->SetDetailText(Text("why"));
  CWidget* content = pane->GetListContent();
  struct Case {
    uint32_t kind;
    gCBaseObject* object;
    std::string text;  // empty: no line
  };
  // Kinds 0 to 2 need an object and add nothing when it is null; an unknown kind such as 9 adds
  // nothing either. The call still returns kStatusOk in those cases.
  const Case cases[] = {
      {0, group, String(3000000572u, 0) + String(109021, 0) + " - Flowers"},
      {1, entry, String(3000000573u, 0) + "rose.kst"},
      {2, entry, String(3000000573u, 0) + "rose.kst" + String(3000000573u, 1) + "why"},
      {3, nullptr, String(3000000569u, 0)},
      {4, nullptr, String(3000000569u, 0) + String(3000000569u, 1)},
      {0, nullptr, ""},
      {1, nullptr, ""},
      {2, nullptr, ""},
      {9, entry, ""},
  };
  for (const Case& c : cases) {
    // Measured afresh for each case, because the lines of earlier cases stay in the list.
    const int32_t children = content->GetChildCount();
    const int32_t height = content->GetHeight();
    EXPECT_EQ(pane->AddLogLine(c.kind, c.object), kStatusOk);
    if (c.text.empty()) {
      EXPECT_EQ(content->GetChildCount(), children) << c.kind;
      continue;
    }
    ASSERT_EQ(content->GetChildCount(), children + 1) << c.kind;
    // A new line starts where the content used to end, so it is found by its y equalling the old
    // height, whatever its place among the children.
    CWidget* line = nullptr;
    for (int32_t i = 0; i < content->GetChildCount(); ++i)
      if (content->GetChild(i)->GetPosition().y == height) line = content->GetChild(i);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(content->GetHeight(), height + line->GetHeight());
    CWidget* label = line->FindChildById(pi::kLogLabel);
    EXPECT_EQ(LabelText(label), c.text) << c.kind;
    // Lines about a single file are drawn fainter than group and final lines.
    EXPECT_EQ(label->GetOpacity(), c.kind == 1 || c.kind == 2 ? 160u : 255u) << c.kind;
  }
  EXPECT_EQ(pane->Rows().Count(), 5) << "log lines are not rows";
  // Taller than the view: the list shows its bottom.
  for (int i = 0; i < 30; ++i) (void)pane->AddLogLine(3, nullptr);
  // The content's bottom edge meets the view's: with a view of 200 and content of 500, y would be
  // -300.
  EXPECT_EQ(content->GetPosition().y + content->GetHeight(), pane->GetListView()->GetHeight());
}

TEST_F(PackageInstallerTest, InstallingLogsEachGroupAndFileAndFinishes) {
  auto pane = Open(Garden());
  Click(*pane, RowButton(pane->Rows()[2], 1));  // tulip stays out
  // In this state the button installs instead of closing. The work is complete when the call
  // returns, so the state and the files can be checked at once. The same call in state 2 closes
  // the pane.
  EXPECT_EQ(pane->Dismiss(pi::kInstallButton), kStatusOk);
  EXPECT_EQ(pane->GetState(), 2);
  EXPECT_TRUE(std::filesystem::exists(userData + "/Content/Stickers/Flowers/rose.kst"));
  EXPECT_FALSE(std::filesystem::exists(userData + "/Content/Stickers/Flowers/tulip.kst"));
  EXPECT_TRUE(std::filesystem::exists(userData + "/Content/Stencils/Shapes/round.png"));
  // The status line ends with the same text as the final log line.
  EXPECT_EQ(Utf8(pane->GetStatusText()), String(3000000569u, 0));
  // Five rows, then the log: two group lines, two file lines and the final line.
  CWidget* content = pane->GetListContent();
  // The rows remain children beside the log lines. Tulip was deselected and adds no line.
  EXPECT_EQ(content->GetChildCount(), 5 + 5);
  auto* first = dynamic_cast<CKV3PushButton*>(pane->FindControl(pi::kInstallButton));
  auto* second = dynamic_cast<CKV3PushButton*>(pane->FindControl(pi::kSecondButton));
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(first->IsEnabled(), 1u);
  EXPECT_EQ(second->IsEnabled(), 1u);
  // Done closes now.
  EXPECT_EQ(pane->open, 1u);
  (void)pane->Dismiss(pi::kInstallButton);
  EXPECT_EQ(pane->open, 0u);
}

// A maker's paths of other systems: the file rows, the log lines and the record name the files
// as they install, not the maker's folders.
TEST_F(PackageInstallerTest, RowsAndLogLinesNameTheInstalledFile) {
  // Built chunk by chunk so the maker's paths enter the file exactly as written. In a group, chunk
  // 0 is the kind, chunk 1 the name and each chunk 3 a file.
  ChunkBytes group;
  group.U32(0, 3).TextChunk(1, "Shapes");
  // The four entries cover backslashes, colons as separators, a drive letter with no slash, and
  // forward slashes. Each one's content is its expected name in capitals, so a mix-up between
  // files would show.
  group.Nested(3, ChunkBytes::Entry("C:\\Users\\maker\\Documents\\Stencils\\leaf.png", "LEAF"));
  group.Nested(3, ChunkBytes::Entry("HD:Stencils:oak.png", "OAK"));
  group.Nested(3, ChunkBytes::Entry("C:fern.png", "FERN"));
  group.Nested(3, ChunkBytes::Entry("/home/maker/round.png", "ROUND"));
  const std::string path = inbox + "/foreign.kpk";
  // The temporary stream closes at the end of this statement, so the file is complete before Open
  // reads it.
  std::ofstream(path, std::ios::binary) << ChunkBytes::Package().Nested(6, group).data;
  const std::string stencils = userData + "/Content/Stencils/Shapes/";
  // In the order of the entries above; the same index serves the rows, the log and the record.
  const std::vector<std::string> names{"leaf", "oak", "fern", "round"};

  auto pane = Open(path);
  ASSERT_EQ(pane->Rows().Count(), 5);
  for (size_t i = 0; i < names.size(); ++i)
    EXPECT_EQ(LabelText(pane->Rows()[static_cast<int32_t>(i) + 1]->FindChildById(pi::kFileName)),
              names[i]);
  EXPECT_EQ(pane->Dismiss(pi::kInstallButton), kStatusOk);
  EXPECT_EQ(pane->GetState(), 2);
  // The log: the group's line, a line per file, the final line; in the order they came.
  std::vector<std::pair<int32_t, std::string>> log;
  CWidget* content = pane->GetListContent();
  for (int32_t i = 0; i < content->GetChildCount(); ++i)
    if (CWidget* label = content->GetChild(i)->FindChildById(pi::kLogLabel))
      log.emplace_back(content->GetChild(i)->GetPosition().y, LabelText(label));
  std::sort(log.begin(), log.end());
  // Four files plus two gives six: the group's line at 0, files at 1 to 4, the final line at 5.
  ASSERT_EQ(log.size(), names.size() + 2);
  // In the record a group line starts with ">", and the full installed path of each of its files
  // follows.
  std::vector<std::string> record{">" + String(109020, 0) + " - Shapes"};
  for (size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(log[i + 1].second, String(3000000573u, 0) + names[i] + ".png");
    std::ifstream in(stencils + names[i] + ".png", std::ios::binary);
    std::string bytes(std::istreambuf_iterator<char>(in), {});
    std::string upper = names[i];
    // Works only for the letters a to z, which is all these names contain: "leaf" becomes "LEAF".
    for (char& c : upper) c = static_cast<char>(c - 'a' + 'A');
    EXPECT_EQ(bytes, upper);
    record.push_back(stencils + names[i] + ".png");
  }
  EXPECT_EQ(log.back().second, String(3000000569u, 0));
  std::vector<std::string> installed;
  // Directory iteration has no fixed order, hence the sort. Comparing the whole listing also
  // proves that none of the maker's folders were created here.
  for (const auto& item : std::filesystem::directory_iterator(stencils))
    installed.push_back(item.path().filename().string());
  std::sort(installed.begin(), installed.end());
  EXPECT_EQ(installed, (std::vector<std::string>{"fern.png", "leaf.png", "oak.png", "round.png"}));
  // The record the installed list reads.
  gCFile file;
  // The record's file name is the package's identifier text.
  const gCFPath recordPath(
      Text(userData + "/Content/Packages/" + Utf8(pane->GetPackage()->GetIdentifierText())));
  ASSERT_EQ(file.OpenExisting(&recordPath, FileAccessMode::kRead), kStatusOk);
  gCArray<gCString> lines;
  ASSERT_EQ(CKV3PackageFile::ReadInfo(&file, nullptr, nullptr, nullptr, nullptr, &lines),
            kStatusOk);
  (void)file.Close();  // read only
  std::vector<std::string> read;
  for (const gCString& line : lines) read.push_back(Utf8(line));
  EXPECT_EQ(read, record);
}

// The message is handed to the pane directly, with no installation run, so the closing comes from
// code 5 alone.
TEST_F(PackageInstallerTest, CodeFiveClosesThePane) {
  auto pane = Open(Garden());
  EXPECT_EQ(pane->open, 1u);
  (void)pane->HandleMessage(kMsgPackageFinished, reinterpret_cast<uint64_t>(pane->GetPackage()), 5,
                            1);
  EXPECT_EQ(pane->open, 0u);
}

TEST_F(PackageInstallerTest, ANewerFormatIsShownButNotListed) {
  ChunkBytes bytes = ChunkBytes::Package(3);
  bytes.TextChunk(2, "Future");
  ChunkBytes group;
  // A group with a file in it, so the empty list below comes from the refusal and not from a
  // package with nothing to show.
  group.U32(0, 1).TextChunk(1, "G").Nested(3, ChunkBytes::Entry("a.kst", "A"));
  bytes.Nested(6, group);
  const std::string path = inbox + "/future.kpk";
  std::ofstream(path, std::ios::binary) << bytes.data;
  auto pane = Open(path);
  ASSERT_NE(pane->GetPackage(), nullptr);
  EXPECT_EQ(pane->IsRefused(), 1u);
  EXPECT_EQ(pane->Rows().Count(), 0);
  EXPECT_EQ(pane->GetListContent()->GetHeight(), 0);
  EXPECT_EQ(LabelText(pane->GetContentWidget()->FindChildById(pi::kNameLabel)), "Future");
  auto* install = dynamic_cast<CKV3PushButton*>(pane->FindControl(pi::kInstallButton));
  ASSERT_NE(install, nullptr);
  EXPECT_EQ(install->IsEnabled(), 0u);
  const std::vector<std::string> reports = Reports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_NE(reports[0].find(String(3000000768u, 0)), std::string::npos) << reports[0];
  // A refused package leaves the pane open with its name showing, unlike an unreadable one, which
  // closes it.
  EXPECT_EQ(pane->open, 1u);
  (void)pane->Dismiss(pi::kInstallButton);
  // Dismiss was called directly, past the disabled button, and still nothing was installed.
  EXPECT_FALSE(std::filesystem::exists(userData + "/Content/Stickers/G/a.kst"));
}

TEST_F(PackageInstallerTest, AnUnreadablePackageIsReportedAndClosesThePane) {
  const std::string path = inbox + "/broken.kpk";
  // This one chunk is all the file holds.
  std::ofstream(path, std::ios::binary)
      << ChunkBytes().TextChunk(0, "KOLVANE 4 RESOURCE PACKAGE FILE").data;
  auto pane = Open(path);
  EXPECT_EQ(pane->GetPackage(), nullptr);
  const std::vector<std::string> reports = Reports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_NE(reports[0].find(String(3000000574u, 0)), std::string::npos) << reports[0];
  EXPECT_EQ(pane->open, 0u);
}

// Sets a preview and a byline but no description, the reverse of Garden, so each of the three
// takes its other form.
TEST_F(PackageInstallerTest, APreviewIsShownAboveTheTexts) {
  CImage preview(360, 120);
  CKV3PackageWriter writer;
  ASSERT_EQ(writer.SetPreview(&preview), kStatusOk);
  writer.SetByline(Text("Anna"));
  const int32_t g = writer.AddGroup(1, Text("G"));
  ASSERT_EQ(writer.AddBytes(g, Text("a.kst"), "A", 1), kStatusOk);
  auto pane = Open(WritePackage(writer));
  CWidget* content = pane->GetContentWidget();
  CWidget* image = content->FindChildById(pi::kPreview);
  EXPECT_EQ(image->IsVisible(), 1u);
  // The info box starts at the image's bottom edge instead of at 0.
  EXPECT_EQ(content->FindChildById(pi::kInfoBox)->GetPosition().y,
            image->GetPosition().y + image->GetHeight());
  EXPECT_EQ(LabelText(content->FindChildById(pi::kBylineLabel)), String(3000000565u, 0) + "Anna");
  EXPECT_EQ(content->FindChildById(pi::kDescriptionBox)->IsVisible(), 0u);
}

}  // namespace
}  // namespace pkgtest
