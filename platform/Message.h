#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace plat {

// 0 addresses the thread rather than a window.
using WindowId = uint64_t;

// Data a message carries beyond its two numbers (dropped file lists, gesture records ...).
struct Payload {
  virtual ~Payload() = default;
};

struct Message {
  WindowId window = 0;
  uint32_t id = 0;
  uint64_t w = 0;
  int64_t l = 0;
  std::shared_ptr<Payload> payload;
};

// Message ids the framework relies on; backends translate native events into these.
namespace msg {
constexpr uint32_t Null = 0x00;  // does nothing: wakes the loop for news it reads elsewhere
constexpr uint32_t Destroy = 0x02;
constexpr uint32_t Size = 0x05;
constexpr uint32_t Paint = 0x0F;
constexpr uint32_t Close = 0x10;
constexpr uint32_t Quit = 0x12;
constexpr uint32_t EraseBackground = 0x14;
constexpr uint32_t QueryEndSession = 0x11;
constexpr uint32_t EndSession = 0x16;
constexpr uint32_t SettingChange = 0x1A;  // payload: SettingName
constexpr uint32_t ActivateApp = 0x1C;    // w: 1 when the program becomes active
constexpr uint32_t SetCursor = 0x20;
constexpr uint32_t GetMinMaxInfo = 0x24;
constexpr uint32_t DisplayChange = 0x7E;
constexpr uint32_t NcDestroy = 0x82;
constexpr uint32_t NcActivate = 0x86;  // w: activating; l: the window on the other side, or 0
constexpr uint32_t KeyFirst = 0x100;
constexpr uint32_t KeyDown = 0x100;  // w: virtual key
constexpr uint32_t KeyUp = 0x101;
constexpr uint32_t Char = 0x102;        // w: one UTF-16 code unit
constexpr uint32_t SysKeyDown = 0x104;  // keys while Alt is down
constexpr uint32_t SysKeyUp = 0x105;
constexpr uint32_t SysChar = 0x106;
constexpr uint32_t KeyLast = 0x109;
constexpr uint32_t Command = 0x111;
constexpr uint32_t Timer = 0x113;
constexpr uint32_t HScroll = 0x114;  // w: 1 towards the right, 0 towards the left
constexpr uint32_t VScroll = 0x115;  // w: 1 downwards, 0 upwards
constexpr uint32_t MenuChar = 0x120;
constexpr uint32_t UninitMenuPopup = 0x125;
// Mouse messages: l is the client point (PackPoint), w's low word the key flags; the wheel's
// l is a screen point and w's high word the signed delta (PackWheel).
constexpr uint32_t MouseFirst = 0x200;
constexpr uint32_t MouseMove = 0x200;
constexpr uint32_t LButtonDown = 0x201;
constexpr uint32_t LButtonUp = 0x202;
constexpr uint32_t RButtonDown = 0x204;
constexpr uint32_t RButtonUp = 0x205;
constexpr uint32_t MButtonDown = 0x207;
constexpr uint32_t MButtonUp = 0x208;
constexpr uint32_t ButtonFirst = 0x201;
constexpr uint32_t ButtonLast = 0x209;
constexpr uint32_t MouseWheel = 0x20A;
constexpr uint32_t XButtonDown = 0x20B;
constexpr uint32_t XButtonUp = 0x20C;
constexpr uint32_t MouseLast = 0x20E;
constexpr uint32_t DropFiles = 0x233;  // payload: DroppedFiles
constexpr uint32_t HostLookupDone = 0x8001;
constexpr uint32_t PenDown = 0x8064;
constexpr uint32_t TickTimerId = 3876;
// Kinds a size message carries in w.
constexpr uint64_t SizeMinimized = 1;
constexpr uint64_t SizeMaximized = 2;
}  // namespace msg

// Files dropped on a window: local paths as the system gives them (UTF-8 bytes).
struct DroppedFiles : Payload {
  std::vector<std::string> paths;
};
// The name of a changed system setting.
struct SettingName : Payload {
  std::string name;
};

// Packs a client size the way size messages carry it: width low, height high.
inline int64_t PackSize(int width, int height) {
  return static_cast<int64_t>((static_cast<uint32_t>(height) & 0xFFFF) << 16 |
                              (static_cast<uint32_t>(width) & 0xFFFF));
}
inline int SizeWidth(int64_t l) { return static_cast<int>(static_cast<uint64_t>(l) & 0xFFFF); }
inline int SizeHeight(int64_t l) {
  return static_cast<int>((static_cast<uint64_t>(l) >> 16) & 0xFFFF);
}

// Signed 16-bit points as mouse messages carry them: x low, y high.
inline int64_t PackPoint(int x, int y) {
  return static_cast<int64_t>((static_cast<uint32_t>(y) & 0xFFFF) << 16 |
                              (static_cast<uint32_t>(x) & 0xFFFF));
}
inline int PointX(int64_t l) {
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint64_t>(l) & 0xFFFF));
}
inline int PointY(int64_t l) {
  return static_cast<int16_t>(static_cast<uint16_t>((static_cast<uint64_t>(l) >> 16) & 0xFFFF));
}
// A wheel message's w: the signed delta high, the key flags low.
inline uint64_t PackWheel(int delta, uint32_t keys) {
  return (static_cast<uint64_t>(static_cast<uint32_t>(delta) & 0xFFFF) << 16) | (keys & 0xFFFF);
}
inline int WheelDelta(uint64_t w) {
  return static_cast<int16_t>(static_cast<uint16_t>((w >> 16) & 0xFFFF));
}

}  // namespace plat
