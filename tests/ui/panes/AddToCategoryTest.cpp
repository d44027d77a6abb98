// The add to category dialog over a collection of real folders: the categories it offers, the
// one it preselects, the name check, the replace questions and their answers, the new-category
// prompt, Escape, and the current category that changes only when the dialog is accepted.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "SmallPanesWorld.h"
#include "TempCollection.h"
#include "engine/backbone/uihost/DialogRecords.h"
#include "framework/core/gCFPath.h"
#include "framework/core/gCFolderRef.h"
#include "framework/shell/CTextList.h"
#include "framework/textwidgets/CTxEdWidget.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "ui/controls/CKV3PopupListControl.h"
#include "ui/controls/CKV3TextEdit.h"
#include "ui/data/CKV3ResourceCollection.h"
#include "ui/panes/CKV4AddToCategoryDialog.h"

namespace addcategorytest {

namespace fs = std::filesystem;
namespace ids = add_category_ids;
using smallpanes::Box;

// Each byte becomes one UTF-16 unit, which holds for ASCII only, so the paths and names compared
// through it have to be ASCII.
std::u16string U16(const std::string& s) { return {s.begin(), s.end()}; }

// Stands in for the window that opened the dialog. The accepted item arrives as two addresses, the
// set-up in a and the path in b; the text is copied out at once, so a test can still compare it
// after the dialog is gone.
class AddedOwner : public gCCmdTarget {
 public:
  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t) override {
    // Other messages, and a kMsgAdded without a path, leave both vectors untouched, so an empty
    // paths means that nothing was handed on.
    if (id != ids::kMsgAdded || b == 0) return 0;
    gCString text;
    reinterpret_cast<const gCFPath*>(b)->GetPath(&text);
    paths.push_back(text.Text());
    values.push_back(reinterpret_cast<const CKV4AddToCategorySetup*>(a)->value);
    return 0;
  }
  std::vector<std::u16string> paths;
  std::vector<uint32_t> values;
};

using TestDialog = smallpanes::CodeTreePane<CKV4AddToCategoryDialog>;

