// The preferences panel over the packed resources, a recording interface and engine, a panel
// state manager and settings and data folders of the test's own: the pages in their order,
// their layout, OK applying each page once, the reset of every preference, and the style,
// tablet and panel pages with the tint presets and their files.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/backbone/uihost/DialogRecords.h"
#include "framework/core/CColourValue.h"
#include "framework/core/gCCoreFolders.h"
#include "framework/core/gCFile.h"
#include "framework/core/gCFolderRef.h"
#include "framework/shell/PenState.h"
#include "framework/textwidgets/CTxEdWidget.h"
#include "framework/widgets/CBackdrop.h"
#include "framework/widgets/CCoWidget.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "platform/PopupMenu.h"
#include "plugins/CPSFilterPluginManager.h"
#include "support/ScopedEnvironment.h"
#include "ui/controls/CKV2Button.h"
#include "ui/controls/CKV4Slider.h"
#include "ui/controls/ControlMessages.h"
#include "ui/data/CKV3MenuManager.h"
#include "ui/data/CKV3PersistencyManager.h"
#include "ui/data/CKV3SwatchInfo.h"
#include "ui/data/CKV3SwatchManager.h"
#include "ui/panels/CKV3PreferenceEntry.h"
#include "ui/panels/CKV3PreferencesPane.h"
#include "ui/panels/PrefPages.h"
#include "ui/panels/PrefsIds.h"
#include "ui/panes/DialogTestSupport.h"

namespace prefspanetest {
namespace {

namespace pi = prefs_ids;

// The pointer's type is lost on the way, and the receiver casts the number back. Where it expects
// a base class, the caller must convert to that base first, or the address may be off by the
// base's offset.
uint64_t P(const void* p) { return reinterpret_cast<uint64_t>(p); }

// The interface's and the engine's properties as query and set messages see them.
class PropertyTarget : public gCCmdTarget {
 public:
  // Flag 0 reads a property into the place b points to; any other flag stores from it. An id
  // outside the list, or a null b, answers 0 and touches nothing, while a listed property that has
  // no value yet answers 2.
  int64_t HandleMessage(uint32_t id, uint64_t, uint64_t b, int32_t flag) override {
    if (b == 0 || !IsProperty(id)) return 0;
    auto* value = reinterpret_cast<uint32_t*>(b);
    if (flag == 0) {
      const auto it = values.find(id);
      if (it == values.end()) return 2;
      *value = it->second;
      return 0;
    }
    // The log keeps every set in its order, repeats included, and the new value is then stored, so
    // a page loaded later reads back what an earlier OK sent.
    sets.push_back({id, *value});
    values[id] = *value;
    return 0;
  }
  // Only these ids are treated as properties of one 32-bit number. Other messages carry other
  // things in b, which must not be read as a number.
  static bool IsProperty(uint32_t id) {
    for (uint32_t p :
         {pi::kMsgStyleSwitch, pi::kMsgTint, pi::kMsgWorkspaceColour, pi::kMsgCurrentColour,
          0xFF00115Au, 0xFF001077u, 0xFF001078u, 0xFF001079u, 0xFF0011A9u, 0xFF00113Fu})
      if (p == id) return true;
    return false;
  }
  // Gives the values sent for one id, oldest first, so a test can check the count and the values
  // in one comparison.
  std::vector<uint32_t> SetsOf(uint32_t id) const {
    std::vector<uint32_t> out;
    for (const auto& s : sets)
      if (s.first == id) out.push_back(s.second);
    return out;
  }
  // What a query answers. Tests fill this before the pane opens, because that is when the pages
  // read their values.
  std::map<uint32_t, uint32_t> values;
  // Cleared by the tests between passes, without clearing the values.
  std::vector<std::pair<uint32_t, uint32_t>> sets;
};

// Answers the pane's questions about the system from plain fields and notes the commands whose
// parameters the tests look at.
class PrefsHost : public dialogtest::DialogHost {
 public:
  // The parameter is an untyped pointer whose meaning depends on the command, so it is read only
  // under the ids known to carry that type. What it holds is copied at once, and the command then
  // goes on to the base host, which gives the answer.
  uint32_t HandleCommand(uint32_t id, void* parameters, gCCmdTarget* sender) override {
    if ((id == pi::kCmdPanelScale || id == pi::kCmdPanelRotation) && parameters != nullptr)
      floats.push_back({id, *static_cast<const float*>(parameters)});
    if ((id == pi::kCmdPrecisePicker || id == pi::kCmdFloatingColour) && parameters != nullptr)
      pickers.push_back({id, *static_cast<const CColourValue*>(parameters)});
    if (id == pi::kCmdShowStringPrompt && parameters != nullptr) {
      const auto* setup = static_cast<const CKV3StringPromptSetup*>(parameters);
      prompts.push_back({setup->promptTextId, setup->defaultText.Text()});
    }
    return DialogHost::HandleCommand(id, parameters, sender);
  }
  uint32_t GetInterfaceTint() const override { return tint; }
  uint32_t GetInterfaceSoundsOn() const override { return sounds; }
  void SetInterfaceSoundsOn(uint32_t on) override { sounds = on; }
  uint32_t GetTransitions() const override { return transitions; }
  void SetTransitions(uint32_t on) override { transitions = on; }
  uint32_t GetToolTipDelay() const override { return delay; }
  void SetToolTipDelay(uint32_t ms) override { delay = ms; }
  void ShowErrorMessage(gCStatus code, const gCString& text) override {
    errors.push_back({code, text.Text()});
  }
  // The size of the result tells how often the question with this title was shown, and each entry
  // whether it had only one button, as a notice has.
  std::vector<uint32_t> AskedOf(uint32_t titleId) const {
    std::vector<uint32_t> out;
    for (const Command& c : asked)
      if (c.id == pi::kCmdShowYesNo && c.titleId == titleId) out.push_back(c.oneButton);
    return out;
  }
  // Also copied into the interface's tint property in SetUp, so both ways of asking agree.
  uint32_t tint = 0xFF3C8C50u;
  uint32_t sounds = 1;
  // In milliseconds, and within the 250 to 4000 the delay slider covers.
  uint32_t delay = 500;
  std::vector<std::pair<uint32_t, float>> floats;
  std::vector<std::pair<uint32_t, CColourValue>> pickers;
  std::vector<std::pair<uint32_t, std::u16string>> prompts;
  // The code and the words of each message, in the order they were shown.
  std::vector<std::pair<gCStatus, std::u16string>> errors;
};

// A page of a given height on the tablet page's tree, counting what the pane asks of it.
class SizedEntry : public CKV3PreferenceEntry {
 public:
  // The page id only chooses which widget tree is loaded; the height given here then replaces the
  // tree's own.
  SizedEntry(uint32_t pageId, int32_t height, bool restart)
      : CKV3PreferenceEntry(pageId), height_(height), restart_(restart) {}
  // Sets the height while the controls are built, before the pane lays out its list, and leaves
  // the width alone.
  gCStatus BuildControls() override {
    (void)GetPageWidget()->SetSize(GetPageWidget()->GetWidth(), height_, 0);
    return 0;
  }
  gCStatus LoadValues() override {
    ++loads;
    return 0;
  }
  gCStatus ApplyValues() override {
    // The count comes first, so a page that also asks for a restart is still counted.
    ++applies;
    if (restart_) GetPane()->AskForRestart();
    return 0;
  }
  int loads = 0;
  int applies = 0;

 private:
  int32_t height_;
  bool restart_;
};

// A style page whose preset writer stops half way, as a full disk or a kill would stop it.
class BrokenWriterStyle : public CKV3PrefStyleEntry {
 public:
  // Three bytes go out before the error, so a writer working directly on the preset file would
  // already have spoiled it.
  gCStatus WriteUserTints(gCStream* out) override {
    const uint8_t half[] = {'K', 'o', 'l'};
    (void)out->WriteBytes(half, sizeof half);
    return kStatusReadWrite;
  }
};

// The pane with the pages a test gives it, or a pane whose page trees of `missing` are gone.
class TestPrefsPane : public CKV3PreferencesPane {
 public:
  // Left empty, the pane makes its own pages. It must be set before Create, which is when the
  // entries are made.
  std::function<void(gCArray<CKV3PreferenceEntry*>*)> make;
  // Ids whose trees LoadWidget refuses to load.
  std::vector<uint32_t> missing;
  // Widgets the pane's own tree loses as it loads.
  std::vector<uint32_t> trim;

