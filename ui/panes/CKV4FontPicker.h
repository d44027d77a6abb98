#pragma once
#include <cstdint>
#include <memory>

#include "framework/core/gCArray.h"
#include "ui/controls/CKV3PushButton.h"
#include "ui/panes/CKV3ControlPane.h"

class CImWidget;
class CKV2Button;
class CKV3ScrollBar;
class CRichTextFontList;
class CRichTextRenderer;
class CTimer;

namespace font_picker_ids {
inline constexpr uint32_t kPane = 151600;
inline constexpr uint32_t kSample = 151605;
inline constexpr uint32_t kFrame = 151610;
inline constexpr uint32_t kList = 151611;
inline constexpr uint32_t kScrollBar = 151620;
inline constexpr uint32_t kRow = 151630;
inline constexpr uint32_t kRowButton = 151631;
inline constexpr uint32_t kRowName = 151632;
inline constexpr uint32_t kFontProperty = 3000000084u;
inline constexpr uint32_t kMissingText = 3000000215u;
inline constexpr uint32_t kMsgTextStyle = 0xFF0010E9u;
inline constexpr uint32_t kMsgToolProperty = 0xFF001072u;
inline constexpr uint32_t kEscapeResult = 1012u;
inline constexpr uint32_t kDoubleClickMs = 500u;
inline constexpr float kSampleSize = 40.0f;
inline constexpr uint32_t kSampleColour = 0xFF222222u;
}  // namespace font_picker_ids

// The modal dialog in which the text tool's font is chosen: a row per font of the engine's
// font list, a sample of the selected font, the arrow and page keys, type-ahead and double
// clicks. OK sets the text tool's font property to the chosen font's index.
class CKV4FontPicker : public CKV3ControlPane {
 public:
  CKV4FontPicker();
  ~CKV4FontPicker() override;

  gCStatus OnOpening(uint32_t zero, uint32_t update, uint64_t openParameter) override;
  gCStatus OnCleanup(uint32_t animate, uint32_t update, uint64_t result) override;
  gCStatus CreateControls(uint64_t creationParameter) override;
  int64_t OnControlChanged(CKV2Control* control, uint64_t data) override;
  gCStatus OnContentResized() override;
  gCStatus Dismiss(uint32_t result) override;

  gCStatus FillFontList(const gCString& select);
  void ClearFontList();
  gCStatus SelectRow(CKV2Button* row, uint32_t redraw);
  // 2 when no row has the name.
  gCStatus SelectByName(const gCString& name);
  // `down` false moves up.
  void MoveSelection(bool down);
  gCStatus ShowSample(int32_t fontIndex, uint32_t redraw);
  static gCStatus OnKeyDown(void* picker, CWidget* widget, CWidget*& handledBy, uint32_t key);

  int32_t GetRowCount() const { return rows_.Count(); }
  CKV2Button* GetRow(int32_t position) const;
  CKV2Button* GetSelectedRow() const { return selected_; }
  // The selected row's font index, -1 without one.
  int32_t GetSelectedFont() const;
  CKV3ScrollBar* GetScrollBar() const { return scrollBar_.get(); }
  CImWidget* GetSampleWidget() const { return sample_; }

 protected:
  // The engine's font list; null without an engine.
  virtual CRichTextFontList* FontList();

 private:
  static CWidget* RowOf(const CKV2Button* button);

  CWidget* list_ = nullptr;
  CWidget* frame_ = nullptr;
  std::unique_ptr<CKV3ScrollBar> scrollBar_;
  gCArray<CKV2Button*> rows_;
  CKV2Button* selected_ = nullptr;
  std::unique_ptr<CRichTextRenderer> renderer_;
  CImWidget* sample_ = nullptr;
  std::unique_ptr<CTimer> clickTimer_;
  CKV2Button* lastClicked_ = nullptr;
};

// The tool settings' push button that shows the text tool's current font: its value (0xFF001042
// with flag set, an f32 font index) becomes the caption "<text 3000000084>: <font name>".
class CKV4FontButton : public CKV3PushButton {
 public:
  int64_t HandleControlMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override;

 protected:
  virtual CRichTextFontList* FontList();
};
