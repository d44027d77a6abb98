// An adjustment applied to a real painting with the real undo journal: the step recorded with
// the apply message, undo and redo exact through the installed peers, selections, locked layers,
// a journal that cannot record and memory running out part way.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "AdjustTestSupport.h"
#include "engine/backbone/UndoTestSupport.h"
#include "engine/backbone/undo/UndoFileStream.h"
#include "engine/cells/PaintCellArithmetic.h"
#include "engine/layers/hosts/CanvasRenderer.h"
#include "engine/layers/render/CKV3Renderer.h"
#include "framework/core/gCMemFile.h"
#include "framework/image/CImNav.h"
#include "script/recording/CScriptManager.h"
#include "support/ScopedAllocFailure.h"
#include "ui/panes/AdjustmentApply.h"
#include "ui/panes/AdjustmentMessages.h"
#include "ui/panes/AdjustmentUndoPeers.h"

namespace adja {

using undotest::Cell;
using undotest::Painting;

// The canvas that undo and redo reach through the installed peers. Each World sets it when built
// and clears it when destroyed, so with two alive it names the later one; a test that steps a
// journal keeps to a single World.
CCanvas* gCanvas = nullptr;
// World builds its target before its constructor body sets gCanvas, so the target is given this
// function and not a canvas pointer.
CCanvas* CurrentCanvas() { return gCanvas; }

// Peers standing before the adjustments', recording what reaches them.
class BeforePeers final : public UndoRecordPeers {
 public:
  // Each noting override logs a number of its own, so calls spells out which ones were reached and
  // in what order: {3, 13} means InsertSticker, then RemoveStencil.
  gCStatus GetStickerPlacement(CLayerBase*, int32_t, uint8_t*) override { return Note(1); }
  gCStatus SetStickerPlacement(CLayerBase*, int32_t, const uint8_t*, IRect*) override {
    return Note(2);
  }
  gCStatus InsertSticker(CLayerBase*, int32_t, const uint8_t*, IRect*) override { return Note(3); }
  gCStatus RemoveSticker(CLayerBase*, int32_t, IRect*) override { return Note(4); }
  gCStatus MoveSticker(CLayerBase*, int32_t, int32_t, IRect*) override { return Note(5); }
  void RenderStickers(CLayerBase*, const IRect&) override { (void)Note(6); }
  // Answers with a value instead of a note. The 7 coming back through the adjustments' peers shows
  // that the result is passed on as well as the call.
  int32_t GetStencilCount() override { return 7; }
  uint32_t GetStencilId(int32_t) override { return 8; }
  gCStatus WriteStencil(uint32_t, gCStream*, uint32_t) override { return Note(9); }
  gCStatus ReadStencil(uint32_t, gCStream*, int64_t) override { return Note(10); }
  gCStatus CreateStencil(gCStream*, int64_t, uint32_t) override { return Note(11); }
  gCStatus CreateStencilFromValue(uint32_t, uint32_t) override { return Note(12); }
  gCStatus RemoveStencil(uint32_t) override { return Note(13); }
  void StencilsChanged() override { (void)Note(14); }
  gCStatus WriteSymmetryState(gCStream*) override { return Note(15); }
  gCStatus ReadSymmetryState(gCStream*, int64_t) override { return Note(16); }
  gCStatus ApplyAdjustment(CLayerBase*, const uint8_t*, IPoint, uint32_t) override {
    return Note(17);
  }
  // Claims one id that is none of the adjustments', so a true answer for it can only have come
  // from these peers.
  bool IsReplayableMessage(uint32_t id) override { return id == 0xFF000777u; }
  gCStatus ReplayMessage(uint32_t, const uint8_t*, uint32_t) override { return Note(18); }
  gCStatus Note(int n) {
    calls.push_back(n);
    return kStatusOk;
  }
  std::vector<int> calls;
};

// A painting of two paint layers, the real renderer and the adjustments' peers installed.
struct World {
  // The members are built in the order they are declared: the painting first, then the target, and
  // then the peers, which point to the target and install themselves.
  World() : painting(96, 72, "pp"), target(&CurrentCanvas), peers(&target) {
    gCanvas = &painting.canvas;
    SetCanvasRenderer(&renderer);
    for (int32_t y = 0; y < 72; ++y) {
      for (int32_t x = 0; x < 96; ++x) {
        // Gives each cell of layer 1 a colour of its own, so a cell that is skipped, moved or
        // wrongly restored shows up. At (20, 20) the bytes are 40, 60 and 20 ^ 20 = 0. The
        // largest, 190, 213 and 127, still fit a byte each.
        const uint32_t colour = 0xFF000000u | (uint32_t(x * 2) << 16) | (uint32_t(y * 3) << 8) |
                                uint32_t((x ^ y) & 0xFF);
        painting.Fill(1, {x, y, x + 1, y + 1}, Cell(colour, uint16_t(x + y), 4, 9));
      }
    }
  }
  // Runs before the members are destroyed, so neither global is left pointing at a renderer or
  // canvas that is gone. The peers then go and put back the ones before them.
  ~World() {
    SetCanvasRenderer(nullptr);
    gCanvas = nullptr;
  }
  CLayer* Layer() { return painting.Paint(1); }
  // Renders pictures only for a blur or a flattening colour change; the others commit with empty
  // images. A failed rendering returns before CommitAdjustment, so nothing is recorded by then.
  gCStatus Commit(const AdjustmentRecord& record) {
    AdjustmentImages images;
    if (record.kind == kAdjustKindBlur || record.colour.flatten) {
      const gCStatus status =
          PrepareAdjustmentImages(&painting.canvas, record.layerIndex, &render, &scratch);
      if (status != kStatusOk) return status;
      images = {&render, &scratch};
    }
    return CommitAdjustment(&painting.canvas, &painting.journal, record, &area, images);
  }
  // The mask runs opposite to what one may expect: 0x0000 is fully selected and 0xFF00 not
  // selected at all. An ASSERT that fails in here leaves only this helper; the calling test goes
  // on.
  void Select(const IRect& rect, uint16_t inside, uint16_t outside) {
    CImage16* mask = painting.canvas.GetSelectionMask();
    ASSERT_NE(mask, nullptr);
    CImNav16 nav(mask);
    ASSERT_TRUE(nav.IsLocked());
    for (int32_t y = 0; y < nav.GetHeight(); ++y) {
      for (int32_t x = 0; x < nav.GetWidth(); ++x) {
        // Right and bottom are exclusive: {10, 10, 40, 30} covers x from 10 to 39 and y from 10 to
        // 29, 600 cells.
        const bool in = x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
        nav.Row(y)[x] = in ? inside : outside;
      }
    }
    painting.canvas.SetSelectionOn(1);
  }