 protected:
  void MakeEntries(gCArray<CKV3PreferenceEntry*>* out) override {
    if (make)
      make(out);
    else
      CKV3PreferencesPane::MakeEntries(out);
  }
  // A refused id gives null, as if the resource were not there. The pane's own tree does load, and
  // loses the trimmed widgets before the pane has looked for them.
  CWidget* LoadWidget(uint32_t id) override {
    for (uint32_t gone : missing)
      if (gone == id) return nullptr;
    CWidget* tree = CKV3PreferencesPane::LoadWidget(id);
    // A trimmed widget may sit deeper in the tree, so it is deleted through its own parent. An id
    // that is not found is passed over.
    if (tree != nullptr && id == pi::kPane)
      for (uint32_t gone : trim)
        if (CWidget* child = tree->FindChildById(gone))
          if (CWidget* parent = child->GetParent()) (void)parent->DeleteChild(child, 0);
    return tree;
  }
};

// A closed dialog as the pane hears of it: the dialog carries the question it asked.
class AnsweringPane : public CKV3Pane {
 public:
  // The pane tells whose answer it got by the id stored under this key.
  explicit AnsweringPane(uint32_t question) {
    (void)AddCustomData(&CustomData(), pi::kDialogKey, question);
  }
};

class PrefsWorld : public dialogtest::DialogWorld {
 public:
  void SetUp() override {
    DialogWorld::SetUp();
    // The program folder is global. The old value is kept for TearDown, and the tests see a folder
    // inside their own temporary one.
    savedProgramFolder_ = CoreFolders().programFolder;
    (void)CoreFolders().programFolder.AssignUtf8((temp_.Path() + "/program/").c_str());
    SetUiHost(&host_);
    SetUICommandTarget(&ui_);
    SetEngineCommandTarget(&engine_);
    GetUiDataManagers().SetMenus(&menus_);
    // The swatch files' words come from the application's own table.
    gCString strings;
    // The base class has to be set up before this, because the string table belongs to its
    // application.
    ASSERT_EQ(strings.AssignUtf8((std::string(testpaths::kBuiltResources) + "/system.bsf").c_str()),
              0u);
    gCFile stringFile;
    const gCFRef stringRef(strings);
    ASSERT_EQ(stringFile.OpenExisting(&stringRef, FileAccessMode::kRead), 0u);
    ASSERT_EQ(app_->GetStringTable().Load(&stringFile, 1), 0u);
    host_.transitions = 1;
    // Without these starting values the queries would answer 2, and the style page would have
    // nothing to load.
    ui_.values[pi::kMsgStyleSwitch] = 1;
    ui_.values[pi::kMsgTint] = host_.tint;
    engine_.values[pi::kMsgWorkspaceColour] = 0xFF535353u;
  }
  // The pane goes first, while its host and targets still answer. The global pointers lead to
  // members of this fixture and are cleared before those are destroyed.
  void TearDown() override {
    pane_.reset();
    GetUiDataManagers().SetMenus(nullptr);
    GetUiDataManagers().SetPersistency(nullptr);
    SetUICommandTarget(nullptr);
    SetEngineCommandTarget(nullptr);
    CoreFolders().programFolder = savedProgramFolder_;
    DialogWorld::TearDown();
  }
  // The preparation runs between construction and Create, as the missing trees, the trimmed
  // widgets and the page maker are all looked at while Create builds the pane. Failures are only
  // noted, so the pane is returned even if it did not open.
  TestPrefsPane* OpenPane(std::function<void(TestPrefsPane&)> prepare = nullptr) {
    pane_ = std::make_unique<TestPrefsPane>();
    if (prepare) prepare(*pane_);
    EXPECT_EQ(pane_->Create(&owner_, root_, 0), 0u);
    EXPECT_EQ(pane_->Open(0, 0, 0, nullptr), 0u);
    return pane_.get();
  }
  template <typename Page>
  Page* PageOf(uint32_t pageId) {
    // A page that was left out has the index -1 and gives null, and so does a page of another
    // type.
    const int32_t index = pane_->IndexOfEntry(pageId);
    return index < 0 ? nullptr : dynamic_cast<Page*>(pane_->Entries().GetAtChecked(index));
  }
  // Flag 0 asks the control to write its value through the pointer. The sliders and toggles run
  // from 0 to 1, so -1 stays as the sign that there is no such control.
  static float Value(CKV3PreferenceEntry* page, uint32_t id) {
    float value = -1.0f;
    if (CKV2Control* control = page->FindControl(id))
      (void)control->HandleMessage(control_msg::kValue, 0, P(&value), 0);
    return value;
  }
  // The same message as in Value, with flag 1 to store. A missing control is passed over in
  // silence, so a test should read the value first.
  static void SetValue(CKV3PreferenceEntry* page, uint32_t id, float value) {
    if (CKV2Control* control = page->FindControl(id))
      (void)control->HandleMessage(control_msg::kValue, 0, P(&value), 1);
  }
  // The click is sent to the page as its control would report it, with the control as the sender,
  // so no real mouse or position is involved.
  static int64_t ClickControl(CKV3PreferenceEntry* page, uint32_t id) {
    IPoint at{2, 2};
    return page->HandleMessage(control_msg::kClick, P(page->FindControl(id)), P(&at), 1);
  }
  int32_t FrameTop(int32_t index) {
    // The position is relative to the list, so it does not change when the list itself is
    // scrolled.
    return pane_->Entries().GetAtChecked(index)->GetFrame()->GetPosition().y;
  }
  // Writes a tint preset file with the swatch writer into the folder.
  static void WriteTints(const gCFolderRef& folder,
                         const std::vector<std::pair<uint32_t, std::u16string>>& tints) {
    // The parameter is constant, so the folder is created through a copy.
    gCFolderRef made(folder);
    ASSERT_EQ(made.Create(), 0u);
    gCFRef path;
    ASSERT_EQ(folder.Append(CKV3PrefStyleEntry::TintFileName(), &path), 0u);
    gCFile file;
    ASSERT_EQ(file.Open(&path, FileAccessMode::kWrite), 0u);
    SwatchList records;
    for (const auto& t : tints) {
      auto record = std::make_unique<CKV3SwatchInfo>(0xFFFFFFFFu);
      record->colour = t.first;
      record->name = gCString(t.second.c_str());
      records.push_back(std::move(record));
    }
    CKV3SwatchManager writer;
    // Written by the same class that reads presets, so the tests need no byte layout of their own.
    ASSERT_EQ(writer.WriteSwatches(0xFFFFFFFFu, &file, &records), 0u);
    // Closing is checked too, so a file that was not fully written fails here and not later in a
    // comparison.
    ASSERT_EQ(file.Close(), 0u);
  }
  // Asks the page class for the place, so the path is the one the page itself will use.
  static std::string UserTintFile() {
    gCFolderRef folder;
    EXPECT_EQ(CKV3PrefStyleEntry::GetUserTintFolder(&folder, 0), 0u);
    gCFRef path;
    EXPECT_EQ(folder.Append(CKV3PrefStyleEntry::TintFileName(), &path), 0u);
    gCString text;
    path.GetPath(&text);
    return text.ToUtf8().CStr();
  }
  static std::string Bytes(const std::string& file) {
    // A file that cannot be opened gives an empty string, so a test comparing two readings must
    // first make sure that one of them is not empty.
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The names the rows show, in order.
  static std::vector<std::u16string> RowNames(const gCArray<CKV2Button*>& rows) {
    std::vector<std::u16string> out;
    for (int32_t i = 0; i < rows.Count(); ++i) {
      auto* text =
          dynamic_cast<CTxWidget*>(rows.GetAtChecked(i)->GetWidget()->FindChildById(119032u));
      gCString name;
      // A row without its text widget gives an empty name, the same as a preset without a name.
      if (text != nullptr) text->GetText(name);
      out.emplace_back(name.Text());
    }
    return out;
  }

  // Declared before the two variables below, whose values are built from its path. Members are
  // destroyed in reverse, so the environment is put back before the folder is removed.
  ScopedTempFolder temp_;
  ScopedEnvVar data_{"XDG_DATA_HOME", temp_.Path() + "/data"};
  ScopedEnvVar config_{"XDG_CONFIG_HOME", temp_.Path() + "/config"};
  PrefsHost host_;
  PropertyTarget ui_;
  PropertyTarget engine_;
  CKV3MenuManager menus_;
  gCString savedProgramFolder_;
  std::unique_ptr<TestPrefsPane> pane_;
};

TEST_F(PrefsWorld, ThePagesComeInTheirOrderCollapsedAndAMissingOneIsLeftOut) {
  const struct {
    std::vector<uint32_t> missing;
    std::vector<uint32_t> pages;
  } cases[] = {
      {{},
       {pi::kStylePage, pi::kAdvancedPage, pi::kTabletPage, pi::kCursorPage, pi::kFiltersPage,
        pi::kPanelPage}},
      {{pi::kTabletPage},
       {pi::kStylePage, pi::kAdvancedPage, pi::kCursorPage, pi::kFiltersPage, pi::kPanelPage}},
      {{119030u, pi::kStylePage},
       {pi::kAdvancedPage, pi::kTabletPage, pi::kCursorPage, pi::kFiltersPage, pi::kPanelPage}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pages.size());
    // The missing ids are set before the pane is created, so the page is never made rather than
    // taken out afterwards.
    OpenPane([&](TestPrefsPane& p) { p.missing = c.missing; });
    std::vector<uint32_t> pages;
    for (int32_t i = 0; i < pane_->Entries().Count(); ++i) {
      CKV3PreferenceEntry* entry = pane_->Entries().GetAtChecked(i);
      pages.push_back(entry->GetPageId());
      EXPECT_EQ(entry->IsCollapsed(), 1u);
      // A collapsed frame is only its title, 24 pixels. With the pixel between frames the third
      // one starts at 2 * 25 = 50.
      EXPECT_EQ(entry->GetFrame()->GetHeight(), 24);
      EXPECT_EQ(FrameTop(i), 25 * i) << "stacked one pixel apart";
      EXPECT_EQ(entry->GetFrame()->GetParent(), pane_->GetList());
    }
    EXPECT_EQ(pages, c.pages);
    // Counting the list's children as well would find a frame left behind by a page that could not
    // be loaded.
    EXPECT_EQ(pane_->GetList()->GetChildCount(), static_cast<int32_t>(c.pages.size()));
    EXPECT_EQ(pane_->IndexOfEntry(124700u), -1);
  }
}

TEST_F(PrefsWorld, WithoutPagesThePaneIsAsWideAsItsScrollBar) {
  OpenPane([](TestPrefsPane& p) {
    p.missing = {pi::kStylePage,  pi::kAdvancedPage, pi::kTabletPage,
                 pi::kCursorPage, pi::kFiltersPage,  pi::kPanelPage};
  });
  EXPECT_EQ(pane_->Entries().Count(), 0);
  EXPECT_EQ(pane_->GetList()->GetChildCount(), 0);
  EXPECT_EQ(pane_->GetList()->GetHeight(), 0);
  // With no page to take a width from, only the 16 pixels for the scroll bar remain.
  EXPECT_EQ(pane_->GetContentWidget()->GetWidth(), 16);
}

TEST_F(PrefsWorld, WithoutTheListThePaneReportsAndStaysEmpty) {
  auto trimmed = std::make_unique<TestPrefsPane>();
  trimmed->trim = {pi::kList};
  // Create still answers 0 although the list is missing; the failure shows only in the message the
  // host received. The pane is not opened here, which is why OpenPane is not used.
  ASSERT_EQ(trimmed->Create(&owner_, root_, 0), 0u);
  ASSERT_EQ(host_.errors.size(), 1u);
  EXPECT_EQ(host_.errors[0].first, 24u);
  EXPECT_EQ(host_.errors[0].second, u"The panel could not be opened.");
  EXPECT_EQ(trimmed->Entries().Count(), 0);
  // Called directly, the builder tells its caller of the missing list with 22, while the message
  // shown to the user carried 24.
  EXPECT_EQ(trimmed->BuildEntries(), 22u);
}

TEST_F(PrefsWorld, OpeningAPageKeepsItInViewAndTheLastPageOnlyFitsTheList) {
  // The viewport is 300 pixels high; a frame is its 24-pixel title, the page and 1 pixel.
  const struct {
    std::vector<int32_t> heights;
    int32_t open;
    int32_t listTop;
    int32_t listHeight;
  } cases[] = {
      {{100, 100, 100}, 1, 0, 24 + 1 + 125 + 1 + 24 + 1},         // fits: the list stays at the top
      {{100, 250, 100}, 1, 0, 24 + 1 + 275 + 1 + 24 + 1},         // its bottom on the view's
      {{100, 260, 100}, 1, -10, 24 + 1 + 285 + 1 + 24 + 1},       // moved up to the view's bottom
      {{100, 400, 100}, 1, -25, 24 + 1 + 425 + 1 + 24 + 1},       // taller: shown from its top
      {{100, 100, 400}, 2, -(50 + 425 + 1 - 300), 50 + 425 + 1},  // the last page: bottom fits
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.heights[static_cast<size_t>(c.open)]);
    OpenPane([&](TestPrefsPane& p) {
      p.make = [&](gCArray<CKV3PreferenceEntry*>* out) {
        // Three different trees are borrowed for their ids; each page then takes its height from
        // the row.
        const uint32_t ids[] = {pi::kStylePage, pi::kTabletPage, pi::kPanelPage};
        for (size_t i = 0; i < c.heights.size(); ++i)
          (void)out->Add(new SizedEntry(ids[i], c.heights[i], false));
      };
    });
    ASSERT_EQ(pane_->Entries().Count(), 3);
    CKV3PreferenceEntry* page = pane_->Entries().GetAtChecked(c.open);
    // With pages of 100, 260 and 100 the middle frame is 24 + 260 + 1 = 285 high and starts at 25,
    // so it ends at 310 and the list moves up by 10. At 400 it is 425 high, more than the view, so
    // its top is put at the view's top, -25. The last page instead ends with the list: 476 - 300 =
    // 176 pixels up.
    EXPECT_EQ(ClickControl(page, pi::kTitleButton), 0);
    EXPECT_EQ(page->IsCollapsed(), 0u);
    EXPECT_EQ(pane_->GetList()->GetHeight(), c.listHeight);
    EXPECT_EQ(pane_->GetList()->GetPosition().y, c.listTop);
    // Opening a page pushes down those after it but not the page itself, and scrolling moves the
    // list, so the frame stays at 25 for each page above it.
    EXPECT_EQ(FrameTop(c.open), 25 * c.open);
  }
}

TEST_F(PrefsWorld, TheMenuOpensAndCollapsesEveryPageFromTheTop) {
  OpenPane();
  // The answer 2 means the choice was taken; a choice from a menu that is not the pane's own is
  // answered with 0 and changes nothing.
  EXPECT_EQ(pane_->OnPopupCommand(pi::kMenu, pi::kOpenAllText), 2);
  int32_t y = 0;
  for (int32_t i = 0; i < pane_->Entries().Count(); ++i) {
    CKV3PreferenceEntry* entry = pane_->Entries().GetAtChecked(i);
    EXPECT_EQ(entry->IsCollapsed(), 0u);
    EXPECT_EQ(FrameTop(i), y);
    // An open frame is the title, the page and one pixel, and one more pixel separates it from the
    // next.
    y += 24 + entry->GetPageWidget()->GetHeight() + 1 + 1;
  }
  EXPECT_EQ(pane_->GetList()->GetPosition().y, 0);
  (void)pane_->GetList()->SetY(-200, 0);
  // The list was moved up by hand just before, so its return to 0 shows that collapsing really
  // scrolls back to the top.
  EXPECT_EQ(pane_->OnPopupCommand(pi::kMenu, pi::kCollapseAllText), 2);
  for (int32_t i = 0; i < pane_->Entries().Count(); ++i) {
    EXPECT_EQ(pane_->Entries().GetAtChecked(i)->IsCollapsed(), 1u);
    EXPECT_EQ(FrameTop(i), 25 * i);
  }
  EXPECT_EQ(pane_->GetList()->GetPosition().y, 0);
  EXPECT_EQ(pane_->OnPopupCommand(124970u, pi::kOpenAllText), 0) << "not the pane's menu";
}

TEST_F(PrefsWorld, TheMenuButtonsShowTheirMenusWithClearingGreyedWithoutUserPresets) {
  // Gives each item's label and whether it is greyed. Only plain items are taken, so separators do
  // not shift the indexes used below.
  const auto shown = [this]() {
    std::vector<std::pair<std::string, bool>> out;
    if (const plat::PopupMenu* menu = menus_.CurrentMenu())
      for (const plat::PopupMenuItem& item : menu->items)
        if (item.kind == plat::PopupMenuItem::Kind::Plain)
          out.push_back({item.label, !item.enabled});
    return out;
  };
  OpenPane();
  EXPECT_EQ(Click(*pane_, pane_->FindControl(pi::kMenuButton)), 2);
  EXPECT_EQ(shown(),
            (std::vector<std::pair<std::string, bool>>{{"Expand All Groups", false},
                                                       {"Collapse All Groups", false},
                                                       {"Reset All Preferences...", false}}));
  auto* style = PageOf<CKV3PrefStyleEntry>(pi::kStylePage);
  // The pass without a preset must come first: the preset added in the second pass stays with the
  // page.
  for (const bool withUserPreset : {false, true}) {
    SCOPED_TRACE(withUserPreset);
    if (withUserPreset) {
      gCString name(u"Mine");
      // The answer to the name prompt is what makes a preset, so sending it directly adds one
      // without opening the prompt.
      EXPECT_EQ(style->HandleMessage(pi::kMsgPromptText, 0, P(&name), 1), 2);
    }
    EXPECT_EQ(ClickControl(style, 124960u), 0);
    const auto items = shown();
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[3].first, "Remove All My Presets");
    // The item that removes the user's presets stays in the menu either way and is only greyed
    // while there are none.
    EXPECT_EQ(items[3].second, !withUserPreset);
  }
}

TEST_F(PrefsWorld, OkAppliesEveryPageOnceAndShowsOneRestartNotice) {
  // Two pages asking for a restart still lead to one notice, and Cancel neither applies a page nor
  // shows one, even when all of them would ask.
  const struct {
    std::vector<bool> restart;
    uint64_t button;
    int applies;
    size_t notices;
  } cases[] = {{{true, false, true}, kControlPaneOkId, 1, 1},
               {{false, false, false}, kControlPaneOkId, 1, 0},
               {{true, true, true}, kControlPaneCancelId, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    // The pane takes the pages over; these pointers only read the counters and are valid while the
    // pane of this pass lives.
    std::vector<SizedEntry*> pages;
    OpenPane([&](TestPrefsPane& p) {
      p.make = [&](gCArray<CKV3PreferenceEntry*>* out) {
        for (bool r : c.restart) {
          pages.push_back(new SizedEntry(pi::kTabletPage, 50, r));
          (void)out->Add(pages.back());
        }
      };
    });
    // Drops the questions asked up to here, so that only those from the button are counted.
    host_.asked.clear();
    // The values are loaded once as the pane opens, before the button is pressed.
    for (SizedEntry* page : pages) EXPECT_EQ(page->loads, 1);
    EXPECT_EQ(pane_->OnButton(c.button), 0u);
    for (SizedEntry* page : pages) EXPECT_EQ(page->applies, c.applies);
    const std::vector<uint32_t> notices = host_.AskedOf(pi::kRestartDialog);
    ASSERT_EQ(notices.size(), c.notices);
    if (c.notices > 0) {
      EXPECT_EQ(notices[0], 1u) << "one button";
      EXPECT_EQ(host_.asked.back().question,
                u"Some of the changes take effect the next time Kolvane starts.");
    }
    // The next opening starts without the flag.
    EXPECT_EQ(pane_->Close(0, 0, 0), 0u);
    EXPECT_EQ(pane_->Open(0, 0, 0, nullptr), 0u);
    // The pages set this flag through the pane. Left standing, it would show the notice after a
    // later OK that changed nothing.
    EXPECT_EQ(pane_->restartNotice, 0u);
  }
}

TEST_F(PrefsWorld, ResetAnsweredYesDeletesTheSettingsFileAndStopsItsWrite) {
  gCFRef settings;
  // The file is made by hand at the place the manager itself names, so there is something for the
  // reset to delete.
  ASSERT_EQ(CKV3PersistencyManager::GetSettingsFile(&settings, 1, 0), 0u);
  gCFolderRef folder;
  ASSERT_EQ(gCFPath::GetFolderRef(settings, &folder), 0u);
  ASSERT_EQ(folder.Create(), 0u);
  {
    gCFile file;
    ASSERT_EQ(file.Open(&settings, FileAccessMode::kWrite), 0u);
    const uint8_t bytes[] = {1, 2, 3};
    ASSERT_EQ(file.WriteBytes(bytes, sizeof bytes), 0u);
    ASSERT_EQ(file.Close(), 0u);
  }
  CKV3PersistencyManager persistency;
  ASSERT_EQ(persistency.Init(), 0u);
  // The manager must hold a path now, or the loop below could not tell that the reset took it
  // away.
  ASSERT_NE(persistency.GetSettingsPath(), nullptr);
  GetUiDataManagers().SetPersistency(&persistency);
  OpenPane();
  // The menu choice only asks. The file is still there until the answer comes in as a message.
  EXPECT_EQ(pane_->OnPopupCommand(pi::kMenu, pi::kResetAllText), 2);
  ASSERT_EQ(host_.AskedOf(pi::kResetDialog).size(), 1u);
  EXPECT_EQ(host_.asked.back().firstButton, pi::kResetAnswer);
  // The question must reach the dialog with real line breaks and no '@' left in it.
  EXPECT_EQ(host_.asked.back().question.find(u'@'), std::u16string::npos);
  EXPECT_NE(host_.asked.back().question.find(u'\n'), std::u16string::npos);
  // Deleting takes both the right question and the answer 1: a 0, or a 1 to the restart notice,
  // keeps the file. The deleting row stands last because the later checks need the file that it
  // removes.
  const struct {
    uint32_t question;
    uint64_t answer;
    bool kept;
  } cases[] = {
      {pi::kResetDialog, 0, true}, {pi::kRestartDialog, 1, true}, {pi::kResetDialog, 1, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    // Stands in for the dialog that was closed. The pane receives it as its base class, hence the
    // cast before the address is passed on.
    AnsweringPane dialog(c.question);
    (void)pane_->HandleMessage(kMsgPaneAnswer, P(static_cast<gCCmdTarget*>(&dialog)), c.answer, 1);
    EXPECT_EQ(settings.Exists(), c.kept);
    EXPECT_EQ(persistency.GetSettingsPath() != nullptr, c.kept);
    // The manager is also switched off; otherwise it could write the old preferences back after
    // the file was deleted.
    EXPECT_EQ(persistency.enabled, c.kept ? 1u : 0u);
  }
}

// ---- The style page ----

constexpr uint32_t kSounds = 124951u, kTransitions = 124952u, kSwitch = 124953u;
constexpr uint32_t kWorkspace = 124956u, kTint = 124957u, kDelay = 124959u;

TEST_F(PrefsWorld, TheStylePageReadsAndAppliesItsSwitchesAndColours) {
  const struct {
    uint32_t sounds, transitions, styleSwitch;   // as the system holds them
    float setSounds, setTransitions, setSwitch;  // as the user leaves the toggles
    bool restart;
  } cases[] = {{1, 1, 1, 1.0f, 1.0f, 1.0f, false},
               {1, 0, 1, 0.0f, 1.0f, 0.0f, true},
               {0, 1, 0, 1.0f, 0.0f, 1.0f, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setSwitch);
    // The system's values are set before the opening, because the page reads them then.
    host_.sounds = c.sounds;
    host_.transitions = c.transitions;
    ui_.values[pi::kMsgStyleSwitch] = c.styleSwitch;
    ui_.sets.clear();
    engine_.sets.clear();
    host_.asked.clear();
    OpenPane();
    auto* style = PageOf<CKV3PrefStyleEntry>(pi::kStylePage);
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(Value(style, kSounds), static_cast<float>(c.sounds));
    EXPECT_EQ(Value(style, kTransitions), static_cast<float>(c.transitions));
    EXPECT_EQ(Value(style, kSwitch), static_cast<float>(c.styleSwitch));
    EXPECT_EQ(style->SwatchColour(kWorkspace), 0xFF535353u);
    EXPECT_EQ(style->SwatchColour(kTint), host_.tint);
    // The toggles alone change nothing in the system; the values go out with OK below.
    SetValue(style, kSounds, c.setSounds);
    SetValue(style, kTransitions, c.setTransitions);
    SetValue(style, kSwitch, c.setSwitch);
    EXPECT_EQ(pane_->OnButton(kControlPaneOkId), 0u);
    EXPECT_EQ(host_.sounds, c.setSounds != 0.0f ? 1u : 0u);
    EXPECT_EQ(host_.transitions, c.setTransitions != 0.0f ? 1u : 0u);
    // The style switch is sent only when it differs from the value loaded, and it is then also the
    // reason for the notice. Sounds and transitions are checked by their final value alone.
    EXPECT_EQ(ui_.SetsOf(pi::kMsgStyleSwitch).size(), c.restart ? 1u : 0u);
    EXPECT_EQ(host_.AskedOf(pi::kRestartDialog).size(), c.restart ? 1u : 0u);
    // Colours the user left alone are not sent.
    EXPECT_TRUE(engine_.SetsOf(pi::kMsgWorkspaceColour).empty());
    EXPECT_TRUE(ui_.SetsOf(pi::kMsgTint).empty());
  }
  // Changed colours are sent once each.
  auto* style = PageOf<CKV3PrefStyleEntry>(pi::kStylePage);
  // Works on the pane the last pass left open, whose colours no pass has changed.
  style->SetSwatchColour(kWorkspace, 0xFF101820u, 0);
  style->SetSwatchColour(kTint, 0xFF2040E0u, 0);
  EXPECT_EQ(pane_->OnButton(kControlPaneOkId), 0u);
  // One entry each: a changed colour goes out once, the workspace colour to the engine and the
  // tint to the interface.
  EXPECT_EQ(engine_.SetsOf(pi::kMsgWorkspaceColour), std::vector<uint32_t>{0xFF101820u});
  EXPECT_EQ(ui_.SetsOf(pi::kMsgTint), std::vector<uint32_t>{0xFF2040E0u});
}

TEST_F(PrefsWorld, TheToolTipDelayRunsFrom250To4000Milliseconds) {
  const struct {
    uint32_t delay;
    float shown;
    float set;
    uint32_t stored;
  } cases[] = {{250, 0.0f, 0.0f, 250},
               {500, 250.0f / 3750.0f, 1.0f, 4000},
               {4000, 1.0f, 0.5f, 2125},
               {100, 0.0f, 0.0001f, 250}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.delay);
    host_.delay = c.delay;
    OpenPane();
    auto* style = PageOf<CKV3PrefStyleEntry>(pi::kStylePage);
    // The slider covers 3750 ms above 250, so 500 ms stands at 250 / 3750. The other way, 0.5
    // gives 250 + 1875 = 2125, and 0.0001 gives 250.375, which is stored as 250. A delay below the
    // range, such as 100, shows at the left end.
    EXPECT_NEAR(Value(style, kDelay), c.shown, 1e-6);
    SetValue(style, kDelay, c.set);
    EXPECT_EQ(pane_->OnButton(kControlPaneOkId), 0u);
    EXPECT_EQ(host_.delay, c.stored);
  }
}

TEST_F(PrefsWorld, PickersMenusAndTheResetChangeOnlyTheSwatches) {
  // The top byte is 0 here, so that the opaque colour expected further down shows that the page
  // sets it.
  engine_.values[pi::kMsgCurrentColour] = 0x00123456u;
  OpenPane();
  auto* style = PageOf<CKV3PrefStyleEntry>(pi::kStylePage);
  // A click opens the precise picker for the swatch; its answer comes back opaque.
  EXPECT_EQ(ClickControl(style, kWorkspace), 0);
  ASSERT_EQ(host_.pickers.size(), 1u);
  EXPECT_EQ(host_.pickers[0].first, pi::kCmdPrecisePicker);
  EXPECT_EQ(PackColour(host_.pickers[0].second), 0xFF535353u);
  // Chosen with the top byte 0x40, which the page must replace by 0xFF while keeping the other
  // three.
  CColourValue chosen;
  chosen.SetFromPacked(0x40FF8000u);
  EXPECT_EQ(style->HandleMessage(pi::kMsgPreciseColour, P(style), P(&chosen), 1), 2);
  EXPECT_EQ(style->SwatchColour(kWorkspace), 0xFFFF8000u);
  // The precise picker of someone else is not the page's.
  chosen.SetFromPacked(0xFF000000u);
  // The first value names the one who opened the picker. With another owner the page answers 0 and
  // leaves its swatch alone.
  EXPECT_EQ(style->HandleMessage(pi::kMsgPreciseColour, P(&owner_), P(&chosen), 1), 0);
  EXPECT_EQ(style->SwatchColour(kWorkspace), 0xFFFF8000u);
  EXPECT_EQ(ClickControl(style, 124961u), 0);
  // Back to the value the page had loaded, not to the colour picked before.
  EXPECT_EQ(style->SwatchColour(kWorkspace), 0xFF535353u);
  const struct {
    uint32_t item;
    uint32_t tint;
  } items[] = {{3000000438u, 0xFF123456u}, {3000000436u, 0xFFD3FF4Cu}};
  // The first item takes over the current colour and makes it opaque; the second sets a fixed
  // tint.
  for (const auto& i : items) {
    SCOPED_TRACE(i.item);
    EXPECT_EQ(style->HandleMessage(pi::kMsgMenuChoice, 124970u, i.item, 1), 2);
    EXPECT_EQ(style->SwatchColour(kTint), i.tint);
  }
  // A current colour that cannot be had leaves the tint.
  engine_.values.erase(pi::kMsgCurrentColour);
  style->SetSwatchColour(kTint, 0xFF00FF00u, 0);
  EXPECT_EQ(style->HandleMessage(pi::kMsgMenuChoice, 124970u, 3000000438u, 1), 2);
  EXPECT_EQ(style->SwatchColour(kTint), 0xFF00FF00u);
  // All of this happened before OK, so neither target has been sent anything.
  EXPECT_TRUE(ui_.sets.empty());
  EXPECT_TRUE(engine_.sets.empty());
}

// ---- Tint presets ----

TEST_F(PrefsWorld, BuiltInAndUserPresetsAreListedWithTheSeparatorOnlyBetweenBoth) {
  const struct {
    std::vector<std::pair<uint32_t, std::u16string>> builtIn, user;
    bool separator;
  } cases[] = {
      {{{0xFFC04040u, u"Brick"}, {0xFF4060C0u, u"%%"}}, {}, false},
      {{}, {{0xFF208020u, u"Moss"}}, false},
      {{{0xFFC04040u, u"Brick"}}, {{0xFF208020u, u"Moss"}, {0xFF808080u, u"Slate"}}, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.builtIn.size() * 10 + c.user.size());
    // Each pass has folders of its own. The variable set here hides the fixture's until the pass
    // ends, so presets from one row cannot show up in the next.
    ScopedTempFolder folders;
    ScopedEnvVar data("XDG_DATA_HOME", folders.Path() + "/data");
    (void)CoreFolders().programFolder.AssignUtf8((folders.Path() + "/program/").c_str());
    gCFolderRef builtIn, user;
    ASSERT_EQ(CKV3PrefStyleEntry::GetBuiltInTintFolder(&builtIn), 0u);
    ASSERT_EQ(CKV3PrefStyleEntry::GetUserTintFolder(&user, 0), 0u);
    // A row without presets of a kind writes no file at all, so the missing file is covered too,
    // not just an empty one.
    if (!c.builtIn.empty()) WriteTints(builtIn, c.builtIn);
    if (!c.user.empty()) WriteTints(user, c.user);
    OpenPane();
    auto* style = PageOf<CKV3PrefStyleEntry>(pi::kStylePage);
    ASSERT_NE(style, nullptr);
    std::vector<std::u16string> builtInNames, userNames;
    // A preset stored under the name "%%" is one without a name, and its row shows nothing.
    for (const auto& t : c.builtIn) builtInNames.push_back(t.second == u"%%" ? u"" : t.second);
    for (const auto& t : c.user) userNames.push_back(t.second);
    EXPECT_EQ(RowNames(style->BuiltInRows()), builtInNames);
    EXPECT_EQ(RowNames(style->UserRows()), userNames);
    CWidget* separator = style->GetListContent()->FindChildById(124968u);
    ASSERT_NE(separator, nullptr);
    EXPECT_EQ(separator->IsVisible() != 0, c.separator);
    const int32_t rows = static_cast<int32_t>(c.builtIn.size() + c.user.size());
    // The rows are the swatch items' template, stacked at its height.
    const gCArray<CKV2Button*>& any =
        style->BuiltInRows().Count() > 0 ? style->BuiltInRows() : style->UserRows();
    const int32_t rowHeight = any.Count() > 0 ? any.GetAtChecked(0)->GetWidget()->GetHeight() : 0;
    if (rows > 0) {
      EXPECT_GE(rowHeight, 22);
    }
    // The separator adds one pixel, and only when it shows: one built-in and two user rows of 22
    // pixels would make 3 * 22 + 1 = 67.
    EXPECT_EQ(style->GetListContent()->GetHeight(), rows * rowHeight + (c.separator ? 1 : 0));
    if (c.separator) {
      // The separator lies directly under the last built-in row, and the user's rows start one
      // pixel below that.
      EXPECT_EQ(style->UserRows().GetAtChecked(0)->GetWidget()->GetPosition().y,
                int32_t(c.builtIn.size()) * rowHeight + 1);
      EXPECT_EQ(separator->GetPosition().y, int32_t(c.builtIn.size()) * rowHeight);
    }
    // A row's click copies its colour into the tint swatch.
    const gCArray<CKV2Button*>& first =
        style->BuiltInRows().Count() > 0 ? style->BuiltInRows() : style->UserRows();
    IPoint at{2, 2};
    EXPECT_EQ(style->HandleMessage(control_msg::kClick, P(first.GetAtChecked(0)), P(&at), 1), 0);
    // The click takes the colour of the row and makes it opaque.
    EXPECT_EQ(style->SwatchColour(kTint),
              (c.builtIn.empty() ? c.user[0].first : c.builtIn[0].first) | 0xFF000000u);
    // The pane goes before this pass's folders and variable do.
    pane_.reset();
  }
}

TEST_F(PrefsWorld, PresetsAreAddedRemovedAndClearedAndOkWritesTheUserFile) {
  gCFolderRef builtIn;
  ASSERT_EQ(CKV3PrefStyleEntry::GetBuiltInTintFolder(&builtIn), 0u);
  WriteTints(builtIn, {{0xFFC04040u, u"Brick"}});
  OpenPane();
  auto* style = PageOf<CKV3PrefStyleEntry>(pi::kStylePage);
  // The presets added below take the colour the tint swatch holds at that moment, which is why the
  // file is checked for it later.
  style->SetSwatchColour(kTint, 0xFF336699u, 0);
  // Added without a name: the prompt asks first, and its answer makes the row.
  EXPECT_EQ(style->HandleMessage(pi::kMsgMenuChoice, 124970u, 3000000437u, 1), 2);
  ASSERT_EQ(host_.prompts.size(), 1u);
  EXPECT_EQ(host_.prompts[0].first, 3000000440u);
  EXPECT_EQ(host_.prompts[0].second, u"Untitled");
  // An empty answer makes a row too, only one without a name.
  for (const char16_t* name : {u"Sea", u"Sky", u""}) {
    gCString typed(name);
    EXPECT_EQ(style->HandleMessage(pi::kMsgPromptText, 0, P(&typed), 1), 2);
  }
  EXPECT_EQ(RowNames(style->UserRows()), (std::vector<std::u16string>{u"Sea", u"Sky", u""}));
  // The row menu is a user row's only; its choice removes that row.
  IPoint at{2, 2};
  // On a built-in row the same gesture opens no menu and answers 0.
  EXPECT_EQ(style->OnControlChanged(style->BuiltInRows().GetAtChecked(0), at), 0);
  CKV2Button* sky = style->UserRows().GetAtChecked(1);
  // The right click also remembers the row, and the menu's choice that follows acts on it, so the
  // two messages must come in this order.
  EXPECT_EQ(style->HandleMessage(control_msg::kRightClick, P(sky), P(&at), 1), 2);
  ASSERT_NE(menus_.GetMenuEntry(0xB2DFA1F5u), nullptr);
  EXPECT_EQ(style->HandleMessage(pi::kMsgMenuChoice, 124971u, 3000000435u, 1), 2);
  EXPECT_EQ(RowNames(style->UserRows()), (std::vector<std::u16string>{u"Sea", u""}));
  // A built-in row is never removed.
  const auto builtInId =
      static_cast<uint32_t>(style->BuiltInRows().GetAtChecked(0)->GetWidget()->GetUserData(0));
  style->RemoveUserTint(builtInId);
  EXPECT_EQ(style->BuiltInRows().Count(), 1);
  EXPECT_EQ(pane_->OnButton(kControlPaneOkId), 0u);
  // The file holds the user's rows, an empty name as none.
  {
    gCFRef path(gCString(u""));
    gCString text;
    ASSERT_EQ(text.AssignUtf8(UserTintFile().c_str()), 0u);
    path = gCFRef(text);
    gCFile file;
    ASSERT_EQ(file.Open(&path, FileAccessMode::kRead), 0u);
    CKV3SwatchManager reader;
    SwatchList read;
    ASSERT_EQ(reader.ParseSwatches(0xFFFFFFFFu, &file, 0, &read), 0u);
    // Two presets, as Sky was removed and the built-in Brick is never written to the user's file.
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0]->name, gCString(u"Sea"));
    // Only the red, green and blue parts are compared; the top byte is filled in here on the side
    // that was read.
    EXPECT_EQ(read[0]->colour | 0xFF000000u, 0xFF336699u);
    // The empty name is written as "%%", the mark that the page turns back into an empty name when
    // it reads the file.
    EXPECT_EQ(read[1]->name, gCString(u"%%"));
  }
  // The next opening reads them back; clearing and OK deletes the file.
  EXPECT_EQ(pane_->Close(0, 0, 0), 0u);
  EXPECT_EQ(pane_->Open(0, 0, 0, nullptr), 0u);
  EXPECT_EQ(RowNames(style->UserRows()), (std::vector<std::u16string>{u"Sea", u""}));
  // Built-in rows from the first opening are still there, and a second reading would have doubled
  // them.
  EXPECT_EQ(style->BuiltInRows().Count(), 1) << "read once";
  EXPECT_EQ(style->HandleMessage(pi::kMsgMenuChoice, 124970u, 3000000439u, 1), 2);
  EXPECT_EQ(style->UserRows().Count(), 0);
  EXPECT_EQ(pane_->OnButton(kControlPaneOkId), 0u);
  // With no preset left, OK removes the file instead of writing an empty one.
  EXPECT_FALSE(std::ifstream(UserTintFile()).good());
}

