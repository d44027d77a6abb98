#pragma once
#include <cstdint>

#include "framework/core/PointRect.h"
#include "framework/core/gCArray.h"
#include "ui/controls/CKV2Control.h"
#include "ui/controls/CKV4XYMeasureSetup.h"

class CKV3SizePreset;
class CTextList;
class CTxEdWidget;
class CTxWidget;
class gCFRef;

// The XY measure (kind 15): a pair of values edited in pixels on one page and in a unit of
// length with the resolution on the other, with percentages of a reference size (size mode) or
// of a range (range mode), a proportions link, a unit menu, size presets and buttons that take
// the size of the screen or of an image. The pixel size is the master value: every change ends
// in UpdateValues, which rewrites every field and text and tells the owner 0xFF001049.
class CKV4XYMeasure : public CKV3Control {
 public:
  // The owner hears this after every update; b points to the pixel size (two i32).
  static constexpr uint32_t kSizeChanged = 0xFF001049u;
  // Owner queries when the size comes from the owner: b points to a u32 (has an image), or to
  // two i32 (its width and height).
  static constexpr uint32_t kOwnerHasImage = 0xFF00104Au;
  static constexpr uint32_t kOwnerImageSize = 0xFF00104Bu;
  // Engine traffic: the painting's information, its tracing image, and the image's coming and
  // going.
  static constexpr uint32_t kEnginePaintingInfo = 0xFF000005u;
  static constexpr uint32_t kEngineImage = 0xFF00002Bu;
  static constexpr uint32_t kEngineImageLoaded = 0xFF000027u;
  static constexpr uint32_t kEngineImageCleared = 0xFF00002Cu;
  // Answers of the name prompt and of the overwrite question.
  static constexpr uint32_t kPromptAnswer = 0xFF00105Fu;
  static constexpr uint32_t kDialogClosed = 0xFF00112Eu;

  // Widget ids below the control's widget.
  static constexpr uint32_t kTabsRow = 150701;
  static constexpr uint32_t kPresetsRow = 150702;
  static constexpr uint32_t kRowBelow = 150703;
  static constexpr uint32_t kPixelTop = 150710;
  static constexpr uint32_t kPrintTop = 150711;
  static constexpr uint32_t kShadedRow = 150712;
  static constexpr uint32_t kPixelBottom = 150713;
  static constexpr uint32_t kPrintBottom = 150714;
  static constexpr uint32_t kTabWidget = 150715;
  static constexpr uint32_t kSizeTabs = 150716;
  static constexpr uint32_t kRangeTabs = 150717;
  static constexpr uint32_t kWidthCaption = 150720;
  static constexpr uint32_t kHeightCaption = 150721;
  static constexpr uint32_t kPercentWidthHolder = 150724;
  static constexpr uint32_t kPercentHeightHolder = 150725;
  static constexpr uint32_t kUnitCaption = 150727;
  static constexpr uint32_t kWidthUnit = 150728;
  static constexpr uint32_t kHeightUnit = 150729;
  static constexpr uint32_t kPixelSizeText = 150730;
  static constexpr uint32_t kPrintSizeText = 150731;
  static constexpr uint32_t kResolutionCaption = 150732;
  static constexpr uint32_t kPresetsReserved = 150734;
  static constexpr uint32_t kWidthRange = 150735;
  static constexpr uint32_t kHeightRange = 150736;
  static constexpr uint32_t kScreenButton = 150740;
  static constexpr uint32_t kImageButton = 150741;
  static constexpr uint32_t kPresetsButton = 150742;
  static constexpr uint32_t kUnitButton = 150743;
  static constexpr uint32_t kToggle = 150744;
  static constexpr uint32_t kWidthPixels = 150750;
  static constexpr uint32_t kHeightPixels = 150751;
  static constexpr uint32_t kWidthPercent = 150752;
  static constexpr uint32_t kHeightPercent = 150753;
  static constexpr uint32_t kPrintResolution = 150754;
  static constexpr uint32_t kWidthLength = 150755;
  static constexpr uint32_t kHeightLength = 150756;
  static constexpr uint32_t kPrintWidthPercent = 150757;
  static constexpr uint32_t kPrintHeightPercent = 150758;
  static constexpr uint32_t kPixelResolution = 150759;
  static constexpr uint32_t kUnitMenu = 51500;
  static constexpr uint32_t kBasePresetList = 51511;
  static constexpr uint32_t kPresetMenu = 150760;
  static constexpr uint32_t kButtonFace = 130050;
  static constexpr uint32_t kSlideMs = 1000;

  CKV4XYMeasure();
  ~CKV4XYMeasure() override;