// Each test fills setup_, calls Open(), works the controls through the helpers, and then reads
// what came out: owner_ for accepted paths, questions_ for questions asked, commands_ for errors,
// and collection_ for the current category.
class AddToCategoryTest : public smallpanes::SmallPaneWorld {
 public:
  void SetUp() override {
    SmallPaneWorld::SetUp();
    // In these texts | marks the place of the name or path and @ comes out as \r. The "Exists"
    // text filled with a path P therefore reads "An item of this name exists:\rP\rReplace it?".
    UseStrings(
        "3000000223 \"BadName\" \"The name '|' cannot be used.\"\n"
        "3000000247 \"Broken\" \"Something is missing.\"\n"
        "3000000466 \"Exists\" \"An item of this name exists:@|@Replace it?\"\n"
        "3000000489 \"Gone\" \"The item is listed but its file is gone.@Add it anyway?\"\n"
        "3000000530 \"DefaultName\" \"Untitled\"\n"
        "3000000785 \"Taken\" \"An item of this name exists.\"\n");
    auto* list = new CTextList();
    list->SetId(ids::kCategoryList);
    // A failed ASSERT leaves SetUp at once. GoogleTest then skips the test body but still runs
    // TearDown, which copes with a dialog_ and temp_ that were never made.
    ASSERT_EQ(pools_[0].Add(list), 0u);
    temp_ = std::make_unique<tempcollection::TempCollection>(
        "addcat", std::vector<std::string>{"Cool", "Hidden", "Warm"});
    dir_ = temp_->Dir();
    // Each stream is a temporary that closes at the end of its statement, so both files are
    // complete on disk before Get() hands out the collection. The replace and gone tests need sun
    // and moon to be listed in Warm.
    std::ofstream(dir_ / "user" / "Warm" / "sun.sw") << "ok";
    std::ofstream(dir_ / "user" / "Warm" / "moon.sw") << "ok";
    collection_ = temp_->Get();
    ASSERT_EQ(collection_->GetCategoryCount(), 3);
    setup_.collection = collection_;
    // A marker with no other use here: the accepted message carries the set-up back, and the name
    // check test expects to find this 7 in it.
    setup_.value = 7;
    setup_.title = gCString(u"Add swatches");
    setup_.extension = gCString(u".sw");
    commands_.readsWord = [](uint32_t) { return false; };
    // Only notes the question and gives no reply. The dialog is left waiting, and the test replies
    // later through Answer().
    commands_.answers[ids::kCmdShowYesNo] = [this](void* p, gCCmdTarget*) {
      const auto* ask = static_cast<const CKV3YesNoDialogSetup*>(p);
      questions_.push_back({ask->questionId, ask->questionText.Text(), ask->buttonTextIds[0],
                            ask->oneButton, ask->owner});
    };
  }
  // The dialog goes first because its set-up points at the collection that temp_ keeps. The base
  // class is torn down last, the reverse of SetUp.
  void TearDown() override {
    dialog_.reset();
    temp_.reset();
    SmallPaneWorld::TearDown();
  }
  // Builds, creates and opens a new dialog over setup_, so a test changes setup_ before the call.
  // A second call destroys the dialog before it, and a reference returned earlier must not be used
  // afterwards.
  TestDialog& Open() {
    dialog_ = std::make_unique<TestDialog>();
    // dialog_ owns the object, so closing must not delete it; the tests read open and the result
    // path after the dialog has closed.
    dialog_->destroyWhenClosed = 0;
    // Builds by hand the widget tree that the pane would load. The ids matter more than the sizes:
    // FindControl and the dialog look the parts up by them, and a request for another pane gets
    // null.
    dialog_->content = [](uint32_t id) -> CWidget* {
      if (id != ids::kPane) return nullptr;
      CCoWidget* tree = Box(id, 0, 0, 300, 120, 0xFFE8E4DCu);
      (void)tree->AddChild(Box(ids::kBackdrop, 0, 0, 300, 60, 0x00000000u), 0);
      (void)tree->AddChild(Box(ids::kLowerBackdrop, 0, 60, 300, 60, 0x00000000u), 0);
      CCoWidget* popup = Box(ids::kCategory, 10, 10, 200, 24, 0xFFB0B0B0u);
      auto* caption = new CTxWidget();
      caption->SetId(CKV3PopupListControl::kCaptionId);
      (void)caption->SetSize(180, 16, 0);
      (void)popup->AddChild(caption, 0);
      (void)tree->AddChild(popup, 0);
      (void)tree->AddChild(Box(ids::kMenuButton, 220, 10, 24, 24, 0xFFB0B0B0u), 0);
      // The name control needs an edit widget inside it under kFieldId; Field(), Type() and Name()
      // all work through it.
      CCoWidget* name = Box(ids::kName, 10, 50, 200, 24, 0xFFFFFFFFu);
      auto* field = new CTxEdWidget();
      field->SetId(CKV3TextEdit::kFieldId);
      (void)field->SetSize(190, 18, 0);
      field->SetVisible(1, 0);
      (void)name->AddChild(field, 0);
      (void)tree->AddChild(name, 0);
      return tree;
    };
    // EXPECT rather than ASSERT, since a fatal assertion can only stand in a function returning
    // void and this one returns the dialog.
    EXPECT_EQ(dialog_->Create(&owner_, root_, 0), 0u);
    EXPECT_EQ(dialog_->Open(0, 0, reinterpret_cast<uint64_t>(&setup_), &owner_), 0u);
    return *dialog_;
  }
  CTxEdWidget* Field() {
    // Needs an open dialog: the cast result is used unchecked, so a missing or different control
    // under kName would crash the test rather than fail it.
    return dynamic_cast<CKV3TextEdit*>(dialog_->FindControl(ids::kName))->Field();
  }
  std::u16string Name() {
    gCString text;
    (void)dynamic_cast<CKV3TextEdit*>(dialog_->FindControl(ids::kName))->GetText(text);
    return text.Text();
  }
  // Replaces the whole text in one call instead of sending keys, so characters such as \t, \r and
  // \n get into the field as they are.
  void Type(const std::u16string& name) { (void)Field()->SetText(gCString(name.c_str()), 1, 0); }
  // Reads the entries in the order the popup lists them, unsorted, so that the order itself can be
  // checked too.
  std::vector<std::u16string> Offered() {
    std::vector<std::u16string> out;
    auto* popup = dynamic_cast<CKV3PopupListControl*>(dialog_->FindControl(ids::kCategory));
    for (int32_t i = 0; i < popup->GetList()->Count(); ++i) {
      gCString text;
      popup->GetList()->GetEntryText(&text, i);
      out.push_back(text.Text());
    }
    return out;
  }
  // No selection gives an empty string, which matches none of the expected names and so fails the
  // comparison instead of crashing.
  std::u16string Selected() {
    CKV3ResourceCategory* category = dialog_->SelectedCategory();
    return category != nullptr ? category->GetName().Text() : u"";
  }
  // The names in the collection's own order.
  std::vector<std::u16string> InCollectionOrder(const std::vector<std::u16string>& names) {
    std::vector<std::u16string> out;
    // The loop ends at the null that GetCategoryAt gives past the last category. A wanted name
    // that the collection lacks is left out, so the result is then shorter than the list asked
    // for.
    for (int32_t i = 0; CKV3ResourceCategory* c = collection_->GetCategoryAt(i); ++i)
      if (std::find(names.begin(), names.end(), c->GetName().Text()) != names.end())
        out.push_back(c->GetName().Text());
    return out;
  }
  // Chooses as the popup does, by sending the entry's position as a float passed by address. With
  // Cool, Hidden, Warm listed in that order, Warm sends 2.0. A name that is not offered sends
  // nothing.
  void Pick(const std::u16string& category) {
    const std::vector<std::u16string> offered = Offered();
    for (size_t i = 0; i < offered.size(); ++i)
      if (offered[i] == category) {
        float index = static_cast<float>(i);
        (void)dialog_->FindControl(ids::kCategory)
            ->HandleMessage(control_msg::kValue, 0, reinterpret_cast<uint64_t>(&index), 1);
      }
  }
  // An empty file name leaves the folder path with a separator at its end, so UserFile("Warm", "")
  // + u"Dawn.sw" is the full path of Dawn.sw in Warm.
  std::u16string UserFile(const char* category, const char* file) {
    return U16((dir_ / "user" / category / file).string());
  }
  // Plays the question's reply: 1 is the first button, 0 the second. The sender is a throwaway
  // recorder, as no real question window exists.
  void Answer(int64_t answer) {
    panetest::Recorder question;
    (void)dialog_->HandleMessage(kMsgPaneAnswer, reinterpret_cast<uint64_t>(&question),
                                 static_cast<uint64_t>(answer), 1);
  }

