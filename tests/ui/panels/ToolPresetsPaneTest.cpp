// The tool presets panel over the real engine, its real tools and the real preset manager on a
// scratch data folder: categories and items of a tool's collection with program and user
// presets, applying one, and the context menu's commands on the files they change.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "RecordingOpener.h"
#include "ToolSettingsWorld.h"
#include "engine/backbone/uihost/DialogRecords.h"
#include "framework/core/gCCoreFolders.h"
#include "framework/core/gCFile.h"
#include "framework/core/gCMemFile.h"
#include "framework/core/gCMessageBox.h"
#include "framework/shell/AppResources.h"
#include "framework/shell/CAppBase.h"
#include "framework/shell/CTextList.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "platform/Input.h"
#include "platform/PopupMenu.h"
#include "support/ScopedEnvironment.h"
#include "ui/controls/CKV3PopupListControl.h"
#include "ui/controls/ControlMessages.h"
#include "ui/data/CKV3FileLocationManager.h"
#include "ui/data/CKV3MenuManager.h"
#include "ui/data/CKV3PresetManager.h"
#include "ui/data/CKV3ResourceCollection.h"
#include "ui/data/CKV3ToolPreset.h"
#include "ui/data/CKV4AddToCategorySetup.h"
#include "ui/data/UiDataManagers.h"
#include "ui/panels/CKV3ToolPresetsPane.h"
#include "ui/panels/ToolPresetsIds.h"
#include "ui/panels/ToolPresetsToolbox.h"
#include "ui/panes/CKV3Pane.h"

