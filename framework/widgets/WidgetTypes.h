#pragma once
#include <cstdint>

#include "framework/core/PointRect.h"
#include "framework/core/gCStatus.h"

class CImage;
class CWidget;
struct BlendContext;
struct GestureRecord;

// Four-character codes as the resource file stores them: 'wdgt' is the u32 0x77646774.
constexpr uint32_t WidgetTag(const char (&code)[5]) {
  return static_cast<uint32_t>(static_cast<uint8_t>(code[0])) << 24 |
         static_cast<uint32_t>(static_cast<uint8_t>(code[1])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(code[2])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(code[3]));
}

// A widget's kind code.
using WidgetTypeTag = uint32_t;
inline constexpr WidgetTypeTag kWidgetTypeTag = WidgetTag("wdgt");
inline constexpr WidgetTypeTag kBackdropTypeTag = WidgetTag("bkdp");
inline constexpr WidgetTypeTag kCoWidgetTypeTag = WidgetTag("cowg");
inline constexpr WidgetTypeTag kImWidgetTypeTag = WidgetTag("imwg");

// An effect's kind code.
using WidgetEffectTypeTag = uint32_t;
inline constexpr WidgetEffectTypeTag kWidgetEffectTypeTag = WidgetTag("wgfx");

// The three effect lists of a widget, in drawing order around its content and children.
enum class WidgetEffectList : uint32_t {
  kBehind = 0,   // before the content
  kContent = 1,  // over the content, under the children
  kFront = 2,    // over the children
};
inline constexpr uint32_t kWidgetEffectLists = 3;
inline constexpr uint32_t kWidgetEffectsPerList = 4;

// Which deliveries a widget takes.
using WidgetEventMask = uint32_t;
namespace widget_event {
inline constexpr WidgetEventMask kKeys = 0x1;
inline constexpr WidgetEventMask kTimer = 0x2;
inline constexpr WidgetEventMask kHeartbeat = 0x4;
inline constexpr WidgetEventMask kMouseMove = 0x8;
inline constexpr WidgetEventMask kLeftButton = 0x10;
inline constexpr WidgetEventMask kMiddleButton = 0x20;
inline constexpr WidgetEventMask kRightButton = 0x40;
inline constexpr WidgetEventMask kBroadcast = 0x80;
inline constexpr WidgetEventMask kWheel = 0x100;
inline constexpr WidgetEventMask kHover = 0x200;
// What an any-mouse callback asks for: moves, all three buttons and the wheel.
inline constexpr WidgetEventMask kAnyMouse = 0x178;
inline constexpr WidgetEventMask kDefault = kBroadcast;
}  // namespace widget_event

// The sixteen callback kinds, one (function, context) pair each.
enum class WidgetCallbackKind : uint32_t {
  kKeyDown = 0,
  kKeyUp = 1,
  kTimer = 2,
  kHeartbeat = 3,
  kMouseMove = 4,
  kLeftDown = 5,
  kLeftUp = 6,
  kMiddleDown = 7,
  kMiddleUp = 8,
  kRightDown = 9,
  kRightUp = 10,
  kMessage = 11,
  kDraw = 12,
  kWheel = 13,
  kHover = 14,
  kAnyMouse = 15,
};
inline constexpr uint32_t kWidgetCallbackKinds = 16;

// Callback signatures by kind. `handledBy` starts null; a callback claims the event by storing
// a widget in it. Points are in the widget's local frame. A non-zero result stops the delivery.
using WidgetKeyCallback = gCStatus (*)(void* context, CWidget* widget, CWidget*& handledBy,
                                       uint32_t value);
using WidgetHeartbeatCallback = gCStatus (*)(void* context, CWidget* widget);
using WidgetPointerCallback = gCStatus (*)(void* context, CWidget* widget, CWidget*& handledBy,
                                           IPoint point);
using WidgetMessageCallback = uint32_t (*)(void* context, CWidget* widget, uint32_t message,
                                           uint64_t param, uint64_t value);
// `blend` is the drawing pass's blend context: plain-over blends go through it.
using WidgetDrawCallback = gCStatus (*)(void* context, CWidget* widget, const IRect& clip,
                                        CImage* target, uint32_t opacity, BlendContext& blend);
using WidgetWheelCallback = gCStatus (*)(void* context, CWidget* widget, CWidget*& handledBy,
                                         IPoint point, IPoint wheel);
using WidgetHoverCallback = gCStatus (*)(void* context, CWidget* widget, CWidget*& handledBy,
                                         IPoint point, const GestureRecord* extra,
                                         uint32_t leaving);
// phase 0 press, 1 move, 2 release.
using WidgetAnyMouseCallback = gCStatus (*)(void* context, CWidget* widget, CWidget*& handledBy,
                                            IPoint point, uint32_t phase);

// The stored form of any of them; GetCallback answers it, and the caller casts it back to the
// kind's signature.
using WidgetCallbackFunction = void (*)();
struct WidgetEventCallback {
  WidgetCallbackFunction function = nullptr;
  void* context = nullptr;
};

// Where the content bounds lie in the parent and how large they are. Flags are 0 or 1.
struct WidgetLayout {
  float x = 0.0f;
  float y = 0.0f;
  uint32_t relativeX = 0;
  uint32_t relativeY = 0;
  uint32_t xFromRight = 0;
  uint32_t yFromBottom = 0;
  float width = 0.0f;
  float height = 0.0f;
  uint32_t relativeWidth = 0;
  uint32_t relativeHeight = 0;
  uint32_t insetWidth = 0;
  uint32_t insetHeight = 0;
  uint32_t growLeft = 0;
  uint32_t growUp = 0;
  uint32_t centreX = 0;
  uint32_t centreY = 0;
};
