#pragma once
#include <cstdint>

#include "engine/backbone/gradients/CGradientDef.h"
#include "framework/core/gCArray.h"
#include "ui/panes/CKV3ControlPane.h"

class CKV4GradientPoint;
class CWidget;
class gCFPath;

// The modal gradient editor: a private working copy of a painting gradient with colour points
// on one bar, opacity points on another, a midpoint marker in the gap before each point, a
// preview strip, the engine's two colours as swatches and a property panel for the selected
// marker. OK makes the copy the current gradient; every other close drops it.
class CKV4GradientPane : public CKV3ControlPane {
 public:
  CKV4GradientPane();
  ~CKV4GradientPane() override;

  gCStatus OnOpening(uint32_t zero, uint32_t update, uint64_t openParameter) override;
  gCStatus OnCleanup(uint32_t animate, uint32_t update, uint64_t result) override;
  gCStatus CreateControls(uint64_t creationParameter) override;
  int64_t OnPaneMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override;
  gCStatus OnKeyDown(CWidget* widget, CWidget*& handledBy, uint32_t key) override;
  int64_t OnControlPressed(CKV2Control* control, uint64_t data) override;
  int64_t OnControlChanged(CKV2Control* control, uint64_t data) override;
  gCStatus ApplyValueToControls(uint32_t colour) override;
  int64_t OnPopupCommand(uint32_t menuId, uint32_t itemId) override;
  gCStatus Dismiss(uint32_t result) override;

  // 24 without memory for the copy, or with neither a source nor an engine's gradient.
  gCStatus LoadGradient(const CGradientDef* source, uint32_t redraw);
  gCStatus RefreshPreview(uint32_t redraw);
  gCStatus RebuildPointControls(uint32_t redraw);
  CKV4GradientPoint* CreatePointControls(const KVPointHead* point);
  void ClearPointControls(bool detachWidgets);
  gCStatus SelectPointControl(CKV4GradientPoint* marker, uint32_t redraw);
  gCStatus UpdateSelectionControls(CKV4GradientPoint* marker);
  // 0 colour point, 1 alpha point, 2 midpoint; null when it cannot be made.
  CWidget* GetPropertyPanel(int32_t kind);
  gCStatus DeletePoint(CKV4GradientPoint* marker);
  CKV4GradientPoint* FindPointControl(uint32_t id) const;
  gCStatus SetFirstColourSwatch(uint32_t packed);
  gCStatus SetSecondColourSwatch(uint32_t packed);

  // The engine's colours that points may follow.
  GradientColours EngineColours() const;
  // A point's effective colour, packed opaque.
  uint32_t PackedPointColour(const KVGradientPoint& point) const;

  CGradientDef* GetWorkingGradient() const { return working_; }
  CKV4GradientPoint* GetSelection() const { return selected_; }
  const gCArray<CKV4GradientPoint*>& PointMarkers(int32_t kind) const {
    return kind == 0 ? colourMarkers_ : alphaMarkers_;
  }
  const gCArray<CKV4GradientPoint*>& MidpointMarkers(int32_t kind) const {
    return kind == 0 ? colourMidpoints_ : alphaMidpoints_;
  }
  CWidget* GetPreview() const { return preview_; }
  CWidget* GetColourBar() const { return colourBar_; }
  CWidget* GetAlphaBar() const { return alphaBar_; }
  CWidget* GetBar(int32_t kind) const { return kind == 0 ? colourBar_ : alphaBar_; }
  int32_t GetColourTarget() const { return colourTarget_; }
  const gCArray<CWidget*>& PropertyPanels() const { return panels_; }
  // Sets a slider of a property panel without its change coming back here.
  void SetSliderValue(uint32_t id, float value);

 private:
  int64_t AddPointFromBar(int32_t kind);
  void OnSliderChanged(uint32_t id, float value);
  gCStatus OnTab();
  CKV4GradientPoint* MakeMarker(const KVPointHead* point, int32_t kind, bool midpoint);
  void ShowPointColour(uint32_t packed);
  // The selected colour point, when the selection is one and its point is there.
  KVGradientPoint* SelectedColourPoint();

  // ---- Colours and files ----
  int64_t OnSwatchClicked(CKV2Control* control);
  void ApplyPickedColour(const float rgb[3]);
  void OnEngineColoursChanged(const void* colours);
  void ShowSourceMenu();
  void ChooseSource(uint32_t item);
  void ShowPaneMenu();
  void LoadCollectionFile(const gCFPath& path);
  void AskForLibraryPlace();
  void SaveIntoLibrary(const gCFPath& path);

  CGradientDef* working_ = nullptr;
  gCArray<CKV4GradientPoint*> colourMarkers_;
  gCArray<CKV4GradientPoint*> alphaMarkers_;
  gCArray<CKV4GradientPoint*> colourMidpoints_;
  gCArray<CKV4GradientPoint*> alphaMidpoints_;
  CKV4GradientPoint* selected_ = nullptr;
  CWidget* preview_ = nullptr;
  CWidget* colourBar_ = nullptr;
  CWidget* alphaBar_ = nullptr;
  int32_t colourTarget_ = -1;
  gCArray<CWidget*> panels_;
};