namespace toolpresetstest {
namespace {

namespace tpt = tool_presets_ids;
namespace fs = std::filesystem;

constexpr uint32_t kAirbrush = 4914;
constexpr uint32_t kOpacity = 3000000101u;

// The toolbox as the later issue will answer: objects pinned by tool, category and path.
class RecordingPresetToolbox final : public PresetToolbox {
 public:
  struct Object {
    uint32_t id;
    uint32_t command;
    std::u16string category, name, path;
  };
  uint32_t FindPresetObject(uint32_t command, const gCString& category,
                            const gCString& path) override {
    for (const Object& o : objects)
      if (o.command == command && o.category == category.Text() && o.path == path.Text())
        return o.id;
    return 0;
  }
  gCStatus RemoveObject(uint32_t id) override {
    removed.push_back(id);
    std::erase_if(objects, [id](const Object& o) { return o.id == id; });
    return kStatusOk;
  }
  gCStatus SetNames(uint32_t id, const gCString& category, const gCString& name) override {
    for (Object& o : objects)
      if (o.id == id) {
        o.category = category.Text();
        o.name = name.Text();
      }
    return kStatusOk;
  }
  gCStatus AddPreset(const CKV4CreatePresetData& preset, uint32_t command) override {
    for (const Object& o : objects)
      if (o.command == command && o.category == preset.category.Text() &&
          o.name == preset.name.Text())
        return kStatusOk;  // an equal object is ignored
    objects.push_back({next++, command, preset.category.Text(), preset.name.Text(), u""});
    return kStatusOk;
  }
  std::vector<Object> objects;
  std::vector<uint32_t> removed;
  uint32_t next = 1;
};

std::string Utf8Of(const gCString& text) {
  const std::u16string s = text.Text();
  return std::string(s.begin(), s.end());
}

gCString Text16(const std::string& s) {
  return gCString(std::u16string(s.begin(), s.end()).c_str());
}

class PresetsWorld : public toolsettingstest::SettingsWorld {
 public:
  void SetUp() override {
    SettingsWorld::SetUp();
    // The program's own string table holds the folder texts the preset folders are made from;
    // the packed world loads its strings only into the resource set, so load them here too.
    gCFile strings;
    const gCFRef path(Text16(std::string(testpaths::kBuiltResources) + "/system.bsf"));
    ASSERT_EQ(strings.OpenExisting(&path, FileAccessMode::kRead), 0u);
    ASSERT_EQ(GetApp()->GetStringTable().Load(&strings, 1), 0u);
    oldProgram_ = CoreFolders().programFolder;
    CoreFolders().programFolder = Text16(temp_.Path() + "/program/");
    fs::create_directories(temp_.Path() + "/program");
    ASSERT_EQ(locations_.Init(), kStatusOk);
    GetUiDataManagers().SetFileLocations(&locations_);
    GetUiDataManagers().SetMenus(&menus_);
    GetUiDataManagers().SetPresets(&presets_);
    SetPresetToolbox(&toolbox_);
    Select(kAirbrush);
  }
  void TearDown() override {
    DropPresets();
    SetPresetToolbox(nullptr);
    GetUiDataManagers().SetPresets(nullptr);
    GetUiDataManagers().SetMenus(nullptr);
    GetUiDataManagers().SetFileLocations(nullptr);
    CoreFolders().programFolder = oldProgram_;
    SettingsWorld::TearDown();
  }
  CKV3ResourceCollection* Collection() { return presets_.GetToolCollection(0xFFFFFFFFu, 1); }
  std::string UserRoot() {
    gCString text;
    Collection()->GetUserRoot()->GetPath(&text);
    return Utf8Of(text);
  }
  std::string ProgramRoot() {
    gCString text;
    Collection()->GetProgramRoot()->GetPath(&text);
    return Utf8Of(text);
  }
  // A preset file of the current tool, as the program writes one.
  void WritePreset(const std::string& path) {
    fs::create_directories(fs::path(path).parent_path());
    gCMemFile bytes;
    CKV3ToolPreset preset;
    ASSERT_EQ(preset.Write(&bytes, Tool()), kStatusOk);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.GetData()),
              static_cast<std::streamsize>(bytes.GetSize()));
  }
  // Opens the panel showing the named category (the first one it finds otherwise).
  CKV3ToolPresetsPane* OpenPresets(const char16_t* shown = u"Mine") {
    DropPresets();
    (void)Collection()->Rescan();
    pane_ = Make<CKV3ToolPresetsPane>();
    EXPECT_TRUE(pane_);
    if (!pane_) return nullptr;
    relay_.pane = pane_.get();
    host_.pane = pane_.get();
    EXPECT_EQ(pane_->Open(0, 0, 0, nullptr), 0u);
    if (CKV3ResourceCategory* category = Collection()->GetCategoryByName(gCString(shown))) {
      EXPECT_EQ(pane_->ShowCategory(0xFFFFFFFFu, category->GetId(), 0, nullptr), kStatusOk);
    }
    return pane_.get();
  }
  void DropPresets() {
    relay_.pane = nullptr;
    host_.pane = nullptr;
    pane_.reset();
  }
  std::vector<std::u16string> Titles() {
    std::vector<std::u16string> out;
    for (CKV2Control* item : pane_->Items()) {
      auto* title = dynamic_cast<CTxWidget*>(item->GetWidget()->FindChildById(tpt::kItemTitle));
      gCString text;
      if (title != nullptr) title->GetText(text);
      out.push_back(text.Text());
    }
    return out;
  }
  std::vector<std::u16string> Popup() {
    std::vector<std::u16string> out;
    const CTextList* list = pane_->GetCategoryPopup()->GetList();
    for (int32_t i = 0; list != nullptr && i < list->Count(); ++i) {
      gCString text;
      list->GetEntryText(&text, i);
      out.push_back(text.Text());
    }
    return out;
  }
  int32_t IndexOf(const std::u16string& title) {
    const auto titles = Titles();
    for (size_t i = 0; i < titles.size(); ++i)
      if (titles[i] == title) return static_cast<int32_t>(i);
    return -1;
  }
  // Whether an error box with the text was shown.
  static bool Boxed(const std::u16string& part) {
    for (const auto& box : HeadlessMessageBoxes().Shown())
      if (box.text.find(part) != std::u16string::npos) return true;
    return false;
  }
  std::vector<uint32_t> Asked() {
    std::vector<uint32_t> out{0};
    for (const auto& c : host_.asked) out.push_back(c.id);
    return out;
  }

  ScopedTempFolder temp_;
  ScopedEnvVar data_{"XDG_DATA_HOME", temp_.Path() + "/data"};
  gCString oldProgram_;
  CKV3FileLocationManager locations_;
  CKV3MenuManager menus_;
  CKV3PresetManager presets_;
  RecordingPresetToolbox toolbox_;
  std::unique_ptr<CKV3ToolPresetsPane> pane_;
};

TEST_F(PresetsWorld, TheToolsCollectionIsMadeFromTheProgramsStrings) {
  CKV3ResourceCollection* collection = Collection();
  ASSERT_NE(collection, nullptr);
  EXPECT_EQ(UserRoot().rfind(temp_.Path() + "/data/", 0), 0u) << UserRoot();
  EXPECT_EQ(ProgramRoot().rfind(temp_.Path() + "/program/", 0), 0u) << ProgramRoot();
}

