#pragma once
#include <cstdint>

// The messages a control sends its owner (a = the control, flag 1) and those it takes.
namespace control_msg {
inline constexpr uint32_t kPress = 0xFF00103Bu;       // b: the press point, local
inline constexpr uint32_t kClick = 0xFF00103Cu;       // b: IPoint* release point, local
inline constexpr uint32_t kRightPress = 0xFF00103Du;  // b: the press point, local
inline constexpr uint32_t kRightClick = 0xFF00103Eu;  // b: IPoint* point, local
inline constexpr uint32_t kPointerEntered = 0xFF00103Fu;
inline constexpr uint32_t kPointerLeft = 0xFF001040u;
inline constexpr uint32_t kValueChanged = 0xFF001041u;  // b: float* new value
inline constexpr uint32_t kValue = 0xFF001042u;         // b: float*; flag 0 reads, else sets
inline constexpr uint32_t kDragPhase = 0xFF001043u;
inline constexpr uint32_t kPopupCommand = 0xFF001126u;  // a: menu id, b: the entry's value
inline constexpr uint32_t kSetColour = 0xFF001122u;     // b: uint32_t* 0xAARRGGBB
inline constexpr uint32_t kScrolled = 0xFF001136u;
// The owner's answer to a press that takes the press over.
inline constexpr int64_t kTakeOver = 2;
}  // namespace control_msg

// The backdrop's pressed-outside messages, which edit captures hear.
namespace pressed_outside {
inline constexpr uint32_t kLeft = 0xF0000005u;
inline constexpr uint32_t kMiddle = 0xF0000006u;
inline constexpr uint32_t kRight = 0xF0000007u;
}  // namespace pressed_outside
