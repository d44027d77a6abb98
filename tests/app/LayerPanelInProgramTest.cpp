// The layer panel in the started program: a click on a row makes that layer current and the
// next paint goes onto it, and an opened painting's layers are listed at once, with the panel
// open or opened afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "HeadlessAppWorld.h"
#include "engine/backbone/core/CDWXBackbone.h"
#include "engine/backbone/core/EngineMessages.h"
#include "engine/layers/commands/LayerMessages.h"
#include "engine/layers/project/CProjectInfo.h"
#include "framework/core/gCFPath.h"
#include "framework/widgets/CCoWidget.h"
#include "framework/widgets/CWidget.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "ui/controls/CKV2Button.h"
#include "ui/panels/CKV3LayerPane.h"
#include "ui/panels/PanelIds.h"

namespace layerpanelinprogram {
namespace {

template <class T>
uint64_t P(T* p) {
  return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p));
}

constexpr uint32_t kToggleLayerPanel = 0xB2DFA0B0u;
constexpr PaneId kLayerPanel = 113001;

class LayerPanelInProgram : public appworld::HeadlessAppWorld {
 protected:
  int64_t Engine(uint32_t message, void* b, int32_t flag) {
    return engine_->HandleMessage(message, P(ui_), P(b), flag);
  }
  void NewPainting(const char16_t* name, int32_t layers) {
    CProjectInfo painting(80, 60, gCString(name), gCString(), nullptr);
    ASSERT_EQ(Engine(engine_msg::kNewPainting, &painting, 1), 0);
    for (int32_t i = 1; i < layers; ++i)
      ASSERT_EQ(engine_->HandleMessage(kMsgAddLayer, P(ui_), static_cast<uint64_t>(-1), 1), 0);
    for (int32_t i = 0; i < layers; ++i) Name(i, name + std::u16string(1, char16_t(u'0' + i)));
  }
  void Name(int32_t index, const std::u16string& name) {
    gCString text(name.c_str());
    LayerProp prop;
    prop.index = index;
    prop.text = &text;
    ASSERT_EQ(Engine(kMsgLayerName, &prop, 1), 0);
  }
  int32_t Count() {
    int32_t count = -1;
    (void)Engine(kMsgLayerCount, &count, 0);
    return count;
  }
  int32_t Current() {
    int32_t current = -9;
    (void)Engine(kMsgCurrentLayer, &current, 0);
    return current;
  }
  // Saves the engine's painting as a painting file of the test's own.
  std::string Save(const char* file) {
    const std::string path = folder_.Path() + "/" + file;
    CProjectInfo* info = nullptr;
    EXPECT_EQ(Engine(engine_msg::kPaintingInfo, &info, 0), 0);
    EXPECT_NE(info, nullptr);
    if (info == nullptr) return path;
    gCString text;
    EXPECT_EQ(text.AssignUtf8(path.c_str()), kStatusOk);
    (void)info->file.SetPath(text);
    const int64_t saved = Engine(engine_msg::kSavePainting, info, 1);
    EXPECT_TRUE(saved == 0 || saved == 2) << saved;
    return path;
  }
  CKV3LayerPane* Panel() {
    return dynamic_cast<CKV3LayerPane*>(ui_->GetPanel(kLayerPanel, nullptr, 0, nullptr));
  }
  void TogglePanel() { (void)ui_->HandleCommand(kToggleLayerPanel, nullptr, nullptr); }
  // The names the panel's rows show, from the top row down.
  std::vector<std::u16string> RowNames() {
    std::vector<std::u16string> out;
    CKV3LayerPane* panel = Panel();
    if (panel == nullptr || panel->GetList() == nullptr) return out;
    std::vector<std::pair<int32_t, CWidget*>> rows;
    for (int32_t i = 0; i < panel->GetList()->GetChildCount(); ++i) {
      CWidget* row = panel->GetList()->GetChild(i);
      if (row->IsVisible() != 0) rows.push_back({row->GetContentBounds().top, row});
    }
    std::sort(rows.begin(), rows.end());
    for (const auto& row : rows) {
      gCString name;
      LayerProp prop;
      prop.index = static_cast<int32_t>(static_cast<uint32_t>(row.second->GetUserData(2)));
      prop.text = &name;
      (void)Engine(kMsgLayerName, &prop, 0);
      out.emplace_back(name.Text(), static_cast<size_t>(name.GetLength()));
    }
    return out;
  }
  // The names the rows' labels show, from the top row down; a hidden label shows nothing.
  std::vector<std::u16string> RowLabels() {
    std::vector<std::u16string> out;
    CKV3LayerPane* panel = Panel();
    if (panel == nullptr || panel->GetList() == nullptr) return out;
    std::vector<std::pair<int32_t, CWidget*>> rows;
    for (int32_t i = 0; i < panel->GetList()->GetChildCount(); ++i)
      rows.push_back(
          {panel->GetList()->GetChild(i)->GetContentBounds().top, panel->GetList()->GetChild(i)});
    std::sort(rows.begin(), rows.end());
    for (const auto& row : rows) {
      auto* label = dynamic_cast<CTxWidget*>(row.second->FindChildById(layer_pane_ids::kNameLabel));
      gCString text;
      if (label != nullptr && label->IsVisible() != 0) label->GetText(text);
      out.emplace_back(text.Text(), static_cast<size_t>(text.GetLength()));
    }
    return out;
  }
  void Open(const std::string& path) {
    gCString text;
    ASSERT_EQ(text.AssignUtf8(path.c_str()), kStatusOk);
    const gCFPath file(text);
    EXPECT_EQ(ui_->OpenPainting(&file, 1), 0u);
  }
};