TEST_F(PrefsWorld, AnInterruptedPresetWriteLeavesTheOldFileWhole) {
  gCFolderRef user;
  ASSERT_EQ(CKV3PrefStyleEntry::GetUserTintFolder(&user, 0), 0u);
  WriteTints(user, {{0xFF208020u, u"Moss"}, {0xFF808080u, u"Slate"}});
  // Bytes gives an empty string for a missing file, so this one is checked to be filled; two
  // failed readings would otherwise compare as equal.
  const std::string before = Bytes(UserTintFile());
  ASSERT_FALSE(before.empty());
  // The pane takes the page over; this pointer is kept only to call it directly.
  BrokenWriterStyle* style = nullptr;
  OpenPane([&](TestPrefsPane& p) {
    p.make = [&](gCArray<CKV3PreferenceEntry*>* out) {
      style = new BrokenWriterStyle();
      (void)out->Add(style);
    };
  });
  ASSERT_EQ(style->UserRows().Count(), 2);
  gCString name(u"Dusk");
  EXPECT_EQ(style->HandleMessage(pi::kMsgPromptText, 0, P(&name), 1), 2);
  // The writer's own error comes back to the caller, after the new preset was already added to the
  // list in memory.
  EXPECT_EQ(style->SaveUserTints(), kStatusReadWrite);
  // A failed save does not hold up the pane's OK, which still answers 0.
  EXPECT_EQ(pane_->OnButton(kControlPaneOkId), 0u);
  EXPECT_EQ(Bytes(UserTintFile()), before);
  // No temporary file is left beside it.
  int entries = 0;
  gCString folderText;
  user.GetPath(&folderText);
  for (const auto& e : std::filesystem::directory_iterator(folderText.ToUtf8().CStr())) {
    (void)e;
    ++entries;
  }
  // The preset file alone; a half-written file left beside it would make two.
  EXPECT_EQ(entries, 1);
}

