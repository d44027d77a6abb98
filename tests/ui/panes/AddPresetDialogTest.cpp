// The add preset dialog over a tool collection of real folders: the name check, the question
// before an existing preset is replaced, Cancel with the toolbox switch, the icon menu's three
// ways to an icon, the toolbox entry only for a written preset, and what the preset gets.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "SmallPanesWorld.h"
#include "TempCollection.h"
#include "engine/backbone/core/EngineMessages.h"
#include "engine/backbone/uihost/CommandTable.h"
#include "engine/backbone/uihost/DialogRecords.h"
#include "framework/core/ImageCodecs.h"
#include "framework/core/gCFPath.h"
#include "framework/core/gCFile.h"
#include "framework/core/gCFolderRef.h"
#include "framework/image/codecs/ImageCodecRegistry.h"
#include "framework/image/codecs/ImageFiles.h"
#include "framework/shell/CTextList.h"
#include "framework/shell/ResourceIndex.h"
#include "framework/textwidgets/CTxEdWidget.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "support/TestPaths.h"
#include "ui/controls/CKV3PopupListControl.h"
#include "ui/controls/CKV3TextEdit.h"
#include "ui/controls/CKV4ToggleControl.h"
#include "ui/data/CKV3MenuManager.h"
#include "ui/data/CKV3PresetManager.h"
#include "ui/data/CKV3ResourceCollection.h"
#include "ui/data/CKV3ToolPreset.h"
#include "ui/data/ToolPresetHost.h"
#include "ui/data/UiDataManagers.h"
#include "ui/panes/CKV3AddPresetDialog.h"

namespace addpresettest {

namespace fs = std::filesystem;
namespace ids = add_preset_ids;
using smallpanes::Box;

// Both helpers copy unit by unit without decoding, so they are for ASCII text only.
std::u16string U16(const std::string& s) { return {s.begin(), s.end()}; }
std::string Utf8(const gCString& s) {
  const std::u16string t = s.Text();
  return {t.begin(), t.end()};
}

// The engine's current tool: the oil brush.
class ToolEngine : public gCCmdTarget {
 public:
  int64_t HandleMessage(uint32_t id, uint64_t, uint64_t b, int32_t) override {
    // The answer goes back through b, which carries the address of the caller's variable; the
    // return value stays 0. The tests expect the dialog to turn 4900 into a command with
    // ToolIdToCommand.
    if (id == engine_msg::kCurrentToolId && b != 0) *reinterpret_cast<uint32_t*>(b) = 4900;
    return 0;
  }
};

// The UI: the tool's current preset category.
class CategoryUi : public gCCmdTarget {
 public:
  int64_t HandleMessage(uint32_t id, uint64_t, uint64_t b, int32_t flag) override {
    // Only a query with flag 0 is answered, by filling in the name. Open sets current before it
    // creates the dialog, so the dialog starts in the category the test chose.
    if (id == kMsgPresetCategory && flag == 0 && b != 0)
      reinterpret_cast<PresetCategoryQuery*>(b)->name = current;
    return 0;
  }
  gCString current;
};

// Records each pin request and returns whatever answer holds, so a test can make the toolbox
// refuse. A refused request is recorded as well.
class PinHost : public ToolPresetHost {
 public:
  gCStatus PinToToolbox(const CKV4CreatePresetData& preset, uint32_t command) override {
    pinned.push_back({Utf8(preset.name), Utf8(preset.category), command});
    return answer;
  }
  struct Pin {
    std::string name, category;
    uint32_t command;
  };
  std::vector<Pin> pinned;
  gCStatus answer = kStatusOk;
};

// Plain copies of what the dialog handed over. The icon is reduced to whether there was one and
// its first pixel, so a test can look at it without holding on to the dialog's image; iconCorner
// stays 0 without an icon.
struct Written {
  std::string name, category;
  bool icon;
  uint32_t iconCorner;
  uint32_t sizeFlag, colourFlag;
};

// The real dialog with its ways to the outside replaced: the collection, the writing of the
// preset, the picture question and the widget trees. The name check, the questions, the icon and
// the pinning remain the dialog's own code, and the public fields steer the replacements.
class TestAddPreset : public CKV3AddPresetDialog {
 public:
  TestAddPreset() { titleBar = 0; }
  CKV3ResourceCollection* collection = nullptr;
  fs::path userRoot;
  bool failWrite = false;
  std::vector<Written> writes;
  // Stands for a cancelled picture question by default. The path is filled in only when a test
  // sets this to kStatusOk.
  gCStatus pictureAnswer = kStatusHandled;
  std::u16string picture;

