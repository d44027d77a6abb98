#pragma once
#include <cstdint>

#include "ui/panes/CKV3Pane.h"

class CBackdrop;
class CTxWidget;

inline constexpr uint32_t kBusyPaneId = 106000u;
inline constexpr uint32_t kBusyLabel = 106001u;
inline constexpr uint32_t kBusyIndicator = 106002u;
// The title when the work has none of its own.
inline constexpr uint32_t kBusyDefaultTitle = 3000000202u;
inline constexpr uint32_t kBusyGrey = 0xFFD0D0D0u;
inline constexpr uint32_t kBusyUnlit = 0xFFFFFFFFu;

// The indicator of work without a known end: opened by the begin broadcast of a progress object
// of kind 1, it lights its elements one after another, there and back, one per step broadcast,
// and closes with the end broadcast. The indicator widget keeps the lit index (user value 0),
// its colour (1) and the direction (2, 0 forward).
class CKV2Busy : public CKV3Pane {
 public:
  CKV2Busy();
  ~CKV2Busy() override;

  uint32_t OnBroadcast(uint32_t id, uint64_t a, uint64_t b) override;
  gCStatus BuildContents(uint64_t creationParameter) override;
  gCStatus OnOpening(uint32_t zero, uint32_t update, uint64_t openParameter) override;

  CWidget* GetIndicator() const { return indicator_; }
  // Lights the current element and moves the index on; what a step broadcast does.
  void Step();

 private:
  static gCStatus ConsumeKey(void* pane, CWidget* widget, CWidget*& handledBy, uint32_t key);
  void LightOnly(int32_t index);

  CTxWidget* label_ = nullptr;
  CWidget* indicator_ = nullptr;
  bool listening_ = false;
};

// Puts a backdrop into its busy state for as long as it lives: its drawing waits.
class BackdropBusyScope {
 public:
  explicit BackdropBusyScope(CBackdrop* backdrop);
  ~BackdropBusyScope();
  BackdropBusyScope(const BackdropBusyScope&) = delete;
  BackdropBusyScope& operator=(const BackdropBusyScope&) = delete;

 private:
  CBackdrop* backdrop_;
};
