#pragma once
#include <cstdint>

#include "framework/core/gCArray.h"
#include "ui/panes/CKV3Pane.h"

class CKV2Control;

inline constexpr uint32_t kYesNoDialogId = 124800u;
inline constexpr uint32_t kYesNoFirstButton = 124801u;
inline constexpr uint32_t kYesNoSecondButton = 124802u;
inline constexpr uint32_t kYesNoThirdButton = 124803u;
inline constexpr uint32_t kYesNoQuestionText = 124804u;
inline constexpr uint32_t kYesNoTitleText = 124805u;

// The modal question box: a title, a question and up to three answer buttons, filled from the
// CKV3YesNoDialogSetup given as the open parameter. The owner hears the answer (0xFF00112E:
// 1 first button, 0 second, 2 third) as the dialog closes; Escape tells nobody.
class CKV3YesNoDialog : public CKV3Pane {
 public:
  CKV3YesNoDialog();
  ~CKV3YesNoDialog() override;

  gCStatus BuildContents(uint64_t creationParameter) override;
  int64_t OnWidgetEvent(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override;
  gCStatus OnOpening(uint32_t zero, uint32_t update, uint64_t openParameter) override;
  gCStatus OnButton(uint64_t result) override;
  gCStatus OnClose() override;
  gCStatus OnOpened() override;
  gCStatus SetColour(uint32_t colour, uint32_t redraw) override;

  // -1 until a button is chosen.
  int32_t GetAnswer() const { return answer_; }
  // The set-up's title text id: the question its owner tells the answers apart by; -1 none.
  uint32_t GetTitleTextId() const { return setupTitleId_; }
  const gCArray<CKV2Control*>& Controls() const { return controls_; }

 private:
  static gCStatus OnKey(void* pane, CWidget* widget, CWidget*& handledBy, uint32_t key);

  uint32_t setupTitleId_ = 0xFFFFFFFFu;
  gCArray<CKV2Control*> controls_;
  int32_t answer_ = -1;
};