TEST_F(PresetsWorld, CategoriesAndItemsOfProgramAndUserPresets) {
  WritePreset(ProgramRoot() + "Basics/Factory Soft.kpr");
  WritePreset(UserRoot() + "Mine/Alpha.kpr");
  WritePreset(UserRoot() + "Mine/Beta.kpr");
  ASSERT_NE(OpenPresets(), nullptr);
  // The tool's own folder is a category too (its loose files), then the sub-folders.
  EXPECT_EQ(Popup(), (std::vector<std::u16string>{u"Airbrush", u"Basics", u"Mine"}));
  CKV3ResourceCategory* mine = Collection()->GetCategoryByName(gCString(u"Mine"));
  CKV3ResourceCategory* basics = Collection()->GetCategoryByName(gCString(u"Basics"));
  ASSERT_NE(mine, nullptr);
  ASSERT_NE(basics, nullptr);
  const struct {
    CKV3ResourceCategory* category;
    std::vector<std::u16string> titles;
    bool badge;
  } cases[] = {{mine, {u"Alpha", u"Beta"}, false}, {basics, {u"Factory Soft"}, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf8Of(c.category->GetName()));
    ASSERT_EQ(pane_->ShowCategory(0xFFFFFFFFu, c.category->GetId(), 0, nullptr), kStatusOk);
    EXPECT_EQ(pane_->GetCurrentCategory(), c.category->GetId());
    EXPECT_EQ(Titles(), c.titles);
    int32_t y = 0;
    for (CKV2Control* item : pane_->Items()) {
      EXPECT_EQ(item->GetWidget()->GetPosition().y, y) << "items touch";
      y += item->GetWidget()->GetHeight();
      EXPECT_EQ(item->GetWidget()->FindChildById(tpt::kItemBadge)->IsVisible() != 0, c.badge);
    }
    EXPECT_EQ(pane_->GetListContent()->GetHeight(), y);
    EXPECT_EQ(Collection()->GetCurrentCategoryName(), c.category->GetName());
  }
}

TEST_F(PresetsWorld, ClickingAnItemAppliesItsPresetAndMarksIt) {
  ASSERT_EQ(Tool()->SetProperty(kOpacity, 0.25f), kStatusOk);
  WritePreset(UserRoot() + "Mine/Quarter.kpr");
  ASSERT_EQ(Tool()->SetProperty(kOpacity, 0.75f), kStatusOk);
  WritePreset(UserRoot() + "Mine/Most.kpr");
  ASSERT_NE(OpenPresets(), nullptr);
  const int32_t quarter = IndexOf(u"Quarter");
  ASSERT_GE(quarter, 0);
  (void)Click(*pane_, pane_->Items()[quarter]);
  EXPECT_FLOAT_EQ(Value(kOpacity), 0.25f);
  EXPECT_EQ(pane_->GetSelectedItem(), quarter);
  // A rebuild presses the collection's current preset again.
  ASSERT_EQ(pane_->Refresh(0, 0xFFFFFFFFu), kStatusOk);
  EXPECT_EQ(pane_->GetSelectedItem(), quarter);
  const int32_t most = IndexOf(u"Most");
  (void)Click(*pane_, pane_->Items()[most]);
  EXPECT_FLOAT_EQ(Value(kOpacity), 0.75f);
  EXPECT_EQ(pane_->GetSelectedItem(), most);
  EXPECT_EQ(pane_->ApplyPresetAt(7), kStatusBadParameter);
}

TEST_F(PresetsWorld, AViewToolShowsTheNoticeAndDisablesTheHeader) {
  WritePreset(UserRoot() + "Mine/Alpha.kpr");
  Select(4910);  // the move tool takes no presets
  ASSERT_NE(OpenPresets(), nullptr);
  EXPECT_TRUE(pane_->GetContentWidget()->FindChildById(tpt::kNotice)->IsVisible());
  EXPECT_FALSE(pane_->GetViewport()->IsVisible());
  EXPECT_EQ(pane_->GetCategoryPopup()->IsEnabled(), 0u);
  EXPECT_TRUE(pane_->Items().Count() == 0);
}

