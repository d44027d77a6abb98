// Undo and redo in the started program show what they restored: for each kind of undo step the
// canvas's display pixels and a File Export of the painting after the undo are those before the
// change, and after the redo those after it, without anything else asking the canvas to draw.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "HeadlessAppWorld.h"
#include "engine/backbone/core/CDWXBackbone.h"
#include "engine/backbone/core/EngineMessages.h"
#include "engine/cells/PaintCell.h"
#include "engine/cells/PaintCellNav.h"
#include "engine/layers/base/CLayerBase.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/canvas/CanvasResizeRequest.h"
#include "engine/layers/commands/LayerMessages.h"
#include "engine/layers/journal/UndoJournal.h"
#include "engine/layers/manager/CLayerManager.h"
#include "engine/layers/manager/LayerPairRecord.h"
#include "engine/layers/paint/CLayer.h"
#include "engine/layers/project/CProjectInfo.h"
#include "framework/core/gCFPath.h"
#include "framework/image/CImage.h"
#include "framework/image/codecs/ImageFiles.h"
#include "ui/controls/CKV2Control.h"
#include "ui/panes/CAdjustmentDlgBase.h"
#include "ui/panes/CBlurDlg.h"
#include "ui/panes/CContrastDlg.h"
#include "ui/panes/CSimpleNoiseDialog.h"

namespace undoshows {
namespace {

// Engine messages carry their argument as a 64-bit integer, so an object travels as its address.
// It must stay alive until HandleMessage returns; the callers here pass locals or members for that
// reason.
template <class T>
uint64_t P(T* p) {
  return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p));
}

constexpr int32_t kW = 64;
constexpr int32_t kH = 48;
constexpr uint32_t kBlendMultiply = 3000000176u;

using Pixels = std::vector<uint32_t>;

// Copies the image row by row into one packed vector. The step between rows is GetPixelsPerRow,
// which may exceed the width, so padding never enters a comparison. A 64 by 48 picture gives 3072
// values; a null image or one without pixels gives an empty vector.
Pixels PixelsOf(CImage* image) {
  Pixels out;
  if (image == nullptr || image->GetPixels() == nullptr) return out;
  for (int32_t y = 0; y < image->GetHeight(); ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(image->GetPixels()) +
                      static_cast<size_t>(y) * static_cast<size_t>(image->GetPixelsPerRow());
    out.insert(out.end(), row, row + image->GetWidth());
  }
  return out;
}

