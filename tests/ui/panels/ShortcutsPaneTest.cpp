// The keyboard shortcuts panel and its assign dialog over the packed resources, a recording
// interface and a shortcut store of the test's own: which commands are listed and in what
// order, the key slots, assigning, editing and removing keys, the in-use question, the menu's
// defaults and remove-all, and what OK and Cancel hand to the store.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/backbone/uihost/CommandTable.h"
#include "engine/backbone/uihost/DialogRecords.h"
#include "framework/core/gCFPath.h"
#include "framework/core/gCFile.h"
#include "framework/image/CImage.h"
#include "framework/shell/CShortcutManagerBase.h"
#include "framework/widgets/CImWidget.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "platform/headless/HeadlessDialogs.h"
#include "support/ScopedEnvironment.h"
#include "ui/controls/CKV2Button.h"
#include "ui/controls/ControlMessages.h"
#include "ui/data/CKV3FileLocationManager.h"
#include "ui/data/CKV3MenuManager.h"
#include "ui/data/UiDataManagers.h"
#include "ui/panels/KeyAssignDialog.h"
#include "ui/panels/ShortcutPaneIds.h"
#include "ui/panels/ShortcutStore.h"
#include "ui/panels/ShortcutsPane.h"
#include "ui/panes/DialogTestSupport.h"