  Painting painting;
  CKV3Renderer renderer;
  CanvasAdjustmentTarget target;
  AdjustmentUndoPeers peers;
  AdjustmentWorkArea area;
  // Kept in World and not in Commit, since a message context built from this World points at them.
  CImage render, scratch;
};

// The order is relied on: other tests take [1] for colour and [2] for noise. All three aim at
// layer 1, the one World paints.
std::vector<AdjustmentRecord> EachKind() {
  AdjustmentRecord blur = DefaultAdjustment(kAdjustKindBlur, 1, 0);
  blur.radius = 6.0f;
  AdjustmentRecord colour = DefaultAdjustment(kAdjustKindColour, 1, 0);
  colour.colour = {0.4f, -0.2f, 0.5f, 0.25f, 0, 0, 0};
  AdjustmentRecord noise = DefaultAdjustment(kAdjustKindNoise, 1, 321);
  // The seed is fixed, so the same noise comes out each time and a redo can be compared cell by
  // cell.
  noise.noise = {2.0f, 1, 0, 321};
  return {blur, colour, noise};
}

TEST(AdjustApply, CommitUndoAndRedoThroughTheInstalledPeers) {
  for (const AdjustmentRecord& record : EachKind()) {
    SCOPED_TRACE(record.kind);
    World w;
    const auto before = w.painting.State();
    ASSERT_EQ(w.Commit(record), kStatusOk);
    const auto after = w.painting.State();
    // Without this check an adjustment that did nothing would pass the undo comparison below.
    EXPECT_NE(after, before);
    EXPECT_EQ(w.painting.journal.CanUndo(), 1u);
    // Step(1) undoes and Step(0) redoes. The redo finds its canvas through the peers and gCanvas,
    // not through an argument from the test.
    w.painting.journal.Step(1);
    EXPECT_EQ(w.painting.State(), before) << "undo restores every cell";
    w.painting.journal.Step(0);
    EXPECT_EQ(w.painting.State(), after) << "redo replays the message through the peers";
  }
}

TEST(AdjustApply, PeersReplayOnlyTheThreeAndPassTheRestOn) {
  BeforePeers before;
  // Has to be installed before the adjustments' peers are built, for those take over whatever is
  // installed at that moment as the next in line.
  SetUndoRecordPeers(&before);
  {
    CanvasAdjustmentTarget target(&CurrentCanvas);
    AdjustmentUndoPeers peers(&target);
    EXPECT_EQ(GetUndoRecordPeers(), &peers);
    // The first three ids are answered by the adjustments' peers themselves, the last only by the
    // peers before them.
    for (uint32_t id : {kMsgApplyColourAdjust, kMsgApplyBlur, kMsgApplyNoise, 0xFF000777u}) {
      EXPECT_TRUE(peers.IsReplayableMessage(id)) << std::hex << id;
    }
    for (uint32_t id : {kMsgAdjustmentLine, 0xFF001109u, 0u}) {
      EXPECT_FALSE(peers.IsReplayableMessage(id)) << std::hex << id;
    }
    IRect changed;
    (void)peers.InsertSticker(nullptr, 0, nullptr, &changed);
    (void)peers.RemoveStencil(3);
    (void)peers.ApplyAdjustment(nullptr, nullptr, {1, 1}, 0);
    (void)peers.ReplayMessage(0xFF000777u, nullptr, 0);
    EXPECT_EQ(peers.GetStencilCount(), 7);
    // InsertSticker, RemoveStencil, ApplyAdjustment and ReplayMessage of the foreign id, each
    // passed on once and in call order. GetStencilCount leaves no note.
    EXPECT_EQ(before.calls, (std::vector<int>{3, 13, 17, 18}));
    // A damaged record replays nothing.
    const uint8_t shortBlock[4] = {1, 0, 0, 0};
    // The refusal must come from the adjustments' own peers, since the ones before answer
    // kStatusOk to any replay.
    EXPECT_EQ(peers.ReplayMessage(kMsgApplyBlur, shortBlock, 4), kStatusBadParameter);
  }
  EXPECT_EQ(GetUndoRecordPeers(), &before) << "the peers before come back";
  // before is a local, so it has to be taken out before the test returns, or the global would
  // point at a dead object.
  SetUndoRecordPeers(nullptr);
}

TEST(AdjustApply, LockedLayersAreRefusedBeforeAnythingIsRecorded) {
  // Two separate locks, the paint lock and the lock on everything; either alone has to stop the
  // adjustment.
  for (int lock = 0; lock < 2; ++lock) {
    World w;
    if (lock == 0) w.Layer()->SetPaintLocked(1);
    if (lock == 1) w.Layer()->SetLockAll(1);
    const auto before = w.painting.State();
    const AdjustmentRecord noise = EachKind()[2];
    EXPECT_EQ(w.Commit(noise), kStatusAdjustLocked);
    // The same refusal without the journal, so the lock is checked on the direct path too and not
    // only in the commit.
    EXPECT_EQ(ApplyAdjustmentToLayer(&w.painting.canvas, noise, &w.area, {}), kStatusAdjustLocked);
    EXPECT_EQ(w.painting.journal.CanUndo(), 0u);
    EXPECT_EQ(w.painting.State(), before);
  }
  World w;
  AdjustmentRecord missing = EachKind()[2];
  // The painting has the layers 0 and 1, so 5 names none. That is a bad parameter and not a lock.
  missing.layerIndex = 5;
  EXPECT_EQ(w.Commit(missing), kStatusBadParameter);
}

TEST(AdjustApply, AJournalThatCannotRecordLeavesTheLayer) {
  World w;
  const auto before = w.painting.State();
  SetUndoWriteFailureAfter(0);
  const gCStatus status = w.Commit(EachKind()[2]);
  // The switch outlives this test, so it goes back to -1 straight after the commit, before any
  // check could end the test early.
  SetUndoWriteFailureAfter(-1);
  EXPECT_NE(status, kStatusOk);
  EXPECT_EQ(w.painting.State(), before);
  EXPECT_EQ(w.painting.journal.CanUndo(), 0u);
}

TEST(AdjustApply, MemoryRunningOutPartWayChangesNothing) {
  for (const AdjustmentRecord& record : EachKind()) {
    SCOPED_TRACE(record.kind);
    int failures = 0;
    // Fails allocation 1, then 4, then 7 and so on, each in a new World, until a commit gets
    // through. The bound of 400 keeps the loop finite if none ever does.
    for (uint64_t nth = 1; nth < 400; nth += 3) {
      World w;
      const auto before = w.painting.State();
      gCStatus status;
      {
        // Armed around the commit alone, because building the World and copying its state allocate
        // as well and would use up the count.
        ScopedAllocFailure fail(nth);
        status = w.Commit(record);
      }
      if (status == kStatusOk) break;
      ++failures;
      ASSERT_EQ(w.painting.State(), before) << "allocation " << nth;
      ASSERT_EQ(w.painting.journal.CanUndo(), 0u) << "allocation " << nth;
    }
    // Shows that failures did reach the commit; otherwise a first round that succeeded would end
    // the loop with nothing tested.
    EXPECT_GT(failures, 0);
  }
}

TEST(AdjustApply, SelectionKeepsMixesAndAdjusts) {
  struct Case {
    uint16_t mask;
    const char* what;
  };
  // The upper byte of the mask decides: 255 keeps the original cell, 0 takes the adjusted one, and
  // 128 lies between.
  const Case cases[] = {{0xFF00, "255 keeps"}, {0x8000, "128 mixes"}, {0x0000, "0 adjusts"}};
  // The same adjustment with no selection gives the fully adjusted cell for each position, the
  // reference for all the cases.
  World plain;
  ASSERT_EQ(plain.Commit(EachKind()[1]), kStatusOk);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    World w;
    const IRect inside{10, 10, 40, 30};
    w.Select(inside, 0x0000, c.mask);
    // Selected cells (upper byte below 255) set the work rectangle.
    ASSERT_EQ(w.Commit(EachKind()[1]), kStatusOk);
    // Outside cells at 255 leave the rectangle at the selected block. At 128 or 0 they count as
    // selected too, so it grows to the whole 96 by 72.
    EXPECT_EQ(w.area.Rect(), (c.mask == 0xFF00 ? inside : IRect{0, 0, 96, 72}));
    for (int32_t y = 0; y < 72; y += 3) {
      for (int32_t x = 0; x < 96; x += 3) {
        const PaintCell got = *w.Layer()->Cells().PeekCell(x, y);
        const PaintCell original = Cell(0xFF000000u | (uint32_t(x * 2) << 16) |
                                            (uint32_t(y * 3) << 8) | uint32_t((x ^ y) & 0xFF),
                                        uint16_t(x + y), 4, 9);
        const PaintCell adjusted = *plain.Layer()->Cells().PeekCell(x, y);
        const bool in =
            x >= inside.left && x < inside.right && y >= inside.top && y < inside.bottom;
        // Starts from the adjusted cell, right for the inside in each case and for the outside at
        // 0. Outside, 0xFF00 puts the original back and 0x8000 mixes it in by 128.
        PaintCell want = adjusted;
        if (!in && c.mask == 0xFF00) want = original;
        if (!in && c.mask == 0x8000) MixPaintCellsByte(&want, original, 0x80);
        ASSERT_EQ(got, want) << x << "," << y;
      }
    }
  }
  // A mask that mixes inside the work rectangle: the cells lie between both.
  World w;
  w.Select({10, 10, 40, 30}, 0x8000, 0xFF00);
  {
    CImNav16 nav(w.painting.canvas.GetSelectionMask());
    nav.Row(10)[10] = 0x0000;  // one fully selected cell keeps the rectangle's corner
  }
  ASSERT_EQ(w.Commit(EachKind()[1]), kStatusOk);
  // (20, 20) lies inside the half-masked block and away from the corner cell, so it has to differ
  // from both the adjusted and the original cell.
  const PaintCell mixed = *w.Layer()->Cells().PeekCell(20, 20);
  const PaintCell adjusted = *plain.Layer()->Cells().PeekCell(20, 20);
  // What World painted at x = 20, y = 20: 2 * 20 = 40, 3 * 20 = 60, 20 ^ 20 = 0, and 20 + 20 = 40
  // for the second value.
  const PaintCell original = Cell(0xFF000000u | (40u << 16) | (60u << 8) | 0u, 40, 4, 9);
  EXPECT_NE(mixed, adjusted);
  EXPECT_NE(mixed, original);
  // An empty selection adjusts the whole layer.
  World empty;
  // The rectangle holds no cell, so the whole mask is 0xFF00 while the selection is switched on.
  // That counts as no selection and not as one that protects everything.
  empty.Select({0, 0, 0, 0}, 0, 0xFF00);
  ASSERT_EQ(empty.Commit(EachKind()[1]), kStatusOk);
  EXPECT_EQ(empty.painting.State(), plain.painting.State());
}

