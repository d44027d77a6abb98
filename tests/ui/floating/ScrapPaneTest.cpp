/*
 * Drives scrap panes through a real reference manager and checks what painting, undo, saving,
 * drawing, copying and pen input do to them. Tests add a scrap with a recording one-cell tool,
 * feed mouse points straight to the pane's static image handlers or pen packets to its message
 * handler, then read the first layer's cells, the strip's opacities or the capture state. Tests
 * that write or load a container swap a real engine in as the command target and put the recording
 * one back afterwards. Stroke order matters throughout: a press begins it, a release, a deletion
 * or a clear ends it, and the tool's call list shows which happened.
 */
#include <bit>
#include <memory>
#include <string>
#include <vector>

#include "ReferenceTestTools.h"
#include "ReferenceWorld.h"
#include "content/stencils/CScrapCanvas.h"
#include "engine/backbone/core/CDWXBackbone.h"
#include "engine/cells/PaintCellNav.h"
#include "engine/layers/canvas/CanvasGridSettings.h"
#include "engine/layers/canvas/StrokeTarget.h"
#include "engine/layers/commands/LayerClipboard.h"
#include "engine/layers/paint/CLayer.h"
#include "engine/tools/base/CToolBase.h"
#include "engine/tools/base/ToolIds.h"
#include "framework/core/gCMemFile.h"
#include "framework/image/CImNav.h"
#include "framework/shell/CPaletteWindow.h"
#include "framework/shell/CTabletManager.h"
#include "framework/shell/CWinWindow.h"
#include "framework/widgets/CBackdrop.h"
#include "framework/widgets/CCoWidget.h"
#include "framework/widgets/CImWidget.h"
#include "platform/Clipboard.h"
#include "platform/headless/MemoryClipboard.h"
#include "ui/controls/CKV2Control.h"
#include "ui/floating/references/CKV3ReferenceManager.h"
#include "ui/floating/references/CScrapReference.h"
#include "ui/floating/references/ReferenceRecords.h"

namespace {

// Lays one cell under each sample, saving its tile first as the brushes do.
class ScrapPaneDabTool final : public CToolBase {
 public:
  ScrapPaneDabTool() { toolId_ = kToolOilPaint; }
  float GetMinSize() override { return 0.01f; }
  float GetMaxSize() override { return 1.0f; }
  float GetDabSpacing(float size) override { return size; }
  void SetUpHead() override {}
  gCStatus PenDown(CCanvas*, StrokeTarget*, PenState*) override {
    calls.push_back("down");
    return kStatusOk;
  }
  // Paints a single cell in the layer and asks for no refresh, so the tests judge a stroke by
  // reading cells and not by looking at the shown image. PenDown paints nothing, which means a
  // cell found under a press was laid by a call to this method.
  gCStatus PenMove(CCanvas* canvas, StrokeTarget* target, PenState* pen, uint32_t) override {
    calls.push_back("move");
    const int32_t x = static_cast<int32_t>(pen->x), y = static_cast<int32_t>(pen->y);
    // The tile is saved before the cell changes, because undo restores what was saved; saved
    // afterwards, it would already hold the new colour. The rectangle excludes its right and
    // bottom edges, so a sample at (100, 50) gives {100, 50, 101, 51}, exactly one cell.
    const gCStatus saved =
        canvas->UndoSaveTilesInRect(static_cast<CLayer*>(target->layer), IRect{x, y, x + 1, y + 1});
    if (saved != kStatusOk) return saved;
    target->cells->MoveTo(x, y);
    // Step may give no cell, in which case the sample is passed over and still reported as a
    // success.
    if (PaintCell* cell = target->cells->Step(true)) {
      cell->colour = 0xFFC02040u;
      cell->amount = 200;
    }
    return kStatusOk;
  }
  gCStatus PenUp(CCanvas*, StrokeTarget*, PenState*) override {
    calls.push_back("up");
    return kStatusOk;
  }
  gCStatus Hover(CCanvas*, PenState*) override { return kStatusOk; }
  // The pen calls in the order they came. Tests look at the front for how a stroke began, at the
  // back for how it ended, and at emptiness for no stroke at all.
  std::vector<std::string> calls;
};

// Adds a manager that can make scraps to the reference world. The maker is static state of the
// manager class, so it is set for each test and cleared again, or it would carry over into tests
// of other fixtures.
class ScrapPaneTest : public refworld::ReferenceWorld {
 protected:
  void SetUp() override {
    ReferenceWorld::SetUp();
    CKV3ReferenceManager::SetKindMaker(&MakeScrapReferenceKind);
  }
  void TearDown() override {
    // The manager goes first, while the UI host, the engine target and the reference host are
    // still in place; the base class then deletes the released panes and unhooks those hosts.
    manager_.reset();
    CKV3ReferenceManager::SetKindMaker(nullptr);
    ReferenceWorld::TearDown();
  }
  CScrapReference* AddScrap() {
    EXPECT_EQ(manager_->NewScrapReference(), kStatusOk);
    // A new pane is the last in the manager's list, hence Count() - 1. The cast gives null if the
    // newest pane is not a scrap, so callers check the result before using it.
    auto* scrap = dynamic_cast<CScrapReference*>(manager_->At(manager_->Count() - 1));
    // Each scrap has its own canvas and so needs the tool set on it; all of them share the one
    // tool_, and with it one call list.
    if (scrap != nullptr && scrap->GetScrapCanvas() != nullptr)
      scrap->GetScrapCanvas()->SetCurrentTool(&tool_);
    return scrap;
  }
  static uint32_t ColourAt(CScrapReference* scrap, int32_t x, int32_t y) {
    auto* layer = static_cast<CLayer*>(scrap->GetScrapCanvas()->GetLayer(0));
    // PeekCell may return null where there is no cell. That reads as 0, the same as an unpainted
    // cell, so a test can expect 0 without knowing whether the tile exists.
    const PaintCell* cell = layer->Cells().PeekCell(x, y);
    return cell != nullptr ? cell->colour : 0u;
  }
  static uint32_t OpacityOf(CScrapReference* scrap, uint32_t id) {
    // A missing control or widget reads as 0, which matches neither the 60 of a button that is off
    // nor the 160 of one that is on, so the comparison fails instead of crashing.
    CKV2Control* control = scrap->FindControl(id);
    return control != nullptr && control->GetWidget() != nullptr
               ? control->GetWidget()->GetOpacity()
               : 0u;
  }
  // A press on the card at the picture's (x, y), at the pane's zoom 1 and pan 0.
  static gCStatus Press(CScrapReference* scrap, int32_t x, int32_t y) {
    CWidget* handled = nullptr;
    // The picture begins ten pixels inside the card on both axes, so picture (100, 50) is pressed
    // at card (110, 60). With another zoom or pan this sum no longer holds, which is why tests
    // paint before they change either.
    return CScrapReference::OnImageLeftDown(static_cast<CKV2Reference*>(scrap), scrap->GetCard(),
                                            handled, IPoint{x + 10, y + 10});
  }
  static gCStatus Move(CScrapReference* scrap, int32_t x, int32_t y) {
    CWidget* handled = nullptr;
    return CScrapReference::OnImageMouseMove(static_cast<CKV2Reference*>(scrap), scrap->GetCard(),
                                             handled, IPoint{x + 10, y + 10});
  }
  static gCStatus Release(CScrapReference* scrap, int32_t x, int32_t y) {
    CWidget* handled = nullptr;
    return CScrapReference::OnImageLeftUp(static_cast<CKV2Reference*>(scrap), scrap->GetCard(),
                                          handled, IPoint{x + 10, y + 10});
  }

