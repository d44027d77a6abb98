#pragma once
#include <cstdint>

#include "framework/core/gCStatus.h"

class CImageBase;

// What the reference images panel asks of one reference pane. The panel finds the references
// through the reference manager's count and index messages (0xFF0010B4, 0xFF0010B7) as opaque
// pointers; the panes themselves live in ui/floating, above this folder, which installs the
// answer from `InstallHooks()`. Before that (and in tests that install none) every reference
// reads as of no known kind and hidden, draws nothing and has no menu.
class ReferenceImagesHook {
 public:
  virtual ~ReferenceImagesHook() = default;
  // 0 an image reference, 1 a scrap, 2 a view; -1 unknown.
  virtual int32_t GetKind(void* reference) {
    (void)reference;
    return -1;
  }
  virtual bool IsShown(void* reference) {
    (void)reference;
    return false;
  }
  // Shows or hides the reference's window, redrawn; the caller announces the change.
  virtual gCStatus SetShown(void* reference, uint32_t shown) {
    (void)reference;
    (void)shown;
    return kStatusOk;
  }
  virtual void BringToFront(void* reference) { (void)reference; }
  // The reference scaled into the whole target.
  virtual gCStatus DrawInto(void* reference, CImageBase* target) {
    (void)reference;
    (void)target;
    return kStatusOk;
  }
  virtual gCStatus ShowPopupMenu(void* reference) {
    (void)reference;
    return kStatusOk;
  }
};

// Null restores the do-nothing answer.
void SetReferenceImagesHook(ReferenceImagesHook* hook);
ReferenceImagesHook& GetReferenceImagesHook();
