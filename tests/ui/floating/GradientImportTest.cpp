// The Photoshop gradient import pane over files of our own writer: its rows, the checking
// rules of single and several choice, the keys, the tint and what OK and Cancel hand over.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GradientEditorWorld.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "ui/controls/CKV2Button.h"

namespace gradedit {
namespace {

namespace gim = gradient_import_ids;

// The owner: what each 0xFF001180 brought, copied while the call lasts.
class ImportOwner : public gCCmdTarget {
 public:
  // Each take-gradients message adds one list, even when it brings no gradient. The size of lists
  // therefore counts the messages, and an inner list tells what one OK handed over. Other messages
  // are answered 0 and leave no trace.
  int64_t HandleMessage(uint32_t id, uint64_t, uint64_t b, int32_t) override {
    if (id != gi::kMsgTakeGradients) return 0;
    std::vector<std::u16string> names;
    for (CGradientDef* g : *reinterpret_cast<gCArray<CGradientDef*>*>(b))
      names.emplace_back(g->GetName().Text());
    lists.push_back(names);
    return 0;
  }
  std::vector<std::vector<std::u16string>> lists;
};

class GradientImportTest : public GradientEditorWorld {
 protected:
  // The order of the calls is the order of the rows, and the tests rely on it: row 1 has the "$$$"
  // name, row 2 is Blue, row 3 Sand and row 4 Sea.
  std::string SixGradients() {
    GrdFile file(6);
    file.Gradient("Red", 65535, 0, 0)
        .Gradient("$$$/Presets/Green", 0, 65535, 0)
        .Gradient("Blue", 0, 0, 65535)
        .Gradient("Sand", 60000, 50000, 30000)
        .Gradient("Sea", 0, 30000, 50000)
        .Gradient("Ash", 20000, 20000, 20000);
    return file.Save(temp_.Path() + "/six.grd");
  }
  // Acts as a click by telling the pane directly that the row's check button changed. The modifier
  // keys go through the backend and are drained first, so they count as held during the call; they
  // are released and drained again so that the next click starts without them.
  void Click(int32_t row, bool ctrl = false, bool shift = false) {
    if (ctrl) backend_.InjectKey(plat::vk::Control, true);
    if (shift) backend_.InjectKey(plat::vk::Shift, true);
    Drain();
    (void)importPane_->OnControlChanged(importPane_->CheckButtons()[row], 0);
    if (ctrl) backend_.InjectKey(plat::vk::Control, false);
    if (shift) backend_.InjectKey(plat::vk::Shift, false);
    Drain();
  }
  // Gives the pane's own answer to the key: the tests expect 2 for a key it acts on and 0 for one
  // it leaves alone. The answer is kept until Ctrl is released, so no key stays down for later
  // steps.
  gCStatus CtrlKey(uint32_t key) {
    backend_.InjectKey(plat::vk::Control, true);
    Drain();
    CWidget* handled = nullptr;
    const gCStatus answer = importPane_->OnKeyDown(nullptr, handled, key);
    backend_.InjectKey(plat::vk::Control, false);
    Drain();
    return answer;
  }
  // Writes one character per row, so "..x.x." means that rows 2 and 4 of six are checked.
  std::string Checked() {
    std::string marks;
    for (int32_t i = 0; i < importPane_->CheckButtons().Count(); ++i)
      marks += importPane_->IsChecked(i) ? 'x' : '.';
    return marks;
  }
  // Sets each row named by the marks, checked or not, so six marks replace any earlier state of
  // six rows. It uses SetChecked and so does not depend on the click rules under test.
  void CheckOnly(const std::string& marks) {
    for (size_t i = 0; i < marks.size(); ++i)
      importPane_->SetChecked(static_cast<int32_t>(i), marks[i] == 'x');
  }
  CWidget* Row(int32_t i) { return importPane_->GetListWidget()->GetChild(i); }

