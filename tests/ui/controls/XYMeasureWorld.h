/*
 * Gives each test a control attached to a fresh widget tree, with fakes standing around it. Make
 * builds the pair and drops the sizes heard during Attach, so a test sees only what its own steps
 * cause. Commit then types into a field and moves the focus away, and the results are read from
 * the field texts, the widget texts and the owner's list. SetUp registers the fakes by address, so
 * they have to outlive the control, which TearDown destroys first.
 */
#pragma once
// The XY measure over the program's own tree and strings, with an owner that records each size
// it hears and answers the image queries, an engine that offers a painting's information and a
// tracing image, and a recording menu shower.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "PackedWorld.h"
#include "RowFakes.h"
#include "engine/layers/project/CProjectInfo.h"
#include "framework/core/gCCmdTarget.h"
#include "framework/image/CImage.h"
#include "framework/textwidgets/CTxEdWidget.h"
#include "framework/widgets/WidgetFactory.h"
#include "ui/controls/CKV4XYMeasure.h"

namespace controltest {
namespace xymeasure {

// Serves both as the id the tree is created from and as the control's id.
inline constexpr uint32_t kTree = 150700;

class SizeOwner : public gCCmdTarget {
 public:
  // The second parameter carries an address: a pair of int32 to read for a size change, or the
  // place to write the answer for a query. A zero address is ignored.
  int64_t HandleMessage(uint32_t id, uint64_t, uint64_t b, int32_t flag) override {
    if (id == CKV4XYMeasure::kSizeChanged && b != 0) {
      EXPECT_EQ(flag, 1);
      const auto* pair = reinterpret_cast<const int32_t*>(b);
      sizes.push_back({pair[0], pair[1]});
      // Runs after the size is stored, so a callback already finds it at the back of sizes.
      if (onSize) onSize();
    } else if (id == CKV4XYMeasure::kOwnerHasImage && b != 0) {
      *reinterpret_cast<uint32_t*>(b) = hasImage;
    } else if (id == CKV4XYMeasure::kOwnerImageSize && b != 0) {
      auto* pair = reinterpret_cast<int32_t*>(b);
      pair[0] = image.x;
      pair[1] = image.y;
    }
    return 0;
  }
  std::vector<IPoint> sizes;
  std::function<void()> onSize;
  uint32_t hasImage = 0;
  // Sent as it stands whenever the size is asked for, whatever hasImage says; a test with an image
  // sets both.
  IPoint image{-1, -1};
};

// The UI host as the XY measure uses it: the last unit, the commands with their parameters.
class XYHost : public RecordingUiHost {
 public:
  uint32_t HandleCommand(uint32_t id, void* parameters, gCCmdTarget* sender) override {
    commands.push_back(id);
    // Called while the command is still being handled, so a test can read or fill the parameters
    // before the control goes on.
    if (onCommand) onCommand(id, parameters, sender);
    return 0;
  }
  gCString GetCommandText(uint32_t id) override {
    return id == 0xB2DFA132u ? gCString(u"Manage Size Presets") : gCString();
  }
  uint32_t GetLastXYUnit() const override { return lastUnit; }
  void SetLastXYUnit(uint32_t unit) override { lastUnit = unit; }
  uint32_t lastUnit = 0;
  std::function<void(uint32_t, void*, gCCmdTarget*)> onCommand;
};

// Hands out addresses of its own members and keeps ownership. When it has nothing to offer it
// leaves the caller's pointer untouched and still returns 0.
class FakeEngine : public gCCmdTarget {
 public:
  int64_t HandleMessage(uint32_t id, uint64_t, uint64_t b, int32_t) override {
    if (id == CKV4XYMeasure::kEnginePaintingInfo && b != 0 && hasInfo) {
      *reinterpret_cast<CProjectInfo**>(b) = &info;
    } else if (id == CKV4XYMeasure::kEngineImage && b != 0 && image) {
      *reinterpret_cast<CImage**>(b) = image.get();
    }
    return 0;
  }
  bool hasInfo = true;
  CProjectInfo info;
  std::unique_ptr<CImage> image;
};

class XYWorld : public PackedControlResources {
 protected:
  void SetUp() override {
    PackedControlResources::SetUp();
    // The kind stays registered from one test to the next, so only the first one to get here
    // registers it.
    if (FindWidgetKind(kTxEdWidgetTypeTag) == nullptr) {
      ASSERT_EQ(RegisterTxEdWidgetKind(), 0u);
    }
    SetControlMenuShower(&menus_);
    SetEngineCommandTarget(&engine_);
    SetUiHost(&xyHost_);
  }
  void TearDown() override {
    // The control goes while its widget, its owner and the registered fakes are still there.
    control_.reset();
    SetEngineCommandTarget(nullptr);
    SetControlMenuShower(nullptr);
    PackedControlResources::TearDown();
  }
  // A fresh control over a fresh tree; false when Attach fails.
  ::testing::AssertionResult Make(const CKV4XYMeasureSetup& setup) {
    // The old control must be gone before the tree it works on is deleted. On the first call there
    // is neither.
    control_.reset();
    if (widget_ != nullptr) (void)root_->DeleteChild(widget_, 0);
    widget_ = CWidget::Create(kTree, nullptr, nullptr);
    if (widget_ == nullptr) return ::testing::AssertionFailure() << "no tree";
    (void)root_->AddChild(widget_, 0);
    (void)widget_->SetPosition(10, 10, 0);
    control_ = std::make_unique<CKV4XYMeasure>();
    control_->SetWidget(widget_);
    control_->SetOwner(&owner_);
    control_->SetControlId(kTree);
    // Widget, owner and id are set before this, as Attach already works with them.
    const gCStatus status = control_->Attach(&setup);
    if (status != 0) return ::testing::AssertionFailure() << "attach " << status;
    owner_.sizes.clear();
    return ::testing::AssertionSuccess();
  }
  static CKV4XYMeasureSetup Sized(int32_t w, int32_t h) {
    CKV4XYMeasureSetup s;
    s.width = w;
    s.height = h;
    s.resolution = 72.0f;
    return s;
  }
  // The text typed into a field and taken as the field loses the focus to the control.
  void Commit(uint32_t fieldId, const char16_t* text) {
    CTxEdWidget* edit = control_->FieldEdit(fieldId);
    ASSERT_NE(edit, nullptr) << fieldId;
    edit->TakeFocus(0);
    ASSERT_EQ(edit->SetText(gCString(text), 1, 0), 0u) << fieldId;
    widget_->TakeFocus(0);
  }
  std::u16string FieldText(uint32_t fieldId) {
    gCString text;
    CTxEdWidget* edit = control_->FieldEdit(fieldId);
    if (edit == nullptr) return u"<none>";
    edit->GetText(text);
    return text.Text();
  }
  std::u16string WidgetText(uint32_t id) {
    auto* text = dynamic_cast<CTxWidget*>(widget_->FindChildById(id));
    if (text == nullptr) return u"<none>";
    gCString out;
    text->GetText(out);
    return out.Text();
  }
  CWidget* Part(uint32_t id) { return widget_->FindChildById(id); }
  CTxEdWidget* Focused() { return dynamic_cast<CTxEdWidget*>(root_->GetFocusedWidget()); }

  rowfake::RecordingMenus menus_;
  XYHost xyHost_;
  SizeOwner owner_;
  FakeEngine engine_;
  CWidget* widget_ = nullptr;
  // Declared last, so it is destroyed before the fakes above even without TearDown.
  std::unique_ptr<CKV4XYMeasure> control_;
};

}  // namespace xymeasure
}  // namespace controltest