  struct Question {
    uint32_t title;
    std::u16string text;
    uint32_t first;
    uint32_t oneButton;
    gCCmdTarget* owner;
  };
  fs::path dir_;
  std::unique_ptr<tempcollection::TempCollection> temp_;
  // Borrowed from temp_, so it is dangling once TearDown has reset that.
  CKV3ResourceCollection* collection_ = nullptr;
  CKV4AddToCategorySetup setup_;
  AddedOwner owner_;
  std::vector<Question> questions_;
  std::unique_ptr<TestDialog> dialog_;
};

// Calls OnOpening directly, with neither Create nor a widget tree, because the refusal has to come
// before any control is looked up. First there is no set-up at all, then one whose collection was
// never filled in.
TEST_F(AddToCategoryTest, OpeningWithoutASetUpOrCollectionIsRefusedWith24) {
  dialog_ = std::make_unique<TestDialog>();
  EXPECT_EQ(dialog_->OnOpening(0, 0, 0), kStatusCreateFailed);
  CKV4AddToCategorySetup empty;
  EXPECT_EQ(dialog_->OnOpening(0, 0, reinterpret_cast<uint64_t>(&empty)), kStatusCreateFailed);
}

TEST_F(AddToCategoryTest, TheCategoriesOfferedAndTheOnePreselected) {
  // offered is written in alphabetical order, whatever order the collection keeps. A null selected
  // means the first entry offered, whichever that is.
  struct Case {
    const char16_t* current;
    const char16_t* asked;
    bool excludeHidden;
    std::vector<std::u16string> offered;
    const char16_t* selected;
  };
  // Exclusion goes by category id, not by name, so the id is asked of the collection.
  const uint32_t hidden = collection_->GetCategoryByName(gCString(u"Hidden"))->GetId();
  const Case cases[] = {
      // Empty: the collection's current category.
      {u"Warm", u"", false, {u"Cool", u"Hidden", u"Warm"}, u"Warm"},
      // Named, without regard to case.
      {u"Warm", u"hidden", false, {u"Cool", u"Hidden", u"Warm"}, u"Hidden"},
      // A name that matches none: the first entry.
      {u"Warm", u"Nowhere", false, {u"Cool", u"Hidden", u"Warm"}, nullptr},
      // Excluded categories never appear.
      {u"Hidden", u"", true, {u"Cool", u"Warm"}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.asked, c.asked + std::char_traits<char16_t>::length(c.asked)));
    collection_->SetCurrentCategory(gCString(c.current));
    setup_.category = gCString(c.asked);
    (void)setup_.excludedCategories.RemoveAll();
    // setup_ is shared by the cases, which is why the list is emptied each round; otherwise an
    // exclusion would carry over into the cases after it.
    if (c.excludeHidden) (void)setup_.excludedCategories.Add(hidden);
    Open();
    std::vector<std::u16string> offered = Offered();
    // The sorted copy shows that the right names are there. The next but one check takes the
    // unsorted list and compares its order with the collection's.
    std::sort(offered.begin(), offered.end());
    EXPECT_EQ(offered, c.offered);
    EXPECT_EQ(Offered(), InCollectionOrder(c.offered));
    // In the last case the current category, Hidden, is itself excluded, so the selection falls
    // back to the first of the two that are left.
    EXPECT_EQ(Selected(), c.selected != nullptr ? std::u16string(c.selected) : Offered()[0]);
    // No proposed name: the dialog's own.
    EXPECT_EQ(Name(), u"Untitled");
  }
}