  // Declared before manager_ and so destroyed after it: canvases are given this tool's address and
  // must not outlive it.
  ScrapPaneDabTool tool_;
  std::unique_ptr<CKV3ReferenceManager> manager_ = std::make_unique<CKV3ReferenceManager>();
};

TEST_F(ScrapPaneTest, ANewScrapIsA400SquareCanvasAtItsTilt) {
  CScrapReference* scrap = AddScrap();
  ASSERT_NE(scrap, nullptr);
  ASSERT_NE(scrap->GetScrapCanvas(), nullptr);
  EXPECT_EQ(scrap->GetKind(), 1);
  EXPECT_EQ(scrap->GetKindId(), 100914);
  EXPECT_EQ(scrap->GetRecordTag(), 0xFF003580u);
  EXPECT_TRUE(scrap->GetText().IsEmpty());
  EXPECT_EQ(scrap->GetScrapCanvas()->GetCanvasKind(), kCanvasScrap);
  EXPECT_EQ(scrap->GetImage(), scrap->GetScrapCanvas()->GetDisplayImage());
  EXPECT_EQ(scrap->GetDisplaySize().x, 400);
  EXPECT_EQ(scrap->GetDisplaySize().y, 400);
  // The tilt is drawn from rand, which the world seeds with 1 before each test, so the first
  // pane's value is repeatable to the last bit. An extra rand call ahead of the pane's own, or a C
  // library with another sequence, would change it.
  EXPECT_EQ(std::bit_cast<uint32_t>(scrap->GetRotation()), 0xBD365AC0u);
  EXPECT_FLOAT_EQ(scrap->GetRotation(), -0.04452014f);
  ASSERT_NE(scrap->FindControl(scrap_ids::kUndoButton), nullptr);
  ASSERT_NE(scrap->FindControl(scrap_ids::kRedoButton), nullptr);
  ASSERT_NE(scrap->FindControl(scrap_ids::kMenuButton), nullptr);
  // With nothing in the journal both buttons stand at 60; the stroke test below shows a usable one
  // at 160.
  EXPECT_EQ(OpacityOf(scrap, scrap_ids::kUndoButton), 60u);
  EXPECT_EQ(OpacityOf(scrap, scrap_ids::kRedoButton), 60u);
}

TEST_F(ScrapPaneTest, AStrokeOnThePictureUndoesWithTheStripAndRedoesFromTheMenu) {
  CScrapReference* scrap = AddScrap();
  ASSERT_NE(scrap, nullptr);
  ASSERT_EQ(Press(scrap, 100, 50), kStatusOk);
  EXPECT_EQ(scrap->GetScrapCanvas()->GetStrokeActive(), 1u);
  EXPECT_EQ(Move(scrap, 101, 50), kStatusOk);
  EXPECT_EQ(Release(scrap, 101, 50), kStatusOk);
  EXPECT_EQ(scrap->GetScrapCanvas()->GetStrokeActive(), 0u);
  // Both cells are painted although the press and the move are separate events: the press lays its
  // own dab at (100, 50) and the move adds (101, 50).
  EXPECT_EQ(ColourAt(scrap, 100, 50), 0xFFC02040u);
  EXPECT_EQ(ColourAt(scrap, 101, 50), 0xFFC02040u);
  // The notice after the stroke reaches the pane as the engine passes it on.
  (void)scrap->OnWidgetEvent(reference_messages::kViewChanged, scrap->NoticeParam(), 0, 0);
  EXPECT_EQ(OpacityOf(scrap, scrap_ids::kUndoButton), 160u);
  EXPECT_EQ(OpacityOf(scrap, scrap_ids::kRedoButton), 60u);

  // No notice is sent by hand this time. The button's own handling has to undo the stroke and also
  // swap the two opacities.
  ASSERT_EQ(scrap->OnControlEvent(scrap->FindControl(scrap_ids::kUndoButton), 0), kStatusOk);
  EXPECT_EQ(ColourAt(scrap, 100, 50), 0u);
  EXPECT_EQ(OpacityOf(scrap, scrap_ids::kUndoButton), 60u);
  EXPECT_EQ(OpacityOf(scrap, scrap_ids::kRedoButton), 160u);

  EXPECT_EQ(scrap->OnMenuCommand(scrap_ids::kMenu, scrap_ids::kRedo), 0);
  EXPECT_EQ(ColourAt(scrap, 100, 50), 0xFFC02040u);
  EXPECT_EQ(OpacityOf(scrap, scrap_ids::kUndoButton), 160u);
  EXPECT_EQ(OpacityOf(scrap, scrap_ids::kRedoButton), 60u);
  // Another menu's command of the same number is not the scrap's.
  EXPECT_EQ(scrap->OnMenuCommand(100905, scrap_ids::kUndo), 0);
  // The foreign command answers 0 just as the scrap's own did, so the return value proves nothing;
  // the cell still being painted is what shows that no undo ran.
  EXPECT_EQ(ColourAt(scrap, 100, 50), 0xFFC02040u);
}

TEST_F(ScrapPaneTest, APressOutsideThePictureDoesNotPaint) {
  CScrapReference* scrap = AddScrap();
  ASSERT_NE(scrap, nullptr);
  CWidget* handled = nullptr;
  (void)CScrapReference::OnImageLeftDown(static_cast<CKV2Reference*>(scrap), scrap->GetCard(),
                                         handled, IPoint{3, 3});
  // Card point (3, 3) would be picture (-7, -7), in the border around the picture. No stroke may
  // start there, the tool must not be called, and the journal must stay empty.
  EXPECT_EQ(scrap->GetScrapCanvas()->GetStrokeActive(), 0u);
  EXPECT_TRUE(tool_.calls.empty());
  EXPECT_FALSE(scrap->GetScrapCanvas()->CanUndo());
}

TEST_F(ScrapPaneTest, ANewPaintingDuringAStrokeEndsTheStrokeBeforeTheScrapGoes) {
  CScrapReference* scrap = AddScrap();
  ASSERT_NE(scrap, nullptr);
  // Taken before the press, since the press itself adds an entry to the capture stack. After the
  // clear the depth must be back at this value or lower.
  const int32_t depth = CBackdrop::GetCaptureDepth();
  ASSERT_EQ(Press(scrap, 20, 20), kStatusOk);
  ASSERT_EQ(scrap->GetScrapCanvas()->GetStrokeActive(), 1u);
  EXPECT_EQ(manager_->HandleMessage(reference_manager_messages::kClear, 0, 0, 1), 0);
  EXPECT_EQ(manager_->Count(), 0);
  EXPECT_EQ(tool_.calls.back(), "up");
  EXPECT_LT(CBackdrop::GetCaptureDepth(), depth + 1) << "the stroke's capture went with it";
}

TEST_F(ScrapPaneTest, DeletingAScrapMidStrokeEndsTheStroke) {
  CScrapReference* scrap = AddScrap();
  ASSERT_NE(scrap, nullptr);
  ASSERT_EQ(Press(scrap, 30, 30), kStatusOk);
  // Deletion takes the pane off the manager's list at once, while the object lives on in the UI
  // host's released list until that is emptied. The stroke must therefore end here and not wait
  // for the destructor.
  EXPECT_EQ(manager_->DeleteReference(scrap), kStatusOk);
  EXPECT_EQ(manager_->Count(), 0);
  // The pane goes at the UI host's next clean-up; its stroke ended already.
  EXPECT_EQ(tool_.calls.back(), "up");
}

TEST_F(ScrapPaneTest, APaintedScrapSavedAndReadKeepsItsPixelsAndPlacementWithAnEmptyJournal) {
  CScrapReference* scrap = AddScrap();
  ASSERT_NE(scrap, nullptr);
  ASSERT_EQ(Press(scrap, 120, 80), kStatusOk);
  ASSERT_EQ(Release(scrap, 120, 80), kStatusOk);
  ASSERT_EQ(ColourAt(scrap, 120, 80), 0xFFC02040u);
  // Set after the stroke, because Press and Release assume zoom 1 and no pan. The values differ
  // from those defaults so that a reader which dropped them would be caught.
  scrap->SetZoomAndPan(1.5f, FPoint{12.0f, -7.0f});

  // The painting document's writer and reader belong to the engine.
  auto engine = std::make_unique<CDWXBackbone>();
  // Both the write and the load below need this engine as the command target; the world's
  // recording engine merely notes messages and answers 0 to most of them.
  SetEngineCommandTarget(engine.get());
  gCMemFile file;
  ASSERT_EQ(scrap->WriteContainer(&file), kStatusOk);
  uint64_t end = 0;
  ASSERT_EQ(file.GetPosition(&end), kStatusOk);
  // The container opens with twelve bytes that the load message does not want: the tag checked
  // below is the first four of them. Anything longer than 12 has a body.
  ASSERT_GT(end, 12u);
  ASSERT_EQ(file.Seek(0), kStatusOk);
  uint32_t tag = 0;
  ASSERT_EQ(file.ReadUInt32(&tag), kStatusOk);
  EXPECT_EQ(tag, 0xFF003580u);
  // The loader takes a stream standing at the body and the body's length. For a container of 5000
  // bytes it would start at 12 and be told 4988.
  ASSERT_EQ(file.Seek(12), kStatusOk);
  EXPECT_EQ(manager_->HandleMessage(reference_manager_messages::kLoadScrap,
                                    reinterpret_cast<uint64_t>(&file), end - 12, 1),
            0);
  // The recording engine is put back before the local one is destroyed at the end of the test, so
  // the global target does not point at a dead object.
  SetEngineCommandTarget(&engine_);
  ASSERT_EQ(manager_->Count(), 2);
  auto* read = dynamic_cast<CScrapReference*>(manager_->At(1));
  ASSERT_NE(read, nullptr);
  ASSERT_NE(read->GetScrapCanvas(), nullptr);
  EXPECT_EQ(read->GetScrapCanvas()->GetWidth(), 400);
  EXPECT_EQ(read->GetScrapCanvas()->GetHeight(), 400);
  EXPECT_EQ(ColourAt(read, 120, 80), 0xFFC02040u);
  // The neighbouring cell was not painted, so reading 0 here shows that the pixels came back in
  // place and not smeared or shifted by one.
  EXPECT_EQ(ColourAt(read, 121, 80), 0u);
  EXPECT_FLOAT_EQ(read->GetRotation(), scrap->GetRotation());
  EXPECT_FLOAT_EQ(read->GetZoom(), 1.5f);
  EXPECT_FLOAT_EQ(read->GetPanOffset().x, 12.0f);
  EXPECT_FLOAT_EQ(read->GetPanOffset().y, -7.0f);
  EXPECT_FALSE(read->GetScrapCanvas()->CanUndo());
  EXPECT_FALSE(read->GetScrapCanvas()->CanRedo());
  // Local objects are destroyed before TearDown runs, so the manager is dropped here, while the
  // engine its second scrap was read with still exists. Neither scrap pointer may be used after
  // this.
  manager_.reset();
}

}  // namespace