namespace shortcutspanetest {
namespace {

namespace si = shortcut_ids;

// Panel messages and dialog openings carry pointers as 64-bit integers. The integer keeps nothing
// alive, so the object passed this way must outlast the call that receives it.
uint64_t Ptr(const void* p) { return reinterpret_cast<uint64_t>(p); }

// The modifiers come in the order ctrl, shift, alt. The caseless flag is worked out from the key,
// so a test cannot set up a binding whose flag disagrees with its key.
CShortcutKeyData Binding(uint32_t command, int32_t key, uint32_t ctrl, uint32_t shift,
                         uint32_t alt) {
  CShortcutKeyData b;
  b.command = command;
  b.key = key;
  b.ctrl = ctrl;
  b.shift = shift;
  b.alt = alt;
  b.caseless = IsCaselessChar(key);
  return b;
}

// The store as the panel sees it: the saved bindings, what OK stored and saved, and a line file
// "command key ctrl shift alt" for defaults and imports.
class FakeStore : public ShortcutStore {
 public:
  // Appends a newly allocated copy for each saved binding of the command, in the order of `saved`,
  // which is the order the tests expect of the key slots. The store keeps no pointer to these
  // copies. A command without bindings is a success that adds nothing, which differs from the
  // failure of `failingCommand`.
  gCStatus GetShortcutsForCommand(uint32_t command, gCArray<CShortcutKeyData*>* out) override {
    if (command == failingCommand) return kStatusBadParameter;
    for (const CShortcutKeyData& b : saved)
      if (b.command == command) (void)out->Add(new CShortcutKeyData(b));
    return kStatusOk;
  }
  // Copies the bindings by value, so `stored` can still be read after the pane has closed and
  // dropped its own array. The list is emptied first and holds the latest call alone.
  gCStatus SetShortcuts(const gCArray<CShortcutKeyData*>& bindings) override {
    stored.clear();
    for (int32_t i = 0; i < bindings.Count(); ++i) stored.push_back(*bindings.GetAtChecked(i));
    ++sets;
    return kStatusOk;
  }
  gCStatus SaveUserShortcuts() override {
    ++saves;
    return kStatusOk;
  }
  // An empty `defaultFile` plays the part of a missing defaults file, so a test gets the failure
  // simply by leaving the field alone.
  gCStatus GetDefaultShortcutFile(gCFPath* out) override {
    if (defaultFile.empty()) return kStatusReadWrite;
    gCString text;
    (void)text.AssignUtf8(defaultFile.c_str());
    *out = gCFPath(text);
    return kStatusOk;
  }
  // Reads the whole stream into memory and appends one binding for each complete group of five
  // numbers. Text that is empty still returns kStatusOk with nothing added, so refusing an empty
  // import is up to the pane.
  gCStatus ParseShortcutFile(gCStream* stream, gCArray<CShortcutKeyData*>* out) override {
    const int64_t length = stream->GetLength();
    std::string bytes(static_cast<size_t>(length), '\0');
    // Nothing is read from a stream of length zero; a nonzero result from ReadBytes counts as a
    // read error.
    if (length > 0 && stream->ReadBytes(bytes.data(), static_cast<uint64_t>(length)) != 0)
      return kStatusReadWrite;
    std::istringstream in(bytes);
    uint32_t command = 0;
    int32_t key = 0;
    uint32_t ctrl = 0, shift = 0, alt = 0;
    // The base set by a manipulator stays in force, so both are applied again on each pass: the
    // command is hexadecimal, the other four numbers decimal. "89 1 0 0" after a command becomes
    // key 'Y' with Ctrl. A record that breaks off ends the loop without being added.
    while (in >> std::hex >> command >> std::dec >> key >> ctrl >> shift >> alt)
      (void)out->Add(new CShortcutKeyData(Binding(command, key, ctrl, shift, alt)));
    return kStatusOk;
  }
  // Writes the fields in the order and number bases that ParseShortcutFile reads, which the export
  // and import round trip depends on. The caseless flag is not written, since Binding derives it
  // again from the key.
  gCStatus SaveShortcutFile(const gCFPath& path,
                            const gCArray<CShortcutKeyData*>& source) override {
    gCString target;
    path.GetFullPath(&target);
    std::ofstream out(target.ToUtf8().CStr());
    for (int32_t i = 0; i < source.Count(); ++i) {
      const CShortcutKeyData* b = source.GetAtChecked(i);
      out << std::hex << b->command << std::dec << ' ' << b->key << ' ' << b->ctrl << ' '
          << b->shift << ' ' << b->alt << '\n';
    }
    // The attempt is counted even when the file could not be opened; the stream's state decides
    // the status alone.
    ++exports;
    return out ? kStatusOk : kStatusReadWrite;
  }
  // Builds the slot text without spaces and with the modifiers in a fixed order, so Ctrl, Shift
  // and 'Z' give "Ctrl+Shift+Z". Key 127 is written "Del"; other codes become one character as
  // they are, so Alt with key 8 reads "Alt+\b".
  gCString KeyName(const CShortcutKeyData& b) override {
    std::u16string text;
    if (b.ctrl != 0) text += u"Ctrl+";
    if (b.shift != 0) text += u"Shift+";
    if (b.alt != 0) text += u"Alt+";
    text += b.key == 127 ? u"Del" : std::u16string(1, static_cast<char16_t>(b.key));
    return gCString(text.c_str());
  }
  std::vector<CShortcutKeyData> saved;
  std::vector<CShortcutKeyData> stored;
  // Full path of the defaults file; empty means there is none.
  std::string defaultFile;
  // The command whose query fails. Zero, the initial value, leaves the listed commands alone,
  // since their ids lie above kFirstListed.
  uint32_t failingCommand = 0;
  int sets = 0;
  int saves = 0;
  int exports = 0;
};

// Shows each command by its table name, a header without its ">": the groups' order is then
// known to the test.
class ShortcutsHost : public dialogtest::DialogHost {
 public:
  // Copies what the pane put into the setup of the question or assign dialog before the base host
  // handles the command. The copies let a test look at the items, or send them back as an answer,
  // after the pane's setup is gone. The cast relies on both commands passing a
  // CKV3YesNoDialogSetup.
  uint32_t HandleCommand(uint32_t id, void* parameters, gCCmdTarget* sender) override {
    if ((id == si::kCmdShowYesNo || id == si::kCmdShowAssign) && parameters != nullptr) {
      const auto* setup = static_cast<const CKV3YesNoDialogSetup*>(parameters);
      lastItems.clear();
      for (const CKV4DialogCustomData& item : setup->customItems) lastItems.push_back(item);
      lastQuestion = setup->questionText.Text();
      lastTitle = setup->questionId;
    }
    return DialogHost::HandleCommand(id, parameters, sender);
  }
  // Returns an empty text for `blankCommand`, which is how a test makes a command that has no
  // text. For the rest, ">Name" becomes "Name" and a name without the mark stays whole.
  gCString GetCommandText(uint32_t id) override {
    if (id == blankCommand) return gCString();
    gCString name = GetCommandName(id);
    return name.Left(1) == u">" ? name.Mid(1, name.GetLength() - 1) : name;
  }
  // Keeps the error instead of showing it, so a test can check both code and wording. The list
  // grows until a test clears it.
  void ShowErrorMessage(gCStatus code, const gCString& text) override {
    errors.push_back({code, text.Text()});
  }
  // Counts over all commands asked since the host was made, so a test that opens several panes
  // must compare with an earlier count.
  size_t CountOf(uint32_t id) const {
    size_t n = 0;
    for (const Command& c : asked) n += c.id == id ? 1 : 0;
    return n;
  }
  std::vector<CKV4DialogCustomData> lastItems;
  std::u16string lastQuestion;
  uint32_t lastTitle = 0;
  uint32_t blankCommand = 0;
  std::vector<std::pair<gCStatus, std::u16string>> errors;
};

// A closed dialog as the panel hears of it: only its custom data matters.
class ClosedDialog : public CKV3Pane {
 public:
  // The pane is neither created nor opened; filling its custom data is enough for it to stand as
  // the sender of an answer.
  explicit ClosedDialog(const std::vector<CKV4DialogCustomData>& items) {
    for (const CKV4DialogCustomData& item : items) (void)CustomData().Add(item);
  }
};

// An unknown name gives kNoCommand, so tests compare the result with that before relying on it.
uint32_t Id(const char16_t* name) { return FindCommandByName(gCString(name)); }

// Registers the test's host, store, menus and file locations with the program, opens the pane over
// them and offers helpers to read its rows and to play the part of its dialogs. A test fills
// `store_.saved` first and then calls OpenPane, because the pane takes its working copy when it
// opens.
class ShortcutsWorld : public dialogtest::DialogWorld {
 public:
  void SetUp() override {
    DialogWorld::SetUp();
    // Comes after the base setup so that this host, and not the base fixture's, answers the pane's
    // commands.
    SetUiHost(&host_);
    GetUiDataManagers().SetMenus(&menus_);
    gCString strings;
    ASSERT_EQ(strings.AssignUtf8((std::string(testpaths::kBuiltResources) + "/system.bsf").c_str()),
              0u);
    gCFile stringFile;
    const gCFRef stringRef(strings);
    ASSERT_EQ(stringFile.OpenExisting(&stringRef, FileAccessMode::kRead), 0u);
    ASSERT_EQ(app_->GetStringTable().Load(&stringFile, 1), 0u);
    SetShortcutStore(&store_);
    // The XDG variables already point into the temporary folder here, because their members were
    // built before SetUp runs.
    ASSERT_EQ(locations_.Init(), kStatusOk);
    GetUiDataManagers().SetFileLocations(&locations_);
    // The queue of file dialog answers is shared by the whole process, so an answer left by an
    // earlier test would otherwise be taken by this one.
    plat::HeadlessFileDialogs().Clear();
    undo_ = Id(u"Undo");
    redo_ = Id(u"Redo");
    // A name missing from the command table stops the test here, before it can show up later as a
    // row that is not found.
    ASSERT_NE(undo_, kNoCommand);
    ASSERT_NE(redo_, kNoCommand);
  }
  // The pane goes first, while the store and the managers it works with are still registered. They
  // are then unregistered because they are members of this fixture and their addresses die with
  // it.
  void TearDown() override {
    pane_.reset();
    SetShortcutStore(nullptr);
    plat::HeadlessFileDialogs().Clear();
    GetUiDataManagers().SetFileLocations(nullptr);
    GetUiDataManagers().SetMenus(nullptr);
    DialogWorld::TearDown();
  }
  // Makes a new pane on each call and drops the earlier one without closing it as OK or Cancel, so
  // a loop starts every pass from `store_.saved`. Failures are reported with EXPECT because ASSERT
  // cannot be used in a function that returns a value.
  CKV3KeyboardShortcutsPane* OpenPane() {
    pane_ = std::make_unique<CKV3KeyboardShortcutsPane>();
    EXPECT_EQ(pane_->Create(&owner_, root_, 0), 0u);
    EXPECT_EQ(pane_->Open(0, 0, 0, nullptr), 0u);
    return pane_.get();
  }
  // Gives the slot texts from top to bottom. A command without a row gives an empty list just as
  // one without keys does, so a test that must tell them apart also checks FindRow. A slot lacking
  // its text widget counts as an empty string.
  std::vector<std::u16string> KeysOf(uint32_t command) {
    std::vector<std::u16string> out;
    CWidget* row = pane_->FindRow(command);
    CWidget* keys = row != nullptr ? row->FindChildById(si::kKeyList) : nullptr;
    for (int32_t i = 0; keys != nullptr && i < keys->GetChildCount(); ++i) {
      auto* text = dynamic_cast<CTxWidget*>(keys->GetChild(i)->FindChildById(si::kKeyText));
      gCString name;
      if (text != nullptr) text->GetText(name);
      out.emplace_back(name.Text());
    }
    return out;
  }
  // The dialog's answer with the items it carries.
  void Answer(std::vector<CKV4DialogCustomData> items, int64_t answer) {
    // The dialog exists for this one call, and its address is the message's first value, as a real
    // pane's would be.
    ClosedDialog dialog(items);
    (void)pane_->HandleMessage(kMsgPaneAnswer, Ptr(&dialog), static_cast<uint64_t>(answer), 1);
  }
  // Builds the items of a complete key. There is no kDataEdited among them, which makes the answer
  // add a binding; a test that edits one appends that item itself.
  static std::vector<CKV4DialogCustomData> KeyItems(uint32_t dialog, uint32_t command, int32_t key,
                                                    int64_t ctrl, int64_t shift, int64_t alt) {
    return {{kDialogKeyCommand, dialog}, {si::kDataCommand, command}, {si::kDataKey, key},
            {si::kDataCtrl, ctrl},       {si::kDataShift, shift},     {si::kDataAlt, alt}};
  }
  // Reads from the last dialog setup the host saw. The value -999 stands for an absent item; 0 and
  // small negative numbers would not do, since 0 is a valid modifier and function keys are
  // negative, such as -248.
  int64_t ItemOf(uint32_t key) const {
    for (const CKV4DialogCustomData& item : host_.lastItems)
      if (item.key == key) return item.value;
    return -999;
  }
  // The world's picture down to `height`, for a world made taller than the dialogs' own.
  ::testing::AssertionResult MatchesWhole(const char* file, int32_t height) {
    // The whole root is marked as changed, so the picture does not depend on which parts earlier
    // steps had already drawn.
    root_->Invalidate(0);
    if (root_->RenderInvalidArea() != 0) return ::testing::AssertionFailure() << "not drawn";
    root_->ClearInvalidRegion();
    plat::PixelView view;
    if (!root_->GetWindowImage(view)) return ::testing::AssertionFailure() << "no image";
    // The copy below reads kWidth by `height` pixels from the view without further checks, so a
    // smaller view has to be turned away here.
    if (view.width < kWidth || view.height < height)
      return ::testing::AssertionFailure() << "the world is " << view.width << " x " << view.height;
    CImage shot(kWidth, height);
    auto* out = reinterpret_cast<uint32_t*>(shot.GetPixels());
    // The image counts its stride in bytes and the loop indexes 32-bit pixels, hence the division
    // by 4. The view's stride is used as it is, already in pixels.
    const int64_t stride = shot.GetStride() / 4;
    for (int32_t y = 0; y < height; ++y)
      for (int32_t x = 0; x < kWidth; ++x) out[y * stride + x] = view.pixels[y * view.stride + x];
    return golden::MatchesGolden(shot, std::string(testpaths::kGoldenDir) + "/" + file);
  }
  // Expects the command to be listed and the slot to exist, as neither is checked. Look the button
  // up again after a change to the keys instead of keeping the pointer.
  CKV2Control* SlotButton(uint32_t command, int32_t index) {
    CWidget* keys = pane_->FindRow(command)->FindChildById(si::kKeyList);
    return dynamic_cast<CKV2Control*>(keys->GetChild(index)->GetAttachment(1));
  }
  // The point is measured from the control's own corner, and the pane uses it to tell a click on a
  // slot's remove area from one on the rest. The tests expect 2 for a click that was dealt with.
  int64_t ClickAt(CKV2Control* control, IPoint at) {
    return pane_->HandleMessage(control_msg::kClick, Ptr(control), Ptr(&at), 1);
  }