TEST_F(PresetsWorld, DeletingAsksUnlessShiftIsHeldAndUnpinsTheToolbox) {
  WritePreset(UserRoot() + "Mine/Alpha.kpr");
  WritePreset(UserRoot() + "Mine/Beta.kpr");
  ASSERT_NE(OpenPresets(), nullptr);
  const uint32_t command = pane_->CurrentCommand();
  toolbox_.objects.push_back(
      {42, command, u"Mine", u"Beta", Text16(UserRoot() + "Mine/Beta.kpr").Text()});
  // Without Shift: the question, and the file stays.
  ASSERT_EQ(pane_->DeletePreset(IndexOf(u"Alpha"), 0), kStatusOk);
  EXPECT_EQ(Asked().back(), tpt::kCmdShowYesNo);
  EXPECT_TRUE(fs::exists(UserRoot() + "Mine/Alpha.kpr"));
  // With Shift held nothing is asked.
  const size_t asked = host_.asked.size();
  backend_.InjectKey(plat::vk::Shift, true);
  ASSERT_EQ(pane_->DeletePreset(IndexOf(u"Beta"), 0), kStatusOk);
  backend_.InjectKey(plat::vk::Shift, false);
  EXPECT_EQ(host_.asked.size(), asked);
  EXPECT_FALSE(fs::exists(UserRoot() + "Mine/Beta.kpr"));
  EXPECT_EQ(toolbox_.removed, std::vector<uint32_t>{42});
  EXPECT_EQ(Titles(), std::vector<std::u16string>{u"Alpha"});
  // A file gone meanwhile is reported and the list rebuilt.
  fs::remove(UserRoot() + "Mine/Alpha.kpr");
  HeadlessMessageBoxes().Clear();
  ASSERT_EQ(pane_->DeletePreset(0, 1), kStatusOk);
  EXPECT_TRUE(Boxed(u"could not be found"));
  EXPECT_TRUE(pane_->Items().Count() == 0);
}

TEST_F(PresetsWorld, RenamingTrimsAndRefusesAsATable) {
  WritePreset(UserRoot() + "Mine/Alpha.kpr");
  WritePreset(UserRoot() + "Mine/Beta.kpr");
  ASSERT_NE(OpenPresets(), nullptr);
  const struct {
    std::u16string typed;
    std::u16string after;  // the file Alpha's preset is then known by
  } cases[] = {
      {u"", u"Alpha"},           // empty
      {u"Alpha", u"Alpha"},      // the same
      {u" \t\n", u"Alpha"},      // empty once trimmed
      {u"a/b", u"Alpha"},        // a forbidden character inside
      {u"  Gamma\t", u"Gamma"},  // trimmed blanks
      {u"::Delta?", u"Delta"},   // trimmed forbidden ends
  };
  std::u16string current = u"Alpha";
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.typed.begin(), c.typed.end()));
    const int32_t index = IndexOf(current);
    ASSERT_GE(index, 0);
    ASSERT_EQ(pane_->RenamePreset(index, gCString(c.typed.c_str()), 1), kStatusOk);
    EXPECT_GE(IndexOf(c.after), 0);
    EXPECT_TRUE(
        fs::exists(UserRoot() + "Mine/" + std::string(c.after.begin(), c.after.end()) + ".kpr"));
    current = c.after;
  }
  // The prompt's check refuses a name another preset of the folder has; the prompt shows the
  // first id as its notice's text and the second as its title, so the notice asks its question
  // under a short title.
  uint32_t message = 0xFFFFFFFFu, title = 0xFFFFFFFFu;
  EXPECT_EQ(pane_->ValidatePresetName(IndexOf(u"Delta"), gCString(u" Beta "), &message, &title),
            0u);
  EXPECT_EQ(message, 3000000647u);
  EXPECT_EQ(title, 3000000646u);
  gCString question, heading;
  GetAppString(&question, message, 0);
  GetAppString(&heading, title, 0);
  EXPECT_EQ(heading, gCString(u"Name Taken"));
  EXPECT_NE(question.FindOneOf(gCString(u"@")), -1) << "the question breaks its line";
  EXPECT_GT(question.GetLength(), heading.GetLength());
  EXPECT_EQ(pane_->ValidatePresetName(IndexOf(u"Delta"), gCString(u"Free"), &message, &title), 1u);
}

TEST_F(PresetsWorld, ARenamedPinnedPresetRenamesItsToolboxObject) {
  WritePreset(UserRoot() + "Mine/Alpha.kpr");
  ASSERT_NE(OpenPresets(), nullptr);
  toolbox_.objects.push_back({7, pane_->CurrentCommand(), u"Mine", u"Alpha",
                              Text16(UserRoot() + "Mine/Alpha.kpr").Text()});
  ASSERT_EQ(pane_->RenamePreset(0, gCString(u"Omega"), 1), kStatusOk);
  ASSERT_EQ(toolbox_.objects.size(), 1u);
  EXPECT_EQ(toolbox_.objects[0].name, u"Omega");
  EXPECT_EQ(relay_.Count(tpt::kMsgToolboxNamesChanged), 1);
}

