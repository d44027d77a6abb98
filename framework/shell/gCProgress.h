#pragma once
#include <cstdint>

#include "framework/core/gCBaseObject.h"
#include "framework/core/gCStatus.h"
#include "framework/core/gCString.h"
#include "framework/shell/CTimer.h"

// Broadcasts of a progress report; each carries the report as its first parameter.
inline constexpr uint32_t kProgressBegan = 0xF1000300;
inline constexpr uint32_t kProgressShow = 0xF1000301;
inline constexpr uint32_t kProgressFraction = 0xF1000302;  // second parameter: 0 to 16777215
inline constexpr uint32_t kProgressEnded = 0xF1000303;

// What a progress report needs of the application: its broadcasts, its modal section and the
// cursor shape. Without a host the broadcasts go through the application object (when there
// is one) and the cursor and modal state are left alone.
class gCProgressHost {
 public:
  virtual ~gCProgressHost() = default;
  virtual uint32_t Broadcast(uint32_t id, uint64_t a, uint64_t b) = 0;
  virtual void EnterModal() = 0;
  virtual void LeaveModal() = 0;
  virtual uint32_t GetCursorShape() = 0;
  virtual void SetCursorShape(uint32_t shape) = 0;
};

// Main thread only; null removes the host. The host must outlive every report.
void SetProgressHost(gCProgressHost* host);
gCProgressHost* GetProgressHost();

// The progress of one long operation, made on its stack: it tells the interface through
// broadcasts when it began, when a display is due (only once it has run 200 ms), what fraction
// is done (at most every 50 ms) and when it ended. A listener cancels by answering the begin or
// show broadcast with a non-zero value; every report after that returns kStatusCancelled.
class gCProgress : public gCBaseObject {
 public:
  static constexpr uint32_t kSilent = 2;  // mode that sends no broadcast at all
  static constexpr uint32_t kKeepTotal = 0xFFFFFFFF;

  // `cancellable`: the person may end the operation; its display offers a Cancel, whose press
  // (or Escape) cancels it as a listener's answer does.
  gCProgress(uint32_t totalSteps, const gCString& title, uint32_t mode, bool cancellable = false);
  virtual ~gCProgress();
  gCProgress(const gCProgress&) = delete;
  gCProgress& operator=(const gCProgress&) = delete;

  // Reports a fraction of 0 to 1. kStatusOk; kStatusCancelled once cancelled; or a listener's
  // non-zero answer.
  gCStatus SetFraction(float fraction);
  // The step becomes current; a total other than kKeepTotal replaces the total. Reports
  // step / total (0 while the total is 0).
  gCStatus SetStepOf(uint32_t step, uint32_t total);
  // Adds to the current step and reports current / total.
  gCStatus SetStep(uint32_t increment);

  const gCString& GetTitle() const { return title_; }
  uint32_t GetMode() const { return mode_; }
  uint32_t GetTotalSteps() const { return total_; }
  uint32_t GetCurrentStep() const { return current_; }
  // The last fraction; -1 once cancelled.
  float GetFraction() const { return fraction_; }
  bool IsCancelled() const { return fraction_ == kCancelled; }
  uint32_t IsDisplayPending() const { return displayPending_; }
  uintptr_t GetUserValue() const { return userValue_; }
  void SetUserValue(uintptr_t value) { userValue_ = value; }
  bool IsCancellable() const { return cancellable_; }
  void Cancel() { fraction_ = kCancelled; }
  // The window of the display that shows the report: an operation that lets input through
  // while it runs lets that window's through (0: none).
  void SetInputWindow(uint64_t window) { inputWindow_ = window; }
  uint64_t GetInputWindow() const { return inputWindow_; }

 private:
  static constexpr float kCancelled = -1.0f;

  uint32_t Broadcast(uint32_t id, uint64_t value);
  gCStatus ReportSteps();

  gCString title_;
  uint32_t mode_;
  uint32_t total_;
  uint32_t current_ = 0;
  float fraction_ = 0.0f;
  CTimer timer_;
  uint32_t interval_ = 50;
  uint32_t showDelay_ = 200;
  uint32_t displayPending_ = 1;
  uint32_t savedCursorShape_ = 0;
  uintptr_t userValue_ = 0;
  bool cancellable_ = false;
  uint64_t inputWindow_ = 0;
};
