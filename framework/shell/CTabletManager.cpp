/*
 * Turns pen and mouse input into one sample per poll for the canvas. Open picks the source: a
 * tablet context if the driver offers one, else the main window's contact handler, else the system
 * cursor. With a context, tablet messages lead through PollPointerInput to ReadWintabPacket, which
 * scales the packet into the stored sample, and the poll then moves that to client coordinates and
 * applies the pressure curve. Two marker pressures in the stored sample, kPenNoSample and
 * kPenFlushed, send a poll back to the cursor. Support flags, the eraser end and the last wheel
 * value live in the shared PenValues, so Open has to reset the flags before it probes a device.
 */
#include "framework/shell/CTabletManager.h"

#include <cmath>
#include <new>

#include "framework/shell/CAppBase.h"
#include "framework/shell/CSyncEventHandlerRTS.h"
#include "framework/shell/CTimer.h"
#include "framework/shell/CWinWindow.h"
#include "platform/Backend.h"
#include "platform/Clock.h"

namespace {
TabletManagerFactory gTabletFactory = nullptr;

constexpr uint32_t kQueueSize = 100;
// Larger than kQueueSize, so a flush asks to drop more packets than the queue was sized for.
constexpr uint32_t kFlushCount = 120;
constexpr uint32_t kPacketWaitMs = 20;
// Lower bound of the tilt, where upright is 1.0: 0.237 of a quarter turn is about 21 degrees.
constexpr float kTabletMinTilt = 0.237f;
// Masked tool types: the identity keeps 0xFF3, an airbrush shows 0x902 under 0xF06.
constexpr uint32_t kIdentityTypeMask = 0xFF3;
// Type 0x912 masked with 0xF06 gives 0x902 and counts as an airbrush; 0x822 gives 0x802 and does
// not.
constexpr uint32_t kAirbrushMask = 0xF06;
constexpr uint32_t kAirbrush = 0x902;

// The offset from screen to the main window's client coordinates.
FPoint ScreenToClientOffset() {
  // Maps the client origin (0, 0) to the screen and negates it: a client area at screen (300, 200)
  // gives (-300, -200). Without a main window the offset is zero.
  IPoint origin;
  if (CWindowBase* main = GetMainWindow()) main->ClientToScreen(origin);
  return FPoint{-static_cast<float>(origin.x), -static_cast<float>(origin.y)};
}

plat::WindowId MainHandle() {
  auto* window = dynamic_cast<CWinWindow*>(GetMainWindow());
  return window != nullptr ? window->GetHandle() : 0;
}

// A divided axis whose range is empty reads as full scale rather than as no number.
float AxisFraction(float value, float minimum, float range) {
  // The negated test also catches a negative or NaN range, so the division below runs on a
  // positive range.
  if (!(range > 0.0f)) return value > minimum ? 1.0f : 0.0f;
  return (value - minimum) / range;
}
}  // namespace

void SetTabletManagerFactory(TabletManagerFactory factory) { gTabletFactory = factory; }
TabletManagerFactory GetTabletManagerFactory() { return gTabletFactory; }

CTabletManager* NewTabletManager() { return new CTabletManager(); }

CTabletManager::CTabletManager() : device_(plat::ActivePenDevice()) {
  PenProcessValues& values = PenValues();
  values.orientationSupported = values.twistSupported = values.tangentSupported = 0;
}

FPoint CTabletManager::CursorPosition() {
  int x = 0, y = 0;
  plat::Backend* backend = plat::ActiveBackend();
  if (backend == nullptr || !backend->GetPointerPosition(x, y)) x = y = 0;
  return FPoint{static_cast<float>(x), static_cast<float>(y)};
}

// The stored pointer is compared with a fresh lookup before anyone dereferences it, because the
// window may have freed the attachment since Open. Go through this method or Handler rather than
// stylus_.
StylusAttachment* CTabletManager::Stylus() const {
  // The attachment is the main window's and goes with it; the manager outlives the window.
  if (stylus_ == nullptr || FindStylusAttachment(GetMainWindow()) != stylus_) return nullptr;
  return stylus_;
}

CSyncEventHandlerRTS* CTabletManager::Handler() const {
  StylusAttachment* stylus = Stylus();
  return stylus != nullptr ? stylus->handler : nullptr;
}