 protected:
  CKV3ResourceCollection* ToolCollection(uint32_t) override { return collection; }
  // As the preset manager: the file in the category's user folder, named with the extension.
  gCStatus WritePreset(CKV4CreatePresetData* data, gCFPath* written) override {
    Written w{Utf8(data->name), Utf8(data->category), data->icon != nullptr, 0,
              data->sizeFlag,   data->colourFlag};
    if (data->icon != nullptr)
      w.iconCorner = reinterpret_cast<const uint32_t*>(data->icon->GetPixels())[0];
    // Recorded before failWrite is looked at, so a write that fails still counts as an attempt in
    // writes.
    writes.push_back(w);
    if (failWrite) return kStatusOk;  // reported by the manager, and no file handed back
    // A real file is left behind, so a later save under the same name in the same category meets
    // an existing preset. The category's folder must already be there, because the stream does not
    // create it.
    const fs::path file = userRoot / w.category / (w.name + ".kpr");
    std::ofstream(file) << "preset";
    (void)written->SetPath(gCString(U16(file.string()).c_str()));
    return kStatusOk;
  }
  gCStatus AskForPicture(gCFPath* path) override {
    if (pictureAnswer == kStatusOk) (void)path->SetPath(gCString(picture.c_str()));
    return pictureAnswer;
  }
  CImWidget* LoadFrameWidget() override {
    auto* frame = new CImWidget();
    frame->SetId(kPaneFrameId);
    return frame;
  }
  CWidget* LoadWidget(uint32_t id) override {
    if (id != ids::kPane) return nullptr;
    // Built by hand in place of the program's resource. The dialog finds its parts by id, so the
    // ids matter; of the sizes, the tests rely on the widths of the name box and its label.
    CCoWidget* tree = Box(id, 0, 0, 320, 200, 0xFFE8E4DCu);
    (void)tree->AddChild(Box(ids::kBackdrop, 0, 0, 320, 100, 0x00000000u), 0);
    (void)tree->AddChild(Box(ids::kLowerBackdrop, 0, 100, 320, 100, 0x00000000u), 0);
    (void)tree->AddChild(Box(ids::kOk, 200, 170, 50, 24, 0xFF40A040u), 0);
    (void)tree->AddChild(Box(ids::kCancel, 260, 170, 50, 24, 0xFFA04040u), 0);
    CCoWidget* categories = Box(ids::kCategory, 10, 10, 200, 24, 0xFFB0B0B0u);
    // The popup control looks for its caption by this id inside its own box, so the caption is a
    // child of the category box and not of the pane.
    auto* caption = new CTxWidget();
    caption->SetId(CKV3PopupListControl::kCaptionId);
    (void)caption->SetSize(180, 16, 0);
    (void)categories->AddChild(caption, 0);
    (void)tree->AddChild(categories, 0);
    (void)tree->AddChild(Box(ids::kMenuButton, 220, 10, 24, 24, 0xFFB0B0B0u), 0);
    (void)tree->AddChild(smallpanes::Picture(ids::kIcon, 260, 10, 32, 32, 0xFF000000u), 0);
    (void)tree->AddChild(Box(ids::kNameLabel, 10, 50, 45, 24, 0x00000000u), 0);
    CCoWidget* name = Box(ids::kName, 60, 50, 250, 24, 0xFFFFFFFFu);
    // The text edit control's inner field. Type and the key test reach it through Field(), so it
    // needs the id the control looks for.
    auto* field = new CTxEdWidget();
    field->SetId(CKV3TextEdit::kFieldId);
    (void)field->SetSize(190, 18, 0);
    field->SetVisible(1, 0);
    (void)name->AddChild(field, 0);
    (void)tree->AddChild(name, 0);
    // The row comes from the distance to the first id. With consecutive ids, which the opening
    // test relies on too, the switches sit at y = 90, 112 and 134.
    for (uint32_t t : {ids::kSizeToggle, ids::kColourToggle, ids::kToolboxToggle})
      (void)tree->AddChild(
          Box(t, 10, 90 + 22 * static_cast<int32_t>(t - ids::kSizeToggle), 200, 20, 0xFFD0D0D0u),
          0);
    return tree;
  }
};

// Sets up all that the dialog asks for while it opens: codecs, the engine and UI targets, the pin
// host, strings, the category list and a collection in a temporary folder. The dialog itself is
// made by Open, so each test can prepare its own state first.
class AddPresetTest : public smallpanes::SmallPaneWorld {
 public:
  void SetUp() override {
    SmallPaneWorld::SetUp();
    InstallImageCodecs();
    // The tables are global to the process. They are emptied first, so the enumeration starts from
    // nothing whatever ran before.
    ClearImageCodecTables();
    ASSERT_EQ(EnumerateImageCodecs(), 0u);
    // These three take pointers to members of the fixture, and TearDown sets them back to null
    // before the members are destroyed.
    SetEngineCommandTarget(&engine_);
    SetUICommandTarget(&ui_);
    SetToolPresetHost(&pins_);
    // In these texts the bar marks where the name or path goes, and @ becomes a line break:
    // "exists:@|@Replace it?" is shown as the question, the path and "Replace it?" on three lines.
    UseStrings(
        "206 \"Extension\" \".kpr\"\n"
        "3000000223 \"BadName\" \"The name '|' cannot be the name of a preset file.\"\n"
        "3000000238 \"Unknown\" \"Not a picture.\"\n"
        "3000000242 \"OpenFailed\" \"Could not be opened.\"\n"
        "3000000247 \"Broken\" \"Something is missing.\"\n"
        "3000000466 \"Exists\" \"A preset of this name exists:@|@Replace it?\"\n"
        "3000000489 \"Gone\" \"Listed, but gone.@Save it anyway?\"\n"
        "3000000695 \"NotPinned\" \"The preset could not be added to the toolbox.\"\n");
    auto* list = new CTextList();
    list->SetId(ids::kCategoryList);
    ASSERT_EQ(pools_[0].Add(list), 0u);
    temp_ = std::make_unique<tempcollection::TempCollection>(
        "addpreset", std::vector<std::string>{"Soft", "Wet"});
    dir_ = temp_->Dir();
    // The preset for the overwrite test. It lies in the default category of Open, so typing "Wet
    // Oil" there raises the question.
    std::ofstream(dir_ / "user" / "Wet" / "Wet Oil.kpr") << "the preset that was there";
    // The handler only notes the question and gives no answer, so Validate returns with the
    // question still open. The test answers later with Answer, as the user would.
    commands_.answers[ids::kCmdShowYesNo] = [this](void* p, gCCmdTarget*) {
      const auto* ask = static_cast<const CKV3YesNoDialogSetup*>(p);
      questions_.push_back({ask->questionId, ask->questionText.Text(), ask->owner});
    };
  }
  void TearDown() override {
    // The dialog goes first, because it holds a plain pointer to the collection that temp_ owns
    // and may still use the global targets cleared below.
    dialog_.reset();
    temp_.reset();
    SetToolPresetHost(nullptr);
    SetUICommandTarget(nullptr);
    SetEngineCommandTarget(nullptr);
    ClearImageCodecTables();
    SetImageCodecProvider(nullptr);
    SmallPaneWorld::TearDown();
  }
  // Each call replaces the dialog in dialog_ and destroys the one before, so a reference from an
  // earlier call must not be used after it. The helpers below act on the newest dialog.
  TestAddPreset& Open(const char16_t* currentCategory = u"Wet") {
    ui_.current = gCString(currentCategory);
    dialog_ = std::make_unique<TestAddPreset>();
    // Keeps the object alive after it closes. The tests read open and writes afterwards, and the
    // unique_ptr is what deletes it.
    dialog_->destroyWhenClosed = 0;
    dialog_->collection = temp_->Get();
    dialog_->userRoot = dir_ / "user";
    EXPECT_EQ(dialog_->Create(nullptr, root_, 0), 0u);
    EXPECT_EQ(dialog_->Open(0, 0, 0, nullptr), 0u);
    return *dialog_;
  }
  void Type(const std::u16string& name) {
    auto* edit = dynamic_cast<CKV3TextEdit*>(dialog_->FindControl(ids::kName));
    (void)edit->Field()->SetText(gCString(name.c_str()), 1, 0);
  }
  void Toggle(uint32_t id, uint32_t on) {
    (void)dynamic_cast<CKV4ToggleControl*>(dialog_->FindControl(id))->SetChecked(on, 0);
  }
  void Menu(uint32_t entry) {
    (void)dialog_->HandleMessage(kMsgPaneMenuCommand, ids::kIconMenu, entry, 1);
  }
  void Answer(int64_t answer) {
    // The message needs a sender that is a command target. This one lives only for the call; 0
    // answers no and 1 yes.
    panetest::Recorder question;
    (void)dialog_->HandleMessage(kMsgPaneAnswer, reinterpret_cast<uint64_t>(&question),
                                 static_cast<uint64_t>(answer), 1);
  }
  uint32_t IconPixel() {
    return reinterpret_cast<const uint32_t*>(dialog_->GetIconImage()->GetPixels())[0];
  }
  std::string Bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // A PNG of one colour, written by our own writer.
  std::u16string WritePng(const std::string& name, uint32_t colour) {
    CImage image(8, 8);
    auto* p = reinterpret_cast<uint32_t*>(image.GetPixels());
    // The count uses GetPixelsPerRow and not the width of 8, so the fill reaches the last row even
    // if rows are padded.
    for (int32_t i = 0; i < 8 * image.GetPixelsPerRow(); ++i) p[i] = colour;
    const std::u16string path = U16((dir_ / name).string());
    gCMemFile bytes;
    EXPECT_EQ(SaveImageAs(&bytes, &image, gCString(u"PNG"), DefaultImageSaveParams), 0u);
    // The stream is a temporary, closed at the end of this statement, so the file is complete on
    // disk before the path is returned.
    std::ofstream(dir_ / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.GetData()),
               static_cast<std::streamsize>(bytes.GetSize()));
    return path;
  }

