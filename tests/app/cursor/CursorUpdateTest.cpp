// UpdateCursor's switch between the kinds of cursor, checked after each step in the backdrop's
// drawn cursor and the platform's cursor; the fall-back to the precise cursor for a small
// brush, the guard against re-entry, and the cursors for other windows.
#include <gtest/gtest.h>

#include <vector>

#include "CursorTestWorld.h"
#include "app/cursor/detail/CursorImages.h"
#include "engine/tools/base/ToolIds.h"
#include "framework/shell/CAppBase.h"
#include "platform/Input.h"

namespace cursortest {
namespace {

using CursorUpdate = CursorWorld;

// The drawn cursor the backdrop shows, 0 when none shows.
uint32_t ShownDrawnCursor(CBackdrop* backdrop) {
  CWidget* w = backdrop->GetCursorWidget();
  return w != nullptr && w->IsVisible() != 0 ? w->GetId() : 0u;
}

TEST_F(CursorUpdate, EveryDrawnCursorPictureIsRegisteredWithItsHotspot) {
  ASSERT_EQ(backdrop->GetCursorCount(), 13 + 19);
  for (int32_t i = 0; i < backdrop->GetCursorCount(); ++i) {
    CWidget* w = backdrop->GetCursorAt(i);
    ASSERT_NE(w, nullptr);
    const uint32_t id = w->GetId();
    EXPECT_TRUE((id >= kFirstDrawnCursor && id <= kLastDrawnCursor) ||
                (id >= kFirstToolCursor && id <= kLastToolCursor))
        << id;
    EXPECT_GT(w->GetWidth(), 0);
    EXPECT_GT(w->GetHeight(), 0);
  }
  ASSERT_EQ(backdrop->SelectCursorById(34), kStatusOk);
  EXPECT_EQ(backdrop->GetCursorHotSpot().x, 10);
  EXPECT_EQ(backdrop->GetCursorHotSpot().y, 10);
  ASSERT_EQ(backdrop->SelectCursorById(125010), kStatusOk);
  EXPECT_EQ(backdrop->GetCursorHotSpot().x, 2);
  // Each hotspot lies inside its picture.
  for (int32_t i = 0; i < backdrop->GetCursorCount(); ++i) {
    CWidget* w = backdrop->GetCursorAt(i);
    ASSERT_EQ(backdrop->SelectCursor(i), kStatusOk);
    EXPECT_LT(backdrop->GetCursorHotSpot().x, w->GetWidth()) << w->GetId();
    EXPECT_LT(backdrop->GetCursorHotSpot().y, w->GetHeight()) << w->GetId();
  }
}

TEST_F(CursorUpdate, FromNoneThroughDrawnOutlineSystemAndHiddenBackToNone) {
  PointerAtView(FPoint{200.0f, 150.0f});
  CToolBase* oil = UseTool(kToolOilPaint);
  oil->SetSize(0.5f);
  ASSERT_EQ(manager->GetCurrentCursor(), cursor_id::kNone);

  // A drawn tool cursor: the backdrop shows it and the system cursor hides.
  manager->SetCursorStyle(2);
  manager->UpdateCursor(view, nullptr, 1);
  EXPECT_EQ(manager->GetCurrentCursor(), 125010);
  EXPECT_EQ(ShownDrawnCursor(backdrop), 125010u);
  EXPECT_EQ(app->IsCursorVisible(), 0u);
  EXPECT_LT(backend.CursorDisplayCount(), 0);
  EXPECT_EQ(app->IsDrawnCursorVisible(), 1u);

  // The outline: neither the drawn nor the system cursor shows, the record names the brush.
  manager->SetCursorStyle(1);
  manager->UpdateCursor(view, nullptr, 1);
  EXPECT_EQ(manager->GetCurrentCursor(), cursor_id::kOutline);
  EXPECT_EQ(ShownDrawnCursor(backdrop), 0u);
  EXPECT_EQ(app->IsCursorVisible(), 0u);
  EXPECT_EQ(manager->GetRecord().toolId, static_cast<int32_t>(kToolOilPaint));
  EXPECT_GE(manager->GetRecord().radius, kOutlineMinimumRadius);

  // The text tool's system cursor: the outline is erased and the system cursor shows.
  UseTool(kToolText);
  manager->UpdateCursor(view, nullptr, 1);
  EXPECT_EQ(manager->GetCurrentCursor(), cursor_id::kSystem);
  EXPECT_EQ(app->IsCursorVisible(), 1u);
  EXPECT_GE(backend.CursorDisplayCount(), 0);
  EXPECT_EQ(ShownDrawnCursor(backdrop), 0u);
  EXPECT_NE(manager->GetRecord().toolId, static_cast<int32_t>(kToolOilPaint));

  // The move tool with the pen down: no cursor at all.
  UseTool(kToolMove);
  app->pen.down = 1;
  manager->UpdateCursor(view, nullptr, 1);
  EXPECT_EQ(manager->GetCurrentCursor(), cursor_id::kHidden);
  EXPECT_EQ(ShownDrawnCursor(backdrop), 0u);
  EXPECT_EQ(app->IsCursorVisible(), 0u);
  app->pen.down = 0;

  // The pointer leaves the main window's widgets: the system arrow again.
  manager->UpdateCursor(nullptr, nullptr, 1);
  EXPECT_EQ(manager->GetCurrentCursor(), cursor_id::kNone);
  EXPECT_EQ(app->IsCursorVisible(), 1u);
  EXPECT_EQ(app->IsDrawnCursorVisible(), 0u);
  EXPECT_EQ(manager->GetForeignCursorKind(), 0);
}

TEST_F(CursorUpdate, ABrushTooSmallToOutlineShowsThePreciseCursor) {
  PointerAtView(FPoint{100.0f, 100.0f});
  CToolBase* oil = UseTool(kToolOilPaint);
  manager->SetCursorStyle(1);
  oil->SetSize(0.0f);
  EXPECT_EQ(manager->RefreshOutline(nullptr, 0), 2);
  manager->UpdateCursor(view, nullptr, 1);
  EXPECT_EQ(manager->GetCurrentCursor(), cursor_id::kPrecise);
  EXPECT_EQ(ShownDrawnCursor(backdrop), 34u);
  manager->SetMagnify(1);
  oil->SetSize(0.5f);
  manager->UpdateCursor(view, nullptr, 1);
  ASSERT_EQ(manager->GetCurrentCursor(), cursor_id::kOutline);
  oil->SetSize(0.0f);
  manager->UpdateCursor(view, nullptr, 1);
  EXPECT_EQ(manager->GetCurrentCursor(), cursor_id::kPreciseMagnified);
  EXPECT_EQ(ShownDrawnCursor(backdrop), 41u);
}

// A UI object that asks for the cursor again while it is being asked.
class ReentrantAnswer final : public CKV3UIBaseObject {
 public:
  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override {
    if (id == kMsgWhichCursor && manager != nullptr) {
      ++asked;
      const int32_t before = manager->GetCurrentCursor();
      manager->UpdateCursor(reinterpret_cast<CWidget*>(a), nullptr, 1);
      if (manager->GetCurrentCursor() != before) changedInside = true;
    }
    return CKV3UIBaseObject::HandleMessage(id, a, b, flag);
  }
  CKV2CursorManager* manager = nullptr;
  int asked = 0;
  bool changedInside = false;
};

TEST_F(CursorUpdate, ANestedCallReturnsAtOnce) {
  manager->SetCursorStyle(2);
  ReentrantAnswer again;
  again.manager = manager.get();
  manager->UpdateCursor(view, nullptr, 1);
  EXPECT_EQ(again.asked, 1);  // the nested call asked nobody
  EXPECT_FALSE(again.changedInside);
  EXPECT_EQ(manager->GetCurrentCursor(), 125010);
}

TEST_F(CursorUpdate, NopeWithNobodyAnsweringCountsAsNoCursor) {
  manager->SetCursorStyle(2);
  manager->UpdateCursor(view, nullptr, 1);
  ASSERT_EQ(manager->GetCurrentCursor(), 125010);
  // A widget that is not the view, whose own object answers "nope": the canvas's cursor.
  OverlayAnswer stencil;
  stencil.widget = backdrop;
  manager->UpdateCursor(backdrop, nullptr, 1);
  EXPECT_EQ(manager->GetCurrentCursor(), 125010);
  // The same widget asked while the manager has no canvas: "nope" stays and counts as -1.
  manager->SetCanvas(nullptr);
  manager->UpdateCursor(backdrop, nullptr, 1);
  EXPECT_EQ(manager->GetCurrentCursor(), cursor_id::kNone);
  EXPECT_EQ(app->IsCursorVisible(), 1u);
  EXPECT_EQ(backdrop->GetCursorWidget(), nullptr);
}

struct ForeignRow {
  int32_t kind;
  bool image;
  plat::CursorShape shape;
  int hotX, hotY;
};

TEST_F(CursorUpdate, TheCursorOfAnotherWindowByItsKind) {
  const ForeignRow rows[] = {
      {3, false, plat::CursorShape::SizeNwse, 0, 0}, {4, false, plat::CursorShape::SizeNesw, 0, 0},
      {7, false, plat::CursorShape::Hand, 0, 0},     {6, true, plat::CursorShape::Arrow, 16, 15},
      {5, true, plat::CursorShape::Arrow, 20, 11},   {-1, true, plat::CursorShape::Arrow, 15, 15},
      {0, false, plat::CursorShape::Arrow, 0, 0},    {9, false, plat::CursorShape::Arrow, 0, 0},
  };
  for (const ForeignRow& row : rows) {
    SCOPED_TRACE(row.kind);
    // Something else first, so each row proves its own change.
    backend.SetCursorShape(plat::CursorShape::Wait);
    app->SetCursorShape(6);
    manager->SetForeignCursorKind(row.kind);
    manager->ApplySystemCursor();
    EXPECT_EQ(backend.CursorIsImage(), row.image);
    if (row.image) {
      int w = 0, h = 0, hx = 0, hy = 0;
      const std::vector<uint32_t> px = backend.CursorImage(w, h, hx, hy);
      EXPECT_EQ(hx, row.hotX);
      EXPECT_EQ(hy, row.hotY);
      EXPECT_GT(w, 0);
      EXPECT_EQ(px.size(), static_cast<size_t>(w) * static_cast<size_t>(h));
    } else {
      EXPECT_EQ(backend.CurrentCursorShape(), row.shape);
    }
  }
  EXPECT_EQ(ImageCursorFor(6).imageId, 144u);
  EXPECT_EQ(ImageCursorFor(5).imageId, 146u);
  EXPECT_EQ(ImageCursorFor(-1).imageId, 147u);
  EXPECT_EQ(ImageCursorFor(3).imageId, 0u);
}

// The window's pixels of a box about a view point.
std::vector<uint32_t> WindowBox(CBackdrop* backdrop, CWidget* view, FPoint at, int32_t reach) {
  IPoint o{0, 0};
  view->LocalToRoot(o);
  plat::PixelView image;
  std::vector<uint32_t> box;
  if (!backdrop->GetWindowImage(image)) return box;
  for (int32_t y = -reach; y <= reach; ++y)
    for (int32_t x = -reach; x <= reach; ++x) {
      const int32_t wx = o.x + static_cast<int32_t>(at.x) + x;
      const int32_t wy = o.y + static_cast<int32_t>(at.y) + y;
      if (wx >= 0 && wy >= 0 && wx < image.width && wy < image.height)
        box.push_back(image.pixels[static_cast<size_t>(wy) * static_cast<size_t>(image.stride) +
                                   static_cast<size_t>(wx)]);
    }
  return box;
}

// A hand moving on while the program reads where it is: the refresh reads the pointer once
// for its old and its new outline, or the old one reads as unchanged and stays on screen.
TEST_F(CursorUpdate, AnOutlineLeftWhileThePointerMovesOnIsErased) {
  const FPoint first{120.0f, 100.0f}, second{300.0f, 200.0f};
  UseTool(kToolOilPaint)->SetSize(0.5f);
  manager->SetCursorStyle(1);
  backdrop->Invalidate(0);
  ASSERT_EQ(backdrop->RenderInvalidArea(), 0u);
  const std::vector<uint32_t> plainFirst = WindowBox(backdrop, view, first, 40);
  const std::vector<uint32_t> plainSecond = WindowBox(backdrop, view, second, 40);
  ASSERT_FALSE(plainFirst.empty());
  // The window shows the outline at the record's place and nowhere else.
  const auto showsOnlyAtRecord = [&]() {
    const bool atFirst = manager->GetRecord().pen.x == first.x;
    EXPECT_EQ(WindowBox(backdrop, view, first, 40) != plainFirst, atFirst);
    EXPECT_EQ(WindowBox(backdrop, view, second, 40) != plainSecond, !atFirst);
  };
  PointerAtView(first);
  manager->UpdateCursor(view, nullptr, 1);
  ASSERT_EQ(manager->GetCurrentCursor(), cursor_id::kOutline);
  ASSERT_EQ(manager->GetRecord().pen.x, first.x);
  showsOnlyAtRecord();

  // The first read of the next refresh still finds the pointer where it was; it is gone by
  // the read after.
  int reads = 0;
  app->pen.onPositionRead = [&] {
    if (++reads == 1) PointerAtView(second);
  };
  EXPECT_EQ(manager->RefreshOutline(nullptr, 1), 0);
  app->pen.onPositionRead = nullptr;
  ASSERT_GE(reads, 1);
  showsOnlyAtRecord();
  // Where the hand came to rest.
  EXPECT_EQ(manager->RefreshOutline(nullptr, 1), 0);
  EXPECT_EQ(manager->GetRecord().pen.x, second.x);
  EXPECT_EQ(manager->GetRecord().pen.y, second.y);
  EXPECT_EQ(WindowBox(backdrop, view, first, 40), plainFirst) << "the first outline is left behind";
  EXPECT_NE(WindowBox(backdrop, view, second, 40), plainSecond) << "the outline shows there";
}

// A still outline repainted again and again (from its second repaint on, from the band it
// keeps) looks as its first repaint drew it, over the painting as it was.
TEST_F(CursorUpdate, AStillOutlineRepaintsAsItWasFirstDrawn) {
  const FPoint at{200.0f, 150.0f};
  UseTool(kToolOilPaint)->SetSize(0.5f);
  manager->SetCursorStyle(1);
  backdrop->Invalidate(0);
  ASSERT_EQ(backdrop->RenderInvalidArea(), 0u);
  const std::vector<uint32_t> plain = WindowBox(backdrop, view, at, 40);
  PointerAtView(at);
  manager->UpdateCursor(view, nullptr, 1);
  ASSERT_EQ(manager->GetCurrentCursor(), cursor_id::kOutline);
  const std::vector<uint32_t> shown = WindowBox(backdrop, view, at, 40);
  ASSERT_NE(shown, plain);
  for (int repaint = 0; repaint < 3; ++repaint) {
    SCOPED_TRACE(repaint);
    backdrop->Invalidate(0);
    backdrop->Update();
    EXPECT_EQ(WindowBox(backdrop, view, at, 40), shown);
  }
}

TEST_F(CursorUpdate, WithoutAMainWindowNothingHappens) {
  manager->SetCursorStyle(2);
  SetMainWindow(nullptr);
  manager->UpdateCursor(view, nullptr, 1);
  EXPECT_EQ(manager->GetCurrentCursor(), cursor_id::kNone);
  SetMainWindow(window);
}

}  // namespace
}  // namespace cursortest