// The setting is read afresh on each call, so switching it off ends this path without another
// Open, although stylus_ stays set.
bool CTabletManager::HasWindowsPenPath() const {
  return Stylus() != nullptr && PenValues().windowsPen != 0;
}

bool CTabletManager::StylusSampleInUse() const {
  if (!HasWindowsPenPath()) return false;
  // The contact handler hears only touches here, never the mouse: between contacts its sample
  // is stale, so the mouse speaks for the pointer.
  return Handler() == nullptr || Handler()->HasActiveContact();
}

// Zeroing the context makes a second call harmless; Open and Close both come through here.
void CTabletManager::CloseContext() {
  if (context_ != 0 && device_ != nullptr) device_->CloseContext(context_);
  context_ = 0;
}

// Status 2 from either opener means that path is unavailable and the search goes on; 0 from
// OpenWintab ends it, so the contact handler is not taken up beside a tablet. Another status goes
// back to the caller. Finding neither path still returns 0, and polls then follow the cursor.
gCStatus CTabletManager::Open() {
  if (GetMainWindow() == nullptr) return 0;
  // Must come before OpenWintab, which replaces device_: the context has to be closed on the
  // device that opened it.
  CloseContext();
  PenProcessValues& values = PenValues();
  values.orientationSupported = values.twistSupported = values.tangentSupported = 0;
  azimuthResolution_ = altitudeResolution_ = 1.0f;
  cursor_ = 0;
  // No unsigned cursor number equals -1, so the first packet makes TakeCursor read the button and
  // pressure data.
  previousCursor_ = -1;
  pressureButton_ = 0;
  pressureMinimum_ = pressureRange_ = 0.0f;
  pressMark_ = aboveMark_ = 0.0f;
  identity_ = 0;
  stylus_ = nullptr;
  if (values.wintab != 0) {
    const gCStatus r = OpenWintab();
    if (r == 0) return 0;
    if (r != 2) return r;
  }
  if (values.windowsPen != 0) {
    const gCStatus r = OpenStylus();
    if (r != 0 && r != 2) return r;
  }
  return 0;
}

gCStatus CTabletManager::OpenWintab() {
  device_ = plat::ActivePenDevice();
  if (device_ == nullptr || !device_->Present() || GetMainWindow() == nullptr) return 2;
  plat::PenAxes axes;
  if (!device_->Axes(axes)) return 2;
  PenProcessValues& values = PenValues();
  // Both resolutions become divisors in ReadWintabPacket, so a zero in either leaves orientation
  // off. Twist is considered only together with orientation.
  if (axes.orientationPresent && axes.azimuth.resolution != 0.0f &&
      axes.altitude.resolution != 0.0f) {
    values.orientationSupported = 1;
    azimuthResolution_ = axes.azimuth.resolution;
    altitudeResolution_ = axes.altitude.resolution;
    twistResolution_ = axes.twist.resolution;
    values.twistSupported = twistResolution_ > 0.0f ? 1 : 0;
  }
  values.tangentSupported = axes.tangentPresent ? 1 : 0;
  context_ = device_->OpenContext(MainHandle());
  // The virtual screen is the primary monitor's area here.
  plat::Rect monitor, work;
  plat::Backend* backend = plat::ActiveBackend();
  if (backend == nullptr || !backend->GetMonitorAreas(0, monitor, work)) monitor = plat::Rect{};
  xOffset_ = monitor.x;
  yOffset_ = monitor.y;
  const float xMax = static_cast<float>(axes.x.maximum);
  const float yMax = std::fabs(static_cast<float>(axes.y.maximum));
  // Pixels per tablet unit: a 1920 pixel wide monitor and an x maximum of 15000 give 0.128, so
  // packet x 7500 lands at 960 plus the monitor's left edge. An axis without a positive maximum
  // keeps scale 1.
  xScale_ = xMax > 0.0f ? static_cast<float>(monitor.width) / xMax : 1.0f;
  yScale_ = yMax > 0.0f ? static_cast<float>(std::abs(monitor.height)) / yMax : 1.0f;
  if (context_ != 0) device_->SetQueueSize(context_, kQueueSize);
  strokeActive_ = waitForPacket_ = 0;
  return 0;
}

