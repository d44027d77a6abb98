// The colour panes as they draw from the packed resources: the precise colour pane in each of
// its seven modes, its floating form, the floating colour picker and the custom colour frame,
// compared with reviewed pictures.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "PickerPackedWorld.h"
#include "framework/image/CImage.h"
#include "framework/widgets/xform/CXFormWidget.h"
#include "support/GoldenImage.h"
#include "ui/data/CKV3PanelStateManager.h"
#include "ui/data/UiDataManagers.h"
#include "ui/panes/CKV2CustomColour.h"
#include "ui/panes/CKV3FloatingColourPicker.h"
#include "ui/panes/CKV3FloatingPreciseColourPane.h"
#include "ui/panes/CKV3PreciseColourPane.h"

namespace pickergolden {

using PickerGoldens = pickerworld::PackedPickers;

TEST_F(PickerGoldens, PreciseColourPaneInEveryMode) {
  Grow(kWidth, 600);
  for (uint32_t mode = 0; mode < 7; ++mode) {
    SCOPED_TRACE(mode);
    CKV3PreciseColourPane pane;
    pane.destroyWhenClosed = 0;
    ASSERT_EQ(pane.Create(nullptr, root_, 0), 0u);
    ASSERT_EQ(pane.Open(0, 1, reinterpret_cast<uint64_t>(&colour_), nullptr), 0u);
    Place(pane, 320, 300);
    ASSERT_EQ(pane.SetMode(mode), 0u);
    const std::string file = "precise-mode-" + std::to_string(mode) + ".png";
    EXPECT_TRUE(Matches(file.c_str()));
    (void)pane.Close(0, 0, 0);
  }
}

TEST_F(PickerGoldens, FloatingPreciseColourPane) {
  Grow(kWidth, 600);
  CKV3FloatingPreciseColourPane pane;
  ASSERT_EQ(pane.Create(nullptr, root_, 0), 0u);
  ASSERT_EQ(pane.Open(0, 1, reinterpret_cast<uint64_t>(&colour_), nullptr), 0u);
  Place(pane, 320, 300);
  // Both lines of the title inside the pane, not cut at its bottom edge.
  CWidget* content = pane.GetContentWidget();
  const CWidget* title = content->FindChildById(floating_precise_ids::kTitle);
  ASSERT_NE(title, nullptr);
  EXPECT_LE(title->GetPosition().y + title->GetHeight(), content->GetHeight());
  EXPECT_LE(content->GetPosition().y + content->GetHeight(), pane.GetRootWidget()->GetHeight());
  EXPECT_TRUE(Matches("floating-precise.png"));
  (void)pane.Close(0, 0, 0);
}

TEST_F(PickerGoldens, FloatingColourPicker) {
  CKV3FloatingColourPicker picker;
  ASSERT_EQ(picker.Create(nullptr, root_, 0), 0u);
  // As during the press: opened on the colour, the diamond and pointers drawn, shown.
  ASSERT_EQ(picker.OnOpening(0, 0, reinterpret_cast<uint64_t>(&colour_)), 0u);
  picker.PlaceIndicators();
  picker.GetTransformWidget()->SetVisible(1, 0);
  Place(picker, 320, 200);
  EXPECT_TRUE(Matches("floating-picker.png"));
}

TEST_F(PickerGoldens, CustomColourFrame) {
  CKV2CustomColour frame;
  ASSERT_EQ(frame.Create(nullptr, root_, 0), 0u);
  ASSERT_EQ(frame.Open(0, 1, 0, nullptr), 0u);
  EXPECT_TRUE(Matches("custom-colour.png"));
  (void)frame.Close(0, 0, 0);
}

}  // namespace pickergolden