// ---- The tablet and panel pages ----

TEST_F(PrefsWorld, TheTabletPageShowsPreciseModeInvertedAndAsksForARestartOnChange) {
  constexpr uint32_t kWheel = 124982u, kPen = 124984u, kDriver = 124985u, kPrecise = 124986u;
  const struct {
    uint32_t precise;  // the engine's value
    float shown;
    float set;
    std::vector<uint32_t> sent;
    bool restart;
  } cases[] = {{0, 1.0f, 1.0f, {}, false}, {0, 1.0f, 0.0f, {1}, true}, {1, 0.0f, 1.0f, {0}, true}};
  // The toggle shows the opposite of the engine's number: 0 shows as on, and switching it off
  // sends 1. Only a change is sent, and only that brings the notice.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.set);
    // Set again for each pass, because the OK of the pass before has stored what it sent.
    engine_.values[0xFF001077u] = c.precise;
    engine_.values[0xFF00115Au] = 1;
    ui_.values[0xFF001078u] = 0;
    ui_.values[0xFF001079u] = 1;
    // Clears the log but not the values, so only what this pass sends is counted.
    engine_.sets.clear();
    host_.asked.clear();
    OpenPane();
    CKV3PreferenceEntry* tablet = PageOf<CKV3PrefTabletEntry>(pi::kTabletPage);
    ASSERT_NE(tablet, nullptr);
    EXPECT_EQ(Value(tablet, kPrecise), c.shown);
    EXPECT_EQ(Value(tablet, kWheel), 1.0f);
    EXPECT_EQ(Value(tablet, kPen), 0.0f);
    EXPECT_EQ(Value(tablet, kDriver), 1.0f);
    SetValue(tablet, kPrecise, c.set);
    EXPECT_EQ(pane_->OnButton(kControlPaneOkId), 0u);
    EXPECT_EQ(engine_.SetsOf(0xFF001077u), c.sent);
    // The wheel setting goes out with each OK, changed or not, unlike the precise mode.
    EXPECT_EQ(engine_.SetsOf(0xFF00115Au), std::vector<uint32_t>{1}) << "sent on every OK";
    EXPECT_TRUE(engine_.SetsOf(0xFF001078u).empty());
    EXPECT_EQ(host_.AskedOf(pi::kRestartDialog).size(), c.restart ? 1u : 0u);
  }
}

