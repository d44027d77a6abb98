#include "app/AppCursorHooks.h"

#include "framework/shell/CAppBase.h"

namespace {

class NoCursorHooks final : public AppCursorHooks {
 public:
  void UpdateCursor(CWidget*, CImage*, uint32_t) override {}
  void ApplySystemCursor() override {
    if (CAppBase* app = GetApp()) app->SetCursorShape(0);
  }
  void UpdateToolCursor(CToolBase*, const PenState&, uint32_t) override {}
  bool HasOutlinePoints() override { return false; }
  void CloseOutline() override {}
  bool IsEntryChecked(uint32_t) override { return false; }
  void SetCursorStyle(uint32_t) override {}
  void SetFadeToolCursors(uint32_t) override {}
  void SetMagnifyPreciseCursors(uint32_t) override {}
  void SetPreciseCursorOpacity(int32_t) override {}
  uint32_t CursorStyle() const override { return 1; }
  uint32_t MagnifyPreciseCursors() const override { return 0; }
  uint32_t PreciseCursorOpacity() const override { return 255; }
};

NoCursorHooks gNoCursorHooks;
// The address of a static object is a constant, so this is set before constructors in other files
// run.
AppCursorHooks* gCursorHooks = &gNoCursorHooks;

}  // namespace

AppCursorHooks* DefaultAppCursorHooks() { return &gNoCursorHooks; }

void SetAppCursorHooks(AppCursorHooks* hooks) {
  gCursorHooks = hooks != nullptr ? hooks : &gNoCursorHooks;
}

AppCursorHooks* GetAppCursorHooks() { return gCursorHooks; }