TEST(AdjustApply, SavedCellsBelongToOneLayerAndRectangle) {
  World w;
  // Layer 0 gets one flat colour unlike anything on layer 1, so the two layers' saved cells cannot
  // be confused.
  w.painting.Fill(0, {0, 0, 96, 72}, Cell(0xFF0000FFu, 1));
  w.Select({10, 10, 40, 30}, 0x0000, 0xFF00);
  // Saved cells made for layer 0 are not used for layer 1.
  ASSERT_EQ(w.area.Prepare(&w.painting.canvas, 0, false), kStatusOk);
  ASSERT_NE(w.area.Saved(), nullptr);
  AdjustmentRecord noise = EachKind()[2];
  {
    CImNav16 nav(w.painting.canvas.GetSelectionMask());
    nav.Row(15)[15] = 0x8000;  // a half-selected cell mixes the saved cell back
  }
  ASSERT_EQ(w.Commit(noise), kStatusOk);
  // The area was prepared for layer 0 above; the commit on layer 1 has made it over for its own
  // layer.
  EXPECT_EQ(w.area.LayerIndex(), 1);
  const PaintCell cell = *w.Layer()->Cells().PeekCell(15, 15);
  EXPECT_NE(cell.colour & 0xFF, 0xFFu) << "layer 0's blue did not leak in";
  // A changed selection remakes them too.
  w.Select({20, 20, 50, 40}, 0x0000, 0xFF00);
  ASSERT_EQ(w.area.Prepare(&w.painting.canvas, 1, true), kStatusOk);
  // Same layer as before but another selection: the rectangle follows the new mask and not the
  // {10, 10, 40, 30} it held.
  EXPECT_EQ(w.area.Rect(), (IRect{20, 20, 50, 40}));
}