  ImportOwner importOwner_;
};

TEST_F(GradientImportTest, RowsShowEveryGradientOfTheFileInOrder) {
  ASSERT_NE(OpenImport(SixGradients(), 0, &importOwner_), nullptr);
  EXPECT_EQ(gradients_.imports, 1);
  ASSERT_EQ(importPane_->Gradients().Count(), 6);
  ASSERT_EQ(importPane_->CheckButtons().Count(), 6);
  CWidget* list = importPane_->GetListWidget();
  ASSERT_EQ(list->GetChildCount(), 6);
  int32_t y = 0;
  for (int32_t i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    CWidget* row = Row(i);
    EXPECT_EQ(row->GetPosition().y, y);
    // Rows are stacked with one pixel between them. After the last row y counts one gap too many,
    // which is why the list's height is compared with y - 1.
    y += row->GetHeight() + 1;
    // Each check button's widget carries its row index in user data slot 0.
    EXPECT_EQ(importPane_->CheckButtons()[i]->GetWidget()->GetUserData(0),
              static_cast<uint64_t>(i));
    EXPECT_FALSE(importPane_->IsChecked(i));
  }
  EXPECT_EQ(list->GetHeight(), y - 1);
  EXPECT_EQ(list->GetPosition().y, 0);
  // A "$$$" name is shown as none, its row as high as its preview and 20.
  auto* name = dynamic_cast<CTxWidget*>(Row(1)->FindChildById(gim::kName));
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->IsVisible(), 0u);
  EXPECT_EQ(Row(1)->GetHeight(), Row(1)->FindChildById(gim::kPreview)->GetHeight() + 20);
  auto* red = dynamic_cast<CTxWidget*>(Row(0)->FindChildById(gim::kName));
  gCString text;
  red->GetText(text);
  EXPECT_EQ(std::u16string(text.Text()), u"Red");
  EXPECT_EQ(red->IsVisible(), 1u);
}

TEST_F(GradientImportTest, AMissingFileOpensAnEmptyListWithTheMessage) {
  ASSERT_NE(OpenImport(temp_.Path() + "/gone.grd", 1, &importOwner_), nullptr);
  // The pane still opens, but no import is counted and one message box is shown in place of the
  // rows.
  EXPECT_EQ(gradients_.imports, 0);
  EXPECT_EQ(importPane_->CheckButtons().Count(), 0);
  EXPECT_EQ(importPane_->GetListWidget()->GetChildCount(), 0);
  ASSERT_EQ(boxes_.Shown().size(), 1u);
  // OK without rows sends nothing and closes.
  EXPECT_EQ(importPane_->Dismiss(kControlPaneOkId), 0u);
  EXPECT_TRUE(importOwner_.lists.empty());
  EXPECT_EQ(importPane_->open, 0u);
}

TEST_F(GradientImportTest, WithoutASetUpThePaneDoesNotOpen) {
  PaneMaker maker = FindPaneMaker(static_cast<PaneId>(gim::kPane));
  std::unique_ptr<CKV4PSGradientImportPane> pane(
      dynamic_cast<CKV4PSGradientImportPane*>(maker(static_cast<PaneId>(gim::kPane))));
  // The unique_ptr owns the pane, so closing must not destroy it as well.
  pane->destroyWhenClosed = 0;
  ASSERT_EQ(pane->Create(&importOwner_, root_, 0), 0u);
  // The pane is made and created by hand, with no file given to it, and the opening is refused
  // with 6 instead of showing an empty list.
  EXPECT_EQ(pane->Open(0, 1, 0, &importOwner_), 6u);
}

TEST_F(GradientImportTest, OkHandsOverTheCheckedRowsAndCancelNothing) {
  ASSERT_NE(OpenImport(SixGradients(), 0, &importOwner_), nullptr);
  EXPECT_EQ(importPane_->Dismiss(kControlPaneOkId), 0u);
  // OK with rows but none checked still sends one message with an empty list, unlike a pane
  // without rows, which sends nothing.
  ASSERT_EQ(importOwner_.lists.size(), 1u);
  EXPECT_TRUE(importOwner_.lists[0].empty());
  ASSERT_NE(OpenImport(SixGradients(), 0, &importOwner_), nullptr);
  CheckOnly("..x.x.");
  EXPECT_EQ(importPane_->Dismiss(kControlPaneOkId), 0u);
  ASSERT_EQ(importOwner_.lists.size(), 2u);
  // Marks "..x.x." pick rows 2 and 4, and the names arrive in the order of the rows.
  EXPECT_EQ(importOwner_.lists[1], (std::vector<std::u16string>{u"Blue", u"Sea"}));
  ASSERT_NE(OpenImport(SixGradients(), 0, &importOwner_), nullptr);
  CheckOnly("xx....");
  EXPECT_EQ(importPane_->Dismiss(kControlPaneCancelId), 0u);
  // Still two lists from the two OKs before: Cancel sends no message at all, not an empty one,
  // although two rows were checked.
  EXPECT_EQ(importOwner_.lists.size(), 2u);
  EXPECT_EQ(importPane_->open, 0u);
}

TEST_F(GradientImportTest, SingleChoiceMovesTheCheckAndIgnoresTheKeys) {
  // The second argument chooses the mode: 1 allows a single checked row, 0 allows several.
  ASSERT_NE(OpenImport(SixGradients(), 1, &importOwner_), nullptr);
  Click(1);
  EXPECT_EQ(Checked(), ".x....");
  Click(4);
  EXPECT_EQ(Checked(), "....x.");
  // A second click on the checked row keeps it checked, so a choice once made cannot be clicked
  // away. Ctrl adds nothing either: the check simply moves to row 2.
  Click(4);
  EXPECT_EQ(Checked(), "....x.");
  Click(2, true);
  EXPECT_EQ(Checked(), "..x...");
  EXPECT_EQ(CtrlKey('A'), 0u);
  EXPECT_EQ(Checked(), "..x...");
}

TEST_F(GradientImportTest, SeveralChoiceTogglesAndTakesRanges) {
  ASSERT_NE(OpenImport(SixGradients(), 0, &importOwner_), nullptr);
  struct Case {
    const char* before;
    int32_t row;
    bool ctrl, shift;
    const char* after;
  };
  const Case cases[] = {
      {"......", 3, false, false, "...x.."},  // a plain click toggles by the mark
      {"...x..", 3, false, false, "......"},
      {"x.....", 2, true, false, "x.x..."},  // Ctrl toggles by the button
      {"x.x...", 0, true, false, "..x..."},
      {"..x...", 5, false, true, "..xxxx"},  // Shift from the nearest checked row above
      {"......", 4, false, true, "....x."},  // none checked: the clicked row only
      {".x...x", 3, false, true, ".xxx.."},  // above wins over below
      {".....x", 2, false, true, "..xxxx"},  // none above: from the one below
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.before << " row " << c.row);
    // Every case starts from its own marks, so the cases do not depend on each other. A Shift
    // click also clears what lies outside its range: from ".x...x" a click on row 3 checks rows 1
    // to 3 and unchecks row 5.
    CheckOnly(c.before);
    Click(c.row, c.ctrl, c.shift);
    EXPECT_EQ(Checked(), c.after);
  }
  CheckOnly("x.....");
  EXPECT_EQ(CtrlKey('a'), 2u);
  EXPECT_EQ(Checked(), "xxxxxx");
  // Key 4 with Ctrl is the counterpart of 'a': it unchecks every row and is answered 2 as well.
  EXPECT_EQ(CtrlKey(4), 2u);
  EXPECT_EQ(Checked(), "......");
  EXPECT_EQ(CtrlKey('B'), 0u);
  CWidget* handled = nullptr;
  EXPECT_EQ(importPane_->OnKeyDown(nullptr, handled, 'A'), 0u);  // without Ctrl
  // The mark follows the check.
  CheckOnly(".x....");
  CWidget* mark = importPane_->CheckButtons()[1]->GetWidget()->FindChildById(gim::kMark);
  ASSERT_NE(mark, nullptr);
  // The mark is a child of the button's widget and holds the state in its own user data, so it is
  // checked apart from IsChecked.
  EXPECT_EQ(mark->GetUserData(0), 1u);
}