TEST_F(PresetsWorld, DuplicatesTakeTheCopyTextThenANumber) {
  WritePreset(UserRoot() + "Mine/Alpha.kpr");
  ASSERT_NE(OpenPresets(), nullptr);
  ASSERT_EQ(pane_->DuplicatePreset(IndexOf(u"Alpha")), kStatusOk);
  EXPECT_TRUE(fs::exists(UserRoot() + "Mine/Alpha Copy.kpr"));
  ASSERT_EQ(pane_->DuplicatePreset(IndexOf(u"Alpha")), kStatusOk);
  EXPECT_TRUE(fs::exists(UserRoot() + "Mine/Alpha Copy 2.kpr"));
  EXPECT_GE(IndexOf(u"Alpha Copy 2"), 0);
  // Every number taken: reported, nothing written.
  for (int n = 3; n <= 999; ++n)
    std::ofstream(UserRoot() + "Mine/Alpha Copy " + std::to_string(n) + ".kpr") << "x";
  HeadlessMessageBoxes().Clear();
  const size_t before = static_cast<size_t>(
      std::distance(fs::directory_iterator(UserRoot() + "Mine"), fs::directory_iterator()));
  ASSERT_EQ(pane_->DuplicatePreset(IndexOf(u"Alpha")), kStatusOk);
  EXPECT_EQ(static_cast<size_t>(std::distance(fs::directory_iterator(UserRoot() + "Mine"),
                                              fs::directory_iterator())),
            before);
  EXPECT_TRUE(Boxed(u"No free name"));
}

TEST_F(PresetsWorld, AddingToACategoryNeverOverwritesAPresetThere) {
  WritePreset(UserRoot() + "Mine/Alpha.kpr");
  fs::create_directories(UserRoot() + "Other");
  std::ofstream(UserRoot() + "Other/Alpha.kpr") << "kept";
  ASSERT_NE(OpenPresets(), nullptr);
  CKV3ResourceCategory* other = Collection()->GetCategoryByName(gCString(u"Other"));
  ASSERT_NE(other, nullptr);
  // From the menu: the dialog is asked for, with the collection.
  ASSERT_EQ(pane_->AddPresetToCategory(IndexOf(u"Alpha"), nullptr, gCString()), kStatusOk);
  EXPECT_EQ(Asked().back(), tpt::kCmdShowAddToCategory);
  // Its answer names a file of the same name: the copy takes a free one.
  ASSERT_EQ(
      pane_->AddPresetToCategory(IndexOf(u"Alpha"), other, Text16(UserRoot() + "Other/Alpha.kpr")),
      kStatusOk);
  std::ifstream kept(UserRoot() + "Other/Alpha.kpr");
  std::string first;
  kept >> first;
  EXPECT_EQ(first, "kept");
  EXPECT_TRUE(fs::exists(UserRoot() + "Other/Alpha 2.kpr"));
  EXPECT_EQ(fs::file_size(UserRoot() + "Other/Alpha 2.kpr"),
            fs::file_size(UserRoot() + "Mine/Alpha.kpr"));
  // The dialog's answer comes as a message naming the file in the chosen category's folder.
  CKV4AddToCategorySetup setup;
  setup.collection = Collection();
  setup.value = static_cast<uint32_t>(IndexOf(u"Alpha"));
  const gCFRef chosen(Text16(UserRoot() + "Other/Alpha.kpr"));
  (void)pane_->HandleMessage(tpt::kMsgCategoryPicked, toolsettingstest::TsP(&setup),
                             toolsettingstest::TsP(&chosen), 1);
  EXPECT_TRUE(fs::exists(UserRoot() + "Other/Alpha 3.kpr"));
}

TEST_F(PresetsWorld, AfterTheShutDownNothingReachesTheReleasedTree) {
  WritePreset(UserRoot() + "Mine/Alpha.kpr");
  ASSERT_NE(OpenPresets(), nullptr);
  ASSERT_EQ(pane_->Items().Count(), 1);
  (void)pane_->HandleMessage(kMsgPaneShutDown, 0, 0, 1);
  EXPECT_EQ(pane_->Items().Count(), 0);
  // A late notice and the destruction find no widget to touch (AddressSanitizer watches).
  EXPECT_EQ(pane_->Refresh(1, 0xFFFFFFFFu), kStatusOk);
  EXPECT_EQ(pane_->ScrollItemIntoView(0), kStatusBadParameter);
  EXPECT_EQ(pane_->ShowCategory(0xFFFFFFFFu, 0xFFFFFFFFu, 1, nullptr), kStatusOk);
  EXPECT_EQ(pane_->Items().Count(), 0);
  DropPresets();
}