TEST_F(AddToCategoryTest, TheNameCheck) {
  struct Case {
    const char16_t* typed;
    bool accepted;
    const char16_t* file;  // in Warm
    const char16_t* message;
  };
  // Blanks and forbidden characters are stripped at both ends only: "  /Dawn?\t" becomes Dawn, and
  // the set-up's extension makes it Dawn.sw. One in the middle, as in red/blue, refuses the name,
  // and three spaces strip down to nothing, hence the '' in the message.
  const Case cases[] = {
      {u"  /Dawn?\t", true, u"Dawn.sw", nullptr},
      {u"\r\n \"Dusk|*", true, u"Dusk.sw", nullptr},
      {u"   ", false, nullptr, u"The name '' cannot be used."},
      {u"red/blue", false, nullptr, u"The name 'red/blue' cannot be used."},
      {u"a:b", false, nullptr, u"The name 'a:b' cannot be used."},
  };
  for (const Case& c : cases) {
    commands_.errors.clear();
    commands_.errorTexts.clear();
    owner_.paths.clear();
    collection_->SetCurrentCategory(gCString(u"Warm"));
    TestDialog& dialog = Open();
    Type(c.typed);
    // Dismiss gives 0 for a refused name as well, so the outcome has to be read from open, the
    // owner and the recorded errors.
    EXPECT_EQ(dialog.Dismiss(kControlPaneOkId), 0u);
    if (c.accepted) {
      ASSERT_EQ(owner_.paths.size(), 1u);
      EXPECT_EQ(owner_.paths[0], UserFile("Warm", "") + c.file);
      EXPECT_EQ(owner_.values[0], 7u);
      EXPECT_EQ(dialog.open, 0u);
      EXPECT_TRUE(commands_.errors.empty());
    } else {
      EXPECT_TRUE(owner_.paths.empty());
      // A refusal keeps the dialog open, so the name can be corrected.
      EXPECT_EQ(dialog.open, 1u);
      ASSERT_EQ(commands_.errors.size(), 1u);
      EXPECT_EQ(commands_.errors[0], kStatusBadParameter);
      EXPECT_EQ(commands_.errorTexts[0], c.message);
    }
  }
}

