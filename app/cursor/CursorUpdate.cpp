// The switch between the system, drawn and outline cursors as the pointer moves.
#include "app/cursor/CKV2CursorManager.h"
#include "app/cursor/detail/CursorImages.h"
#include "app/cursor/detail/CursorInputs.h"
#include "framework/shell/CAppBase.h"
#include "framework/shell/CWindowBase.h"
#include "framework/widgets/CBackdrop.h"
#include "platform/Backend.h"

namespace {

uint64_t CursorUpdatePtr(const void* p) { return reinterpret_cast<uint64_t>(p); }

// Hides the drawn cursor when it shows and shows the system cursor when it is hidden.
void BackToSystemCursor(CAppBase* app) {
  if (app->IsDrawnCursorVisible() != 0) app->HideDrawnCursor();
  if (app->IsCursorVisible() == 0) app->ShowCursor();
}

}  // namespace

void CKV2CursorManager::UpdateCursor(CWidget* widget, CImage* target, uint32_t redraw) {
  (void)target;  // the outline is drawn by the view's repaint, never straight into a target
  // Messages sent from here may come back into it; the nested call has nothing to add.
  static bool running = false;
  if (running) return;
  foreignKind_ = 0;
  CAppBase* app = GetApp();
  if (app == nullptr || GetMainWindow() == nullptr) return;
  running = true;
  CBackdrop* backdrop = cursor_inputs::MainBackdrop();
  // Taking the outline away leaves a record that a fresh one at the same place would equal bit
  // for bit: the next refresh would invalidate nothing and the outline would never come back.
  // The outline taken away is no outline.
  const auto eraseOutline = [this](uint32_t again) {
    record_.erase = 1;
    const gCStatus refreshed = RefreshOutline(nullptr, again);
    record_.toolId = -1;
    return refreshed;
  };

  if (widget == nullptr) {
    if (current_ == cursor_id::kOutline && eraseOutline(1) == 2) penDownAtLast_ = 0;
    current_ = cursor_id::kNone;
    BackToSystemCursor(app);
    CWidget* foreign = backdrop != nullptr ? backdrop->GetWidgetUnderPointerElsewhere() : nullptr;
    if (foreign != nullptr) {
      (void)ForwardToUINoFlag(kMsgWhichCursor, CursorUpdatePtr(foreign),
                              CursorUpdatePtr(&foreignKind_));
      // The window's next cursor request comes to ApplySystemCursor.
      if (foreignKind_ != 0) app->SetCursorShape(6);
    }
    running = false;
    return;
  }

  app->UpdateDrawnCursor();
  int32_t answer = cursor_id::kNone;
  (void)ForwardToUINoFlag(kMsgWhichCursor, CursorUpdatePtr(widget), CursorUpdatePtr(&answer));
  if (answer == cursor_id::kPassThrough) answer = cursor_id::kNone;
  if (current_ == cursor_id::kOutline && answer != cursor_id::kOutline) {
    (void)eraseOutline(redraw);
    record_.toolId = answer;
  }

  bool finish = true;  // step 8 still to run
  if (answer == cursor_id::kNone) {
    if (current_ != cursor_id::kNone && backdrop != nullptr)
      backdrop->SetCursorWidget(nullptr, IPoint{0, 0});
    if (app->IsCursorVisible() == 0) app->ShowCursor();
    current_ = cursor_id::kNone;
    penDownAtLast_ = 0;
    finish = false;
  } else if (answer == cursor_id::kOutline) {
    if (RefreshOutline(nullptr, redraw) != 2) {
      if (current_ != cursor_id::kOutline) {
        app->HideDrawnCursor();
        app->HideCursor();
      }
      if ((app->IsDrawnCursorVisible() != 0 || app->IsCursorVisible() != 0) && backdrop != nullptr)
        backdrop->HideHeldWidget();
      current_ = cursor_id::kOutline;
      finish = false;
    } else {
      // Too small to outline, or no tool: the precise cursor instead.
      if (current_ == cursor_id::kOutline) (void)eraseOutline(0);
      penDownAtLast_ = 0;
      answer = BaseCursor();
    }
  } else if (answer == cursor_id::kSystem) {
    if (current_ == cursor_id::kOutline && eraseOutline(1) == 2) penDownAtLast_ = 0;
    current_ = cursor_id::kSystem;
    uint32_t shape = 0;
    (void)ForwardToEngineNoFlag(kMsgSystemCursorShape, CursorUpdatePtr(this),
                                CursorUpdatePtr(&shape));
    BackToSystemCursor(app);
    if (app->GetCursorShape() != shape) app->SetCursorShape(shape);
  } else if (answer == cursor_id::kHidden) {
    if (backdrop != nullptr) backdrop->HideHeldWidget();
    // With a drawn cursor held (hidden), the backdrop leaves the system cursor as it is; no
    // cursor at all means that one too.
    if (app->IsCursorVisible() != 0) app->HideCursor();
    current_ = cursor_id::kHidden;
  } else {
    if (app->IsDrawnCursorVisible() == 0) app->ShowDrawnCursor();
    if (app->IsCursorVisible() != 0) app->HideCursor();
    if (answer != current_) {
      current_ = answer;
      if (backdrop != nullptr) {
        // An id without a registered picture leaves the previous drawn cursor.
        (void)backdrop->SelectCursorById(static_cast<uint32_t>(answer));
        backdrop->ShowHeldWidget();
      }
      record_.toolId = -1;
      record_.erase = 1;
    } else {
      finish = false;
    }
  }
  // The precise answer that replaced the outline (above) joins the drawn ids here.
  if (finish) {
    if (answer != cursor_id::kOutline && outlineDrawn_ != 0) (void)eraseOutline(1);
    if (answer != current_) {
      current_ = answer;
      if (backdrop != nullptr) {
        (void)backdrop->SelectCursorById(static_cast<uint32_t>(answer));
        backdrop->ShowHeldWidget();
      }
    }
  }
  running = false;
}

void CKV2CursorManager::ApplySystemCursor() {
  plat::Backend* backend = plat::ActiveBackend();
  CAppBase* app = GetApp();
  switch (foreignKind_) {
    case 3:
      if (backend != nullptr) backend->SetCursorShape(plat::CursorShape::SizeNwse);
      return;
    case 4:
      if (backend != nullptr) backend->SetCursorShape(plat::CursorShape::SizeNesw);
      return;
    case 7:
      if (backend != nullptr) backend->SetCursorShape(plat::CursorShape::Hand);
      return;
    case 5:
    case 6:
    case -1:
      if (ShowImageCursor(foreignKind_)) return;
      break;
    default:
      break;
  }
  if (app != nullptr) app->SetCursorShape(0);
}