  struct Question {
    uint32_t title;
    std::u16string text;
    gCCmdTarget* owner;
  };
  ToolEngine engine_;
  CategoryUi ui_;
  PinHost pins_;
  fs::path dir_;
  std::unique_ptr<tempcollection::TempCollection> temp_;
  std::vector<Question> questions_;
  std::unique_ptr<TestAddPreset> dialog_;
};

TEST_F(AddPresetTest, OpensWithTheToolsNameCategoryAndSwitches) {
  TestAddPreset& dialog = Open(u"Wet");
  EXPECT_EQ(dialog.GetToolCommand(), ToolIdToCommand(4900));
  gCString name;
  (void)dynamic_cast<CKV3TextEdit*>(dialog.FindControl(ids::kName))->GetText(name);
  // The name offered at first is the name of the tool's command, not an empty field.
  EXPECT_EQ(name, GetCommandName(ToolIdToCommand(4900)));
  ASSERT_NE(dialog.SelectedCategory(), nullptr);
  EXPECT_EQ(dialog.SelectedCategory()->GetName(), gCString(u"Wet"));
  // In id order: the size switch starts on, the colour and toolbox switches off.
  const uint32_t want[3] = {1, 0, 0};
  for (uint32_t i = 0; i < 3; ++i)
    EXPECT_EQ(
        dynamic_cast<CKV4ToggleControl*>(dialog.FindControl(ids::kSizeToggle + i))->IsChecked(),
        want[i]);
  // The name field is narrowed by its label's width and 5.
  EXPECT_EQ(dialog.FindControl(ids::kName)->GetWidget()->GetWidth(), 250 - 45 - 5);
  EXPECT_EQ(dialog.HasCustomIcon(), 0u);
}

