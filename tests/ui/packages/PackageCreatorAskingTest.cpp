// The package creator's menus, prompts, questions and drops at the pane: a group made from the
// kinds' menu and a typed name, the rows' buttons, the project menu's disabled entries, the close
// and missing-files questions and their answers, files dropped on rows and on the preview.
#include <algorithm>
#include <fstream>
#include <functional>

#include "InstallerWorld.h"
#include "content/stencils/CKV3FrisketManager.h"
#include "content/stencils/StencilUiHost.h"
#include "engine/backbone/uihost/CommandTable.h"
#include "framework/core/gCMemFile.h"
#include "framework/image/codecs/ImageFiles.h"
#include "platform/headless/HeadlessDialogs.h"
#include "ui/controls/CKV2Control.h"
#include "ui/controls/ControlMessages.h"
#include "ui/data/CKV3DropManager.h"
#include "ui/data/CKV3FileLocationManager.h"
#include "ui/data/CKV3MenuManager.h"
#include "ui/data/CKV3ResourceCollection.h"
#include "ui/data/ImageLibraryManagers.h"
#include "ui/data/StencilUiData.h"
#include "ui/data/UiDataManagers.h"
#include "ui/packages/CKV3PackageCreator.h"

namespace pkgtest {
namespace {

namespace askids = package_creator_ids;

// The message by which an answered prompt comes back to the pane. Answer sends it with the prompt
// pane as the first parameter and a pointer to the typed gCString as the second.
constexpr uint32_t kAskPromptMessage = 0xFF00105Fu;
// Key under which a prompt carries who asked for it: 129131 for a new group, 129192 for a rename.
// The pane finds it again in the data of the prompt that is handed back.
constexpr uint32_t kAskWhoKey = 0xB2DFA1EDu;

// Drives a real package creator pane without a screen. Clicks go in as control messages, the menus
// land in `menus`, file dialogs take queued answers from `dialogs`, and prompts and questions are
// recorded in commands_. A recorded one stays open in name only: a test answers it by calling
// Answer or AnswerQuestion, which send the pane the message and data it would get from the real
// dialog.
class PackageCreatorAskingTest : public InstallerWorld {
 protected:
  // The managers and the dialogs must be registered before Open makes a pane, since the pane
  // reaches them through these globals and not through parameters.
  void SetUp() override {
    InstallerWorld::SetUp();
    commands_.transitions = 0;
    GetUiDataManagers().SetFileLocations(&locations);
    GetUiDataManagers().SetMenus(&menus);
    plat::SetActiveDialogs(&dialogs);
  }
  void TearDown() override {
    // The pane goes first, while the managers and dialogs it worked with are still registered. The
    // globals are then cleared because they point at members of this fixture, which die right
    // after TearDown.
    pane_.reset();
    plat::SetActiveDialogs(nullptr);
    GetUiDataManagers().SetMenus(nullptr);
    GetUiDataManagers().SetFileLocations(nullptr);
    InstallerWorld::TearDown();
  }
  // Makes a fresh pane and opens it. A second call destroys the pane before it, so a reference
  // from an earlier Open must not be used afterwards. The checks are EXPECT because ASSERT cannot
  // be used in a function that returns a value.
  CKV3PackageCreator& Open() {
    pane_ = std::make_unique<CKV3PackageCreator>();
    EXPECT_EQ(pane_->Create(&owner_, root_, 0), 0u);
    EXPECT_EQ(pane_->Open(0, 1, 0, &owner_), 0u);
    return *pane_;
  }
  std::string Png(const std::string& name, int32_t width) { return WritePng(name, width); }
  void Click(CKV2Control* control) {
    // ASSERT leaves Click alone, not the test, so a missing control is reported and the test runs
    // on without the click.
    ASSERT_NE(control, nullptr);
    (void)pane_->HandleMessage(control_msg::kClick, reinterpret_cast<uint64_t>(control), 0, 1);
  }
  // The button on a row: 0 the row itself, 1 to 3 a header's remove, add and rename.
  CKV2Control* RowButton(int32_t row, uint32_t slot) {
    // Gives null when the slot holds no control, which Click then reports. The row index is not
    // checked, so the row must exist. Rows are counted as in RowWidgets, headers and files
    // together.
    return dynamic_cast<CKV2Control*>(pane_->RowWidgets()[row]->GetAttachment(slot));
  }
  // Confirms the last prompt with `text`, as the prompt pane hands it back.
  void Answer(const std::string& text) {
    // The prompt is read from the back of the list and not removed, so a test can answer the same
    // prompt several times, as the rename test does.
    ASSERT_FALSE(commands_.prompts.empty());
    CKV3ControlPane prompt;
    for (const CKV4DialogCustomData& item : commands_.prompts.back().data)
      ASSERT_EQ(prompt.CustomData().Add(item), kStatusOk);
    // Lives until the end of the function because the message carries its address, not its text.
    // The prompt pane is turned into its gCCmdTarget base before the cast to an integer, since the
    // integer can no longer adjust the pointer.
    const gCString typed = Text(text);
    (void)pane_->OnPaneMessage(kAskPromptMessage,
                               reinterpret_cast<uint64_t>(static_cast<gCCmdTarget*>(&prompt)),
                               reinterpret_cast<uint64_t>(&typed), 1);
  }
  // Answers the last question with the answer of one of its buttons.
  void AnswerQuestion(int64_t answer) {
    // As with Answer, the question stays recorded, so tests that count questions clear the list
    // themselves.
    ASSERT_FALSE(commands_.questions.empty());
    CKV3ControlPane dialog;
    for (const CKV4DialogCustomData& item : commands_.questions.back().data)
      if (item.key != 0) {
        // Data entries with key 0 are left out here, while Answer copies its entries without
        // looking at the key.
        ASSERT_EQ(dialog.CustomData().Add(item), kStatusOk);
      }
    (void)pane_->OnPaneMessage(kMsgPaneAnswer,
                               reinterpret_cast<uint64_t>(static_cast<gCCmdTarget*>(&dialog)),
                               static_cast<uint64_t>(answer), 1);
  }
  // Reads the list as a user sees it, top to bottom. Hidden rows are skipped, so the files of a
  // folded group drop out. A row with a group title widget is a header; the others are files and
  // get two spaces in front, giving for example "  leaf.png" below its group.
  std::vector<std::string> Titles() {
    std::vector<std::string> out;
    for (CWidget* row : pane_->RowWidgets()) {
      if (row->IsVisible() == 0) continue;
      CWidget* title = row->FindChildById(askids::kGroupTitle);
      out.push_back(title != nullptr ? LabelText(title)
                                     : "  " + LabelText(row->FindChildById(askids::kFileName)));
    }
    return out;
  }
  // Flattens a menu into one string per item so a test can compare the whole menu at once: "-" for
  // a separator, and " (off)" after the label of a disabled item.
  static std::vector<std::string> Labels(const plat::PopupMenu& menu) {
    std::vector<std::string> out;
    for (const plat::PopupMenuItem& item : menu.items)
      out.push_back(item.kind == plat::PopupMenuItem::Kind::Separator
                        ? "-"
                        : item.label + (item.enabled ? "" : " (off)"));
    return out;
  }
  // Queues the answer for the next file dialog, so it must be called before the action that opens
  // one. An empty path stands for a cancelled dialog.
  void Choose(const std::string& path) {
    plat::FileDialogAnswer answer;
    answer.chosen = !path.empty();
    answer.path = path;
    answer.filterIndex = 1;
    dialogs.QueueAnswer(answer);
  }

