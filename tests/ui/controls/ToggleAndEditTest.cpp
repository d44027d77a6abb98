// The toggle's clicks, value protocol, label fitting and sides, and the text edit's skins,
// text and dimming.
#include <gtest/gtest.h>

#include <limits>
#include <memory>

#include "ControlTestSupport.h"
#include "ControlTrees.h"
#include "framework/textwidgets/CTxEdWidget.h"
#include "framework/widgets/effects/CWidgetEffectShadow.h"
#include "ui/controls/CKV3PushButton.h"
#include "ui/controls/CKV3TextEdit.h"
#include "ui/controls/CKV4ToggleControl.h"
#include "ui/controls/ControlMessages.h"

namespace controltest {
namespace {

using namespace control_msg;

// A toggle's widget at (10, 10), 200 x 30: the box at (4, 4) with a shadow behind and the
// mark inside, and the label.
struct ToggleTree {
  // The pointers in this struct own nothing: the widgets belong to the tree under the parent given
  // to AddToggleTree, so they go stale once that widget is deleted from the root.
  CWidget* widget = nullptr;
  ButtonTree box;
  CTxWidget* label = nullptr;
};

// Builds the widgets by hand, with the label at (34, 6) in 14 points. The tests measure from these
// numbers: 34 is the label's margin on either side, and 6 is the height that the language nudge is
// added to.
ToggleTree AddToggleTree(CWidget* parent, uint32_t id, int32_t width, const char16_t* label) {
  ToggleTree tree;
  tree.widget = AddWidget<CCoWidget>(parent, id, 10, 10, width, 30);
  tree.widget->SetEventMask(widget_event::kLeftButton, 1);
  tree.label = AddLabel(tree.widget, CKV4ToggleControl::kLabelId, 34, 6, 14.0f, label);
  // AddButtonTree always makes a caption, which a toggle's box does not have. It is taken off its
  // parent before the delete so that the tree keeps no pointer to it, and the field is cleared so
  // that no test reads the freed widget.
  tree.box = AddButtonTree(tree.widget, CKV4ToggleControl::kBoxId, 4, 4, 22, 22, u"");
  (void)tree.box.caption->DetachFromParent(0);
  delete tree.box.caption;
  tree.box.caption = nullptr;
  // The shadow goes in at index 0 behind the button, where the tests fetch it again with
  // GetEffectBehind(0) to check the pressed and raised looks.
  auto* shadow = new CWidgetEffectShadow();
  EXPECT_EQ(tree.box.button->SetEffectBehind(shadow, 0, 0), 0u);
  return tree;
}

class Toggles : public ControlWorld {
 protected:
  // The widget, the owner and the id are set before Attach, which uses them to find the parts and
  // the label's text. The caller owns the toggle and must drop it before deleting the widget it
  // points at.
  std::unique_ptr<CKV4ToggleControl> Make(const ToggleTree& tree) {
    auto toggle = std::make_unique<CKV4ToggleControl>();
    toggle->SetWidget(tree.widget);
    toggle->SetOwner(&owner_);
    toggle->SetControlId(tree.widget->GetId());
    EXPECT_EQ(toggle->Attach(0), 0u);
    return toggle;
  }
  // Keeps the value messages in the order heard and drops the rest, so a test can compare the
  // whole history of reports at once.
  std::vector<float> Values() const {
    std::vector<float> out;
    for (const auto& h : owner_.heard)
      if (h.id == kValueChanged) out.push_back(h.value);
    return out;
  }
};

// The box is a button of its own inside a widget that also takes the left button, so one click on
// it could be counted twice. The steps run on one toggle, and each list of values is the full
// history so far, which would show a doubled or missing report.
TEST_F(Toggles, ClicksOnTheWidgetAndOnTheBoxEachToggleOnce) {
  PoolMarks(pools_, 150305, 2, 12, 12);
  const ToggleTree tree = AddToggleTree(root_, 150300, 200, u"Snap");
  auto toggle = Make(tree);
  ASSERT_NE(toggle->GetBox(), nullptr);
  auto* mark = tree.box.icon;
  EXPECT_NE(mark->GetImageList(), nullptr);
  struct Step {
    const char* name;
    int32_t x, y;
    bool leave;
    uint32_t checked;
    std::vector<float> values;
  };
  // The widget covers x 10 to 209 and the box starts 4 pixels in, so x 20 falls on the box and x
  // 120 on the label's part. The last step presses inside but lets go at (300, 150), which leaves
  // the state at 1 and adds no value.
  const Step steps[] = {
      {"on the label", 120, 25, false, 1, {1.0f}},
      {"on the box", 20, 25, false, 0, {1.0f, 0.0f}},
      {"on the box again", 20, 25, false, 1, {1.0f, 0.0f, 1.0f}},
      {"released outside", 120, 25, true, 1, {1.0f, 0.0f, 1.0f}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    app_->onTick = [&](int) {
      if (s.leave) PointAt(300, 150);
    };
    PressAt(s.x, s.y, 2);
    // The hook captures the step by reference, so it is removed before the loop moves on.
    app_->onTick = nullptr;
    EXPECT_EQ(toggle->IsChecked(), s.checked);
    EXPECT_EQ(Values(), s.values);
    // The press has to give the capture back however it ends, also when the pointer has left the
    // widget.
    EXPECT_EQ(CBackdrop::GetCaptureDepth(), 0);
  }
  // Checked looks pressed in: the box's frame, the mark's and the shadow.
  auto* shadow = dynamic_cast<CWidgetEffectShadow*>(tree.box.button->GetEffectBehind(0));
  ASSERT_NE(shadow, nullptr);
  EXPECT_EQ(shadow->GetOffset(), (IPoint{0, 0}));
  EXPECT_EQ(shadow->GetRadius(), 1.0f);
  EXPECT_EQ(mark->GetFrame(), 1);
  EXPECT_EQ(toggle->GetBox()->GetState(), 1u);
  // The toggle sends no press or click of its own.
  for (const auto& h : owner_.heard) EXPECT_NE(h.id, kClick);
}

// Only a click reports to the owner. Setting the state by call or by message must stay silent, or
// an owner that writes a value back would hear its own change.
TEST_F(Toggles, SetCheckedIsSilentAndTheValueMessageReadsAndSets) {
  const ToggleTree tree = AddToggleTree(root_, 150300, 200, u"Grid");
  auto toggle = Make(tree);
  ASSERT_EQ(toggle->SetChecked(1, 1), 0u);
  ASSERT_EQ(toggle->SetChecked(1, 0), 0u);
  EXPECT_TRUE(owner_.heard.empty());
  auto* shadow = dynamic_cast<CWidgetEffectShadow*>(tree.box.button->GetEffectBehind(0));
  ASSERT_EQ(toggle->SetChecked(0, 0), 0u);
  // The raised look: the shadow lies 2 pixels off with radius 3, against no offset and radius 1
  // when checked.
  EXPECT_EQ(shadow->GetOffset(), (IPoint{2, 2}));
  EXPECT_EQ(shadow->GetRadius(), 3.0f);
  EXPECT_EQ(toggle->GetBox()->GetState(), 0u);
  struct Case {
    float in;
    uint32_t checked;
  };
  // Any value other than zero checks the toggle, so 0.5 and -2 both read back as 1, and -0.0
  // counts as zero. The cases alternate so that each one has to change the state left by the one
  // before.
  const Case cases[] = {{0.5f, 1}, {0.0f, 0}, {-2.0f, 1}, {-0.0f, 0}, {1.0f, 1}};
  for (const Case& c : cases) {
    float value = c.in;
    EXPECT_EQ(toggle->HandleMessage(kValue, 0, reinterpret_cast<uintptr_t>(&value), 1), 0);
    EXPECT_EQ(toggle->IsChecked(), c.checked) << c.in;
    // Starts at a value the toggle does not answer with, so a read that writes nothing fails the
    // comparison.
    float read = -1.0f;
    EXPECT_EQ(toggle->HandleMessage(kValue, 0, reinterpret_cast<uintptr_t>(&read), 0), 0);
    EXPECT_EQ(read, c.checked != 0 ? 1.0f : 0.0f);
  }
  EXPECT_TRUE(owner_.heard.empty());
  // Not a number: refused, the state stays.
  float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(toggle->HandleMessage(kValue, 0, reinterpret_cast<uintptr_t>(&nan), 1), 6);
  EXPECT_EQ(toggle->IsChecked(), 1u);
}

TEST_F(Toggles, LabelsFitWithTheirMarginsAndSides) {
  // The string under the control's id replaces the label's own text during Attach, so it has to be
  // in place before Make.
  UseStrings("150300 \"GridToggle\" \"Show the grid over the painting\"\n");
  const ToggleTree tree = AddToggleTree(root_, 150300, 400, u"resource text");
  auto toggle = Make(tree);
  gCString text;
  tree.label->GetText(text);
  EXPECT_EQ(text, gCString(u"Show the grid over the painting"));
  // It fits at 14 points in 400 - 44: right-aligned, 34 from the right edge.
  EXPECT_EQ(tree.label->GetPointSize(), 14.0f);
  EXPECT_EQ(tree.label->GetPosition().x, 400 - 34 - tree.label->GetWidth());
  const int32_t wide = tree.label->GetWidth();
  // A label that fits the width less 44 but not less 54 shrinks only through SetLabel.
  toggle.reset();
  // The toggle is dropped first because it still points at this widget, and the next tree uses the
  // same id.
  ASSERT_EQ(root_->DeleteChild(tree.widget, 0), 0u);
  // With 50 pixels to spare, Attach has wide + 50 - 44 = wide + 6 to fill and keeps 14 points,
  // while SetLabel has wide + 50 - 54 = wide - 4 and must shrink the same text.
  const int32_t width = wide + 50;
  const ToggleTree narrow = AddToggleTree(root_, 150300, width, u"x");
  auto second = Make(narrow);
  EXPECT_EQ(narrow.label->GetPointSize(), 14.0f);
  ASSERT_EQ(second->SetLabel(gCString(u"Show the grid over the painting"), 0, -1), 0u);
  EXPECT_LT(narrow.label->GetPointSize(), 14.0f);
  EXPECT_EQ(second->GetLabelSide(), 1u);
  ASSERT_EQ(second->SetLabelSide(0), 0u);
  EXPECT_EQ(narrow.label->GetPosition().x, 34);
  // The last argument, -1, keeps the side chosen before, so the new text stays on the left at 34.
  ASSERT_EQ(second->SetLabel(gCString(u"Short"), 0, -1), 0u);
  EXPECT_EQ(second->GetLabelSide(), 0u);
  EXPECT_EQ(narrow.label->GetPosition().x, 34);
  // Another side value is kept and moves nothing.
  const int32_t x = narrow.label->GetPosition().x;
  ASSERT_EQ(second->SetLabelSide(7), 0u);
  EXPECT_EQ(second->GetLabelSide(), 7u);
  EXPECT_EQ(narrow.label->GetPosition().x, x);
}

TEST_F(Toggles, AFarTooLongLabelStopsAt9PointsAndTheLanguageNudge) {
  UseStrings("294 \"CaptionOffset\" \"3\"\n");
  const ToggleTree tree =
      AddToggleTree(root_, 150300, 120, u"A label much too long for so small a toggle control");
  auto toggle = Make(tree);
  EXPECT_EQ(tree.label->GetPointSize(), 9.0f);
  // Placed by its size after the nudge: 9 points sit at y 11.
  EXPECT_EQ(tree.label->GetPosition().y, 11);
  toggle.reset();
  ASSERT_EQ(root_->DeleteChild(tree.widget, 0), 0u);
  const ToggleTree fits = AddToggleTree(root_, 150300, 300, u"Snap");
  auto second = Make(fits);
  // A label with room to spare only gets the nudge of 3 added to its y of 6, unlike the shrunken
  // one above.
  EXPECT_EQ(fits.label->GetPosition().y, 6 + 3);
}

// The widget has no box and no label, so this also shows that clicks, values and dimming do not
// depend on them.
TEST_F(Toggles, EnablingDimsOnceAndWithoutPartsItStillToggles) {
  auto* bare = AddWidget(root_, 150310, 10, 60, 100, 30);
  bare->SetEventMask(widget_event::kLeftButton, 1);
  auto toggle = std::make_unique<CKV4ToggleControl>();
  toggle->SetWidget(bare);
  toggle->SetOwner(&owner_);
  ASSERT_EQ(toggle->Attach(0), 0u);
  EXPECT_EQ(toggle->GetBox(), nullptr);
  PressAt(50, 70, 2);
  EXPECT_EQ(toggle->IsChecked(), 1u);
  EXPECT_EQ(Values(), (std::vector<float>{1.0f}));
  ASSERT_EQ(toggle->SetEnabled(0, 1, 1), 0u);
  EXPECT_EQ(bare->GetOpacity(), 128u);
  EXPECT_EQ(bare->IsActive(), 0u);
  // An opacity that neither state uses marks the widget: a second disable must leave the 200
  // alone, and enabling then sets 255 rather than bringing back an earlier value.
  bare->SetOpacity(200, 0);
  ASSERT_EQ(toggle->SetEnabled(0, 1, 1), 0u);
  EXPECT_EQ(bare->GetOpacity(), 200u);
  ASSERT_EQ(toggle->SetEnabled(1, 0, 0), 0u);
  EXPECT_EQ(bare->GetOpacity(), 255u);
  EXPECT_EQ(toggle->IsChecked(), 1u);
}

class TextEdits : public ControlWorld {
 protected:
  struct EditTree {
    CImWidget* widget = nullptr;
    CTxEdWidget* field = nullptr;
  };
  // The field sits 4 pixels in from the sides and 2 from the top and bottom, and is fully set up
  // before it joins the widget, since Attach looks it up by its id.
  EditTree AddEdit(uint32_t id, int32_t y, int32_t w, int32_t h) {
    EditTree tree;
    tree.widget = AddWidget<CImWidget>(root_, id, 10, y, w, h);
    tree.field = new CTxEdWidget();
    tree.field->SetId(CKV3TextEdit::kFieldId);
    EXPECT_EQ(tree.field->SetPosition(4, 2, 0), 0u);
    EXPECT_EQ(tree.field->SetSize(w - 8, h - 4, 0), 0u);
    EXPECT_EQ(tree.field->SetFontName(gCString(u"DejaVu Sans"), 0, 0), 0u);
    EXPECT_EQ(tree.field->SetPixelSize(14, 0, 0), 0u);
    tree.field->SetVisible(1, 0);
    EXPECT_EQ(tree.field->SetText(gCString(u"Oil pastel"), 1, 0), 0u);
    EXPECT_EQ(tree.widget->AddChild(tree.field, 0), 0u);
    return tree;
  }
  std::unique_ptr<CKV3TextEdit> Make(const EditTree& tree) {
    auto edit = std::make_unique<CKV3TextEdit>();
    edit->SetWidget(tree.widget);
    edit->SetOwner(&owner_);
    edit->SetControlId(tree.widget->GetId());
    EXPECT_EQ(edit->Attach(0), 0u);
    return edit;
  }
};

// The height picks the skin: 24 takes the first colour and 30 the second. Edits of one size share
// a single image, pooled under a name made of the class and the size, so changing that image for
// one edit would change the other.
TEST_F(TextEdits, SkinsBySizeSharedAndTheFieldsText) {
  PoolSkin(pools_, 130504, 0xFFE8E4DCu);
  PoolSkin(pools_, 130503, 0xFFDCD8D0u, 30, 30);
  const EditTree a = AddEdit(701, 10, 120, 24);
  const EditTree b = AddEdit(702, 40, 120, 24);
  const EditTree c = AddEdit(703, 70, 120, 30);
  const EditTree odd = AddEdit(704, 110, 120, 27);
  auto ea = Make(a);
  auto eb = Make(b);
  auto ec = Make(c);
  auto eo = Make(odd);
  EXPECT_EQ(a.widget->GetImage(), b.widget->GetImage());
  EXPECT_EQ(a.widget->GetImage()->Name(), gCString(u"CKV3TextEdit_120x24"));
  EXPECT_EQ(ImagePixel(a.widget, 60, 12), 0xFFE8E4DCu);
  EXPECT_EQ(ImagePixel(c.widget, 60, 15), 0xFFDCD8D0u);
  // 27 high keeps the widget's own image.
  EXPECT_EQ(pools_[1].FindByName(gCString(u"CKV3TextEdit_120x27")), nullptr);
  gCString text;
  EXPECT_EQ(ea->GetText(text), gCString(u"Oil pastel"));
  // The field's text colour.
  uint32_t colour = 0;
  EXPECT_EQ(a.field->GetColour(colour), 0xFF202020u);
}

TEST_F(TextEdits, DisablingDimsTo128AndTakesNoEvents) {
  const EditTree tree = AddEdit(701, 10, 120, 24);
  auto edit = Make(tree);
  ASSERT_EQ(edit->SetEnabled(0, 1, 0), 0u);
  EXPECT_EQ(tree.widget->GetOpacity(), 128u);
  EXPECT_EQ(edit->IsEnabled(), 0u);
  // An inactive widget is passed over by the hit test.
  CWidget* hit = root_->FindWidgetAt({30, 20});
  EXPECT_NE(hit, tree.widget);
  EXPECT_NE(hit, tree.field);
  ASSERT_EQ(edit->SetEnabled(1, 1, 0), 0u);
  EXPECT_EQ(tree.widget->GetOpacity(), 255u);
  EXPECT_EQ(edit->IsEnabled(), 1u);
  // Without a field the text is empty.
  auto* bare = AddWidget<CImWidget>(root_, 705, 10, 150, 60, 24);
  CKV3TextEdit empty;
  empty.SetWidget(bare);
  ASSERT_EQ(empty.Attach(0), 0u);
  // Begins with text so that the check fails if GetText leaves its argument as it was.
  gCString text(u"left over");
  EXPECT_TRUE(empty.GetText(text).IsEmpty());
}

}  // namespace
}  // namespace controltest
