#pragma once
// Sliders over trees made in the test: a label, a bar 200 wide at x 100 holding the track, the
// fill with its highlight and a thumb 12 wide (so the span is 188), and a value field with its
// press area; skins of our own in the pool.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ControlTestSupport.h"
#include "ControlTrees.h"
#include "framework/textwidgets/CTxEdWidget.h"
#include "framework/widgets/CImWidget.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "framework/widgets/effects/CWidgetEffectGradient.h"
#include "ui/controls/CKV3TextEdit.h"
#include "ui/controls/CKV4Slider.h"

namespace controltest {
namespace slider_test {

// Hears the slider's value messages with the position they carry.
class SliderRecorder : public gCCmdTarget {
 public:
  struct Heard {
    uint32_t id;
    uint64_t from;
    float position;
    std::u16string fieldText;  // the sender's value field as the message came
    uint32_t suspended;        // the backdrop's updates were suspended
  };
  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override {
    EXPECT_EQ(flag, 1);
    Heard h{id, a, b != 0 ? *reinterpret_cast<float*>(b) : -1.0f, {}, 0};
    auto* slider = dynamic_cast<CKV4Slider*>(reinterpret_cast<gCCmdTarget*>(a));
    if (slider != nullptr && slider->ValueEdit() != nullptr) {
      gCString text;
      h.fieldText = slider->ValueEdit()->GetText(text).Text();
    }
    if (backdrop != nullptr) h.suspended = backdrop->IsUpdateSuspended();
    heard.push_back(h);
    if (onMessage) onMessage(h);
    return 0;
  }
  std::vector<uint32_t> Ids() const {
    std::vector<uint32_t> ids;
    for (const Heard& h : heard) ids.push_back(h.id);
    return ids;
  }
  std::vector<Heard> heard;
  CBackdrop* backdrop = nullptr;
  std::function<void(const Heard&)> onMessage;
};

struct SliderTree {
  CWidget* root = nullptr;
  CTxWidget* label = nullptr;
  CWidget* bar = nullptr;
  CImWidget* track = nullptr;
  CWidget* fill = nullptr;
  CImWidget* highlight = nullptr;
  CImWidget* thumb = nullptr;
  CImWidget* field = nullptr;
  CTxEdWidget* edit = nullptr;
  CWidget* press = nullptr;
};

// The slider's widget at (20, y), 320 x 40.
inline SliderTree AddSliderTree(CWidget* parent, int32_t y, uint32_t id = 150320) {
  SliderTree t;
  t.root = AddWidget<CCoWidget>(parent, id, 20, y, 320, 40);
  t.root->SetClickThreshold(0);
  EXPECT_EQ(dynamic_cast<CCoWidget*>(t.root)->SetColour(0xFFC8CCD4u, 0), 0u);
  t.label = AddLabel(t.root, CKV4Slider::kLabelId, 4, 2, 12.0f, u"");
  t.bar = AddWidget(t.root, CKV4Slider::kBarId, 100, 10, 200, 20);
  t.bar->SetEventMask(widget_event::kLeftButton, 1);
  t.track = AddWidget<CImWidget>(t.bar, CKV4Slider::kTrackId, 0, 6, 200, 8);
  t.track->SetActive(0);
  t.fill = AddWidget(t.bar, CKV4Slider::kFillId, 0, 6, 4, 8);
  t.fill->SetActive(0);
  t.highlight = AddWidget<CImWidget>(t.fill, CKV4Slider::kHighlightId, 0, 0, 200, 8);
  EXPECT_EQ(t.highlight->SetEffectFront(new CWidgetEffectGradient(), 0, 0), 0u);
  t.thumb = AddWidget<CImWidget>(t.bar, CKV4Slider::kThumbId, 0, 0, 12, 20);
  EXPECT_EQ(t.thumb->SetEffectFront(new CWidgetEffectGradient(), 0, 0), 0u);
  t.thumb->SetEventMask(widget_event::kLeftButton, 1);
  t.field = AddWidget<CImWidget>(t.root, CKV4Slider::kValueFieldId, 4, 18, 80, 20);
  t.edit = new CTxEdWidget();
  t.edit->SetId(CKV3TextEdit::kFieldId);
  EXPECT_EQ(t.edit->SetFontName(gCString(u"DejaVu Sans"), 0, 0), 0u);
  EXPECT_EQ(t.edit->SetPosition(2, 1, 0), 0u);
  EXPECT_EQ(t.edit->SetSize(76, 18, 0), 0u);
  t.edit->SetVisible(1, 0);
  t.edit->SetClickThreshold(1);
  EXPECT_EQ(t.field->AddChild(t.edit, 0), 0u);
  t.press = AddWidget(t.root, CKV4Slider::kValuePressId, 4, 18, 80, 20);
  t.press->SetEventMask(widget_event::kLeftButton, 1);
  return t;
}

class SliderWorld : public ControlWorld {
 protected:
  void SetUp() override {
    ControlWorld::SetUp();
    UseStrings(
        "3000000272 \"DefaultUnits\" \"%\"\n"
        "150320 \"Opacity\" \"Opacity\"\n"
        "150340 \"Size\" \"Size:\"\n"
        "3000000271 \"Pixels\" \"pixel|pixels|px\"\n"
        "3000000299 \"Gone\" \"%%3000000299\"\n");
    PoolSkin(pools_, CKV4Slider::kTrackSkinId, 0xFF707880u, 30, 8);
    PoolSkin(pools_, CKV4Slider::kHighlightSkinId, 0xFFF0F0F0u, 30, 8);
    recorder_.backdrop = root_;
  }
  void TearDown() override {
    sliders_.clear();
    ControlWorld::TearDown();
  }
  // A slider over a new tree; a null record attaches with the default one.
  CKV4Slider* Make(const CKV4SliderCreator* record, int32_t y = 200, uint32_t id = 150320) {
    trees_.push_back(AddSliderTree(root_, y, id));
    auto slider = std::make_unique<CKV4Slider>();
    slider->SetWidget(trees_.back().root);
    slider->SetOwner(&recorder_);
    slider->SetControlId(id);
    EXPECT_EQ(record != nullptr ? slider->Attach(record) : slider->Attach(0u), 0u);
    sliders_.push_back(std::move(slider));
    return sliders_.back().get();
  }
  SliderTree& Tree(size_t i = 0) { return trees_[i]; }
  std::u16string FieldText(CKV4Slider* slider) {
    gCString text;
    return slider->ValueEdit()->GetText(text).Text();
  }
  // Sets the position as a pane does.
  void SendValue(CKV4Slider* slider, float value) {
    EXPECT_EQ(slider->HandleMessage(0xFF001042u, 0, reinterpret_cast<uintptr_t>(&value), 1), 0);
  }

  SliderRecorder recorder_;
  std::vector<SliderTree> trees_;
  std::vector<std::unique_ptr<CKV4Slider>> sliders_;
};

}  // namespace slider_test
}  // namespace controltest
