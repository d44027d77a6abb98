// The floating sticker sheet over a real sticker manager and library: the layout from the sheet,
// its smallest size, the cut background, placing by click with the view's scale and turn and
// the shadow toggle, the failures that leave the pane open, and the peel's frames.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>

#include "StickerCreatorWorld.h"
#include "content/stickers/stickers/CSticker.h"
#include "content/stickers/stickers/CStickerSheet.h"
#include "framework/image/CImNav.h"
#include "framework/shell/CPaletteWindow.h"
#include "framework/widgets/CBackdrop.h"
#include "framework/widgets/CImWidget.h"
#include "framework/widgets/xform/CXFormWidget.h"
#include "ui/controls/CKV2Button.h"
#include "ui/controls/CKV4ToggleControl.h"
#include "ui/controls/ControlMessages.h"
#include "ui/floating/stickers/CKV3FloatingStickerSheet.h"
#include "ui/floating/stickers/StickerSheetCutting.h"

namespace stickcreate {
namespace {

namespace fs = std::filesystem;
namespace fsi = floating_sheet_ids;

uint64_t SheetP(const void* p) { return reinterpret_cast<uintptr_t>(p); }

// Discs on a clear sheet: every sticker has clear corners the background shows through.
CImage* Discs(int32_t w, int32_t h, int32_t columns, int32_t rows) {
  auto* image = new CImage(w, h);
  CImNav nav(image);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const IRect cell = sticker_cut::CellRect(w, h, columns, rows, x * columns / w, y * rows / h);
      const float cx = (cell.left + cell.right) / 2.0f, cy = (cell.top + cell.bottom) / 2.0f;
      const float r = std::min(cell.right - cell.left, cell.bottom - cell.top) * 0.4f;
      const float dx = x + 0.5f - cx, dy = y + 0.5f - cy;
      nav.Row(y)[x] = dx * dx + dy * dy <= r * r ? 0xFFC03020u + (x * 4 & 0xFF) : 0u;
    }
  return image;
}

class FloatingStickerSheetTest : public CreatorWorld {
 protected:
  void TearDown() override {
    for (CKV3FloatingStickerSheet* pane : panes_) delete pane;
    panes_.clear();
    CreatorWorld::TearDown();
  }
  // A library sheet cut from discs, written by our writer and found by the real manager.
  CStickerSheet* LibrarySheet(const char* name, int32_t w, int32_t h, int32_t columns, int32_t rows,
                              uint8_t firstIdByte) {
    if (collection_ == nullptr) UseLibrary({"Flowers"});
    CImageBase* images[8] = {};
    images[0] = Discs(w, h, columns, rows);
    CStickerSheet sheet;
    EXPECT_EQ(sticker_cut::FillSheet(&sheet, images, columns, rows), 0u);
    delete images[0];
    uint8_t id[16] = {firstIdByte, 7, 7};
    sheet.SetId(id);
    const fs::path path = collection_->User("Flowers") / (std::string(name) + ".stk");
    EXPECT_EQ(sticker_cut::WriteSheetFile(&sheet, Utf8Text(path.string())), 0u);
    EXPECT_EQ(manager_->ScanLibrary(), 0u);
    CStickerSheet* found = manager_->FindSheet(id);
    EXPECT_NE(found, nullptr);
    if (found != nullptr) {
      EXPECT_EQ(found->LoadFromFile(), 0u);
    }
    return found;
  }
  CKV3FloatingStickerSheet* OpenSheet(CStickerSheet* sheet) {
    auto* pane = new CKV3FloatingStickerSheet();
    pane->destroyWhenClosed = 0;
    panes_.push_back(pane);
    EXPECT_EQ(pane->Create(&owner_, root_, SheetP(sheet)), 0u);
    EXPECT_EQ(pane->Open(0, 0, 0, &owner_), 0u);
    return pane;
  }
  void ClickSticker(CKV3FloatingStickerSheet* pane, int32_t i) {
    IPoint at{1, 1};
    (void)pane->OnWidgetEvent(control_msg::kClick, SheetP(pane->GetStickerButton(i)), SheetP(&at),
                              1);
  }
  std::vector<CKV3FloatingStickerSheet*> panes_;
};

TEST_F(FloatingStickerSheetTest, StickersLieOnThePaneAsOnTheSheetAndTheBackgroundIsCutUnderThem) {
  CStickerSheet* sheet = LibrarySheet("Discs", 300, 200, 3, 2, 1);
  ASSERT_NE(sheet, nullptr);
  CKV3FloatingStickerSheet* pane = OpenSheet(sheet);
  EXPECT_TRUE(pane->ShowsSheet(sheet->GetId()));
  EXPECT_EQ(Utf8Text("Discs"), pane->GetSheetName());
  ASSERT_EQ(pane->GetStickerButtonCount(), 6);
  auto* area = dynamic_cast<CImWidget*>(pane->GetArea());
  ASSERT_NE(area, nullptr);
  EXPECT_EQ(area->GetWidth(), 300);  // never enlarged, 600 at most
  EXPECT_EQ(area->GetHeight(), 200);
  for (int32_t i = 0; i < 6; ++i) {
    CWidget* widget = pane->GetStickerButton(i)->GetWidget();
    EXPECT_EQ(static_cast<int32_t>(widget->GetUserData(0)), i);
    const IRect& r = widget->GetContentBounds();
    EXPECT_EQ(r.left, 100 * (i % 3)) << i;
    EXPECT_EQ(r.top, 100 * (i / 3)) << i;
    EXPECT_EQ(r.right - r.left, 100) << i;
  }
  // Under a disc's centre the background is clear; in the clear corner between discs it stays.
  CImNav back(area->GetImage());
  ASSERT_TRUE(back.IsLocked());
  EXPECT_EQ(back.Row(50)[50] >> 24, 0u);
  EXPECT_EQ(back.Row(1)[1] >> 24, 0xFFu);
}

TEST_F(FloatingStickerSheetTest, ASmallSheetStillGetsTheSmallestPane) {
  CStickerSheet* sheet = LibrarySheet("Small", 40, 30, 2, 1, 2);
  ASSERT_NE(sheet, nullptr);
  CKV3FloatingStickerSheet* pane = OpenSheet(sheet);
  ASSERT_NE(pane->GetRootWidget(), nullptr);
  EXPECT_GE(pane->GetRootWidget()->GetWidth(), 180);
  EXPECT_GE(pane->GetRootWidget()->GetHeight(), 180);
  EXPECT_EQ(pane->GetStickerButtonCount(), 2);
}

TEST_F(FloatingStickerSheetTest, AClickPlacesWhereTheEngineChoosesAtTheViewsScaleAndTurn) {
  CStickerSheet* other = LibrarySheet("Other", 60, 60, 1, 1, 3);
  CStickerSheet* sheet = LibrarySheet("Discs", 300, 200, 3, 2, 4);
  ASSERT_NE(sheet, nullptr);
  ASSERT_NE(other, nullptr);
  CKV3FloatingStickerSheet* pane = OpenSheet(sheet);
  struct Case {
    bool answerView;
    float zoom, rotation;
    float shadow;
    float scale;
    uint32_t shadowFlag;
  };
  const Case cases[] = {{false, 0, 0, 1.0f, 1.0f, 1},
                        {true, 2.0f, 0.25f, 1.0f, 0.5f, 1},
                        {true, 0.5f, 0.0f, 0.0f, 2.0f, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.zoom);
    creatorEngine_.placed.clear();
    creatorEngine_.answerView = c.answerView;
    creatorEngine_.zoom = c.zoom;
    creatorEngine_.rotation = c.rotation;
    float shadow = c.shadow;
    (void)pane->GetShadowToggle()->HandleMessage(control_msg::kValue, 0, SheetP(&shadow), 1);
    ClickSticker(pane, 4);
    ASSERT_EQ(creatorEngine_.placed.size(), 1u);
    const StickerAddRequest& block = creatorEngine_.placed[0];
    EXPECT_EQ(block.sheetIndex, manager_->IndexOfLibrarySheet(sheet));
    EXPECT_EQ(block.sticker, 4);
    EXPECT_EQ(block.x, -10000.0f);
    EXPECT_FLOAT_EQ(block.scale, c.scale);
    EXPECT_FLOAT_EQ(block.rotation, c.answerView ? c.rotation : 0.0f);
    EXPECT_EQ(block.shadow, c.shadowFlag);
    for (uint8_t byte : block.id) EXPECT_EQ(byte, 0u);
    const CreatorEngine::Heard* prepare = creatorEngine_.Last(fsi::kMsgPrepareLayer);
    ASSERT_NE(prepare, nullptr);
    EXPECT_EQ(prepare->b, fsi::kStickerLayerType);
  }
  EXPECT_TRUE(creatorHost_.errors.empty());
}

// Every notice the UI manager hands round reaches the sheet too: only a press or a click of one
// of its own buttons names a control, so the layer-changed notice at pen-up (-1), the sticker
// menu's (a layer index), the sheet's own opening notice (the pane) and a click of another
// pane's button place nothing and break nothing, and the sheet's own click still places.
TEST_F(FloatingStickerSheetTest, OnlyItsOwnButtonsPressOrClickReachTheStickers) {
  CStickerSheet* sheet = LibrarySheet("Discs", 100, 100, 2, 2, 9);
  ASSERT_NE(sheet, nullptr);
  CKV3FloatingStickerSheet* pane = OpenSheet(sheet);
  CKV2Button stray;  // a button of someone else's, with the sticker's control id
  stray.SetControlId(fsi::kSticker);
  IPoint at{1, 1};
  struct Case {
    const char* what;
    uint32_t id;
    uint64_t a;
  };
  const Case cases[] = {
      {"layer changed at pen-up", 0xFF000011u, ~uint64_t{0}},
      {"layer changed, index", 0xFF000011u, 2},
      {"sticker menu, layer index", 0xFF0010F6u, 1},
      {"sticker menu, first layer", 0xFF0010F6u, 0},
      {"a sheet opened", fsi::kMsgSheetPane, SheetP(pane)},
      {"a click with a layer index", control_msg::kClick, 3},
      {"a press with -1", control_msg::kPress, ~uint64_t{0}},
      {"another pane's button", control_msg::kClick, SheetP(&stray)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(pane->HandleMessage(c.id, c.a, SheetP(&at), 1), 0);
    EXPECT_TRUE(creatorEngine_.placed.empty());
    EXPECT_TRUE(creatorHost_.errors.empty());
    EXPECT_NE(pane->open, 0u);
  }
  ClickSticker(pane, 3);
  ASSERT_EQ(creatorEngine_.placed.size(), 1u);
  EXPECT_EQ(creatorEngine_.placed[0].sticker, 3);
}

TEST_F(FloatingStickerSheetTest, PlacementFailuresAreReportedAndThePaneStays) {
  CStickerSheet* sheet = LibrarySheet("Discs", 100, 100, 2, 2, 5);
  ASSERT_NE(sheet, nullptr);
  CKV3FloatingStickerSheet* pane = OpenSheet(sheet);
  struct Case {
    const char* what;
    bool manager;
    int64_t prepare;
    bool removeSheet;
    gCStatus error;
  };
  const Case cases[] = {{"no manager", false, 0, false, kStatusBadParameter},
                        {"layer refused", true, 1, false, kStatusCreateFailed},
                        {"sheet gone from the manager", true, 0, true, kStatusCreateFailed}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    creatorHost_.errors.clear();
    creatorEngine_.placed.clear();
    creatorEngine_.manager = c.manager ? manager_.get() : nullptr;
    creatorEngine_.prepareAnswer = c.prepare;
    creatorEngine_.passPlacement = c.removeSheet;
    if (c.removeSheet) {
      fs::remove(collection_->User("Flowers") / "Discs.stk");
      ASSERT_EQ(manager_->ScanLibrary(), 0u);
      ASSERT_EQ(manager_->FindSheet(pane->GetSheetId()), nullptr);
    }
    ClickSticker(pane, 1);
    ASSERT_EQ(creatorHost_.errors.size(), 1u);
    EXPECT_EQ(creatorHost_.errors[0], c.error);
    if (c.removeSheet) {
      ASSERT_EQ(creatorEngine_.placed.size(), 1u);
      EXPECT_EQ(creatorEngine_.placed[0].sheetIndex, -1);
    }
    EXPECT_NE(pane->open, 0u);
  }
}

TEST_F(FloatingStickerSheetTest, APressThatMovesUnderFourPixelsIsAClick) {
  CStickerSheet* sheet = LibrarySheet("Discs", 100, 100, 1, 1, 6);
  ASSERT_NE(sheet, nullptr);
  CKV3FloatingStickerSheet* pane = OpenSheet(sheet);
  CKV2Button* button = pane->GetStickerButton(0);
  IPoint press{30, 30};
  button->GetWidget()->LocalToWindow(press);
  backend_.InjectPointerMove(press.x, press.y);
  backend_.InjectButton(plat::vk::LButton, true);
  Drain();
  const int start = app_->ticks;
  app_->onTick = [=, this](int tick) {
    if (tick - start == 2) backend_.InjectPointerMove(press.x + 3, press.y);
    if (tick - start >= 4) backend_.InjectButton(plat::vk::LButton, false);
    Drain();
  };
  const int64_t result =
      pane->OnWidgetEvent(control_msg::kPress, SheetP(button), SheetP(&press), 1);
  app_->onTick = nullptr;
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(creatorEngine_.placed.empty());
  EXPECT_NE(button->GetWidget()->IsVisible(), 0u);
}

// Counts the carrying windows a drag asks for.
class WindowCountingSheet final : public CKV3FloatingStickerSheet {
 public:
  int windows = 0;

 protected:
  CPaletteWindow* MakeDragWindow(CImage* image, IPoint centre) override {
    ++windows;
    return CKV3FloatingStickerSheet::MakeDragWindow(image, centre);
  }
};

// A sticker pressed, pulled past the start distance, carried to a point of the main window and
// let go there: where the window system places windows itself (native Wayland) it rides as a
// picture on the main window's backdrop under the pointer instead of in a window of its own,
// and the drop lands at the same canvas point either way.
TEST_F(FloatingStickerSheetTest, ADraggedStickerRidesOnTheBackdropWhereWindowsCannotBePlaced) {
  CStickerSheet* sheet = LibrarySheet("Discs", 200, 100, 2, 1, 9);
  ASSERT_NE(sheet, nullptr);
  for (const bool placeable : {true, false}) {
    SCOPED_TRACE(placeable ? "windows placed" : "windows placed by the session");
    backend_.SetCanPlaceWindows(placeable);
    creatorEngine_.placed.clear();
    auto* pane = new WindowCountingSheet();
    pane->destroyWhenClosed = 0;
    panes_.push_back(pane);
    ASSERT_EQ(pane->Create(&owner_, root_, SheetP(sheet)), 0u);
    ASSERT_EQ(pane->Open(0, 0, 0, &owner_), 0u);
    CKV2Button* button = pane->GetStickerButton(1);
    IPoint press{20, 20};
    button->GetWidget()->LocalToWindow(press);
    const IPoint dropLocal{520, 420};
    IPoint drop = dropLocal;
    root_->LocalToWindow(drop);
    const int32_t childrenBefore = root_->GetChildCount();
    backend_.InjectPointerMove(press.x, press.y);
    backend_.InjectButton(plat::vk::LButton, true);
    Drain();
    bool frontIsPicture = false;
    IRect frontBox{};
    uint32_t frontMask = 1;
    int32_t childrenCarrying = 0;
    ::testing::AssertionResult carriedLook = ::testing::AssertionSuccess();
    const int start = app_->ticks;
    app_->onTick = [&, start](int tick) {
      plat::AdvanceManualClock(10'000);  // the peel runs on the clock
      const int t = tick - start;
      if (t == 2) backend_.InjectPointerMove(press.x + 12, press.y);
      if (t == 60) backend_.InjectPointerMove(drop.x, drop.y);
      if (t == 70) {
        childrenCarrying = root_->GetChildCount();
        CWidget* front = root_->GetChild(0);
        frontIsPicture = dynamic_cast<CImWidget*>(front) != nullptr;
        frontBox = front->GetContentBounds();
        frontMask = front->GetEventMask();
        // The backdrop a person sees while the sticker rides on it.
        if (!placeable) carriedLook = Matches("sticker_carried_on_backdrop.png");
      }
      if (t >= 75) backend_.InjectButton(plat::vk::LButton, false);
      Drain();
    };
    const int64_t result =
        pane->OnWidgetEvent(control_msg::kPress, SheetP(button), SheetP(&press), 1);
    app_->onTick = nullptr;
    EXPECT_EQ(result, 2);
    if (placeable) {
      EXPECT_EQ(pane->windows, 1);
      EXPECT_EQ(childrenCarrying, childrenBefore) << "the window carries it, not the backdrop";
    } else {
      EXPECT_EQ(pane->windows, 0);
      ASSERT_EQ(childrenCarrying, childrenBefore + 1);
      EXPECT_TRUE(frontIsPicture);
      EXPECT_EQ(frontMask, 0u) << "the carried picture takes no input";
      EXPECT_TRUE(carriedLook);
      // Centred under the pointer, to the pixel of its odd half.
      EXPECT_NEAR((frontBox.left + frontBox.right) / 2, dropLocal.x, 1);
      EXPECT_NEAR((frontBox.top + frontBox.bottom) / 2, dropLocal.y, 1);
    }
    EXPECT_EQ(root_->GetChildCount(), childrenBefore) << "nothing is left on the backdrop";
    ASSERT_EQ(creatorEngine_.placed.size(), 1u);
    const StickerAddRequest& block = creatorEngine_.placed[0];
    EXPECT_EQ(block.sticker, 1);
    // The engine's view conversion (x 2 + 0.25) of the drop in the main window's root, rounded.
    EXPECT_EQ(block.x, static_cast<float>(RoundHalfAway(dropLocal.x * 2.0f + 0.25f)));
    EXPECT_EQ(block.y, static_cast<float>(RoundHalfAway(dropLocal.y * 2.0f + 0.25f)));
    EXPECT_NE(button->GetWidget()->IsVisible(), 0u);
    EXPECT_EQ(pane->Close(0, 0, 0), 0u);
  }
  backend_.SetCanPlaceWindows(true);
}

TEST_F(FloatingStickerSheetTest, ThePeelFoldsTheCornerBackTintedOverTheSticker) {
  constexpr int32_t s = 20;
  CImage sticker(s, s);
  {
    CImNav nav(&sticker);
    const uint32_t red = 0xFFFF0000u;
    nav.Fill(&red);
  }
  CImage peel(s, s);
  struct Case {
    int32_t p;
    IPoint clear;  // beyond the fold
    IPoint flap;   // tinted by the folded-back part
    IPoint plain;  // the sticker as it is
  };
  const Case cases[] = {{6, {19, 19}, {17, 15}, {0, 0}}, {20, {10, 10}, {9, 9}, {0, 0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.p);
    CKV3FloatingStickerSheet::DrawPeelFrame(&peel, &sticker, c.p);
    CImNav nav(&peel);
    ASSERT_TRUE(nav.IsLocked());
    EXPECT_EQ(nav.Row(c.clear.y)[c.clear.x], 0u);
    // Red moved 181/256 of the way to (200, 200, 224), truncated: 255 - 38, 0 + 141, 0 + 158.
    EXPECT_EQ(nav.Row(c.flap.y)[c.flap.x], 0xFFD98D9Eu);
    EXPECT_EQ(nav.Row(c.plain.y)[c.plain.x], 0xFFFF0000u);
  }
}

// Two sheets in the main window's backdrop: the second opens a title band down and right of the
// first, and the first, chosen again, comes in front of it.
TEST_F(FloatingStickerSheetTest, ASheetOpensBesideTheOneShownAndComesInFrontWhenChosenAgain) {
  ASSERT_NE(LibrarySheet("Discs", 300, 200, 3, 2, 12), nullptr);
  CStickerSheet* second = LibrarySheet("Dots", 200, 200, 2, 2, 13);
  ASSERT_NE(second, nullptr);
  // The second scan made the library's sheets anew.
  const uint8_t firstId[16] = {12, 7, 7};
  CStickerSheet* first = manager_->FindSheet(firstId);
  ASSERT_NE(first, nullptr);
  ASSERT_EQ(first->LoadFromFile(), 0u);
  CKV3FloatingStickerSheet* shown = OpenSheet(first);
  auto* opened = new CKV3FloatingStickerSheet();
  opened->destroyWhenClosed = 0;
  panes_.push_back(opened);
  ASSERT_EQ(opened->Create(&owner_, root_, SheetP(second)), 0u);
  opened->PlaceBeside(shown);
  ASSERT_EQ(opened->Open(0, 0, 0, &owner_), 0u);
  const FPoint a = shown->GetTransformWidget()->GetCentre();
  const FPoint b = opened->GetTransformWidget()->GetCentre();
  EXPECT_EQ(b.x - a.x, static_cast<float>(fsi::kCascade));
  EXPECT_EQ(b.y - a.y, static_cast<float>(fsi::kCascade));
  EXPECT_EQ(root_->GetChild(0), opened->GetTransformWidget());
  shown->ShowInFront();
  EXPECT_EQ(root_->GetChild(0), shown->GetTransformWidget());
}

// The pane's tree lies over its whole frame, title band and all: the presses on the title band
// go on to the title bar behind it. The close box closes the pane and a drag of the title moves
// it, in the main window's backdrop and in a window of its own alike.
class SheetTitleBandTest : public FloatingStickerSheetTest {
 protected:
  // The window point of a point of a widget of the pane's frame.
  static IPoint FramePoint(CKV3FloatingStickerSheet* pane, CWidget* widget, IPoint local) {
    for (CWidget* w = widget; w != nullptr; w = w->GetParent()) {
      w->LocalToParent(local);
      if (w == pane->GetFrameWidget()) break;
    }
    CXFormWidget* transform = pane->GetTransformWidget();
    const FPoint q =
        transform->LocalToContainer({static_cast<float>(local.x), static_cast<float>(local.y)});
    IPoint at{static_cast<int32_t>(std::lround(q.x)), static_cast<int32_t>(std::lround(q.y))};
    transform->LocalToParent(at);
    return at;
  }
  // Presses the primary button at a window point of the pane's window; each tick moves the
  // pointer by `step` until `moves` are done, then the button comes up. The widget the press
  // went to.
  CWidget* PressAt(CKV3FloatingStickerSheet* pane, IPoint at, IPoint step, int moves) {
    CWindowBase* window = pane->GetPaletteWindow() != nullptr
                              ? static_cast<CWindowBase*>(pane->GetPaletteWindow())
                              : window_;
    auto* backdrop = dynamic_cast<CBackdrop*>(window->GetRootWidget());
    EXPECT_NE(backdrop, nullptr);
    if (backdrop == nullptr) return nullptr;
    IPoint origin{};
    window->ClientToScreen(origin);
    IPoint screen{origin.x + at.x, origin.y + at.y};
    backend_.InjectPointerMove(screen.x, screen.y);
    backend_.InjectButton(plat::vk::LButton, true);
    Drain();
    backdrop->TrackPointer();
    const int start = app_->ticks;
    app_->onTick = [=, this](int tick) mutable {
      if (tick - start <= moves) {
        screen = {screen.x + step.x, screen.y + step.y};
        backend_.InjectPointerMove(screen.x, screen.y);
      } else {
        backend_.InjectButton(plat::vk::LButton, false);
      }
      Drain();
    };
    CWidget* handledBy = nullptr;
    (void)backdrop->HandleLeftButtonDown(handledBy, at);
    app_->onTick = nullptr;
    backend_.InjectButton(plat::vk::LButton, false);
    Drain();
    return handledBy;
  }
};

TEST_F(SheetTitleBandTest, TheCloseBoxClosesAndTheTitleBarDragsThePane) {
  CStickerSheet* sheet = LibrarySheet("Discs", 300, 200, 3, 2, 11);
  ASSERT_NE(sheet, nullptr);
  for (const bool floating : {false, true}) {
    SCOPED_TRACE(floating ? "in a window of its own" : "in the main window");
    auto* pane = new CKV3FloatingStickerSheet();
    pane->destroyWhenClosed = 0;
    panes_.push_back(pane);
    ASSERT_EQ(pane->Create(&owner_, floating ? nullptr : root_, SheetP(sheet)), 0u);
    ASSERT_EQ(pane->Open(0, 0, 0, &owner_), 0u);
    ASSERT_EQ(floating, pane->GetPaletteWindow() != nullptr);
    CWidget* title = pane->GetTransformWidget()->FindChildById(kPaneTitleBarId);
    ASSERT_NE(title, nullptr);
    CWidget* close = title->FindChildById(fsi::kCloseButton);
    ASSERT_NE(close, nullptr);
    // A drag of the title, left of its close box, in small steps.
    auto place = [pane] {
      IPoint at = pane->GetTransformWidget()->GetPosition();
      if (CPaletteWindow* window = pane->GetPaletteWindow()) window->ClientToScreen(at);
      return at;
    };
    const IPoint before = place();
    const CWidget* dragged = PressAt(pane, FramePoint(pane, title, {40, 10}), {6, 4}, 10);
    EXPECT_EQ(dragged, pane->GetFrameWidget()) << "the title bar's drag moves the frame";
    const IPoint where = place();
    EXPECT_EQ(where.x - before.x, 60);
    EXPECT_EQ(where.y - before.y, 40);
    EXPECT_NE(pane->open, 0u);
    // A click on the close box.
    const CWidget* pressed = PressAt(pane, FramePoint(pane, close, {7, 7}), {}, 0);
    EXPECT_EQ(pressed, close);
    Run(500);
    EXPECT_EQ(pane->open, 0u) << "the close box closed the pane";
  }
}

}  // namespace
}  // namespace stickcreate