  CKV3FileLocationManager locations;
  CKV3MenuManager menus;
  plat::HeadlessDialogs dialogs;
  // Declared after the managers and dialogs, so it would also be destroyed before them if TearDown
  // had not already let it go.
  std::unique_ptr<CKV3PackageCreator> pane_;
};

// Follows one group from the button to its row: the button shows the kinds, the chosen kind opens
// a name prompt, and the typed name makes the group. The kind travels inside the prompt's data,
// which is why the tests check kKeyTarget.
TEST_F(PackageCreatorAskingTest, AKindChosenAndANameTypedMakeTheGroup) {
  CKV3PackageCreator& pane = Open();
  Click(pane.FindControl(askids::kAddGroupButton));
  const plat::PopupMenu* kinds = menus.CurrentMenu();
  ASSERT_NE(kinds, nullptr) << "the button shows the kinds";
  ASSERT_EQ(kinds->items.size(), 12u);
  EXPECT_EQ(kinds->items[3].label, String(109020, 0));
  const plat::PopupMenuItem& presets = kinds->items[2];
  ASSERT_EQ(presets.kind, plat::PopupMenuItem::Kind::SubMenu) << "tool presets go by their tool";
  ASSERT_TRUE(presets.subMenu);
  // 17 tools in four blocks.
  ASSERT_EQ(presets.subMenu->items.size(), 20u);
  EXPECT_EQ(presets.subMenu->items[0].label, Utf8(GetCommandName(ToolIdToCommand(4900))));
  EXPECT_EQ(presets.subMenu->items[5].kind, plat::PopupMenuItem::Kind::Separator);
  EXPECT_EQ(presets.subMenu->items[19].label, Utf8(GetCommandName(ToolIdToCommand(4919))));

  // A kind's menu command is the string id of its label: 109020 labels the item at index 3, and
  // the prompt then carries 3 as its target.
  EXPECT_EQ(menus.OnMenuCommand(askids::kKindMenu, 109020, &pane), 0u);
  ASSERT_EQ(commands_.prompts.size(), 1u);
  // A copy, because later prompts are added to the same vector and could move its elements.
  const AskedPrompt asked = commands_.prompts[0];
  EXPECT_EQ(asked.command, 0xB2DFA199u);
  EXPECT_EQ(asked.title, 3000000356u);
  EXPECT_EQ(asked.start, String(3000000530, 0));
  EXPECT_EQ(asked.Value(kAskWhoKey), 129131);
  EXPECT_EQ(asked.Value(askids::kKeyTarget), 3);
  // A kind that is not sorted by tool still sends the tool key, with the value that means no tool.
  EXPECT_EQ(asked.Value(askids::kKeyTool), static_cast<int64_t>(kNoPackageTool));
  struct Case {
    std::string typed;
    size_t prompts;  // after the answer: one more when the prompt opens again
    size_t rows;
  };
  const Case cases[] = {
      {"", 2, 0},        // an empty name asks again
      {"a/../b", 3, 0},  // a name the installer would refuse as a folder asks again
      {"Leaves", 3, 1},
  };
  // One prompt is open at the start. The empty name opens a second and "a/../b" a third; "Leaves"
  // is accepted, so the count stays at 3 and the first row appears. The target is checked each
  // round because a reopened prompt must still know its kind.
  for (const Case& c : cases) {
    Answer(c.typed);
    EXPECT_EQ(commands_.prompts.size(), c.prompts) << c.typed;
    EXPECT_EQ(pane.Project().Rows().size(), c.rows) << c.typed;
    EXPECT_EQ(commands_.prompts.back().Value(askids::kKeyTarget), 3) << c.typed;
  }
  // Two names were turned down but only one report was made: the empty name just asks again,
  // without a message.
  EXPECT_EQ(Reports().size(), 1u) << "the refused name says why";
  EXPECT_EQ(Titles(), std::vector<std::string>{String(109020, 0) + " - Leaves"});

  // A tool twice with names that differ in case: one group.
  for (const char* typed : {"Soft", "soft"}) {
    // A preset's menu command is the tool id, while the prompt and the row hold the command made
    // from it by ToolIdToCommand.
    EXPECT_EQ(menus.OnMenuCommand(askids::kToolMenu, 4916, &pane), 0u);
    EXPECT_EQ(commands_.prompts.back().Value(askids::kKeyTarget), 2);
    EXPECT_EQ(commands_.prompts.back().Value(askids::kKeyTool),
              static_cast<int64_t>(ToolIdToCommand(4916)));
    Answer(typed);
  }
  // One row is the "Leaves" group from before and one the tool's group. "soft" finds the group
  // "Soft" and adds nothing, and the first spelling is kept.
  ASSERT_EQ(pane.Project().Rows().size(), 2u);
  EXPECT_EQ(pane.Project().Rows()[1].tool, ToolIdToCommand(4916));
  EXPECT_EQ(Utf8(pane.Project().Rows()[1].name), "Soft");
  EXPECT_EQ(pane.FindControl(askids::kWriteButton)->IsEnabled(), 1u) << "a row lets it write";
}

// Covers the texts in the pane's header and the renaming of a group. Both use the same prompts,
// but a header text belongs to the project while a rename must find its group again when the
// answer arrives.
TEST_F(PackageCreatorAskingTest, TheHeaderAndTheRowsAskAndApplyTheirTexts) {
  CKV3PackageCreator& pane = Open();
  EXPECT_EQ(pane.FindControl(askids::kWriteButton)->IsEnabled(), 0u) << "nothing to write";
  // Dismissing with the write button's id is the path that does not go through the button, so the
  // greyed state alone would not stop it. The call succeeds and yet opens no dialog.
  EXPECT_EQ(pane.Dismiss(askids::kWriteButton), kStatusOk) << "Enter with the button greyed";
  EXPECT_TRUE(dialogs.Requests().empty()) << "no package is asked for";
  CWidget* content = pane.GetContentWidget();
  EXPECT_EQ(LabelText(content->FindChildById(askids::kNameLabel)), String(3000000575, 0));
  EXPECT_EQ(LabelText(content->FindChildById(askids::kBylineLabel)), String(3000000576, 0));
  // `control` is what gets clicked and `label` where the text shows up afterwards. They differ for
  // the description, where the click goes to the box and the text appears in its label.
  struct Case {
    uint32_t control;
    uint32_t command;
    uint32_t title;
    std::string start;
    int32_t limit;
    std::string typed;
    uint32_t label;
    std::string shown;
  };
  const Case cases[] = {
      {askids::kNameLabel, 0xB2DFA199u, 3000000578u, String(3000000530, 0), -1, "Garden",
       askids::kNameLabel, "Garden"},
      {askids::kBylineLabel, 0xB2DFA199u, 3000000577u, String(3000000565, 1), -1, "Anna",
       askids::kBylineLabel, String(3000000565, 0) + "Anna"},
      {askids::kDescriptionBox, 0xB2DFA19Au, 3000000579u, String(3000000580, 0), 250,
       "Leaf stencils.", askids::kDescriptionLabel, "Leaf stencils."},
  };
  // The reference into the recorded prompts is read completely before Answer runs, because an
  // answer may add a prompt and move the vector's elements.
  for (const Case& c : cases) {
    Click(pane.FindControl(c.control));
    ASSERT_FALSE(commands_.prompts.empty()) << c.typed;
    const AskedPrompt& asked = commands_.prompts.back();
    EXPECT_EQ(asked.command, c.command) << c.typed;
    EXPECT_EQ(asked.title, c.title) << c.typed;
    EXPECT_EQ(asked.start, c.start) << c.typed;
    EXPECT_EQ(asked.limit, c.limit) << c.typed;
    Answer(c.typed);
    EXPECT_EQ(LabelText(content->FindChildById(c.label)), c.shown) << c.typed;
  }
  // The project holds the bare name. The words in front of it, which the label showed above, are
  // added only for display.
  EXPECT_EQ(Utf8(pane.Project().Byline()), "Anna");
  EXPECT_EQ(content->FindChildById(askids::kDescriptionPlaceholder)->IsVisible(), 0u);
  // Asked again, each field starts with what it holds.
  Click(pane.FindControl(askids::kNameLabel));
  // The prompt began with the default text the first time; now that a name is set, it begins with
  // that name.
  EXPECT_EQ(commands_.prompts.back().start, "Garden");

  // AddGroup returns the row of the group, which the tests use directly as an index for RowButton
  // and Rows.
  ASSERT_EQ(pane.AddGroup(3, Text("Leaves"), 0, kNoPackageTool), 0);
  ASSERT_EQ(pane.AddGroup(3, Text("Rounds"), 0, kNoPackageTool), 1);
  Click(RowButton(1, 3));
  const AskedPrompt rename = commands_.prompts.back();
  EXPECT_EQ(rename.Value(kAskWhoKey), 129192);
  EXPECT_EQ(rename.start, "Rounds");
  // The prompt names the group by its id and not by its row, so rows that move or go while the
  // prompt is open cannot lead the answer to a different group.
  EXPECT_EQ(rename.Value(askids::kKeyTarget), pane.Project().Rows()[1].groupId);
  Answer("leaves");  // the other group's name in another case
  EXPECT_EQ(Reports().size(), 1u);
  // The comparison with other group names ignores case, so "leaves" collides with "Leaves". The
  // old name stays and a report says so.
  EXPECT_EQ(Utf8(pane.Project().Rows()[1].name), "Rounds");
  Answer("");
  // An empty answer to a rename sets the default name, whereas an empty name for a new group asks
  // again.
  EXPECT_EQ(Utf8(pane.Project().Rows()[1].name), String(3000000530, 0));
  EXPECT_EQ(Titles()[1], String(109020, 0) + " - " + String(3000000530, 0));
  // A prompt without its asker, and a rename whose group is gone, change nothing.
  CKV3ControlPane stranger;
  // The stranger's custom data is empty, so the pane finds no asker in it and cannot tell what the
  // text is for.
  const gCString typed = Text("Other");
  (void)pane.OnPaneMessage(kAskPromptMessage,
                           reinterpret_cast<uint64_t>(static_cast<gCCmdTarget*>(&stranger)),
                           reinterpret_cast<uint64_t>(&typed), 1);
  Click(RowButton(1, 3));
  Click(RowButton(1, 1));  // removes the group being renamed
  // Removing the group opened no new prompt, so this answers the rename. Its data still holds the
  // removed group's id, which no row has any more, and the text must not land on the remaining
  // group.
  Answer("Other");
  EXPECT_EQ(Titles(), std::vector<std::string>{String(109020, 0) + " - Leaves"});
}

// Walks through the row buttons on a list of two groups. Row numbers shift with each step, so the
// indices below refer to the list as the last step left it.
TEST_F(PackageCreatorAskingTest, RowButtonsRemoveAndAddAndAClickToggles) {
  const std::string leaf = Png("leaf.png", 4), bark = Png("bark.png", 6);
  CKV3PackageCreator& pane = Open();
  ASSERT_EQ(pane.AddGroup(3, Text("Leaves"), 0, kNoPackageTool), 0);
  ASSERT_EQ(pane.AddGroup(7, Text("Rough"), 0, kNoPackageTool), 1);
  ASSERT_EQ(pane.Project().AddFile(0, Text(leaf), true), kStatusOk);
  ASSERT_EQ(pane.Project().AddFile(0, Text(bark), true), kStatusOk);
  // The files were added straight to the project, past the pane, so the row widgets must be
  // rebuilt before a button can be clicked. The rows are then: 0 Leaves, 1 leaf.png, 2 bark.png, 3
  // Rough.
  pane.ShowProject(0);
  // The add button: a file from disk, no library for stencils yet.
  Click(RowButton(3, 2));
  const plat::PopupMenu* add = menus.CurrentMenu();
  ASSERT_NE(add, nullptr);
  EXPECT_EQ(Labels(*add), std::vector<std::string>{String(3000000582, 0)});
  // The same picture is already in "Leaves". It may join "Rough" as well, so the list ends with a
  // second leaf.png.
  Choose(leaf);
  EXPECT_EQ(menus.OnMenuCommand(askids::kAddMenu, askids::kAddFileEntry, &pane), 0u);
  EXPECT_EQ(Titles(),
            (std::vector<std::string>{String(109020, 0) + " - Leaves", "  leaf.png", "  bark.png",
                                      String(124500, 0) + " - Rough", "  leaf.png"}));
  // A click on a header folds it, a second one opens it again.
  Click(RowButton(0, 0));
  // Five rows less the two files of "Leaves", which are hidden but stay in the project, as the
  // second click shows.
  EXPECT_EQ(Titles().size(), 3u);
  Click(RowButton(0, 0));
  EXPECT_EQ(Titles().size(), 5u);
  // A file row's button removes that file, a header's its group.
  Click(RowButton(2, 0));
  // Row 2 is bark.png, which leaves both headers and a leaf.png under each.
  EXPECT_EQ(Titles().size(), 4u);
  Click(RowButton(0, 1));
  EXPECT_EQ(Titles(), (std::vector<std::string>{String(124500, 0) + " - Rough", "  leaf.png"}));
  EXPECT_TRUE(pane.Project().Modified());
  // The rows of the rebuild before are gone; the list holds the live ones and the last ones.
  EXPECT_EQ(pane.GetContentWidget()->FindChildById(askids::kListContent)->GetChildCount(), 2 + 4);
}

// Runs one pane through a chain of states and opens the project menu after each. The steps build
// on each other, so their order matters: loading, for instance, reads the file that the save step
// wrote.
TEST_F(PackageCreatorAskingTest, TheProjectMenuDisablesWhatCannotRun) {
  CKV3PackageCreator& pane = Open();
  const std::string saved = inbox + "/p.kpp";
  struct Step {
    const char* what;
    std::function<void()> act;
    // Compared as a whole list, so the entries must stand in the order in which the pane collects
    // them.
    std::vector<uint32_t> disabled;
  };
  const uint32_t expand = askids::kExpandAll, collapse = askids::kCollapseAll,
                 save = askids::kSaveProject, saveAs = askids::kSaveProjectAs,
                 clear = askids::kClearProject;
  // Expand and collapse need a group, and clearing and saving under a new name need some content.
  // Plain saving also needs unsaved changes, so it is the one entry that is off right after a save
  // or a load.
  const Step steps[] = {
      {"empty", [] {}, {expand, collapse, save, saveAs, clear}},
      {"a name", [&] { pane.SetPackageName(Text("Garden"), 1, 0); }, {expand, collapse}},
      {"a group", [&] { (void)pane.AddGroup(4, Text("Warm"), 0, kNoPackageTool); }, {}},
      {"saved",
       [&] {
         // The project has no file yet, so this first save opens the dialog and takes the path
         // from here.
         Choose(saved);
         EXPECT_EQ(menus.OnMenuCommand(askids::kProjectMenu, save, &pane), 0u);
       },
       {save}},
      {"cleared",
       [&] { EXPECT_EQ(menus.OnMenuCommand(askids::kProjectMenu, clear, &pane), 0u); },
       {expand, collapse, save, saveAs, clear}},
      {"loaded",
       [&] {
         Choose(saved);
         EXPECT_EQ(menus.OnMenuCommand(askids::kProjectMenu, askids::kLoadProject, &pane), 0u);
       },
       {save}},
  };
  for (const Step& step : steps) {
    step.act();
    // The click builds the menu anew, which is when the disabled entries are worked out; reading
    // them before it would show the state of the step before.
    Click(pane.FindControl(askids::kProjectMenuButton));
    std::vector<uint32_t> off(pane.DisabledProjectEntries().begin(),
                              pane.DisabledProjectEntries().end());
    EXPECT_EQ(off, step.disabled) << step.what;
    ASSERT_NE(menus.CurrentMenu(), nullptr);
    EXPECT_EQ(menus.CurrentMenu()->items.size(), 8u) << step.what;
    // Item 3 is the save entry. This checks the menu itself, so the list of disabled entries
    // cannot be right while the shown menu ignores it.
    EXPECT_EQ(menus.CurrentMenu()->items[3].enabled,
              std::find(step.disabled.begin(), step.disabled.end(), save) == step.disabled.end())
        << step.what;
  }
  // The clear step emptied the project, so the group and the name can only have come back from the
  // saved file.
  EXPECT_EQ(Titles(), std::vector<std::string>{String(109036, 0) + " - Warm"});
  EXPECT_EQ(Utf8(pane.Project().PackageName()), "Garden");
  // Collapse and expand all.
  ASSERT_EQ(pane.Project().AddFile(0, Text(Png("a.png", 2)), false), kStatusHandled)
      << "a picture is no swatch file";
  // The picture was turned down, so the group has no files here. Folding still works and is kept
  // as a flag on the header row.
  EXPECT_EQ(menus.OnMenuCommand(askids::kProjectMenu, collapse, &pane), 0u);
  EXPECT_TRUE(pane.Project().Rows()[0].collapsed);
  EXPECT_EQ(menus.OnMenuCommand(askids::kProjectMenu, expand, &pane), 0u);
  EXPECT_FALSE(pane.Project().Rows()[0].collapsed);
}

// Dismissing a changed project puts the close on hold until the question is answered. Answer 0
// closes without saving, 1 saves first and closes only if that worked, and 2 goes back to the
// pane.
TEST_F(PackageCreatorAskingTest, ClosingWithChangesAsksWhetherToSave) {
  const std::string saved = inbox + "/garden.kpp";
  struct Case {
    const char* what;
    int64_t answer;
    std::string dialog;  // the save dialog's answer; empty: cancelled
    bool open;           // the pane afterwards
    bool modified;
  };
  // A save that is cancelled or fails must leave the pane open with its changes still marked, or
  // they would be lost. "Don't save" closes the pane but does not clear the mark.
  const Case cases[] = {
      {"don't save", 0, "", false, true},
      {"save, cancelled", 1, "", true, true},
      {"save into a folder that cannot hold it", 1, inbox + "/none/x.kpp", true, true},
      {"save", 1, saved, false, false},
      {"cancel", 2, "", true, true},
  };
  for (const Case& c : cases) {
    CKV3PackageCreator& pane = Open();
    pane.SetPackageName(Text("Garden"), 1, 0);
    // The list still holds the question of the case before; without clearing it the count of one
    // below would fail.
    commands_.questions.clear();
    EXPECT_EQ(pane.Dismiss(askids::kDoneButton), kStatusOk) << c.what;
    ASSERT_EQ(commands_.questions.size(), 1u) << c.what;
    const AskedPrompt& asked = commands_.questions[0];
    EXPECT_EQ(asked.title, askids::kSaveProject) << c.what;
    // The id of the save entry is also the id of the question's strings, with the text at index 1.
    EXPECT_EQ(asked.start, String(askids::kSaveProject, 1)) << c.what;
    EXPECT_EQ(pane.open, 1u) << "the question comes first: " << c.what;
    // Only the save answer opens a dialog. Queued for the other cases, the answer would stay in
    // the queue and be taken by a later one.
    if (c.answer == 1) Choose(c.dialog);
    AnswerQuestion(c.answer);
    EXPECT_EQ(pane.open, c.open ? 1u : 0u) << c.what;
    EXPECT_EQ(pane.Project().Modified(), c.modified) << c.what;
    // The cases that keep the pane open close it here, before the next round's Open replaces it.
    if (pane.open != 0) (void)pane.Close(0, 1, 0);
  }
  EXPECT_TRUE(std::filesystem::exists(saved));
  // Nothing to save: no question.
  CKV3PackageCreator& pane = Open();
  commands_.questions.clear();
  EXPECT_EQ(pane.Dismiss(askids::kDoneButton), kStatusOk);
  EXPECT_TRUE(commands_.questions.empty());
  EXPECT_EQ(pane.open, 0u);
}

// Seven and eight missing files lie on either side of the question's limit: it names seven paths
// at most, while the written list holds every one.
TEST_F(PackageCreatorAskingTest, MissingFilesAreListedAndWrittenToAList) {
  for (const int32_t missing : {7, 8}) {
    CKV3PackageCreator& pane = Open();
    ASSERT_EQ(pane.AddGroup(3, Text("Gone"), 0, kNoPackageTool), 0);
    std::vector<std::string> paths;
    for (int32_t i = 0; i < missing; ++i) {
      // The files have to exist while they are added to the group. They are deleted only after the
      // project is saved, so the project file names paths that are gone when it is loaded.
      paths.push_back(Png("gone" + std::to_string(i) + ".png", 2));
      ASSERT_EQ(pane.Project().AddFile(0, Text(paths.back()), false), kStatusOk);
    }
    const std::string saved = inbox + "/gone.kpp";
    ASSERT_EQ(pane.Project().SaveProject(Text(saved)), kStatusOk);
    for (const std::string& path : paths) std::filesystem::remove(path);
    commands_.questions.clear();
    Choose(saved);
    ASSERT_EQ(pane.LoadProjectFile(), kStatusOk);
    ASSERT_EQ(commands_.questions.size(), 1u);
    const AskedPrompt asked = commands_.questions[0];
    EXPECT_EQ(asked.title, askids::kMissingQuestion);
    std::string expected = String(3000000596, 0) + "\n";
    // With eight missing the question reads the same as with seven: the eighth path is left out.
    for (int32_t i = 0; i < 7; ++i) expected += "\n" + paths[static_cast<size_t>(i)];
    expected += "\n\n" + String(3000000596, 1) + "\n\n" + String(3000000596, 2);
    EXPECT_EQ(asked.start, expected) << missing;
    // The answer other than the list's writes nothing; the list's asks where.
    const std::string list = inbox + "/missing.txt";
    AnswerQuestion(1);
    EXPECT_FALSE(std::filesystem::exists(list));
    // Puts the question back at the end of the record, so that AnswerQuestion takes its data once
    // more for the second answer.
    commands_.questions.push_back(asked);
    Choose(list);
    AnswerQuestion(0);
    std::ifstream in(list, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string text;
    // The list is written with two bytes per character, low byte first. Keeping the first byte of
    // each pair is enough for plain ASCII text, and a byte order mark would show up as an extra
    // character at the front.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) text += bytes[i];
    std::string lines = String(3000000596, 0) + "\r\n";
    for (const std::string& path : paths) lines += path + "\r\n";
    EXPECT_EQ(text, lines) << missing;
    // The next round first checks that no list exists, so this one must not be left behind.
    std::filesystem::remove(list);
    (void)pane.Close(0, 1, 0);
  }
}

// Drops reach the pane as a message with an event that names the paths and the widget under the
// pointer. The same event is reused for four drops, so `handled` is set back to 0 before each
// further one.
TEST_F(PackageCreatorAskingTest, DroppedFilesJoinTheRowsGroupAndThePreviewTakesTheFirst) {
  const std::string leaf = Png("leaf.png", 4), bark = Png("bark.png", 6),
                    wide = Png("wide.png", 40);
  const std::string notes = inbox + "/notes.txt";
  std::ofstream(notes) << "plain words";
  CKV3DropManager drops;
  // Must come before Open, since the pane signs up as a listener when it opens.
  GetUiDataManagers().SetDrops(&drops);
  // Clears the global even when an ASSERT ends the test early. It is declared after `drops` and
  // therefore runs before the manager is destroyed.
  struct Restore {
    ~Restore() { GetUiDataManagers().SetDrops(nullptr); }
  } restore;
  CKV3PackageCreator& pane = Open();
  EXPECT_EQ(drops.Listeners().Count(), 1) << "listening while open";
  ASSERT_EQ(pane.AddGroup(3, Text("Leaves"), 0, kNoPackageTool), 0);
  ASSERT_EQ(pane.Project().AddFile(0, Text(leaf), false), kStatusOk);
  pane.ShowProject(0);
  // The path array holds bare pointers, so this vector keeps the file references alive for as long
  // as the event is used.
  std::vector<std::unique_ptr<gCFRef>> owned;
  gCArray<gCFRef*> paths;
  for (const std::string& path : {bark, wide, notes}) {
    owned.push_back(std::make_unique<gCFRef>(Text(path)));
    ASSERT_EQ(paths.Add(owned.back().get()), kStatusOk);
  }
  CKV3DropManagerEvent event;
  event.paths = &paths;
  // The target is the name label inside the file row and not the row itself, so the pane has to
  // work its way up to the row and from there to its group.
  event.target = pane.RowWidgets()[1]->FindChildById(askids::kFileName);
  (void)pane.OnPaneMessage(kMsgFilesDropped, 0, reinterpret_cast<uint64_t>(&event), 1);
  EXPECT_EQ(event.handled, 1u);
  EXPECT_EQ(Titles(), (std::vector<std::string>{String(109020, 0) + " - Leaves", "  leaf.png",
                                                "  bark.png", "  wide.png"}));
  EXPECT_EQ(Reports().size(), 1u) << "the text file is refused, once";
  // On the preview only the first counts: a picture becomes the preview at its size.
  std::swap(paths[0], paths[1]);
  // The swap has put wide.png first and bark.png second.
  event.handled = 0;
  event.target = pane.GetContentWidget()->FindChildById(askids::kPreview);
  (void)pane.OnPaneMessage(kMsgFilesDropped, 0, reinterpret_cast<uint64_t>(&event), 1);
  ASSERT_NE(pane.Project().Preview(), nullptr);
  // The picture is 40 wide in its file; the preview is scaled to the width of the widget it was
  // dropped on.
  EXPECT_EQ(pane.Project().Preview()->GetWidth(), event.target->GetWidth());
  // A text file on the preview, or a drop outside the pane, changes nothing.
  std::swap(paths[0], paths[2]);
  event.handled = 0;
  (void)pane.OnPaneMessage(kMsgFilesDropped, 0, reinterpret_cast<uint64_t>(&event), 1);
  // The swap has put notes.txt first. The drop still counts as handled because it hit the preview,
  // but nothing is said: the one report is that of the earlier drop.
  EXPECT_EQ(event.handled, 1u);
  EXPECT_EQ(Reports().size(), 1u);
  event.handled = 0;
  event.target = root_;
  (void)pane.OnPaneMessage(kMsgFilesDropped, 0, reinterpret_cast<uint64_t>(&event), 1);
  // Left at 0, so the pane does not claim a drop that was meant for something else.
  EXPECT_EQ(event.handled, 0u);
  EXPECT_EQ(pane.Project().Rows().size(), 4u);
  (void)pane.Close(0, 1, 0);
  EXPECT_EQ(drops.Listeners().Count(), 0) << "no longer once closed";
}

// Scrolling moves the list's content up inside the view, so its y position is 0 at the top and
// negative further down.
TEST_F(PackageCreatorAskingTest, ANewRowBeyondTheListScrollsIntoView) {
  CKV3PackageCreator& pane = Open();
  for (int32_t i = 0; i < 12; ++i)
    ASSERT_EQ(pane.AddGroup(3, Text("Group " + std::to_string(i)), 1, kNoPackageTool), i);
  CWidget* list = pane.GetContentWidget()->FindChildById(askids::kListContent);
  CWidget* view = pane.GetContentWidget()->FindChildById(askids::kListView);
  CWidget* last = pane.RowWidgets()[11];
  EXPECT_LT(list->GetPosition().y, 0) << "scrolled";
  // The content's offset plus the row's bottom edge inside it gives the row's bottom in the view.
  // Being equal to the view's height means it scrolled just far enough and no further.
  EXPECT_EQ(list->GetPosition().y + last->GetPosition().y + last->GetHeight(), view->GetHeight())
      << "the last row ends at the view's bottom";
  pane.ScrollRowIntoView(0, 0);
  EXPECT_EQ(list->GetPosition().y, 0);
  // A file added to the last group from the list's top brings the file's row into view.
  Choose(Png("leaf.png", 3));
  ASSERT_EQ(pane.AddChosenFile(11), kStatusOk);
  // Twelve headers and one file. The file belongs to the last group, so its row is 12, directly
  // after header 11; the widget is fetched anew because adding a row rebuilds the list.
  ASSERT_EQ(pane.RowWidgets().Count(), 13);
  CWidget* file = pane.RowWidgets()[12];
  EXPECT_EQ(list->GetPosition().y + file->GetPosition().y + file->GetHeight(), view->GetHeight());
  // A long name shrinks its title until it fits beside the buttons, no smaller than 9 points.
  const int32_t row =
      pane.AddGroup(3, Text("A very long stencil group name that runs on and on"), 0, 0xFFFFFFFFu);
  auto* title =
      dynamic_cast<CTxWidget*>(pane.RowWidgets()[row]->FindChildById(askids::kGroupTitle));
  ASSERT_NE(title, nullptr);
  EXPECT_LT(title->GetPointSize(), 12.0f);
  EXPECT_GE(title->GetPointSize(), 9.0f);
  auto* shortTitle =
      dynamic_cast<CTxWidget*>(pane.RowWidgets()[0]->FindChildById(askids::kGroupTitle));
  // The shrinking works per title: a name that fits keeps the full 12 points next to one that was
  // reduced.
  EXPECT_EQ(shortTitle->GetPointSize(), 12.0f);
  EXPECT_EQ(shortTitle->GetPosition().y, 7);
}

}  // namespace
}  // namespace pkgtest

namespace pkgtest {
namespace {

// A command target for the library's menu building, which asks for one.
class LibraryMenuTarget : public gCCmdTarget {};

// Builds a pattern library with one category holding one picture, then picks that picture from a
// group's add menu. Afterwards it asks for items that cannot be found.
TEST_F(PackageCreatorAskingTest, ALibraryItemChosenInTheAddMenuJoinsTheGroup) {
  CKV4PatternManager patterns;
  ASSERT_EQ(patterns.Init(), kStatusOk);
  GetUiDataManagers().SetPatterns(&patterns);
  LibraryMenuTarget target;
  gCCmdTarget* before = GetUICommandTarget();
  SetUICommandTarget(&target);
  // Puts both globals back however the test ends. Declared after `patterns` and `target`, it runs
  // before either is destroyed, so the globals do not point at dead objects.
  struct Restore {
    gCCmdTarget* target;
    ~Restore() {
      GetUiDataManagers().SetPatterns(nullptr);
      SetUICommandTarget(target);
    }
  } restore{before};
  CKV3ResourceCollection* library = patterns.GetCollection();
  ASSERT_NE(library, nullptr);
  ASSERT_NE(library->GetUserRoot(), nullptr);
  gCString userRoot;
  library->GetUserRoot()->GetPath(&userRoot);
  const std::string folder = Utf8(userRoot) + "/Tiles";
  // A folder below the user root becomes a category of the same name once the library is scanned
  // again.
  std::filesystem::create_directories(folder);
  {
    CImage picture(4, 4);
    gCMemFile png;
    ASSERT_EQ(SaveImageAs(&png, &picture, Text("PNG"), DefaultImageSaveParams), kStatusOk);
    // The stream is a temporary and closes at the end of this statement, so the whole file is on
    // disk before Rescan reads the folder.
    std::ofstream(folder + "/brick.png", std::ios::binary) << std::string(
        reinterpret_cast<const char*>(png.GetData()), static_cast<size_t>(png.GetSize()));
  }
  ASSERT_EQ(library->Rescan(), kStatusOk);
  CKV3ResourceCategory* tiles = library->GetCategoryByName(Text("Tiles"));
  ASSERT_NE(tiles, nullptr);

  CKV3PackageCreator& pane = Open();
  ASSERT_EQ(pane.AddGroup(11, Text("Walls"), 0, kNoPackageTool), 0);
  ASSERT_EQ(pane.AddGroup(5, Text("Sizes"), 0, kNoPackageTool), 1);
  Click(RowButton(0, 2));
  const plat::PopupMenu* add = menus.CurrentMenu();
  ASSERT_NE(add, nullptr);
  ASSERT_GE(add->items.size(), 3u) << "a file from disk, a divider, the library";
  EXPECT_EQ(add->items[1].kind, plat::PopupMenuItem::Kind::Separator);
  EXPECT_EQ(add->items.back().kind, plat::PopupMenuItem::Kind::SubMenu);
  EXPECT_EQ(add->items.back().label, "Tiles");
  // The menu commands are shifted by 100: the menu id is the category's id plus 100, and command
  // 100 is item 0, here the only picture.
  EXPECT_EQ(menus.OnMenuCommand(tiles->GetId() + 100, 100, &pane), 0u);
  EXPECT_EQ(Titles(), (std::vector<std::string>{String(3000000657, 0) + " - Walls", "  brick.png",
                                                String(3000000601, 0) + " - Sizes"}));
  EXPECT_TRUE(Reports().empty());
  // An item gone from its category, a category that is not there, and a kind without a library.
  struct Case {
    uint32_t group;
    uint32_t category;
    int32_t item;
    size_t reports;
  };
  // `group` is added to the first group's id, so 0 is "Walls", 1 is "Sizes" and 9 matches nothing.
  // `reports` is a running total: it goes to 1, then 2, stays at 2 for the sizes, and ends at 3.
  const Case cases[] = {
      {0, tiles->GetId(), 5, 1},
      {0, tiles->GetId() + 77, 0, 2},
      {1, tiles->GetId(), 0, 2},  // size presets offer no library: nothing said
      {9, tiles->GetId(), 0, 3},  // no such group
  };
  for (const Case& c : cases) {
    // A refusal shows in the reports and not in the result, which is kStatusOk in all four cases.
    EXPECT_EQ(pane.AddLibraryItem(pane.Project().Rows()[0].groupId + c.group, c.category, c.item),
              kStatusOk);
    EXPECT_EQ(Reports().size(), c.reports) << c.group << " " << c.item;
  }
  EXPECT_EQ(pane.Project().Rows().size(), 3u);
}

}  // namespace
}  // namespace pkgtest

namespace pkgtest {
namespace {

// The stencil manager's library, found through the manager the running program made: its
// categories fill a stencil group's add menu and a chosen item joins the group.
TEST_F(PackageCreatorAskingTest, AStencilGroupOffersTheStencilLibrary) {
  // The pane is opened before there is a stencil manager and stays open while one is made. Each
  // click on the add button builds the menu again, so the second one finds the library.
  CKV3PackageCreator& pane = Open();
  ASSERT_EQ(pane.AddGroup(static_cast<uint32_t>(PackageContentKind::kStencils), Text("Masks"), 0,
                          kNoPackageTool),
            0);
  // Without a stencil manager the menu holds the file entry alone.
  Click(RowButton(0, 2));
  ASSERT_NE(menus.CurrentMenu(), nullptr);
  EXPECT_EQ(menus.CurrentMenu()->items.size(), 1u);
  (void)menus.OnMenuCommand(askids::kAddMenu, askids::kAddFileEntry + 1, &pane);

  // The host is set before the manager is constructed and, in Restore, cleared after the manager
  // is gone, so the manager has it for its whole life.
  SetStencilUiHost(&TheUiStencilHost());
  LibraryMenuTarget target;
  gCCmdTarget* before = GetUICommandTarget();
  SetUICommandTarget(&target);
  auto manager = std::make_unique<CKV3FrisketManager>();
  struct Restore {
    gCCmdTarget* target;
    // A pointer to the unique_ptr, so that Restore can destroy the manager itself at the right
    // moment instead of leaving it to the order of the locals.
    std::unique_ptr<CKV3FrisketManager>* manager;
    ~Restore() {
      manager->reset();
      SetStencilUiHost(nullptr);
      SetUICommandTarget(target);
    }
  } restore{before, &manager};
  ASSERT_EQ(manager->Init(nullptr), kStatusOk);
  CKV3ResourceCollection* library = manager->GetLibrary();
  ASSERT_NE(library, nullptr);
  ASSERT_NE(library->GetUserRoot(), nullptr);
  gCString userRoot;
  library->GetUserRoot()->GetPath(&userRoot);
  const std::string folder = Utf8(userRoot) + "/Shapes";
  std::filesystem::create_directories(folder);
  // copy_file throws when the target already exists, so the folder must not hold a star.png from
  // before.
  std::filesystem::copy_file(Png("star.png", 5), folder + "/star.png");
  ASSERT_EQ(library->Rescan(), kStatusOk);
  CKV3ResourceCategory* shapes = library->GetCategoryByName(Text("Shapes"));
  ASSERT_NE(shapes, nullptr);

  Click(RowButton(0, 2));
  const plat::PopupMenu* add = menus.CurrentMenu();
  ASSERT_NE(add, nullptr);
  ASSERT_GE(add->items.size(), 3u) << "a file from disk, a divider, the library";
  EXPECT_EQ(add->items[1].kind, plat::PopupMenuItem::Kind::Separator);
  // Searched by label, so other categories in the library may stand before or after it.
  const auto shapesEntry =
      std::find_if(add->items.begin(), add->items.end(),
                   [](const plat::PopupMenuItem& item) { return item.label == "Shapes"; });
  ASSERT_NE(shapesEntry, add->items.end());
  EXPECT_EQ(shapesEntry->kind, plat::PopupMenuItem::Kind::SubMenu);
  EXPECT_EQ(menus.OnMenuCommand(shapes->GetId() + 100, 100, &pane), 0u);
  EXPECT_EQ(Titles(), (std::vector<std::string>{String(109020, 0) + " - Masks", "  star.png"}));
  EXPECT_TRUE(Reports().empty());
  // An item past the category's end is refused with its reason and adds nothing.
  EXPECT_EQ(pane.AddLibraryItem(pane.Project().Rows()[0].groupId, shapes->GetId(), 3), kStatusOk);
  // The category holds only star.png, so index 3 lies past its end.
  EXPECT_EQ(Reports().size(), 1u);
  EXPECT_EQ(pane.Project().Rows().size(), 2u);
}

}  // namespace
}  // namespace pkgtest

namespace pkgtest {
namespace {

// Starts with the placeholders of an untouched project, fills the preview through the file dialog,
// and ends with the layout after the pane is made taller.
TEST_F(PackageCreatorAskingTest, AnEmptyProjectShowsWhereToClickAndAPictureFillsThePreview) {
  CKV3PackageCreator& pane = Open();
  CWidget* content = pane.GetContentWidget();
  EXPECT_EQ(content->FindChildById(askids::kPreviewPlaceholder)->IsVisible(), 1u);
  EXPECT_EQ(content->FindChildById(askids::kDescriptionPlaceholder)->IsVisible(), 1u);
  EXPECT_EQ(content->FindChildById(askids::kDescriptionLabel)->IsVisible(), 0u);
  // Compared before anything is changed, since the reference picture shows the empty pane.
  EXPECT_TRUE(Matches("creator-empty.png"));
  // A picture chosen in the dialog: scaled to the preview, the placeholder gone.
  const std::string picture = Png("wide.png", 90);
  Choose(picture);
  Click(pane.FindControl(askids::kPreview));
  ASSERT_NE(pane.Project().Preview(), nullptr);
  CWidget* preview = content->FindChildById(askids::kPreview);
  EXPECT_EQ(pane.Project().Preview()->GetWidth(), preview->GetWidth());
  EXPECT_EQ(pane.Project().Preview()->GetHeight(), preview->GetHeight());
  EXPECT_EQ(content->FindChildById(askids::kPreviewPlaceholder)->IsVisible(), 0u);
  EXPECT_TRUE(pane.Project().Modified());
  // Cancelled, or a file that is no picture: the preview stays, the second one said.
  const std::string notes = inbox + "/notes.txt";
  std::ofstream(notes) << "plain words";
  // Kept as a pointer, so the check below proves that the preview was not even replaced by an
  // equal picture.
  const CImage* before = pane.Project().Preview();
  // The empty string makes Choose queue a cancelled dialog, which passes silently; notes.txt is
  // picked but cannot be read as a picture, and accounts for the single report.
  for (const std::string& answer : {std::string(), notes}) {
    Choose(answer);
    Click(pane.FindControl(askids::kPreview));
    EXPECT_EQ(pane.Project().Preview(), before) << answer;
  }
  EXPECT_EQ(Reports().size(), 1u);
  // The grip makes the content taller: the list takes the room.
  CWidget* view = content->FindChildById(askids::kListView);
  const int32_t height = view->GetHeight();
  ASSERT_EQ(content->SetHeight(content->GetHeight() + 60, 0), kStatusOk);
  // Changing the height alone does not lay out the pane; this call does. The whole 60 goes to the
  // list view.
  EXPECT_EQ(pane.OnContentResized(), kStatusOk);
  EXPECT_EQ(view->GetHeight(), height + 60);
}

}  // namespace
}  // namespace pkgtest
