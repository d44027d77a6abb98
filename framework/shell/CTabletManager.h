#pragma once
#include "framework/core/PointRect.h"
#include "framework/core/gCBaseObject.h"
#include "framework/core/gCStatus.h"
#include "framework/shell/PenState.h"
#include "platform/PenDevice.h"

struct StylusAttachment;
class CSyncEventHandlerRTS;

// What the run loop and the crash hook need of pen input, and the one source of pen samples for
// the canvas. It opens, in this order of preference, the tablet context of the platform's pen
// device, the main window's contact handler, or nothing (the mouse). Without a maker installed
// the program runs on the mouse alone and the application has no tablet manager.
class CTabletManager : public gCBaseObject {
 public:
  CTabletManager();
  virtual ~CTabletManager() = default;
  // kStatusOk when a pen path opened or when nothing is available.
  virtual gCStatus Open();
  // Releases the tablet drivers; the crash hook calls it first of all.
  virtual void Close();
  // Once per tick: delivers one queued stylus event.
  virtual void Update();
  // Drops pending strokes and one queued pen notification.
  virtual gCStatus ProcessPending();
  // Whether the pen is down; without a pen, the primary mouse button.
  virtual uint32_t IsPenDown();
  // The pen's position in whole screen pixels; without a pen, the system pointer's.
  virtual void GetPenPosition(IPoint& out);

  // The current sample; the caller fills in its defaults first. 0 for a pen sample, 1 for a
  // mouse one.
  uint32_t PollPointerInput(PenState& out);
  void FlushInput();
  void ReadWintabPacket(uint32_t serial, uint64_t context);
  void OnWintabProximity(uint32_t entering);
  void OnWintabInfoChange();
  void OnActivate(uint32_t activating, uint64_t otherWindow);
  // The cursor of the tool a packet or a proximity names; a new one reads its buttons and the
  // pressure axis afresh.
  void TakeCursor(uint32_t cursor);
  // Whether samples come from the main window's contact handler.
  bool HasWindowsPenPath() const;
  // The contact handler's sample stands for the pen only while one of its contacts is down.
  bool StylusSampleInUse() const;
  // Recorded only: this platform has no input-scope service to tell.
  void SetNumericInputScope(uint32_t flag) { numericInput_ = flag; }
  uint32_t GetNumericInputScope() const { return numericInput_; }
  // The same for the pen's text input, while a rich-text widget holds the focus.
  void SetTextInputScope(uint32_t flag) { textInput_ = flag != 0 ? 1 : 0; }
  uint32_t GetTextInputScope() const { return textInput_; }

  // The canvas starts a stroke: packets give pressures, and the next poll waits for one.
  void SetStrokeActive(uint32_t flag) { strokeActive_ = flag; }
  void SetWaitForPacket(uint32_t flag) { waitForPacket_ = flag; }
  uint64_t GetContext() const { return context_; }
  uint64_t GetStylusIdentity() const { return identity_; }
  const PenState& GetWintabSample() const { return sample_; }
  StylusAttachment* GetStylusAttachment() const { return Stylus(); }

 private:
  // kStatusOk, kStatusHandled (no main window, setting off or no tablet) or kStatusNoMemory.
  gCStatus OpenWintab();
  gCStatus OpenStylus();
  void CloseContext();
  // The main window's contact handler while that window lives; null otherwise.
  StylusAttachment* Stylus() const;
  CSyncEventHandlerRTS* Handler() const;
  // The system cursor in screen pixels.
  static FPoint CursorPosition();

  plat::PenDevice* device_ = nullptr;
  uint64_t context_ = 0;
  StylusAttachment* stylus_ = nullptr;
  float xScale_ = 1.0f, yScale_ = 1.0f;
  PenState sample_{0.0f, 0.0f, kPenNoSample, 1.0f, 0.0f, 0, 0.0f, 1.0f};
  int32_t xOffset_ = 0, yOffset_ = 0;
  uint32_t strokeActive_ = 0;
  uint32_t numericInput_ = 0;
  uint32_t textInput_ = 0;
  float altitudeResolution_ = 1.0f, azimuthResolution_ = 1.0f, twistResolution_ = 0.0f;
  uint32_t cursor_ = 0;
  int64_t previousCursor_ = -1;
  uint8_t pressureButton_ = 0;
  float pressMark_ = 0.0f, aboveMark_ = 0.0f;
  float pressureMinimum_ = 0.0f, pressureRange_ = 0.0f;
  float tangentMinimum_ = 0.0f, tangentRange_ = 0.0f;
  uint32_t waitForPacket_ = 0;
  uint64_t identity_ = 0;
};

// Null when memory runs out.
using TabletManagerFactory = CTabletManager* (*)();
void SetTabletManagerFactory(TabletManagerFactory factory);
TabletManagerFactory GetTabletManagerFactory();
// The maker the program installs: a tablet manager over the active pen device.
CTabletManager* NewTabletManager();
