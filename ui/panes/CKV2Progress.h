#pragma once
#include <cstdint>

#include "framework/core/gCArray.h"
#include "ui/panes/CKV3Pane.h"

class CImWidget;
class CKV2Control;
class CTxWidget;
class gCProgress;

inline constexpr uint32_t kProgressPaneId = 106500u;
inline constexpr uint32_t kProgressPercentage = 106502u;
inline constexpr uint32_t kProgressBar = 106505u;
inline constexpr uint32_t kProgressCancel = 106506u;
inline constexpr uint32_t kProgressBarImage = 130033u;
inline constexpr uint32_t kProgressPercentSign = 3000000272u;

// The bar and percentage of work with a known end: opened by the begin broadcast of a progress
// object of kind 0, it follows the step broadcasts' fraction and closes with the end broadcast.
// The bar's first front effect (a gradient) covers the done part; the rest is left out of it.
// Work the person may end (a filter run) gets a Cancel button under the bar: the button, or
// Escape, cancels the work, whose loop lets the pane's window have its input and looks for
// Escape itself; the program's main window takes the keyboard when the pane opens. The pane is
// the top of the modal stack for that while.
class CKV2Progress : public CKV3Pane {
 public:
  CKV2Progress();
  ~CKV2Progress() override;

  uint32_t OnBroadcast(uint32_t id, uint64_t a, uint64_t b) override;
  int64_t OnWidgetEvent(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override;
  gCStatus BuildContents(uint64_t creationParameter) override;
  gCStatus OnOpening(uint32_t zero, uint32_t update, uint64_t openParameter) override;
  gCStatus SetColour(uint32_t colour, uint32_t redraw) override;

  // Clamped to 0 to 1; an unchanged fraction does nothing.
  void ShowFraction(float fraction, uint32_t redraw);
  float GetShownFraction() const { return shown_; }
  CTxWidget* GetPercentage() const { return percentage_; }
  CImWidget* GetBar() const { return bar_; }
  // The Cancel button's widget; shown only for work the person may end.
  CWidget* GetCancelWidget();
  // The work shown now, while the person may end it; null otherwise.
  gCProgress* GetCancellable() const { return cancellable_; }

 private:
  static gCStatus ConsumeKey(void* pane, CWidget* widget, CWidget*& handledBy, uint32_t key);
  void CoverBar(int32_t doneWidth);
  void CancelWork();
  // Gives the program's main window the keyboard for a run the person may end.
  void TakeKeyboard();
  // Takes the pane's entry off the modal stack, where it is still there.
  void LeaveModal();

  CTxWidget* percentage_ = nullptr;
  CImWidget* bar_ = nullptr;
  float shown_ = -1.0f;
  bool listening_ = false;
  gCArray<CKV2Control*> controls_;
  gCProgress* opening_ = nullptr;
  gCProgress* cancellable_ = nullptr;
  CWidget* modalEntry_ = nullptr;
};
