// The painting size dialog over a recording engine: what OK sends for each change, the anchor's
// offsets, the thumbnail's size and place, the note for a preview too wide, the drag limits,
// the anchor menu and the titles of the two modes.
#include <gtest/gtest.h>

#include "SizeDialogSupport.h"
#include "framework/widgets/CImWidget.h"
#include "ui/controls/CKV4XYMeasure.h"
#include "ui/data/CKV3MenuManager.h"
#include "ui/data/UiDataManagers.h"
#include "ui/panes/CKV2ResizePane.h"
#include "ui/panes/CKV3DropDialog.h"
#include "ui/panes/CKV3NewFile.h"
#include "ui/panes/SizeDialogPanes.h"

namespace sizedialogtest {
namespace {

using namespace resize_ids;

// No entries 102001 or 102002 here, so a pane opened over this table alone takes its title from
// the host's canvasText. EachModeHasItsOwnTitle appends those two entries to show the other path.
const char* const kSizeStrings =
    "3000000015 \"ok\" \"OK\"\n3000000014 \"c\" \"Cancel\"\n130050 \"m\" \"v\"\n";

// The tests share the world's recording engine painting_, its host sizeHost_ and the root widget.
// What these hold carries over between the cases of a loop, so a test that compares whole lists
// clears them first.
class ResizeDialogs : public SizeDialogWorld {
 protected:
  void SetUp() override {
    SizeDialogWorld::SetUp();
    Strings(kSizeStrings);
  }
  // Gives null only when the pane could not be made, which callers catch with ASSERT_TRUE. A
  // failed Open is recorded but still returns the pane.
  std::unique_ptr<CKV2ResizePane> Open(uint32_t mode) {
    auto pane = Make<CKV2ResizePane>();
    if (!pane) return nullptr;
    EXPECT_EQ(pane->Open(0, 1, mode, &owner_), 0u);
    return pane;
  }
  static CKV4XYMeasure* Size(CKV2ResizePane& pane) {
    return CKV2ResizePane::FindSizeControl(pane.Controls());
  }
  // Puts both numbers into the size control as one pair, as if typed. The ASSERT leaves only this
  // helper: the calling test goes on after a failure here.
  static void Type(CKV2ResizePane& pane, int32_t w, int32_t h) {
    int32_t pair[2] = {w, h};
    ASSERT_EQ(Size(pane)->UpdateValues(1, pair, 0), 0u);
  }
  // The text its title bar shows.
  static std::u16string TitleOf(CKV2ResizePane& pane) {
    // A missing title widget, or one of another class, leaves the string empty, so the comparison
    // in the test fails instead of the test crashing.
    auto* title =
        dynamic_cast<CTxWidget*>(pane.GetTransformWidget()->FindChildById(kPaneTitleTextId));
    gCString shown;
    if (title != nullptr) title->GetText(shown);
    return std::u16string(shown.Text());
  }
  static CWidget* Part(CKV2ResizePane& pane, uint32_t id) {
    return pane.GetRootWidget()->FindChildById(id);
  }
};

// Two marker values mean "leave this field alone": resolution 0 and unit 9. The sent lists are
// compared in order, so the resolution must go out before the unit.
TEST_F(ResizeDialogs, OkSendsOnlyWhatChanged) {
  struct Case {
    const char* what;
    IPoint size;
    float resolution;  // 0: the painting's
    uint32_t unit;     // 9: the painting's
    std::vector<uint32_t> sent;
  };
  const Case cases[] = {
      {"nothing changed", {300, 200}, 0.0f, 9, {}},
      {"resolution and unit", {300, 200}, 150.0f, 2, {kMsgResolution, kMsgUnit}},
      {"resolution only", {300, 200}, 96.0f, 9, {kMsgResolution}},
      {"unit only", {300, 200}, 0.0f, 3, {kMsgUnit}},
      {"a new size", {320, 200}, 0.0f, 9, {kMsgResize}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The same engine serves each case, so its record and the two values a case may change go back
    // to 72 and unit 1 before the pane reads them.
    painting_.heard.clear();
    painting_.info.resolution = 72.0f;
    painting_.info.units = 1;
    auto pane = Open(0);
    ASSERT_TRUE(pane);
    Type(*pane, c.size.x, c.size.y);
    if (c.resolution != 0.0f) {
      ASSERT_EQ(Size(*pane)->SetResolution(static_cast<int32_t>(c.resolution)), 0u);
    }
    // The unit is picked through the control's own popup entries, and the entry numbers run
    // against the units: 3000000270 gives unit 2 and 3000000269 gives unit 3.
    if (c.unit == 2) (void)Size(*pane)->OnPopupCommand(CKV4XYMeasure::kUnitMenu, 3000000270u);
    if (c.unit == 3) (void)Size(*pane)->OnPopupCommand(CKV4XYMeasure::kUnitMenu, 3000000269u);
    Key(13);
    EXPECT_EQ(pane->open, 0u);
    EXPECT_EQ(painting_.Ids(), c.sent);
    // This loop checks only the messages that arrived; the list comparison above is what proves
    // that the expected ones did.
    for (const EngineHeard& h : painting_.heard) {
      if (h.id == kMsgResolution) {
        EXPECT_EQ(h.resolution, c.resolution);
      }
      if (h.id == kMsgUnit) {
        EXPECT_EQ(h.unit, c.unit);
      }
      if (h.id == kMsgResize) {
        // In mode 0 the width rules: 320 x 200 / 300 is 213.3, so 213 replaces the 200 typed with
        // it. Both the request and the control must show that.
        EXPECT_EQ(h.request.width, 320);
        // The width typed keeps the painting's proportions.
        EXPECT_EQ(h.request.height, 213);
        EXPECT_EQ(Size(*pane)->GetPixelSize().y, 213);
        EXPECT_EQ(h.request.mode, 1u) << "mode 0 scales";
        EXPECT_EQ(h.request.offset.x, 0);
        EXPECT_EQ(h.request.offset.y, 0);
      }
    }
  }
}

// MakeRequest is called directly with the typed size and the painting's size, so the clamping to
// 50 and 32000 and the offset arithmetic are checked without sending anything.
TEST_F(ResizeDialogs, TheRequestHoldsTheLimitsAndTheAnchorsOffsets) {
  struct Case {
    const char* what;
    uint32_t mode;
    IPoint typed;
    FPoint anchor;
    IPoint size;
    IPoint offset;
  };
  // The painting is 300 x 200.
  const Case cases[] = {
      {"40 is held at 50", 0, {40, 200}, {0.5f, 0.5f}, {50, 200}, {0, 0}},
      {"40000 is held at 32000", 0, {300, 40000}, {0.5f, 0.5f}, {300, 32000}, {0, 0}},
      {"40000 wide is held at 32000", 0, {40000, 200}, {0.5f, 0.5f}, {32000, 200}, {0, 0}},
      {"32000 wide is kept", 1, {32000, 200}, {0.0f, 0.0f}, {32000, 200}, {0, 0}},
      {"top left", 1, {340, 260}, {0.0f, 0.0f}, {340, 260}, {0, 0}},
      {"bottom right grows", 1, {340, 260}, {1.0f, 1.0f}, {340, 260}, {40, 60}},
      {"bottom right shrinks", 1, {250, 150}, {1.0f, 1.0f}, {250, 150}, {-50, -50}},
      // Each axis takes its own anchor: an anchor with x and y apart shows which.
      {"top right", 1, {340, 260}, {1.0f, 0.0f}, {340, 260}, {40, 0}},
      {"bottom left", 1, {340, 260}, {0.0f, 1.0f}, {340, 260}, {0, 60}},
      {"right middle, shrinking", 1, {250, 150}, {1.0f, 0.5f}, {250, 150}, {-50, -25}},
      {"centre, odd growth", 1, {305, 205}, {0.5f, 0.5f}, {305, 205}, {3, 3}},
      {"centre, odd shrink", 1, {295, 195}, {0.5f, 0.5f}, {295, 195}, {-3, -3}},
  };
  // In mode 1 an offset is the growth on that axis times the anchor's share, with halves rounded
  // away from zero: 305 - 300 = 5, half is 2.5, giving 3, and 295 gives -3. Mode 0 scales the
  // picture, so its offsets stay 0 even where the width goes from 300 to 50 with a centred anchor.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto pane = Open(c.mode);
    ASSERT_TRUE(pane);
    // The anchor is state of the pane and not an argument of MakeRequest, so it has to be set
    // first.
    pane->SetAnchor(c.anchor);
    const CanvasResizeRequest r = pane->MakeRequest(c.typed, {300, 200});
    EXPECT_EQ(r.width, c.size.x);
    EXPECT_EQ(r.height, c.size.y);
    EXPECT_EQ(r.offset.x, c.offset.x);
    EXPECT_EQ(r.offset.y, c.offset.y);
    // The request's mode runs opposite to the pane's: pane mode 0 sends 1 and pane mode 1 sends 0.
    EXPECT_EQ(r.mode, c.mode == 0 ? 1u : 0u);
    ASSERT_EQ(pane->Close(0, 1, 0), 0u);
  }
}

// A failed OK must leave the pane as it was, typed size, anchor and preview included, so that
// pressing OK again sends the same request.
TEST_F(ResizeDialogs, ARefusedResizeKeepsTheDialogAndItsValues) {
  painting_.refuse = kMsgResize;
  painting_.refusal = 5;
  auto pane = Open(1);
  ASSERT_TRUE(pane);
  Type(*pane, 360, 240);
  pane->SetAnchor({1.0f, 0.0f});
  // The engine's 5 does not come back from Close: a refused resize is turned into 2. A refused
  // resolution, in the next test, comes back unchanged.
  EXPECT_EQ(pane->Close(0, 1, kOk), 2u) << "quiet: the engine showed its own message";
  EXPECT_EQ(pane->open, 1u);
  EXPECT_EQ(Size(*pane)->GetPixelSize().x, 360);
  EXPECT_EQ(Size(*pane)->GetPixelSize().y, 240);
  EXPECT_EQ(pane->GetAnchor().x, 1.0f);
  EXPECT_NE(pane->GetThumbnailImage(), nullptr) << "the preview stays for another try";
  // The engine records a message before refusing it, so the refused request can be inspected: 360
  // - 300 = 60 of growth, all of it to the left for an anchor x of 1.
  ASSERT_EQ(painting_.Ids(), std::vector<uint32_t>{kMsgResize});
  EXPECT_EQ(painting_.heard[0].request.offset.x, 60);

  // The engine takes the second try; Cancel would have sent nothing.
  painting_.refuse = 0;
  EXPECT_EQ(pane->Close(0, 1, kOk), 0u);
  EXPECT_EQ(pane->open, 0u);
  // The record was not cleared between the tries, hence two entries: the refused one and the
  // accepted one.
  EXPECT_EQ(painting_.Ids(), (std::vector<uint32_t>{kMsgResize, kMsgResize}));
  // The preview image is let go only by a close that succeeds; compare the check after the
  // refusal.
  EXPECT_EQ(pane->GetThumbnailImage(), nullptr);
}

// Unlike a refused resize, this refusal is passed to the host as an error, and Close returns the
// engine's own code, 17.
TEST_F(ResizeDialogs, ARefusedResolutionIsShownAndKeepsTheDialog) {
  painting_.refuse = kMsgResolution;
  painting_.refusal = 17;
  auto pane = Open(0);
  ASSERT_TRUE(pane);
  ASSERT_EQ(Size(*pane)->SetResolution(200), 0u);
  EXPECT_EQ(pane->Close(0, 1, kOk), 17u);
  EXPECT_EQ(pane->open, 1u);
  ASSERT_EQ(sizeHost_.errors.size(), 1u);
  EXPECT_EQ(sizeHost_.errors[0].first, 17u);
  // The engine still refuses resolutions at this point. Closing with 0 sends nothing, so the
  // refusal cannot hold the dialog open.
  EXPECT_EQ(pane->Close(0, 1, 0), 0u) << "Cancel still closes";
}

TEST_F(ResizeDialogs, CancelAndEscapeSendNothing) {
  // 0 leaves by the Escape key and 1 by the Cancel button. The size typed differs from the
  // painting's, so an OK by mistake would show up as a resize.
  for (const uint32_t how : {0u, 1u}) {
    painting_.heard.clear();
    auto pane = Open(1);
    ASSERT_TRUE(pane);
    Type(*pane, 500, 500);
    if (how == 0)
      Key(27);
    else
      EXPECT_EQ(Click(*pane, dialogtest::DialogWorld::Find(pane->Controls(), kCancel)), 1);
    EXPECT_EQ(pane->open, 0u);
    EXPECT_TRUE(painting_.heard.empty());
  }
}

// The longer side becomes 400 and the other follows the aspect, rounded to the nearest: 200 x 400
// / 300 = 266.7 gives 267, and 50 x 400 / 60 = 333.3 gives 333. A very thin painting still gets
// one pixel: 50 x 400 / 32000 = 0.6 gives 1.
TEST_F(ResizeDialogs, TheThumbnailFitsItsBoxWithThePaintingsAspect) {
  struct Case {
    IPoint painting;
    IPoint thumbnail;
  };
  const Case cases[] = {
      {{300, 200}, {400, 267}}, {{50, 32000}, {1, 400}}, {{32000, 50}, {400, 1}},
      {{400, 400}, {400, 400}}, {{50, 60}, {333, 400}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.painting.x << " x " << c.painting.y);
    painting_.thumbnails.clear();
    // The painting's size has to be in place before Open, because the thumbnail has already been
    // asked for, exactly once, when Open returns.
    painting_.info.width = static_cast<uint32_t>(c.painting.x);
    painting_.info.height = static_cast<uint32_t>(c.painting.y);
    auto pane = Open(0);
    ASSERT_TRUE(pane);
    ASSERT_EQ(painting_.thumbnails.size(), 1u);
    EXPECT_EQ(painting_.thumbnails[0].x, c.thumbnail.x);
    EXPECT_EQ(painting_.thumbnails[0].y, c.thumbnail.y);
    ASSERT_EQ(pane->Close(0, 1, 0), 0u);
  }
}

// The frame keeps a height of 134 and its width follows the typed aspect, 134 x width / height.
// The one pane goes through the sizes in turn, so each step also shows that nothing is left over
// from the step before.
TEST_F(ResizeDialogs, ThePreviewFollowsTheTypedSize) {
  auto pane = Open(1);
  ASSERT_TRUE(pane);
  CWidget* frame = pane->GetFrame();
  CImWidget* thumb = pane->GetThumbnailWidget();
  CWidget* note = Part(*pane, kTooWideNote);
  ASSERT_NE(note, nullptr);
  // 300 x 200 typed: 134 high, 201 wide; the picture at its own scale 0.67, centred.
  EXPECT_EQ(frame->GetWidth(), 201);
  EXPECT_EQ(frame->GetHeight(), 134);
  EXPECT_EQ(thumb->GetWidth(), 201);
  EXPECT_EQ(thumb->GetHeight(), 134);
  EXPECT_EQ(thumb->IsVisible(), 1u);
  EXPECT_EQ(note->IsVisible(), 0u);

  // Twice as wide: the frame doubles, the thumbnail stays and keeps its relative centre.
  Type(*pane, 400, 200);
  // 134 x 400 / 200 = 268.
  EXPECT_EQ(frame->GetWidth(), 268);
  EXPECT_EQ(thumb->GetWidth(), 201);
  // Centring subtracts whole halves: 268 / 2 = 134 less 201 / 2 = 100 puts the thumbnail at 34.
  EXPECT_EQ(thumb->GetPosition().x, 134 - 100);
  // The anchor button moves with the frame, 10 to the right of its edge.
  EXPECT_EQ(Part(*pane, kAnchorButton)->GetPosition().x, frame->GetContentBounds().right + 10);

  // Wider than the root less 100: the note instead, and the anchor back at the centre.
  pane->SetAnchor({0.0f, 1.0f});
  // 134 x 3000 / 200 = 2010 would be the frame's width, more than the root has room for. The frame
  // is then held at the root's width less 100.
  Type(*pane, 3000, 200);
  EXPECT_TRUE(pane->IsPreviewTooWide());
  EXPECT_EQ(note->IsVisible(), 1u);
  EXPECT_EQ(thumb->IsVisible(), 0u);
  EXPECT_EQ(pane->GetAnchor().x, 0.5f);
  EXPECT_EQ(pane->GetAnchor().y, 0.5f);
  EXPECT_EQ(frame->GetWidth(), pane->GetRootWidget()->GetWidth() - 100);

  // Back within: the thumbnail shows again.
  Type(*pane, 300, 300);
  EXPECT_FALSE(pane->IsPreviewTooWide());
  EXPECT_EQ(thumb->IsVisible(), 1u);
  EXPECT_EQ(note->IsVisible(), 0u);
}

// A height of 0 has no width-to-height ratio, so the pane treats it like a preview too wide: the
// thumbnail is hidden, and the frame must keep a positive size.
TEST_F(ResizeDialogs, ASizeBelowOneShowsTheNoteAndNoNumberAppears) {
  auto pane = Open(1);
  ASSERT_TRUE(pane);
  Type(*pane, 300, 0);
  EXPECT_TRUE(pane->IsPreviewTooWide());
  EXPECT_EQ(pane->GetThumbnailWidget()->IsVisible(), 0u);
  EXPECT_GT(pane->GetFrame()->GetWidth(), 0);
  EXPECT_GT(pane->GetFrame()->GetHeight(), 0);
}

// The nine entries run row by row from the top left, so entry n stands for column n % 3 and row n
// / 3, with anchor shares of 0, 0.5 and 1.
TEST_F(ResizeDialogs, TheAnchorMenuPlacesTheThumbnail) {
  auto pane = Open(1);
  ASSERT_TRUE(pane);
  Type(*pane, 450, 300);  // frame 201 x 134, thumbnail 134 x 89
  const int32_t fw = pane->GetFrame()->GetWidth();
  const int32_t fh = pane->GetFrame()->GetHeight();
  const int32_t tw = pane->GetThumbnailWidget()->GetWidth();
  const int32_t th = pane->GetThumbnailWidget()->GetHeight();
  // With no room between thumbnail and frame all nine places would be the same and the rows below
  // would prove nothing.
  ASSERT_LT(tw, fw);
  ASSERT_LT(th, fh);
  // Each half is cut to a whole number before subtracting, as the pane does it. For the heights
  // 134 and 89 this gives 67 - 44 = 23, where halving the difference would give 22.
  const int32_t cx = fw / 2 - tw / 2;
  const int32_t cy = fh / 2 - th / 2;
  const struct {
    IPoint at;
    FPoint anchor;
  } rows[9] = {{{0, 0}, {0, 0}},       {{cx, 0}, {0.5f, 0}},       {{fw - tw, 0}, {1, 0}},
               {{0, cy}, {0, 0.5f}},   {{cx, cy}, {0.5f, 0.5f}},   {{fw - tw, cy}, {1, 0.5f}},
               {{0, fh - th}, {0, 1}}, {{cx, fh - th}, {0.5f, 1}}, {{fw - tw, fh - th}, {1, 1}}};
  for (uint32_t n = 0; n < 9; ++n) {
    SCOPED_TRACE(n);
    // 2 means that the command belonged to the anchor menu and was taken; a command of another
    // menu gives 0, as checked below the loop.
    EXPECT_EQ(pane->OnMenuCommand(kAnchorMenu, kFirstAnchor + n), 2);
    EXPECT_EQ(pane->GetThumbnailWidget()->GetPosition().x, rows[n].at.x);
    EXPECT_EQ(pane->GetThumbnailWidget()->GetPosition().y, rows[n].at.y);
    EXPECT_EQ(pane->GetAnchor().x, rows[n].anchor.x);
    EXPECT_EQ(pane->GetAnchor().y, rows[n].anchor.y);
  }
  // Other menus and other entries leave it.
  EXPECT_EQ(pane->OnMenuCommand(2017, kFirstAnchor), 0);
  // One past the last entry: the command is still taken as the anchor menu's, but the anchor stays
  // at the bottom right.
  EXPECT_EQ(pane->OnMenuCommand(kAnchorMenu, kFirstAnchor + 9), 2);
  EXPECT_EQ(pane->GetAnchor().x, 1.0f);
  // The anchor of the last entry is what OK sends: the full growth.
  Key(13);
  ASSERT_EQ(painting_.Ids(), std::vector<uint32_t>{kMsgResize});
  // Anchor 1 on both axes puts all the growth before the picture: 450 - 300 = 150 across and 300 -
  // 200 = 100 down.
  EXPECT_EQ(painting_.heard[0].request.offset.x, 150);
  EXPECT_EQ(painting_.heard[0].request.offset.y, 100);
}

// Each step installs a fresh menu manager, so a menu that is found can only come from that step.
// This works on an open pane because it looks the manager up when it shows the menu.
TEST_F(ResizeDialogs, TheAnchorMenuOpensFromItsButtonAndARightClickInTheFrame) {
  CKV3MenuManager menus;
  GetUiDataManagers().SetMenus(&menus);
  auto pane = Open(1);
  ASSERT_TRUE(pane);
  // Counts the entries, with 0 when no menu is up, so a menu that fails to open fails the check
  // instead of dereferencing null.
  const auto entries = [&menus] {
    return menus.CurrentMenu() != nullptr ? menus.CurrentMenu()->items.size() : size_t{0};
  };
  EXPECT_EQ(Click(*pane, dialogtest::DialogWorld::Find(pane->Controls(), kAnchorButton)), 1);
  EXPECT_EQ(entries(), 9u);
  // A right press and release inside the frame, in the frame's tree as the window sends them.
  CKV3MenuManager again;
  GetUiDataManagers().SetMenus(&again);
  CWidget* frame = pane->GetFrame();
  IPoint at{frame->GetWidth() / 2, frame->GetHeight() / 2};
  // The events go in at the root, so the frame's centre has to be turned into the root's
  // coordinates first.
  frame->LocalToRoot(at);
  CWidget* handledBy = nullptr;
  (void)root_->HandleRightButtonDown(handledBy, at);
  EXPECT_EQ(again.CurrentMenu(), nullptr) << "not on the press";
  handledBy = nullptr;
  (void)root_->HandleRightButtonUp(handledBy, at);
  ASSERT_NE(again.CurrentMenu(), nullptr);
  EXPECT_EQ(again.CurrentMenu()->items.size(), 9u);
  // A release outside the frame opens nothing.
  CKV3MenuManager third;
  GetUiDataManagers().SetMenus(&third);
  handledBy = nullptr;
  (void)root_->HandleRightButtonDown(handledBy, at);
  // The press was inside the frame and only the release is outside: both have to be inside for the
  // menu to open.
  IPoint outside{2, 2};
  handledBy = nullptr;
  (void)root_->HandleRightButtonUp(handledBy, outside);
  EXPECT_EQ(third.CurrentMenu(), nullptr);
  // Locals are destroyed in reverse order, so without this the pane would outlive the last two
  // managers. The global pointer has to be cleared as well, since it would otherwise point at a
  // dead local after the test.
  pane.reset();
  GetUiDataManagers().SetMenus(nullptr);
}

// Each travel is far longer than the room, so the thumbnail must stop at a limit. When growing, it
// stays inside the frame; when cropping, it is the larger of the two and must go on covering the
// frame.
TEST_F(ResizeDialogs, TheThumbnailDragStaysWithinItsLimits) {
  struct Case {
    const char* what;
    IPoint typed;
    IPoint travel;
    IPoint end;  // the thumbnail's place, -1 for "frame less thumbnail"
  };
  const Case cases[] = {
      {"growing: held inside at the right", {600, 400}, {300, 190}, {-1, -1}},
      {"growing: held inside at the left", {600, 400}, {-300, -190}, {0, 0}},
      {"cropping: held over the right edge", {150, 100}, {300, 190}, {0, 0}},
      {"cropping: held over the left edge", {150, 100}, {-300, -190}, {-1, -1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto pane = Open(1);
    ASSERT_TRUE(pane);
    Type(*pane, c.typed.x, c.typed.y);
    CImWidget* thumb = pane->GetThumbnailWidget();
    // Negative when cropping: for 150 x 100 the frame is 201 wide and the thumbnail about 402, so
    // x runs from about -201 to 0. Dragging right therefore ends at 0 and dragging left at the
    // limit, the reverse of growing.
    const IPoint limit{pane->GetFrame()->GetWidth() - thumb->GetWidth(),
                       pane->GetFrame()->GetHeight() - thumb->GetHeight()};
    PointAt(320, 200);
    const int start = app_->ticks;
    // DragThumbnail returns only after the drag is over, so the pointer has to be worked from the
    // tick hook: the move comes at the second tick and the release at the fourth, late enough for
    // the move to count.
    app_->onTick = [&, start](int tick) {
      Advance(20);
      if (tick - start == 2) PointAt(320 + c.travel.x, 200 + c.travel.y);
      if (tick - start == 4) backend_.InjectButton(plat::vk::LButton, false);
    };
    backend_.InjectButton(plat::vk::LButton, true);
    Drain();
    ASSERT_EQ(pane->DragThumbnail(), 0u);
    // The scripted hook holds references to this pass of the loop, so it must be replaced before
    // they end.
    app_->onTick = [this](int) { Advance(20); };
    const IPoint want{c.end.x < 0 ? limit.x : c.end.x, c.end.y < 0 ? limit.y : c.end.y};
    EXPECT_EQ(thumb->GetPosition().x, want.x);
    EXPECT_EQ(thumb->GetPosition().y, want.y);
    // The anchor is the share of the travel: 0 or 1 at the limits.
    const float ax = want.x == 0 ? 0.0f : 1.0f;
    const float ay = want.y == 0 ? 0.0f : 1.0f;
    EXPECT_EQ(pane->GetAnchor().x, ax);
    EXPECT_EQ(pane->GetAnchor().y, ay);
    ASSERT_EQ(pane->Close(0, 1, 0), 0u);
  }
}

TEST_F(ResizeDialogs, APressOnTheThumbnailDragsIt) {
  // The press goes down the tree to the thumbnail: every widget above it passes presses on.
  auto pane = Open(1);
  ASSERT_TRUE(pane);
  Type(*pane, 600, 400);
  CImWidget* thumb = pane->GetThumbnailWidget();
  const int32_t limit = pane->GetFrame()->GetWidth() - thumb->GetWidth();
  // The thumbnail starts centred; were it at the limit already, the check after the drag would
  // pass without any drag.
  ASSERT_NE(thumb->GetPosition().x, limit);
  const int start = app_->ticks;
  app_->onTick = [&, start](int tick) {
    Advance(20);
    if (tick == start + 1) {
      // The target is given in the root's coordinates, while the injected pointer works in the
      // window's. It lies far to the right, so the drag ends at the limit.
      IPoint far{630, 390};
      root_->LocalToWindow(far);
      backend_.InjectPointerMove(far.x, far.y);
    }
  };
  PressWidget(*pane, thumb);
  app_->onTick = [this](int) { Advance(20); };
  EXPECT_EQ(thumb->GetPosition().x, limit);
  EXPECT_EQ(pane->GetAnchor().x, 1.0f);
}

// All the stops at the end go, however many, and a text of nothing but a stop leaves an empty
// title. The text comes from canvasText because the string table has no title of its own.
TEST_F(ResizeDialogs, TheTitleLosesEveryTrailingFullStop) {
  struct Case {
    const char16_t* text;
    const char16_t* title;
  };
  const Case cases[] = {
      {u"Canvas Size..", u"Canvas Size"},
      {u"Canvas Size...", u"Canvas Size"},
      {u"Canvas Size", u"Canvas Size"},
      {u".", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
    // Set before Open, since the pane takes its title from this while it is being made and opened.
    sizeHost_.canvasText = gCString(c.text);
    auto pane = Open(1);
    ASSERT_TRUE(pane);
    EXPECT_EQ(TitleOf(*pane), std::u16string(c.title));
    ASSERT_EQ(pane->Close(0, 1, 0), 0u);
  }
}

// Each mode has a title of its own; the command's text stands in only where the strings have
// none (above).
TEST_F(ResizeDialogs, EachModeHasItsOwnTitle) {
  Strings(std::string(kSizeStrings) +
          "102001 \"s\" \"Painting Size\"\n102002 \"c\" \"Canvas Size\"\n");
  // Differs from both titles, so falling back to the command's text would be noticed.
  sizeHost_.canvasText = gCString(u"Show Canvas Crop/Expand Panel");
  for (const uint32_t mode : {0u, 1u}) {
    SCOPED_TRACE(mode);
    auto pane = Open(mode);
    ASSERT_TRUE(pane);
    EXPECT_EQ(TitleOf(*pane), std::u16string(mode == 0 ? u"Painting Size" : u"Canvas Size"));
    ASSERT_EQ(pane->Close(0, 1, 0), 0u);
  }
}

// The anchor chosen before a size is typed: the preview puts the picture where OK will put it in
// the new canvas, not back at the centre.
TEST_F(ResizeDialogs, ThePreviewShowsThePictureWhereTheAnchorPutsIt) {
  struct Case {
    const char* what;
    uint32_t entry;  // of the anchor menu, 0 top left to 8 bottom right
    IPoint typed;
  };
  const Case cases[] = {
      {"bottom right, growing", 8, {450, 300}}, {"top left, growing", 0, {450, 300}},
      {"top right, growing", 2, {450, 300}},    {"bottom left, growing", 6, {450, 300}},
      {"centre, growing", 4, {450, 300}},       {"bottom right, cropping", 8, {150, 100}},
      {"top left, cropping", 0, {150, 100}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    painting_.heard.clear();
    auto pane = Open(1);
    ASSERT_TRUE(pane);
    // At the painting's own size the thumbnail fills the frame: every anchor looks alike.
    EXPECT_EQ(pane->OnMenuCommand(kAnchorMenu, kFirstAnchor + c.entry), 2);
    // The size is typed after the anchor is chosen: laying out the preview again must use the
    // stored anchor and not reset it.
    Type(*pane, c.typed.x, c.typed.y);
    const int32_t fw = pane->GetFrame()->GetWidth();
    const int32_t fh = pane->GetFrame()->GetHeight();
    const CImWidget* thumb = pane->GetThumbnailWidget();
    // The room left in the frame: 201 - 134 = 67 for 450 x 300, and about 201 - 402 = -201 for 150
    // x 100, where the thumbnail overhangs. With 0 the anchors could not be told apart.
    const int32_t dx = fw - thumb->GetWidth();
    const int32_t dy = fh - thumb->GetHeight();
    ASSERT_NE(dx, 0);
    ASSERT_NE(dy, 0);
    const int32_t column = static_cast<int32_t>(c.entry % 3);
    const int32_t row = static_cast<int32_t>(c.entry / 3);
    const IPoint want{column == 0 ? 0 : (column == 1 ? fw / 2 - thumb->GetWidth() / 2 : dx),
                      row == 0 ? 0 : (row == 1 ? fh / 2 - thumb->GetHeight() / 2 : dy)};
    EXPECT_EQ(thumb->GetPosition().x, want.x);
    EXPECT_EQ(thumb->GetPosition().y, want.y);
    // OK places the old picture at the same share of the growth or the crop.
    Key(13);
    ASSERT_EQ(painting_.Ids(), std::vector<uint32_t>{kMsgResize});
    const IPoint grow{c.typed.x - 300, c.typed.y - 200};
    const int32_t ox = painting_.heard[0].request.offset.x;
    const int32_t oy = painting_.heard[0].request.offset.y;
    // For the centre, adding 1 in the direction of the growth before halving rounds an odd value
    // away from zero, as MakeRequest does: 5 gives 3 and -5 gives -3. An even 150 still gives 75.
    EXPECT_EQ(ox, column == 0 ? 0 : (column == 2 ? grow.x : (grow.x + (grow.x > 0 ? 1 : -1)) / 2));
    EXPECT_EQ(oy, row == 0 ? 0 : (row == 2 ? grow.y : (grow.y + (grow.y > 0 ? 1 : -1)) / 2));
  }
}

// The pane's height is built from the bottom of the size control, a fixed 31, the anchor group in
// mode 1 only, and the bottom row.
TEST_F(ResizeDialogs, ModesShowAndHideTheAnchorGroupAndSizeThePane) {
  auto pane = Open(0);
  ASSERT_TRUE(pane);
  CWidget* group = Part(*pane, kAnchorGroup);
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->IsVisible(), 0u);
  const int32_t xy = Part(*pane, kSizeHost)->GetContentBounds().bottom;
  const int32_t bottom = Part(*pane, kBottomRow)->GetHeight();
  EXPECT_EQ(pane->GetRootWidget()->GetHeight(), xy + 31 + bottom);
  ASSERT_EQ(pane->SetMode(1), 0u);
  EXPECT_EQ(group->IsVisible(), 1u);
  // xy was measured in mode 0 and is reused here, so switching modes on an open pane must leave
  // the size control in place and only add the group's height.
  EXPECT_EQ(pane->GetRootWidget()->GetHeight(), xy + 31 + group->GetHeight() + bottom);
  EXPECT_EQ(Part(*pane, kBottomRow)->GetContentBounds().bottom, pane->GetRootWidget()->GetHeight());
}

TEST_F(ResizeDialogs, BuildingNeedsThePaintingAndItsFrame) {
  painting_.hasInfo = false;
  {
    // Built directly and not through Make, because here Create is expected to fail.
    auto pane = std::make_unique<CKV2ResizePane>();
    EXPECT_NE(pane->Create(&owner_, root_, 0), 0u);
  }
  painting_.hasInfo = true;
  for (const uint32_t gone : {kFrame, kThumbnail}) {
    // Trimmed leaves out the parts listed in missing, which has to be filled before Create builds
    // the pane.
    dialogtest::Trimmed<CKV2ResizePane> pane;
    pane.missing = {gone};
    EXPECT_NE(pane.Create(&owner_, root_, 0), 0u) << gone;
  }
  // Without the note or the menu button the dialog still works.
  dialogtest::Trimmed<CKV2ResizePane> pane;
  pane.missing = {kTooWideNote, kAnchorButton};
  ASSERT_EQ(pane.Create(&owner_, root_, 0), 0u);
  ASSERT_EQ(pane.Open(0, 1, 1, &owner_), 0u);
  // Too wide is the state that would show the note, so this size takes the pane through the code
  // that must cope without it.
  Type(pane, 3000, 200);
  EXPECT_TRUE(pane.IsPreviewTooWide());
  EXPECT_EQ(pane.Close(0, 1, 0), 0u);
}

// The makers have to be registered before FindPaneMaker can return them. Each pane must come out
// with the id it was asked for, modal, and set to be destroyed when closed.
TEST(SizeDialogMakers, ThePaneFactoryMakesTheThreeDialogs) {
  ASSERT_EQ(RegisterSizeDialogPanes(), 0u);
  const struct {
    PaneId id;
    bool (*is)(CKV3UIBaseObject*);
  } rows[] = {
      {102000, [](CKV3UIBaseObject* o) { return dynamic_cast<CKV2ResizePane*>(o) != nullptr; }},
      {2000, [](CKV3UIBaseObject* o) { return dynamic_cast<CKV3NewFile*>(o) != nullptr; }},
      {128500, [](CKV3UIBaseObject* o) { return dynamic_cast<CKV3DropDialog*>(o) != nullptr; }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.id);
    PaneMaker maker = FindPaneMaker(row.id);
    ASSERT_NE(maker, nullptr);
    // The maker hands over a raw pointer; the unique_ptr takes ownership so that a failed check
    // does not leak the pane.
    std::unique_ptr<CKV3UIBaseObject> made(maker(row.id));
    ASSERT_TRUE(made);
    EXPECT_TRUE(row.is(made.get()));
    auto* pane = dynamic_cast<CKV3Pane*>(made.get());
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->paneId, static_cast<uint32_t>(row.id));
    EXPECT_EQ(pane->modal, 1u);
    EXPECT_EQ(pane->destroyWhenClosed, 1u);
  }
}

}  // namespace
}  // namespace sizedialogtest

namespace sizedialogtest {
namespace {

// A press through the window's event path, as the pointer gives it: the bottom row passes it
// down to OK and Cancel in both modes (a row that took no press kept real clicks from them).
TEST_F(ResizeDialogs, ARealPressOnOkOrCancelClosesTheDialog) {
  struct Case {
    uint32_t mode;
    uint32_t button;
    std::vector<uint32_t> sent;
  };
  const Case cases[] = {
      {0, kOk, {kMsgResize}},
      {0, kCancel, {}},
      {1, kOk, {kMsgResize}},
      {1, kCancel, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mode << " " << c.button);
    painting_.heard.clear();
    auto pane = Open(c.mode);
    ASSERT_TRUE(pane);
    // Differs from 300 x 200 in both modes, so OK has a resize to send and an empty record after
    // Cancel means something.
    Type(*pane, 320, 240);
    PressWidget(*pane, Part(*pane, c.button));
    EXPECT_EQ(pane->open, 0u);
    EXPECT_EQ(painting_.Ids(), c.sent);
  }
}

}  // namespace
}  // namespace sizedialogtest