  // The folder must be declared before the two variables, whose values are built from its path.
  // Members are destroyed in reverse, so the environment is restored before the folder goes.
  ScopedTempFolder temp_;
  ScopedEnvVar data_{"XDG_DATA_HOME", temp_.Path() + "/data"};
  ScopedEnvVar config_{"XDG_CONFIG_HOME", temp_.Path() + "/config"};
  ShortcutsHost host_;
  FakeStore store_;
  CKV3MenuManager menus_;
  CKV3FileLocationManager locations_;
  std::unique_ptr<CKV3KeyboardShortcutsPane> pane_;
  uint32_t undo_ = 0;
  uint32_t redo_ = 0;
};

TEST_F(ShortcutsWorld, ListsTheUserCommandsInSortedGroupsWithoutTheUnlistedOnes) {
  OpenPane();
  const gCArray<CWidget*>& rows = pane_->Rows();
  // Guards the loops below, which would pass without checking anything if the list were empty.
  ASSERT_GT(rows.Count(), 20);
  std::vector<std::u16string> headers;
  uint32_t group = 0;
  uint32_t lastCommand = 0;
  for (int32_t i = 0; i < rows.Count(); ++i) {
    CWidget* row = rows.GetAtChecked(i);
    // User data 1 holds the row's own command and user data 0 the command of its group's header.
    // On a header the two are equal.
    const auto id = static_cast<uint32_t>(row->GetUserData(1));
    EXPECT_GT(id, si::kFirstListed);
    EXPECT_LT(id, si::kPastListed) << "no script command is listed";
    if (row->GetId() == si::kHeaderRow) {
      headers.emplace_back(row->Name().Text());
      group = id;
      // Starting again from the header's id lets the groups stand in any table order, while the
      // first command of each must still come after its header.
      lastCommand = id;
      EXPECT_EQ(row->GetUserData(0), id);
      continue;
    }
    EXPECT_EQ(row->GetUserData(0), group) << "a command follows its own header";
    EXPECT_GT(id, lastCommand) << "a group keeps the table's order";
    lastCommand = id;
    EXPECT_GE(row->GetHeight(), si::kMinRowHeight);
  }
  ASSERT_GT(headers.size(), 3u);
  // The comparison goes by character codes, where 'Z' (90) sorts before 'a' (97). Capitals A to Z
  // are therefore moved up by 32 first: 'Z' becomes 122 and falls after 'a'.
  for (size_t i = 1; i < headers.size(); ++i) {
    std::u16string a = headers[i - 1], b = headers[i];
    for (auto* s : {&a, &b})
      for (char16_t& c : *s)
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
    EXPECT_LE(a, b) << "groups sorted ignoring case";
  }
  // These names are in the command table, as the check for kNoCommand proves, so a missing row
  // means the pane left them out.
  for (const char16_t* unlisted :
       {u"Chalk", u"Rotate", u"Scale", u"Toggle Layers Pod", u"Import PS Brush"}) {
    SCOPED_TRACE(std::string(gCString(unlisted).ToUtf8().CStr()));
    const uint32_t id = Id(unlisted);
    ASSERT_NE(id, kNoCommand);
    EXPECT_EQ(pane_->FindRow(id), nullptr);
  }
  for (const std::u16string& h : headers) EXPECT_NE(h, u"Pattern Commands");
  EXPECT_NE(pane_->FindRow(undo_), nullptr);
  EXPECT_TRUE(dialogHost_.asked.empty());
}

TEST_F(ShortcutsWorld, AMissingTextOrAFailingQueryLeavesTheCommandOutAndSaysSo) {
  // The first pass gives Redo an empty text, the second makes the store refuse its query. Both
  // must cost that one row only and show a single message.
  for (int failing = 0; failing < 2; ++failing) {
    SCOPED_TRACE(failing);
    // The message boxes are kept for the whole process, so the count of one below needs a clean
    // start in each pass.
    HeadlessMessageBoxes().Clear();
    host_.blankCommand = failing == 0 ? redo_ : 0;
    store_.failingCommand = failing == 1 ? redo_ : 0;
    OpenPane();
    EXPECT_EQ(pane_->FindRow(redo_), nullptr);
    EXPECT_NE(pane_->FindRow(undo_), nullptr);
    ASSERT_EQ(HeadlessMessageBoxes().Shown().size(), 1u);
    EXPECT_EQ(HeadlessMessageBoxes().Shown()[0].caption, u"Message");
  }
}

TEST_F(ShortcutsWorld, EachBindingHasASlotAndTheRowGrowsWithThem) {
  // Undo gets two slots and Redo one. Backspace (8) with Alt also shows that a key stored under
  // that code is listed as it is and not changed to Delete.
  store_.saved = {Binding(undo_, 'Z', 1, 0, 0), Binding(undo_, 8, 0, 0, 1),
                  Binding(redo_, 'Z', 1, 1, 0)};
  OpenPane();
  EXPECT_EQ(KeysOf(undo_), (std::vector<std::u16string>{u"Ctrl+Z", u"Alt+\b"}));
  EXPECT_EQ(KeysOf(redo_), (std::vector<std::u16string>{u"Ctrl+Shift+Z"}));
  const uint32_t cut = Id(u"Cut");
  EXPECT_TRUE(KeysOf(cut).empty());
  // A row without keys has the height 30, which the checks for growth and for removal compare
  // with.
  EXPECT_EQ(pane_->FindRow(cut)->GetHeight(), 30);
  CWidget* undoRow = pane_->FindRow(undo_);
  EXPECT_GT(undoRow->GetHeight(), 30) << "two slots are taller than one row";
  // Rows stand one pixel apart.
  const gCArray<CWidget*>& rows = pane_->Rows();
  for (int32_t i = 1; i < rows.Count(); ++i)
    EXPECT_EQ(rows.GetAtChecked(i)->GetPosition().y,
              rows.GetAtChecked(i - 1)->GetContentBounds().bottom + 1);
  EXPECT_EQ(pane_->GetList()->GetHeight(),
            rows.GetAtChecked(rows.Count() - 1)->GetContentBounds().bottom + 1);
}

// The list's width is set at each opening; the tree keeps the height of its handle, content and
// OK bar, so the bar stays inside the pane where a press can reach it.
TEST_F(ShortcutsWorld, TheTreeKeepsTheOkBarBelowTheListAtEveryOpening) {
  for (int opening = 0; opening < 2; ++opening) {
    SCOPED_TRACE(opening);
    if (opening == 0) {
      OpenPane();
    } else {
      // Closes and opens the same pane object, since a new pane would not show whether a second
      // layout shifts the bar.
      ASSERT_EQ(pane_->Close(0, 0, 0), 0u);
      ASSERT_EQ(pane_->Open(0, 0, 0, nullptr), 0u);
    }
    CWidget* tree = pane_->GetRootWidget();
    CWidget* content = pane_->GetContentWidget();
    CWidget* bar = tree->FindChildById(kControlPaneBarId);
    CKV2Control* ok = pane_->FindControl(kControlPaneOkId);
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(bar->GetPosition().y, content->GetContentBounds().bottom);
    EXPECT_EQ(tree->GetHeight(), bar->GetContentBounds().bottom);
    EXPECT_EQ(tree->GetWidth(), content->GetWidth());
    IPoint okBottom{0, ok->GetWidget()->GetHeight()};
    // Each step turns the point into the coordinates of the next parent, so on reaching the tree
    // it is the button's bottom edge measured from the tree's top.
    for (CWidget* w = ok->GetWidget(); w != tree; w = w->GetParent()) w->LocalToParent(okBottom);
    EXPECT_LE(okBottom.y, tree->GetHeight()) << "the OK button lies inside the tree";
  }
}

// Enter repeating while held (its first press closed the assign dialog) leaves the panel open;
// a fresh Enter is OK.
TEST_F(ShortcutsWorld, AHeldEnterRepeatingDoesNotCloseThePanel) {
  OpenPane();
  // The application holds the repeat flag apart from the key, so it is set before the press and
  // cleared before the fresh one.
  app_->SetLastKeyRepeated(1);
  Key(13);
  EXPECT_EQ(pane_->open, 1u);
  EXPECT_EQ(store_.sets, 0);
  app_->SetLastKeyRepeated(0);
  Key(13);
  EXPECT_EQ(pane_->open, 0u);
  EXPECT_EQ(store_.sets, 1) << "OK handed the copy to the store";
}

TEST_F(ShortcutsWorld, TheAssignDialogsAnswerAddsOrEditsABinding) {
  store_.saved = {Binding(undo_, 'Z', 1, 0, 0)};
  OpenPane();
  // The add button asks for a key for its command.
  CWidget* add = pane_->FindRow(redo_)->FindChildById(si::kAddButton);
  // The button is a control attached to the row, while its widget is a child of the row. Both are
  // looked up to check that they belong together.
  auto* addButton = dynamic_cast<CKV2Control*>(pane_->FindRow(redo_)->GetAttachment(1));
  ASSERT_NE(addButton, nullptr);
  EXPECT_EQ(addButton->GetWidget(), add);
  EXPECT_EQ(ClickAt(addButton, {2, 2}), 2);
  ASSERT_EQ(host_.CountOf(si::kCmdShowAssign), 1u);
  EXPECT_EQ(host_.lastTitle, si::kAssignDialogText);
  EXPECT_EQ(ItemOf(si::kDataCommand), redo_);
  EXPECT_EQ(ItemOf(si::kDataKey), -999) << "a new binding carries no key";
  EXPECT_NE(host_.lastQuestion.find(u"Redo"), std::u16string::npos);

  // The answer 1 is the first button, and these items are what the assign dialog would have
  // recorded for Ctrl+Y.
  Answer(KeyItems(si::kAssignDialogText, redo_, 'Y', 1, 0, 0), 1);
  EXPECT_EQ(KeysOf(redo_), (std::vector<std::u16string>{u"Ctrl+Y"}));
  // Editing the slot carries its binding and key; the answer changes that binding.
  EXPECT_EQ(ClickAt(SlotButton(undo_, 0), {4, 4}), 2);
  EXPECT_EQ(ItemOf(si::kDataKey), 'Z');
  EXPECT_EQ(ItemOf(si::kDataCtrl), 1);
  // The value ties the answer to the binding being edited. The test does not look into it and
  // sends it back as received.
  const int64_t edited = ItemOf(si::kDataEdited);
  ASSERT_NE(edited, -999);
  auto items = KeyItems(si::kAssignDialogText, undo_, 'U', 0, 1, 0);
  items.push_back({si::kDataEdited, edited});
  Answer(items, 1);
  EXPECT_EQ(KeysOf(undo_), (std::vector<std::u16string>{u"Shift+U"}));
  // One binding for Undo and one for Redo: the edit changed the old Ctrl+Z in place, where adding
  // would have made three.
  EXPECT_EQ(pane_->Bindings().Count(), 2);
  EXPECT_TRUE(host_.errors.empty());
}

TEST_F(ShortcutsWorld, AnAnswerWithoutAWholeKeyChangesNothing) {
  OpenPane();
  // In order: a whole key with the answer 0, which is dropped; a yes without a key, also silent; a
  // key without its Ctrl item, reported as incomplete; and a yes to the in-use question that names
  // neither command nor modifiers, reported too. None may touch the copy.
  const struct {
    std::vector<CKV4DialogCustomData> items;
    int64_t answer;
    bool reported;
  } cases[] = {
      {KeyItems(si::kAssignDialogText, redo_, 'Y', 1, 0, 0), 0, false},
      {{{kDialogKeyCommand, si::kAssignDialogText}, {si::kDataCommand, redo_}}, 1, false},
      {{{kDialogKeyCommand, si::kAssignDialogText},
        {si::kDataCommand, redo_},
        {si::kDataKey, 'Y'},
        {si::kDataShift, 0},
        {si::kDataAlt, 0}},
       1,
       true},
      {{{kDialogKeyCommand, si::kConflictDialog}, {si::kDataKey, 'Y'}}, 1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.items.size());
    host_.errors.clear();
    Answer(c.items, c.answer);
    EXPECT_EQ(pane_->Bindings().Count(), 0);
    if (c.reported) {
      ASSERT_EQ(host_.errors.size(), 1u);
      EXPECT_EQ(host_.errors[0].first, kStatusCreateFailed);
      EXPECT_EQ(host_.errors[0].second,
                u"The shortcut could not be assigned: its key is incomplete.");
    } else {
      EXPECT_TRUE(host_.errors.empty());
    }
  }
}

TEST_F(ShortcutsWorld, AKeyInUseAsksAndMovesOnlyWhenTheAnswerIsYes) {
  store_.saved = {Binding(undo_, 'Z', 1, 0, 0), Binding(undo_, 127, 1, 0, 0)};
  // Only 1 means yes; 0 and 2 must both leave the keys where they are. Each pass opens a new pane
  // over the same saved bindings, so the order of the answers does not matter.
  for (int64_t answer : {0, 2, 1}) {
    SCOPED_TRACE(answer);
    OpenPane();
    const size_t before = host_.CountOf(si::kCmdShowYesNo);
    Answer(KeyItems(si::kAssignDialogText, redo_, 'Z', 1, 0, 0), 1);
    ASSERT_EQ(host_.CountOf(si::kCmdShowYesNo), before + 1);
    EXPECT_EQ(host_.lastTitle, si::kConflictDialog);
    // The question writes the keys with spaces, "Ctrl + Z", unlike the slot text "Ctrl+Z" from the
    // store.
    EXPECT_EQ(host_.lastQuestion,
              u"The keys Ctrl + Z are already assigned to “Undo”.\r\rMove them from “Undo” to "
              u"“Redo”?");
    EXPECT_EQ(KeysOf(undo_).size(), 2u) << "nothing moves before the answer";
    // The items the pane gave to the question come back unchanged, so they must carry all it needs
    // to make the move.
    std::vector<CKV4DialogCustomData> items = host_.lastItems;
    Answer(items, answer);
    if (answer == 1) {
      EXPECT_EQ(KeysOf(undo_), (std::vector<std::u16string>{u"Ctrl+Del"}));
      EXPECT_EQ(KeysOf(redo_), (std::vector<std::u16string>{u"Ctrl+Z"}));
    } else {
      EXPECT_EQ(KeysOf(undo_).size(), 2u);
      EXPECT_TRUE(KeysOf(redo_).empty());
    }
  }
}

TEST_F(ShortcutsWorld, BackspaceMeetsDeleteAndTheSameCommandIsNeverAsked) {
  store_.saved = {Binding(undo_, 127, 0, 0, 0), Binding(undo_, 'Z', 1, 0, 0)};
  OpenPane();
  // Undo holds Delete (127) and the probe asks for Backspace (8). They count as the same key as
  // long as the modifiers agree, as the search with Shift below shows.
  const CShortcutKeyData probe = Binding(redo_, 8, 0, 0, 0);
  CShortcutKeyData* found = pane_->FindBindingForKey(probe);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->command, undo_);
  EXPECT_EQ(pane_->FindBindingForKey(Binding(redo_, 8, 0, 1, 0)), nullptr) << "Shift differs";
  // Undo's own combination, from its other slot: nothing is asked and nothing changes.
  Answer(KeyItems(si::kAssignDialogText, undo_, 'Z', 1, 0, 0), 1);
  EXPECT_EQ(host_.CountOf(si::kCmdShowYesNo), 0u);
  EXPECT_EQ(KeysOf(undo_), (std::vector<std::u16string>{u"Del", u"Ctrl+Z"}));
}

TEST_F(ShortcutsWorld, TheRemoveAreaAndTheMenuRemoveBindingsOnlyFromTheCopy) {
  store_.saved = {Binding(undo_, 'Z', 1, 0, 0), Binding(undo_, 'U', 0, 0, 1),
                  Binding(redo_, 'Y', 1, 0, 0)};
  OpenPane();
  CKV2Control* first = SlotButton(undo_, 0);
  CWidget* remove = first->GetWidget()->FindChildById(si::kKeyRemoveArea);
  // The area's position is relative to the slot, as the click's point is, so two pixels further in
  // lies inside it.
  const IPoint inside{remove->GetPosition().x + 2, remove->GetPosition().y + 2};
  EXPECT_EQ(ClickAt(first, inside), 2);
  EXPECT_EQ(KeysOf(undo_), (std::vector<std::u16string>{u"Alt+U"}));
  EXPECT_EQ(host_.CountOf(si::kCmdShowAssign), 0u);
  EXPECT_EQ(pane_->OnPopupCommand(si::kMenu, si::kRemoveAllText), 2);
  EXPECT_EQ(pane_->Bindings().Count(), 0);
  EXPECT_TRUE(KeysOf(redo_).empty());
  EXPECT_EQ(pane_->FindRow(undo_)->GetHeight(), 30);
  // Cancel stores nothing; the copy is built again at the next opening.
  ASSERT_EQ(pane_->Close(0, 0, kControlPaneCancelId), 0u);
  EXPECT_EQ(store_.sets, 0);
  EXPECT_EQ(store_.saves, 0);
  ASSERT_EQ(pane_->Open(0, 0, 0, nullptr), 0u);
  // All three are back, so the removals had touched nothing but the pane's copy.
  EXPECT_EQ(pane_->Bindings().Count(), 3);
  // Revert builds the list again from the store.
  EXPECT_EQ(pane_->OnPopupCommand(si::kMenu, si::kRemoveAllText), 2);
  EXPECT_EQ(pane_->OnPopupCommand(si::kMenu, si::kRevertText), 2);
  EXPECT_EQ(KeysOf(undo_).size(), 2u);
  // OK stores the copy and saves the user's file: an empty one after remove-all.
  EXPECT_EQ(pane_->OnPopupCommand(si::kMenu, si::kRemoveAllText), 2);
  ASSERT_EQ(pane_->Close(0, 0, kControlPaneOkId), 0u);
  // One call in total: the earlier Cancel and the Revert added none.
  EXPECT_EQ(store_.sets, 1);
  EXPECT_EQ(store_.saves, 1);
  EXPECT_TRUE(store_.stored.empty());
  EXPECT_EQ(pane_->Bindings().Count(), 0) << "closing forgets the copy";
  EXPECT_EQ(pane_->Rows().Count(), 0);
}

TEST_F(ShortcutsWorld, OkHandsTheEditedCopyToTheStore) {
  store_.saved = {Binding(undo_, 'Z', 1, 0, 0)};
  OpenPane();
  Answer(KeyItems(si::kAssignDialogText, redo_, 'Y', 1, 0, 0), 1);
  ASSERT_EQ(pane_->Close(0, 0, kControlPaneOkId), 0u);
  // The loaded binding comes first and the new one after it, since an added binding goes to the
  // end of the copy.
  ASSERT_EQ(store_.stored.size(), 2u);
  EXPECT_EQ(store_.stored[0].command, undo_);
  EXPECT_EQ(store_.stored[1].command, redo_);
  EXPECT_EQ(store_.stored[1].key, 'Y');
  EXPECT_EQ(store_.stored[1].ctrl, 1u);
  // The answer has no item for this flag, so the pane must have derived it from the key; a letter
  // such as 'Y' gives 0.
  EXPECT_EQ(store_.stored[1].caseless, 0u);
}

TEST_F(ShortcutsWorld, DefaultsReplaceTheCopyAndAMissingFileKeepsIt) {
  store_.saved = {Binding(undo_, 'Z', 1, 0, 0)};
  OpenPane();
  // No defaults file is set yet, so the store fails and the key already in the copy has to
  // survive.
  EXPECT_EQ(pane_->OnPopupCommand(si::kMenu, si::kDefaultsText), 2);
  ASSERT_EQ(host_.errors.size(), 1u);
  EXPECT_EQ(host_.errors[0].first, kStatusReadWrite);
  EXPECT_EQ(host_.errors[0].second, u"The file could not be found or chosen.");
  EXPECT_EQ(KeysOf(undo_), (std::vector<std::u16string>{u"Ctrl+Z"}));

  store_.defaultFile = temp_.Path() + "/defaults.txt";
  {
    std::ofstream out(store_.defaultFile);
    char line[64];
    // The command is printed in hexadecimal because the store reads it so. Key 89 is 'Y' with
    // Ctrl, and 90 is 'Z' with Shift.
    std::snprintf(line, sizeof line, "%x 89 1 0 0\n%x 90 0 1 0\n", redo_, redo_);
    out << line;
  }
  host_.errors.clear();
  EXPECT_EQ(pane_->OnPopupCommand(si::kMenu, si::kDefaultsText), 2);
  EXPECT_TRUE(host_.errors.empty());
  // Undo is not in the file, so losing its key shows that the defaults replace the copy and are
  // not merged into it.
  EXPECT_TRUE(KeysOf(undo_).empty());
  EXPECT_EQ(KeysOf(redo_), (std::vector<std::u16string>{u"Ctrl+Y", u"Shift+Z"}));
}

TEST_F(ShortcutsWorld, ExportThenImportRoundTripsAndABadImportKeepsTheCopy) {
  store_.saved = {Binding(undo_, 'Z', 1, 0, 0), Binding(redo_, 'Y', 1, 1, 0)};
  OpenPane();
  const std::string file = temp_.Path() + "/mine.sck";
  // One answer serves both the export and the import, so the file read is the one just written. It
  // is queued anew for each, as a dialog uses up its answer.
  plat::FileDialogAnswer chosen;
  chosen.chosen = true;
  chosen.path = file;
  // A cancelled export writes nothing.
  EXPECT_EQ(pane_->OnPopupCommand(si::kMenu, si::kExportText), 2);
  EXPECT_EQ(store_.exports, 0);
  plat::HeadlessFileDialogs().QueueAnswer(chosen);
  EXPECT_EQ(pane_->OnPopupCommand(si::kMenu, si::kExportText), 2);
  ASSERT_EQ(store_.exports, 1);
  // Emptying the copy in between means the keys seen after the import can only have come from the
  // file.
  EXPECT_EQ(pane_->OnPopupCommand(si::kMenu, si::kRemoveAllText), 2);
  plat::HeadlessFileDialogs().QueueAnswer(chosen);
  EXPECT_EQ(pane_->OnPopupCommand(si::kMenu, si::kImportText), 2);
  EXPECT_TRUE(host_.errors.empty());
  EXPECT_EQ(KeysOf(undo_), (std::vector<std::u16string>{u"Ctrl+Z"}));
  EXPECT_EQ(KeysOf(redo_), (std::vector<std::u16string>{u"Ctrl+Shift+Y"}));

  // An empty file and a missing one keep the working copy as it is.
  const std::string empty = temp_.Path() + "/empty.sck";
  { std::ofstream touch(empty); }
  // The empty file is read without error but yields no bindings, and the pane refuses that with a
  // code of its own. The missing file fails earlier, when it is opened.
  const struct {
    std::string path;
    gCStatus code;
    const char16_t* text;
  } cases[] = {
      {empty, kStatusBadParameter, u"The keyboard shortcuts could not be started."},
      {temp_.Path() + "/gone.sck", kStatusReadWrite, u"The file could not be found or chosen."}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    host_.errors.clear();
    plat::FileDialogAnswer answer;
    answer.chosen = true;
    answer.path = c.path;
    plat::HeadlessFileDialogs().QueueAnswer(answer);
    EXPECT_EQ(pane_->OnPopupCommand(si::kMenu, si::kImportText), 2);
    ASSERT_EQ(host_.errors.size(), 1u);
    EXPECT_EQ(host_.errors[0].first, c.code);
    EXPECT_EQ(host_.errors[0].second, c.text);
    // The two imported bindings are still there, so the copy is replaced only after the new list
    // has been accepted.
    EXPECT_EQ(pane_->Bindings().Count(), 2);
  }
}

TEST_F(ShortcutsWorld, GroupsCollapseAndOpenOneOrAll) {
  OpenPane();
  CWidget* header = pane_->Rows().GetAtChecked(0);
  ASSERT_EQ(header->GetId(), si::kHeaderRow);
  const auto group = static_cast<uint32_t>(header->GetUserData(0));
  auto* button = dynamic_cast<CKV2Control*>(header->GetAttachment(1));
  ASSERT_NE(button, nullptr);
  auto* arrow = dynamic_cast<CImWidget*>(header->FindChildById(si::kHeaderArrow));
  ASSERT_NE(arrow, nullptr);
  // Kept to show that opening a group again, by its button or with the rest, restores the very
  // same layout.
  const int32_t openHeight = pane_->GetList()->GetHeight();
  EXPECT_EQ(ClickAt(button, {2, 2}), 2);
  // User data 2 of a header is 1 while its group is collapsed and 0 while it is open.
  EXPECT_EQ(header->GetUserData(2), 1u);
  // Walks the first group's rows up to the next header; those must be hidden and still belong to
  // this header.
  for (int32_t i = 1; i < pane_->Rows().Count(); ++i) {
    CWidget* row = pane_->Rows().GetAtChecked(i);
    if (row->GetId() == si::kHeaderRow) break;
    EXPECT_EQ(row->IsVisible(), 0u);
    EXPECT_EQ(row->GetUserData(0), group);
  }
  EXPECT_LT(pane_->GetList()->GetHeight(), openHeight);
  EXPECT_EQ(ClickAt(button, {2, 2}), 2);
  EXPECT_EQ(header->GetUserData(2), 0u);
  EXPECT_EQ(pane_->GetList()->GetHeight(), openHeight);
  EXPECT_EQ(pane_->OnPopupCommand(si::kMenu, si::kCollapseAllText), 2);
  int32_t visible = 0;
  for (int32_t i = 0; i < pane_->Rows().Count(); ++i)
    visible += pane_->Rows().GetAtChecked(i)->IsVisible() != 0 ? 1 : 0;
  int32_t headers = 0;
  for (int32_t i = 0; i < pane_->Rows().Count(); ++i)
    headers += pane_->Rows().GetAtChecked(i)->GetId() == si::kHeaderRow ? 1 : 0;
  // With every group collapsed the headers alone stay visible, so the two counts must agree.
  EXPECT_EQ(visible, headers);
  EXPECT_EQ(pane_->OnPopupCommand(si::kMenu, si::kOpenAllText), 2);
  EXPECT_EQ(pane_->GetList()->GetHeight(), openHeight);
}

TEST_F(ShortcutsWorld, GoldenPaneWithTwoKeySlots) {
  // The world is as tall as the whole pane with its handle and OK bar, and a margin.
  constexpr int32_t kShotHeight = 520;
  // Set before the pane opens, so that it is placed in the taller window, and needed by
  // MatchesWhole, which refuses a view lower than the shot.
  window_->SetSize(kWidth, kShotHeight);
  store_.saved = {Binding(undo_, 'Z', 1, 0, 0), Binding(undo_, 'U', 0, 1, 1),
                  Binding(redo_, 'Y', 1, 0, 0)};
  OpenPane();
  const IRect whole = pane_->GetTransformWidget()->GetOuterBounds();
  EXPECT_GE(whole.top, 0);
  EXPECT_LE(whole.bottom, kShotHeight) << "the shot holds the whole pane";
  // Only the group that holds Undo is open.
  CWidget* row = pane_->FindRow(undo_);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(pane_->OnPopupCommand(si::kMenu, si::kCollapseAllText), 2);
  // Opens the one group again after all were collapsed, which keeps the list short enough for the
  // picture and the two Undo slots in view.
  pane_->SetGroupsOpen(static_cast<uint32_t>(row->GetUserData(0)), 1);
  EXPECT_TRUE(MatchesWhole("shortcuts-pane.png", kShotHeight));
}

// The assign dialog's keys: what it records, and how it closes.
class AssignWorld : public ShortcutsWorld {
 public:
  void SetUp() override {
    ShortcutsWorld::SetUp();
    app_->SetShortcutManager(&keys_);
  }
  // The dialog goes before the manager is unregistered, because a test may end with the dialog
  // still open and capturing keys through it.
  void TearDown() override {
    dialog_.reset();
    app_->SetShortcutManager(nullptr);
    ShortcutsWorld::TearDown();
  }
  // The setup is a member because the dialog is handed its address, so it must outlast this
  // function. Its items are emptied first, as they would otherwise add up over several openings.
  void OpenDialog(std::vector<CKV4DialogCustomData> items) {
    dialog_ = Make<CKV3AssignShortcutDialog>();
    ASSERT_NE(dialog_, nullptr);
    setup_.questionId = si::kAssignDialogText;
    setup_.questionText = u"Press the keys to run “Redo”, then press OK.";
    setup_.owner = &owner_;
    (void)setup_.customItems.RemoveAll();
    for (const CKV4DialogCustomData& item : items) (void)setup_.customItems.Add(item);
    ASSERT_EQ(dialog_->Open(0, 0, Ptr(&setup_), nullptr), 0u);
  }
  std::u16string KeyText() {
    auto* text =
        dynamic_cast<CTxWidget*>(dialog_->GetRootWidget()->FindChildById(si::kAssignKeyText));
    gCString out;
    if (text != nullptr) text->GetText(out);
    return out.Text();
  }
  // Reads what the dialog has recorded so far in its own custom data, which is also what the pane
  // will find there after closing. As in ItemOf, -999 means absent.
  int64_t Item(uint32_t key) {
    const CKV4DialogCustomData* item = dialog_->FindCommandParam(key);
    return item != nullptr ? item->value : -999;
  }