// Takes up an attachment the window already has and enables its handler; it does not create one.
gCStatus CTabletManager::OpenStylus() {
  CWindowBase* main = GetMainWindow();
  if (main == nullptr) return 2;
  if (StylusAttachment* attachment = FindStylusAttachment(main)) {
    stylus_ = attachment;
    if (attachment->handler != nullptr) attachment->handler->SetEnabled(1);
    return 0;
  }
  return 2;  // no ink collector on this platform
}

void CTabletManager::Close() { CloseContext(); }

// Tries the contact handler while a contact is active, then the cursor if no context is open, then
// the latest tablet packet. A result of 1 leaves x and y in screen pixels, while a packet sample
// is converted to client pixels.
uint32_t CTabletManager::PollPointerInput(PenState& out) {
  PenProcessValues& values = PenValues();
  const float p = PressureCurveParameter(values.curveBias, values.curveShape);
  out.state = 0;
  out.button = 0;
  if (StylusSampleInUse()) {
    values.eraserEnd = 0;
    if (CSyncEventHandlerRTS* handler = Handler()) handler->GetSample(out, values.eraserEnd);
    out.pressure = PressureResponse(out.pressure, p);
    out.state = 1;
    return 0;
  }
  if (context_ == 0) {
    values.eraserEnd = 0;
    const FPoint cursor = CursorPosition();
    out.x = cursor.x;
    out.y = cursor.y;
    out.pressure = p;
    return 1;
  }
  plat::Backend* backend = plat::ActiveBackend();
  plat::Message m;
  // At the start of a stroke, gives the driver up to kPacketWaitMs to deliver a packet. The peek
  // leaves the message queued for the drain below, and clearing the flag limits this to one wait
  // per request.
  if (waitForPacket_ != 0 && backend != nullptr) {
    CTimer timer;
    timer.Start();
    while (!backend->PeekMessage(m, 0, plat::msg::TabletPacket, plat::msg::TabletPacket, false) &&
           timer.ElapsedMilliseconds() < kPacketWaitMs) {
      plat::YieldThread();
    }
    waitForPacket_ = 0;
  }
  // Empties the queue but reads only the newest packet: with serials 7, 8 and 9 waiting, 9 becomes
  // the sample.
  bool any = false;
  plat::Message last;
  while (backend != nullptr &&
         backend->PeekMessage(m, 0, plat::msg::TabletPacket, plat::msg::TabletPacket, true)) {
    last = m;
    any = true;
  }
  if (any) ReadWintabPacket(static_cast<uint32_t>(last.w), static_cast<uint64_t>(last.l));
  if (sample_.pressure == kPenNoSample) {
    values.eraserEnd = 0;
    const FPoint cursor = CursorPosition();
    out.x = cursor.x;
    out.y = cursor.y;
    out.tilt = 1.0f;
    out.azimuth = 0.0f;
    out.twist = 0.0f;
    out.tangentPressure = 1.0f;
    out.pressure = p;
    return 1;
  }
  // After a flush or a proximity change, one poll takes the cursor's position but keeps the last
  // tilt, azimuth, twist and wheel. The marker then becomes kPenNoSample, so a further poll
  // without a packet gets plain defaults.
  if (sample_.pressure == kPenFlushed) {
    const FPoint cursor = CursorPosition();
    out.x = cursor.x;
    out.y = cursor.y;
    out.pressure = p;
    sample_.pressure = kPenNoSample;
    out.tilt = sample_.tilt;
    out.azimuth = sample_.azimuth;
    out.twist = sample_.twist;
    out.tangentPressure = sample_.tangentPressure;
    return 1;
  }
  out = sample_;
  const FPoint offset = ScreenToClientOffset();
  // Positions scaled from packets move one pixel up and left; those taken from the cursor do not.
  // With the client area at screen x 300, a packet at 960 gives 960 - 300 - 1 = 659.
  const float shift = values.cursorPosition == 0 ? -1.0f : 0.0f;
  out.x += offset.x + shift;
  out.y += offset.y + shift;
  // The curve is applied to the copy; sample_ keeps the raw fraction, so repeated polls of one
  // packet do not compound it.
  out.pressure = PressureResponse(sample_.pressure, p);
  out.state = 1;
  return 0;
}