TEST_F(PrefsWorld, TheTouchToggleWritesTheSwitchAndAsksForARestartOnChange) {
  constexpr uint32_t kTouch = 124988u;
  // The pen values are shared by the whole program, so the old one is kept and put back at the
  // end.
  const uint32_t saved = PenValues().touch;
  const struct {
    uint32_t before;
    float shown;
    float set;
    uint32_t after;
    bool restart;
  } cases[] = {{1, 1.0f, 1.0f, 1, false},
               {1, 1.0f, 0.0f, 0, true},
               {0, 0.0f, 1.0f, 1, true},
               {0, 0.0f, 0.0f, 0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.before << " to " << c.set);
    PenValues().touch = c.before;
    engine_.values[0xFF001077u] = 1;
    ui_.values[0xFF001078u] = 0;
    ui_.values[0xFF001079u] = 0;
    host_.asked.clear();
    OpenPane();
    CKV3PreferenceEntry* tablet = PageOf<CKV3PrefTabletEntry>(pi::kTabletPage);
    ASSERT_NE(tablet, nullptr);
    EXPECT_EQ(Value(tablet, kTouch), c.shown);
    SetValue(tablet, kTouch, c.set);
    // The toggle writes to the shared switch only when the page is applied.
    EXPECT_EQ(PenValues().touch, c.before) << "nothing changes before OK";
    EXPECT_EQ(pane_->OnButton(kControlPaneOkId), 0u);
    EXPECT_EQ(PenValues().touch, c.after);
    EXPECT_EQ(host_.AskedOf(pi::kRestartDialog).size(), c.restart ? 1u : 0u);
  }
  PenValues().touch = saved;
}

TEST_F(PrefsWorld, TheTouchSectionStandsBelowThePenSection) {
  OpenPane();
  CKV3PreferenceEntry* tablet = PageOf<CKV3PrefTabletEntry>(pi::kTabletPage);
  ASSERT_NE(tablet, nullptr);
  CWidget* page = tablet->GetPageWidget();
  CWidget* pen = page->FindChildById(124991u);
  CWidget* touch = page->FindChildById(124992u);
  ASSERT_NE(pen, nullptr);
  ASSERT_NE(touch, nullptr);
  // The touch section starts exactly where the pen section ends, and the page ends with the touch
  // section, so neither a gap nor a cut-off row is allowed.
  EXPECT_EQ(touch->GetPosition().y, pen->GetContentBounds().bottom);
  EXPECT_EQ(page->GetHeight(), touch->GetContentBounds().bottom);
}