  // The base's argument carries no setup: the defaults.
  gCStatus Attach(uint32_t argument) override;
  // 24 when a field control cannot be made, 22 when a field widget is missing; the controls
  // made so far stay until the owner deletes this one.
  gCStatus Attach(const CKV4XYMeasureSetup* setup);
  gCStatus SetEnabled(uint32_t enabled, uint32_t apply, uint32_t redraw) override;
  uint32_t IsEnabled() override { return IsWidgetActive(); }
  int64_t HandleControlMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override;
  gCStatus SetColour(const uint32_t* colour) override;

  CKV2Control* FindField(uint32_t controlId) const;
  void FocusFirstField();
  // 1 the pixel page, 0 the print page; 22 when a page row is missing.
  gCStatus SetMode(uint32_t page, uint32_t atOnce, uint32_t redraw);
  // The edit widget of the field after (or before) a field in the Tab order, or null.
  CTxEdWidget* NextField(uint32_t fieldId, uint32_t forward) const;
  // 2 for the unit and preset menus, else 0.
  int64_t OnPopupCommand(uint32_t menuId, uint32_t value);

  // With `asPixels` the pair is the new pixel size; else it holds percentages and receives the
  // pixel size they give.
  gCStatus UpdateValues(uint32_t asPixels, int32_t* pair, uint32_t redraw);
  gCStatus SetDimension(float value, uint32_t widthAxis, uint32_t inPixels);
  gCStatus SetResolution(int32_t resolution);

  gCStatus OnButtonClicked(CKV2Control* sender);
  gCStatus RebuildPresetMenu();
  gCStatus ApplyBuiltInSize(uint32_t value);
  gCStatus ApplyUserPreset(int32_t index);
  gCStatus SaveSizePreset(const gCFRef* file);
  gCStatus MakePresetFileRef(const gCString& name, gCFRef* out);

  // ---- What owners and tests read ----
  IPoint GetPixelSize() const { return pixels_; }
  IPoint GetPercentages() const { return percent_; }
  IPoint GetReferenceSize() const { return reference_; }
  uint32_t GetPage() const { return page_; }
  uint32_t GetUnit() const { return unit_; }
  float GetResolution() const { return resolution_; }
  uint32_t GetKeepProportions() const { return keepProportions_; }
  const CKV4XYMeasureSetup& GetSetup() const { return setup_; }
  int32_t GetUserPresetCount() const { return presets_.Count(); }
  bool HasPendingPresetFile() const { return pending_ != nullptr; }
  // The edit widget of a field, or null.
  CTxEdWidget* FieldEdit(uint32_t fieldId) const;

  // The row shading: white to light grey, white at the second stop when asked.
  static void AddRowShading(CWidget* row, bool secondStopWhite);

 private:
  static gCStatus OnFieldLeftDown(void* context, CWidget* widget, CWidget*& handledBy,
                                  IPoint point);
  static gCStatus OnFieldKey(void* context, CWidget* widget, CWidget*& handledBy, uint32_t key);
  static uint32_t OnWidgetMessage(void* context, CWidget* widget, uint32_t message, uint64_t a,
                                  uint64_t b);
  CWidget* Part(uint32_t id) const;
  gCStatus AddChild(CKV2Control* control);
  void AttachButton(uint32_t id, uint32_t face);
  void AttachPresetsRow(int32_t& edge);
  void PlaceRangeTexts();
  gCStatus AttachFields();
  void SlidePages(CWidget* inTop, CWidget* outTop, CWidget* inBottom, CWidget* outBottom);
  // A typed value taken when a field loses the focus.
  void TakeTypedValue(uint32_t fieldId);
  void TakePercentage(float typed, bool widthAxis);
  void WriteTexts(IPoint pixels, float lengthX, float lengthY);
  void FitPrintSizeText(CTxWidget* text, CWidget* field, CWidget* caption);
  void OnPresetCommand(uint32_t value);
  void ShowUnitMenu();
  void ShowPresetMenu();
  bool EngineHasImage() const;
  void UpdateImageButton(uint32_t redraw);
  void TakeImageSize();
  void OnPromptAnswer(uint64_t a, uint64_t b);
  void OnQuestionAnswer(uint64_t a, uint64_t b);
  void ClearPresets();
  int32_t Limit(int32_t value, bool widthAxis) const;

  CKV4XYMeasureSetup setup_;
  gCArray<CKV2Control*> children_;
  IPoint reference_{0, 0};
  IPoint pixels_{0, 0};
  IPoint percent_{100, 100};
  uint32_t page_ = 1;
  uint32_t keepProportions_ = 0;
  uint32_t unit_ = 1;
  float resolution_ = 72.0f;
  uint32_t resolutionReadOnly_ = 0;
  CTextList* basePresets_ = nullptr;  // owned
  CTextList* presetMenu_ = nullptr;   // the pool's
  gCArray<CKV3SizePreset*> presets_;
  gCFRef* pending_ = nullptr;  // owned
};

// Reads a typed number without the locale: the leading decimal real, 0 for what is not one or
// is not finite, and values beyond a float's range held at its ends.
float ReadTypedReal(const gCString& text);
