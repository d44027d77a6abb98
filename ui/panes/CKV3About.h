#pragma once
#include <cstdint>
#include <memory>

#include "framework/core/gCArray.h"
#include "framework/core/gCString.h"
#include "framework/shell/CTimer.h"
#include "ui/panes/CKV3Pane.h"

class CKV2Control;
class CTxWidget;

inline constexpr uint32_t kAboutPaneId = 127500u;
inline constexpr uint32_t kAboutVersionLine = 127516u;
inline constexpr uint32_t kAboutOk = 127581u;
inline constexpr uint32_t kAboutWebPage = 127582u;
inline constexpr uint32_t kAboutFirstLabel = 127592u;
inline constexpr uint32_t kAboutLastLabel = 127596u;
inline constexpr uint32_t kAboutCredits = 127599u;
// The web page's address, and what a failure to open it says.
inline constexpr uint32_t kAboutWebAddress = 3000000003u;
inline constexpr uint32_t kAboutWebFailure = 3000000260u;

// The about box: the version line, labels that shrink until they fit, credits that pause five
// seconds and then scroll through their view one pixel per 41 ms (and can be dragged), the
// provider's optional logo and credit, an OK button and a button that opens the web page.
class CKV3About : public CKV3Pane {
 public:
  enum ScrollState : uint32_t { kPausing = 0, kScrollingOut = 1, kScrollingIn = 2 };
  static constexpr uint32_t kPauseMs = 5000;
  static constexpr uint32_t kStepMs = 41;

  CKV3About();
  ~CKV3About() override;

  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override;
  gCStatus BuildContents(uint64_t creationParameter) override;
  gCStatus OnOpening(uint32_t zero, uint32_t update, uint64_t openParameter) override;
  gCStatus OnOpened() override;

  // One animation step, as the content widget's heartbeat runs it.
  void Animate();
  // 2: the press was taken.
  int64_t OnCreditsPress(CKV2Control* control);
  int64_t OnControlClicked(CKV2Control* control);

  // The texts, put together as the pane shows them.
  static gCString BuildVersionLine();
  static gCString BuildCredits();
  // Shrinks a label wider than its parent less 6 pixels; returns the steps taken.
  static int32_t FitLabel(CTxWidget* label);

  uint32_t GetScrollState() const { return state_; }
  CTxWidget* GetCreditsWidget() const { return credits_; }
  const gCArray<CKV2Control*>& Controls() const { return controls_; }

 private:
  static gCStatus OnHeartbeat(void* pane, CWidget* widget);
  void MoveCreditsTo(int32_t y);

  gCArray<CKV2Control*> controls_;
  std::unique_ptr<CTimer> timer_;
  uint32_t state_ = kPausing;
  CTxWidget* credits_ = nullptr;
};