// The program with a painting of three layers: the paper layer, a red square on layer 1 and a
// blue square overlapping it on layer 2, which is current.
class UndoShows : public appworld::HeadlessAppWorld {
 public:
  int64_t Engine(uint32_t message, uint64_t b, int32_t flag) {
    return engine_->HandleMessage(message, P(ui_), b, flag);
  }
  CCanvas* Canvas() { return engine_->GetCanvas(); }
  CLayerManager& Layers() { return Canvas()->GetLayerManager(); }
  // Starts each case from the same painting. The two squares overlap, and that matters: a change
  // in the order of the layers or in the blend mode can only show where paint lies over paint.
  void Fresh() {
    CProjectInfo painting(kW, kH, gCString(u"undo"), gCString(), nullptr);
    ASSERT_EQ(Engine(engine_msg::kNewPainting, P(&painting), 1), 0);
    for (int i = 0; i < 2; ++i) ASSERT_EQ(Engine(kMsgAddLayer, static_cast<uint64_t>(-1), 1), 0);
    ASSERT_EQ(Layers().GetLayerCount(), 3);
    Paint(1, {8, 8, 40, 32}, 0xFFD02020u);
    Paint(2, {24, 16, 56, 40}, 0xFF2040D0u);
    // The message takes the address of the index, not the index itself, hence the member two_.
    // Adjust relies on layer 2 being current.
    ASSERT_EQ(Engine(kMsgCurrentLayer, P(&two_), 1), 0);
    Render();
  }
  // Paint as a tool puts it down: the layer's tiles saved in the journal, then the cells.
  void Paint(int32_t index, IRect rect, uint32_t colour) {
    auto* layer = dynamic_cast<CLayer*>(Layers().GetLayer(index));
    ASSERT_NE(layer, nullptr);
    Layers().SetCurrentIndex(index);
    // A fresh layer gets a record of its own for its first stroke, closed before the tile record
    // opens. Clearing the flag keeps later strokes on the layer from writing that record again.
    if (layer->GetFresh() != 0) {
      ASSERT_EQ(GetUndoJournal()->BeginRecord(kUndoFirstStrokeLayer, index, 0), kStatusOk);
      ASSERT_EQ(GetUndoJournal()->EndRecord(), kStatusOk);
      layer->SetFresh(0);
    }
    ASSERT_EQ(Canvas()->UndoBeginTileRecord(kUndoTiles), kStatusOk);
    // The tiles must be saved before the fill below: the journal has to hold the old cells, or
    // undo would bring back the new paint. The flush after the fill ends the record.
    ASSERT_EQ(Canvas()->UndoSaveTilesInRect(layer, rect), kStatusOk);
    const PaintCell cell{colour, 40, 0, 0};
    CPaintCellNav nav(&layer->Cells(), &rect);
    nav.Fill(&cell);
    ASSERT_EQ(Canvas()->UndoFlushRecord(), kStatusOk);
  }
  // Draws the whole canvas on request. The test calls it before an undo only, never after, since a
  // full render there would hide a step that forgot to redraw.
  void Render() { ASSERT_EQ(Canvas()->RenderAll(-1, 0, 0), kStatusOk); }
  // The display image as it stands.
  Pixels Display() { return PixelsOf(Canvas()->GetDisplayImage()); }
  // The painting exported as a PNG file and read back.
  Pixels Exported() {
    // The counter gives every export its own file: the first case writes export1.png to
    // export4.png. A failed export therefore cannot pass by reading an earlier picture.
    const std::string path = folder_.Path() + "/export" + std::to_string(++exports_) + ".png";
    gCString text;
    EXPECT_EQ(text.AssignUtf8(path.c_str()), kStatusOk);
    gCFPath file(text);
    EXPECT_EQ(Engine(engine_msg::kExportPainting, P(&file), 1), 0);
    CImage image;
    if (LoadImageFromFile(gCFRef(text), &image, nullptr) != kStatusOk) {
      // The ASSERT macros need a void function, so a failed load is recorded here and an empty
      // vector returned.
      ADD_FAILURE() << "no exported image at " << path;
      return Pixels();
    }
    return PixelsOf(&image);
  }
  void Step(bool undo) { ASSERT_EQ(Engine(undo ? engine_msg::kUndo : engine_msg::kRedo, 0, 1), 0); }
  // Opens an adjustment dialog on the current layer, moves one slider and presses OK.
  void Adjust(uint32_t showCommand, PaneId pane, uint32_t slider, float value) {
    (void)ui_->HandleCommand(showCommand, nullptr, nullptr);
    auto* dialog = dynamic_cast<CAdjustmentDlgBase*>(ui_->GetPanel(pane, nullptr, 0, nullptr));
    ASSERT_NE(dialog, nullptr);
    ASSERT_NE(dialog->open, 0u);
    CKV2Control* control = dialog->FindControl(slider);
    ASSERT_NE(control, nullptr);
    (void)dialog->HandleMessage(adjust_ids::kMsgControlValueChanged, P(control), P(&value), 1);
    // Close and the apply report separately, so both statuses are checked; a dialog that closes
    // well may still have failed to change the layer.
    ASSERT_EQ(dialog->Close(0, 1, adjust_ids::kOk), kStatusOk);
    ASSERT_EQ(dialog->GetLastApplyStatus(), kStatusOk);
  }
  // Opacity and visibility travel in number, the blend mode in value. The duplicate case first
  // fades layer 2 to 0.4, because a copy of an opaque square laid exactly over itself would not
  // show.
  void SetProp(uint32_t message, int32_t index, float number, int32_t value = 0) {
    LayerProp prop;
    prop.index = index;
    prop.number = number;
    prop.value = value;
    ASSERT_EQ(Engine(message, P(&prop), 1), 0);
  }
  void Pair(uint32_t message, uint32_t first, uint32_t second) {
    LayerPairRecord pair;
    pair.first = first;
    pair.second = second;
    ASSERT_EQ(Engine(message, P(&pair), 1), 0);
  }

