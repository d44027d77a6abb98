#pragma once
#include <cstdint>
#include <memory>

#include "framework/core/gCString.h"
#include "ui/controls/CKV2Control.h"
#include "ui/controls/CKV4SliderCreator.h"

class CKV3TextEdit;
class CTxEdWidget;
class CWidget;

// The horizontal value slider (kind 11): one stored position from 0 to 1 over a label, a bar
// with its track, fill and thumb, and a value field that shows the value with its units and
// takes a typed value. The construction record maps the position to the shown value. The
// slider handles its own presses and tells the owner 0xFF001041 (and 0xFF001048 while a press
// goes on without live reporting), b pointing to the position.
class CKV4Slider : public CKV3Control {
 public:
  static constexpr uint32_t kLabelId = 150321;
  static constexpr uint32_t kBarId = 150322;
  static constexpr uint32_t kTrackId = 150323;
  static constexpr uint32_t kFillId = 150324;
  static constexpr uint32_t kHighlightId = 150325;
  static constexpr uint32_t kThumbId = 150326;
  static constexpr uint32_t kValueFieldId = 150327;
  static constexpr uint32_t kValuePressId = 150328;
  static constexpr uint32_t kTrackSkinId = 150329;
  static constexpr uint32_t kHighlightSkinId = 150330;
  static constexpr uint32_t kDefaultUnitsId = 3000000272u;
  static constexpr uint32_t kValueChanging = 0xFF001048u;
  static constexpr uint32_t kSetFromText = 0xFF00105Fu;  // b: gCString*

  CKV4Slider();
  ~CKV4Slider() override;

  // With the default record: a percent slider from 0 to 1 shown as whole numbers.
  gCStatus Attach(uint32_t argument) override;
  // 24 when the slider's own record cannot be made; every missing part is skipped.
  gCStatus Attach(const CKV4SliderCreator* record);
  gCStatus BuildImages(uint32_t redraw) override;
  gCStatus RebuildImages(uint32_t redraw) override { return BuildImages(redraw); }
  gCStatus SetEnabled(uint32_t enabled, uint32_t apply, uint32_t redraw) override;
  uint32_t IsEnabled() override { return IsWidgetActive(); }
  int64_t HandleControlMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override;
  gCStatus SetColour(const uint32_t* colour) override;

  // Stores the position (held to 0..1), shows its text and places the fill and the thumb
  // (the one given, else the slider's own).
  void SetPosition(float position, uint32_t redraw, CWidget* thumb);
  float GetPosition() const { return position_; }
  // The ranged value, times 100 on percent sliders; the position without a record.
  float GetDisplayValue() const;
  // The position a shown value stands for, clamped to the range; stores nothing.
  float SetDisplayValue(float shown) const;
  // The value as text: a whole number or one decimal, with the units or without.
  gCString ValueText(bool withUnits) const;
  // The position a typed text stands for: the minimum for an empty text, 0 for what is no
  // finite number.
  float PositionFromText(const gCString& text) const;

  const gCString& GetUnitsText() const { return units_; }
  const CKV4SliderCreator* GetRecord() const { return record_.get(); }
  int32_t GetTrackStart() const { return trackStart_; }
  int32_t GetTrackEnd() const { return trackEnd_; }
  uint32_t GetLiveReporting() const { return live_; }
  CKV3TextEdit* GetValueField() const { return valueField_.get(); }
  CTxEdWidget* ValueEdit() const;

  // The Tab links; the owner pane sets them and they are not owned.
  void SetNextSlider(CKV4Slider* next) { next_ = next; }
  void SetPreviousSlider(CKV4Slider* previous) { previous_ = previous; }
  CKV4Slider* GetNextSlider() const { return next_; }
  CKV4Slider* GetPreviousSlider() const { return previous_; }

  // Typed entry in the value field.
  static void BeginValueEntry(CKV4Slider* slider);
  static void EndValueEntry(CKV4Slider* slider, uint32_t redraw);
  bool IsInValueEntry() const;

  // The widget callbacks, with the slider as context.
  static gCStatus OnBarPressed(void* context, CWidget* widget, CWidget*& handledBy, IPoint point);
  static gCStatus OnThumbPressed(void* context, CWidget* widget, CWidget*& handledBy, IPoint point);
  static gCStatus OnValuePressed(void* context, CWidget* widget, CWidget*& handledBy, IPoint point);
  static uint32_t OnValueFieldMessage(void* context, CWidget* widget, uint32_t message,
                                      uint64_t param, uint64_t value);
  static gCStatus OnValueFieldKey(void* context, CWidget* widget, CWidget*& handledBy,
                                  uint32_t key);

  // The pen's press-and-hold gesture has no switch here; the nesting is kept so that only the
  // outermost press would turn it off and on.
  static int32_t GetPressAndHoldNesting();

 private:
  CWidget* Part(uint32_t id) const;
  int32_t Span() const { return trackEnd_ - trackStart_; }
  // Tells the owner; false when the owner deleted the slider on hearing it.
  bool Report(uint32_t message);
  void BuildSkin(CWidget* target, const char16_t* prefix, uint32_t skinId);
  // The typed text committed: position stored, the field back in its display form, the owner
  // told, all under one suspension of the screen updates. False when the slider went.
  bool CommitTyped(CTxEdWidget* field);

  uint32_t live_ = 1;
  float position_ = 0.0f;
  gCString units_;
  std::unique_ptr<CKV4SliderCreator> record_;
  int32_t trackStart_ = 0;
  int32_t trackEnd_ = 0;
  std::unique_ptr<CKV3TextEdit> valueField_;
  CKV4Slider* next_ = nullptr;
  CKV4Slider* previous_ = nullptr;
};
