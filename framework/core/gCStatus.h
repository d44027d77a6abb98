#pragma once
#include <cstdint>

// 0 is success; 1 to 31 are failures with fixed texts (see the error reporter). A status is a
// number, but a type of its own so that a call whose status is dropped does not compile: handle it,
// or cast it to void with the reason beside it.
class [[nodiscard]] gCStatus {
 public:
  constexpr gCStatus() = default;
  constexpr gCStatus(uint32_t code) : m_code(code) {}
  constexpr operator uint32_t() const { return m_code; }

 private:
  uint32_t m_code = 0;
};

inline constexpr gCStatus kStatusOk = 0;
inline constexpr gCStatus kStatusFailure = 1;
inline constexpr gCStatus kStatusHandled = 2;
inline constexpr gCStatus kStatusCompleted = 3;
inline constexpr gCStatus kStatusCancelled = 4;
inline constexpr gCStatus kStatusNoMemory = 5;
inline constexpr gCStatus kStatusBadParameter = 6;
inline constexpr gCStatus kStatusBusy = 7;
inline constexpr gCStatus kStatusInvalidObject = 8;
inline constexpr gCStatus kStatusFileNotFound = 9;
inline constexpr gCStatus kStatusNotWritten = 10;
inline constexpr gCStatus kStatusPreference = 11;
inline constexpr gCStatus kStatusOutOfRange = 12;
inline constexpr gCStatus kStatusPastEnd = 13;
inline constexpr gCStatus kStatusOpenFailed = 14;
inline constexpr gCStatus kStatusCloseFailed = 15;
inline constexpr gCStatus kStatusReadWrite = 16;
inline constexpr gCStatus kStatusInvalidFile = 17;
inline constexpr gCStatus kStatusTargetExists = 18;
inline constexpr gCStatus kStatusPathName = 19;
inline constexpr gCStatus kStatusTextResource = 20;
inline constexpr gCStatus kStatusResourceWrite = 21;
inline constexpr gCStatus kStatusResourceNotFound = 22;
inline constexpr gCStatus kStatusResourceRead = 23;
inline constexpr gCStatus kStatusCreateFailed = 24;
inline constexpr gCStatus kStatusDamaged = 25;
inline constexpr gCStatus kStatusBadTaste = 26;
inline constexpr gCStatus kStatusNetOperation = 27;
inline constexpr gCStatus kStatusNetFailure = 28;
inline constexpr gCStatus kStatusDuplicateKey = 29;
inline constexpr gCStatus kStatusBadComparison = 30;
inline constexpr gCStatus kStatusKeyNotFound = 31;

inline constexpr uint32_t kStatusTextCount = 32;

// The fixed English text of a code (8-bit, shown whatever the interface language); a code above
// 31 gives the text of code 1.
const char* GetStatusText(gCStatus code);
