#pragma once
#include <cstdint>

#include "framework/core/gCArray.h"
#include "ui/panes/CKV3Pane.h"

class CKV2Control;

inline constexpr uint32_t kSavePromptId = 1000u;
inline constexpr uint32_t kSavePromptQuestion = 1001u;
inline constexpr uint32_t kSavePromptSave = 1010u;
inline constexpr uint32_t kSavePromptDiscard = 1011u;
inline constexpr uint32_t kSavePromptCancel = 1012u;
// The answers the UI manager hears, with the prompt and the open parameter.
inline constexpr uint32_t kMsgSaveAnswerSave = 0xFF00001Cu;
inline constexpr uint32_t kMsgSaveAnswerDiscard = 0xFF00001Du;
inline constexpr uint32_t kMsgSaveAnswerCancel = 0xFF00001Eu;

// The question before a changed painting is discarded: save, go on without saving, or cancel.
// The caller's open parameter comes back unchanged with the answer, so the UI manager knows
// what it was about to do.
class CSavePrompt : public CKV3Pane {
 public:
  CSavePrompt();
  ~CSavePrompt() override;

  gCStatus BuildContents(uint64_t creationParameter) override;
  int64_t OnWidgetEvent(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override;
  gCStatus OnOpening(uint32_t zero, uint32_t update, uint64_t openParameter) override;
  gCStatus OnButton(uint64_t result) override;
  gCStatus OnOpened() override;
  gCStatus SetColour(uint32_t colour, uint32_t redraw) override;

  uint64_t GetOpenParameter() const { return openParameter_; }
  const gCArray<CKV2Control*>& Controls() const { return controls_; }

 private:
  static gCStatus OnKey(void* pane, CWidget* widget, CWidget*& handledBy, uint32_t key);

  uint64_t openParameter_ = ~uint64_t{0};
  gCArray<CKV2Control*> controls_;
};