TEST_F(PresetsWorld, AnItemBelowTheViewportIsScrolledIntoView) {
  for (int i = 0; i < 8; ++i) WritePreset(UserRoot() + "Mine/P" + std::to_string(i) + ".kpr");
  ASSERT_NE(OpenPresets(), nullptr);
  ASSERT_EQ(pane_->Items().Count(), 8);
  const int32_t item = pane_->Items()[7]->GetWidget()->GetHeight();
  const int32_t view = pane_->GetViewport()->GetHeight();
  ASSERT_GT(8 * item, view);
  ASSERT_EQ(pane_->ScrollItemIntoView(7), kStatusOk);
  EXPECT_EQ(pane_->GetListContent()->GetPosition().y, view - 8 * item);
  ASSERT_EQ(pane_->ScrollItemIntoView(0), kStatusOk);
  EXPECT_EQ(pane_->GetListContent()->GetPosition().y, 0);
  EXPECT_EQ(pane_->ScrollItemIntoView(8), kStatusBadParameter);
}

TEST_F(PresetsWorld, ProgramPresetsAreLeftAloneAndTheToolboxIgnoresAnEqualPin) {
  WritePreset(ProgramRoot() + "Basics/Factory.kpr");
  ASSERT_NE(OpenPresets(u"Basics"), nullptr);
  ASSERT_EQ(Titles(), std::vector<std::u16string>{u"Factory"});
  EXPECT_EQ(pane_->DeletePreset(0, 1), kStatusOk);
  EXPECT_EQ(pane_->RenamePreset(0, gCString(u"Other"), 1), kStatusOk);
  EXPECT_TRUE(fs::exists(ProgramRoot() + "Basics/Factory.kpr"));
  EXPECT_FALSE(fs::exists(ProgramRoot() + "Basics/Other.kpr"));
  ASSERT_EQ(pane_->AddPresetToToolbox(0), kStatusOk);
  ASSERT_EQ(pane_->AddPresetToToolbox(0), kStatusOk);
  ASSERT_EQ(toolbox_.objects.size(), 1u);
  EXPECT_EQ(toolbox_.objects[0].name, u"Factory");
  EXPECT_EQ(toolbox_.objects[0].category, u"Basics");
}

}  // namespace
}  // namespace toolpresetstest

namespace toolpresetstest {
namespace {

TEST_F(PresetsWorld, ASelectedProgramPresetAsDrawn) {
  WritePreset(ProgramRoot() + "Basics/Factory Hard.kpr");
  WritePreset(ProgramRoot() + "Basics/Factory Soft.kpr");
  WritePreset(UserRoot() + "Basics/My Wash.kpr");
  ASSERT_NE(OpenPresets(u"Basics"), nullptr);
  const int32_t soft = IndexOf(u"Factory Soft");
  ASSERT_GE(soft, 0);
  (void)Click(*pane_, pane_->Items()[soft]);
  ASSERT_EQ(pane_->GetSelectedItem(), soft);
  EXPECT_TRUE(Matches("tool-presets-selected.png"));
}

}  // namespace
}  // namespace toolpresetstest