TEST_F(AddToCategoryTest, AnExistingItemIsReplacedOnlyAfterTheQuestion) {
  // The current category differs from the one preselected, so a change to it can be seen and
  // pinned to the moment of acceptance.
  collection_->SetCurrentCategory(gCString(u"Cool"));
  setup_.category = gCString(u"Warm");
  TestDialog& dialog = Open();
  Type(u"SUN");  // the listed item, in another case
  EXPECT_EQ(dialog.Dismiss(kControlPaneOkId), 0u);
  ASSERT_EQ(questions_.size(), 1u);
  EXPECT_EQ(questions_[0].title, ids::kReplaceTitle);
  EXPECT_EQ(questions_[0].first, ids::kReplaceAnswer);
  // The question names the dialog as its owner, which is where the reply is then sent.
  EXPECT_EQ(questions_[0].owner, &dialog);
  // The listed file's own name is the one to replace.
  EXPECT_EQ(questions_[0].text,
            u"An item of this name exists:\r" + UserFile("Warm", "sun.sw") + u"\rReplace it?");
  // The second button: nothing handed on, the dialog stays, the category stays.
  Answer(0);
  EXPECT_EQ(dialog.open, 1u);
  EXPECT_EQ(dialog.GetResultPath(), nullptr);
  (void)dialog.Close(0, 1, ids::kAccepted);
  // Even a close with kAccepted tells the owner nothing, because the declined question left no
  // result path. Cool stays current for the same reason.
  EXPECT_TRUE(owner_.paths.empty());
  EXPECT_EQ(collection_->GetCurrentCategoryName(), gCString(u"Cool"));
  // The first button: handed on, and the picked category becomes the current one.
  TestDialog& again = Open();
  Type(u"sun");
  EXPECT_EQ(again.Dismiss(kControlPaneOkId), 0u);
  Answer(1);
  EXPECT_EQ(again.open, 0u);
  ASSERT_EQ(owner_.paths.size(), 1u);
  EXPECT_EQ(owner_.paths[0], UserFile("Warm", "sun.sw"));
  EXPECT_EQ(collection_->GetCurrentCategoryName(), gCString(u"Warm"));
}

TEST_F(AddToCategoryTest, WithoutReplacingTheUserIsOnlyToldAndAGoneFileIsAskedAbout) {
  setup_.category = gCString(u"Warm");
  // With the flag at 0 a taken name brings a notice with one button. Left at its default, as in
  // the test before, the same situation brings the replace question.
  setup_.flag = 0;
  TestDialog& dialog = Open();
  Type(u"moon");
  EXPECT_EQ(dialog.Dismiss(kControlPaneOkId), 0u);
  ASSERT_EQ(questions_.size(), 1u);
  EXPECT_EQ(questions_[0].title, ids::kExistsTitle);
  EXPECT_EQ(questions_[0].oneButton, 1u);
  EXPECT_EQ(dialog.GetResultPath(), nullptr);
  Answer(1);  // the notice's button hands nothing on
  EXPECT_EQ(dialog.open, 1u);
  EXPECT_TRUE(owner_.paths.empty());
  // Listed, but the file went since the scan.
  fs::remove(dir_ / "user" / "Warm" / "moon.sw");
  // The same dialog is dismissed again with moon still in its field; only the file on disk has
  // changed, and that alone turns the notice into a question.
  EXPECT_EQ(dialog.Dismiss(kControlPaneOkId), 0u);
  ASSERT_EQ(questions_.size(), 2u);
  EXPECT_EQ(questions_[1].title, ids::kGoneTitle);
  EXPECT_EQ(questions_[1].text, u"The item is listed but its file is gone.\rAdd it anyway?");
  Answer(1);
  // Accepted although replacing is off: no file is left to overwrite.
  ASSERT_EQ(owner_.paths.size(), 1u);
  EXPECT_EQ(owner_.paths[0], UserFile("Warm", "moon.sw"));
}

TEST_F(AddToCategoryTest, EscapeTellsNobodyAndKeepsTheCurrentCategory) {
  collection_->SetCurrentCategory(gCString(u"Cool"));
  TestDialog& dialog = Open();
  // Picking changes only the dialog's selection; the collection's current category has to stay
  // Cool until the dialog is accepted.
  Pick(u"Warm");
  Type(u"Fresh");
  CWidget* handledBy = nullptr;
  (void)CKV4AddToCategoryDialog::OnNameKey(&dialog, Field(), handledBy, 27);
  EXPECT_EQ(dialog.open, 0u);
  EXPECT_TRUE(owner_.paths.empty());
  EXPECT_EQ(collection_->GetCurrentCategoryName(), gCString(u"Cool"));
  // Enter in the name field runs the check.
  TestDialog& again = Open();
  Pick(u"Warm");
  Type(u"Fresh");
  handledBy = nullptr;
  (void)CKV4AddToCategoryDialog::OnNameKey(&again, Field(), handledBy, 13);
  // Fresh.sw does not exist in Warm, so no question comes between Enter and the hand-over.
  // Comparing the whole vector also shows that the Escape round added nothing.
  EXPECT_EQ(owner_.paths, std::vector<std::u16string>{UserFile("Warm", "Fresh.sw")});
  EXPECT_EQ(collection_->GetCurrentCategoryName(), gCString(u"Warm"));
}

