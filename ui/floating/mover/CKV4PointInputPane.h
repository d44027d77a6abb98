#pragma once
#include <cstdint>

#include "ui/panes/CKV2ResizePane.h"
#include "ui/panes/CKV3ControlPane.h"

class CKV4XYMeasure;

namespace point_input_ids {
inline constexpr uint32_t kPane = 150800;
inline constexpr uint32_t kMeasure = 150700;
inline constexpr uint32_t kMsgValues = 0xFF001065u;
inline constexpr uint32_t kMsgInterfaceSound = 0xFF00001Fu;
inline constexpr int32_t kMeasureTop = 30;
}  // namespace point_input_ids

// The small modal pane in which the user types a pair of numbers (a painting size, the symmetry
// centre) into one XY measure. Opened with a CKV4PointInputSetup: its title, the values,
// limits and units, and the items that name the request. OK sends the two values to the owner
// (0xFF001065), as Enter does, also in a field; Cancel and Escape send nothing. Made by the pane
// factory, destroyed once closed. Main thread only.
class CKV4PointInputPane : public CKV3ControlPane {
 public:
  CKV4PointInputPane();
  ~CKV4PointInputPane() override = default;

  // 6 without a set-up, 2 when already open, 24 when the measure cannot be made.
  gCStatus OnOpening(uint32_t zero, uint32_t update, uint64_t openParameter) override;
  gCStatus OnOpened() override;
  gCStatus OnButton(uint64_t result) override;
  gCStatus Dismiss(uint32_t result) override;

  CKV4XYMeasure* GetMeasure();
  // The values sent to the owner so far: one per OK.
  int32_t GetSentCount() const { return sent_; }

 private:
  int32_t sent_ = 0;
};
