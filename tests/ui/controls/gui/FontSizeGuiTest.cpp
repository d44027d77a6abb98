// The font size control over the program's own packed tree in a real window: a press on its
// field, a size typed on the keyboard through the X test extension and Enter; then Escape
// puts the shown size back. The owner hears the committed size only.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "PackedGuiWorld.h"
#include "ui/controls/CKV3FontSize.h"

namespace fontsizegui {
namespace {

class SizeOwner : public gCCmdTarget {
 public:
  int64_t HandleMessage(uint32_t id, uint64_t, uint64_t b, int32_t) override {
    if (id == control_msg::kValueChanged && b != 0) sizes.push_back(*reinterpret_cast<float*>(b));
    return 0;
  }
  std::vector<float> sizes;
};

class FontSizeGui : public controlgui::PackedGuiWorld {
 protected:
  void DropControls() override { control_.reset(); }
  std::u16string Shown() {
    gCString text;
    return control_->Field()->GetText(text).Text();
  }
  SizeOwner owner_;
  std::unique_ptr<CKV3FontSize> control_;
};

TEST_F(FontSizeGui, ASizeTypedOnTheKeyboardIsCommittedByEnterAndEscapeRestores) {
  CWidget* widget = CWidget::Create(130560, nullptr, nullptr);
  ASSERT_NE(widget, nullptr);
  ASSERT_EQ(root_->AddChild(widget, 0), 0u);
  ASSERT_EQ(widget->SetPosition(20, 20, 0), 0u);
  control_ = std::make_unique<CKV3FontSize>();
  control_->SetWidget(widget);
  control_->SetOwner(&owner_);
  control_->SetControlId(130560);
  ASSERT_EQ(control_->Attach(0), 0u);
  control_->SetValue(12.0f, 0);
  ShowWindow();
  IPoint field{10, 8};
  control_->Field()->LocalToWindow(field);
  for (const char* keys : {"14", "30"}) {
    x_.MoveTo(field.x, field.y);
    ASSERT_TRUE(PumpUntil([&] {
      IPoint p;
      app_->GetPointerPosition(p);
      return p == field;
    }));
    x_.Button(1, true);
    x_.Button(1, false);
    ASSERT_TRUE(PumpUntil([&] { return control_->IsEditing(); })) << "no edit mode";
    // The press selected the whole text: the typed digits replace it.
    for (const char* k = keys; *k != '\0'; ++k) {
      const char digit[2] = {*k, '\0'};
      Tap(digit);
    }
    ASSERT_TRUE(PumpUntil([&] { return Shown() == std::u16string(keys, keys + 2); }))
        << "the keys never arrived";
    Tap(keys[0] == '1' ? "Return" : "Escape");
    ASSERT_TRUE(PumpUntil([&] { return !control_->IsEditing(); })) << "the edit never ended";
  }
  EXPECT_EQ(owner_.sizes, (std::vector<float>{14.0f}));
  EXPECT_EQ(Shown(), u"14");
  EXPECT_EQ(CBackdrop::GetCaptureDepth(), 0);
}

}  // namespace
}  // namespace fontsizegui
