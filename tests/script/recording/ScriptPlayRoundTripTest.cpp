/*
 * Records painting commands on one headless engine, plays the written lines into a second one, and
 * checks that both then hold the same painting, view and settings. TwoEngines builds the pair,
 * PaintLayers gives both the same starting cells, and PlayEventLines takes each line from its text
 * through the command table's reader to an engine. That engine is the one SetEngineCommandTarget
 * named last, a program-wide setting, so a test names its engine before it plays.
 * FirstCellDifference compares two engines, while Snapshot keeps the state of one engine to check
 * undo against. Some tests play hand-written lines instead of recorded ones.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/backbone/core/CDWXBackbone.h"
#include "engine/backbone/core/EngineMessages.h"
#include "engine/backbone/symmetry/CPaintSymmetryManager.h"
#include "engine/backbone/tracing/CTracingManager.h"
#include "engine/cells/PaintCellNav.h"
#include "engine/cells/TransformCells.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/canvas/CanvasResizeRequest.h"
#include "engine/layers/commands/LayerMessages.h"
#include "engine/layers/paint/CLayer.h"
#include "engine/layers/project/PaperSettings.h"
#include "engine/tools/base/TextureFillDef.h"
#include "engine/tools/brushes/BrushRegistry.h"
#include "framework/core/ImageCodecs.h"
#include "framework/core/gCMemFile.h"
#include "framework/fonts/SystemFontSource.h"
#include "framework/image/CImage.h"
#include "framework/image/codecs/ImageCodecRegistry.h"
#include "framework/image/codecs/ImageFiles.h"
#include "framework/shell/CApp.h"
#include "framework/widgets/CWidget.h"
#include "platform/headless/HeadlessBackend.h"
#include "script/recording/ScriptNamedCommands.h"
#include "tests/script/recording/RecordingTestSupport.h"

namespace kvrec {
namespace playroundtrip {

// Message arguments are 64-bit integers, so an address travels as a number and the receiver casts
// it back. The object behind it has to stay alive at least until the call returns.
uint64_t P(const void* pointer) {
  return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(pointer));
}

// One program with two headless engines: the one a session is recorded on and the fresh one it
// is played back into. Each paints on a plain view widget as the main window gives it.
struct TwoEngines {
  // The shared services come first (backend, application, fonts, brush tools, image codecs) and
  // the engines last, since they are initialised on top of them. A constructor cannot use the
  // ASSERT macros, which return from the function, so the outcome goes into ok and each test
  // asserts it before anything else.
  TwoEngines() {
    plat::SetActiveBackend(&backend);
    app = std::make_unique<CApp>();
    fonts = SystemFontSource::CreateFromFiles(gCArray<gCString>());
    SetSystemFontSource(fonts);
    RegisterBrushTools();
    InstallImageCodecs();
    (void)EnumerateImageCodecs();
    // The recorded engine is made first and the played one second, an order the destructor
    // reverses. If the first fails, the second is never made and its pointer stays null.
    ok = Make(recorded, recordedView) && Make(played, playedView);
  }
  // The engines are reset by hand in the body because the view widgets are declared after them:
  // left to member order, the views would be destroyed first, while the canvases were still
  // attached to them.
  ~TwoEngines() {
    SetEngineCommandTarget(nullptr);
    // The later engine first: each puts back the program-wide hooks it found when it was made.
    played.reset();
    recorded.reset();
    // The global pointer is cleared before the source it refers to is deleted.
    SetSystemFontSource(nullptr);
    delete fonts;
    app.reset();
    plat::SetActiveBackend(nullptr);
  }
  TwoEngines(const TwoEngines&) = delete;
  TwoEngines& operator=(const TwoEngines&) = delete;

  // Leaves the new engine as the command target, so after construction the played engine is the
  // current one. A false return covers a failed initialisation, a missing canvas, a view that will
  // not attach and a refused new painting.
  bool Make(std::unique_ptr<CDWXBackbone>& engine, CWidget& view) {
    engine = std::make_unique<CDWXBackbone>();
    SetEngineCommandTarget(engine.get());
    if (engine->Initialise() != kStatusOk) return false;
    (void)view.SetSize(128, 128, 0);
    if (!engine->GetCanvas() || engine->GetCanvas()->AttachView(&view) != kStatusOk) return false;
    CProjectInfo painting(128, 128, gCString(u"round trip"), gCString(), nullptr);
    return engine->HandleMessage(engine_msg::kNewPainting, 0, P(&painting), 1) == 0;
  }

  plat::HeadlessBackend backend;
  std::unique_ptr<CApp> app;
  SystemFontSource* fonts = nullptr;
  std::unique_ptr<CDWXBackbone> recorded;
  std::unique_ptr<CDWXBackbone> played;
  CWidget recordedView;
  CWidget playedView;
  bool ok = false;
};

// Three paint layers with a few distinct cells each, the same on both engines.
void PaintLayers(CDWXBackbone& engine) {
  // The ASSERT macros here return from this helper only, not from the test that called it. The
  // tests that rely on equal starting cells would notice a half-painted engine in their later
  // comparisons.
  SetEngineCommandTarget(&engine);
  CLayerManager& layers = engine.GetCanvas()->GetLayerManager();
  // The new painting already has one layer, so two additions give the three asserted below.
  for (int i = 0; i < 2; ++i) ASSERT_EQ(engine.HandleMessage(kMsgAddLayer, 0, kLayerPaint, 1), 0);
  ASSERT_EQ(layers.GetLayerCount(), 3);
  for (int32_t l = 0; l < 3; ++l) {
    auto* layer = dynamic_cast<CLayer*>(layers.GetLayer(l));
    ASSERT_NE(layer, nullptr);
    const IRect all{0, 0, 128, 128};
    CPaintCellNav nav(&layer->Cells(), &all);
    for (int32_t k = 0; k < 40; ++k) {
      // Since 7 and 90 share no factor, the 40 values of k give 40 different columns within a
      // layer, so no cell is written twice. Columns stay in 10..99 and rows in 12..91, inside the
      // 128 by 128 painting. For l = 1 and k = 12, x is 10 + 97 % 90 = 17 and y is 12 + 137 % 80 =
      // 69.
      const int32_t x = 10 + ((k * 7 + l * 13) % 90);
      const int32_t y = 12 + ((k * 11 + l * 5) % 80);
      nav.MoveTo(x, y);
      PaintCell* cell = nav.Step(true);
      ASSERT_NE(cell, nullptr);
      // The sum peaks at 0x885078 (k = 39, l = 2), so it never carries into the top byte, which
      // stays 0xFF. The other fields fit their types too: amount reaches 453, surface 78 and
      // metallic 80.
      cell->colour = 0xFF000000u | static_cast<uint32_t>(0x10203 * (k + 1) + l * 0x300000);
      cell->amount = static_cast<uint16_t>(100 + k * 9 + l);
      cell->surface = static_cast<uint8_t>(2 * k);
      cell->metallic = static_cast<uint8_t>(l * 40);
    }
  }
}

// Returns an empty string when the paintings match, otherwise a short text naming the first
// mismatch, so that a failed EXPECT_EQ against "" prints where they part. Layer count and painting
// size are checked before the cells because the loops use the counts and sizes of the first engine
// for both.
std::string FirstCellDifference(CDWXBackbone& a, CDWXBackbone& b) {
  CLayerManager& la = a.GetCanvas()->GetLayerManager();
  CLayerManager& lb = b.GetCanvas()->GetLayerManager();
  if (la.GetLayerCount() != lb.GetLayerCount()) return "layer count";
  const int32_t w = a.GetCanvas()->GetWidth(), h = a.GetCanvas()->GetHeight();
  if (w != b.GetCanvas()->GetWidth() || h != b.GetCanvas()->GetHeight()) return "painting size";
  for (int32_t l = 0; l < la.GetLayerCount(); ++l) {
    CLayerBase* x = la.GetLayer(l);
    CLayerBase* y = lb.GetLayer(l);
    if (x->GetType() != y->GetType()) return "type of layer " + std::to_string(l);
    if (!(x->GetName() == y->GetName())) return "name of layer " + std::to_string(l);
    auto* px = dynamic_cast<CLayer*>(x);
    auto* py = dynamic_cast<CLayer*>(y);
    // Layers that are not paint layers, such as group markers, are compared by type and name
    // alone.
    if (!px || !py) continue;
    for (int32_t j = 0; j < h; ++j)
      for (int32_t i = 0; i < w; ++i) {
        const PaintCell* p = px->Cells().PeekCell(i, j);
        const PaintCell* q = py->Cells().PeekCell(i, j);
        // A position with no stored cell counts as a default PaintCell, so an absent cell equals a
        // stored one that holds only default values.
        const PaintCell pc = p ? *p : PaintCell{};
        const PaintCell qc = q ? *q : PaintCell{};
        if (!(pc == qc))
          return "layer " + std::to_string(l) + " cell (" + std::to_string(i) + ", " +
                 std::to_string(j) + ")";
      }
  }
  return "";
}

const std::u16string kCommandKey = u"CommandID: ";

// Plays recorded event lines on the current engine: each named command's reader gets its
// command text, and a data block that follows goes through the manager's block readers.
void PlayEventLines(CScriptManager& manager, const std::vector<std::u16string>& lines,
                    std::vector<std::string>* played) {
  // The index is shared with the inner loop below, which moves it past the lines of a data block;
  // the outer loop then resumes at the line after the closing brace.
  for (size_t i = 0; i < lines.size(); ++i) {
    const size_t key = lines[i].find(kCommandKey);
    ASSERT_NE(key, std::u16string::npos) << Text8(gCString(lines[i].c_str()));
    // The reader gets the text after the key, so "Wait: 0\tEvType: Command\tCommandID:
    // LayerXForm\tMode: 0" becomes "LayerXForm\tMode: 0". What stands before the key, the wait
    // included, is ignored here.
    const gCString command(lines[i].substr(key + kCommandKey.size()).c_str());
    const ScriptNamedCommand* entry = FindScriptNamedCommand(command);
    ASSERT_NE(entry, nullptr) << Text8(command);
    ASSERT_NE(entry->read, nullptr);
    // The name is noted before the reader runs, so a command whose reader fails is still in the
    // list.
    played->push_back(Text8(gCString(entry->name)));
    ASSERT_EQ(entry->read(manager, command), kStatusOk) << Text8(command);
    // The reader leaves its state in the manager's context. Block id 5 there means that the
    // following lines are data for this command and not commands of their own; any other id goes
    // straight on to the next line.
    if (manager.context.frame.current.blockId != 5) continue;
    for (++i; i < lines.size(); ++i) {
      manager.SetCurrentLine(gCString(lines[i].c_str()));
      // The indentation has to go first, because the closing line may be indented and the test
      // looks at the first character only.
      manager.lineRest.TrimFront();
      if (manager.lineRest.Front() == u'}') {
        ASSERT_EQ(manager.ReadBinaryData(), kStatusOk) << Text8(command);
        break;
      }
      // A data line answers kStatusHandled, while the closing line answers kStatusOk once the
      // block has been taken in.
      ASSERT_EQ(manager.ReadBinaryLine(), kStatusHandled);
    }
  }
}

// Changes the command target as a side effect, so a caller that goes on with the other engine has
// to set the target again. The index is widened with its sign before it becomes unsigned, which
// keeps a negative index recoverable.
PaperSettings PaperOf(CDWXBackbone& engine, int32_t index) {
  SetEngineCommandTarget(&engine);
  PaperSettings paper;
  (void)engine.HandleMessage(kMsgPaperSettings, static_cast<uint64_t>(static_cast<int64_t>(index)),
                             P(&paper), 0);
  return paper;
}

TEST(ScriptPlayRoundTripTest, RecordedSessionPlaysBackIntoAFreshEngine) {
  // The fixture is declared before the engines and therefore outlives them.
  RecordingFixture fx;
  TwoEngines engines;
  ASSERT_TRUE(engines.ok);
  PaintLayers(*engines.recorded);
  PaintLayers(*engines.played);
  // The common starting point is proved first; otherwise a difference found after playing could
  // come from the setup.
  ASSERT_EQ(FirstCellDifference(*engines.recorded, *engines.played), "");

  // The recording manager belongs to the recorded engine, which records its own commands.
  CScriptManager* recorder = fx.manager.get();
  // Ownership moves to the engine here. The raw pointer taken above stays usable because the
  // engine lives to the end of the test.
  engines.recorded->SetScriptManager(std::move(fx.manager));
  SetEngineCommandTarget(engines.recorded.get());
  ASSERT_EQ(recorder->WriteScriptHeader(0), kStatusOk);
  const std::string recordingPath = Text8(recorder->GetRecordingPath());
  CDWXBackbone& a = *engines.recorded;
  CLayerManager& layers = a.GetCanvas()->GetLayerManager();

  // The quotes inside the name check that quoted text in a line survives being written and read
  // back.
  gCString name(u"Sky \"high\"");
  LayerProp rename;
  rename.index = 1;
  rename.text = &name;
  ASSERT_EQ(a.HandleMessage(kMsgLayerName, 0, P(&rename), 1), 0);
  // Turn, uneven scale, offset and flip go into one record. The values are sums of powers of two,
  // so binary floats hold them exactly.
  CellTransform turn;
  turn.angle = 0.125f;
  turn.scaleX = 1.5f;
  turn.scaleY = 0.75f;
  turn.offsetX = 6.0f;
  turn.offsetY = -3.0f;
  turn.flipX = 1;
  ASSERT_EQ(layers.ApplyTransformRecord(1, &turn), kStatusOk);
  // A perspective record is described by four target corners and the source rectangle they belong
  // to, here the whole painting; the turn, scale and offset fields keep their defaults.
  CellTransform quad;
  quad.distortion = kCellDistortionPerspective;
  quad.corners[0] = {4.0f, 2.0f};
  quad.corners[1] = {120.0f, 10.0f};
  quad.corners[2] = {110.0f, 118.0f};
  quad.corners[3] = {0.0f, 100.0f};
  quad.source = FRect{0.0f, 0.0f, 128.0f, 128.0f};
  ASSERT_EQ(layers.ApplyTransformRecord(2, &quad), kStatusOk);
  // Index -1 names no single layer, which makes this the third LayerXForm line expected below.
  CellTransform all;
  all.offsetX = -5.0f;
  all.offsetY = 7.0f;
  ASSERT_EQ(layers.ApplyTransformRecord(-1, &all), kStatusOk);

  CImage8 grain;
  ASSERT_EQ(grain.Resize(8, 8), kStatusOk);
  // Each grain pixel gets its own value: y * 3 is at most 21, below the step of 30 between
  // columns, and the largest value, 231, fits a byte. Rows are addressed by GetPixelsPerRow and
  // not by the width, as a row may be stored longer than 8 pixels.
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 8; ++x)
      grain.GetPixels()[y * grain.GetPixelsPerRow() + x] = static_cast<uint8_t>(x * 30 + y * 3);
  // Starts from the engine's current settings, so the fields not set here keep their present
  // values.
  PaperSettings paper = PaperOf(a, 0);
  paper.opacity = 128;
  paper.depth = -0.25f;
  paper.shine = 0.75f;
  paper.grainImage = &grain;
  // Mind the argument order of the next call: the address of the settings is the first value,
  // whereas the engine message in PaperOf has it second.
  SetEngineCommandTarget(&a);
  // The layer manager's own entry is the one that records.
  ASSERT_EQ(layers.HandleMessage(kMsgPaperSettings, P(&paper), 0, 1), 0);

  // The three view changes are written by one explicit call afterwards, hence the single
  // CanvasXForm in the expected list.
  a.GetCanvas()->SetZoom(2.0f);
  a.GetCanvas()->SetRotation(0.25f);
  a.GetCanvas()->SetViewPosition(FPoint{-30.0f, 12.0f});
  ASSERT_EQ(recorder->RecordCanvasXForm(), kStatusOk);

  // Both requests use the same message and give a PaintingResize line each: the first moves the
  // contents by an offset, the second sets mode 1 and leaves the offset alone.
  CanvasResizeRequest resize;
  resize.width = 140;
  resize.height = 120;
  resize.offset = {4, -3};
  ASSERT_EQ(a.HandleMessage(0xFF00107C, 0, P(&resize), 1), 0);
  CanvasResizeRequest stretch;
  stretch.width = 150;
  stretch.height = 100;
  stretch.mode = 1;
  ASSERT_EQ(a.HandleMessage(0xFF00107C, 0, P(&stretch), 1), 0);
  // The three quarter turns carry both argument values, 1 and 0. From 150 by 100 the sides swap
  // three times, so the painting ends at 100 by 150, and the half turn after them keeps that size.
  ASSERT_EQ(a.HandleMessage(0xFF001183, 0, 1, 1), 0);
  ASSERT_EQ(a.HandleMessage(0xFF001183, 0, 0, 1), 0);
  ASSERT_EQ(a.HandleMessage(0xFF001183, 0, 0, 1), 0);
  ASSERT_EQ(a.HandleMessage(0xFF001184, 0, 0, 1), 0);

  // The lines are read back from the file by its path, so buffered output has to reach the file
  // first.
  ASSERT_EQ(recorder->GetOutputStream()->Flush(), kStatusOk);
  const std::vector<std::u16string> lines = ScriptEventLines(recordingPath);
  // The same manager serves as the player below, so its recording is paused before any line is
  // played.
  ASSERT_EQ(recorder->SetPaused(true), kStatusOk);

  // What was recorded changed the painting and its view: the fresh engine differs until it
  // plays.
  EXPECT_NE(FirstCellDifference(a, *engines.played), "");
  EXPECT_NE(engines.played->GetCanvas()->GetZoom(), a.GetCanvas()->GetZoom());
  EXPECT_NE(engines.played->GetCanvas()->GetViewPosition().x, a.GetCanvas()->GetViewPosition().x);
  // From here on the readers' messages go to the fresh engine, even though the manager that reads
  // the lines belongs to the recorded one.
  SetEngineCommandTarget(engines.played.get());
  std::vector<std::string> played;
  PlayEventLines(*recorder, lines, &played);
  // Checks the number and the order of the commands, twelve in all, before their effects are
  // compared.
  EXPECT_EQ(played, (std::vector<std::string>{
                        "LayerName", "LayerXForm", "LayerXForm", "LayerXForm", "PaperChange",
                        "CanvasXForm", "PaintingResize", "PaintingResize", "PaintingRotate90",
                        "PaintingRotate90", "PaintingRotate90", "PaintingRotate180"}));
  // No tolerance is allowed: the transforms, resizes and turns have to give identical cells from
  // the values read out of the text.
  EXPECT_EQ(FirstCellDifference(a, *engines.played), "");
  const PaperSettings want = PaperOf(a, 0);
  const PaperSettings got = PaperOf(*engines.played, 0);
  EXPECT_EQ(got.opacity, want.opacity);
  EXPECT_EQ(got.depth, want.depth);
  EXPECT_EQ(got.shine, want.shine);
  ASSERT_NE(got.grainImage, nullptr);
  ASSERT_NE(want.grainImage, nullptr);
  ASSERT_EQ(got.grainImage->GetWidth(), 8);
  // k runs over the pixels row by row: k = 21 is row 2, column 5, with value 5 * 30 + 2 * 3 = 156.
  // Each image uses its own row length, as the two may differ.
  for (int32_t k = 0; k < 8 * 8; ++k)
    EXPECT_EQ(got.grainImage->GetPixels()[k / 8 * got.grainImage->GetPixelsPerRow() + k % 8],
              want.grainImage->GetPixels()[k / 8 * want.grainImage->GetPixelsPerRow() + k % 8]);
  EXPECT_EQ(engines.played->GetCanvas()->GetZoom(), a.GetCanvas()->GetZoom());
  EXPECT_EQ(engines.played->GetCanvas()->GetRotation(), a.GetCanvas()->GetRotation());
  EXPECT_EQ(engines.played->GetCanvas()->GetViewPosition().x, a.GetCanvas()->GetViewPosition().x);
  EXPECT_EQ(engines.played->GetCanvas()->GetViewPosition().y, a.GetCanvas()->GetViewPosition().y);
  SetEngineCommandTarget(nullptr);
}

// Every layer's cells and name, to compare a painting with itself at another time.
struct PaintingSnapshot {
  // Both lists are indexed by layer, and a layer that is not a paint layer has an empty cell list.
  std::vector<std::string> names;
  std::vector<std::vector<uint64_t>> cells;
  bool operator==(const PaintingSnapshot& other) const {
    return names == other.names && cells == other.cells;
  }
};

// Copies the values out, so the result stays valid after the engine changes or removes its layers.
PaintingSnapshot Snapshot(CDWXBackbone& engine) {
  PaintingSnapshot shot;
  CLayerManager& layers = engine.GetCanvas()->GetLayerManager();
  const int32_t w = engine.GetCanvas()->GetWidth(), h = engine.GetCanvas()->GetHeight();
  for (int32_t l = 0; l < layers.GetLayerCount(); ++l) {
    shot.names.push_back(Text8(layers.GetLayer(l)->GetName()));
    std::vector<uint64_t> cells;
    if (auto* paint = dynamic_cast<CLayer*>(layers.GetLayer(l)))
      for (int32_t j = 0; j < h; ++j)
        for (int32_t i = 0; i < w; ++i) {
          const PaintCell* p = paint->Cells().PeekCell(i, j);
          const PaintCell c = p ? *p : PaintCell{};
          // Packs a cell into 64 bits without overlap: colour in bits 32 to 63, amount in 16 to
          // 31, surface in 8 to 15 and metallic in 0 to 7. Colour 0xFF204060 with amount 300 and
          // the other two at 0 gives 0xFF204060012C0000.
          cells.push_back(static_cast<uint64_t>(c.colour) << 32 |
                          static_cast<uint64_t>(c.amount) << 16 |
                          static_cast<uint64_t>(c.surface) << 8 | c.metallic);
        }
    // Pushed for layers without cells as well, which keeps the positions in step with the names.
    shot.cells.push_back(std::move(cells));
  }
  return shot;
}

TEST(ScriptPlayRoundTripTest, UndoTakesBackEachPlayedCommand) {
  RecordingFixture fx;
  TwoEngines engines;
  ASSERT_TRUE(engines.ok);
  PaintLayers(*engines.recorded);
  PaintLayers(*engines.played);
  CScriptManager* recorder = fx.manager.get();
  engines.recorded->SetScriptManager(std::move(fx.manager));
  SetEngineCommandTarget(engines.recorded.get());
  ASSERT_EQ(recorder->WriteScriptHeader(0), kStatusOk);
  const std::string recordingPath = Text8(recorder->GetRecordingPath());
  CLayerManager& layers = engines.recorded->GetCanvas()->GetLayerManager();
  gCString name(u"Ground");
  LayerProp rename;
  rename.index = 0;
  rename.text = &name;
  ASSERT_EQ(engines.recorded->HandleMessage(kMsgLayerName, 0, P(&rename), 1), 0);
  // An angle of 0.05 has no exact binary form, so the cell comparison after playing also depends
  // on the text keeping enough digits.
  CellTransform move;
  move.offsetX = 9.0f;
  move.angle = 0.05f;
  ASSERT_EQ(layers.ApplyTransformRecord(2, &move), kStatusOk);
  ASSERT_EQ(layers.ApplyTransformRecord(-1, &move), kStatusOk);
  ASSERT_EQ(recorder->GetOutputStream()->Flush(), kStatusOk);
  const std::vector<std::u16string> lines = ScriptEventLines(recordingPath);
  // One line for each command, with no data blocks, so each line can be played alone and matched
  // with one undo.
  ASSERT_EQ(lines.size(), 3u);
  ASSERT_EQ(recorder->SetPaused(true), kStatusOk);

  CDWXBackbone& b = *engines.played;
  SetEngineCommandTarget(&b);
  std::vector<PaintingSnapshot> before;
  std::vector<std::string> played;
  for (const std::u16string& line : lines) {
    // before[k] holds the painting as it was just before line k was played.
    before.push_back(Snapshot(b));
    PlayEventLines(*recorder, {line}, &played);
    // Each command has to change something, or the matching undo check below would pass without
    // proving anything.
    EXPECT_FALSE(Snapshot(b) == before.back()) << Text8(gCString(line.c_str()));
  }
  EXPECT_EQ(FirstCellDifference(*engines.recorded, b), "");
  // Counts down without letting the unsigned index drop below zero inside the body: with three
  // entries it visits 2, 1 and 0.
  for (size_t k = before.size(); k-- > 0;) {
    SCOPED_TRACE(played[k]);
    // One message takes back one played command, and the painting must then equal the snapshot
    // from before that command, layer names included.
    ASSERT_EQ(b.HandleMessage(0xFF000007u, 0, 0, 1), 0);
    EXPECT_TRUE(Snapshot(b) == before[k]);
  }
  SetEngineCommandTarget(nullptr);
}

// False for a layer that is not a paint layer, for a position without a cell and for a cell whose
// amount is 0.
bool PaintedAt(CDWXBackbone& engine, int32_t layer, int32_t x, int32_t y) {
  auto* paint = dynamic_cast<CLayer*>(engine.GetCanvas()->GetLayerManager().GetLayer(layer));
  const PaintCell* cell = paint ? paint->Cells().PeekCell(x, y) : nullptr;
  return cell && cell->amount != 0;
}

TEST(ScriptPlayRoundTripTest, GroupTransformMovesItsMembersOnly) {
  RecordingFixture fx;
  TwoEngines engines;
  ASSERT_TRUE(engines.ok);
  CDWXBackbone& b = *engines.played;
  SetEngineCommandTarget(&b);
  CLayerManager& layers = b.GetCanvas()->GetLayerManager();
  // A group (its end at 1, its begin at 3) holding the paint layer at 2, and a paint layer
  // above it at 4.
  ASSERT_EQ(b.HandleMessage(kMsgAddLayer, 0, kLayerPaint, 1), 0);
  // Making layer 0 current puts the group directly above it: its end lands at 1, its begin at 2,
  // and the paint layer that was at 1 moves to 3. With the end marker current, the next paint
  // layer goes in at 2, which pushes the begin to 3 and the outer layer to 4.
  ASSERT_EQ(layers.SetCurrentLayer(0), kStatusOk);
  ASSERT_EQ(b.HandleMessage(kMsgAddLayer, 0, kLayerGroupOpen, 1), 0);
  ASSERT_EQ(layers.GetLayer(1)->GetType(), kLayerGroupEnd);
  ASSERT_EQ(layers.SetCurrentLayer(1), kStatusOk);
  ASSERT_EQ(b.HandleMessage(kMsgAddLayer, 0, kLayerPaint, 1), 0);
  ASSERT_EQ(layers.GetLayerCount(), 5);
  ASSERT_TRUE(IsGroupBeginMarker(layers.GetLayer(3)->GetType()));
  ASSERT_EQ(layers.FindGroupEnd(3), 1);
  // The same cell is painted inside the group, below it and above it, so a transform that reached
  // too far would show.
  for (int32_t l : {0, 2, 4}) {
    auto* paint = dynamic_cast<CLayer*>(layers.GetLayer(l));
    ASSERT_NE(paint, nullptr) << l;
    const IRect all{0, 0, 128, 128};
    CPaintCellNav nav(&paint->Cells(), &all);
    nav.MoveTo(20, 20);
    PaintCell* cell = nav.Step(true);
    ASSERT_NE(cell, nullptr);
    cell->colour = 0xFF204060u;
    cell->amount = 300;
  }
  const PaintingSnapshot before = Snapshot(b);
  std::vector<std::string> played;
  // The line names index 3, the group's begin marker, and an offset of 10 columns, so a member's
  // cell at (20, 20) should turn up at (30, 20).
  PlayEventLines(*fx.manager,
                 {u"Wait: 0\tEvType: Command\tCommandID: LayerXForm\tMode: 0"
                  u"\tIdx: 3\tScale: (1, 1)\tRot: 0\tOff: (10, 0)"},
                 &played);
  EXPECT_TRUE(PaintedAt(b, 2, 30, 20));
  EXPECT_FALSE(PaintedAt(b, 2, 20, 20));
  for (int32_t l : {0, 4}) {
    EXPECT_TRUE(PaintedAt(b, l, 20, 20)) << l;
    EXPECT_FALSE(PaintedAt(b, l, 30, 20)) << l;
  }
  // A single undo has to restore the whole group transform.
  ASSERT_EQ(b.HandleMessage(0xFF000007u, 0, 0, 1), 0);
  EXPECT_TRUE(Snapshot(b) == before);
  SetEngineCommandTarget(nullptr);
}

// The current tool of an engine.
CToolBase* CurrentTool(CDWXBackbone& engine) {
  // The engine writes the pointer through the address it is given; if it writes nothing, the
  // result stays null.
  CToolBase* tool = nullptr;
  (void)engine.HandleMessage(0xFF001101u, 0, P(&tool), 0);
  return tool;
}

TEST(ScriptPlayRoundTripTest, ToolPresetWithItsSettingsPlaysBack) {
  RecordingFixture fx;
  TwoEngines engines;
  ASSERT_TRUE(engines.ok);
  CDWXBackbone& a = *engines.recorded;
  SetEngineCommandTarget(&a);
  ASSERT_EQ(a.HandleMessage(0xFF000034u, 0, 4901, 1), 0);
  CToolBase* pencil = CurrentTool(a);
  ASSERT_NE(pencil, nullptr);
  ASSERT_EQ(pencil->GetToolId(), 4901u);
  // A size set by hand, which the fresh engine's tool is later shown not to have.
  pencil->SetScaledSize(2.5f, 1.0f);
  ASSERT_FLOAT_EQ(pencil->GetScaledSize(), 2.5f);
  ASSERT_EQ(fx.manager->WriteScriptHeader(0), kStatusOk);
  gCMemFile settings;
  ASSERT_EQ(pencil->WriteSettings(&settings), kStatusOk);
  ASSERT_EQ(fx.manager->RecordToolPreset(4901, gCString(u"Pencil"), settings), kStatusOk);
  const std::vector<std::u16string> lines = fx.RecordedEventLines();
  // The command line, at least one line of data and the closing line.
  ASSERT_GE(lines.size(), 3u);
  ASSERT_EQ(fx.manager->SetPaused(true), kStatusOk);

  CDWXBackbone& b = *engines.played;
  SetEngineCommandTarget(&b);
  // Shows that the fresh engine's pencil has another size, then switches to tool 4900. Playing
  // therefore has to select the pencil again as well as restore its settings.
  ASSERT_EQ(b.HandleMessage(0xFF000034u, 0, 4901, 1), 0);
  ASSERT_NE(CurrentTool(b)->GetScaledSize(), 2.5f);
  ASSERT_EQ(b.HandleMessage(0xFF000034u, 0, 4900, 1), 0);
  std::vector<std::string> played;
  PlayEventLines(*fx.manager, lines, &played);
  // Only one name is expected, because the data lines are consumed as part of the command.
  EXPECT_EQ(played, (std::vector<std::string>{"ToolPreset"}));
  CToolBase* tool = CurrentTool(b);
  ASSERT_NE(tool, nullptr);
  EXPECT_EQ(tool->GetToolId(), 4901u);
  EXPECT_FLOAT_EQ(tool->GetScaledSize(), 2.5f);
  SetEngineCommandTarget(nullptr);
}

// A stroke with a tool whose settings the recording holds already selects it again by a
// line without them; the same tool again writes nothing. Played, the last stroke's tool is
// current, not the last one whose settings were written.
TEST(ScriptPlayRoundTripTest, GoingBackToARecordedToolSelectsItAgain) {
  RecordingFixture fx;
  TwoEngines engines;
  ASSERT_TRUE(engines.ok);
  CDWXBackbone& a = *engines.recorded;
  SetEngineCommandTarget(&a);
  ASSERT_EQ(fx.manager->WriteScriptHeader(0), kStatusOk);
  std::vector<CToolBase*> tools;
  for (uint32_t id : {4900u, 4901u}) {
    ASSERT_EQ(a.HandleMessage(0xFF000034u, 0, id, 1), 0);
    tools.push_back(CurrentTool(a));
    ASSERT_NE(tools.back(), nullptr);
  }
  // Reads the recording again at each call and keeps only the ToolPreset command lines; the data
  // lines below them are left out.
  const auto presetLines = [&fx]() {
    std::vector<std::u16string> presets;
    for (const std::u16string& line : fx.RecordedEventLines())
      if (line.find(u"CommandID: ToolPreset") != std::u16string::npos) presets.push_back(line);
    return presets;
  };
  ASSERT_EQ(fx.manager->RecordToolSettingsOnce(tools[0]), kStatusOk);
  ASSERT_EQ(fx.manager->RecordToolSettingsOnce(tools[1]), kStatusOk);
  const size_t written = presetLines().size();
  ASSERT_GE(written, 2u);
  // The first of these calls returns to a tool already written and adds one short line. The second
  // finds the same tool still current and adds none, hence written + 1.
  ASSERT_EQ(fx.manager->RecordToolSettingsOnce(tools[0]), kStatusOk);
  ASSERT_EQ(fx.manager->RecordToolSettingsOnce(tools[0]), kStatusOk);
  const std::vector<std::u16string> presets = presetLines();
  ASSERT_EQ(presets.size(), written + 1);
  EXPECT_NE(presets.back().find(u"ToolID: 4900"), std::u16string::npos);
  EXPECT_EQ(presets.back().find(u"Tool Data"), std::u16string::npos);
  const std::vector<std::u16string> lines = fx.RecordedEventLines();
  ASSERT_EQ(fx.manager->SetPaused(true), kStatusOk);

  CDWXBackbone& b = *engines.played;
  SetEngineCommandTarget(&b);
  // Starts from the other tool, so ending on 4900 can only come from the played lines.
  ASSERT_EQ(b.HandleMessage(0xFF000034u, 0, 4901, 1), 0);
  std::vector<std::string> played;
  PlayEventLines(*fx.manager, lines, &played);
  EXPECT_EQ(played.size(), written + 1);
  CToolBase* tool = CurrentTool(b);
  ASSERT_NE(tool, nullptr);
  EXPECT_EQ(tool->GetToolId(), 4900u);
  SetEngineCommandTarget(nullptr);
}

TEST(ScriptPlayRoundTripTest, SymmetryChangeIsTheSymmetryManagersOwnLine) {
  RecordingFixture fx;
  TwoEngines engines;
  ASSERT_TRUE(engines.ok);
  // GetSymmetry returns a base reference; casting its address gives null on a mismatch, where a
  // reference cast would throw.
  auto* recorded = dynamic_cast<CPaintSymmetryManager*>(&engines.recorded->GetSymmetry());
  auto* played = dynamic_cast<CPaintSymmetryManager*>(&engines.played->GetSymmetry());
  ASSERT_NE(recorded, nullptr);
  ASSERT_NE(played, nullptr);
  SetEngineCommandTarget(engines.recorded.get());
  recorded->SetSegments(6);
  recorded->SetCentre(FPoint{0.25f, 0.75f}, 0);
  recorded->SetRotation(0.125f);
  recorded->SetActive(1, 0);
  // The symmetry manager reads its fields through its engine's script manager, the player; the
  // lines are formatted by that one manager throughout.
  CScriptManager* player = fx.manager.get();
  const gCString fields = recorded->ScriptCommandFields(*player);
  // The fresh engine's fields must differ beforehand, or the comparison at the end would pass
  // without the line being played.
  ASSERT_FALSE(played->ScriptCommandFields(*player) == fields);
  engines.played->SetScriptManager(std::move(fx.manager));
  SetEngineCommandTarget(engines.played.get());
  std::vector<std::string> heard;
  PlayEventLines(*player,
                 {u"Wait: 0\tEvType: Command" +
                  std::u16string(fields.Text(), static_cast<size_t>(fields.GetLength()))},
                 &heard);
  EXPECT_EQ(heard, (std::vector<std::string>{"SymmetryChange"}));
  // Comparing the formatted text checks the settings the line carries in one go and shows both
  // texts on failure.
  EXPECT_EQ(Text8(played->ScriptCommandFields(*player)), Text8(fields));
  SetEngineCommandTarget(nullptr);
}

// Writes each byte as one character from U+2500 to U+25FF, so 0x89 becomes U+2589. The cast to
// uint8_t matters where char is signed, since bytes from 0x80 up would otherwise be subtracted.
// None of these characters can be the closing brace that ends a block.
std::u16string DataLine(const std::string& bytes) {
  std::u16string line = u"\t\t\t\t";
  for (const char byte : bytes)
    line.push_back(static_cast<char16_t>(0x2500 + static_cast<uint8_t>(byte)));
  return line;
}

TEST(ScriptPlayRoundTripTest, TracingFillTextureAndToolReachTheEngine) {
  RecordingFixture fx;
  TwoEngines engines;
  ASSERT_TRUE(engines.ok);
  CDWXBackbone& b = *engines.played;
  SetEngineCommandTarget(&b);
  CImage texture;
  ASSERT_EQ(texture.Resize(5, 3), kStatusOk);
  gCMemFile png;
  ASSERT_EQ(SaveImageAs(&png, &texture, gCString(u"PNG"), DefaultImageSaveParams), kStatusOk);
  // Saving leaves the position at the end of the data, so it goes back to the start before the
  // bytes are read.
  ASSERT_EQ(png.Rewind(), kStatusOk);
  std::string bytes(static_cast<size_t>(png.GetLength()), '\0');
  ASSERT_EQ(png.ReadBytes(bytes.data(), bytes.size()), kStatusOk);
  std::vector<std::string> played;
  PlayEventLines(*fx.manager,
                 {u"Wait: 0\tEvType: Command\tCommandID: TracingXForm\tScale: (1, 3)"
                  u"\tOff: (10.5, -10.5)",
                  u"Wait: 0\tEvType: Command\tCommandID: ToolPreset\tToolID: 3001000048",
                  u"Wait: 0\tEvType: Command\tCommandID: CurrentFillTexture\tName: \"Burlap\""
                  u"\tImage: {",
                  DataLine(bytes), u"    }    // End of fill texture image binary data."},
                 &played);
  EXPECT_EQ(played, (std::vector<std::string>{"TracingXForm", "ToolPreset", "CurrentFillTexture"}));
  // The two scales, 1 and 3, become the single value 2, their mean. The offsets 10.5 and -10.5
  // become 11 and -11, so halves round away from zero.
  EXPECT_FLOAT_EQ(b.GetTracing().GetDefinition().scale, 2.0f);
  EXPECT_EQ(b.GetTracing().GetOffset().x, 11);
  EXPECT_EQ(b.GetTracing().GetOffset().y, -11);
  uint32_t tool = 0;
  (void)b.HandleMessage(engine_msg::kCurrentToolId, 0, P(&tool), 0);
  // The line's id 3001000048 ends up as tool 4901, so the id in a line need not be the id the
  // engine reports.
  EXPECT_EQ(tool, 4901u);
  TextureFillDef* current = nullptr;
  (void)b.HandleMessage(0xFF001182u, 0, P(&current), 0);
  ASSERT_NE(current, nullptr);
  EXPECT_EQ(Text8(current->name), "Burlap");
  ASSERT_NE(current->image, nullptr);
  EXPECT_EQ(current->image->GetWidth(), 5);
  // Without an image the texture keeps its name and loses the picture.
  PlayEventLines(*fx.manager,
                 {u"Wait: 0\tEvType: Command\tCommandID: CurrentFillTexture\tName: \"Plain\""},
                 &played);
  (void)b.HandleMessage(0xFF001182u, 0, P(&current), 0);
  ASSERT_NE(current, nullptr);
  EXPECT_EQ(Text8(current->name), "Plain");
  EXPECT_EQ(current->image, nullptr);
  SetEngineCommandTarget(nullptr);
}

}  // namespace playroundtrip
}  // namespace kvrec
