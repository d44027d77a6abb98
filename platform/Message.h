#pragma once
#include <cstdint>
#include <memory>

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
constexpr uint32_t Destroy = 0x02;
constexpr uint32_t Size = 0x05;
constexpr uint32_t Paint = 0x0F;
constexpr uint32_t Close = 0x10;
constexpr uint32_t Quit = 0x12;
constexpr uint32_t EraseBackground = 0x14;
constexpr uint32_t NcDestroy = 0x82;
constexpr uint32_t Timer = 0x113;
constexpr uint32_t HostLookupDone = 0x8001;
constexpr uint32_t PenDown = 0x8064;
constexpr uint32_t TickTimerId = 3876;
// Kinds a size message carries in w.
constexpr uint64_t SizeMinimized = 1;
constexpr uint64_t SizeMaximized = 2;
}  // namespace msg

// Packs a client size the way size messages carry it: width low, height high.
inline int64_t PackSize(int width, int height) {
  return static_cast<int64_t>((static_cast<uint32_t>(height) & 0xFFFF) << 16 |
                              (static_cast<uint32_t>(width) & 0xFFFF));
}
inline int SizeWidth(int64_t l) { return static_cast<int>(static_cast<uint64_t>(l) & 0xFFFF); }
inline int SizeHeight(int64_t l) {
  return static_cast<int>((static_cast<uint64_t>(l) >> 16) & 0xFFFF);
}

}  // namespace plat
