#pragma once
#include <cstdint>

// The messages the script manager sends and asks with, and the pointer form their parameters
// take.
namespace scriptmsg {

inline constexpr uint32_t kPaintingInfo = 0xFF000005;       // ask: b: CProjectInfo**
inline constexpr uint32_t kState = 0xFF001166;              // to the UI: b: the state
inline constexpr uint32_t kRecordingPaused = 0xFF001167;    // to the engine
inline constexpr uint32_t kStrokeFinished = 0xFF001056;     // to the engine
inline constexpr uint32_t kToolChanged = 0xFF001102;        // to the engine
inline constexpr uint32_t kToolSettingsShown = 0xFF001112;  // to the UI

inline uint64_t Param(const void* pointer) {
  return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(pointer));
}

}  // namespace scriptmsg
