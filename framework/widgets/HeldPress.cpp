#include "framework/widgets/HeldPress.h"

#include "framework/shell/CAppBase.h"
#include "framework/shell/CWinWindow.h"
#include "framework/widgets/CBackdrop.h"
#include "framework/widgets/CLifeAnchor.h"
#include "framework/widgets/CWidgetWatch.h"
#include "platform/Backend.h"

namespace {

// Loops nest (a press inside a drag); only the outermost takes and gives back the grab.
int32_t gGrabDepth = 0;
bool gGrabbed = false;

plat::WindowId WindowOf(CWidget* widget) {
  if (widget == nullptr) return 0;
  auto* backdrop = dynamic_cast<CBackdrop*>(widget->GetBackdrop());
  if (backdrop == nullptr) return 0;
  auto* window = dynamic_cast<CWinWindow*>(backdrop->GetWindowLink());
  return window != nullptr ? window->GetHandle() : 0;
}

// What the loop put on, taken off on every way out.
class HeldEntries {
 public:
  // The stack entry is taken while the widget lives: a freed widget is never converted.
  HeldEntries(CWidget* widget, HeldPressEntry entry) : entry_(entry), modalEntry_(widget) {
    switch (entry_) {
      case HeldPressEntry::kNone:
        break;
      case HeldPressEntry::kCapture:
      case HeldPressEntry::kEditCapture:
        depth_ = CBackdrop::GetCaptureDepth();
        pushed_ = (entry_ == HeldPressEntry::kCapture ? CBackdrop::PushCapture(widget)
                                                      : CBackdrop::PushEditCapture(widget)) == 0;
        break;
      case HeldPressEntry::kModal:
      case HeldPressEntry::kModalKeepHeartbeat:
        // As CBackdrop::PushModalWidget does: the stack is one for every backdrop.
        depth_ = ModalWidgets().Count();
        if (widget != nullptr) {
          widget->SetModalHeartbeat(entry_ == HeldPressEntry::kModalKeepHeartbeat ? 1 : 0);
          pushed_ = ModalWidgets().Add(widget) == 0;
        }
        break;
    }
    ++gGrabDepth;
    if (gGrabDepth == 1) {
      const plat::WindowId window = WindowOf(widget);
      plat::Backend* backend = plat::ActiveBackend();
      gGrabbed = window != 0 && backend != nullptr && backend->CapturePointer(window);
    }
  }
  ~HeldEntries() {
    if (--gGrabDepth == 0 && gGrabbed) {
      gGrabbed = false;
      if (plat::Backend* backend = plat::ActiveBackend()) backend->ReleasePointer();
    }
    if (!pushed_) return;
    if (entry_ == HeldPressEntry::kCapture || entry_ == HeldPressEntry::kEditCapture) {
      CBackdrop::PopCaptureTo(depth_);
      return;
    }
    // A destroyed widget has left the modal stack already.
    gCArray<gCCmdTarget*>& modal = ModalWidgets();
    if (modal.Count() > depth_ && modal[depth_] == modalEntry_) modal.RemoveAt(depth_);
  }
  HeldEntries(const HeldEntries&) = delete;
  HeldEntries& operator=(const HeldEntries&) = delete;

 private:
  HeldPressEntry entry_;
  const gCCmdTarget* modalEntry_;
  int32_t depth_ = 0;
  bool pushed_ = false;
};

}  // namespace

HeldPressEnd RunHeldPress(const HeldPress& press) {
  CAppBase* app = GetApp();
  if (app == nullptr) return HeldPressEnd::kReleased;
  const CWidgetWatch watch(press.widget);
  const CLifeToken owner(press.owner);
  const HeldEntries entries(press.widget, press.entry);
  const bool watching = press.widget != nullptr;
  while ((press.secondary ? app->IsSecondaryDown() : app->IsPrimaryDown()) != 0) {
    if (app->IsQuitting() != 0) return HeldPressEnd::kQuit;
    (void)app->TickOnce();  // a failed tick is the application's to report; the wait goes on
    if ((watching && !watch.Alive()) || !owner.Alive()) return HeldPressEnd::kGone;
    if (app->IsQuitting() != 0) return HeldPressEnd::kQuit;
    if (press.step != nullptr && !press.step(press.context)) return HeldPressEnd::kStopped;
  }
  return HeldPressEnd::kReleased;
}