using ScriptLines = adjtest::LineRecorder;

// The context only points into w and script, so both must outlive it. The pictures are rendered
// from layer 1 as it stands at the call, so changes to the painting come first.
AdjustmentMessageContext Context(World& w, ScriptLines& script, uint32_t seed) {
  AdjustmentMessageContext context;
  context.canvas = &w.painting.canvas;
  context.journal = &w.painting.journal;
  context.script = &script;
  context.area = &w.area;
  if (PrepareAdjustmentImages(&w.painting.canvas, 1, &w.render, &w.scratch) == kStatusOk) {
    context.images = {&w.render, &w.scratch};
  }
  context.dialogSeed = seed;
  return context;
}

// Writes the layer and then the kind, four bytes each with the lowest first: layer 1 gives 01 00
// 00 00. The cast to unsigned keeps the shifts well defined for a negative layer too.
void Header(uint8_t out[8], int32_t layer, uint32_t kind) {
  for (int i = 0; i < 4; ++i) {
    out[i] = uint8_t(uint32_t(layer) >> (8 * i));
    out[4 + i] = uint8_t(kind >> (8 * i));
  }
}

TEST(AdjustMessages, EachLinePlaysBackAsItsRecordWithAnUndoStep) {
  for (const AdjustmentRecord& record : EachKind()) {
    SCOPED_TRACE(record.kind);
    World made, played;
    ScriptLines script;
    ASSERT_EQ(made.Commit(record), kStatusOk);
    uint8_t header[8];
    Header(header, 1, record.kind);
    // The fields are joined to an ordinary recorded line, so the reader also has to find them
    // behind text that is not its own.
    const gCString line =
        gCString(u"Wait: 0\tEvType: Command").Concat(AdjustmentLineFields(record));
    AdjustmentRecord back;
    ASSERT_EQ(HandleAdjustmentLine(Context(played, script, 0), record.kind, header, line, &back),
              kStatusOk);
    EXPECT_EQ(played.painting.State(), made.painting.State());
    // A line played back records its own undo step, unlike the apply message, which leaves the
    // journal alone.
    EXPECT_EQ(played.painting.journal.CanUndo(), 1u);
    EXPECT_FALSE(script.Written().empty()) << "recorded again while recording";
    // Another kind's line is not this dialog's.
    const auto state = played.painting.State();
    // Adding 1 modulo 4 gives a kind other than the line's. The handler passes over such a line
    // with kStatusOk, as it is no error, and the state stays as it was.
    ASSERT_EQ(HandleAdjustmentLine(Context(played, script, 0), (record.kind + 1) % 4, header, line,
                                   nullptr),
              kStatusOk);
    EXPECT_EQ(played.painting.State(), state);
  }
}