namespace toolpresetstest {
namespace {

TEST_F(PresetsWorld, TheMessagesItFollows) {
  WritePreset(UserRoot() + "Mine/Alpha.kpr");
  WritePreset(UserRoot() + "Other/Beta.kpr");
  ASSERT_NE(OpenPresets(), nullptr);
  CKV3ResourceCategory* other = Collection()->GetCategoryByName(gCString(u"Other"));
  ASSERT_NE(other, nullptr);
  // The popup's choice goes to the interface and comes back to show that category.
  const uint32_t position = Collection()->IndexOfCategoryById(other->GetId());
  float entry = static_cast<float>(position);
  (void)pane_->HandleMessage(control_msg::kValueChanged,
                             toolsettingstest::TsP(pane_->GetCategoryPopup()),
                             toolsettingstest::TsP(&entry), 1);
  EXPECT_EQ(relay_.Count(tpt::kMsgCategoryChosen), 1);
  EXPECT_EQ(pane_->GetCurrentCategory(), other->GetId());
  EXPECT_EQ(Titles(), std::vector<std::u16string>{u"Beta"});
  // An applied preset is marked.
  CKV3ToolPreset applied;
  const gCFRef path(Text16(UserRoot() + "Other/Beta.kpr"));
  ASSERT_EQ(applied.SetFilePath(&path), kStatusOk);
  (void)pane_->HandleMessage(tpt::kMsgPresetApplied, toolsettingstest::TsP(&applied), 0, 1);
  EXPECT_EQ(pane_->GetSelectedItem(), 0);
  // A tool sends the same notice as itself when the user changes a setting, and a script with
  // no sender: neither names a preset, and the mark goes.
  gCCmdTarget tool;
  for (const uint64_t sender : {toolsettingstest::TsP(&tool), uint64_t{0}}) {
    (void)pane_->HandleMessage(tpt::kMsgPresetApplied, toolsettingstest::TsP(&applied), 0, 1);
    ASSERT_EQ(pane_->GetSelectedItem(), 0);
    (void)pane_->HandleMessage(tpt::kMsgPresetApplied, sender, 0, 1);
    EXPECT_EQ(pane_->GetSelectedItem(), -1) << sender;
  }
  // A change to another tool's presets is not ours; one to the current tool's rebuilds.
  WritePreset(UserRoot() + "Other/Gamma.kpr");
  (void)Collection()->Rescan();
  (void)pane_->HandleMessage(tpt::kMsgToolPresetsChanged, 0, 0x12345u, 1);
  EXPECT_EQ(pane_->Items().Count(), 1);
  (void)pane_->HandleMessage(tpt::kMsgToolPresetsChanged, 0, pane_->CurrentCommand(), 1);
  EXPECT_EQ(Titles(), (std::vector<std::u16string>{u"Beta", u"Gamma"}));
  // A changed category of the tool is shown; an id the tool does not have changes nothing.
  CKV3ResourceCategory* mine = Collection()->GetCategoryByName(gCString(u"Mine"));
  ASSERT_NE(mine, nullptr);
  // The rescan made the categories anew.
  const uint32_t shown = pane_->GetCurrentCategory();
  ASSERT_EQ(shown, Collection()->GetCategoryByName(gCString(u"Other"))->GetId());
  (void)pane_->HandleMessage(tpt::kMsgCategoryChanged, 0, 0x7FFFFFF0u, 1);
  EXPECT_EQ(pane_->GetCurrentCategory(), shown);
  (void)pane_->HandleMessage(tpt::kMsgCategoryChanged, 0, mine->GetId(), 1);
  EXPECT_EQ(pane_->GetCurrentCategory(), mine->GetId());
  EXPECT_EQ(Titles(), std::vector<std::u16string>{u"Alpha"});
}

TEST_F(PresetsWorld, TheMenusOfferWhatThePresetAllows) {
  WritePreset(ProgramRoot() + "Basics/Factory.kpr");
  WritePreset(UserRoot() + "Basics/Mine.kpr");
  ASSERT_NE(OpenPresets(u"Basics"), nullptr);
  auto entries = [&] {
    std::vector<std::pair<std::string, bool>> out;
    if (const plat::PopupMenu* menu = menus_.CurrentMenu())
      for (const plat::PopupMenuItem& item : menu->items)
        if (item.kind == plat::PopupMenuItem::Kind::Plain)
          out.push_back({item.label, item.enabled});
    return out;
  };
  const std::vector<std::string> fixed = {"Delete", "Rename", "Add to Category..."};
  const struct {
    std::u16string preset;
    bool editable;
  } cases[] = {{u"Factory", false}, {u"Mine", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.preset.begin(), c.preset.end()));
    const int32_t index = IndexOf(c.preset);
    ASSERT_GE(index, 0);
    (void)pane_->HandleMessage(control_msg::kRightClick,
                               toolsettingstest::TsP(pane_->Items()[index]), 0, 1);
    const auto shown = entries();
    ASSERT_FALSE(shown.empty());
    for (const auto& [label, enabled] : shown) {
      const bool guarded = std::find(fixed.begin(), fixed.end(), label) != fixed.end();
      EXPECT_EQ(enabled, guarded ? c.editable : true) << label;
    }
    EXPECT_NE(std::find_if(shown.begin(), shown.end(),
                           [](const auto& e) { return e.first == "Duplicate"; }),
              shown.end());
  }
  // The options menu gains the import entry once, however often it is shown, and the brush
  // import only while the sticker spray is the tool.
  auto count = [](uint32_t value) {
    const CTextList* list = CTextList::Get(tpt::kOptionsMenu, nullptr, nullptr, nullptr);
    long n = 0;
    for (int32_t i = 0; list != nullptr && i < list->Count(); ++i) n += list->GetValue(i) == value;
    return n;
  };
  const struct {
    uint32_t tool;
    long brush;
  } tools[] = {{kAirbrush, 0}, {4920, 1}, {4920, 1}, {kAirbrush, 0}};
  for (const auto& t : tools) {
    SCOPED_TRACE(t.tool);
    Select(t.tool);
    ASSERT_EQ(pane_->ShowOptionsMenu(), kStatusOk);
    EXPECT_EQ(count(tpt::kEntryImport), 1);
    EXPECT_EQ(count(tpt::kEntryImportBrush), t.brush);
  }
}

}  // namespace
}  // namespace toolpresetstest