// A failed read leaves the previous sample standing.
void CTabletManager::ReadWintabPacket(uint32_t serial, uint64_t context) {
  if (context_ == 0 || device_ == nullptr) return;
  plat::PenPacket packet;
  if (!device_->ReadPacket(context, serial, packet)) return;
  PenProcessValues& values = PenValues();
  values.eraserEnd = (packet.status & plat::kPenStatusInvert) != 0 ? 1 : 0;
  if (values.cursorPosition == 0) {
    sample_.x = static_cast<float>(packet.x) * xScale_ + static_cast<float>(xOffset_);
    sample_.y = static_cast<float>(packet.y) * yScale_ + static_cast<float>(yOffset_);
  } else {
    const FPoint cursor = CursorPosition();
    sample_.x = cursor.x;
    sample_.y = cursor.y;
  }
  // Must precede the pressure code: a changed cursor replaces the press button, the press mark and
  // the pressure range used below.
  TakeCursor(packet.cursor);
  const float normal = static_cast<float>(packet.normalPressure);
  // With the press button up, pressure is a fraction of the whole axis; with it down, of the part
  // above the press mark. For an axis of 0 to 1023 and a mark of 100, a reading of 561 gives 0.548
  // up and 461 / 923 = 0.499 down. Outside a stroke these become kPenFlushed and 0. The test
  // against 32 keeps the shift within the width of the mask.
  if (pressureButton_ >= 32 || (packet.buttons & (1u << pressureButton_)) == 0) {
    sample_.pressure =
        strokeActive_ != 0 ? AxisFraction(normal, pressureMinimum_, pressureRange_) : kPenFlushed;
  } else {
    sample_.pressure = strokeActive_ != 0 ? AxisFraction(normal, pressMark_, aboveMark_) : 0.0f;
  }
  // Every button but the one that presses is a barrel button.
  const uint32_t press = pressureButton_ < 32 ? 1u << pressureButton_ : 0u;
  sample_.button = (packet.buttons & ~press) != 0 ? 1u : 0u;
  if (values.orientationSupported == 0) {
    sample_.tilt = 1.0f;
    sample_.azimuth = 0.0f;
  } else {
    // A quarter turn (upright) gives 1.0.
    sample_.tilt =
        std::max(kTabletMinTilt, static_cast<float>(packet.altitude) / altitudeResolution_ * 4.0f);
    // A fraction of a full turn: 900 at resolution 3600 gives 0.25.
    sample_.azimuth = static_cast<float>(packet.azimuth) / azimuthResolution_;
    sample_.twist =
        values.twistSupported != 0 ? static_cast<float>(packet.twist) / twistResolution_ : 0.0f;
  }
  // The tool type comes from identity_, which OnWintabProximity sets, so the wheel counts only
  // after a proximity has named an airbrush.
  if (values.tangentSupported != 0 &&
      (static_cast<uint32_t>(identity_) & kAirbrushMask) == kAirbrush) {
    float value =
        AxisFraction(static_cast<float>(packet.tangentPressure), tangentMinimum_, tangentRange_);
    // Some wheels read 0 while they stand still.
    if (value == 0.0f) value = values.lastWheel;
    sample_.tangentPressure = value;
    // The application hears changes only: from a last value of 0, readings 0.4, 0.4, 0, 0.6 report
    // 0.4 and then 0.6.
    if (value != values.lastWheel) {
      values.lastWheel = value;
      if (CAppBase* app = GetApp()) app->OnPenWheelValue(value);
    }
  } else {
    sample_.tangentPressure = 1.0f;
  }
}

void CTabletManager::TakeCursor(uint32_t cursor) {
  cursor_ = cursor;
  if (static_cast<int64_t>(cursor_) != previousCursor_) {
    OnWintabInfoChange();
    previousCursor_ = cursor_;
  }
}

void CTabletManager::OnWintabInfoChange() {
  if (context_ == 0 || device_ == nullptr) return;
  plat::PenCursorInfo info;
  // 0xFF stands for no press button; it fails the below-32 test in ReadWintabPacket.
  if (!device_->CursorInfo(cursor_, info)) info.pressureButton = 0xFF;
  pressureButton_ = info.pressureButton;
  // Translates the button through the cursor's map, bounded by both the reported size and the
  // array: button 0 with a map starting 1, 0 becomes button 1.
  if (pressureButton_ < info.buttonMapSize && pressureButton_ < sizeof(info.buttonMap)) {
    pressureButton_ = info.buttonMap[pressureButton_];
  }
  plat::PenAxes axes;
  if (!device_->Axes(axes)) return;
  pressureMinimum_ = static_cast<float>(axes.pressure.minimum);
  pressureRange_ = static_cast<float>(axes.pressure.maximum) - pressureMinimum_;
  pressMark_ = static_cast<float>(info.pressMark);
  aboveMark_ = static_cast<float>(axes.pressure.maximum) - pressMark_;
  tangentMinimum_ = static_cast<float>(axes.tangent.minimum);
  tangentRange_ = static_cast<float>(axes.tangent.maximum) - tangentMinimum_;
}

