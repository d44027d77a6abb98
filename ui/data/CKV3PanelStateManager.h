#pragma once
#include <cstdint>

#include "engine/backbone/uihost/CKV3UIBaseObject.h"
#include "framework/core/gCArray.h"
#include "framework/core/gCBaseObject.h"
#include "framework/core/gCStatus.h"

class PanelPane;
class gCStream;

// Settings records of the panel states.
inline constexpr uint32_t kPanelStatesRecord = 0xFF003E99u;
inline constexpr uint32_t kPanelStateEntry = 0xFF003E81u;
inline constexpr uint32_t kSlateScalingRecord = 0xFF003EA7u;
inline constexpr uint32_t kPanelScaleRecord = 0xFF003F8Cu;
inline constexpr uint32_t kPanelRotationRecord = 0xFF003F8Du;
inline constexpr uint32_t kWorkbenchFlagRecord = 0xFF003E9Fu;
inline constexpr uint32_t kWorkbenchValueRecord = 0xFF003EA0u;
inline constexpr uint32_t kWorkbenchSizeRecord = 0xFF003EA5u;
// Told to the UI objects with the new scale (a: a pointer to the float) or rotation.
inline constexpr uint32_t kMsgPanelScale = 0xFF00112Fu;
inline constexpr uint32_t kMsgPanelRotation = 0xFF001130u;

inline constexpr float kMinPanelScale = 0.25f;
inline constexpr float kMaxPanelScale = 2.0f;
inline constexpr float kSlatePanelScale = 1.25f;
inline constexpr float kModalDimming = 0.75f;

// The saved state of one panel.
class CKV3PanelState : public gCBaseObject {
 public:
  virtual ~CKV3PanelState() = default;

  uint32_t tag = 0;
  float scale = 1.0f;
  float savedScale = 1.0f;
  float rotation = 0.0f;
  uint32_t visible = 0;
  int32_t x = 0;
  int32_t y = 0;
  uint32_t useDefaultPlacement = 1;
  uint32_t localPosition = 1;
  int32_t height = -1;
};

// The saved states of the panels, the global panel scale and rotation, and three panel-wide
// modes: all panels hidden (clear canvas), all but one hidden (solo), and the modal panes.
class CKV3PanelStateManager : public CKV3UIBaseObject {
 public:
  CKV3PanelStateManager();
  ~CKV3PanelStateManager() override;

  // Reads the settings, applies the slate scale when asked to, and makes the records of the
  // panels that always have one. Always 0.
  gCStatus Init();

  // The record of a tag, made with the defaults when missing; null for tag 0 or no memory.
  CKV3PanelState* GetPanelState(uint32_t tag);
  // The pane id of a panel tag; all ones for any other tag.
  static uint32_t GetPaneIdForTag(uint32_t tag);

  // Clamped to 0.25 .. 2.0 (a value that is no number keeps the scale) and given to every
  // record and UI object. Always 0.
  gCStatus SetPanelScale(float scale);
  // Clamped to 0 .. 1. Always 0.
  gCStatus SetPanelRotation(float rotation);
  // Deletes every record. Always 0.
  gCStatus ClearStates();

  // The clear-canvas mode. Always 0.
  gCStatus SetPanelsHidden(uint32_t hidden);
  // The solo mode. Always 0.
  gCStatus HideOtherPanels(PanelPane* pane, uint32_t redraw);
  gCStatus RestoreHiddenPanels(PanelPane* pane, uint32_t redraw);
  // The modal panes: all but the top one dimmed. Always 0.
  gCStatus PushModalPane(PanelPane* pane);
  gCStatus PopModalPane(PanelPane* pane);

  // A pane that opens or closes leaves the hidden list; one that is dragged, the outside list.
  void ForgetPaneOnOpenClose(const CKV3UIBaseObject* pane);
  void ForgetPaneOnDrag(const CKV3UIBaseObject* pane);
  // A pane that goes leaves every list, so nothing reaches it afterwards.
  void ForgetPane(const CKV3UIBaseObject* pane);

  // Raises the panels to the slate scale, or lifts it, when slate scaling is on.
  void SetSlateScale(uint32_t slate);

  // On the settings write writes the records into the stream (b) and answers its status.
  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override;

  gCStatus ReadSettings();
  gCStatus WriteSettings(gCStream* stream) const;

  const gCArray<CKV3PanelState*>& States() const { return states_; }
  float GetPanelScale() const { return panelScale_; }
  float GetPanelRotation() const { return panelRotation_; }
  float GetUserScale() const { return userScale_; }
  uint32_t ArePanelsHidden() const { return panelsHidden_; }
  const gCArray<PanelPane*>& HiddenPanes() const { return hiddenPanes_; }
  const gCArray<PanelPane*>& OutsidePanes() const { return outsidePanes_; }
  const gCArray<PanelPane*>& ModalStack() const { return modalStack_; }
  PanelPane* GetSoloPane() const { return soloPane_; }
  const gCArray<PanelPane*>& SoloHiddenPanes() const { return soloHiddenPanes_; }

  uint32_t workbenchFlag = 1;
  uint32_t workbenchValue = 0;
  uint32_t workbenchSize = 182;
  // The preference: raise the panel scale on a tablet in slate mode.
  uint32_t slateScaling = 0;

 private:
  CKV3PanelState* MakeState(uint32_t tag);
  void ApplyScale(float scale);

  gCArray<CKV3PanelState*> states_;
  float panelScale_ = 1.0f;
  float panelRotation_ = 0.0f;
  uint32_t panelsHidden_ = 0;
  gCArray<PanelPane*> hiddenPanes_;
  gCArray<PanelPane*> outsidePanes_;
  gCArray<PanelPane*> modalStack_;
  PanelPane* soloPane_ = nullptr;
  gCArray<PanelPane*> soloHiddenPanes_;
  float userScale_ = 1.0f;
};

// Whether the system reports slate mode (a convertible without its keyboard). Linux tells no
// such mode: false.
bool IsSlateMode();