namespace toolpresetstest {
namespace {

// A dialog or prompt as the panel hears it answer: its id and the data the panel gave it.
std::unique_ptr<CKV3Pane> AnsweringPane(uint32_t id,
                                        std::vector<std::pair<uint32_t, int64_t>> data) {
  auto pane = std::make_unique<CKV3Pane>();
  pane->paneId = id;
  for (const auto& [key, value] : data)
    EXPECT_EQ(AddCustomData(&pane->CustomData(), key, value), 0u);
  return pane;
}

TEST_F(PresetsWorld, TheAnswersOfItsDialogsAndPromptsAct) {
  WritePreset(UserRoot() + "Mine/Alpha.kpr");
  WritePreset(UserRoot() + "Mine/Beta.kpr");
  ASSERT_NE(OpenPresets(), nullptr);
  // A delete question answered No keeps the file; Yes deletes it without asking again.
  const int32_t beta = IndexOf(u"Beta");
  auto question = AnsweringPane(tpt::kDeleteDialog, {{tpt::kKeyPurpose, beta}});
  (void)pane_->HandleMessage(tpt::kMsgDialogClosed, toolsettingstest::TsP(question.get()), 0, 1);
  EXPECT_TRUE(fs::exists(UserRoot() + "Mine/Beta.kpr"));
  const size_t asked = host_.asked.size();
  (void)pane_->HandleMessage(tpt::kMsgDialogClosed, toolsettingstest::TsP(question.get()), 1, 1);
  EXPECT_FALSE(fs::exists(UserRoot() + "Mine/Beta.kpr"));
  EXPECT_EQ(host_.asked.size(), asked);
  // The folder question without a preset to open reports it.
  HeadlessMessageBoxes().Clear();
  auto folder = AnsweringPane(tpt::kFolderDialog, {{tpt::kKeyPurpose, 9}});
  (void)pane_->HandleMessage(tpt::kMsgDialogClosed, toolsettingstest::TsP(folder.get()), 1, 1);
  EXPECT_TRUE(Boxed(u"folder could not be opened"));
  // The rename prompt's text renames the preset it was opened for.
  auto prompt = AnsweringPane(
      0, {{tpt::kKeyPurpose, tpt::kEntryRename}, {tpt::kKeyIndex, IndexOf(u"Alpha")}});
  const gCString typed(u" Renamed ");
  (void)pane_->HandleMessage(tpt::kMsgPromptAnswered, toolsettingstest::TsP(prompt.get()),
                             toolsettingstest::TsP(&typed), 1);
  EXPECT_TRUE(fs::exists(UserRoot() + "Mine/Renamed.kpr"));
  EXPECT_EQ(Titles(), std::vector<std::u16string>{u"Renamed"});
}

// The folder question answered Yes hands the preset's own folder to the desktop's opener; an
// opener that fails is reported, and nothing of the preset changes either way.
TEST_F(PresetsWorld, TheFolderQuestionOpensThePresetsFolder) {
  WritePreset(UserRoot() + "Mine/Alpha.kpr");
  ASSERT_NE(OpenPresets(), nullptr);
  panelsopener::RecordingOpener opener(temp_.Path());
  ASSERT_TRUE(opener.Ready());
  HeadlessMessageBoxes().Clear();
  auto folder = AnsweringPane(tpt::kFolderDialog, {{tpt::kKeyPurpose, IndexOf(u"Alpha")}});
  (void)pane_->HandleMessage(tpt::kMsgDialogClosed, toolsettingstest::TsP(folder.get()), 1, 1);
  const std::string opened = opener.Opened();
  ASSERT_FALSE(opened.empty()) << "the opener was not started";
  std::error_code same;
  EXPECT_TRUE(fs::equivalent(opened, UserRoot() + "Mine", same)) << opened;
  EXPECT_FALSE(Boxed(u"folder could not be opened"));
  // Answered No, nothing is opened.
  opener.Forget();
  (void)pane_->HandleMessage(tpt::kMsgDialogClosed, toolsettingstest::TsP(folder.get()), 0, 1);
  EXPECT_FALSE(opener.RanSoon());
  // An opener that cannot start is reported with the folder text.
  plat::SetDefaultOpener("/nonexistent/kolvane-preset-opener");
  (void)pane_->HandleMessage(tpt::kMsgDialogClosed, toolsettingstest::TsP(folder.get()), 1, 1);
  EXPECT_TRUE(Boxed(u"folder could not be opened"));
  EXPECT_TRUE(fs::exists(UserRoot() + "Mine/Alpha.kpr"));
  EXPECT_EQ(Titles(), std::vector<std::u16string>{u"Alpha"});
}

}  // namespace
}  // namespace toolpresetstest