TEST_F(AddPresetTest, TheNameCheck) {
  struct Case {
    const char16_t* typed;
    const char* saved;  // null: refused
    const char16_t* message;
  };
  // Blanks at the start go, and so do the slash and question mark at the ends: "  /Wet Oil Two?"
  // is saved as "Wet Oil Two". The same slash inside a name is refused, and a name of blanks alone
  // is reported as ''.
  const Case cases[] = {
      {u"   \t", nullptr, u"The name '' cannot be the name of a preset file."},
      {u"  /Wet Oil Two?", "Wet Oil Two", nullptr},
      {u"a/b", nullptr, u"The name 'a/b' cannot be the name of a preset file."},
      {u"x<y", nullptr, u"The name 'x<y' cannot be the name of a preset file."},
  };
  for (const Case& c : cases) {
    // commands_ outlives the rounds of this loop, so the errors of one case would otherwise be
    // counted in the next.
    commands_.errors.clear();
    commands_.errorTexts.clear();
    TestAddPreset& dialog = Open();
    Type(c.typed);
    // Returns 0 for a refused name too. Whether it worked shows in writes, in open and in the
    // reported errors, not in the status.
    EXPECT_EQ(dialog.Validate(), 0u);
    if (c.saved != nullptr) {
      ASSERT_EQ(dialog.writes.size(), 1u);
      EXPECT_EQ(dialog.writes[0].name, c.saved);
      EXPECT_EQ(dialog.writes[0].category, "Wet");
      EXPECT_EQ(dialog.open, 0u);
      EXPECT_TRUE(commands_.errors.empty());
    } else {
      EXPECT_TRUE(dialog.writes.empty());
      EXPECT_EQ(dialog.open, 1u);
      ASSERT_EQ(commands_.errors.size(), 1u);
      EXPECT_EQ(commands_.errors[0], kStatusBadParameter);
      EXPECT_EQ(commands_.errorTexts[0], c.message);
    }
  }
}

