#pragma once
#include "framework/core/PointRect.h"
#include "framework/core/gCBaseObject.h"
#include "framework/core/gCStatus.h"

// What the run loop and the crash hook need of pen input. Without a maker installed the program
// runs on the mouse alone and the application has no tablet manager.
class CTabletManager : public gCBaseObject {
 public:
  virtual ~CTabletManager() = default;
  virtual gCStatus Open() = 0;
  // Releases the tablet drivers; the crash hook calls it first of all.
  virtual void Close() = 0;
  // Once per tick: delivers one queued stylus event.
  virtual void Update() = 0;
  // Drops pending strokes and one queued pen notification.
  virtual gCStatus ProcessPending() = 0;
  // Whether the pen is down; without a pen, the primary mouse button.
  virtual uint32_t IsPenDown();
  // The pen's position in whole screen pixels; without a pen, the system pointer's.
  virtual void GetPenPosition(IPoint& out);
};

// Null when memory runs out.
using TabletManagerFactory = CTabletManager* (*)();
void SetTabletManagerFactory(TabletManagerFactory factory);
TabletManagerFactory GetTabletManagerFactory();
