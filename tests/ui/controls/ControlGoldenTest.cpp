// The controls as they draw with the program's own skins, compared with reviewed pictures:
// push buttons of every skin size at rest, hovered, pressed, disabled and tinted; text edits;
// toggles checked and unchecked with short and long labels.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ControlTrees.h"
#include "PackedWorld.h"
#include "framework/image/ops/NineSlice.h"
#include "framework/textwidgets/CTxEdWidget.h"
#include "framework/widgets/effects/CWidgetEffectShadow.h"
#include "support/GoldenImage.h"
#include "ui/controls/CKV3PushButton.h"
#include "ui/controls/CKV3TextEdit.h"
#include "ui/controls/CKV4ToggleControl.h"

namespace controltest {
namespace {

// Draws controls from the packed resources into the test window and compares the window's pixels
// with a stored picture. A test builds its widgets, attaches the controls, puts them into their
// looks and calls Matches once at the end.
class ControlGoldens : public PackedControlResources {
 protected:
  void SetUp() override {
    PackedControlResources::SetUp();
    root_->SetBackgroundColour(0xFFB8BCC4u);
    root_->SetReady();
  }
  // The window image as it is drawn now.
  ::testing::AssertionResult Matches(const char* file, int32_t width, int32_t height) {
    // Marks the whole window as changed, so the picture does not depend on what was drawn before.
    root_->Invalidate(0);
    if (root_->RenderInvalidArea() != 0) return ::testing::AssertionFailure() << "not drawn";
    root_->ClearInvalidRegion();
    plat::PixelView view;
    if (!root_->GetWindowImage(view)) return ::testing::AssertionFailure() << "no image";
    // Takes the top left part of the window. The copy below has no bounds check, so width and
    // height must not exceed the window.
    CImage shot(width, height);
    auto* out = reinterpret_cast<uint32_t*>(shot.GetPixels());
    // The image gives its stride in bytes, and four bytes make a pixel; the view's stride is used
    // as a count of pixels directly.
    const int64_t stride = shot.GetStride() / 4;
    for (int32_t y = 0; y < height; ++y)
      for (int32_t x = 0; x < width; ++x) out[y * stride + x] = view.pixels[y * view.stride + x];
    return golden::MatchesGolden(shot, std::string(testpaths::kGoldenDir) + "/" + file);
  }
  // The caption is placed before Attach and the tint is set after it. Passing alternate picks the
  // other skin, which the second row of height 40 shows beside the usual one.
  std::unique_ptr<CKV3PushButton> Button(const ButtonTree& tree, const char16_t* caption,
                                         bool alternate = false) {
    auto button = std::make_unique<CKV3PushButton>();
    button->SetWidget(tree.button);
    button->SetControlId(tree.button->GetId());
    button->SetAlternateSkin(alternate ? 1 : 0);
    // The caption centred across, in the middle of the height, as the widget resources place it.
    if (tree.caption != nullptr) {
      EXPECT_EQ(tree.caption->SetText(gCString(caption), 1, 0), 0u);
      tree.caption->GetLayout()->centreX = 1;
      // A caption 18 high lands at 3 in a button of 24 and at 21 in one of 60.
      EXPECT_EQ(tree.caption->SetY((tree.button->GetHeight() - 18) / 2, 0), 0u);
      EXPECT_EQ(tree.caption->UpdateLayout(0), 0u);
    }
    EXPECT_EQ(button->Attach(0), 0u);
    // Panes tint their controls with the interface tint.
    const uint32_t tint = kDefaultInterfaceTint;
    EXPECT_EQ(button->SetColour(&tint), 0u);
    return button;
  }
  // Keeps the controls alive until the picture is taken; a control that ended with its loop pass
  // would not be there when the window is drawn.
  std::vector<std::unique_ptr<CKV2Control>> controls_;
};

// Rows by skin; columns at rest, hovered, pressed, disabled, grey tint, colour tint.
TEST_F(ControlGoldens, PushButtonsOfEverySizeAndLook) {
  const struct {
    int32_t w, h;
    bool alternate;
  } rows[] = {{96, 24, false}, {96, 30, false}, {96, 40, false},
              {96, 40, true},  {96, 50, false}, {96, 60, false}};
  int32_t y = 4;
  for (const auto& r : rows) {
    // Columns start at 4 and lie 102 apart, so the last begins at 514 and ends at 610, inside the
    // picture's width of 616. The ids 900 to 905 come back in each row, which is no trouble
    // because a control gets its widget by pointer.
    for (int32_t column = 0; column < 6; ++column) {
      const uint32_t id = 900 + static_cast<uint32_t>(column);
      const ButtonTree tree = AddButtonTree(root_, id, 4 + column * 102, y, r.w, r.h);
      auto button = Button(tree, u"Apply", r.alternate);
      switch (column) {
        // Set directly, since no heartbeat runs here that would raise the highlight for a pointer.
        case 1:  // hovered: the highlight risen to 180
          (void)button->GetHighlight()->SetOpacity(180, 0);
          break;
        case 2:
          (void)button->SetPressed(1, 1, 0);
          break;
        case 3:
          (void)button->SetEnabled(0, 1, 0);
          break;
        // The pressed look is fixed after the tint, because the highlight rests at opacity 0 and
        // would hide the difference. The three equal parts of 707070 make this the grey case.
        case 4: {
          const uint32_t grey = 0xFF707070u;
          (void)button->SetColour(&grey);
          (void)button->SetPressed(1, 1, 0);
          break;
        }
        case 5: {
          const uint32_t blue = 0xFF4080E0u;
          (void)button->SetColour(&blue);
          (void)button->SetPressed(1, 1, 0);
          break;
        }
        default:
          break;
      }
      controls_.push_back(std::move(button));
    }
    // The six rows start at 4, 32, 66, 110, 154 and 208, which leaves y at 272 for the tall
    // button. With its 72 and a margin of 4 the picture is 348 high.
    y += r.h + 4;
  }
  // The skin of buttons taller than wide.
  const ButtonTree tall = AddButtonTree(root_, 920, 4, y, 30, 72, u"");
  controls_.push_back(Button(tall, u""));
  EXPECT_TRUE(Matches("pushbuttons.png", 616, y + 76));
}

TEST_F(ControlGoldens, TextEditsAndToggles) {
  int32_t y = 6;
  for (const int32_t height : {24, 30}) {
    // The ids become 974 and 980, clear of the toggles' 960 to 963.
    auto* widget =
        AddWidget<CImWidget>(root_, 950 + static_cast<uint32_t>(height), 6, y, 180, height);
    // The field is complete, with its id, font and text, before the control is attached to the
    // widget around it. Its 18 pixels are centred: y is 3 in the edit of 24 and 6 in that of 30.
    auto* field = new CTxEdWidget();
    field->SetId(CKV3TextEdit::kFieldId);
    EXPECT_EQ(field->SetPosition(6, (height - 18) / 2, 0), 0u);
    EXPECT_EQ(field->SetSize(168, 18, 0), 0u);
    EXPECT_EQ(field->SetFontName(gCString(u"DejaVu Sans"), 0, 0), 0u);
    EXPECT_EQ(field->SetPixelSize(14, 0, 0), 0u);
    field->SetVisible(1, 0);
    EXPECT_EQ(field->SetText(gCString(u"Wet oil on linen"), 1, 0), 0u);
    EXPECT_EQ(widget->AddChild(field, 0), 0u);
    auto edit = std::make_unique<CKV3TextEdit>();
    edit->SetWidget(widget);
    EXPECT_EQ(edit->Attach(0), 0u);
    controls_.push_back(std::move(edit));
    y += height + 8;
  }
  // Each label appears unchecked and then checked, so a pair differs in the mark alone. The long
  // label also uses the other side value.
  const struct {
    const char16_t* label;
    uint32_t checked;
    uint32_t side;
  } toggles[] = {{u"Snap", 0, 0},
                 {u"Snap", 1, 0},
                 {u"Keep the proportions of width and height", 0, 1},
                 {u"Keep the proportions of width and height", 1, 1}};
  uint32_t id = 960;
  for (const auto& t : toggles) {
    auto* widget = AddWidget<CCoWidget>(root_, id++, 6, y, 300, 30);
    EXPECT_EQ(static_cast<CCoWidget*>(widget)->SetColour(0xFFD8DCE2u, 0), 0u);
    widget->SetEventMask(widget_event::kLeftButton, 1);
    AddLabel(widget, CKV4ToggleControl::kLabelId, 34, 6, 14.0f, t.label);
    const ButtonTree box = AddButtonTree(widget, CKV4ToggleControl::kBoxId, 4, 4, 22, 22, u"");
    (void)box.caption->DetachFromParent(0);
    delete box.caption;
    auto* shadow = new CWidgetEffectShadow();
    EXPECT_EQ(box.button->SetEffectBehind(shadow, 0, 0), 0u);
    (void)box.icon->SetPosition(3, 3, 0);
    // The box's own picture, as its widget resource gives it: the small skin kept square.
    auto* face = new CImage(22, 22);
    // Nine-slice scaling fits the skin to 22 x 22 without stretching its corners as a plain resize
    // would.
    ASSERT_EQ(ResampleImageNineSlice(face, CImage::Get(130001, nullptr, nullptr), false), 0u);
    ASSERT_EQ(box.button->SetImage(face, 0, 0), 0u);
    auto toggle = std::make_unique<CKV4ToggleControl>();
    toggle->SetWidget(widget);
    toggle->SetControlId(widget->GetId());
    EXPECT_EQ(toggle->Attach(0), 0u);
    EXPECT_EQ(toggle->SetLabel(gCString(t.label), 0, static_cast<int32_t>(t.side)), 0u);
    const uint32_t tint = kDefaultInterfaceTint;
    EXPECT_EQ(toggle->SetColour(&tint), 0u);
    EXPECT_EQ(toggle->SetChecked(t.checked, 0), 0u);
    controls_.push_back(std::move(toggle));
    y += 36;
  }
  // The edits leave y at 76, and four toggles of 36 bring it to 220. The width of 312 is the
  // toggle's 300 with 6 on either side.
  EXPECT_TRUE(Matches("edits-and-toggles.png", 312, y));
}

}  // namespace
}  // namespace controltest