TEST_F(AddPresetTest, AnExistingPresetIsAskedAboutAndNoLeavesItAndTheDialog) {
  const fs::path old = dir_ / "user" / "Wet" / "Wet Oil.kpr";
  TestAddPreset& dialog = Open();
  Type(u"Wet Oil");
  // Validate stops at the question: nothing is written and the dialog stays open until the answer
  // comes as a message.
  EXPECT_EQ(dialog.Validate(), 0u);
  ASSERT_EQ(questions_.size(), 1u);
  EXPECT_EQ(questions_[0].title, ids::kExistsTitle);
  EXPECT_EQ(questions_[0].owner, &dialog);
  EXPECT_EQ(questions_[0].text,
            u"A preset of this name exists:\r" + U16(old.string()) + u"\rReplace it?");
  Answer(0);
  EXPECT_EQ(dialog.open, 1u);
  EXPECT_TRUE(dialog.writes.empty());
  EXPECT_EQ(Bytes(old), "the preset that was there");
  // An answer nobody asked for closes nothing.
  Answer(1);
  EXPECT_EQ(dialog.open, 1u);
  // Yes replaces it.
  EXPECT_EQ(dialog.Validate(), 0u);
  // The same answer did nothing a moment ago; it counts now because the Validate just before asked
  // again. The single entry in writes below therefore covers the whole test, the refused round
  // included.
  Answer(1);
  EXPECT_EQ(dialog.open, 0u);
  ASSERT_EQ(dialog.writes.size(), 1u);
  EXPECT_EQ(dialog.writes[0].name, "Wet Oil");
}