TEST_F(PrefsWorld, TypedPanelValuesAreReadAsDecimalsAndClamped) {
  constexpr uint32_t kScale = 126001u, kRotation = 126002u;
  const struct {
    uint32_t control;
    const char16_t* typed;
    uint32_t command;
    float sent;
  } cases[] = {{kScale, u"150", pi::kCmdPanelScale, 1.5f},
               {kScale, u"7.5", pi::kCmdPanelScale, 0.25f},
               {kScale, u"abc", pi::kCmdPanelScale, 0.25f},
               {kScale, u"nan", pi::kCmdPanelScale, 0.25f},
               {kScale, u"inf", pi::kCmdPanelScale, 0.25f},
               {kScale, u"50", pi::kCmdPanelScale, 0.5f},
               {kRotation, u"90", pi::kCmdPanelRotation, 0.25f},
               {kRotation, u"450", pi::kCmdPanelRotation, 1.0f},
               {kRotation, u"-20", pi::kCmdPanelRotation, 0.0f}};
  OpenPane();
  auto* panel = PageOf<CKV3PrefPanelEntry>(pi::kPanelPage);
  ASSERT_NE(panel, nullptr);
  // The scale is typed in percent and held to 0.25 or more: 7.5 gives 0.075 and so 0.25. Text that
  // is no number reads as 0 and ends there too, "nan" and "inf" included. A turn is typed in
  // degrees and divided by 360: 90 gives 0.25, 450 is held at 1 and -20 at 0.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::u16string(c.typed).size());
    host_.floats.clear();
    // Opening again drops the value typed in the pass before, so that exactly one command is sent
    // for each row.
    ASSERT_EQ(pane_->Close(0, 0, 0), 0u);
    ASSERT_EQ(pane_->Open(0, 0, 0, nullptr), 0u);
    // Hands the typed text straight to the page, without the prompt; the way through the prompt
    // has a test of its own.
    panel->TakeTypedValue(c.control, gCString(c.typed));
    EXPECT_EQ(pane_->OnButton(kControlPaneOkId), 0u);
    ASSERT_EQ(host_.floats.size(), 1u);
    EXPECT_EQ(host_.floats[0].first, c.command);
    EXPECT_FLOAT_EQ(host_.floats[0].second, c.sent);
  }
  // Untouched, the page sends nothing; a full turn shows as none.
  ASSERT_EQ(states_->SetPanelRotation(1.0f), 0u);
  ASSERT_EQ(states_->SetPanelScale(1.5f), 0u);
  host_.floats.clear();
  ASSERT_EQ(pane_->Close(0, 0, 0), 0u);
  ASSERT_EQ(pane_->Open(0, 0, 0, nullptr), 0u);
  EXPECT_EQ(Value(panel, kRotation), 0.0f);
  // The slider covers 0.25 to 2, which is 1.75 wide; the scale 1.5 therefore stands at 1.25 /
  // 1.75.
  EXPECT_NEAR(Value(panel, kScale), (1.5f - 0.25f) / 1.75f, 1e-6);
  EXPECT_EQ(pane_->OnButton(kControlPaneOkId), 0u);
  EXPECT_TRUE(host_.floats.empty());
  // The reset buttons ask for the defaults; a slider's move for its value.
  EXPECT_EQ(ClickControl(panel, 126003u), 0);
  // The default scale 1 stands at 0.75 / 1.75, which is 3 / 7.
  EXPECT_NEAR(Value(panel, kScale), 3.0f / 7.0f, 1e-6);
  float moved = 0.5f;
  // A slider's move is reported to the page as a message, with the slider as the sender and the
  // new value behind the pointer.
  EXPECT_EQ(panel->HandleMessage(control_msg::kValueChanged, P(panel->FindControl(kRotation)),
                                 P(&moved), 1),
            2);
  EXPECT_EQ(pane_->OnButton(kControlPaneOkId), 0u);
  ASSERT_EQ(host_.floats.size(), 2u);
  // The scale is sent before the turn. The reset goes out as a value like any other, 1, although
  // it is the default.
  EXPECT_FLOAT_EQ(host_.floats[0].second, 1.0f);
  EXPECT_FLOAT_EQ(host_.floats[1].second, 0.5f);
}

TEST_F(PrefsWorld, ATypedPanelValueComesBackThroughItsPromptToItsSlider) {
  OpenPane();
  auto* panel = PageOf<CKV3PrefPanelEntry>(pi::kPanelPage);
  ASSERT_NE(panel, nullptr);
  // Each prompt asks with its own title and first text and names its slider.
  const struct {
    uint32_t slider;
    uint32_t title;
    std::u16string first;
  } prompts[] = {{126001u, 3000000444u, u"100"}, {126002u, 3000000445u, u"0"}};
  for (const auto& p : prompts) {
    SCOPED_TRACE(p.slider);
    // Each prompt is looked at alone, so the one from the slider before must not be counted.
    host_.prompts.clear();
    IPoint at{2, 2};
    EXPECT_EQ(panel->HandleMessage(control_msg::kClick, P(panel->FindControl(p.slider)), P(&at), 1),
              0);
    ASSERT_EQ(host_.prompts.size(), 1u);
    EXPECT_EQ(host_.prompts[0].first, p.title);
    EXPECT_EQ(host_.prompts[0].second, p.first);
  }
  // The answer carries the slider's id in the prompt's items.
  class Prompt : public CKV3Pane {
   public:
    // Stores the slider's id under the same key under which a question dialog stores its question.
    explicit Prompt(uint32_t slider) { (void)AddCustomData(&CustomData(), pi::kDialogKey, slider); }
  } scalePrompt(126001u), turnPrompt(126002u);
  gCString typed(u"80");
  // Both prompts were asked for before either answer comes, the turn last. The scale still gets
  // its own answer, so it is the id in the prompt that decides and not the slider clicked last.
  EXPECT_EQ(panel->HandleMessage(pi::kMsgPromptText, P(static_cast<gCCmdTarget*>(&scalePrompt)),
                                 P(&typed), 1),
            2);
  gCString degrees(u"180");
  EXPECT_EQ(panel->HandleMessage(pi::kMsgPromptText, P(static_cast<gCCmdTarget*>(&turnPrompt)),
                                 P(&degrees), 1),
            2);
  // 80 percent is 0.8, and 180 degrees is half a turn. Both wait in the page and are sent only
  // with OK.
  EXPECT_FLOAT_EQ(panel->pendingScale, 0.8f);
  EXPECT_FLOAT_EQ(panel->pendingRotation, 0.5f);
}

TEST_F(PrefsWorld, ForgettingPanelPlacesActsAtOnceAndShowsTheNotice) {
  // Asking for a panel's state leaves one in the manager, so there is something to forget.
  ASSERT_NE(states_->GetPanelState(0xFF003E92u), nullptr);
  ASSERT_GT(states_->States().Count(), 0);
  OpenPane();
  auto* panel = PageOf<CKV3PrefPanelEntry>(pi::kPanelPage);
  EXPECT_EQ(ClickControl(panel, 126005u), 0);
  // The states are gone right after the click; no OK is pressed in this test.
  EXPECT_EQ(states_->States().Count(), 0);
  EXPECT_EQ(host_.AskedOf(pi::kRestartDialog).size(), 1u);
}

// Counts, sizes and turns show as whole numbers with their units, and each slider's label names
// what it sets: a backup count read "0.0", and the panel page's labels were the bare units.
TEST_F(PrefsWorld, TheSlidersShowWholeNumbersWithTheirUnitsAndNamesOfTheirOwn) {
  // Loaded by the pages at the opening, so the numbers they should show are set before it.
  engine_.values[0xFF0011A9u] = 13;
  ASSERT_EQ(states_->SetPanelScale(1.5f), 0u);
  ASSERT_EQ(states_->SetPanelRotation(0.25f), 0u);
  OpenPane();
  // Reads the words in the slider's edit field, as the user sees them. A missing page, slider or
  // field gives an empty text and fails the comparison.
  const auto field = [](CKV3PreferenceEntry* page, uint32_t id) {
    auto* slider = dynamic_cast<CKV4Slider*>(page != nullptr ? page->FindControl(id) : nullptr);
    gCString text;
    if (slider != nullptr && slider->ValueEdit() != nullptr) slider->ValueEdit()->GetText(text);
    return std::u16string(text.Text());
  };
  // The label is a child of the slider's widget and has an id shared by all sliders, so it must be
  // looked up inside the one that is meant.
  const auto label = [](CKV3PreferenceEntry* page, uint32_t id) {
    CKV2Control* slider = page != nullptr ? page->FindControl(id) : nullptr;
    auto* text =
        slider != nullptr
            ? dynamic_cast<CTxWidget*>(slider->GetWidget()->FindChildById(CKV4Slider::kLabelId))
            : nullptr;
    gCString shown;
    if (text != nullptr) text->GetText(shown);
    return std::u16string(shown.Text());
  };
  auto* advanced = PageOf<CKV4PrefAdvancedEntry>(pi::kAdvancedPage);
  auto* panel = PageOf<CKV3PrefPanelEntry>(pi::kPanelPage);
  auto* style = PageOf<CKV3PrefStyleEntry>(pi::kStylePage);
  const struct {
    const char* what;
    CKV3PreferenceEntry* page;
    uint32_t slider;
    std::u16string shown;
  } cases[] = {
      {"backup copies", advanced, 150026u, u"13"},
      {"JPEG quality", advanced, 150016u, u"85%"},
      {"panel size", panel, 126001u, u"150%"},
      {"panel turn", panel, 126002u, u"90°"},
      {"tool tip delay, in tenths of seconds", style, 124959u, u"0.5"},
  };
  // The stored values and the words differ: a scale of 1.5 reads as 150%, a quarter turn as 90°,
  // and 500 ms as 0.5.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(field(c.page, c.slider), c.shown);
  }
  EXPECT_EQ(label(panel, 126001u), u"Panel size:");
  EXPECT_EQ(label(panel, 126002u), u"Panel turn:");
}