TEST(AdjustMessages, AReaderFailureAppliesNothing) {
  World w;
  ScriptLines script;
  const auto before = w.painting.State();
  uint8_t header[8];
  Header(header, 1, kAdjustKindNoise);
  // The amount "(((" cannot be read, and the sound field after it does not save the line: no cell
  // changes, no step is recorded and no line is written.
  EXPECT_NE(HandleAdjustmentLine(Context(w, script, 0), kAdjustKindNoise, header,
                                 gCString(u"\tAmount: (((\tGaussian: YES"), nullptr),
            kStatusOk);
  EXPECT_EQ(w.painting.State(), before);
  EXPECT_EQ(w.painting.journal.CanUndo(), 0u);
  EXPECT_EQ(script.Written(), "");
}

TEST(AdjustMessages, NoiseSeedFromTheLineOrTheDialog) {
  ScriptLines script;
  uint8_t header[8];
  Header(header, 1, kAdjustKindNoise);
  std::vector<uint64_t> states[3];
  const gCString withSeed(u"\tAmount: 1\tSeed: 4242");
  const gCString withoutSeed(u"\tAmount: 1");
  // The first two runs differ only in the dialog's seed, 1 against 9, and must agree. The last two
  // differ only in whether the line has a seed, so 4242 stands against the dialog's 9.
  const struct {
    const gCString* line;
    uint32_t dialogSeed;
  } runs[3] = {{&withSeed, 1}, {&withSeed, 9}, {&withoutSeed, 9}};
  for (int i = 0; i < 3; ++i) {
    World w;
    AdjustmentRecord back;
    ASSERT_EQ(HandleAdjustmentLine(Context(w, script, runs[i].dialogSeed), kAdjustKindNoise, header,
                                   *runs[i].line, &back),
              kStatusOk);
    states[i] = w.painting.State();
  }
  EXPECT_EQ(states[0], states[1]) << "the line's seed, whatever the dialog holds";
  EXPECT_NE(states[1], states[2]) << "without it the dialog's seed";
}

