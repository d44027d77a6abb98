#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "UndoTestSupport.h"
#include "engine/layers/canvas/CanvasResizeRequest.h"
#include "engine/layers/hosts/LayerEngineHost.h"
#include "engine/layers/manager/LayerPairRecord.h"
#include "engine/layers/project/CProjectInfo.h"
#include "framework/core/gCCmdTarget.h"

namespace undotest {
namespace {

// One row of the action table. `types` has one character per layer, index 0 first, so "ppp" gives
// layers 0 to 2; `action` gets a freshly filled painting and must end as a single undo step.
struct LayerCase {
  const char* name;
  const char* types;
  std::function<gCStatus(Painting&)> action;
};

gCStatus Move(Painting& p, uint32_t from, uint32_t to) {
  // The first field is the index to move and the third the index to move it to.
  LayerPairRecord pair{from, 0, to, 0};
  return p.Layers().MoveLayer(&pair, 1);
}

// With mode 0 the cells keep their size and shift by `offset`; mode 1 scales them to the new size.
gCStatus Resize(Painting& p, int32_t w, int32_t h, uint32_t mode, IPoint offset) {
  CanvasResizeRequest request;
  request.width = w;
  request.height = h;
  request.mode = mode;
  request.offset = offset;
  return p.canvas.ResizePainting(&request, 1);
}

// Every action through the layer manager or the canvas with recording on: undo gives the state
// before, redo the state after, and again.
TEST(UndoLayerRecords, EachActionUndoesAndRedoes) {
  const std::vector<LayerCase> cases = {
      {"add a layer", "pp", [](Painting& p) { return p.Layers().AddLayer(1, 1, -1, 1, 0); }},
      {"add a chained layer", "pp", [](Painting& p) { return p.Layers().AddLayer(1, 1, 0, 2, 1); }},
      // The chained addition and the stroke after it are one step both ways: a redo of the
      // addition brings the stroke back with it.
      {"add a chained layer and paint it", "pp",
       [](Painting& p) {
         gCStatus s = p.Layers().AddLayer(1, 1, 0, 2, 1);
         // The stroke goes to index 2, where the addition has just put the new layer, so it runs
         // only if that succeeded.
         if (s == 0) s = p.Stroke(2, {2, 2, 20, 12}, Cell(0xFF102030u, 40, 4));
         return s;
       }},
      {"remove a layer", "ppp", [](Painting& p) { return p.Layers().RemoveLayer(1); }},
      {"move a layer up", "ppp", [](Painting& p) { return Move(p, 0, 2); }},
      {"move a layer down", "ppp", [](Painting& p) { return Move(p, 2, 0); }},
      {"merge down", "ppp",
       [](Painting& p) {
         // Layer 2 is merged into layer 1, the one directly beneath it.
         LayerPairRecord pair{2, 0, 1, 0};
         return p.Layers().MergeLayers(&pair, 1);
       }},
      {"duplicate", "pp",
       [](Painting& p) {
         // The copy of layer 1 goes to index 2, which is the layer count and so the top of the
         // list.
         LayerPairRecord pair{1, 0, 2, 0};
         return p.Layers().DuplicateLayer(&pair, 1);
       }},
      {"flatten", "ppp", [](Painting& p) { return p.Layers().FlattenLayers(1); }},
      {"clear", "pp", [](Painting& p) { return p.Layers().ClearLayer(1); }},
      {"merge a group", "pepcp", [](Painting& p) { return p.Layers().MergeGroup(3, 1); }},
      {"remove a group", "pepcp", [](Painting& p) { return p.Layers().RemoveLayer(3); }},
      {"add a group", "pp",
       [](Painting& p) {
         // The end marker goes in at index 1 and the group's head above it at index 2. Both
         // additions have to come back with one undo, since the loop below steps once.
         gCStatus s = p.Layers().AddLayer(0, 1, kLayerGroupEnd, 1, 0);
         if (s == 0) s = p.Layers().AddLayer(1, 1, kLayerGroupClosed, 2, 0);
         return s;
       }},
      {"one layer's settings", "pp",
       [](Painting& p) {
         // The record must come before the setters: it keeps the values the layer has at this
         // moment, and undo puts those back.
         const gCStatus s = p.journal.RecordLayerState(1, &p.Layers());
         p.Layers().GetLayer(1)->SetOpacity(0.25f);
         p.Layers().GetLayer(1)->SetBlendMode(3);
         return s;
       }},
      {"every layer's settings", "ppp",
       [](Painting& p) {
         // Index -1 records the settings of all layers in one record, so a single undo restores
         // the three visibilities changed below.
         const gCStatus s = p.journal.RecordLayerState(-1, &p.Layers());
         for (int32_t i = 0; i < 3; ++i) p.Layers().GetLayer(i)->SetVisible(i == 1);
         return s;
       }},
      {"resize keeping cells", "pp",
       [](Painting& p) {
         // The negative x offset pushes the leftmost seven columns off the canvas although it
         // grows from 37 to 50, so undo has to bring back cells that the resized layers no longer
         // hold.
         return Resize(p, 50, 30, 0, {-7, 4});
       }},
      {"resize scaling", "pp", [](Painting& p) { return Resize(p, 61, 47, 1, {}); }},
      {"quarter turn", "pp", [](Painting& p) { return p.canvas.RotatePainting90(1, 1); }},
      {"quarter turn back", "pp", [](Painting& p) { return p.canvas.RotatePainting90(0, 1); }},
      {"half turn", "pp", [](Painting& p) { return p.canvas.RotatePainting180(1); }},
  };
  for (const LayerCase& c : cases) {
    SCOPED_TRACE(c.name);
    Painting p(37, 23, c.types);
    for (int32_t i = 0; i < p.Layers().GetLayerCount(); ++i) {
      // Group markers have no cells to fill, so layers that are not paint layers are skipped.
      if (!p.Paint(i) || p.Layers().GetLayer(i)->GetType() != kLayerPaint) continue;
      // Position and colour depend on the index, so swapped or mixed-up layers show in the
      // snapshot. Layer 2 gets the rectangle 6, 2, 15, 14 and the colour 0xFF99CCFF.
      p.Fill(i, {i * 3, i, i * 3 + 9, i + 12}, Cell(0xFF000000u | (0x334455u * (i + 1)), 50, 4));
      // A second, partly transparent patch reaches the bottom right corner of the 37 x 23 canvas.
      p.Fill(i, {30, 18, 37, 23}, Cell(0x80FFEEDDu + static_cast<uint32_t>(i), 7, 2, 200));
    }
    const auto before = p.State();
    ASSERT_EQ(c.action(p), kStatusOk);
    const auto after = p.State();
    // An action that changed nothing would let all the comparisons below pass without testing
    // anything.
    ASSERT_NE(before, after);
    ASSERT_EQ(p.journal.CanUndo(), 1u);
    p.journal.Step(1);
    EXPECT_EQ(p.State(), before);
    EXPECT_EQ(p.journal.CanRedo(), 1u);
    p.journal.Step(0);
    EXPECT_EQ(p.State(), after);
    // The second undo shows that the redo left the record fit to be used again.
    p.journal.Step(1);
    EXPECT_EQ(p.State(), before);
  }
}

// The symmetry centre as the engine keeps it, and the painting information it answers with.
class CentreAndPainting final : public LayerEngineHost, public gCCmdTarget {
 public:
  void GetColour(uint32_t, CColourValue*) override {}
  float GetMetallicValue() override { return 0.0f; }
  float GetResolution() override { return 72.0f; }
  float GetApplicationSetting() override { return 0.0f; }
  FPoint GetSymmetryCentre() override { return centre; }
  void SetSymmetryCentre(FPoint c) override { centre = c; }
  void GetToolList(CanvasTool* const** tools, int32_t* count) override {
    *tools = nullptr;
    *count = 0;
  }
  bool GetCanvasSize(IPoint*) override { return false; }
  CImage16* GetCanvasSelection() override { return nullptr; }
  void EndTransformOf(CLayerBase*) override {}
  int64_t HandleMessage(uint32_t id, uint64_t, uint64_t b, int32_t) override {
    // `b` is the address of a pointer, which is set to `info` itself and not to a copy. Sizes the
    // engine writes through it can therefore be read from `info` by the test.
    if (id == 0xFF000005 && b) *reinterpret_cast<CProjectInfo**>(static_cast<uintptr_t>(b)) = &info;
    return 0;
  }
  // A fraction of the canvas and not a cell position: on a canvas 40 wide, 0.25 is cell 10.
  FPoint centre{0.25f, 0.5f};
  CProjectInfo info;
};

TEST(UndoLayerRecords, AResizesUndoPutsTheSymmetryCentreAndThePaintingSizeBack) {
  CentreAndPainting engine;
  SetLayerEngineHost(&engine);
  SetEngineCommandTarget(&engine);
  {
    // The inner block destroys the painting while the engine is still registered.
    Painting p(40, 20, "pp");
    ASSERT_EQ(Resize(p, 80, 40, 0, {10, 5}), kStatusOk);
    const FPoint moved = engine.centre;
    // The centre is turned into cells, shifted and divided by the new width: 0.25 * 40 = 10, plus
    // the offset 10 is 20, and 20 / 80 is 0.25.
    EXPECT_FLOAT_EQ(moved.x, (0.25f * 40 + 10) / 80);
    p.journal.Step(1);
    EXPECT_FLOAT_EQ(engine.centre.x, 0.25f);
    EXPECT_FLOAT_EQ(engine.centre.y, 0.5f);
    EXPECT_EQ(engine.info.width, 40u);
    EXPECT_EQ(engine.info.height, 20u);
    p.journal.Step(0);
    EXPECT_EQ(engine.info.width, 80u);
    // The turn swaps the sides, 80 x 40 to 40 x 80; after undo and redo the painting information
    // has to show the turned size.
    ASSERT_EQ(p.canvas.RotatePainting90(1, 1), kStatusOk);
    p.journal.Step(1);
    p.journal.Step(0);
    EXPECT_EQ(engine.info.width, 40u);
    EXPECT_EQ(engine.info.height, 80u);
  }
  // Both registrations point at a local object, so they are cleared before it goes out of scope.
  SetEngineCommandTarget(nullptr);
  SetLayerEngineHost(nullptr);
}

TEST(UndoLayerRecords, UndoingTheOnlyLayersAdditionKeepsItAndRedoMakesItCurrent) {
  Painting p(20, 20, "p");
  // The manager records the addition only with two layers; this one stands for a list that
  // lost its other layer meanwhile.
  ASSERT_EQ(p.journal.RecordLayerAdded(0, 0), kStatusOk);
  // Undoing an addition normally takes the layer away; here that would leave an empty list, so the
  // layer stays. The redo must then not add a second one.
  p.journal.Step(1);
  EXPECT_EQ(p.Layers().GetLayerCount(), 1);
  p.journal.Step(0);
  EXPECT_EQ(p.Layers().GetLayerCount(), 1);
  EXPECT_EQ(p.Layers().GetCurrentIndex(), 0);
}

// The first stroke on a fresh layer: its chained record and the stroke go as one step.
TEST(UndoLayerRecords, AFreshLayersFirstStrokeIsOneStep) {
  Painting p(40, 40, "pp");
  p.Layers().GetLayer(1)->SetFresh(1);
  const auto before = p.State();
  // The record has no content between begin and end. Undoing it sets the fresh mark again and
  // redoing it clears the mark.
  ASSERT_EQ(p.journal.BeginRecord(kUndoFirstStrokeLayer, 1, 0), kStatusOk);
  ASSERT_EQ(p.journal.EndRecord(), kStatusOk);
  p.Layers().GetLayer(1)->SetFresh(0);
  ASSERT_EQ(p.Stroke(1, {2, 2, 30, 30}, Cell(0xFF00FF00u, 9)), kStatusOk);
  const auto after = p.State();
  p.journal.Step(1);
  EXPECT_EQ(p.State(), before);
  EXPECT_EQ(p.Layers().GetLayer(1)->GetFresh(), 1u);
  // One Step has taken back both the stroke and the record before it, so nothing is left to undo.
  EXPECT_EQ(p.journal.CanUndo(), 0u);
  p.journal.Step(0);
  EXPECT_EQ(p.State(), after);
  EXPECT_EQ(p.Layers().GetLayer(1)->GetFresh(), 0u);
  EXPECT_EQ(p.journal.CanRedo(), 0u);
}

// A captured state is held back and not written at once. Switching the same layer back drops it,
// while the next record of another kind writes it out first.
TEST(UndoLayerRecords, AVisibilitySwitchIsCapturedUntilTheNextRecord) {
  Painting p(30, 30, "pp");
  CLayerBase* layer = p.Layers().GetLayer(1);
  // Off and on again: nothing recorded.
  ASSERT_EQ(p.journal.CaptureLayerState(1, &p.Layers()), kStatusOk);
  layer->SetVisible(0);
  // The pending capture already counts as undoable, although no record has been written for it.
  EXPECT_EQ(p.journal.CanUndo(), 1u);
  ASSERT_EQ(p.journal.CaptureLayerState(1, &p.Layers()), kStatusOk);
  layer->SetVisible(1);
  EXPECT_EQ(p.journal.CanUndo(), 0u);
  // The end offset of 0 shows that the cancelled capture never reached the journal's file.
  EXPECT_EQ(p.journal.GetEndOffset(), 0);
  // Off, then a stroke: the state's record goes first.
  const auto before = p.State();
  ASSERT_EQ(p.journal.CaptureLayerState(1, &p.Layers()), kStatusOk);
  layer->SetVisible(0);
  const auto hidden = p.State();
  // The stroke is on the other layer, yet it forces the held state out ahead of its own record.
  // Undo therefore meets the stroke first and the visibility second.
  ASSERT_EQ(p.Stroke(0, {0, 0, 10, 10}, Cell(0xFF0000FFu)), kStatusOk);
  p.journal.Step(1);
  EXPECT_EQ(p.State(), hidden);
  p.journal.Step(1);
  EXPECT_EQ(p.State(), before);
  EXPECT_EQ(p.Layers().GetLayer(1)->GetVisible(), 1u);
}

TEST(UndoLayerRecords, ALayerInsertedBelowAPendingCaptureMovesItsIndex) {
  Painting p(30, 30, "pp");
  ASSERT_EQ(p.journal.CaptureLayerState(1, &p.Layers()), kStatusOk);
  p.Layers().GetLayer(1)->SetOpacity(0.5f);
  ASSERT_EQ(p.Layers().AddLayer(0, 1, -1, 0, 0), kStatusOk);  // the captured layer is now 2
  // -2 means that no capture is pending; -1 is not free for this, as it stands for all layers when
  // settings are recorded.
  EXPECT_EQ(p.journal.GetPendingLayer(), -2);  // the addition's record wrote it first
  ASSERT_EQ(p.journal.CaptureLayerState(2, &p.Layers()), kStatusOk);
  EXPECT_EQ(p.journal.GetPendingLayer(), 2);
  ASSERT_EQ(p.journal.RecordLayerAdded(1, kLayerGroupClosed), kStatusOk);
  EXPECT_EQ(p.journal.GetPendingLayer(), -2);
}

// Random actions hashed after each one: undoing all of them gives every earlier state back in
// turn, redoing all of them every later one, with segments small enough that the walks cross
// segment files.
TEST(UndoLayerRecords, RandomSequencesWalkBackAndForthAcrossSegments) {
  for (const uint32_t seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    Painting p(45, 33, "pp");
    p.journal.SetSegmentLimit(6000);
    std::mt19937 random(seed);
    // Holds the distinct states in order: the first is the untouched painting, the last the
    // present one. The trace lists the actions for a failure message.
    std::vector<std::vector<uint64_t>> states{p.State()};
    std::string trace;
    for (int step = 0; step < 40; ++step) {
      CLayerManager& m = p.Layers();
      const int32_t count = m.GetLayerCount();
      // Gives an index from 0 to n - 1; n must be above zero because it is the divisor.
      const auto pick = [&](int32_t n) {
        return static_cast<int32_t>(random() % static_cast<uint32_t>(n));
      };
      gCStatus status = kStatusOk;
      const uint32_t op = random() % 8;
      trace += std::to_string(op);
      switch (op) {
        case 0:
          status = m.AddLayer(1, 1, -1, pick(count + 1), 0);
          break;
        case 1:
          // Removal needs more than two layers, so at least two remain after it.
          if (count > 2) status = m.RemoveLayer(pick(count));
          break;
        case 2:
          status = Move(p, static_cast<uint32_t>(pick(count)), static_cast<uint32_t>(pick(count)));
          break;
        case 3: {
          const int32_t x = pick(40);
          const int32_t y = pick(28);
          const int32_t at = pick(count);
          // The rectangle may run past the canvas: x + pick(20) + 1 can reach 59 on a side of 45.
          // Other kinds of layer are passed over with the status still good.
          if (p.Paint(at) && m.GetLayer(at)->GetType() == kLayerPaint)
            status = p.Stroke(at, {x, y, x + pick(20) + 1, y + pick(20) + 1},
                              Cell(random() | 0xFF000000u, static_cast<uint16_t>(random())));
          break;
        }
        case 4: {
          const int32_t at = pick(count);
          // Has to be read before the capture below, which changes the pending layer.
          const bool cancels = p.journal.GetPendingLayer() == at;
          status = p.journal.CaptureLayerState(at, &m);
          m.GetLayer(at)->SetVisible(m.GetLayer(at)->GetVisible() ? 0 : 1);
          if (cancels) {
            // Switched back before anything else: as if never switched.
            states.pop_back();
            ASSERT_EQ(p.State(), states.back());
            trace += "c ";
            continue;
          }
          break;
        }
        case 5:
          if (count > 1) {
            LayerPairRecord pair{static_cast<uint32_t>(count - 1), 0,
                                 static_cast<uint32_t>(count - 2), 0};
            status = m.MergeLayers(&pair, 1);
          }
          break;
        case 6:
          status = p.canvas.RotatePainting90(random() & 1, 1);
          // The turn swaps width and height, so the journal is given the new size. `states` is not
          // cleared here, which means the records made before the reset must still undo.
          if (status == 0) status = p.journal.Reset(p.canvas.GetWidth(), p.canvas.GetHeight());
          break;
        default: {
          LayerPairRecord pair{static_cast<uint32_t>(pick(count)), 0, static_cast<uint32_t>(count),
                               0};
          status = m.DuplicateLayer(&pair, 1);
          break;
        }
      }
      ASSERT_EQ(status, kStatusOk) << step;
      const auto now = p.State();
      // Some actions leave the painting as it was, such as a skipped removal; they add no state,
      // so each neighbouring pair in the list differs.
      if (now != states.back()) {
        states.push_back(now);
        trace += "*";
      }
      trace += " ";
    }
    // Makes sure the small limit really produced at least three segments, or the walks would not
    // cross files.
    EXPECT_GT(p.journal.GetSegmentCount(), 2);
    // A pending capture counts as a step of its own.
    for (size_t i = states.size() - 1; i > 0; --i) {
      // Goes from states[i] to states[i - 1]; the CanUndo test in the loop below ends it when the
      // records run out.
      p.journal.Step(1);
      // Captures whose switch changed nothing leave a record that changes nothing.
      while (p.State() == states[i] && p.journal.CanUndo()) p.journal.Step(1);
      ASSERT_EQ(p.State(), states[i - 1]) << i << " " << trace;
    }
    while (p.journal.CanUndo()) p.journal.Step(1);
    EXPECT_EQ(p.State(), states.front());
    for (size_t i = 1; i < states.size(); ++i) {
      // The same walk forwards, passing over records that leave the painting at states[i - 1].
      p.journal.Step(0);
      while (p.State() == states[i - 1] && p.journal.CanRedo()) p.journal.Step(0);
      ASSERT_EQ(p.State(), states[i]) << i << " " << trace;
    }
  }
}

}  // namespace
}  // namespace undotest