TEST_F(AddPresetTest, TheToolboxEntryComesOnlyWithAWrittenPreset) {
  // Cancel with the switch on adds nothing.
  TestAddPreset& cancelled = Open();
  Type(u"Fresh");
  Toggle(ids::kToolboxToggle, 1);
  (void)cancelled.Close(1, 1, ids::kCancel);
  EXPECT_TRUE(cancelled.writes.empty());
  EXPECT_TRUE(pins_.pinned.empty());
  // A preset the manager could not write gets no entry naming an empty path.
  TestAddPreset& failing = Open();
  // WritePreset then still returns kStatusOk but leaves the path unset. So the status alone cannot
  // decide about the toolbox entry; the path has to be there as well.
  failing.failWrite = true;
  Type(u"Fresh");
  Toggle(ids::kToolboxToggle, 1);
  EXPECT_EQ(failing.Validate(), 0u);
  EXPECT_EQ(failing.writes.size(), 1u);
  EXPECT_TRUE(pins_.pinned.empty());
  // A written one is pinned with its file and the tool's command.
  TestAddPreset& written = Open(u"Soft");
  Type(u"Fresh");
  Toggle(ids::kColourToggle, 1);
  Toggle(ids::kToolboxToggle, 1);
  EXPECT_EQ(written.Validate(), 0u);
  ASSERT_EQ(written.writes.size(), 1u);
  // Nobody touched this switch, so it shows the starting value reaching the preset; the colour
  // flag below shows a changed one.
  EXPECT_EQ(written.writes[0].sizeFlag, 1u);
  EXPECT_EQ(written.writes[0].colourFlag, 1u);
  ASSERT_EQ(pins_.pinned.size(), 1u);
  // The pin carries the full path of the written file as its name, not the name that was typed.
  EXPECT_EQ(pins_.pinned[0].name, (dir_ / "user" / "Soft" / "Fresh.kpr").string());
  EXPECT_EQ(pins_.pinned[0].category, "Soft");
  EXPECT_EQ(pins_.pinned[0].command, ToolIdToCommand(4900));
  EXPECT_TRUE(commands_.errors.empty());
  // The toolbox refusing the entry is reported.
  pins_.answer = kStatusCreateFailed;
  TestAddPreset& refused = Open(u"Soft");
  // A new name is needed: "Fresh" now exists as a file in Soft, and using it again would bring up
  // the overwrite question before any pinning.
  Type(u"Other");
  Toggle(ids::kToolboxToggle, 1);
  EXPECT_EQ(refused.Validate(), 0u);
  ASSERT_EQ(commands_.errors.size(), 1u);
  EXPECT_EQ(commands_.errors[0], kStatusCreateFailed);
  EXPECT_EQ(commands_.errorTexts[0], u"The preset could not be added to the toolbox.");
}

