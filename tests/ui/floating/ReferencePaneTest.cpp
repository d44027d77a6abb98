/*
 * Exercises a single CKV2Reference pane from creation to deletion. OpenFromFile makes an opened
 * pane whose picture is fitted into a card with a margin, with a control strip below it, and the
 * tests then turn, zoom, save, reload and map points on it. What a pane cannot do itself it asks
 * of others, so results are also read from the engine's messages, the reference host's records and
 * the UI host's errors. A pane read from a container must go through Create, ReadContainer and
 * Open in that order. The last test swaps in an engine and a UI host that note whether window
 * updates are held.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "ReferenceWorld.h"
#include "engine/layers/canvas/CanvasGridSettings.h"
#include "framework/image/CImage.h"
#include "framework/shell/CPaletteWindow.h"
#include "framework/shell/CTimeStep.h"
#include "framework/widgets/CCoWidget.h"
#include "framework/widgets/CImWidget.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "framework/widgets/xform/CXFormWidget.h"
#include "ui/floating/references/ReferenceRecords.h"
#include "ui/floating/references/ReferenceToolHooks.h"

namespace {

using refworld::ReferenceWorld;

// Adds nothing to the world it inherits; it gives these tests their own suite name.
class ReferencePaneTest : public ReferenceWorld {};

TEST_F(ReferencePaneTest, OpeningFitsThePictureInto320AndBuildsTheCard) {
  // The longer side is brought down to 320 and smaller pictures are never enlarged: 640 x 480
  // halves to 320 x 240, 200 x 100 stays, and 100 x 1000 times 0.32 gives 32 x 320.
  const struct {
    IPoint picture;
    IPoint shown;
  } cases[] = {{{640, 480}, {320, 240}}, {{200, 100}, {200, 100}}, {{100, 1000}, {32, 320}}};
  for (const auto& c : cases) {
    CKV2Reference* pane = OpenFromFile(c.picture.x, c.picture.y);
    ASSERT_NE(pane->GetImageWidget(), nullptr);
    EXPECT_EQ(pane->GetDisplaySize(), c.shown);
    EXPECT_EQ(pane->GetImageWidget()->GetWidth(), c.shown.x);
    EXPECT_EQ(pane->GetImageWidget()->GetHeight(), c.shown.y);
    // The 20 is a margin of 10 on each side of the picture; the point mappings below rely on the
    // same 10.
    EXPECT_EQ(pane->GetCard()->GetWidth(), c.shown.x + 20);
    EXPECT_EQ(pane->GetCard()->GetHeight(), c.shown.y + 20);
    EXPECT_EQ(pane->GetStrip()->GetWidth(), c.shown.x + 20);
    EXPECT_EQ(pane->GetStrip()->GetHeight(), 40);
    EXPECT_FLOAT_EQ(pane->GetScale(), static_cast<float>(c.shown.x) / c.picture.x);
    EXPECT_EQ(pane->GetZoom(), 1.0f);
    // Each pane opens with a small random tilt in radians, so only its range can be checked here.
    EXPECT_GE(pane->GetRotation(), -0.1f);
    EXPECT_LT(pane->GetRotation(), 0.1f);
    EXPECT_NE(pane->GetGrid(), nullptr);
    EXPECT_NE(pane->GetPaletteWindow(), nullptr);
    EXPECT_NE(pane->FindControl(reference_ids::kMenuButton), nullptr);
    EXPECT_NE(pane->FindControl(reference_ids::kPanButton), nullptr);
    EXPECT_NE(pane->FindControl(reference_ids::kZoomButton), nullptr);
  }
  EXPECT_EQ(engine_.Count(reference_messages::kViewChanged), 0);
}

TEST_F(ReferencePaneTest, WithoutAPictureOrWithBytesThatAreNoneOpeningFailsWith6) {
  CKV2Reference none(gCString(u""));
  ASSERT_EQ(none.Create(&owner_, nullptr, 0), kStatusOk);
  // The third argument is a stream passed as an integer. With 0 and no picture read beforehand
  // there is nothing to open.
  EXPECT_EQ(none.Open(0, 0, 0, nullptr), kStatusBadParameter);
  EXPECT_EQ(none.GetImageWidget(), nullptr);

  CKV2Reference text(gCString(u"notes.txt"));
  ASSERT_EQ(text.Create(&owner_, nullptr, 0), kStatusOk);
  gCMemFile bytes;
  const char words[] = "not a picture at all, only words";
  ASSERT_EQ(bytes.WriteBytes(words, sizeof words), kStatusOk);
  ASSERT_EQ(bytes.Rewind(), kStatusOk);
  EXPECT_EQ(text.Open(0, 0, reinterpret_cast<uint64_t>(&bytes), nullptr), kStatusBadParameter);
  EXPECT_EQ(text.GetImage(), nullptr);
}

TEST_F(ReferencePaneTest, IdsCountUpAndAreNeverReused) {
  // Reads the counter without taking an id. Other tests have used it already, so the ids are
  // compared relative to this value.
  const uint32_t first = CKV2Reference::PeekNextId();
  auto a = std::make_unique<CKV2Reference>(gCString(u"a"));
  auto b = std::make_unique<CKV2Reference>(gCString(u"b"));
  EXPECT_EQ(a->GetId(), first);
  EXPECT_EQ(b->GetId(), first + 1);
  // The id of a destroyed pane is not handed out again: the next one is first + 2, not first.
  a.reset();
  CKV2Reference c(gCString(u"c"));
  EXPECT_EQ(c.GetId(), first + 2);
  EXPECT_EQ(c.GetSavedId(), 0u);
}

TEST_F(ReferencePaneTest, TheTiltComesFromTheCLibraryDraws) {
  // The same seed is set twice: once to see the first three draws, once so that the pane gets
  // those same draws. Another rand() call before the tilt is taken would break the match.
  std::srand(77);
  const auto r0 = static_cast<uint32_t>(std::rand());
  const auto r1 = static_cast<uint32_t>(std::rand());
  const auto r2 = static_cast<uint32_t>(std::rand());
  std::srand(77);
  CKV2Reference* pane = OpenFromFile(60, 40);
  // The three draws are mixed in unsigned 32-bit arithmetic, where overflow wraps; signed types
  // would give other results.
  const uint32_t z = r2 ^ (((r0 << 11) ^ r1) << 11);
  const uint32_t h = ((z & 0xFFFFu) * 36969u + (z >> 16) + 214013u) ^ 0x9E3779B9u;
  // The mask keeps 28 bits and 268435456 is 2 to the 28th, so the quotient lies in [0, 1). Times
  // 0.2 and less 0.1, it becomes a tilt from -0.1 up to 0.1.
  const double tilt = static_cast<double>(((h << 16) ^ h) & 0x0FFFFFFFu) / 268435456.0 * 0.2 - 0.1;
  EXPECT_FLOAT_EQ(pane->GetRotation(), static_cast<float>(tilt));
  // The transform widget keeps its turns in [0, 1).
  const float turns = static_cast<float>(tilt) / 6.28318530717958647692f;
  EXPECT_NEAR(pane->GetTransformWidget()->GetRotation(), turns < 0.0f ? turns + 1.0f : turns,
              1e-6f);
}

TEST_F(ReferencePaneTest, ResetFrameKeepsThe120MinimumWithTheAspect) {
  CKV2Reference* pane = OpenFromFile(60, 30);
  ASSERT_EQ(pane->GetDisplaySize(), (IPoint{60, 30}));
  pane->SetRotation(0.5f);
  ASSERT_EQ(pane->ResetFrame(), kStatusOk);
  EXPECT_EQ(pane->GetRotation(), 0.0f);
  // 80 x 50 wanted: the width goes to 120 (height 60), then the height to 120 (width 240).
  EXPECT_EQ(pane->GetCard()->GetWidth(), 240);
  EXPECT_EQ(pane->GetCard()->GetHeight(), 120);
  // The minimum applies to the card, and the picture gets what the margins leave: 240 - 20 and 120
  // - 20.
  EXPECT_EQ(pane->GetImageWidget()->GetWidth(), 220);
  EXPECT_EQ(pane->GetImageWidget()->GetHeight(), 100);
  // The scale follows the width, 220 / 60 or about 3.67; the height alone would give 100 / 30,
  // about 3.33.
  EXPECT_FLOAT_EQ(pane->GetScale(), 220.0f / 60.0f);
}

TEST_F(ReferencePaneTest, MenuCommandsAsRows) {
  CKV2Reference* pane = OpenFromFile(200, 100);
  const uint32_t menu = reference_ids::kMenu;
  // Emptied so that the counts below start with the menu commands and not with the opening.
  refHost_.xforms.clear();

  pane->SetZoomAndPan(3.0f, {40.0f, 10.0f});
  ASSERT_EQ(pane->DoMenuCommand(menu, reference_commands::kResetView), kStatusOk);
  EXPECT_EQ(pane->GetZoom(), 1.0f);
  EXPECT_EQ(pane->GetPanOffset(), (FPoint{}));
  // One message covers both calls above, so setting zoom and pan directly and then resetting them
  // does not announce the view twice.
  EXPECT_EQ(engine_.Count(reference_messages::kViewChanged), 1);
  ASSERT_EQ(refHost_.xforms.size(), 1u);
  EXPECT_EQ(refHost_.xforms[0].size, (IPoint{200, 100}));

  ASSERT_EQ(pane->DoMenuCommand(menu, reference_commands::kResetSize), kStatusOk);
  EXPECT_EQ(pane->GetRotation(), 0.0f);
  EXPECT_EQ(refHost_.xforms.size(), 2u);

  ASSERT_EQ(pane->DoMenuCommand(menu, reference_commands::kGrid), kStatusOk);
  EXPECT_EQ(pane->GetGrid()->visible, 1u);
  ASSERT_EQ(pane->DoMenuCommand(menu, reference_commands::kGrid), kStatusOk);
  EXPECT_EQ(pane->GetGrid()->visible, 0u);

  ASSERT_EQ(pane->DoMenuCommand(menu, reference_commands::kToolbox), kStatusOk);
  ASSERT_EQ(refHost_.toolbox.size(), 1u);
  EXPECT_EQ(refHost_.toolbox[0], pane->GetId());

  // The same command hides and shows again, so a second call is enough to bring the pane back.
  ASSERT_EQ(pane->DoMenuCommand(menu, reference_commands::kHide), kStatusOk);
  EXPECT_EQ(pane->GetTransformWidget()->IsVisible(), 0u);
  ASSERT_EQ(pane->DoMenuCommand(menu, reference_commands::kHide), kStatusOk);
  EXPECT_EQ(pane->GetTransformWidget()->IsVisible(), 1u);

  ASSERT_EQ(pane->DoMenuCommand(menu, reference_commands::kDelete), kStatusOk);
  // The pane does not remove itself. It sends a message with its own address, and since nobody
  // acts on it here the pane is still there for the commands that follow.
  bool deleteAsked = false;
  for (const auto& h : engine_.heard)
    if (h.id == reference_messages::kDeleteMe && h.b == reinterpret_cast<uint64_t>(pane))
      deleteAsked = true;
  EXPECT_TRUE(deleteAsked);

  // The tracing image: the picture goes to the pool and then to the engine, shown after.
  ASSERT_EQ(pane->DoMenuCommand(menu, reference_commands::kTracingImage), kStatusOk);
  EXPECT_EQ(engine_.Count(reference_messages::kTracingImage), 1);
  EXPECT_EQ(engine_.Count(reference_messages::kShowTracing), 1);
  EXPECT_NE(pane->GetImage()->GetPooled(), 0u);
  // The engine now refuses the picture. The command itself still answers kStatusOk: the code 5
  // goes to the error box, and the show message is not sent a second time.
  engine_.tracingAnswer = 5;
  ASSERT_EQ(pane->DoMenuCommand(menu, reference_commands::kTracingImage), kStatusOk);
  EXPECT_EQ(engine_.Count(reference_messages::kShowTracing), 1);
  ASSERT_EQ(ui_.errors.size(), 1u);
  EXPECT_EQ(ui_.errors[0], 5u);

  // A foreign menu id does nothing.
  const size_t heard = engine_.heard.size();
  // Both commands would have a visible effect under the pane's own menu id, so the unchanged
  // message count and grid show that the id is tested first.
  ASSERT_EQ(pane->DoMenuCommand(100914, reference_commands::kResetView), kStatusOk);
  ASSERT_EQ(pane->DoMenuCommand(100914, reference_commands::kGrid), kStatusOk);
  EXPECT_EQ(engine_.heard.size(), heard);
  EXPECT_EQ(pane->GetGrid()->visible, 0u);
}

TEST_F(ReferencePaneTest, ARoundTripThroughThePaintingFileKeepsThePlacement) {
  CKV2Reference* first = OpenFromFile(300, 200);
  first->SetZoomAndPan(2.0f, {30.0f, 20.0f});
  // Size, zoom, rotation and pan, in that order. None is a value the opening would choose, so
  // finding them again proves they came from the file.
  ASSERT_EQ(first->SetTransform({150, 100}, 2.0f, 0.25f, {30.0f, 20.0f}), kStatusOk);
  gCMemFile file;
  ASSERT_EQ(first->WriteContainer(&file), kStatusOk);
  // Skips the first four bytes. Reading the eight-byte size then leaves the stream at 12, where
  // ReadContainer expects to start.
  ASSERT_EQ(file.Seek(4), kStatusOk);
  uint64_t size = 0;
  ASSERT_EQ(file.ReadUInt64(&size), kStatusOk);

  auto again = std::make_unique<CKV2Reference>(gCString(u""));
  ASSERT_EQ(again->Create(&owner_, nullptr, 0), kStatusOk);
  ASSERT_EQ(again->ReadContainer(&file, size), kStatusOk);
  EXPECT_EQ(again->GetSavedId(), first->GetId());
  EXPECT_NE(again->GetId(), first->GetId());
  // Succeeds without a stream because ReadContainer has already supplied the picture and the
  // placement; no new tilt is drawn over the saved 0.25.
  ASSERT_EQ(again->Open(0, 0, 0, nullptr), kStatusOk);
  EXPECT_EQ(again->GetRotation(), 0.25f);
  EXPECT_EQ(again->GetZoom(), 2.0f);
  EXPECT_EQ(again->GetPanOffset(), (FPoint{30.0f, 20.0f}));
  EXPECT_EQ(again->GetImageWidget()->GetWidth(), 150);
  EXPECT_EQ(again->GetImageWidget()->GetHeight(), 100);
  ASSERT_NE(again->GetImage(), nullptr);
  // The full 300 pixels were saved, not the 150 shown, so a reload loses no detail.
  EXPECT_EQ(again->GetImage()->GetWidth(), 300);
  const FPoint a = first->CurrentLocation();
  const FPoint b = again->CurrentLocation();
  EXPECT_NEAR(a.x, b.x, 0.01f);
  EXPECT_NEAR(a.y, b.y, 0.01f);
}

TEST_F(ReferencePaneTest, TheGridMessagesReachThePanesOwnGrid) {
  CKV2Reference* pane = OpenFromFile(120, 80);
  uint32_t on = 1;
  // The last argument gives the direction: 1 takes the value from the address, 0 writes the
  // current value to it.
  EXPECT_EQ(pane->HandleMessage(kMsgGridVisible, 0, reinterpret_cast<uint64_t>(&on), 1), 0);
  EXPECT_EQ(pane->GetGrid()->visible, 1u);
  uint32_t read = 0;
  (void)pane->HandleMessage(kMsgGridVisible, 0, reinterpret_cast<uint64_t>(&read), 0);
  EXPECT_EQ(read, 1u);
}

// The pane is its own grid's reference view: a change made through the grid itself, as the
// messages of the grid dialog reach it, draws the shown picture again; snapping draws nothing.
TEST_F(ReferencePaneTest, ThePaneIsItsGridsReferenceViewAndAChangeRedrawsThePicture) {
  CKV2Reference* pane = OpenFromFile(120, 80);
  CanvasGridSettings* grid = pane->GetGrid();
  ASSERT_NE(grid, nullptr);
  // The cast moves the pointer to the GridReferenceView part of the pane, which need not begin at
  // the pane's own address.
  EXPECT_EQ(grid->reference, static_cast<GridReferenceView*>(pane));
  EXPECT_EQ(grid->canvas, nullptr);
  // Copies the pixel values, since a redraw may reuse the same image. Rows are stepped by
  // GetPixelsPerRow, which can be larger than the width.
  const auto shown = [pane] {
    const CImage* image = pane->GetImageWidget()->GetImage();
    const auto* pixels = reinterpret_cast<const uint32_t*>(image->GetPixels());
    std::vector<uint32_t> out;
    for (int32_t y = 0; y < image->GetHeight(); ++y)
      for (int32_t x = 0; x < image->GetWidth(); ++x)
        out.push_back(pixels[y * image->GetPixelsPerRow() + x]);
    return out;
  };
  // The grid reads the value through an untyped address, so the callers spell out uint32_t,
  // int32_t or float. A value of another width would be misread.
  const auto set = [grid](uint32_t id, auto value) {
    (void)grid->HandleMessage(id, 0, reinterpret_cast<uint64_t>(&value), 1);
  };
  const std::vector<uint32_t> plain = shown();
  set(kMsgGridOpacity, 1.0f);
  EXPECT_EQ(shown(), plain) << "a hidden grid draws no line";
  set(kMsgGridVisible, uint32_t{1});
  // Each state is kept and compared with the one before it, so every change has to alter the
  // picture by itself.
  const std::vector<uint32_t> lined = shown();
  EXPECT_NE(lined, plain);
  set(kMsgGridColour, uint32_t{0xFF00FF00u});
  const std::vector<uint32_t> green = shown();
  EXPECT_NE(green, lined);
  set(kMsgGridCellSize, int32_t{40});
  const std::vector<uint32_t> wide = shown();
  EXPECT_NE(wide, green);
  set(kMsgGridSnap, uint32_t{1});
  EXPECT_EQ(shown(), wide);
  set(kMsgGridVisible, uint32_t{0});
  // Hiding the grid brings back exactly the first pixels although colour and cell size stay
  // changed, so the lines are not drawn into the picture for good.
  EXPECT_EQ(shown(), plain);
}

TEST_F(ReferencePaneTest, TheStripSlidesOutWithin200MsAndBack) {
  CKV2Reference* pane = OpenFromFile(200, 100);
  CTimeStep* step = pane->GetStripStep();
  ASSERT_NE(step, nullptr);
  const int32_t cardBottom = pane->GetCard()->GetPosition().y + pane->GetCard()->GetHeight();
  // The strip is 40 high. With its top 10 above the card's lower edge, 30 of it show; with its top
  // 40 above, it lies wholly behind the card.
  const int32_t out = cardBottom - 10;
  const int32_t hidden = cardBottom - 40;
  // The pointer is not over the pane's window: the first heartbeat pulls the strip in.
  ASSERT_EQ(pane->StepStrip(), kStatusOk);
  EXPECT_EQ(pane->GetStrip()->GetPosition().y, hidden);
  EXPECT_EQ(pane->GetStripContents()->GetOpacity(), 0u);
  // Held out as the drags hold it, at 400 for as long as they run.
  step->SetNow(400.0f);
  ASSERT_EQ(pane->StepStrip(), kStatusOk);
  EXPECT_EQ(pane->GetStrip()->GetPosition().y, out);
  EXPECT_EQ(pane->GetStripContents()->GetOpacity(), 200u);
  // After the drag: 200 ms still out, then 200 ms back in.
  Advance(150);
  // 150 ms after the hold is still within the first 200, so the strip has not begun to move.
  ASSERT_EQ(pane->StepStrip(), kStatusOk);
  EXPECT_EQ(pane->GetStrip()->GetPosition().y, out);
  Advance(150);
  // At 300 ms it is 100 ms into the slide. Only "between" is checked, which leaves the curve of
  // the movement open.
  ASSERT_EQ(pane->StepStrip(), kStatusOk);
  const int32_t between = pane->GetStrip()->GetPosition().y;
  EXPECT_GT(between, hidden);
  EXPECT_LT(between, out);
  // 410 ms in all, just past the 400 at which the strip is fully in.
  Advance(110);
  ASSERT_EQ(pane->StepStrip(), kStatusOk);
  EXPECT_EQ(pane->GetStrip()->GetPosition().y, hidden);
  EXPECT_EQ(pane->GetStripContents()->GetOpacity(), 0u);
}

TEST_F(ReferencePaneTest, MappingsAndZonesFollowTheCard) {
  CKV2Reference* pane = OpenFromFile(400, 200);  // shown 320 x 160
  // The margin comes off first, then the scale of 320 / 400 = 0.8 is undone: (170 - 10) / 0.8 =
  // 200 and (90 - 10) / 0.8 = 100.
  const FPoint q = pane->MapFramePointToImage({170.0f, 90.0f});
  EXPECT_FLOAT_EQ(q.x, 200.0f);
  EXPECT_FLOAT_EQ(q.y, 100.0f);
  const FPoint back = pane->MapImagePointToFrame(q);
  EXPECT_FLOAT_EQ(back.x, 170.0f);
  EXPECT_FLOAT_EQ(back.y, 90.0f);
  FPoint picture{};
  // The card is 340 x 180 here. The corner gives 0, the top edge 1, the picture 8, the strip below
  // the card at y 185 gives 9, and a point outside gives -1.
  EXPECT_EQ(pane->HitZone({5.0f, 5.0f}, nullptr), 0);
  EXPECT_EQ(pane->HitZone({170.0f, 5.0f}, nullptr), 1);
  EXPECT_EQ(pane->HitZone({170.0f, 90.0f}, &picture), 8);
  // Over the picture the zone test also fills in the picture point, the same one the mapping
  // gives. Callers that do not need it pass null.
  EXPECT_EQ(picture, q);
  EXPECT_EQ(pane->HitZone({170.0f, 185.0f}, nullptr), 9);
  EXPECT_EQ(pane->HitZone({-3.0f, 90.0f}, nullptr), -1);
}

}  // namespace

namespace {

TEST_F(ReferencePaneTest, TheToolHooksAnswerForLivePanesOnly) {
  ReferenceToolHooks* hooks = TheReferenceToolHooks();
  // Cuts the chain to any further hooks, so the -1 for a stranger is this object's own answer.
  hooks->SetNext(nullptr);
  CKV2Reference* pane = OpenFromFile(200, 100);
  EXPECT_EQ(hooks->ReferenceKind(pane), 0);
  EXPECT_EQ(hooks->ReferenceImage(pane), pane->GetImage());
  EXPECT_EQ(hooks->ReferenceWidget(pane), pane->GetCard());
  FPoint at{};
  ASSERT_TRUE(hooks->MapPointToImage(pane, {50.0f, 20.0f}, &at));
  // The scale is 1, so just the margin shows: 10 is added each way. MapFramePointToImage goes the
  // other way and takes it off.
  EXPECT_EQ(at, (FPoint{60.0f, 30.0f}));
  int unrelated = 0;
  EXPECT_EQ(hooks->ReferenceKind(&unrelated), -1);
  // Kept as a plain address because the pane is gone after the next line. The hook may compare it
  // with the live panes but must not look through it.
  const void* gone = pane;
  panes_.clear();
  EXPECT_EQ(hooks->ReferenceKind(gone), -1);
}

TEST_F(ReferencePaneTest, ThumbnailsFitTheShownImageIntoTheTarget) {
  CKV2Reference* pane = OpenFromFile(200, 100);
  CImage thumb(40, 40);
  ASSERT_EQ(pane->DrawInto(&thumb), kStatusOk);
  // 200 x 100 fits into 40 x 40 as 40 x 20, centred on rows 10 to 29. Row 5 lies above it, row 20
  // inside and row 34 below; both bands must be cleared to 0.
  CImNav nav(&thumb);
  EXPECT_EQ(nav.Row(5)[20], 0u);  // above the 40 x 20 picture: cleared
  EXPECT_EQ(nav.Row(20)[20] >> 24, 0xFFu);
  EXPECT_EQ(nav.Row(34)[20], 0u);
}

TEST_F(ReferencePaneTest, ADamagedContainerLeavesThePaneUnopened) {
  CKV2Reference* first = OpenFromFile(100, 60);
  gCMemFile file;
  ASSERT_EQ(first->WriteContainer(&file), kStatusOk);
  // What remains behind the 12 leading bytes, which is the length ReadContainer is given.
  uint64_t size = static_cast<uint64_t>(file.GetSize()) - 12;
  // The first sub-record (the picture) announces more than its container holds.
  ASSERT_EQ(file.Seek(12 + 4), kStatusOk);
  // The sub-record's own size field sits behind its first four bytes. Writing the whole
  // container's length there is 12 too many, because its own 12 leading bytes already use part of
  // it.
  ASSERT_EQ(file.WriteUInt64(size), kStatusOk);
  ASSERT_EQ(file.Seek(12), kStatusOk);
  CKV2Reference again(gCString(u""));
  ASSERT_EQ(again.Create(&owner_, nullptr, 0), kStatusOk);
  EXPECT_EQ(again.ReadContainer(&file, size), kStatusInvalidFile);
  // A failed read leaves no half-loaded picture behind, so Open fails just as it does for a pane
  // that never had one.
  EXPECT_EQ(again.GetImage(), nullptr);
  EXPECT_EQ(again.Open(0, 0, 0, nullptr), kStatusBadParameter);
}

}  // namespace

namespace {

TEST_F(ReferencePaneTest, ALongTitleShrinksInAtMostSixStepsAndMovesDown) {
  CKV2Reference* fits = OpenFromFile(300, 100, u"a.png");
  auto* shortTitle =
      dynamic_cast<CTxWidget*>(fits->GetStripContents()->FindChildById(reference_ids::kTitle));
  ASSERT_NE(shortTitle, nullptr);
  EXPECT_FLOAT_EQ(shortTitle->GetPointSize(), 13.0f);
  // The title fits at the full 13 points and keeps its usual place; the shrunken one below sits at
  // y 15, not 12.
  EXPECT_EQ(shortTitle->GetPosition(), (IPoint{35, 12}));
  EXPECT_EQ(shortTitle->GetOpacity(), 180u);

  CKV2Reference* narrow = OpenFromFile(
      100, 100, u"a very long name for a reference picture kept beside the canvas.png");
  auto* title =
      dynamic_cast<CTxWidget*>(narrow->GetStripContents()->FindChildById(reference_ids::kTitle));
  ASSERT_NE(title, nullptr);
  // From 13 points, six steps at most and never below 9: 9 here, at y 15.
  EXPECT_FLOAT_EQ(title->GetPointSize(), 9.0f);
  EXPECT_EQ(title->GetPosition().y, 15);
}

// Notes whether the main window's updates were held as each tracing message arrived, and
// tries an update there, as the canvas's redraws of the new tracing image do.
class HoldNotingRefEngine : public refworld::RefEngine {
 public:
  // The hold is noted before the message goes on, and the update tried here must draw no frame.
  // The frame counts in the test depend on that.
  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override {
    if (root != nullptr &&
        (id == reference_messages::kTracingImage || id == reference_messages::kShowTracing)) {
      heldAt.push_back({id, root->IsUpdateSuspended()});
      root->Update();
    }
    return RefEngine::HandleMessage(id, a, b, flag);
  }
  CBackdrop* root = nullptr;
  // Pairs of message id and hold state, in order of arrival, so one comparison checks both the
  // sequence and the hold.
  std::vector<std::pair<uint32_t, uint32_t>> heldAt;
};

class HoldNotingRefUiHost : public refworld::RefUiHost {
 public:
  // Takes the hold and the frame count at the moment the box would open; after the command it
  // would be too late to tell which came first.
  void ShowErrorMessage(gCStatus code, const gCString& text) override {
    heldAtError = root->IsUpdateSuspended();
    framesAtError = root->GetFrameCount();
    RefUiHost::ShowErrorMessage(code, text);
  }
  CBackdrop* root = nullptr;
  // Starts at 9, neither held nor free, so a box that was never shown cannot pass for one shown
  // after the release.
  uint32_t heldAtError = 9;
  uint32_t framesAtError = 0;
};

TEST_F(ReferencePaneTest, TheTracingCommandHoldsTheMainWindowsUpdatesWhileItRuns) {
  CKV2Reference* pane = OpenFromFile(200, 100);
  HoldNotingRefEngine engine;
  engine.root = root_;
  SetEngineCommandTarget(&engine);
  HoldNotingRefUiHost host;
  host.root = root_;
  SetUiHost(&host);
  root_->SetReady();
  const uint32_t menu = reference_ids::kMenu;

  const uint32_t before = root_->GetFrameCount();
  ASSERT_EQ(pane->DoMenuCommand(menu, reference_commands::kTracingImage), kStatusOk);
  const std::vector<std::pair<uint32_t, uint32_t>> bothHeld = {
      {reference_messages::kTracingImage, 1u}, {reference_messages::kShowTracing, 1u}};
  EXPECT_EQ(engine.heldAt, bothHeld);
  EXPECT_EQ(root_->IsUpdateSuspended(), 0u) << "released after the command";
  // The engine tried two updates during the command, yet the count rises by one: the held ones are
  // made up for by a single frame at the release.
  EXPECT_EQ(root_->GetFrameCount(), before + 1) << "one update, after the hold";

  // A refused picture: the hold goes before the error is shown, and nothing is shown traced.
  engine.heldAt.clear();
  engine.tracingAnswer = 5;
  const uint32_t second = root_->GetFrameCount();
  ASSERT_EQ(pane->DoMenuCommand(menu, reference_commands::kTracingImage), kStatusOk);
  const std::vector<std::pair<uint32_t, uint32_t>> refused = {
      {reference_messages::kTracingImage, 1u}};
  EXPECT_EQ(engine.heldAt, refused);
  ASSERT_EQ(host.errors.size(), 1u);
  EXPECT_EQ(host.errors[0], 5u);
  EXPECT_EQ(host.heldAtError, 0u);
  EXPECT_EQ(host.framesAtError, second + 1) << "the painting drawn before the error box";
  EXPECT_EQ(root_->IsUpdateSuspended(), 0u);

  // The engine and host above are local, so the fixture's own are put back before they go out of
  // scope.
  SetUiHost(&ui_);
  SetEngineCommandTarget(&engine_);
}

}  // namespace