TEST_F(GradientImportTest, ADarkTintLeavesTheRowButtonsLight) {
  ASSERT_NE(OpenImport(SixGradients(), 0, &importOwner_), nullptr);
  struct Case {
    uint32_t tint;
    uint32_t buttons;
  };
  for (const Case& c : {Case{0xFF202020u, gim::kLightButtons}, Case{0xFF808890u, 0xFF808890u},
                        Case{0xFF000000u, gim::kLightButtons}}) {
    SCOPED_TRACE(c.tint);
    // The usable tint stands between two dark ones, so the buttons must go from the light colour
    // to the tint and back again on the same pane.
    ASSERT_EQ(importPane_->ApplyValueToControls(c.tint), 0u);
    for (CKV2Button* button : importPane_->CheckButtons()) {
      uint32_t colour = 0;
      (void)dynamic_cast<CCoWidget*>(button->GetWidget())->GetColour(colour);
      EXPECT_EQ(colour, c.buttons);
    }
  }
}

TEST_F(GradientImportTest, TheEditorTakesTheFirstCheckedGradient) {
  ASSERT_NE(OpenEditor(), nullptr);
  // The editor itself is the pane's owner here, so OK sends the gradients straight to it.
  ASSERT_NE(OpenImport(SixGradients(), 1, editor_.get()), nullptr);
  Click(3);
  EXPECT_EQ(importPane_->Dismiss(kControlPaneOkId), 0u);
  importPane_.reset();  // its gradients go with it: the editor holds a copy
  // Read only after the pane is gone, so a pointer into the pane's gradients would not pass for a
  // copy.
  EXPECT_EQ(std::u16string(editor_->GetWorkingGradient()->GetName().Text()), u"Sand");
  EXPECT_EQ(editor_->GetWorkingGradient()->ColourPoints().Count(), 2);
}

TEST_F(GradientImportTest, TheShutDownLeavesNoRowButtonToTheDestructor) {
  ASSERT_NE(OpenImport(SixGradients(), 0, &importOwner_), nullptr);
  ASSERT_EQ(importPane_->CheckButtons().Count(), 6);
  // The shut-down message is sent by hand while the six rows exist. It must drop the root widget,
  // the buttons and the scroll bar together, so that the destructor run by the reset below finds
  // nothing left to release.
  EXPECT_EQ(importPane_->HandleMessage(kMsgPaneShutDown, 0, 0, 1), 0);
  EXPECT_EQ(importPane_->GetRootWidget(), nullptr);
  EXPECT_EQ(importPane_->CheckButtons().Count(), 0);
  EXPECT_EQ(importPane_->GetScrollBar(), nullptr);
  importPane_.reset();  // the sanitizers: no use of a released row or scroll bar widget
}

}  // namespace
}  // namespace gradedit
