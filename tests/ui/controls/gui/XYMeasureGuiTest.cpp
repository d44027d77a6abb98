// The XY measure over the program's own packed tree in a real window: a width typed on the
// keyboard through the X test extension, Tab to the height, a height and Enter, then a press on
// the print tab; the owner hears each size as it is taken and the page slides in.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "PackedGuiWorld.h"
#include "ui/controls/CKV2Button.h"
#include "ui/controls/CKV4TabControl.h"
#include "ui/controls/CKV4XYMeasure.h"

namespace xymeasuregui {
namespace {

class SizeOwner : public gCCmdTarget {
 public:
  int64_t HandleMessage(uint32_t id, uint64_t, uint64_t b, int32_t) override {
    if (id == CKV4XYMeasure::kSizeChanged && b != 0) {
      const auto* pair = reinterpret_cast<const int32_t*>(b);
      sizes.push_back({pair[0], pair[1]});
    }
    return 0;
  }
  std::vector<IPoint> sizes;
};

class XYMeasureGui : public controlgui::PackedGuiWorld {
 protected:
  void DropControls() override { control_.reset(); }
  std::u16string Shown(uint32_t fieldId) {
    gCString text;
    control_->FieldEdit(fieldId)->GetText(text);
    return text.Text();
  }
  SizeOwner owner_;
  std::unique_ptr<CKV4XYMeasure> control_;
};

TEST_F(XYMeasureGui, AWidthTabAHeightAndThePrintTab) {
  CWidget* widget = CWidget::Create(150700, nullptr, nullptr);
  ASSERT_NE(widget, nullptr);
  ASSERT_EQ(root_->AddChild(widget, 0), 0u);
  ASSERT_EQ(widget->SetPosition(20, 20, 0), 0u);
  control_ = std::make_unique<CKV4XYMeasure>();
  control_->SetWidget(widget);
  control_->SetOwner(&owner_);
  control_->SetControlId(150700);
  CKV4XYMeasureSetup setup;
  setup.width = 1000;
  setup.height = 500;
  setup.resolution = 72.0f;
  setup.proportionsOn = 0;
  ASSERT_EQ(control_->Attach(&setup), 0u);
  owner_.sizes.clear();
  ShowWindow();
  CTxEdWidget* width = control_->FieldEdit(CKV4XYMeasure::kWidthPixels);
  CTxEdWidget* height = control_->FieldEdit(CKV4XYMeasure::kHeightPixels);
  ClickAt(width, {10, 8});
  ASSERT_TRUE(PumpUntil([&] { return width->HasFocus() != 0; })) << "the field took no focus";
  Type("800");
  ASSERT_TRUE(PumpUntil([&] { return Shown(CKV4XYMeasure::kWidthPixels) == u"800"; }))
      << "the keys never arrived";
  Tap("Tab");
  ASSERT_TRUE(PumpUntil([&] { return height->HasFocus() != 0; })) << "Tab moved nowhere";
  Type("300");
  ASSERT_TRUE(PumpUntil([&] { return Shown(CKV4XYMeasure::kHeightPixels) == u"300"; }));
  Tap("Return");
  ASSERT_TRUE(PumpUntil([&] { return height->HasFocus() == 0; }));
  ASSERT_GE(owner_.sizes.size(), 2u);
  EXPECT_EQ(owner_.sizes[0], (IPoint{800, 500}));
  EXPECT_EQ(owner_.sizes.back(), (IPoint{800, 300}));
  auto* tabs = dynamic_cast<CKV4TabControl*>(control_->FindField(CKV4XYMeasure::kTabWidget));
  ASSERT_NE(tabs, nullptr);
  CKV2Button* printTab = tabs->FindTab(1);
  ASSERT_NE(printTab, nullptr);
  CWidget* printTop = widget->FindChildById(CKV4XYMeasure::kPrintTop);
  CWidget* pixelTop = widget->FindChildById(CKV4XYMeasure::kPixelTop);
  ClickAt(printTab->GetWidget(), {20, 10});
  // The slide runs its ticks inside the press's handling: it has ended when the page is set.
  ASSERT_TRUE(PumpUntil([&] { return control_->GetPage() == 0; })) << "no slide";
  EXPECT_EQ(printTop->GetPosition().x, 0);
  EXPECT_EQ(pixelTop->GetPosition().x, -pixelTop->GetWidth());
  EXPECT_EQ(Shown(CKV4XYMeasure::kWidthLength), u"11.11");
  EXPECT_EQ(Shown(CKV4XYMeasure::kHeightLength), u"4.17");
}

}  // namespace
}  // namespace xymeasuregui