TEST_F(AddToCategoryTest, TheNewCategoryPromptSelectsOrMakesTheCategory) {
  collection_->SetCurrentCategory(gCString(u"Cool"));
  TestDialog& dialog = Open();
  std::vector<uint32_t> promptKeys;
  // Captures locals of this test by reference, so it must not run after the test body ends. It
  // shows no prompt; the answers are sent by hand further down.
  commands_.answers[ids::kCmdShowStringPrompt] = [&](void* p, gCCmdTarget* sender) {
    const auto* prompt = static_cast<const CKV3StringPromptSetup*>(p);
    EXPECT_EQ(sender, &dialog);
    EXPECT_EQ(prompt->promptTextId, ids::kNewCategoryPrompt);
    EXPECT_EQ(prompt->defaultText, gCString(u"Untitled"));
    const CKV4DialogCustomData* key = FindCommandParam(prompt->customItems, kDialogKeyCommand);
    // A missing key is noted as 0, which makes the comparison of promptKeys fail instead of
    // reading through null.
    promptKeys.push_back(key != nullptr ? static_cast<uint32_t>(key->value) : 0);
  };
  EXPECT_EQ(dialog.OnPopupCommand(ids::kMenu, ids::kNewCategoryEntry), 2);
  // The same entry under another menu's id is not the dialog's. It returns 0 and asks for no
  // prompt, so promptKeys holds one key and not two.
  EXPECT_EQ(dialog.OnPopupCommand(123, ids::kNewCategoryEntry), 0);
  EXPECT_EQ(promptKeys, std::vector<uint32_t>{ids::kNewCategoryPrompt});
  // The prompt's answer, known by its key.
  panetest::RecordingPane prompt;
  gCString typed(u"warm");
  (void)dialog.HandleMessage(ids::kMsgPromptAnswer, reinterpret_cast<uint64_t>(&prompt),
                             reinterpret_cast<uint64_t>(&typed), 1);
  EXPECT_EQ(Selected(), u"Cool");  // a prompt without the key is someone else's
  (void)AddCustomData(&prompt.CustomData(), kDialogKeyCommand, ids::kNewCategoryPrompt);
  (void)dialog.HandleMessage(ids::kMsgPromptAnswer, reinterpret_cast<uint64_t>(&prompt),
                             reinterpret_cast<uint64_t>(&typed), 1);
  // The typed "warm" finds Warm without regard to case, so the existing category is selected.
  EXPECT_EQ(Selected(), u"Warm");
  // A name that matches none is made a category of the user's and selected.
  gCString fresh(u"Autumn");
  (void)dialog.HandleMessage(ids::kMsgPromptAnswer, reinterpret_cast<uint64_t>(&prompt),
                             reinterpret_cast<uint64_t>(&fresh), 1);
  EXPECT_TRUE(fs::is_directory(dir_ / "user" / "Autumn"));
  EXPECT_EQ(Offered(), InCollectionOrder({u"Autumn", u"Cool", u"Hidden", u"Warm"}));
  EXPECT_EQ(Selected(), u"Autumn");
  // Making a category selects it in the dialog only; the collection's current one waits for
  // acceptance, as with any other pick.
  EXPECT_EQ(collection_->GetCurrentCategoryName(), gCString(u"Cool"));
  // One that cannot be a folder's name makes nothing.
  gCString bad(u"a/b");
  (void)dialog.HandleMessage(ids::kMsgPromptAnswer, reinterpret_cast<uint64_t>(&prompt),
                             reinterpret_cast<uint64_t>(&bad), 1);
  // Used as a path, a/b would have made the folder a with b inside it, so the absence of a shows
  // that the name was refused before touching the disk.
  EXPECT_FALSE(fs::exists(dir_ / "user" / "a"));
  EXPECT_EQ(Offered().size(), 4u);
  Type(u"Leaves");
  EXPECT_EQ(dialog.Dismiss(kControlPaneOkId), 0u);
  // The refused name left Autumn selected, so the item goes into the new folder, and only now does
  // Autumn become current.
  EXPECT_EQ(owner_.paths, std::vector<std::u16string>{UserFile("Autumn", "Leaves.sw")});
  EXPECT_EQ(collection_->GetCurrentCategoryName(), gCString(u"Autumn"));
}

}  // namespace addcategorytest