// The program's painting begins with its named paper layer, and each layer added is named: the
// rows show the names.
TEST_F(LayerPanelInProgram, TheRowsShowTheLayersNamesFromTheStart) {
  TogglePanel();
  ASSERT_NE(Panel(), nullptr);
  EXPECT_EQ(RowLabels(), (std::vector<std::u16string>{u"Paper"}));
  (void)ui_->HandleCommand(0xB2DFA054u, nullptr, nullptr);  // "Add New Layer"
  (void)ui_->HandleCommand(0xB2DFA054u, nullptr, nullptr);
  EXPECT_EQ(RowLabels(), (std::vector<std::u16string>{u"Layer 1", u"Layer", u"Paper"}));
}

// A press on a row's thumbnail that does not move is a click: that layer becomes the painting's
// current layer, whichever row it is, and its row the highlighted one.
TEST_F(LayerPanelInProgram, AClickOnARowMakesItsLayerCurrent) {
  NewPainting(u"C", 4);
  TogglePanel();
  ASSERT_NE(Panel(), nullptr);
  for (int32_t index : {0, 3, 1, 2}) {
    SCOPED_TRACE(index);
    CWidget* row = Panel()->FindRow(index);
    ASSERT_NE(row, nullptr);
    CWidget* thumb = row->FindChildById(layer_pane_ids::kThumbnail);
    ASSERT_NE(thumb, nullptr);
    ASSERT_EQ(Panel()->DragLayerRow(thumb, IPoint{10, 10}), kStatusOk);
    EXPECT_EQ(Current(), index);
    for (int32_t other = 0; other < 4; ++other) {
      auto* coloured = dynamic_cast<CCoWidget*>(Panel()->FindRow(other));
      ASSERT_NE(coloured, nullptr);
      uint32_t colour = 0;
      EXPECT_EQ(coloured->GetColour(colour) != 0xFFFFFFFFu, other == index) << other;
    }
  }
  EXPECT_TRUE(boxes_.Shown().empty());
}

TEST_F(LayerPanelInProgram, AnOpenedPaintingIsListedAtOnceWithThePanelOpen) {
  NewPainting(u"S", 3);
  const std::string path = Save("three.ptg");
  NewPainting(u"N", 1);
  TogglePanel();
  ASSERT_NE(Panel(), nullptr);
  ASSERT_EQ(RowNames(), (std::vector<std::u16string>{u"N0"}));
  Open(path);
  ASSERT_EQ(Count(), 3);
  EXPECT_EQ(RowNames(), (std::vector<std::u16string>{u"S2", u"S1", u"S0"}));
  EXPECT_EQ(Panel()->RowControls().Count(), 3);
}

TEST_F(LayerPanelInProgram, AnOpenedPaintingIsListedWhenThePanelOpensAfterIt) {
  NewPainting(u"S", 4);
  const std::string path = Save("four.ptg");
  NewPainting(u"N", 1);
  Open(path);
  ASSERT_EQ(Count(), 4);
  TogglePanel();
  ASSERT_NE(Panel(), nullptr);
  EXPECT_EQ(RowNames(), (std::vector<std::u16string>{u"S3", u"S2", u"S1", u"S0"}));
}

}  // namespace
}  // namespace layerpanelinprogram