  CShortcutManagerBase keys_;
  CKV3YesNoDialogSetup setup_;
  std::unique_ptr<CKV3AssignShortcutDialog> dialog_;
};

TEST_F(AssignWorld, CapturesKeysWhileOpenAndRecordsThem) {
  OpenDialog({{si::kDataCommand, redo_}});
  EXPECT_EQ(keys_.GetOfferWhileCaptured(), 1u);
  EXPECT_EQ(KeyText(), u"(press a key)");
  CWidget* question = dialog_->GetRootWidget()->FindChildById(si::kAssignQuestionText);
  CWidget* keyText = dialog_->GetRootWidget()->FindChildById(si::kAssignKeyText);
  // The key line stands 8 pixels below the question and the dialog ends 44 below the key line, so
  // a taller question moves both down.
  EXPECT_EQ(keyText->GetPosition().y, question->GetContentBounds().bottom + 8);
  EXPECT_EQ(dialog_->GetRootWidget()->GetHeight(), keyText->GetContentBounds().bottom + 44);
  // The cases run in order on one dialog, so an ignored key must leave the K recorded before it.
  // The modifiers are in TakeShortcutKey's order, shift, ctrl, alt, and not in Binding's. A null
  // text, as for F1, skips the check of the shown text.
  const struct {
    int32_t key;
    uint32_t shift, ctrl, alt;
    int64_t recorded;
    const char16_t* text;
  } cases[] = {
      {'K', 1, 1, 0, 'K', u"Ctrl+Shift+K"},
      {32, 0, 0, 0, 'K', u"Ctrl+Shift+K"},    // Space is ignored
      {-236, 0, 0, 0, 'K', u"Ctrl+Shift+K"},  // F13
      {-229, 0, 1, 0, 'K', u"Ctrl+Shift+K"},  // F20
      {8, 0, 0, 1, 127, u"Alt+Del"},          // Backspace is Delete
      {-248, 0, 0, 0, -248, nullptr},         // F1
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    // The result is 2 for ignored keys as well: the dialog takes them, it just does not record
    // them.
    EXPECT_EQ(dialog_->TakeShortcutKey(c.key, c.shift, c.ctrl, c.alt), 2u);
    EXPECT_EQ(Item(si::kDataKey), c.recorded);
    if (c.text != nullptr) {
      EXPECT_EQ(KeyText(), c.text);
    }
  }
  // F1 was pressed without modifiers, so none of the earlier Ctrl may remain, while the command
  // given at opening is still there.
  EXPECT_EQ(Item(si::kDataCtrl), 0);
  EXPECT_EQ(Item(si::kDataCommand), redo_);
  // Enter answers as the first button; the capture ends with the dialog.
  EXPECT_EQ(dialog_->TakeShortcutKey(13, 0, 0, 0), 2u);
  EXPECT_EQ(dialog_->GetAnswer(), 1);
  EXPECT_EQ(keys_.GetOfferWhileCaptured(), 0u);
  ASSERT_EQ(owner_.Of(kMsgPaneAnswer).size(), 1u);
  EXPECT_EQ(owner_.Of(kMsgPaneAnswer)[0].b, 1u);
}

TEST_F(AssignWorld, GoldenDialogWithAKey) {
  OpenDialog({{si::kDataCommand, redo_}});
  EXPECT_EQ(dialog_->TakeShortcutKey('K', 1, 1, 0), 2u);
  EXPECT_TRUE(Matches("shortcuts-assign.png"));
}

TEST_F(AssignWorld, EscapeClosesWithoutAnAnswerAndAnEditShowsItsKey) {
  OpenDialog({{si::kDataCommand, undo_},
              {si::kDataKey, 'Z'},
              {si::kDataCtrl, 1},
              {si::kDataShift, 0},
              {si::kDataAlt, 0}});
  // The text comes from the items passed at opening, before any key is pressed.
  EXPECT_EQ(KeyText(), u"Ctrl+Z");
  // Q is recorded first so that Escape (27) has a change to discard. The answer stays at -1 and
  // the owner gets no message, so the binding being edited is left alone.
  EXPECT_EQ(dialog_->TakeShortcutKey('Q', 0, 0, 0), 2u);
  EXPECT_EQ(dialog_->TakeShortcutKey(27, 0, 0, 0), 2u);
  EXPECT_EQ(dialog_->GetAnswer(), -1);
  EXPECT_TRUE(owner_.Of(kMsgPaneAnswer).empty());
  EXPECT_EQ(keys_.GetOfferWhileCaptured(), 0u);
}

}  // namespace
}  // namespace shortcutspanetest