  int32_t two_ = 2;
  int exports_ = 0;
};

// The fields are filled by position, so a case that sets shows to false has to spell out an empty
// prepare as well.
struct Case {
  const char* what;
  std::function<void(UndoShows&)> change;
  // What the painting holds before the change, its own steps left in the journal.
  std::function<void(UndoShows&)> prepare = [](UndoShows&) {};
  // A merge or a flatten leaves the picture as it was; its steps must still leave it right.
  bool shows = true;
};

TEST_F(UndoShows, EveryKindOfStepShowsWhatItRestoredOnTheCanvasAndInTheExport) {
  const Case cases[] = {
      {"a stroke (tiles)",
       [](UndoShows& w) {
         w.Paint(2, {0, 0, 16, 12}, 0xFF10A010u);
       }},
      {"a layer added and its first stroke",
       [](UndoShows& w) {
         // The new layer lands at index 3, above the current layer 2. Only one undo follows, and
         // it has to remove the paint; an empty layer left on top would look the same as none.
         ASSERT_EQ(w.Engine(kMsgAddLayer, static_cast<uint64_t>(-1), 1), 0);
         w.Paint(3, {4, 30, 60, 44}, 0xFFE0C000u);
       }},
      {"a painted layer deleted",
       [](UndoShows& w) { ASSERT_EQ(w.Engine(kMsgDeleteLayer, 2, 1), 0); }},
      {"a layer moved", [](UndoShows& w) { w.Pair(kMsgMoveLayer, 1, 2); }},
      {"a layer merged down", [](UndoShows& w) { w.Pair(kMsgMergeLayers, 2, 1); },
       [](UndoShows&) {}, false},
      {"a faded layer duplicated", [](UndoShows& w) { w.Pair(kMsgDuplicateLayer, 2, 3); },
       [](UndoShows& w) { w.SetProp(kMsgLayerOpacity, 2, 0.4f); }},
      {"a layer cleared", [](UndoShows& w) { ASSERT_EQ(w.Engine(kMsgClearLayer, 2, 1), 0); }},
      {"the layers flattened",
       [](UndoShows& w) { ASSERT_EQ(w.Engine(kMsgFlattenLayers, 0, 1), 0); }, [](UndoShows&) {},
       false},
      {"a group with a painted layer in it deleted",
       [](UndoShows& w) {
         // Confirms that index 5 is the group's begin, so that the delete takes the group with its
         // painted layer and not a single layer.
         ASSERT_EQ(w.Layers().GetLayer(5)->GetType(), kLayerGroupOpen);
         ASSERT_EQ(w.Engine(kMsgDeleteLayer, 5, 1), 0);
       },
       [](UndoShows& w) {
         // A group above layer 2 (its end 3, its begin 4), then a layer inside it, painted.
         ASSERT_EQ(w.Engine(kMsgAddLayer, 1, 1), 0);
         // With the group's end current, the next layer goes in just above it at 4 and pushes the
         // begin from 4 to 5. The order is then paper 0, red 1, blue 2, end 3, painted layer 4,
         // begin 5.
         int32_t end = 3;
         ASSERT_EQ(w.Engine(kMsgCurrentLayer, P(&end), 1), 0);
         ASSERT_EQ(w.Engine(kMsgAddLayer, static_cast<uint64_t>(-1), 1), 0);
         ASSERT_EQ(w.Layers().GetLayerCount(), 6);
         w.Paint(4, {30, 4, 60, 20}, 0xFF8020A0u);
       }},
      {"a layer hidden", [](UndoShows& w) { w.SetProp(kMsgLayerVisibility, 2, 0.0f); }},
      {"a layer faded", [](UndoShows& w) { w.SetProp(kMsgLayerOpacity, 2, 0.3f); }},
      {"a blend mode chosen",
       [](UndoShows& w) {
         // The constant is above the largest int32_t, so the cast keeps its 32 bits and the field
         // holds a negative number, -1294967120.
         w.SetProp(kMsgBlendMode, 2, 0.0f, static_cast<int32_t>(kBlendMultiply));
       }},
      {"a half turn", [](UndoShows& w) { ASSERT_EQ(w.Engine(engine_msg::kHalfTurn, 0, 1), 0); }},
      {"a quarter turn",
       [](UndoShows& w) { ASSERT_EQ(w.Engine(engine_msg::kQuarterTurn, 1, 1), 0); }},
      {"the canvas expanded",
       [](UndoShows& w) {
         CanvasResizeRequest request;
         // One request grows the width from 64 to 80 and cuts the height from 48 to 40. Undo must
         // restore the size too: 3200 pixels go back to 3072.
         request.width = kW + 16;
         request.height = kH - 8;
         request.offset = {10, -6};
         ASSERT_EQ(w.Engine(engine_msg::kResize, P(&request), 1), 0);
       }},
      {"a colour adjustment",
       [](UndoShows& w) {
         w.Adjust(adjust_ids::kShowColour, adjust_ids::kColourPane, kColourContrastSlider, 0.85f);
       }},
      {"a blur",
       [](UndoShows& w) {
         w.Adjust(adjust_ids::kShowBlur, adjust_ids::kBlurPane, kBlurRadiusSlider, 0.06f);
       }},
      {"noise",
       [](UndoShows& w) {
         // Redo has to give the very pixels of the first run; noise drawn anew with another
         // pattern would fail the comparison.
         w.Adjust(adjust_ids::kShowNoise, adjust_ids::kNoisePane, kNoiseAmountSlider, 0.5f);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    // A failed ASSERT inside a helper leaves only that helper, so the test has to ask before it
    // goes on.
    if (HasFatalFailure()) return;
    // Steps made here stay in the journal below those of the change. The single undo must stop at
    // this state and not reach into them.
    c.prepare(*this);
    Render();
    const Pixels before = Display();
    const Pixels exportedBefore = Exported();
    // Ties the two views together before anything is undone: the PNG read back must equal the
    // display pixel for pixel.
    ASSERT_EQ(exportedBefore, before) << "the export writes the painting as the canvas shows it";
    c.change(*this);
    if (HasFatalFailure()) return;
    Render();
    const Pixels after = Display();
    if (c.shows) {
      // Without this a change that did nothing would pass, as undo and redo would compare equal
      // pictures.
      ASSERT_NE(after, before) << "the change shows";
    }
    const Pixels exportedAfter = Exported();

    // No Render from here on: the display must already be right when the undo message returns. It
    // is read before the export, so that nothing the export might draw can count for the undo.
    Step(true);
    EXPECT_TRUE(Display() == before) << "the canvas shows the painting as it was";
    EXPECT_TRUE(Exported() == exportedBefore) << "the export writes it as it was";
    // Redo is compared with the pictures taken after the change, which also shows that the undo
    // left the step ready to be played again.
    Step(false);
    EXPECT_TRUE(Display() == after) << "the canvas shows the change again";
    EXPECT_TRUE(Exported() == exportedAfter) << "the export writes the change again";
    EXPECT_TRUE(boxes_.Shown().empty()) << "no error box";
  }
}

}  // namespace
}  // namespace undoshows