TEST(AdjustMessages, ApplyMessagesOfTwentyAndTwentyFourBytes) {
  ScriptLines script;
  AdjustmentRecord noise = EachKind()[2];
  noise.noise.seed = 600;
  uint8_t block[kAdjustmentRecordMax] = {};
  // The full noise record is 24 bytes. Cut to 20 it lacks the seed, and the dialog's seed takes
  // its place.
  ASSERT_EQ(WriteAdjustmentRecord(noise, block), 24u);
  World longRecord, shortRecord, dialogSeeded;
  AdjustmentRecord back;
  ASSERT_EQ(HandleApplyMessage(Context(longRecord, script, 5), kMsgApplyNoise, block, 24, &back),
            kStatusOk);
  EXPECT_EQ(back.noise.seed, 600u);
  // The dialog holds 600, the same seed the full record carries, so both lengths must paint the
  // same cells.
  ASSERT_EQ(HandleApplyMessage(Context(shortRecord, script, 600), kMsgApplyNoise, block, 20, &back),
            kStatusOk);
  EXPECT_EQ(back.noise.seed, 600u);
  EXPECT_EQ(longRecord.painting.State(), shortRecord.painting.State());
  // This message is what a redo replays; a step recorded here would add to the journal while it is
  // being stepped through.
  EXPECT_EQ(longRecord.painting.journal.CanUndo(), 0u) << "the message records no step itself";
  ASSERT_EQ(HandleApplyMessage(Context(dialogSeeded, script, 0), kMsgApplyNoise, block, 20, &back),
            kStatusOk);
  EXPECT_EQ(back.noise.seed, 0u) << "a dialog never opened has the seed 0";
  EXPECT_NE(dialogSeeded.painting.State(), longRecord.painting.State());
  // A locked layer by message or by line changes nothing.
  World locked;
  locked.Layer()->SetLockAll(1);
  const auto before = locked.painting.State();
  EXPECT_EQ(HandleApplyMessage(Context(locked, script, 0), kMsgApplyNoise, block, 24, nullptr),
            kStatusAdjustLocked);
  uint8_t header[8];
  Header(header, 1, kAdjustKindNoise);
  EXPECT_EQ(HandleAdjustmentLine(Context(locked, script, 0), kAdjustKindNoise, header,
                                 gCString(u"\tAmount: 2"), nullptr),
            kStatusAdjustLocked);
  EXPECT_EQ(locked.painting.State(), before);
  EXPECT_EQ(locked.painting.journal.CanUndo(), 0u);
}

