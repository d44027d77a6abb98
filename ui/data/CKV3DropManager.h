#pragma once
#include <cstdint>

#include "engine/backbone/uihost/CKV3UIBaseObject.h"
#include "framework/core/PointRect.h"
#include "framework/core/gCArray.h"
#include "framework/core/gCBaseObject.h"
#include "framework/core/gCStatus.h"
#include "framework/core/gCString.h"

class CWidget;
class gCFRef;

// Offered to each drop listener (a: the drop manager, b: the event, flag 1).
inline constexpr uint32_t kMsgFilesDropped = 0xFF001165u;

// One drop as the listeners see it; it lives for one offer, so listeners copy what they keep.
class CKV3DropManagerEvent : public gCBaseObject {
 public:
  virtual ~CKV3DropManagerEvent() = default;

  gCArray<gCFRef*>* paths = nullptr;  // the drop manager's
  IPoint point{};                     // the pointer on the screen at the drop
  uint32_t handled = 0;               // a listener that takes the files sets it
  CWidget* target = nullptr;          // the widget under the pointer, or null
};

// Files dropped on the program's windows or named on its command line: offered, with the
// widget under the pointer, to the registered listeners, and otherwise opened by their kind.
class CKV3DropManager : public CKV3UIBaseObject {
 public:
  CKV3DropManager();
  ~CKV3DropManager() override;

  // 6 without `names`, else 0. A name that forms no path is left out.
  gCStatus HandleDroppedFiles(gCArray<gCString>* names);
  // 6 for null; 0 when already registered; else the list's status.
  gCStatus AddListener(gCCmdTarget* listener);
  // 6 for null; else every entry goes and 0.
  gCStatus RemoveListener(gCCmdTarget* listener);
  const gCArray<gCCmdTarget*>& Listeners() const { return listeners_; }

 private:
  bool IsListening(const gCCmdTarget* listener) const;

  gCArray<gCCmdTarget*> listeners_;
};

// The widget under the screen point: in the first other window under the pointer that has one
// there, else the main window's widget under the pointer. Null when there is none.
CWidget* FindDropTarget(IPoint screenPoint);
