// Controls over widget trees written as the resource packer's JSON and packed by its own
// parser, as panes will load them: event bits, decorations that take no pointer, the highlight
// as a front gradient record, the caption and the toggle's parts found by id.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ControlTestSupport.h"
#include "ControlTrees.h"
#include "framework/shell/ResourceIndex.h"
#include "framework/shell/ResourceWriter.h"
#include "tools/respack/Manifest.h"
#include "tools/respack/WidgetSource.h"
#include "ui/controls/CKV3PushButton.h"
#include "ui/controls/CKV4ToggleControl.h"
#include "ui/controls/ControlMessages.h"

namespace controltest {
namespace {

using namespace control_msg;

// A push button 120 x 30: the skin widget taking the left button, its highlight a white front
// gradient, a caption and an icon that take no pointer.
const char kPushButtonTree[] = R"({"kind":"imwg","id":123031,"name":"ok button","chunks":[
  {"tag":"vsbl","u32":1},{"tag":"lbdn","u32":1},{"tag":"xpos","f32":20},{"tag":"ypos","f32":20},
  {"tag":"xsiz","f32":120},{"tag":"ysiz","f32":30},
  {"tag":"grdf","effect":{"index":0,"angle":0,"blend":27,"type":1,"centreX":0.5,"centreY":0.5,
    "points":[{"colour":"0xFFFFFFFF","location":0},{"colour":"0xFFFFFFFF","location":1}],
    "opacity":255,"list":1}},
  {"tag":"hier","children":[
    {"kind":"txwg","id":130301,"name":"ok caption","chunks":[{"tag":"vsbl","u32":1},
      {"tag":"actv","u32":0},{"tag":"font","text":"DejaVu Sans"},{"tag":"fsiz","f32":14},
      {"tag":"txsz","i32":1},{"tag":"colr","u32":"0xFF101010"},{"tag":"text","text":"OK"},
      {"tag":"xpos","f32":10},{"tag":"ypos","f32":4}]},
    {"kind":"mkwg","id":130303,"name":"ok icon","chunks":[{"tag":"vsbl","u32":1},
      {"tag":"actv","u32":0},{"tag":"xsiz","f32":16},{"tag":"ysiz","f32":16}]}]}]})";

// A toggle 240 x 30 with its label and its box, whose mark sits inside.
const char kToggleTree[] = R"({"kind":"cowg","id":151410,"name":"grid toggle","chunks":[
  {"tag":"vsbl","u32":1},{"tag":"lbdn","u32":1},{"tag":"colr","u32":"0xFFD8DCE2"},
  {"tag":"xpos","f32":20},{"tag":"ypos","f32":80},{"tag":"xsiz","f32":240},{"tag":"ysiz","f32":30},
  {"tag":"hier","children":[
    {"kind":"txwg","id":150301,"name":"grid label","chunks":[{"tag":"vsbl","u32":1},
      {"tag":"actv","u32":0},{"tag":"font","text":"DejaVu Sans"},{"tag":"fsiz","f32":14},
      {"tag":"txsz","i32":1},{"tag":"text","text":"Show grid"},{"tag":"ypos","f32":6}]},
    {"kind":"imwg","id":150302,"name":"grid box","chunks":[{"tag":"vsbl","u32":1},
      {"tag":"lbdn","u32":1},{"tag":"xpos","f32":4},{"tag":"ypos","f32":4},
      {"tag":"xsiz","f32":22},{"tag":"ysiz","f32":22},
      {"tag":"hier","children":[
        {"kind":"mkwg","id":130303,"name":"grid mark","chunks":[{"tag":"vsbl","u32":1},
          {"tag":"actv","u32":0},{"tag":"xpos","f32":3},{"tag":"ypos","f32":3},
          {"tag":"xsiz","f32":16},{"tag":"ysiz","f32":16}]}]}]}]}]})";

class PackedTrees : public ControlWorld {
 protected:
  void SetUp() override {
    ControlWorld::SetUp();
    Manifest manifest;
    manifest.version = 3;
    std::string error;
    ASSERT_TRUE(ParseWidgetSource("push button", kPushButtonTree, &manifest.blocks, &error))
        << error;
    ASSERT_TRUE(ParseWidgetSource("toggle", kToggleTree, &manifest.blocks, &error)) << error;
    ASSERT_TRUE(CheckWidgetBlocks(manifest.blocks, &error)) << error;
    ASSERT_EQ(WriteManifest(manifest, &file_), 0u);
    ASSERT_EQ(LoadResourceIndex(&index_, &file_), 0u);
    AppResourceSet set = GetAppResources();
    set.systemFile = &file_;
    set.systemIndex = &index_;
    SetAppResources(&set);
    PoolSkin(pools_, 130003, 0xFFE0E0DCu, 30, 30);
    PoolMarks(pools_, 150305, 2, 16, 16);
  }
  gCMemFile file_;
  ResourceIndex index_;
};

TEST_F(PackedTrees, APushButtonOverAPackedTreeClicks) {
  CImWidget* widget = CImWidget::Create(123031, nullptr, nullptr);
  ASSERT_NE(widget, nullptr);
  ASSERT_EQ(root_->AddChild(widget, 0), 0u);
  CKV3PushButton button;
  button.SetWidget(widget);
  button.SetOwner(&owner_);
  button.SetControlId(123031);
  ASSERT_EQ(button.Attach(0), 0u);
  ASSERT_NE(button.GetHighlight(), nullptr);
  // 30 high: the caption 3 lower than its resource put it; the skin for the size.
  EXPECT_EQ(widget->FindChildById(130301)->GetPosition().y, 7);
  EXPECT_EQ(ImagePixel(widget, 60, 15), 0xFFE0E0DCu);
  EXPECT_EQ(widget->FindChildById(130303)->IsVisible(), 0u);
  PressAt(80, 35, 2);
  EXPECT_EQ(owner_.PressIds(), (std::vector<uint32_t>{kPress, kClick}));
  ASSERT_EQ(root_->DeleteChild(widget, 0), 0u);
}

TEST_F(PackedTrees, AToggleOverAPackedTreeFlipsFromItsBoxAndItsLabel) {
  CCoWidget* widget = CCoWidget::Create(151410, nullptr, nullptr);
  ASSERT_NE(widget, nullptr);
  ASSERT_EQ(root_->AddChild(widget, 0), 0u);
  CKV4ToggleControl toggle;
  toggle.SetWidget(widget);
  toggle.SetOwner(&owner_);
  toggle.SetControlId(151410);
  ASSERT_EQ(toggle.Attach(0), 0u);
  ASSERT_NE(toggle.GetBox(), nullptr);
  auto* mark = dynamic_cast<CMaskWidget*>(widget->FindChildById(130303));
  ASSERT_NE(mark, nullptr);
  EXPECT_EQ(mark->IsVisible(), 1u);
  PressAt(35, 95, 2);   // the box
  PressAt(200, 95, 2);  // the label's side
  PressAt(35, 95, 2);
  std::vector<float> values;
  for (const auto& h : owner_.heard)
    if (h.id == kValueChanged) values.push_back(h.value);
  EXPECT_EQ(values, (std::vector<float>{1.0f, 0.0f, 1.0f}));
  EXPECT_EQ(toggle.IsChecked(), 1u);
  EXPECT_EQ(mark->GetFrame(), 1);
  ASSERT_EQ(root_->DeleteChild(widget, 0), 0u);
}

}  // namespace
}  // namespace controltest
