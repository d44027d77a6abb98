// The XY measure's ready-made sizes: the preset menu from the built-in and user folders, built-in
// sizes and user presets applied, the save flow through the name prompt and the overwrite
// question, and the screen and image buttons with their sources.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "XYMeasureWorld.h"
#include "engine/backbone/uihost/DialogRecords.h"
#include "framework/core/gCCoreFolders.h"
#include "framework/core/gCMessageBox.h"
#include "support/ScopedEnvironment.h"
#include "ui/controls/ControlMessages.h"
#include "ui/data/CKV3SizePreset.h"

namespace controltest {
namespace xymeasure {
namespace {

using M = CKV4XYMeasure;
namespace fs = std::filesystem;

// Checks how ready-made sizes enter and leave the control: through the popup menu, preset files on
// disk, the name prompt with its overwrite question, and the screen and image buttons. The fixture
// redirects the user data and program folders into a temporary folder and loads the application's
// strings, because menu entries are found by their text. Clicks are sent as messages that carry
// the button as sender; the menu host records what was requested, and the test answers with the
// value of the recorded entry. Prompt and dialog answers are likewise sent by the test itself, so
// a request and its answer can be checked apart.
class XYPresets : public XYWorld {
 protected:
  void SetUp() override {
    XYWorld::SetUp();
    ASSERT_FALSE(temp_.Path().empty());
    // The variable has to be set before a control asks for the user folder. The optional delays
    // this until the temporary path has been checked.
    data_.emplace("XDG_DATA_HOME", temp_.Path() + "/data");
    // The program folder is global state shared by the whole test process, so it is kept here and
    // put back in TearDown.
    savedProgram_ = CoreFolders().programFolder;
    ASSERT_EQ(CoreFolders().programFolder.AssignUtf8((temp_.Path() + "/program/").c_str()), 0u);
    fs::create_directories(temp_.Path() + "/program");
    SetMessageBoxHost(&boxes_);
    // The folders and the preset header are the application's own strings.
    gCString strings;
    ASSERT_EQ(strings.AssignUtf8((std::string(testpaths::kBuiltResources) + "/system.bsf").c_str()),
              0u);
    gCFile stringFile;
    const gCFRef stringRef(strings);
    ASSERT_EQ(stringFile.OpenExisting(&stringRef, FileAccessMode::kRead), 0u);
    ASSERT_EQ(app_->GetStringTable().Load(&stringFile, 1), 0u);
    // The page slides run on the manual clock.
    app_->onTick = [this](int) { Advance(100); };
  }
  void TearDown() override {
    // The host is a member of this fixture and must not stay registered once the fixture is gone.
    // The base is torn down last, since the hook on app_ has to be cleared while app_ still
    // exists.
    SetMessageBoxHost(nullptr);
    CoreFolders().programFolder = savedProgram_;
    app_->onTick = nullptr;
    XYWorld::TearDown();
  }
  // Asks the control for the path of a made-up name and takes its parent, so the tests need no
  // knowledge of the folder's layout. A control must have been made first.
  std::string UserFolder() {
    gCFRef probe;
    EXPECT_EQ(control_->MakePresetFileRef(gCString(u"probe"), &probe), 0u);
    gCString text;
    probe.GetPath(&text);
    return fs::path(text.ToUtf8().CStr()).parent_path().string();
  }
  // A preset written by the store's own writer into the user folder.
  void WritePreset(const char16_t* name, float w, float h, float resolution, int32_t unit,
                   uint32_t pixelPage) {
    // The control supplies the path, so Make has to come before this. A failed ASSERT leaves this
    // helper but not the test that called it.
    gCFRef file;
    ASSERT_EQ(control_->MakePresetFileRef(gCString(name), &file), 0u);
    CKV3SizePreset preset;
    preset.width = w;
    preset.height = h;
    preset.resolution = resolution;
    preset.unit = unit;
    preset.pixelPage = pixelPage;
    ASSERT_EQ(preset.SaveFile(&file), 0u);
  }
  std::vector<std::pair<std::u16string, uint32_t>> Menu() {
    std::vector<std::pair<std::u16string, uint32_t>> out;
    // The latest request counts. The entries are copied out as text and value pairs, and without a
    // request the result is empty.
    const CTextList* list = menus_.requests.empty() ? nullptr : menus_.requests.back().list;
    if (list == nullptr) return out;
    for (int32_t i = 0; i < list->Count(); ++i) {
      gCString text;
      list->GetEntryText(&text, i);
      out.emplace_back(text.Text(), list->GetValue(i));
    }
    return out;
  }
  void Click(uint32_t id) {
    // The sender travels as an integer, so it is first cast to gCCmdTarget: the address of a base
    // part may differ from that of the whole object.
    CKV2Control* button = control_->FindField(id);
    ASSERT_NE(button, nullptr) << id;
    (void)control_->HandleMessage(
        control_msg::kClick, reinterpret_cast<uintptr_t>(static_cast<gCCmdTarget*>(button)), 0, 1);
  }
  // The preset menu opened, and the entry with the given text chosen.
  void Choose(const char16_t* text) {
    // Old requests are dropped so that the count of one below proves that this click opened the
    // menu.
    menus_.requests.clear();
    Click(M::kPresetsButton);
    ASSERT_EQ(menus_.requests.size(), 1u);
    // The entry is found by its text but chosen by its value, as the menu would do it: a string id
    // or command for the fixed entries, an index for a user preset.
    for (const auto& [shown, value] : Menu()) {
      if (shown == text) {
        EXPECT_EQ(control_->OnPopupCommand(M::kPresetMenu, value), 2);
        return;
      }
    }
    ADD_FAILURE() << "no such entry";
  }
  // Reads in binary mode so that a comparison sees the exact bytes. A file that cannot be opened
  // gives an empty string.
  static std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // Members are destroyed in reverse order, so the environment setting ends before the folder it
  // points to is removed.
  ScopedTempFolder temp_;
  std::optional<ScopedEnvVar> data_;
  gCString savedProgram_;
  gCHeadlessMessageBoxes boxes_;
};

TEST_F(XYPresets, TheMenuHoldsTheFixedEntriesAndTheUserPresets) {
  ASSERT_TRUE(Make(Sized(1000, 500)));
  Click(M::kPresetsButton);
  ASSERT_EQ(menus_.requests.size(), 1u);
  EXPECT_EQ(menus_.requests[0].menuId, M::kPresetMenu);
  EXPECT_EQ(menus_.requests[0].owner, static_cast<gCCmdTarget*>(control_.get()));
  using E = std::vector<std::pair<std::u16string, uint32_t>>;
  const E fixed = {{u"Save Size as Preset...", 3000000344u},
                   {u"-", 3000000025u},
                   {u"Manage Size Presets", 0xB2DFA132u},
                   {u"Screen Size", 3000000340u},
                   {u"640 x 480", 3000000341u},
                   {u"800 x 600", 3000000342u},
                   {u"1024 x 768", 3000000343u}};
  // No user presets: no divider before them.
  EXPECT_EQ(Menu(), fixed);
  EXPECT_FALSE(fs::exists(temp_.Path() + "/program/Resources/Size Presets"))
      << "the program's own folder is read, never made";
  WritePreset(u"Letter", 8.5f, 11.0f, 300.0f, 1, 0);
  WritePreset(u"Banner", 2000.0f, 500.0f, 72.0f, 0, 1);
  {
    // The stray file has the right extension and the wrong content. The two presets counted below
    // show that files are judged by what is in them.
    std::ofstream stray(UserFolder() + "/notes.ksz");
    stray << "not a size preset\n";
  }
  Click(M::kPresetsButton);
  E withUser = fixed;
  withUser.push_back({u"-", 3000000025u});
  E rest = Menu();
  // Seven fixed entries, one divider and two presets make ten.
  ASSERT_EQ(rest.size(), fixed.size() + 3);
  EXPECT_TRUE(std::equal(fixed.begin(), fixed.end(), rest.begin()));
  EXPECT_EQ(rest[7], (std::pair<std::u16string, uint32_t>{u"-", 3000000025u}));
  // The presets follow in folder order, with their indexes as values.
  std::vector<std::u16string> names = {rest[8].first, rest[9].first};
  // The folder order is not fixed, so the names are sorted before comparing. The values are not:
  // they must be 0 and 1 in the order shown.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::u16string>{u"Banner", u"Letter"}));
  EXPECT_EQ(rest[8].second, 0u);
  EXPECT_EQ(rest[9].second, 1u);
  EXPECT_EQ(control_->GetUserPresetCount(), 2);
  // Presets shipped in the program's folder are listed with the user's.
  fs::create_directories(temp_.Path() + "/program/Resources/Size Presets");
  {
    CKV3SizePreset shipped;
    shipped.width = 1920.0f;
    shipped.height = 1080.0f;
    shipped.resolution = 72.0f;
    shipped.unit = 0;
    gCString text;
    ASSERT_EQ(
        text.AssignUtf8((temp_.Path() + "/program/Resources/Size Presets/Full HD.ksz").c_str()),
        0u);
    const gCFRef ref(text);
    ASSERT_EQ(shipped.SaveFile(&ref), 0u);
  }
  Click(M::kPresetsButton);
  // The files are read again when the menu opens, so the new preset counts at once: two of the
  // user's and one shipped. The menu then holds 7 + 1 + 3 = 11 entries.
  EXPECT_EQ(control_->GetUserPresetCount(), 3);
  EXPECT_EQ(Menu().size(), fixed.size() + 4);
  // The manage entry runs its command.
  EXPECT_EQ(control_->OnPopupCommand(M::kPresetMenu, 0xB2DFA132u), 2);
  EXPECT_EQ(xyHost_.commands.back(), 0xB2DFA132u);
}

TEST_F(XYPresets, PresetsRestoreTheirSizeUnitAndPage) {
  CKV4XYMeasureSetup setup = Sized(1000, 500);
  // With proportions on, setting one side could alter the other, and the exact sizes below would
  // not hold.
  setup.proportionsOn = 0;
  ASSERT_TRUE(Make(setup));
  // Unit 1 is inches, so the pixels come from the resolution: 8.5 * 300 = 2550 and 11 * 300 =
  // 3300.
  WritePreset(u"Letter", 8.5f, 11.0f, 300.0f, 1, 0);
  WritePreset(u"Coarse", 10.0f, 20.0f, 5.0f, 3, 0);
  WritePreset(u"Wide", 2000.0f, 500.0f, 96.0f, 0, 1);
  // Starting from the pixel page makes the switch to the print page by the first preset visible.
  ASSERT_EQ(control_->SetMode(1, 1, 0), 0u);
  Choose(u"Letter");
  EXPECT_EQ(control_->GetPixelSize().x, 2550);
  EXPECT_EQ(control_->GetPixelSize().y, 3300);
  EXPECT_EQ(control_->GetUnit(), 1u);
  EXPECT_EQ(control_->GetResolution(), 300.0f);
  EXPECT_EQ(control_->GetPage(), 0u);
  ASSERT_FALSE(owner_.sizes.empty());
  EXPECT_EQ(owner_.sizes.back().x, 2550);
  Choose(u"Coarse");
  EXPECT_EQ(control_->GetResolution(), 10.0f);  // 5 is held at 10
  EXPECT_EQ(control_->GetUnit(), 3u);
  // The size is worked out with the held resolution: 10 / 2.54 * 10 = 39.37, which becomes 39. The
  // stored 5 would have given about 20.
  EXPECT_EQ(control_->GetPixelSize().x, 39);  // 10 cm at 10 ppi
  Choose(u"Wide");
  EXPECT_EQ(control_->GetPixelSize().x, 2000);
  EXPECT_EQ(control_->GetUnit(), 3u);  // a preset in pixels keeps the unit
  EXPECT_EQ(control_->GetPage(), 1u);
  // An entry that is no preset's index does nothing.
  const IPoint before = control_->GetPixelSize();
  // The return value is 2 for known and unknown entries alike, so it does not tell whether a size
  // was applied; the unchanged size does.
  EXPECT_EQ(control_->OnPopupCommand(M::kPresetMenu, 77u), 2);
  // As a signed 32-bit index this value is -16, so it tries the lower bound, where 77 tries the
  // upper one.
  EXPECT_EQ(control_->OnPopupCommand(M::kPresetMenu, 0xFFFFFFF0u), 2);
  EXPECT_EQ(control_->GetPixelSize().x, before.x);
}

TEST_F(XYPresets, PresetsWithoutAUsableSizeAreIgnored) {
  ASSERT_TRUE(Make(Sized(1000, 500)));
  struct Case {
    const char16_t* name;
    float w;
    float h;
    float resolution;
    int32_t unit;
  };
  // Each case spoils one value and leaves the rest usable, so a refusal can be traced to that
  // value.
  const Case cases[] = {{u"Unset", -1.0f, 100.0f, 72.0f, 0},
                        {u"NoUnit", 100.0f, 100.0f, 72.0f, -1},
                        {u"NotANumber", std::nanf(""), 100.0f, 72.0f, 0},
                        {u"Negative", -40.0f, 100.0f, 72.0f, 1},
                        {u"Zero", 0.0f, 100.0f, 72.0f, 1},
                        {u"Endless", INFINITY, 100.0f, 72.0f, 1},
                        {u"NoResolution", 10.0f, 10.0f, std::nanf(""), 1}};
  for (const Case& c : cases) WritePreset(c.name, c.w, c.h, c.resolution, c.unit, 1);
  // Opening the menu fills the preset list, and the indexes used below refer to that list.
  Click(M::kPresetsButton);
  for (int32_t i = 0; i < control_->GetUserPresetCount(); ++i) {
    SCOPED_TRACE(i);
    // A refused preset still returns 0. What shows the refusal is that size and resolution keep
    // their values from the setup.
    EXPECT_EQ(control_->ApplyUserPreset(i), 0u);
    EXPECT_EQ(control_->GetPixelSize().x, 1000);
    EXPECT_EQ(control_->GetPixelSize().y, 500);
    EXPECT_EQ(control_->GetResolution(), 72.0f);
  }
}

TEST_F(XYPresets, ABuiltInSizeShowsThePixelPage) {
  CKV4XYMeasureSetup setup = Sized(1000, 500);
  setup.resolution = 300.0f;
  setup.unit = 2;
  ASSERT_TRUE(Make(setup));
  ASSERT_EQ(control_->SetMode(0, 1, 0), 0u);
  Choose(u"800 x 600");
  EXPECT_EQ(control_->GetPage(), 1u);
  EXPECT_EQ(control_->GetPixelSize().x, 800);
  EXPECT_EQ(control_->GetPixelSize().y, 600);
  // A built-in size brings its own resolution of 72 in place of the 300 set above, while the unit
  // stays as it was.
  EXPECT_EQ(control_->GetResolution(), 72.0f);
  EXPECT_EQ(control_->GetUnit(), 2u);
  Choose(u"Screen Size");
  EXPECT_EQ(control_->GetPixelSize().x, kWidth);
  EXPECT_EQ(control_->GetPixelSize().y, kHeight);
  // An unknown index reports no error and leaves the last size standing.
  EXPECT_EQ(control_->ApplyBuiltInSize(42), 0u);
  EXPECT_EQ(control_->GetPixelSize().x, kWidth);
}

TEST_F(XYPresets, AnOwnerMayCloseOnHearingTheSize) {
  // The control goes with the owner's pane while it tells of the size: nothing of it is
  // touched afterwards (the sanitizers watch).
  for (const uint32_t entry : {3000000342u, 0u}) {
    SCOPED_TRACE(entry);
    ASSERT_TRUE(Make(Sized(1000, 500)));
    WritePreset(u"Wide", 2000.0f, 500.0f, 96.0f, 0, 0);
    Click(M::kPresetsButton);
    ASSERT_GE(control_->GetUserPresetCount(), 1);
    // The raw pointer serves to enter the call. The object is gone by the time the call returns,
    // so it must not be used after that.
    CKV4XYMeasure* raw = control_.get();
    // This destroys the control while its own member function is still running, so nothing after
    // the owner's notice may read a member.
    owner_.onSize = [this] { control_.reset(); };
    EXPECT_EQ(raw->OnPopupCommand(M::kPresetMenu, entry), 2);
    // Left in place, the hook would also destroy the next round's control as soon as that one
    // reported a size.
    owner_.onSize = nullptr;
    // The null pointer proves that the owner really was told; without the notice the control would
    // still be there.
    EXPECT_EQ(control_, nullptr);
  }
}

TEST_F(XYPresets, SavingAsksForANameAndBeforeOverwriting) {
  CKV4XYMeasureSetup setup = Sized(1000, 500);
  ASSERT_TRUE(Make(setup));
  const CKV3StringPromptSetup* prompt = nullptr;
  std::optional<CKV3YesNoDialogSetup> question;
  std::vector<gCArray<CKV4DialogCustomData>*> itemsSeen;
  // Holds a copy of the prompt's custom items, because the answer has to carry them back after the
  // command has returned and the prompt's setup may be gone.
  gCArray<CKV4DialogCustomData> items;
  xyHost_.onCommand = [&](uint32_t id, void* parameters, gCCmdTarget* sender) {
    EXPECT_EQ(sender, static_cast<gCCmdTarget*>(control_.get()));
    if (id == 0xB2DFA199u) {
      prompt = static_cast<const CKV3StringPromptSetup*>(parameters);
      EXPECT_EQ(prompt->promptTextId, 3000000690u);
      EXPECT_EQ(std::u16string(prompt->defaultText.Text()), u"Untitled");
      EXPECT_EQ(prompt->numericMode, -1);
      ASSERT_NE(FindCommandParam(prompt->customItems, 0xB2DFA1EDu), nullptr);
      // The record carries the value of the save entry in the menu. An answer is taken as a name
      // for a preset only when this pair comes back with it.
      EXPECT_EQ(FindCommandParam(prompt->customItems, 0xB2DFA1EDu)->value, 3000000344);
      (void)items.RemoveAll();
      for (const CKV4DialogCustomData& item : prompt->customItems) (void)items.Add(item);
    } else if (id == 0xB2DFA19Du) {
      const auto* ask = static_cast<const CKV3YesNoDialogSetup*>(parameters);
      // The fields are copied because the question is examined after the command has returned. The
      // optional also tells whether a question was asked at all.
      question.emplace();
      question->questionId = ask->questionId;
      question->questionText = ask->questionText;
      question->buttonTextIds[0] = ask->buttonTextIds[0];
      question->buttonTextIds[1] = ask->buttonTextIds[1];
      question->owner = ask->owner;
    }
  };
  // Sends what the prompt would send on confirmation: the copied items and the typed name. The
  // items are filled by the first prompt, so Choose has to run once before this.
  auto answerName = [&](const char16_t* name) {
    gCString text(name);
    (void)control_->HandleMessage(M::kPromptAnswer, reinterpret_cast<uintptr_t>(&items),
                                  reinterpret_cast<uintptr_t>(&text), 1);
  };
  Choose(u"Save Size as Preset...");
  ASSERT_EQ(xyHost_.commands.back(), 0xB2DFA199u);
  answerName(u"Mine");
  const std::string path = UserFolder() + "/Mine.ksz";
  ASSERT_TRUE(fs::exists(path));
  EXPECT_FALSE(question.has_value());
  CKV3SizePreset read;
  gCString pathText;
  ASSERT_EQ(pathText.AssignUtf8(path.c_str()), 0u);
  ASSERT_EQ(read.LoadFile(gCFRef(pathText)), 0u);
  EXPECT_EQ(read.width, 1000.0f);
  EXPECT_EQ(read.height, 500.0f);
  // Saved from the pixel page, the preset holds plain pixels in unit 0 and remembers the page it
  // came from.
  EXPECT_EQ(read.unit, 0);
  EXPECT_EQ(read.pixelPage, 1u);
  const std::string first = Bytes(path);
  // The same name again: the question comes; "no" leaves the file as it was.
  Commit(M::kWidthPixels, u"1200");
  // The items of the first prompt still identify the save, so the answer can be sent again without
  // opening the menu.
  answerName(u"Mine");
  ASSERT_TRUE(question.has_value());
  EXPECT_EQ(question->questionId, 3000000468u);
  EXPECT_EQ(question->buttonTextIds[0], 3000000467u);
  EXPECT_EQ(question->buttonTextIds[1], 3000000014u);
  EXPECT_EQ(question->owner, static_cast<gCCmdTarget*>(control_.get()));
  const std::u16string asked = question->questionText.Text();
  EXPECT_NE(asked.find(u"exists:\r"), std::u16string::npos);
  EXPECT_NE(asked.find(u"Mine.ksz\rReplace it?"), std::u16string::npos);
  // Between the question and its answer the control keeps the target file. The answer either
  // writes it or drops it, and "no" clears it as well.
  EXPECT_TRUE(control_->HasPendingPresetFile());
  // Only the address of this variable is passed, in the sender's place. The parameter after it is
  // the answer, 0 for no and 1 for yes.
  int dialog = 0;
  (void)control_->HandleMessage(M::kDialogClosed, reinterpret_cast<uintptr_t>(&dialog), 0, 1);
  EXPECT_FALSE(control_->HasPendingPresetFile());
  EXPECT_EQ(Bytes(path), first);
  // A late answer with nothing waiting changes nothing.
  (void)control_->HandleMessage(M::kDialogClosed, reinterpret_cast<uintptr_t>(&dialog), 1, 1);
  EXPECT_EQ(Bytes(path), first);
  // "yes" writes it, from the print page in its unit.
  ASSERT_EQ(control_->SetMode(0, 1, 0), 0u);
  // Clearing the earlier question makes the check below prove that a new one was asked.
  question.reset();
  answerName(u"Mine");
  ASSERT_TRUE(question.has_value());
  (void)control_->HandleMessage(M::kDialogClosed, reinterpret_cast<uintptr_t>(&dialog), 1, 1);
  ASSERT_EQ(read.LoadFile(gCFRef(pathText)), 0u);
  // From the print page the width is stored in inches: 1200 / 72 = 16.667. The tolerance accepts a
  // value kept to two decimals, as 16.67 is 0.0033 away.
  EXPECT_NEAR(read.width, 1200.0f / 72.0f, 0.005f);
  EXPECT_EQ(read.unit, 1);
  EXPECT_EQ(read.pixelPage, 0u);
  // An answer without the save's record, or for another prompt, is ignored.
  gCArray<CKV4DialogCustomData> other;
  // The key is the save's but the value is 12, so matching the key alone is not enough to accept
  // an answer.
  ASSERT_EQ(AddCustomData(&other, 0xB2DFA1EDu, 12), 0u);
  gCString text(u"Stray");
  (void)control_->HandleMessage(M::kPromptAnswer, reinterpret_cast<uintptr_t>(&other),
                                reinterpret_cast<uintptr_t>(&text), 1);
  (void)control_->HandleMessage(M::kPromptAnswer, 0, reinterpret_cast<uintptr_t>(&text), 1);
  EXPECT_FALSE(fs::exists(UserFolder() + "/Stray.ksz"));
  // An empty name is reported with 6 and saves nothing.
  boxes_.Clear();
  answerName(u"");
  ASSERT_EQ(boxes_.Shown().size(), 1u);
  EXPECT_NE(boxes_.Shown()[0].text.find(u"could not be found or chosen"), std::u16string::npos);
  EXPECT_EQ(fs::directory_iterator(UserFolder()) == fs::directory_iterator(), false);
  // The empty name is refused before the output is needed, so even a null output gives 6.
  EXPECT_EQ(control_->MakePresetFileRef(gCString(), nullptr), 6u);
  gCFRef out;
  EXPECT_EQ(control_->MakePresetFileRef(gCString(), &out), 6u);
  // A name that would leave the folder is refused as the folder's path builder refuses it.
  EXPECT_EQ(control_->MakePresetFileRef(gCString(u"../escape"), &out), 24u);
}

TEST_F(XYPresets, TheImageButtonTakesItsSizeFromTheOwnerOrTheEngine) {
  CKV4XYMeasureSetup setup = Sized(1000, 500);
  setup.proportionsOn = 0;
  // This switch selects the source of the image size: 1 asks the owner, 0 asks the engine.
  setup.sizeFromOwner = 1;
  owner_.hasImage = 1;
  owner_.image = {-1, 480};
  ASSERT_TRUE(Make(setup));
  EXPECT_EQ(control_->FindField(M::kImageButton)->IsEnabled(), 1u);
  Click(M::kImageButton);
  EXPECT_EQ(control_->GetPixelSize().x, 1000);  // a width of -1 changes nothing
  EXPECT_TRUE(owner_.sizes.empty());
  owner_.image = {640, 480};
  // The size is now usable but the flag says there is no image, and the flag alone is enough to
  // leave the size alone.
  owner_.hasImage = 0;
  Click(M::kImageButton);
  EXPECT_EQ(control_->GetPixelSize().x, 1000);
  owner_.hasImage = 1;
  Click(M::kImageButton);
  EXPECT_EQ(control_->GetPixelSize().x, 640);
  EXPECT_EQ(control_->GetPixelSize().y, 480);
  // From the engine, whose notices enable and disable the button.
  setup.sizeFromOwner = 0;
  ASSERT_TRUE(Make(setup));
  // Make has replaced the control, so the button is looked up again; a pointer from the earlier
  // control would be stale.
  CKV2Control* button = control_->FindField(M::kImageButton);
  EXPECT_EQ(button->IsEnabled(), 0u);
  Click(M::kImageButton);
  EXPECT_EQ(control_->GetPixelSize().x, 1000);
  // The notice carries no image, so the engine must hold it before the message is sent. The click
  // then reads the size from there.
  engine_.image = std::make_unique<CImage>(320, 200);
  (void)control_->HandleMessage(M::kEngineImageLoaded, 0, 0, 1);
  EXPECT_EQ(button->IsEnabled(), 1u);
  Click(M::kImageButton);
  EXPECT_EQ(control_->GetPixelSize().x, 320);
  EXPECT_EQ(control_->GetPixelSize().y, 200);
  (void)control_->HandleMessage(M::kEngineImageCleared, 0, 0, 1);
  // The engine's image is still set at this point, so it is the notice itself that disables the
  // button.
  EXPECT_EQ(button->IsEnabled(), 0u);
  // The screen button takes the main window's size.
  Click(M::kScreenButton);
  EXPECT_EQ(control_->GetPixelSize().x, kWidth);
  EXPECT_EQ(control_->GetPixelSize().y, kHeight);
}

}  // namespace
}  // namespace xymeasure
}  // namespace controltest