TEST_F(AddPresetTest, TheIconMenusThreeWays) {
  // The tool's icon image, pooled under the id its command names.
  const uint32_t toolIcon = GetCommandValue(ToolIdToCommand(4900));
  ASSERT_NE(toolIcon, 0u);
  ASSERT_NE(toolIcon, kNoCommand);
  // Pooled before the dialog opens, since the first check expects this colour in the dialog
  // straight after opening.
  auto* icon = new CImage(16, 16);
  for (int32_t i = 0; i < 16 * icon->GetPixelsPerRow(); ++i)
    reinterpret_cast<uint32_t*>(icon->GetPixels())[i] = 0xFF204060u;
  icon->SetId(toolIcon);
  ASSERT_EQ(pools_[1].Add(icon), 0u);
  TestAddPreset& dialog = Open();
  EXPECT_EQ(IconPixel(), 0xFF204060u);
  // A picture file written by our own PNG writer.
  dialog.picture = WritePng("red.png", 0xFFFF0000u);
  dialog.pictureAnswer = kStatusOk;
  Menu(ids::kPictureEntry);
  EXPECT_EQ(IconPixel(), 0xFFFF0000u);
  EXPECT_EQ(dialog.HasCustomIcon(), 1u);
  // A file of no known format: 14, and the icon stays.
  std::ofstream(dir_ / "notes.txt") << "not a picture at all";
  dialog.picture = U16((dir_ / "notes.txt").string());
  Menu(ids::kPictureEntry);
  ASSERT_EQ(commands_.errors.size(), 1u);
  EXPECT_EQ(commands_.errors[0], kStatusOpenFailed);
  EXPECT_EQ(commands_.errorTexts[0], u"Not a picture.");
  EXPECT_EQ(IconPixel(), 0xFFFF0000u);
  // A missing file and a cancelled dialog.
  dialog.picture = U16((dir_ / "gone.png").string());
  Menu(ids::kPictureEntry);
  // The errors are not cleared between the steps here, so the count goes from 1 to 2 with the
  // missing file and has to stay at 2 after the cancelled question.
  EXPECT_EQ(commands_.errors.size(), 2u);
  EXPECT_EQ(commands_.errorTexts[1], u"Could not be opened.");
  dialog.pictureAnswer = kStatusHandled;
  Menu(ids::kPictureEntry);
  EXPECT_EQ(commands_.errors.size(), 2u);
  // The tool's own icon again.
  Menu(ids::kToolIconEntry);
  EXPECT_EQ(IconPixel(), 0xFF204060u);
  EXPECT_EQ(dialog.HasCustomIcon(), 0u);
  // The creator: asked for with the dialog as owner, its answer taken as the icon.
  Menu(ids::kCreatorEntry);
  // The request carries the dialog as its sender, which is where the creator's answer goes. The
  // test then plays the creator and sends the image back as kMsgIcon.
  const auto* asked = commands_.Last(ids::kCmdGetCustomPresetIcon);
  ASSERT_NE(asked, nullptr);
  EXPECT_EQ(asked->sender, &dialog);
  // Larger than the 32 by 32 icon box and half transparent, so the check on the first pixel also
  // shows that the alpha of 0x80 comes through unchanged.
  CImage made(40, 30);
  for (int32_t i = 0; i < 30 * made.GetPixelsPerRow(); ++i)
    reinterpret_cast<uint32_t*>(made.GetPixels())[i] = 0x8000FF00u;
  (void)dialog.HandleMessage(ids::kMsgIcon, reinterpret_cast<uint64_t>(&made),
                             reinterpret_cast<uint64_t>(&made), 1);
  EXPECT_EQ(IconPixel(), 0x8000FF00u);
  EXPECT_EQ(dialog.HasCustomIcon(), 1u);
  // The preset gets the custom icon; the tool's own icon is not stored.
  Type(u"Green");
  EXPECT_EQ(dialog.Validate(), 0u);
  ASSERT_EQ(dialog.writes.size(), 1u);
  EXPECT_TRUE(dialog.writes[0].icon);
  // The last icon chosen is the one stored: the red picture was replaced by the tool's icon, and
  // that by the creator's green.
  EXPECT_EQ(dialog.writes[0].iconCorner, 0x8000FF00u);
  TestAddPreset& plain = Open();
  Type(u"Plain");
  EXPECT_EQ(plain.Validate(), 0u);
  ASSERT_EQ(plain.writes.size(), 1u);
  EXPECT_FALSE(plain.writes[0].icon);
}

TEST_F(AddPresetTest, EnterValidatesAndEscapeClosesWithoutSaving) {
  TestAddPreset& dialog = Open();
  Type(u"Keyed");
  // The handler is called directly with the field as the widget that got the key, so no focus or
  // event loop is involved. 27 is the key code of Escape and 13 that of Enter.
  CWidget* handledBy = nullptr;
  CWidget* field = dynamic_cast<CKV3TextEdit*>(dialog.FindControl(ids::kName))->Field();
  (void)CKV3AddPresetDialog::OnNameKeyDown(&dialog, field, handledBy, 27);
  EXPECT_EQ(dialog.open, 0u);
  EXPECT_TRUE(dialog.writes.empty());
  TestAddPreset& again = Open();
  Type(u"Keyed");
  // The second Open destroyed the first dialog and its field with it, so the pointer has to be
  // fetched again.
  field = dynamic_cast<CKV3TextEdit*>(again.FindControl(ids::kName))->Field();
  handledBy = nullptr;
  (void)CKV3AddPresetDialog::OnNameKeyDown(&again, field, handledBy, 13);
  ASSERT_EQ(again.writes.size(), 1u);
  EXPECT_EQ(again.writes[0].name, "Keyed");
}

}  // namespace addpresettest