TEST(AdjustApply, OpeningChecksInOrder) {
  struct Case {
    const char* what;
    uint32_t kind;
    // A plain function pointer, so the lambdas in the table cannot capture; each changes only the
    // World passed to it.
    void (*set)(World&);
    AdjustmentOpening want;
    uint32_t message;
  };
  const Case cases[] = {
      {"a painted paint layer", kAdjustKindBlur, [](World&) {}, AdjustmentOpening::kOpen, 0},
      {"hidden", kAdjustKindColour, [](World& w) { w.Layer()->SetVisible(0); },
       AdjustmentOpening::kHidden, 0xFF0010C8u},
      {"hidden before locked", kAdjustKindColour,
       [](World& w) {
         // Both reasons to refuse hold at once, and the hidden one has to win. This case fixes the
         // order of the two checks.
         w.Layer()->SetVisible(0);
         w.Layer()->SetPaintLocked(1);
       },
       AdjustmentOpening::kHidden, 0xFF0010C8u},
      {"paint locked", kAdjustKindNoise, [](World& w) { w.Layer()->SetPaintLocked(1); },
       AdjustmentOpening::kLocked, 0xFF0010CFu},
      {"all locked", kAdjustKindBlur, [](World& w) { w.Layer()->SetLockAll(1); },
       AdjustmentOpening::kLocked, 0xFF0010CFu},
      {"noise on an empty layer", kAdjustKindNoise, [](World& w) { (void)w.Layer()->Clear(); },
       AdjustmentOpening::kNothingToAdd, 0xFF0010CBu},
      {"blur on an empty layer opens", kAdjustKindBlur, [](World& w) { (void)w.Layer()->Clear(); },
       AdjustmentOpening::kOpen, 0},
      {"noise with all paint outside the selection", kAdjustKindNoise,
       [](World& w) {
         (void)w.Layer()->Clear();
         // The paint ends at 10 and the selection starts at 50, so they share no cell and the
         // noise has nothing to work on, just as on an empty layer.
         w.painting.Fill(1, {0, 0, 10, 10}, Cell(0xFF112233u));
         w.Select({50, 50, 60, 60}, 0x0000, 0xFF00);
       },
       AdjustmentOpening::kNothingToAdd, 0xFF0010CBu},
      {"noise with paint inside the selection", kAdjustKindNoise,
       [](World& w) {
         // World's own painting covers the whole layer, so this selection does have paint in it.
         w.Select({50, 50, 60, 60}, 0x0000, 0xFF00);
       },
       AdjustmentOpening::kOpen, 0},
  };
  for (const Case& c : cases) {
    World w;
    c.set(w);
    const AdjustmentOpening got = CheckAdjustmentOpening(&w.painting.canvas, 1, c.kind);
    EXPECT_EQ(got, c.want) << c.what;
    EXPECT_EQ(AdjustmentRefusalMessage(got), c.message) << c.what;
  }
  World w;
  w.painting.Layers().GetLayer(0)->SetType(kLayerText);  // a layer of another kind
  EXPECT_EQ(CheckAdjustmentOpening(&w.painting.canvas, 0, kAdjustKindColour),
            AdjustmentOpening::kNotPaint)
      << "a text layer gets the conversion prompt";
  // 0 means no refusal message, the same as for an opening that succeeds; a caller has to tell the
  // two apart by the opening value.
  EXPECT_EQ(AdjustmentRefusalMessage(AdjustmentOpening::kNotPaint), 0u);
  EXPECT_EQ(CheckAdjustmentOpening(&w.painting.canvas, 9, kAdjustKindBlur),
            AdjustmentOpening::kNoLayer);
  // A null canvas is answered like a missing layer, so callers need no check of their own.
  EXPECT_EQ(CheckAdjustmentOpening(nullptr, 0, kAdjustKindBlur), AdjustmentOpening::kNoLayer);
}

