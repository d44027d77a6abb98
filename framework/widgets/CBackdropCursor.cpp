#include "framework/shell/CAppBase.h"
#include "framework/widgets/CBackdrop.h"

// A drawn cursor is a widget that follows the pointer in place of the system cursor. It is not
// one of the children: the backdrop draws it over the tree at each update.

gCStatus CBackdrop::AddCursor(CWidget* widget, IPoint hotSpot) {
  if (widget == nullptr) return kStatusBadParameter;
  // Listed cursors belong to the list: selecting another never deletes them.
  widget->SetPooled(1);
  return cursors_.Add(CursorEntry{widget, hotSpot});
}

gCStatus CBackdrop::SelectCursorByName(const gCString& name) {
  for (int32_t i = 0; i < cursors_.Count(); ++i) {
    if (cursors_[i].widget->Name() == name) return SelectCursor(i);
  }
  return kStatusBadParameter;
}

gCStatus CBackdrop::SelectCursorById(uint32_t id) {
  for (int32_t i = 0; i < cursors_.Count(); ++i) {
    if (cursors_[i].widget->GetId() == id) return SelectCursor(i);
  }
  return kStatusBadParameter;
}

gCStatus CBackdrop::SelectCursor(int32_t index) {
  if (index < 0 || index >= cursors_.Count()) return kStatusBadParameter;
  SetCursorWidget(cursors_[index].widget, cursors_[index].hotSpot);
  return kStatusOk;
}

CWidget* CBackdrop::GetCursorAt(int32_t index) const {
  return index >= 0 && index < cursors_.Count() ? cursors_[index].widget : nullptr;
}

void CBackdrop::DeleteCursorWidget() {
  if (cursor_ == nullptr) return;
  CWidget* old = cursor_;
  cursor_ = nullptr;
  old->SetParent(nullptr);
  if (old->GetPooled() == 0) delete old;
}

void CBackdrop::SetCursorWidget(CWidget* widget, IPoint hotSpot) {
  if (cursor_ != nullptr) {
    if (cursor_->IsVisible() != 0) {
      cursor_->Invalidate(0);
    } else {
      cursor_->SetVisible(1, 0);
    }
    DeleteCursorWidget();
  }
  CAppBase* app = GetApp();
  if (widget == nullptr) {
    if (app != nullptr) app->ShowCursor();
    return;
  }
  if (app != nullptr) app->HideCursor();
  cursor_ = widget;
  cursor_->SetParent(this);
  cursorHotSpot_ = hotSpot;
  cursor_->Invalidate(0);
  MoveCursorWidget();
}

void CBackdrop::MoveCursorWidget() {
  CAppBase* app = GetApp();
  if (GetWindowLink() == nullptr || cursor_ == nullptr || app == nullptr) return;
  IPoint point;
  app->GetPointerPosition(point);
  WindowToLocal(point);
  // The backdrop reports a failed move itself when it next draws.
  (void)cursor_->SetPositionPoint(PointSubtract(point, cursorHotSpot_), 1);
}

void CBackdrop::HideCursorWidget() {
  if (cursor_ != nullptr) {
    cursor_->SetVisible(0, 1);
  } else if (CAppBase* app = GetApp()) {
    app->HideCursor();
  }
}

void CBackdrop::ShowCursorWidget() {
  if (cursor_ != nullptr) {
    cursor_->SetVisible(1, 1);
  } else if (CAppBase* app = GetApp()) {
    app->ShowCursor();
  }
}

uint32_t CBackdrop::IsCursorWidgetVisible() {
  if (cursor_ != nullptr) return cursor_->IsVisible();
  CAppBase* app = GetApp();
  return app != nullptr ? app->IsCursorVisible() : 0;
}