TEST_F(PrefsWorld, TheAdvancedPageRoundsItsValuesAndSendsTheFolderOnlyWhenItDiffers) {
  constexpr uint32_t kQuality = 150016u, kGenerations = 150026u, kSnap = 150020u;
  class FolderEngine : public PropertyTarget {
   public:
    // This property is a path and not a number, so it is handled here before the base class could
    // read it as 32 bits. A query fills the caller's path from the folder field, and a set is only
    // logged, so the folder answered stays the same.
    int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override {
      if (id != 0xFF00118Fu || b == 0) return PropertyTarget::HandleMessage(id, a, b, flag);
      auto* path = reinterpret_cast<gCBasePath*>(b);
      if (flag == 0) return path->SetPath(folder);
      gCString text;
      path->GetPath(&text);
      sent.emplace_back(text.Text());
      return 0;
    }
    gCString folder;
    std::vector<std::u16string> sent;
  } engine;
  // Takes over the starting values of the fixture's engine, which this one replaces for the length
  // of the test.
  engine.values = engine_.values;
  engine.values[0xFF0011A9u] = 13;
  engine.values[0xFF00113Fu] = 1;
  SetEngineCommandTarget(&engine);
  const std::string journal = temp_.Path() + "/Journal/";
  // The folder really exists on disk.
  std::filesystem::create_directories(journal);
  ASSERT_EQ(engine.folder.AssignUtf8(journal.c_str()), 0u);
  OpenPane();
  auto* advanced = PageOf<CKV4PrefAdvancedEntry>(pi::kAdvancedPage);
  ASSERT_NE(advanced, nullptr);
  ASSERT_NE(advanced->GetChosenFolder(), nullptr);
  // The count runs from 0 to 26, so 13 stands in the middle.
  EXPECT_NEAR(Value(advanced, kGenerations), 0.5f, 1e-6);
  EXPECT_NEAR(Value(advanced, kQuality), 0.85f, 1e-6);
  // Unchanged, or changed only in the case of its letters: the folder is not sent.
  EXPECT_EQ(pane_->OnButton(kControlPaneOkId), 0u);
  // Only the letters a to z are changed, which leaves a path that differs from the engine's in
  // nothing but case.
  std::string upper = journal;
  for (char& ch : upper)
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  gCString upperText;
  ASSERT_EQ(upperText.AssignUtf8(upper.c_str()), 0u);
  advanced->SetChosenFolder(gCFolderRef(upperText), 0);
  EXPECT_EQ(pane_->OnButton(kControlPaneOkId), 0u);
  EXPECT_TRUE(engine.sent.empty());
  // The default folder sends the empty path.
  EXPECT_EQ(ClickControl(advanced, 150005u), 0);
  // No chosen folder means the default one, and OK then sends an empty path for it.
  EXPECT_EQ(advanced->GetChosenFolder(), nullptr);
  EXPECT_EQ(pane_->OnButton(kControlPaneOkId), 0u);
  EXPECT_EQ(engine.sent, std::vector<std::u16string>{u""});
  // The generation count rounds half away from zero.
  const struct {
    float position;
    uint32_t sent;
  } rounding[] = {
      {0.0f, 0}, {0.5f / 26.0f, 1}, {0.49f / 26.0f, 0}, {25.5f / 26.0f, 26}, {1.0f, 26}};
  // The position times 26 is rounded: 0.5 gives 1, 0.49 gives 0, and 25.5 gives 26, the end of the
  // range.
  for (const auto& r : rounding) {
    SCOPED_TRACE(r.sent);
    // The count is sent on each OK, so the log is emptied first to leave one entry per row.
    engine.sets.clear();
    SetValue(advanced, kGenerations, r.position);
    EXPECT_EQ(pane_->OnButton(kControlPaneOkId), 0u);
    EXPECT_EQ(engine.SetsOf(0xFF0011A9u), std::vector<uint32_t>{r.sent});
    EXPECT_EQ(engine.SetsOf(0xFF00113Fu), std::vector<uint32_t>{1}) << "sent on every OK";
  }
  (void)Value(advanced, kSnap);
  // The engine of this test is a local and is taken out before it goes out of scope.
  SetEngineCommandTarget(&engine_);
}

TEST_F(PrefsWorld, ALongFolderPathShrinksThenShowsTheFolderNameAlone) {
  OpenPane();
  auto* advanced = PageOf<CKV4PrefAdvancedEntry>(pi::kAdvancedPage);
  ASSERT_NE(advanced, nullptr);
  auto* text = dynamic_cast<CTxWidget*>(advanced->GetPageWidget()->FindChildById(150003u));
  ASSERT_NE(text, nullptr);
  const struct {
    std::u16string path;
    std::u16string shown;
    // A size of 0 stands for no exact size; the text must then only lie between 10 and 14 points.
    float size;
  } cases[] = {{u"/tmp/a/", u"/tmp/a/", 14.0f},
               {u"/home/painter/pictures/kolvane/", u"/home/painter/pictures/kolvane/", 0.0f},
               {u"/home/painter/a/very/long/folder/of/the/journal/that/never/fits/Undo/",
                u"/.../Undo", 0.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown.size());
    // A short path keeps the full 14 points. A longer one may shrink as far as 10, and one that
    // does not fit even then is replaced by its last folder behind "/.../".
    advanced->ShowFolderText(gCString(c.path.c_str()), 0);
    gCString shown;
    text->GetText(shown);
    EXPECT_EQ(std::u16string(shown.Text()), c.shown);
    if (c.size != 0.0f) {
      EXPECT_EQ(text->GetPointSize(), c.size);
    } else {
      EXPECT_LE(text->GetPointSize(), 14.0f);
      EXPECT_GE(text->GetPointSize(), 10.0f);
    }
  }
}

TEST_F(PrefsWorld, TheCursorPageSendsItsCommandsAndDimsTheOpacityBesideThePreciseStyle) {
  class CursorHost : public PrefsHost {
   public:
    // Two of the commands carry their number in the pointer itself and must not be dereferenced;
    // the third points to a number. Whether a sender came along is noted too, as the opacity
    // command has none.
    uint32_t HandleCommand(uint32_t id, void* parameters, gCCmdTarget* sender) override {
      if (id == 0xB2DFA1BBu || id == 0xB2DFA1BEu)
        cursor.push_back({id, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(parameters)),
                          sender != nullptr});
      if (id == 0xB2DFA1BDu && parameters != nullptr)
        cursor.push_back({id, *static_cast<const uint32_t*>(parameters), sender != nullptr});
      return PrefsHost::HandleCommand(id, parameters, sender);
    }
    uint32_t GetCursorStyle() const override { return style; }
    // The slider shows this as a share of 255: 51 / 255 = 0.2.
    uint32_t GetPreciseCursorOpacity() const override { return 51; }
    struct Sent {
      uint32_t id, value;
      bool sender;
      bool operator==(const Sent&) const = default;
    };
    std::vector<Sent> cursor;
    uint32_t style = 1;
  } host;
  // The host of this test replaces the fixture's and must stay alive as long as the pane does.
  SetUiHost(&host);
  constexpr uint32_t kOpacity = 124949u;
  const struct {
    uint32_t style;     // the cursor manager's
    uint32_t click;     // a style button the user clicks, or 0
    uint32_t selected;  // the button shown pressed
    bool opacityOn;
    std::vector<CursorHost::Sent> sent;
  } cases[] = {
      {1,
       0,
       124937u,
       false,
       {{0xB2DFA1BBu, 1, true}, {0xB2DFA1BDu, 0, true}, {0xB2DFA1BEu, 51, false}}},
      {1,
       124936u,
       124936u,
       true,
       {{0xB2DFA1BBu, 0, true}, {0xB2DFA1BDu, 0, true}, {0xB2DFA1BEu, 51, false}}},
      {7, 0, 0xFFFFFFFFu, false, {{0xB2DFA1BDu, 0, true}, {0xB2DFA1BEu, 51, false}}},
      {2,
       124939u,
       124938u,
       false,
       {{0xB2DFA1BBu, 2, true}, {0xB2DFA1BDu, 0, true}, {0xB2DFA1BEu, 51, false}}},
  };
  // Only style 0 enables the opacity slider; with the others it is disabled and drawn at half
  // strength. A style without a button, 7, selects none, and its command is then left out of the
  // OK. In the last row the click does not move the selection away from style 2.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.style * 1000 + c.click % 1000);
    host.style = c.style;
    OpenPane();
    auto* cursor = PageOf<CKV3PrefCursorEntry>(pi::kCursorPage);
    ASSERT_NE(cursor, nullptr);
    if (c.click != 0) {
      EXPECT_EQ(ClickControl(cursor, c.click), 0);
    }
    EXPECT_EQ(cursor->GetSelectedStyle(), c.selected);
    CKV2Control* slider = cursor->FindControl(kOpacity);
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->IsEnabled(), c.opacityOn ? 1u : 0u);
    EXPECT_EQ(slider->GetWidget()->GetOpacity(), c.opacityOn ? 255u : 128u);
    EXPECT_NEAR(Value(cursor, kOpacity), 0.2f, 1e-6);
    // Commands sent while opening or clicking are dropped, so the list holds exactly what OK
    // sends, in its order.
    host.cursor.clear();
    EXPECT_EQ(pane_->OnButton(kControlPaneOkId), 0u);
    EXPECT_EQ(host.cursor, c.sent);
  }
  // The pane goes while its host still exists, and only then is the fixture's host put back.
  pane_.reset();
  SetUiHost(&host_);
}

// The filter plug-ins' folder list as the engine answers for it.
class FolderListEngine : public PropertyTarget {
 public:
  // Answers the four folder messages itself and passes all others to the properties. Removing and
  // adding are only logged and the list stays as it is, so each opening starts with the same
  // folders.
  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override {
    switch (id) {
      case kMsgFilterFolderCount:
        if (b != 0 && flag == 0)
          *reinterpret_cast<uint32_t*>(b) = static_cast<uint32_t>(list.size());
        return 0;
      case kMsgFilterFolderPath: {
        auto* record = reinterpret_cast<FilterFolderPathRecord*>(b);
        // An index outside the list answers 6 and leaves the path unfilled.
        if (record == nullptr || record->index < 0 ||
            static_cast<size_t>(record->index) >= list.size())
          return 6;
        return record->path.SetPathByValue(
            gCString(list[static_cast<size_t>(record->index)].c_str()));
      }
      case kMsgFilterFolderRemove:
        sent.push_back(u"remove " +
                       std::u16string(static_cast<int64_t>(b) == -1 ? u"all" : u"one"));
        return 0;
      case kMsgFilterFolderAdd: {
        // The folder's text is copied out at once, as the pointer is the sender's.
        gCString text;
        reinterpret_cast<const gCFolderRef*>(b)->GetPath(&text);
        sent.emplace_back(text.Text());
        return 0;
      }
      default:
        return PropertyTarget::HandleMessage(id, a, b, flag);
    }
  }
  std::vector<std::u16string> list;
  std::vector<std::u16string> sent;
};

