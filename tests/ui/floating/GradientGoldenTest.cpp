// The gradient editor and the Photoshop gradient import pane as the window shows them, over
// the program's packed trees, skins and strings.
#include <gtest/gtest.h>

#include "GradientEditorWorld.h"

namespace gradedit {
namespace {

// Opens the gradient editor or the import pane in a fixed state and compares what it shows with a
// named picture. The editor tests share one helper, which builds a gradient of three colour points
// and two alpha points, so their pictures differ only by what is selected afterwards. The helper
// returns void because ASSERT macros need that, and the tests go on with the editor through
// editor_.
class GradientGoldenTest : public GradientEditorWorld {
 protected:
  void OpenThreeAndTwo() {
    CGradientDef source;
    ASSERT_EQ(source.ColourPoints().AddKey(OwnColour(0.0f, 0.85f, 0.2f, 0.1f)), 0u);
    ASSERT_EQ(source.ColourPoints().AddKey(OwnColour(0.45f, 0.95f, 0.8f, 0.2f)), 0u);
    ASSERT_EQ(source.ColourPoints().AddKey(OwnColour(1.0f, 0.1f, 0.3f, 0.7f)), 0u);
    ASSERT_EQ(source.AlphaPoints().AddKey(Opacity(0.0f, 1.0f)), 0u);
    ASSERT_EQ(source.AlphaPoints().AddKey(Opacity(1.0f, 0.2f)), 0u);
    ASSERT_NE(OpenEditor(&source), nullptr);
  }
};

TEST_F(GradientGoldenTest, TheEditorWithASelectedMidpoint) {
  OpenThreeAndTwo();
  CKV4GradientPoint* owner = ColourMarkerAt(2);
  // A point's link is its midpoint marker, which sits in the gap before the point: here the one
  // between 0.45 and 1.0.
  ASSERT_EQ(editor_->SelectPointControl(owner->GetLink(), 1), 0u);
  EXPECT_TRUE(Matches("gradient_editor_midpoint.png"));
}

TEST_F(GradientGoldenTest, TheColourAndAlphaPointPanels) {
  OpenThreeAndTwo();
  ASSERT_EQ(editor_->SelectPointControl(ColourMarkerAt(1), 1), 0u);
  EXPECT_TRUE(Matches("gradient_editor_colour_point.png"));
  ASSERT_EQ(editor_->SelectPointControl(AlphaMarkerAt(1), 1), 0u);
  EXPECT_TRUE(Matches("gradient_editor_alpha_point.png"));
}

TEST_F(GradientGoldenTest, TheImportListWithTwoRowsChecked) {
  GrdFile file(4);
  // The second of these names starts with "$$$", so the picture also covers a row that shows no
  // name.
  file.Gradient("Copper", 50000, 25000, 10000)
      .Gradient("$$$/Presets/Night", 2000, 4000, 20000)
      .Gradient("Meadow", 10000, 45000, 12000)
      .Gradient("Lilac", 40000, 30000, 52000);
  ASSERT_NE(OpenImport(file.Save(temp_.Path() + "/four.grd"), 0, &owner_), nullptr);
  importPane_->SetChecked(0, true);
  importPane_->SetChecked(2, true);
  // The checks change after the opening, so the tree is updated before the picture is compared.
  importPane_->GetRootWidget()->Update();
  EXPECT_TRUE(Matches("gradient_import_two_checked.png"));
}

}  // namespace
}  // namespace gradedit
