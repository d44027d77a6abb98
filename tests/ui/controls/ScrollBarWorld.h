#pragma once
// A scroll bar 16 x 200 at (300, 20) beside a view 200 x 100 at (20, 20), packed from the
// resource packer's JSON with its arrow glyphs, and an owner that records where it scrolled.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ControlTestSupport.h"
#include "RowFakes.h"
#include "framework/shell/CTimer.h"
#include "framework/shell/ResourceIndex.h"
#include "framework/shell/ResourceWriter.h"
#include "framework/widgets/CCoWidget.h"
#include "framework/widgets/effects/CWidgetEffectGradient.h"
#include "tools/respack/Manifest.h"
#include "tools/respack/WidgetSource.h"
#include "ui/controls/CKV3ScrollBar.h"

namespace controltest {
namespace scrollbar_test {

// The bar: arrow holders at the top and bottom, the track between them (laid out by the
// scroll bar) and the thumb with a white highlight in front.
inline constexpr char kBarTree[] = R"({"kind":"cowg","id":130480,"name":"test scroll bar",
 "chunks":[{"tag":"vsbl","u32":1},{"tag":"colr","u32":"0xFF9CA2AA"},{"tag":"xpos","f32":300},
  {"tag":"ypos","f32":20},{"tag":"xsiz","f32":16},{"tag":"ysiz","f32":200},
  {"tag":"hier","children":[
   {"kind":"wdgt","id":130455,"name":"test up holder","chunks":[{"tag":"vsbl","u32":1},
     {"tag":"xsiz","f32":16},{"tag":"ysiz","f32":16}]},
   {"kind":"wdgt","id":130457,"name":"test down holder","chunks":[{"tag":"vsbl","u32":1},
     {"tag":"ypos","f32":16},{"tag":"ypsd","u32":1},{"tag":"xsiz","f32":16},
     {"tag":"ysiz","f32":16}]},
   {"kind":"imwg","id":130470,"name":"test track","chunks":[{"tag":"vsbl","u32":1},
     {"tag":"xsiz","f32":16},{"tag":"ysiz","f32":100},
     {"tag":"hier","children":[
      {"kind":"imwg","id":130471,"name":"test thumb","chunks":[{"tag":"vsbl","u32":1},
        {"tag":"xsiz","f32":16},{"tag":"ysiz","f32":20},
        {"tag":"grdf","effect":{"index":0,"angle":0,"blend":27,"type":1,"centreX":0.5,
          "centreY":0.5,"points":[{"colour":"0xFFFFFFFF","location":0},
          {"colour":"0xFFFFFFFF","location":1}],"opacity":255,"list":1}}]}]}]}]}]})";

inline constexpr char kUpGlyph[] = R"({"kind":"wdgt","id":130487,"name":"test up glyph",
 "chunks":[{"tag":"vsbl","u32":1},{"tag":"opct","u32":1},{"tag":"xsiz","f32":16},
  {"tag":"ysiz","f32":16},{"tag":"hier","children":[
   {"kind":"cowg","id":130488,"name":"test up mark","chunks":[{"tag":"vsbl","u32":1},
     {"tag":"actv","u32":0},{"tag":"colr","u32":"0xFF404040"},{"tag":"xpos","f32":4},
     {"tag":"ypos","f32":6},{"tag":"xsiz","f32":8},{"tag":"ysiz","f32":4}]}]}]})";

inline constexpr char kDownGlyph[] = R"({"kind":"wdgt","id":130489,"name":"test down glyph",
 "chunks":[{"tag":"vsbl","u32":1},{"tag":"opct","u32":1},{"tag":"xsiz","f32":16},
  {"tag":"ysiz","f32":16},{"tag":"hier","children":[
   {"kind":"cowg","id":130490,"name":"test down mark","chunks":[{"tag":"vsbl","u32":1},
     {"tag":"actv","u32":0},{"tag":"colr","u32":"0xFF404040"},{"tag":"xpos","f32":4},
     {"tag":"ypos","f32":6},{"tag":"xsiz","f32":8},{"tag":"ysiz","f32":4}]}]}]})";

// Hears the scrolled message: the content's new y and the millisecond it came.
class ScrollRecorder : public gCCmdTarget {
 public:
  int64_t HandleMessage(uint32_t id, uint64_t, uint64_t b, int32_t flag) override {
    EXPECT_EQ(flag, 1);
    if (id == 0xFF001136u) {
      ys.push_back(static_cast<int32_t>(static_cast<int64_t>(b)));
      times.push_back(GetMilliseconds());
    } else {
      others.push_back(id);
    }
    return 0;
  }
  void Clear() {
    ys.clear();
    times.clear();
    others.clear();
  }
  std::vector<int32_t> ys;
  std::vector<uint32_t> times;
  std::vector<uint32_t> others;
};

class ScrollBarWorld : public ControlWorld {
 protected:
  void SetUp() override {
    ControlWorld::SetUp();
    rowfake::InstallPackedTrees({kBarTree, kUpGlyph, kDownGlyph}, file_, index_);
    view_ = AddWidget(root_, 9100, 20, 20, 200, 100);
    content_ = AddWidget(view_, 9101, 0, 0, 200, 400);
  }
  void TearDown() override {
    Unmake();
    ControlWorld::TearDown();
  }
  CWidget* LoadBar() {
    CWidget* bar = CCoWidget::Create(130480, nullptr, nullptr);
    if (bar != nullptr && root_->AddChild(bar, 0) != 0) {
      delete bar;
      return nullptr;
    }
    return bar;
  }
  // A bar of that height over content of that height at y 0, attached.
  void Make(int32_t contentHeight, int32_t barHeight = 200, uint32_t anchor = 0) {
    Unmake();
    scrolls_.Clear();
    ASSERT_EQ(content_->SetY(0, 0), 0u);
    ASSERT_EQ(content_->SetHeight(contentHeight, 0), 0u);
    barWidget_ = LoadBar();
    ASSERT_NE(barWidget_, nullptr);
    ASSERT_EQ(barWidget_->SetHeight(barHeight, 0), 0u);
    bar_ = std::make_unique<CKV3ScrollBar>();
    bar_->SetWidget(barWidget_);
    bar_->SetOwner(&scrolls_);
    bar_->SetControlId(130480);
    CKV3ScrollBarConstruction record;
    record.view = view_;
    record.content = content_;
    record.bottomAnchor = anchor;
    ASSERT_EQ(bar_->Attach(&record), 0u);
  }
  void Unmake() {
    bar_.reset();
    // The content stays: its wheel must not reach the bar that went.
    if (content_ != nullptr) content_->SetWheelCallback(nullptr, nullptr);
    if (barWidget_ != nullptr) (void)root_->DeleteChild(barWidget_, 0);
    barWidget_ = nullptr;
  }

  gCMemFile file_;
  ResourceIndex index_;
  CWidget* view_ = nullptr;
  CWidget* content_ = nullptr;
  CWidget* barWidget_ = nullptr;
  std::unique_ptr<CKV3ScrollBar> bar_;
  ScrollRecorder scrolls_;
};

}  // namespace scrollbar_test
}  // namespace controltest