TEST_F(PrefsWorld, TheFilterFolderPageRefusesDuplicatesAndSendsOnlyAChangedList) {
  FolderListEngine engine;
  engine.list = {u"/opt/filters/", u"/home/p/Plug-ins/"};
  SetEngineCommandTarget(&engine);
  const struct {
    std::vector<std::u16string> add;     // folders the user adds
    std::vector<std::u16string> remove;  // row paths the user removes
    std::vector<std::u16string> sent;
    size_t errors;
  } cases[] = {
      {{}, {}, {}, 0},
      {{u"/HOME/P/plug-ins/"}, {}, {}, 1},  // the same folder but for the case of its letters
      {{u"/srv/more/"},
       {},
       {u"remove all", u"/opt/filters/", u"/home/p/Plug-ins/", u"/srv/more/"},
       0},
      {{u"/opt/filters/"},
       {u"/OPT/FILTERS/"},
       {u"remove all", u"/home/p/Plug-ins/", u"/opt/filters/"},
       0},
  };
  // A changed list is sent whole: first everything is removed, then each folder is added in the
  // order of the page. A folder taken out and added again moves to the end, so the list counts as
  // changed although it holds the same folders. A refused duplicate changes nothing and sends
  // nothing.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sent.size());
    engine.sent.clear();
    host_.errors.clear();
    host_.asked.clear();
    OpenPane();
    auto* filters = PageOf<CKV3PrefFiltersEntry>(pi::kFiltersPage);
    ASSERT_NE(filters, nullptr);
    ASSERT_EQ(filters->Folders().Count(), 2);
    EXPECT_EQ(filters->GetListContent()->GetChildCount(), 2);
    // Removing comes before adding. The other way round, the folder of the last row would still be
    // listed and would be refused as a duplicate. The path to remove is matched without regard to
    // case as well.
    for (const auto& path : c.remove) filters->RemoveFolder(gCString(path.c_str()), 0);
    for (const auto& path : c.add) (void)filters->AddFolder(gCFolderRef(gCString(path.c_str())), 0);
    ASSERT_EQ(host_.errors.size(), c.errors);
    if (c.errors > 0) {
      EXPECT_EQ(host_.errors[0].first, 18u);
      EXPECT_EQ(host_.errors[0].second, u"The library already holds a file of that name.");
    }
    EXPECT_EQ(pane_->OnButton(kControlPaneOkId), 0u);
    EXPECT_EQ(engine.sent, c.sent);
    // The notice follows the sending: no change, no notice.
    EXPECT_EQ(host_.AskedOf(pi::kRestartDialog).size(), c.sent.empty() ? 0u : 1u);
  }
  // A row's remove button takes its folder out.
  OpenPane();
  auto* filters = PageOf<CKV3PrefFiltersEntry>(pi::kFiltersPage);
  ASSERT_EQ(filters->RowButtons().Count(), 2);
  // The buttons stand in the order of the folders, so the first one belongs to the first folder.
  CKV2Control* remove = filters->RowButtons().GetAtChecked(0);
  IPoint at{2, 2};
  EXPECT_EQ(filters->HandleMessage(control_msg::kClick, P(remove), P(&at), 1), 0);
  EXPECT_EQ(filters->Folders().Count(), 1);
  // The pane goes first, then the fixture's engine is put back before the local one is destroyed.
  pane_.reset();
  SetEngineCommandTarget(&engine_);
}

TEST_F(PrefsWorld, TheShippedTintPresetsAreTheBuiltInRows) {
  // The build writes them beside its packed resources, in the program folder's Resources.
  const std::string resources = testpaths::kBuiltResources;
  ASSERT_EQ(CoreFolders().programFolder.AssignUtf8(
                (resources.substr(0, resources.rfind('/') + 1)).c_str()),
            0u);
  OpenPane();
  auto* style = PageOf<CKV3PrefStyleEntry>(pi::kStylePage);
  ASSERT_NE(style, nullptr);
  const std::vector<std::u16string> names = RowNames(style->BuiltInRows());
  ASSERT_EQ(names.size(), 9u);
  EXPECT_EQ(names.front(), u"Lime");
  EXPECT_EQ(names.back(), u"Pewter");
  EXPECT_EQ(style->UserRows().Count(), 0);
  IPoint at{2, 2};
  EXPECT_EQ(
      style->HandleMessage(control_msg::kClick, P(style->BuiltInRows().GetAtChecked(0)), P(&at), 1),
      0);
  // The first preset shipped is the default tint, so choosing it has the same effect as going back
  // to the default.
  EXPECT_EQ(style->SwatchColour(kTint), CKV3PrefStyleEntry::kDefaultTint);
}

TEST_F(PrefsWorld, ASwatchHeldHalfASecondOpensTheFloatingPickerAndAShortPressClicks) {
  const struct {
    int releaseAfterMs;
    int64_t result;
    size_t floating;
  } cases[] = {{100, 0, 0}, {400, 0, 0}, {1000, 2, 1}};
  // Released after 100 or 400 ms the press is short, answers 0 and opens nothing. At 1000 ms the
  // half second has passed long before the release, so the hold answers 2 and opens the picker
  // once.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.releaseAfterMs);
    OpenPane();
    auto* style = PageOf<CKV3PrefStyleEntry>(pi::kStylePage);
    style->SetSwatchColour(kTint, 0xFF204080u, 0);
    host_.pickers.clear();
    int held = 0;
    // The button must already be down when the press is handled; otherwise the hold would end at
    // once.
    backend_.InjectButton(plat::vk::LButton, true);
    Drain();
    // The call below waits in a loop of its own. This hook runs on its ticks, moves the manual
    // clock on by 50 ms each time and lets the button go when the row says so; without it the wait
    // would see no time pass.
    app_->onTick = [&](int) {
      held += 50;
      Advance(50);
      if (held >= c.releaseAfterMs) backend_.InjectButton(plat::vk::LButton, false);
    };
    EXPECT_EQ(style->OnControlPressed(style->FindControl(kTint), 0), c.result);
    // The hook refers to locals of this pass, so it is taken off before they go.
    app_->onTick = nullptr;
    // In the longest row the hold ends the wait before the hook has released the button, so it is
    // released here for the next pass.
    backend_.InjectButton(plat::vk::LButton, false);
    Drain();
    EXPECT_EQ(CBackdrop::GetCaptureDepth(), 0) << "the press leaves the capture stack as it was";
    ASSERT_EQ(host_.pickers.size(), c.floating);
    if (c.floating > 0) {
      EXPECT_EQ(host_.pickers[0].first, pi::kCmdFloatingColour);
      EXPECT_EQ(PackColour(host_.pickers[0].second), 0xFF204080u);
      // The answer of this picker names no sender, so the page must remember which swatch was
      // held.
      EXPECT_EQ(style->GetEditedButton(), kTint);
      // Its answer comes back opaque on the swatch the hold began on.
      CColourValue chosen;
      chosen.SetFromPacked(0x10FFFFFFu);
      // The first value is 0, and the top byte 0x10 of the colour is replaced by 0xFF.
      EXPECT_EQ(style->HandleMessage(pi::kMsgFloatingColour, 0, P(&chosen), 1), 2);
      EXPECT_EQ(style->SwatchColour(kTint), 0xFFFFFFFFu);
    }
  }
}

TEST_F(PrefsWorld, OkWithoutChangesSendsOnlyTheAlwaysAppliedValues) {
  engine_.values[0xFF00115Au] = 1;
  engine_.values[0xFF001077u] = 1;
  engine_.values[0xFF0011A9u] = 4;
  engine_.values[0xFF00113Fu] = 0;
  ui_.values[0xFF001078u] = 0;
  ui_.values[0xFF001079u] = 0;
  OpenPane();
  // With all six pages present, the silence checked below speaks for each of them.
  ASSERT_EQ(pane_->Entries().Count(), 6);
  // What was sent or asked up to here is dropped; only the OK that follows counts.
  ui_.sets.clear();
  engine_.sets.clear();
  host_.asked.clear();
  host_.commands.clear();
  host_.floats.clear();
  EXPECT_EQ(pane_->OnButton(kControlPaneOkId), 0u);
  std::vector<uint32_t> engineSets;
  for (const auto& set : engine_.sets) engineSets.push_back(set.first);
  // The order is that of the pages: two values from the advanced page, then one from the tablet
  // page.
  EXPECT_EQ(engineSets, (std::vector<uint32_t>{0xFF0011A9u, 0xFF00113Fu, 0xFF00115Au}));
  // The count 4 went through the slider as 4 / 26 and has to come back as 4, not as a neighbour.
  EXPECT_EQ(engine_.SetsOf(0xFF0011A9u), std::vector<uint32_t>{4});
  EXPECT_TRUE(ui_.sets.empty());
  EXPECT_TRUE(host_.floats.empty()) << "no panel command";
  // The cursor page's three commands, the style among them while a style is selected.
  EXPECT_EQ(host_.commands, (std::vector<uint32_t>{0xB2DFA1BBu, 0xB2DFA1BDu, 0xB2DFA1BEu}));
  EXPECT_TRUE(host_.AskedOf(pi::kRestartDialog).empty());
}

TEST(PrefsTypedDecimal, ReadsSignDigitsAndFractionOnly) {
  const struct {
    const char16_t* text;
    double value;
  } cases[] = {{u"150", 150.0}, {u"7.5", 7.5}, {u"-2.25", -2.25}, {u"+3", 3.0},  {u" 12", 12.0},
               {u"12px", 12.0}, {u".5", 0.5},  {u"abc", 0.0},     {u"nan", 0.0}, {u"inf", 0.0},
               {u"", 0.0},      {u"1e5", 1.0}, {u"-", 0.0},       {u"3.", 3.0}};
  // Reading skips a leading space, takes a sign, digits and one fraction, and stops at the first
  // character that does not fit: "12px" gives 12 and "1e5" gives 1. Without any digit the value is
  // 0, so "nan" and "inf" never become special numbers.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::u16string(c.text).size());
    EXPECT_DOUBLE_EQ(ParseTypedDecimal(gCString(c.text)), c.value);
  }
}

}  // namespace
}  // namespace prefspanetest

namespace prefspanetest {
namespace {

// The pane as a person sees it, each page opened in turn, the style page with a tint list of
// built-in and user presets.
TEST_F(PrefsWorld, GoldenPagesOpenedOneByOne) {
  gCFolderRef builtIn, user;
  ASSERT_EQ(CKV3PrefStyleEntry::GetBuiltInTintFolder(&builtIn), 0u);
  ASSERT_EQ(CKV3PrefStyleEntry::GetUserTintFolder(&user, 0), 0u);
  // Both files are written before the first pane opens, because the style page reads them at that
  // point.
  WriteTints(builtIn, {{0xFFC85A3Cu, u"Terracotta"}, {0xFF4C7FB8u, u"Harbour"}});
  WriteTints(user, {{0xFF7AA84Au, u"Meadow"}});
  FolderListEngine engine;
  // Keeps the fixture's starting values, so the pages look the same apart from the folders listed
  // here.
  engine.values = engine_.values;
  engine.values[0xFF001077u] = 0;
  engine.list = {u"/opt/kolvane/filters/", u"/home/painter/Plug-ins/"};
  SetEngineCommandTarget(&engine);
  const struct {
    uint32_t page;
    const char* file;
  } cases[] = {{pi::kStylePage, "prefs-style.png"},   {pi::kTabletPage, "prefs-tablet.png"},
               {pi::kPanelPage, "prefs-panel.png"},   {pi::kAdvancedPage, "prefs-advanced.png"},
               {pi::kCursorPage, "prefs-cursor.png"}, {pi::kFiltersPage, "prefs-filters.png"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    // A new pane for each picture, so that just one page is open in it and the list starts at its
    // top.
    OpenPane();
    CKV3PreferenceEntry* page = pane_->Entries().GetAtChecked(pane_->IndexOfEntry(c.page));
    // Opens the page directly, not through a click on its title.
    ASSERT_EQ(page->SetCollapsed(0, 1), 0u);
    EXPECT_TRUE(Matches(c.file));
    pane_.reset();
  }
  // Put back while the local engine still exists; the last pane is already gone by now.
  SetEngineCommandTarget(&engine_);
}

}  // namespace
}  // namespace prefspanetest