namespace {

// Whole-image equality of two pictures of one size, counting the pixels that differ.
int32_t ScrapPixelsDiffering(CImage* a, CImage* b) {
  // The loop runs over a's size and reads b at the same coordinates, so b must be at least as
  // large as a.
  CImNav na(a), nb(b);
  int32_t n = 0;
  for (int32_t y = 0; y < a->GetHeight(); ++y)
    for (int32_t x = 0; x < a->GetWidth(); ++x) n += na.Row(y)[x] != nb.Row(y)[x] ? 1 : 0;
  return n;
}

void ScrapPaintSquare(CImage* picture, IRect r, uint32_t colour) {
  // The right and bottom edges are left out and nothing is clipped, so the rectangle must lie
  // within the picture. {120, 90, 150, 110} fills 30 x 20 = 600 pixels.
  CImNav nav(picture);
  for (int32_t y = r.top; y < r.bottom; ++y)
    for (int32_t x = r.left; x < r.right; ++x) nav.Row(y)[x] = colour;
}

TEST_F(ScrapPaneTest, ARefreshRedrawsItsRectangleAsAWholeDrawWouldAndLeavesTheRest) {
  CScrapReference* scrap = AddScrap();
  ASSERT_NE(scrap, nullptr);
  struct Case {
    float zoom;
    FPoint pan;
  } cases[] = {{1.0f, {0, 0}}, {1.5f, {40.0f, 25.0f}}, {2.6f, {-13.0f, 77.5f}}};
  for (const Case& c : cases) {
    scrap->SetZoomAndPan(c.zoom, c.pan);
    CImage* shown = scrap->GetImageWidget()->GetImage();
    // Gives the shown image a known state before the picture changes; whatever differs from it
    // later was drawn by the refresh.
    ASSERT_EQ(scrap->DrawWholeImage(shown, scrap->GetImage()), kStatusOk);
    // Two changes to the picture; only the first is reported.
    const IRect reported{120, 90, 150, 110};
    ScrapPaintSquare(scrap->GetImage(), reported, 0xFF2040C0u);
    ScrapPaintSquare(scrap->GetImage(), {300, 300, 330, 330}, 0xFFC04020u);
    scrap->RefreshImageRect(reported, 0);
    // A second image of the same size, drawn whole after both changes, serves as the reference for
    // what the refreshed part should look like.
    CImage whole(shown->GetWidth(), shown->GetHeight());
    ASSERT_EQ(scrap->DrawWholeImage(&whole, scrap->GetImage()), kStatusOk);
    // The reported square is drawn exactly as a whole redraw draws it...
    const FPoint o = scrap->GetClampedOffset();
    // Turns picture units into shown pixels. In an image 400 wide at zoom 1.5 with the offset at
    // (40, 25), picture x 120 to 150 maps to 120 to 165, and the four-pixel inset below narrows
    // that to 124 to 161, keeping the square's borders out of the comparison.
    const float s = static_cast<float>(shown->GetWidth()) / 400.0f * c.zoom;
    const IRect inShown{
        static_cast<int32_t>((120 - o.x) * s) + 4, static_cast<int32_t>((90 - o.y) * s) + 4,
        static_cast<int32_t>((150 - o.x) * s) - 4, static_cast<int32_t>((110 - o.y) * s) - 4};
    CImNav ns(shown), nw(&whole);
    int32_t inside = 0;
    for (int32_t y = std::max(0, inShown.top); y < std::min(shown->GetHeight(), inShown.bottom);
         ++y)
      for (int32_t x = std::max(0, inShown.left); x < std::min(shown->GetWidth(), inShown.right);
           ++x) {
        EXPECT_EQ(ns.Row(y)[x], nw.Row(y)[x]) << c.zoom << " at " << x << ", " << y;
        ++inside;
      }
    // Without this, a square lying wholly out of view would leave the loop empty and the case
    // would pass without comparing a pixel.
    EXPECT_GT(inside, 0) << c.zoom;
    // ...and the unreported one, where it is in view, is not drawn at all.
    const int32_t differing = ScrapPixelsDiffering(shown, &whole);
    // At zoom 1 the second square is in view, 30 x 30 = 900 pixels in an image 400 wide, so more
    // than 600 must differ. At the larger zooms part or all of it can fall outside the view, so no
    // count is asked for.
    if (c.zoom == 1.0f) {
      EXPECT_GT(differing, 600) << "the unreported square stays undrawn";
    }
    // Covers both squares before the next case. Left in the picture, they would already be in the
    // next baseline, and painting them again would change nothing for the refresh to show.
    ScrapPaintSquare(scrap->GetImage(), {0, 0, 400, 400}, 0xFFFFFFFFu);
  }
}

TEST_F(ScrapPaneTest, TheScrapDrawsItsCanvassGridNotThePanes) {
  CScrapReference* scrap = AddScrap();
  ASSERT_NE(scrap, nullptr);
  CImage* shown = scrap->GetImageWidget()->GetImage();
  // The scrap as drawn before either grid is switched on; both later drawings are compared with
  // this one.
  CImage plain(shown->GetWidth(), shown->GetHeight());
  ASSERT_EQ(scrap->DrawWholeImage(&plain, scrap->GetImage()), kStatusOk);
  // A new scrap shows no grid, and the pane's own grid item changes nothing a scrap draws.
  ASSERT_NE(scrap->GetGrid(), nullptr);
  scrap->GetGrid()->visible = 1;
  scrap->GetGrid()->opacity = 1.0f;
  CImage withPaneGrid(shown->GetWidth(), shown->GetHeight());
  ASSERT_EQ(scrap->DrawWholeImage(&withPaneGrid, scrap->GetImage()), kStatusOk);
  EXPECT_EQ(ScrapPixelsDiffering(&plain, &withPaneGrid), 0);
  // The canvas's grid, once shown, is drawn.
  CanvasGridSettings& grid = scrap->GetScrapCanvas()->GetGridSettings();
  EXPECT_EQ(grid.visible, 0u);
  grid.visible = 1;
  grid.opacity = 1.0f;
  grid.cellSize = 40;
  CImage withCanvasGrid(shown->GetWidth(), shown->GetHeight());
  ASSERT_EQ(scrap->DrawWholeImage(&withCanvasGrid, scrap->GetImage()), kStatusOk);
  // The bound of 1600 pixels equals four one-pixel lines across a 400-wide image, enough to tell a
  // real grid from a few stray pixels.
  EXPECT_GT(ScrapPixelsDiffering(&plain, &withCanvasGrid), 400 * 4);
}

TEST_F(ScrapPaneTest, CopyPutsTheFirstLayerOnTheClipboardInTheLayerFormat) {
  // The layer format is a global that the copy command depends on, so it is registered before the
  // copy and set back to 0 at the end.
  SetLayerClipboardFormat(plat::RegisterClipboardFormat(kLayerClipboardFormatName));
  plat::MemoryClipboard clipboard;
  plat::SetActiveClipboard(&clipboard);
  CScrapReference* scrap = AddScrap();
  ASSERT_NE(scrap, nullptr);
  ASSERT_EQ(Press(scrap, 60, 70), kStatusOk);
  ASSERT_EQ(Release(scrap, 60, 70), kStatusOk);
  EXPECT_EQ(scrap->OnMenuCommand(scrap_ids::kMenu, scrap_ids::kCopy), 0);
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(
      plat::ActiveClipboard().Get(plat::RegisterClipboardFormat(kLayerClipboardFormatName), bytes));
  EXPECT_GT(bytes.size(), 64u);
  // The painting's journal never hears of it, and the scrap's keeps its one stroke.
  EXPECT_TRUE(scrap->GetScrapCanvas()->CanUndo());
  SetLayerClipboardFormat(0);
  // The clipboard is a local object, so it is detached before it goes out of scope.
  plat::SetActiveClipboard(nullptr);
}

TEST_F(ScrapPaneTest, TheCursorOverTheScrapIsTheToolsOwnOverThePicture) {
  CScrapReference* scrap = AddScrap();
  ASSERT_NE(scrap, nullptr);
  CCoWidget* card = scrap->GetCard();
  // Sets the tool the engine will report, moves the real pointer to the card's point and lets the
  // window messages run, then sends the cursor query. The point goes through LocalToWindow because
  // the pane is tilted.
  auto ask = [&](CWidget* widget, IPoint local, int32_t tool) {
    engine_.toolId = tool;
    IPoint at = local;
    card->LocalToWindow(at);
    backend_.InjectPointerMove(at.x, at.y);
    plat::Message m;
    while (backend_.PeekMessage(m)) CWinWindow::DispatchWindowMessage(m);
    // 99 is none of the answers expected in the table, so getting it back means that the scrap
    // left the query alone.
    int32_t cursor = 99;
    (void)scrap->HandleMessage(reference_messages::kCursorQuery, reinterpret_cast<uint64_t>(widget),
                               reinterpret_cast<uint64_t>(&cursor), 0);
    return cursor;
  };
  struct Case {
    IPoint local;
    int32_t tool;
    int32_t cursor;
  } cases[] = {
      {{5, 5}, 4100, 3},       // a corner turns the pane
      {{200, 4}, 4100, 6},     // an edge resizes it
      {{200, 200}, 4100, -1},  // the picture: the tool paints, with its own pointer
      {{200, 200}, kSamplerToolId, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(ask(card, c.local, c.tool), c.cursor) << c.local.x;
  // Another widget is not the scrap's to answer.
  EXPECT_EQ(ask(scrap->GetImageWidget(), {200, 200}, 4100), 99);
}

TEST_F(ScrapPaneTest, AStrokeHoldsThePanesWindowCaptureUntilTheRelease) {
  CScrapReference* scrap = AddScrap();
  ASSERT_NE(scrap, nullptr);
  ASSERT_EQ(Press(scrap, 40, 40), kStatusOk);
  EXPECT_TRUE(scrap->GetScrapCanvas()->HoldsCapture());
  ASSERT_EQ(Release(scrap, 41, 40), kStatusOk);
  EXPECT_FALSE(scrap->GetScrapCanvas()->HoldsCapture());
  // Both levels are checked: the canvas has let go of its capture, and the platform reports no
  // captured window.
  EXPECT_EQ(backend_.CapturedWindow(), 0u);
}

}  // namespace

namespace {

TEST_F(ScrapPaneTest, APictureRecordInAScrapsContainerIsSteppedOver) {
  CScrapReference* scrap = AddScrap();
  ASSERT_NE(scrap, nullptr);
  ASSERT_EQ(Press(scrap, 70, 90), kStatusOk);
  ASSERT_EQ(Release(scrap, 70, 90), kStatusOk);
  auto engine = std::make_unique<CDWXBackbone>();
  SetEngineCommandTarget(engine.get());
  // The scrap's own container, then a picture record appended inside it.
  gCMemFile file;
  ASSERT_EQ(scrap->WriteContainer(&file), kStatusOk);
  auto picture = refworld::MakePicture(40, 30);
  // Written where the container ends, and before the end is measured, so the length handed to the
  // loader takes in this extra record.
  ASSERT_EQ(refrec::WritePictureRecord(&file, picture.get()), kStatusOk);
  uint64_t end = 0;
  ASSERT_EQ(file.GetPosition(&end), kStatusOk);
  ASSERT_EQ(file.Seek(12), kStatusOk);
  EXPECT_EQ(manager_->HandleMessage(reference_manager_messages::kLoadScrap,
                                    reinterpret_cast<uint64_t>(&file), end - 12, 1),
            0);
  SetEngineCommandTarget(&engine_);
  ASSERT_EQ(manager_->Count(), 2);
  auto* read = dynamic_cast<CScrapReference*>(manager_->At(1));
  ASSERT_NE(read, nullptr);
  ASSERT_NE(read->GetScrapCanvas(), nullptr);
  // Had the record been taken as the pane's image, the 40 x 30 picture would stand here in place
  // of the canvas's own display image.
  EXPECT_EQ(read->GetImage(), read->GetScrapCanvas()->GetDisplayImage());
  EXPECT_EQ(ColourAt(read, 70, 90), 0xFFC02040u);
  manager_.reset();
}

}  // namespace

namespace {

TEST_F(ScrapPaneTest, APenEventFromTheMouseIsTakenAndPaintsNothing) {
  CScrapReference* scrap = AddScrap();
  ASSERT_NE(scrap, nullptr);
  // Without a tablet the pane leaves the event to the reference pane.
  EXPECT_EQ(scrap->HandleMessage(kMsgTabletPen, 0, 0, 0), 0);
  CTabletManager tablet;
  app_->UseTablet(&tablet);
  IPoint at{200, 200};
  scrap->GetCard()->LocalToWindow(at);
  backend_.InjectPointerMove(at.x, at.y);
  // A tablet with no pen gives the mouse's sample: the event is taken and nothing is painted.
  EXPECT_EQ(scrap->HandleMessage(kMsgTabletPen, 0, 0, 0), 1);
  // The tablet is a local object, so the application is told to drop it before the test ends.
  app_->UseTablet(nullptr);
  EXPECT_EQ(scrap->GetScrapCanvas()->GetStrokeActive(), 0u);
  EXPECT_TRUE(tool_.calls.empty());
}

}  // namespace

namespace {

// A tablet pen over the scrap.
class ScrapPenTest : public ScrapPaneTest {
 protected:
  // The pen is opened and handed to the application after the base set-up, and detached before the
  // base tear-down.
  void SetUp() override {
    ScrapPaneTest::SetUp();
    ASSERT_TRUE(pen_.Open());
    app_->UseTablet(&pen_.Manager());
  }
  void TearDown() override {
    // Stops the thread that feeds packets before the application loses the tablet, so no packet
    // arrives during the rest of the tear-down.
    pen_.Lift();
    app_->UseTablet(nullptr);
    ScrapPaneTest::TearDown();
  }
  // The pen's tip down with the pointer over the card's point.
  void PenAt(CScrapReference* scrap, IPoint cardPoint) {
    // The pointer is placed before the tip goes down: the fake packets carry pressure and altitude
    // but no position, so the pen is wherever the system cursor stands.
    IPoint screen = cardPoint;
    scrap->GetCard()->LocalToWindow(screen);
    backend_.InjectPointerMove(screen.x, screen.y);
    ASSERT_TRUE(pen_.TipDown());
  }

  // Built from the base fixture's backend, whose message queue it keeps a pointer to; as a member
  // of the derived class it is destroyed first.
  reftools::FakePenTablet pen_{backend_};
};

TEST_F(ScrapPenTest, APenPressOverThePicturePaintsWhereThePenIs) {
  CScrapReference* scrap = AddScrap();
  ASSERT_NE(scrap, nullptr);
  // Straightens the pane so that card and picture points differ by the ten-pixel border alone,
  // which the expected cell below relies on.
  scrap->SetRotation(0.0f);
  ASSERT_EQ(scrap->UpdateLayout(0), kStatusOk);
  // The pane's window stands apart from the main window, as a floating pane does.
  ASSERT_NE(scrap->GetPaletteWindow(), nullptr);
  ASSERT_EQ(scrap->GetPaletteWindow()->SetPosition(230, 170, 0), kStatusOk);
  IPoint mainOrigin{}, paneOrigin{};
  GetMainWindow()->ClientToScreen(mainOrigin);
  scrap->GetPaletteWindow()->ClientToScreen(paneOrigin);
  // Makes sure the two origins really differ. If they coincided, a position measured from the
  // wrong window would still land on the right cell.
  ASSERT_FALSE(paneOrigin == mainOrigin);
  const struct {
    const char* what;
    IPoint card;
    int64_t answer;
    bool stroke;
  } cases[] = {
      {"over the picture", {210, 150}, 2, true},
      {"on the card's edge, beside the picture", {3, 150}, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The tool is shared by the cases, so the first case's calls must not count in the second.
    tool_.calls.clear();
    PenAt(scrap, c.card);
    EXPECT_EQ(scrap->HandleMessage(kMsgTabletPen, 0, 0, 0), c.answer);
    EXPECT_EQ(scrap->GetScrapCanvas()->GetStrokeActive() != 0, c.stroke);
    if (!c.stroke) {
      EXPECT_TRUE(tool_.calls.empty());
      continue;
    }
    // Stops the test here if nothing was recorded, since front() on an empty vector is undefined.
    ASSERT_FALSE(tool_.calls.empty());
    EXPECT_EQ(tool_.calls.front(), "down");
    // Card (210, 150) is picture (200, 140) at zoom 1: the first dab lies under the pen.
    EXPECT_EQ(ColourAt(scrap, 200, 140), 0xFFC02040u);
    // The stroke is ended while packets are still coming, and then the pen is lifted, which joins
    // the feeding thread before the next case puts the tip down again.
    ASSERT_EQ(Release(scrap, 200, 140), kStatusOk);
    pen_.Lift();
    EXPECT_EQ(scrap->GetScrapCanvas()->GetStrokeActive(), 0u);
  }
}

}  // namespace

namespace {

// While a stroke runs on a scrap, its picture is the top of the pointer-capture stack (presses
// elsewhere reach it as presses outside); every way the stroke ends takes that entry off again,
// and a second press during the stroke adds none.
TEST_F(ScrapPaneTest, AStrokeHoldsThePictureOnTheCaptureStackUntilEveryWayOut) {
  enum class End { kRelease, kSecondPressThenRelease, kDelete, kNewPainting };
  const struct {
    const char* what;
    End end;
  } cases[] = {{"released", End::kRelease},
               {"pressed again, then released", End::kSecondPressThenRelease},
               {"the scrap deleted", End::kDelete},
               {"a new painting", End::kNewPainting}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CScrapReference* scrap = AddScrap();
    ASSERT_NE(scrap, nullptr);
    CWidget* frame = scrap->GetPictureFrame();
    ASSERT_NE(frame, nullptr);
    // Read anew in each case, because scraps from the released cases stay in the manager while the
    // next one is added.
    const int32_t depth = CBackdrop::GetCaptureDepth();
    ASSERT_EQ(Press(scrap, 60, 60), kStatusOk);
    ASSERT_EQ(scrap->GetScrapCanvas()->GetStrokeActive(), 1u);
    EXPECT_EQ(CBackdrop::GetCaptureDepth(), depth + 1);
    EXPECT_EQ(CBackdrop::GetCaptureWidget(), frame);
    switch (c.end) {
      case End::kSecondPressThenRelease:
        // The second press reports success although it starts nothing, so the unchanged depth is
        // what shows it was swallowed. The single release that follows must then be enough to
        // empty the entry.
        EXPECT_EQ(Press(scrap, 80, 60), kStatusOk);
        EXPECT_EQ(CBackdrop::GetCaptureDepth(), depth + 1) << "a swallowed press pushes nothing";
        [[fallthrough]];
      case End::kRelease:
        ASSERT_EQ(Release(scrap, 61, 60), kStatusOk);
        break;
      case End::kDelete:
        ASSERT_EQ(manager_->DeleteReference(scrap), kStatusOk);
        break;
      case End::kNewPainting:
        ASSERT_EQ(manager_->HandleMessage(reference_manager_messages::kClear, 0, 0, 1), 0);
        break;
    }
    EXPECT_EQ(CBackdrop::GetCaptureDepth(), depth);
    EXPECT_NE(CBackdrop::GetCaptureWidget(), frame);
    EXPECT_EQ(backend_.CapturedWindow(), 0u) << "the window's capture went too";
    // Deletes the panes that the last two endings closed; after a plain release there is nothing
    // to delete. It comes after the checks because the scrap and its frame are gone from here on.
    ui_.DeleteReleased();
  }
}

}  // namespace