namespace addpresettest {

TEST_F(AddPresetTest, ANewlyScannedCategoryIsOfferedAndSelected) {
  TestAddPreset& dialog = Open(u"Wet");
  // The folder is made after the dialog has opened, so the dialog cannot have listed it. It learns
  // of the category only through the scan notice sent below.
  std::filesystem::create_directories(dir_ / "user" / "Dry");
  ASSERT_EQ(temp_->Get()->Rescan(), 0u);
  CKV3ResourceCategory* dry = temp_->Get()->GetCategoryByName(gCString(u"Dry"));
  ASSERT_NE(dry, nullptr);
  (void)dialog.HandleMessage(ids::kMsgCategoryScanned, reinterpret_cast<uint64_t>(dry),
                             dry->GetId(), 1);
  ASSERT_NE(dialog.SelectedCategory(), nullptr);
  EXPECT_EQ(dialog.SelectedCategory()->GetName(), gCString(u"Dry"));
  Type(u"Chalky");
  EXPECT_EQ(dialog.Validate(), 0u);
  ASSERT_EQ(dialog.writes.size(), 1u);
  // Saving shows that the new category is more than a caption: the preset is written to Dry
  // although the dialog opened on Wet.
  EXPECT_EQ(dialog.writes[0].category, "Dry");
}

// The category button shows the category menu the program's resources hold, through the menu
// manager with the dialog as its owner; its entry runs "Add Preset Category", whose new
// category then comes back as the scan notice above.
TEST_F(AddPresetTest, TheCategoryButtonShowsTheCategoryMenuWhoseEntryAddsACategory) {
  UseStrings("3001000205 \"Add Preset Category\" \"Add Preset Category\"\n");
  gCFile system;
  // The test reads the resource file made by the build, so that file has to exist before the test
  // runs.
  const std::string built = std::string(testpaths::kBuiltResources) + "/system.brf";
  const gCFRef ref(gCString(U16(built).c_str()));
  ASSERT_EQ(system.OpenExisting(&ref, FileAccessMode::kRead), 0u);
  ResourceIndex index;
  ASSERT_EQ(LoadResourceIndex(&index, &system), 0u);
  // Starts from the resources in use and changes only the system file and its index, so the rest
  // of the set stays as the fixture made it.
  AppResourceSet set = GetAppResources();
  set.systemFile = &system;
  set.systemIndex = &index;
  SetAppResources(&set);
  CKV3MenuManager menus;
  // Registered before the dialog opens and the button is clicked, since the click shows its menu
  // through this manager.
  GetUiDataManagers().SetMenus(&menus);

  TestAddPreset& dialog = Open(u"Wet");
  CKV2Control* button = dialog.FindControl(ids::kMenuButton);
  ASSERT_NE(button, nullptr);
  (void)dialog.HandleMessage(control_msg::kClick, reinterpret_cast<uint64_t>(button), 0, 1);
  const plat::PopupMenu* shown = menus.CurrentMenu();
  ASSERT_NE(shown, nullptr) << "the button opens a menu";
  ASSERT_EQ(shown->items.size(), 1u);
  EXPECT_EQ(shown->items[0].label, "Add Preset Category");
  EXPECT_TRUE(shown->items[0].enabled);

  // Forgets what was sent while opening and clicking, so that the list below holds only what the
  // menu entry sends.
  commands_.commands.clear();
  // Plays the user's choice with the dialog as owner. The entry's command has to come out as the
  // one command sent, with no preset saved along the way.
  EXPECT_EQ(menus.OnMenuCommand(ids::kCategoryMenu, 0xB2DFA10Du, &dialog), 0u);
  ASSERT_EQ(commands_.Ids(), std::vector<uint32_t>{0xB2DFA10Du});
  EXPECT_TRUE(dialog.writes.empty()) << "a category is added, no preset written";
  EXPECT_EQ(dialog.open, 1u) << "the dialog stays";

  // menus is a local that the global table points to. The dialog goes first and the pointer is
  // cleared next, so nothing can reach the manager once the test returns.
  dialog_.reset();
  GetUiDataManagers().SetMenus(nullptr);
}

}  // namespace addpresettest