// Leaving proximity sets the identity to 0 without telling the application, so the same tool is
// announced again when it returns. Physical id 5 with type 0x912 gives 0x0000000500000912.
void CTabletManager::OnWintabProximity(uint32_t entering) {
  sample_.pressure = kPenFlushed;
  uint32_t type = 0, physicalId = 0;
  plat::PenCursorInfo info;
  if (entering != 0 && device_ != nullptr && device_->CursorInfo(cursor_, info)) {
    type = info.type;
    physicalId = info.physicalId;
  }
  const uint64_t identity = (static_cast<uint64_t>(physicalId) << 32) | (type & kIdentityTypeMask);
  if (identity == identity_) return;
  identity_ = identity;
  if (type != 0 && physicalId != 0) {
    if (CAppBase* app = GetApp()) app->OnStylusChanged(identity);
  }
}

void CTabletManager::OnActivate(uint32_t activating, uint64_t) {
  if (context_ == 0 || device_ == nullptr) return;
  if (HasWindowsPenPath() && activating != 0) return;
  device_->Enable(context_, activating != 0);
  if (activating != 0) {
    device_->Overlap(context_);
    device_->SetQueueSize(context_, kQueueSize);
  }
}

// Ends the stroke state and discards queued input: tablet packets when a context is open, or one
// left button press of the main window on the contact handler's path.
void CTabletManager::FlushInput() {
  sample_.pressure = kPenFlushed;
  strokeActive_ = waitForPacket_ = 0;
  if (!HasWindowsPenPath()) {
    if (context_ != 0 && device_ != nullptr) device_->DropPackets(context_, kFlushCount);
    return;
  }
  PenValues().eraserEnd = 0;
  plat::Message m;
  const plat::WindowId main = MainHandle();
  if (plat::Backend* backend = plat::ActiveBackend(); backend != nullptr && main != 0) {
    backend->PeekMessage(m, main, plat::msg::LButtonDown, plat::msg::LButtonDown, true);
  }
}

gCStatus CTabletManager::ProcessPending() {
  if (CSyncEventHandlerRTS* handler = Handler()) handler->DiscardPendingStrokes();
  plat::Message m;
  if (plat::Backend* backend = plat::ActiveBackend()) {
    // Window 0 puts no window filter on the search, and one call removes at most one message.
    backend->PeekMessage(m, 0, plat::msg::PenDown, plat::msg::PenDown, true);
  }
  return 0;
}

void CTabletManager::Update() {
  if (CSyncEventHandlerRTS* handler = Handler()) handler->DeliverEvent();
}

uint32_t CTabletManager::IsPenDown() {
  if (StylusSampleInUse() && Handler() != nullptr) {
    return Handler()->IsPenDown();
  }
  CAppBase* app = GetApp();
  return app != nullptr ? app->IsPrimaryButtonDown() : 0;
}

// Asking the handler whether the pen is down can itself end the pen, as a queued mouse release is
// handled first. A sample at client x 12.5 in a window at 300 gives 13 + 300 = 313. A pen on a
// tablet context is answered from the system pointer.
void CTabletManager::GetPenPosition(IPoint& out) {
  CSyncEventHandlerRTS* handler = Handler();
  if (PenValues().windowsPen != 0 && handler != nullptr && handler->IsPenDown() != 0) {
    PenState sample;
    uint32_t eraser = 0;
    handler->GetSample(sample, eraser);
    IPoint origin;
    if (CWindowBase* main = GetMainWindow()) main->ClientToScreen(origin);
    out = IPoint{RoundHalfAway(sample.x) + origin.x, RoundHalfAway(sample.y) + origin.y};
    return;
  }
  int x = 0, y = 0;
  plat::Backend* backend = plat::ActiveBackend();
  if (backend == nullptr || !backend->GetPointerPosition(x, y)) x = y = 0;
  out = IPoint{x, y};
}
