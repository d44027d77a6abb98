#pragma once
#include <cstdint>

#include "framework/core/gCArray.h"
#include "framework/core/gCString.h"
#include "ui/panes/CKV3Pane.h"

class CKV2Control;

// The strip that floats over the main window while a script plays: pause and resume, stop,
// the progress through the script, the countdown of a long wait with its skip button, and the
// script manager's state in a status text with an indicator that pulses while paused. It ends
// itself when the script ends, giving the user's settings back.
class CKV3PlaybackControls : public CKV3Pane {
 public:
  CKV3PlaybackControls();
  ~CKV3PlaybackControls() override;

  gCStatus BuildContents(uint64_t creationParameter) override;
  gCStatus GetSizeLimits(WidgetLayout& layout, uint32_t& areaMode) override;
  int64_t OnWidgetEvent(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override;
  gCStatus OnOpening(uint32_t zero, uint32_t update, uint64_t openParameter) override;
  gCStatus OnButton(uint64_t result) override;
  gCStatus SetColour(uint32_t colour, uint32_t redraw) override;

  // -1 shows the script manager's own state; state 9 ends the strip (its close's result).
  gCStatus UpdateState(int32_t state, uint32_t redraw);
  // -1 reads the script manager's progress; a null label is the strip's own.
  void UpdateProgressText(float fraction, CWidget* label);
  // -1 reads the wait left from the script manager.
  void StartWaitCountdown(float seconds);
  void EndWaitCountdown();
  int64_t OnControlClicked(CKV2Control* control);

  // "h:m:s" without leading zeros.
  static gCString CountdownText(uint32_t seconds);
  static gCStatus OnProgressHeartbeat(void* strip, CWidget* label);
  // The inactive label's parent hears the heartbeat for it.
  static gCStatus OnProgressParentHeartbeat(void* strip, CWidget* parent);
  static gCStatus OnCountdownHeartbeat(void* strip, CWidget* parent);
  static uint32_t OnRootBroadcast(void* strip, CWidget* widget, uint32_t message, uint64_t param,
                                  uint64_t value);

  CKV2Control* FindControl(uint32_t id) const;
  CWidget* Child(uint32_t id) const;
  CWidget* GetCountdownLabel() const { return countdown_; }

 private:
  void ShowCountdown(uint32_t seconds, uint32_t redraw);

  gCArray<CKV2Control*> controls_;
  CWidget* countdown_ = nullptr;
};
