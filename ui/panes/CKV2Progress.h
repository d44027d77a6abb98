#pragma once
#include <cstdint>

#include "ui/panes/CKV3Pane.h"

class CImWidget;
class CTxWidget;

inline constexpr uint32_t kProgressPaneId = 106500u;
inline constexpr uint32_t kProgressPercentage = 106502u;
inline constexpr uint32_t kProgressBar = 106505u;
inline constexpr uint32_t kProgressBarImage = 130033u;
inline constexpr uint32_t kProgressPercentSign = 3000000272u;

// The bar and percentage of work with a known end: opened by the begin broadcast of a progress
// object of kind 0, it follows the step broadcasts' fraction and closes with the end broadcast.
// The bar's first front effect (a gradient) covers the done part; the rest is left out of it.
class CKV2Progress : public CKV3Pane {
 public:
  CKV2Progress();
  ~CKV2Progress() override;

  uint32_t OnBroadcast(uint32_t id, uint64_t a, uint64_t b) override;
  gCStatus BuildContents(uint64_t creationParameter) override;
  gCStatus OnOpening(uint32_t zero, uint32_t update, uint64_t openParameter) override;
  gCStatus SetColour(uint32_t colour, uint32_t redraw) override;

  // Clamped to 0 to 1; an unchanged fraction does nothing.
  void ShowFraction(float fraction, uint32_t redraw);
  float GetShownFraction() const { return shown_; }
  CTxWidget* GetPercentage() const { return percentage_; }
  CImWidget* GetBar() const { return bar_; }

 private:
  static gCStatus ConsumeKey(void* pane, CWidget* widget, CWidget*& handledBy, uint32_t key);
  void CoverBar(int32_t doneWidth);

  CTxWidget* percentage_ = nullptr;
  CImWidget* bar_ = nullptr;
  float shown_ = -1.0f;
  bool listening_ = false;
};
