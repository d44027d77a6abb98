// The resource pane over a collection the test makes: which view opens, the cells' flow and
// the filler, the empty text, the item menu, delete and rename with their questions, and the
// chooser's double click that hands the file to the owner.
#include <filesystem>
#include <string>
#include <vector>

#include "LibraryPaneWorld.h"
#include "RecordingOpener.h"
#include "framework/core/gCFolderRef.h"
#include "framework/widgets/CCoWidget.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "platform/Backend.h"
#include "ui/panels/LibraryImagePanes.h"
#include "ui/panes/PaneRegistry.h"

namespace librarypanetest {
namespace {

namespace rp = resource_pane_ids;
namespace li = library_ids;
namespace fs = std::filesystem;

using Grains = OverCollection<CKV3GrainPane>;

// Reads the tint back from the cell's own widget. The cast needs that widget to be a CCoWidget;
// for another type it yields null and the call has nothing to act on.
uint32_t LibraryCellColour(CKV2Button* cell) {
  uint32_t colour = 0;
  return dynamic_cast<CCoWidget*>(cell->GetWidget())->GetColour(colour);
}

TEST_F(LibraryWorld, TheFirstViewIsTheRecentListWhenItHoldsItemsElseTheFirstCategory) {
  // The images must be on disk before Open, because the first Collection() call builds the
  // collection and scans both roots there and then. Png creates the missing parent folders, and
  // each such folder becomes a category.
  Png(user_ + "Blues/a.png", 40, 20, 0xFF2040C0u);
  Png(user_ + "Reds/b.png", 40, 20, 0xFFC02020u);
  Grains* pane = Open<CKV3GrainPane>();
  ASSERT_NE(pane, nullptr);
  CKV3ResourceCategory* first = Collection().GetCategoryAt(0);
  ASSERT_NE(first, nullptr);
  // The order of the two categories is not taken for granted: the expected item follows whichever
  // category the collection puts at index 0, "a" for Blues and "b" for Reds.
  const bool bluesFirst = LibUtf8(first->GetName()) == "Blues";
  EXPECT_EQ(pane->GetShownView(), static_cast<int32_t>(first->GetId()));
  EXPECT_EQ(pane->CategoryButtons().Count(), 2);
  // Besides the pressed state, opacity tells the buttons apart: the shown category is fully opaque
  // at 255 and the other is dimmed to 170.
  EXPECT_EQ(pane->CategoryButtons()[0]->GetWidget()->GetOpacity(), 255u);
  EXPECT_EQ(pane->CategoryButtons()[1]->GetWidget()->GetOpacity(), 170u);
  EXPECT_EQ(pane->CategoryButtons()[0]->GetState(), 1u) << "the shown category looks pressed";
  EXPECT_EQ(pane->CategoryButtons()[1]->GetState(), 0u);
  EXPECT_EQ(ItemNames(*pane), std::vector<std::string>{bluesFirst ? "a" : "b"});

  gCFRef recent;
  (void)recent.SetPath(Text(user_ + "Reds/b.png"));
  ASSERT_EQ(Collection().AddRecentFile(recent), kStatusOk);
  (void)pane->Close(0, 0, 0);
  // Puts the automatic choice back before the pane opens again, so that the view is picked anew.
  // The recent list now holds b.png, so it wins over the first category.
  pane->SetCurrentView(rp::kViewAutomatic);
  ASSERT_EQ(pane->Open(0, 0, 0, &owner_), 0u);
  EXPECT_EQ(pane->GetShownView(), rp::kViewRecent);
  EXPECT_EQ(ItemNames(*pane), std::vector<std::string>{"b"});
  ASSERT_EQ(pane->ViewButtons().Count(), 1);
  EXPECT_EQ(pane->ViewButtons()[0]->GetState(), 1u);
  EXPECT_NE(pane->CategoryButtons()[0]->GetState(), 1u);

  // A category button's click selects its view; view 2 comes back to it.
  EXPECT_EQ(Click(*pane, pane->CategoryButtons()[1]), 2);
  // Category buttons run in the collection's order, so button 1 must lead to the id of the
  // category at index 1.
  EXPECT_EQ(pane->GetShownView(), static_cast<int32_t>(Collection().GetCategoryAt(1)->GetId()));
  ASSERT_EQ(pane->SelectView(rp::kViewRecent, 0), kStatusOk);
  ASSERT_EQ(pane->SelectView(rp::kViewCurrent, 0), kStatusOk);
  EXPECT_EQ(pane->GetShownView(), rp::kViewRecent) << "view 2 is the current view";
}

TEST_F(LibraryWorld, CellsFlowTwoToARowAndAnOddCountGetsTheFiller) {
  struct Case {
    int32_t count;
    std::vector<IPoint> places;
    bool filler;
  };
  // Cell i sits at x = (i % 2) * 89 and y = (i / 2) * 89, an 88-pixel cell plus one pixel of gap.
  // With three items, i = 2 gives (0, 89), alone in the second row, so the filler takes the place
  // beside it. Zero items is even and gets no filler.
  const Case cases[] = {
      {0, {}, false},
      {1, {{0, 0}}, true},
      {2, {{0, 0}, {89, 0}}, false},
      {3, {{0, 0}, {89, 0}, {0, 89}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    fs::remove_all(user_);
    for (int32_t i = 0; i < c.count; ++i)
      Png(user_ + "Set/" + std::string(1, static_cast<char>('a' + i)) + ".png", 30, 30,
          0xFF808080u);
    // With a count of 0 the loop writes no image, so the folder has to be made here; the pane then
    // opens on an empty category instead of on no category.
    fs::create_directories(user_ + "Set");
    // Dropping the collection makes the next Collection() call, inside Open, scan the folder as
    // this case left it. Without it the pane would list the items of the case before.
    collection_.reset();
    Grains* pane = Open<CKV3GrainPane>();
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(CellPlaces(*pane), c.places);
    CWidget* grid = pane->GetItemContent();
    CWidget* filler = nullptr;
    for (int32_t i = 0; i < grid->GetChildCount(); ++i)
      if (grid->GetChild(i)->GetId() == rp::kFiller) filler = grid->GetChild(i);
    EXPECT_EQ(filler != nullptr, c.filler);
    if (filler != nullptr) {
      // The filler is flush with the grid's right edge and ends one pixel above its bottom edge,
      // hence the extra 1 in the height sum.
      EXPECT_EQ(filler->GetPosition().x, grid->GetWidth() - filler->GetWidth());
      EXPECT_EQ(filler->GetPosition().y, grid->GetHeight() - filler->GetHeight() - 1);
    }
    // The empty text is looked up for each count, since the widget exists even when there are
    // items; only its visibility changes. Its wording is therefore checked in the cases where it
    // is hidden too.
    CWidget* empty = pane->GetItemViewport()->FindChildById(rp::kEmptyText);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->IsVisible(), c.count == 0 ? 1u : 0u);
    gCString text;
    dynamic_cast<CTxWidget*>(empty)->GetText(text);
    EXPECT_EQ(LibUtf8(text), "Nothing here yet.\nAdd items with the buttons below.");
  }
}

TEST_F(LibraryWorld, ThePreviewKeepsTheImagesShapeAndAProgramItemShowsItsMark) {
  // Both roots have a Papers folder, and their images show up together in one category, which is
  // why two cells are expected below.
  Png(program_ + "Papers/wide.png", 160, 40, 0xFF405060u);
  Png(user_ + "Papers/tall.png", 20, 100, 0xFF405060u);
  Grains* pane = Open<CKV3GrainPane>();
  ASSERT_NE(pane, nullptr);
  ASSERT_EQ(pane->ItemControls().Count(), 2);
  struct Expect {
    IPoint size;
    int32_t y;
    uint32_t mark;
  };
  // The preview box is 80 x 50 in an 88-high cell: f = max(w / 80, h / 50), y = 29 - h / 2 + 10.
  const Expect expect[] = {{{10, 50}, 14, 0}, {{80, 20}, 29, 1}};  // tall (user), wide (program)
  // For tall.png, 20 x 100, f = max(0.25, 2) = 2, which gives 10 x 50 and y = 29 - 25 + 10 = 14.
  // For wide.png, 160 x 40, f = max(2, 0.8) = 2, which gives 80 x 20 and y = 29 - 10 + 10 = 29.
  // The larger ratio decides, so neither side leaves the box.
  for (int32_t i = 0; i < 2; ++i) {
    CWidget* cell = pane->ItemControls()[i]->GetWidget();
    CWidget* preview = cell->FindChildById(li::kGrainPreview);
    EXPECT_EQ(preview->GetWidth(), expect[i].size.x) << i;
    EXPECT_EQ(preview->GetHeight(), expect[i].size.y) << i;
    EXPECT_EQ(preview->GetPosition().y, expect[i].y) << i;
    EXPECT_EQ(cell->FindChildById(rp::kProgramMark)->IsVisible(), expect[i].mark) << i;
  }
}

TEST_F(LibraryWorld, TheItemMenuGreysDeleteAndRenameForProgramItemsAndStaysShutInTheRecentView) {
  Png(program_ + "Papers/built.png", 30, 30, 0xFF405060u);
  Png(user_ + "Papers/mine.png", 30, 30, 0xFF405060u);
  Grains* pane = Open<CKV3GrainPane>();
  ASSERT_NE(pane, nullptr);
  ASSERT_EQ(ItemNames(*pane), (std::vector<std::string>{"built", "mine"}));
  // The bool in each pair means greyed, the opposite of the menu item's enabled flag, because
  // Shown() negates it.
  const std::vector<std::pair<std::string, bool>> program = {{"Delete", true}, {"Rename", true}};
  const std::vector<std::pair<std::string, bool>> own = {{"Delete", false}, {"Rename", false}};
  ASSERT_EQ(pane->ShowItemMenu(0), kStatusOk);
  EXPECT_EQ(Shown(), program);
  ASSERT_EQ(pane->ShowItemMenu(1), kStatusOk);
  EXPECT_EQ(Shown(), own);
  // The menu's choice comes back with the item index as its data.
  host_.sent.clear();
  // The last two arguments are the chosen entry and the item index. The host only records the
  // prompt command and answers 0, so nothing is renamed here and the test can look at what the
  // prompt was given.
  EXPECT_EQ(pane->HandleMessage(rp::kMsgMenuChoice, rp::kItemMenu, rp::kRenameEntry, 1), 2);
  ASSERT_EQ(host_.Ids(), std::vector<uint32_t>{rp::kCmdShowStringPrompt});
  // The recorded index starts at -1, so a 1 shows that the item index travelled with the prompt's
  // custom data. The default text is the item's name without its extension.
  EXPECT_EQ(host_.sent[0].customIndex, 1);
  EXPECT_EQ(host_.sent[0].defaultText, u"mine");

  gCFRef recent;
  (void)recent.SetPath(Text(user_ + "Papers/mine.png"));
  ASSERT_EQ(Collection().AddRecentFile(recent), kStatusOk);
  ASSERT_EQ(pane->SelectView(rp::kViewRecent, 0), kStatusOk);
  (void)menus_.OnMenuCommand(rp::kItemMenu, 12345u, nullptr);  // the last menu's data goes
  // Asking for a menu in the recent view still returns kStatusOk; the missing menu data on the
  // next line is what shows that no menu was made.
  ASSERT_EQ(pane->ShowItemMenu(0), kStatusOk);
  EXPECT_EQ(menus_.GetMenuEntry(rp::kMenuItemKey), nullptr) << "no menu in the recent view";
}

TEST_F(LibraryWorld, DeleteAsksRemovesFromTheRecentListAndFallsBackToTheFolderQuestion) {
  struct Case {
    const char* name;
    bool missing;
    bool shift;
    bool confirmed;
    bool refuse;  // the collection cannot find the item
    std::vector<uint32_t> questions;
    bool gone;
    bool error;
  };
  // The fields after the name are missing, shift, confirmed, refuse, questions, gone and error.
  // Either Shift or the confirmed flag skips the delete question. When the collection refuses, the
  // file stays and the folder question takes the place of an error box.
  const Case cases[] = {
      {"an unconfirmed delete asks first",
       false,
       false,
       false,
       false,
       {rp::kDeleteEntry},
       false,
       false},
      {"Shift held asks nothing", false, true, false, false, {}, true, false},
      {"a confirmed delete removes the file", false, false, true, false, {}, true, false},
      {"a missing file is reported", true, false, true, false, {}, true, true},
      {"a refusal asks to open the folder",
       false,
       false,
       true,
       true,
       {rp::kFolderDialog},
       false,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(user_);
    Png(user_ + "Papers/doomed.png", 30, 30, 0xFF405060u);
    Png(user_ + "Papers/kept.png", 30, 30, 0xFF405060u);
    collection_.reset();
    gCFRef doomed;
    (void)doomed.SetPath(Text(user_ + "Papers/doomed.png"));
    ASSERT_EQ(Collection().AddRecentFile(doomed), kStatusOk);
    Grains* pane = Open<CKV3GrainPane>();
    ASSERT_NE(pane, nullptr);
    // The recent list holds doomed.png by now, so the automatic choice would open the recent view.
    // Selecting Papers makes index 0 mean doomed.png inside its category, with kept.png after it.
    ASSERT_EQ(pane->SelectView(static_cast<int32_t>(CategoryId("Papers")), 0), kStatusOk);
    ASSERT_EQ(ItemNames(*pane), (std::vector<std::string>{"doomed", "kept"}));
    if (c.missing) fs::remove(user_ + "Papers/doomed.png");
    // Emptying the category after the pane has built its list leaves the pane with an item that
    // the collection no longer knows, while the file itself stays on disk.
    if (c.refuse) Collection().GetCategoryById(CategoryId("Papers"))->ClearItems();
    // The key state is injected and drained before DeleteItem, so that Shift already counts as
    // held when the delete runs. It is released again afterwards, or the next case would start
    // with Shift down.
    backend_.InjectKey(plat::vk::Shift, c.shift);
    Drain();
    host_.sent.clear();
    host_.errors.clear();
    // The status is kStatusOk in every case, even for a missing file or a refusal; those outcomes
    // reach the user through the host's error box or question, not through the return value.
    ASSERT_EQ(pane->DeleteItem(0, c.confirmed ? 1 : 0), kStatusOk);
    backend_.InjectKey(plat::vk::Shift, false);
    Drain();
    std::vector<uint32_t> questions;
    for (const LibraryHost::Sent& s : host_.sent)
      if (s.id == rp::kCmdShowYesNo) questions.push_back(s.question);
    EXPECT_EQ(questions, c.questions);
    // In the missing case the test itself removed the file, so gone is true there without the pane
    // having deleted anything.
    EXPECT_EQ(fs::exists(user_ + "Papers/doomed.png"), !c.gone);
    EXPECT_EQ(!host_.errors.empty(), c.error);
    if (c.error) {
      EXPECT_EQ(host_.errors[0].first, 16u);
      EXPECT_EQ(host_.errors[0].second, u"The file or folder could not be found.");
    }
    // The missing case is left out: the lists are checked only where the pane itself removed the
    // file.
    if (c.gone && !c.missing) {
      EXPECT_EQ(ItemNames(*pane), std::vector<std::string>{"kept"});
      EXPECT_EQ(Collection().GetRecentFiles().CountNow(), 0) << "the recent list lost it too";
    }
  }
}

// A library that closes gives the keyboard focus back to its window's backdrop; a close that
// keeps its contents (closing id 1) leaves the focus where it is.
TEST_F(LibraryWorld, ClosingGivesTheFocusBackToTheBackdrop) {
  Png(user_ + "Papers/one.png", 30, 30, 0xFF405060u);
  Grains* pane = Open<CKV3GrainPane>();
  ASSERT_NE(pane, nullptr);
  ASSERT_EQ(pane->ItemControls().Count(), 1);
  const struct {
    uint64_t closingId;
    bool backToBackdrop;
  } cases[] = {{0, true}, {123031, true}, {1, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.closingId);
    // The pane is already open on the first pass; the later passes have to open it again after the
    // close before them.
    if (pane->open == 0) {
      ASSERT_EQ(pane->Open(0, 0, 0, &owner_), 0u);
    }
    // The cell is fetched again on each pass, because an ordinary close lets the items go and a
    // pointer from the pass before may no longer be the shown cell.
    CWidget* cell = pane->ItemControls()[0]->GetWidget();
    ASSERT_NE(cell, nullptr);
    cell->TakeFocus(0);
    ASSERT_EQ(root_->GetFocusedWidget(), cell);
    (void)pane->Close(0, 0, c.closingId);
    EXPECT_EQ(root_->GetFocusedWidget() == root_, c.backToBackdrop);
    if (!c.backToBackdrop) {
      EXPECT_EQ(root_->GetFocusedWidget(), cell);
    }
  }
}

TEST_F(LibraryWorld, TheDeleteQuestionsAnswerBackThroughTheDialogsIdAndIndex) {
  Png(user_ + "Papers/doomed.png", 30, 30, 0xFF405060u);
  Grains* pane = Open<CKV3GrainPane>();
  ASSERT_NE(pane, nullptr);
  // The answering dialog is recognised by its pane id, and the item index, 0 here, comes from its
  // custom data. The message carries the dialog's address first and the answer second, 0 for No
  // and 1 for Yes.
  AnswerPane no(rp::kDeleteEntry, rp::kDialogCommandKey, 0);
  EXPECT_EQ(pane->HandleMessage(rp::kMsgDialogAnswer, LP(&no), 0, 1), 2);
  EXPECT_TRUE(fs::exists(user_ + "Papers/doomed.png")) << "No keeps the file";
  AnswerPane yes(rp::kDeleteEntry, rp::kDialogCommandKey, 0);
  // One Yes is enough: the delete runs as confirmed and does not ask a second time.
  EXPECT_EQ(pane->HandleMessage(rp::kMsgDialogAnswer, LP(&yes), 1, 1), 2);
  EXPECT_FALSE(fs::exists(user_ + "Papers/doomed.png"));
  // The folder question with a bad index reports status 6 with its text.
  host_.errors.clear();
  // Index 7 is beyond the pane's list, whose one item has just been deleted, so there is no item
  // whose folder could be opened.
  AnswerPane folder(rp::kFolderDialog, rp::kDialogCommandKey, 7);
  EXPECT_EQ(pane->HandleMessage(rp::kMsgDialogAnswer, LP(&folder), 1, 1), 2);
  ASSERT_EQ(host_.errors.size(), 1u);
  EXPECT_EQ(host_.errors[0].first, 6u);
  EXPECT_EQ(host_.errors[0].second, u"The folder could not be opened.");
}

// The folder question answered Yes hands the item's own folder to the desktop's opener, a
// script here that notes its one argument; answered No it opens nothing.
TEST_F(LibraryWorld, TheFolderQuestionOpensTheItemsFolder) {
  Png(user_ + "Papers/kept.png", 30, 30, 0xFF405060u);
  Grains* pane = Open<CKV3GrainPane>();
  ASSERT_NE(pane, nullptr);
  ASSERT_EQ(ItemNames(*pane), std::vector<std::string>{"kept"});
  panelsopener::RecordingOpener opener(temp_.Path());
  ASSERT_TRUE(opener.Ready());
  host_.errors.clear();
  // No is answered first, while the opener has recorded nothing, so a run seen at this point could
  // only come from that answer.
  AnswerPane no(rp::kFolderDialog, rp::kDialogCommandKey, 0);
  EXPECT_EQ(pane->HandleMessage(rp::kMsgDialogAnswer, LP(&no), 0, 1), 2);
  EXPECT_FALSE(opener.RanSoon()) << "No opened the folder";
  AnswerPane yes(rp::kFolderDialog, rp::kDialogCommandKey, 0);
  EXPECT_EQ(pane->HandleMessage(rp::kMsgDialogAnswer, LP(&yes), 1, 1), 2);
  const std::string opened = opener.Opened();
  ASSERT_FALSE(opened.empty()) << "the opener was not started";
  std::error_code same;
  // equivalent compares what the two paths refer to, not their spelling, so a trailing slash makes
  // no difference. With the error code given, a path that does not exist yields false instead of
  // an exception.
  EXPECT_TRUE(fs::equivalent(opened, user_ + "Papers", same)) << opened;
  EXPECT_TRUE(host_.errors.empty());
  EXPECT_TRUE(fs::exists(user_ + "Papers/kept.png"));
}

TEST_F(LibraryWorld, RenameTrimsTheTypedNameAndLeavesSameOrIllegalNamesAlone) {
  struct Case {
    const char16_t* typed;
    const char* file;  // the one file after the answer
    bool folderQuestion;
  };
  // This string has to outlive the table, which keeps only the pointer from c_str().
  const std::u16string tooLong(300, u'x');
  // Blanks and illegal characters are stripped from both ends, so "*Warm?" becomes "Warm". An
  // illegal character left inside, as in "Wa*rm", cancels the rename, and so does a name with
  // nothing left, as in " \t:* ". The 300 letters are all legal but exceed the 255 bytes that
  // common Linux file systems allow for a name, so the rename itself fails and the folder question
  // follows.
  const Case cases[] = {
      {u"  Warm\t", "Warm.png", false}, {u"*Warm?", "Warm.png", false},
      {u"Wa*rm", "old.png", false},     {u"old", "old.png", false},
      {u" \t:* ", "old.png", false},    {tooLong.c_str(), "old.png", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(LibUtf8(gCString(c.typed)).substr(0, 12));
    fs::remove_all(user_);
    Png(user_ + "Papers/old.png", 30, 30, 0xFF405060u);
    collection_.reset();
    gCFRef old;
    (void)old.SetPath(Text(user_ + "Papers/old.png"));
    ASSERT_EQ(Collection().AddRecentFile(old), kStatusOk);
    Grains* pane = Open<CKV3GrainPane>();
    ASSERT_NE(pane, nullptr);
    ASSERT_EQ(pane->SelectView(static_cast<int32_t>(CategoryId("Papers")), 0), kStatusOk);
    host_.sent.clear();
    // The prompt carries two entries: the command it answers for, and the item index 0 added under
    // the menu item key on the next line.
    AnswerPane prompt(rp::kRenameEntry, rp::kDialogCommandKey, rp::kRenameEntry);
    (void)AddCustomData(&prompt.CustomData(), rp::kMenuItemKey, 0);
    // The message passes the typed text as an address, so the string needs a name and must live
    // until HandleMessage returns.
    const gCString typed(c.typed);
    EXPECT_EQ(pane->HandleMessage(rp::kMsgPromptAnswer, LP(&prompt), LP(&typed), 1), 2);
    std::vector<std::string> files;
    for (const auto& e : fs::directory_iterator(user_ + "Papers"))
      files.push_back(e.path().filename().string());
    // Comparing the whole folder listing also catches a leftover: a rename that copied the file
    // and kept old.png would give two names.
    EXPECT_EQ(files, std::vector<std::string>{c.file});
    bool asked = false;
    for (const LibraryHost::Sent& s : host_.sent) asked |= s.question == rp::kFolderDialog;
    EXPECT_EQ(asked, c.folderQuestion);
    // The typed name has no extension, so the .png here was carried over from the old file. The
    // entry in the recent list must point to the new path, or it would name a file that is gone.
    if (std::string(c.file) == "Warm.png") {
      gCString path;
      Collection().GetRecentFiles().GetItem(0)->GetPath(&path);
      EXPECT_EQ(LibUtf8(path), user_ + "Papers/Warm.png") << "the recent list follows";
    }
  }
}

TEST_F(LibraryWorld, TheRenamePromptRejectsANameThatIsTakenBesideTheItem) {
  Png(user_ + "Papers/one.png", 30, 30, 0xFF405060u);
  Png(user_ + "Papers/two.png", 30, 30, 0xFF405060u);
  Grains* pane = Open<CKV3GrainPane>();
  ASSERT_NE(pane, nullptr);
  // Starting a rename with an empty name sends the prompt command, from which the host keeps the
  // validator that the end of this test calls.
  ASSERT_EQ(pane->RenameItem(0, gCString(), 0), kStatusOk);
  ASSERT_TRUE(host_.lastValidator);
  struct Case {
    const char16_t* text;
    uint32_t accepted;
  };
  // The text is trimmed before the comparison, so " two " clashes just as "two" does. The item's
  // own name "one" is accepted, and so is an empty text: the check turns down only names taken by
  // another item.
  const Case cases[] = {{u"two", 0}, {u" two ", 0}, {u"three", 1}, {u"one", 1}, {u"", 1}};
  for (const Case& c : cases) {
    // Both outputs start at a value that the check does not write, so an accepted name can be
    // shown to leave them untouched.
    uint32_t message = 0xFFFFFFFFu, question = 0xFFFFFFFFu;
    EXPECT_EQ(pane->ValidateItemName(0, gCString(c.text), &message, &question), c.accepted)
        << LibUtf8(gCString(c.text));
    EXPECT_EQ(message, c.accepted ? 0xFFFFFFFFu : 3000000647u);
    EXPECT_EQ(question, c.accepted ? 0xFFFFFFFFu : 3000000646u);
  }
  // The prompt's own check finds the pane through the prompt's owner.
  AnswerPane prompt(101000u, rp::kMenuItemKey, 0);
  prompt.SetPaneOwner(pane);
  uint32_t message = 0, question = 0;
  EXPECT_EQ(host_.lastValidator(&prompt, gCString(u"two"), &message, &question), 0u);
  prompt.SetPaneOwner(nullptr);
  EXPECT_EQ(host_.lastValidator(&prompt, gCString(u"two"), &message, &question), 1u)
      << "a prompt whose pane went accepts";
}

TEST_F(LibraryWorld, AChooserTintsTheClickedCellAndClosesOnADoubleClickTellingItsOwner) {
  Png(user_ + "Papers/a.png", 30, 30, 0xFF405060u);
  Png(user_ + "Papers/b.png", 30, 30, 0xFF405060u);
  host_.tint = 0xFF80C090u;  // light enough to tint with
  Grains* pane = Open<CKV3GrainPane>();
  ASSERT_NE(pane, nullptr);
  ASSERT_EQ(pane->ItemControls().Count(), 2);
  CKV2Button* a = pane->ItemControls()[0];
  CKV2Button* b = pane->ItemControls()[1];
  EXPECT_EQ(Click(*pane, a), 2);
  EXPECT_EQ(LibraryCellColour(a), 0xFF80C090u);
  EXPECT_EQ(LibraryCellColour(b), 0xFFFFFFFFu);
  // The second click comes after 300, soon enough for a double click, but on another cell. It
  // therefore counts as the first click on b, and the tint moves from a to b.
  Advance(300);
  EXPECT_EQ(Click(*pane, b), 2) << "another cell restarts the timing";
  EXPECT_EQ(LibraryCellColour(a), 0xFFFFFFFFu);
  Advance(600);
  EXPECT_EQ(Click(*pane, b), 2) << "too slow for a double click";
  EXPECT_NE(pane->open, 0u);
  EXPECT_TRUE(owner_.Of(rp::kMsgChosen).empty());
  // The slow click on b started the timing again, so this one is measured from there: 499 still
  // makes a double click, where 600 did not.
  Advance(499);
  EXPECT_EQ(Click(*pane, b), 2);
  EXPECT_EQ(pane->open, 0u);
  const auto told = owner_.Of(rp::kMsgChosen);
  ASSERT_EQ(told.size(), 1u);
  // The message holds the pane's address and the address of the chosen file's reference. The
  // reference is read here after the pane has closed, so it must still be valid by then.
  EXPECT_EQ(told[0].a, LP(pane));
  gCString path;
  reinterpret_cast<const gCFRef*>(told[0].b)->GetPath(&path);
  EXPECT_EQ(LibUtf8(path), user_ + "Papers/b.png");
  EXPECT_EQ(LibUtf8(Collection().GetCurrentCategoryName()), "Papers");
  // Two entries fit one for each file: a from its single click, and b once in spite of its three
  // clicks.
  EXPECT_EQ(Collection().GetRecentFiles().CountNow(), 2);
}

TEST_F(LibraryWorld, AChooserWhoseOwnerWentTellsNobody) {
  Png(user_ + "Papers/a.png", 30, 30, 0xFF405060u);
  // The owner is held by its own pointer so that the test can destroy it while the pane is still
  // open.
  auto owner = std::make_unique<dialogtest::Listener>();
  Grains* pane = Open<CKV3GrainPane>(owner.get());
  ASSERT_NE(pane, nullptr);
  // The owner has to be forgotten before it is destroyed; otherwise the pane would keep a pointer
  // to a freed object and send its choice there.
  ForgetPaneOwner(owner.get());
  owner.reset();
  // No time is advanced between the two clicks on the same cell, so they make a double click.
  EXPECT_EQ(Click(*pane, pane->ItemControls()[0]), 2);
  EXPECT_EQ(Click(*pane, pane->ItemControls()[0]), 2);
  EXPECT_EQ(pane->open, 0u) << "it closes all the same";
}

TEST_F(LibraryWorld, ReopeningKeepingContentsKeepsTheListAndReportsNothing) {
  Png(user_ + "Papers/a.png", 30, 30, 0xFF405060u);
  Grains* pane = Open<CKV3GrainPane>();
  ASSERT_NE(pane, nullptr);
  CKV2Button* cell = pane->ItemControls()[0];
  (void)Click(*pane, cell);
  ASSERT_EQ(pane->CloseKeepingContents(), kStatusOk);
  // A cell was clicked, yet closing this way is not a choice, so the owner hears nothing.
  EXPECT_TRUE(owner_.Of(rp::kMsgChosen).empty());
  EXPECT_EQ(pane->ItemCount(), 1) << "closing id 1 keeps the item references";
  ASSERT_EQ(pane->OpenKeepingContents(&owner_), kStatusOk);
  // Comparing the pointers shows that it is the very same button, not a new one for the same file.
  EXPECT_EQ(pane->ItemControls()[0], cell) << "the cells were not built again";
  ASSERT_EQ(pane->Close(0, 0, 0), kStatusOk);
  EXPECT_EQ(pane->ItemCount(), 0);
}

TEST_F(LibraryWorld, ResetToTheFirstViewAndANewCategoryFollowTheirMessages) {
  Png(user_ + "Blues/a.png", 30, 30, 0xFF405060u);
  Grains* pane = Open<CKV3GrainPane>();
  ASSERT_NE(pane, nullptr);
  fs::create_directories(user_ + "Greens");
  Png(user_ + "Greens/g.png", 30, 30, 0xFF40A060u);
  // The collection was scanned before Greens existed. The rescan has to come first, because both
  // the id lookup and the message depend on the collection knowing the new category.
  ASSERT_EQ(Collection().Rescan(), kStatusOk);
  const uint32_t greens = CategoryId("Greens");
  pane->GetContentWidget()->SetVisible(1, 0);
  // The answer here is 0, unlike the 2 of the reset message below, although the pane does act: it
  // gains a second button and shows the new category.
  EXPECT_EQ(pane->HandleMessage(rp::kMsgCategoryAdded, 0, greens, 1), 0);
  EXPECT_EQ(pane->CategoryButtons().Count(), 2);
  EXPECT_EQ(pane->GetShownView(), static_cast<int32_t>(greens));
  EXPECT_EQ(pane->HandleMessage(rp::kMsgResetView, 0, 0, 1), 2);
  // Nothing has entered the recent list in this test, so the first view is the category at index
  // 0. The current view moves along with the shown one.
  EXPECT_EQ(pane->GetShownView(), static_cast<int32_t>(Collection().GetCategoryAt(0)->GetId()));
  EXPECT_EQ(pane->GetCurrentView(), pane->GetShownView());
}

}  // namespace
}  // namespace librarypanetest