// A layer whose cells are paged out is adjusted as one that is in: the walks hold it in.
TEST(AdjustApply, PagedOutCellsAreAdjustedAlike) {
  for (const AdjustmentRecord& record : EachKind()) {
    SCOPED_TRACE(record.kind);
    World in, paged;
    ASSERT_EQ(paged.Layer()->Cells().PageOut(), kStatusOk);
    // Makes sure the cells really are out; otherwise both Worlds would take the same path and the
    // comparison would prove nothing.
    ASSERT_FALSE(paged.Layer()->Cells().IsResident());
    ASSERT_EQ(in.Commit(record), kStatusOk);
    ASSERT_EQ(paged.Commit(record), kStatusOk);
    EXPECT_EQ(paged.painting.State(), in.painting.State());
  }
  World w;
  ColourAdjustSettings flatten{};
  flatten.flatten = 1;
  // One pixel for each cell, 96 * 72, all of one colour, and 96 is passed below as the row length.
  std::vector<uint32_t> render(96 * 72, 0xFF204060u);
  CPaintCellMap& cells = w.Layer()->Cells();
  ASSERT_EQ(cells.PageOut(), kStatusOk);
  // Source and destination are the same map, paged out just before, so the call has to bring it in
  // for reading and writing alike.
  ASSERT_EQ(ApplyColourAdjustToCells(&cells, &cells, {0, 0, 96, 72}, flatten, render.data(), 96),
            kStatusOk);
  // Keeps the map in memory while PeekCell's pointer is read on the next line.
  CPaintCellNav hold(&cells, nullptr);
  // Flattening replaces the whole cell and not just its colour: the 100, 4 and 9 that World
  // painted at (50, 50) give way to the defaults of Cell.
  EXPECT_EQ(*cells.PeekCell(50, 50), Cell(0xFF204060u));
}

}  // namespace adja
