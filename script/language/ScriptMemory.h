#pragma once
#include <cstdint>

// What a playing script's values hold (texts, array elements, included files' text), counted
// against one budget, so that a script building ever larger values ends with "not enough
// memory" instead of taking the machine's. Values charge what they hold and give it back when
// they shrink or go; growth asks first whether it fits. Scripts run on the main thread only.
class ScriptMemory {
 public:
  static constexpr uint64_t kDefaultBudgetMB = 256;
  // The budget is a setting, in whole megabytes (a MB is 2^20 bytes); 0 means the default.
  static void SetBudgetMB(uint32_t megabytes);
  static uint64_t Budget();
  static uint64_t InUse();
  // True when `more` bytes fit beside what the values hold now; otherwise the failure is
  // noted for the script's failure box (status 5) and false returned.
  static bool Fits(uint64_t more);
  // A value that held `charged` bytes now holds `holds`: the count moves by the difference.
  static void Recharge(uint64_t& charged, uint64_t holds);
  // Over the budget (a value made whole before it could be asked): noted like Fits.
  static bool Exceeded();
};

// The bytes a text of that many code units holds.
inline uint64_t ScriptTextBytes(int64_t capacity) {
  return capacity > 0 ? static_cast<uint64_t>(capacity) * 2u : 0u;
}
