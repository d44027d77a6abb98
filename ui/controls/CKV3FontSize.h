#pragma once
#include <cstdint>
#include <memory>

#include "ui/controls/CKV2Control.h"

class CKV3PushButton;
class CKV3TextEdit;
class CTextList;
class CTxEdWidget;

// The font size control (kind 12): a numeric field in which the size in points is typed and a
// button beside it that opens a menu of standard sizes. Typing is an edit capture on the field,
// so Enter or a press anywhere else commits and Escape puts back the size shown before; every
// committed size reaches the owner as 0xFF001041.
class CKV3FontSize : public CKV3Control {
 public:
  static constexpr uint32_t kLabelId = 130561;
  static constexpr uint32_t kHolderId = 130562;
  static constexpr uint32_t kButtonId = 130563;
  static constexpr uint32_t kAfterId = 130564;
  static constexpr uint32_t kSizeListId = 130565;
  static constexpr uint32_t kButtonFaceId = 130050;
  // The first value of the size list as the resource file holds it, before it is filled.
  static constexpr uint32_t kPlaceholderValue = 3000000275u;

  CKV3FontSize();
  ~CKV3FontSize() override;

  // 22 without the field's holder or the button, 24 when either control cannot be made.
  gCStatus Attach(uint32_t argument) override;
  gCStatus ResetState() override;
  uint32_t IsEnabled() override { return 1; }
  int64_t HandleControlMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override;
  gCStatus SetColour(const uint32_t* colour) override;

  // Shows the size as a whole number.
  void SetValue(float points, uint32_t redraw);
  // The field's text read as an integer: 0 for what is no number.
  int32_t GetTypedValue() const;
  bool IsEditing() const;
  CKV3TextEdit* GetTextEdit() const { return edit_.get(); }
  CKV3PushButton* GetMenuButton() const { return button_.get(); }
  CTxEdWidget* Field() const;

  // The standard sizes go into the shared list once, over its placeholder entry.
  static void FillSizeList(CTextList* list);

 private:
  static gCStatus OnFieldLeftDown(void* context, CWidget* widget, CWidget*& handledBy,
                                  IPoint point);
  static gCStatus OnFieldKey(void* context, CWidget* widget, CWidget*& handledBy, uint32_t key);
  static uint32_t OnFieldMessage(void* context, CWidget* widget, uint32_t message, uint64_t a,
                                 uint64_t b);
  // Leaves edit mode: off the capture stack, the focus back to the window, no selection.
  void EndEdit();
  void Report(float points);

  std::unique_ptr<CKV3TextEdit> edit_;
  std::unique_ptr<CKV3PushButton> button_;
  CWidget* editField_ = nullptr;  // compared only, never followed
  float saved_ = 0.0f;
};
