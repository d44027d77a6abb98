#pragma once
#include <cstdint>

#include "framework/core/gCString.h"
#include "ui/panes/CKV3ControlPane.h"

class CImage;
class CKV3DropManagerEvent;

namespace saver_ids {
inline constexpr uint32_t kPane = 129900;
inline constexpr uint32_t kPreview = 129105;
inline constexpr uint32_t kPreviewHint = 129106;
inline constexpr uint32_t kNameGroup = 129015;
inline constexpr uint32_t kName = 129016;
inline constexpr uint32_t kAuthor = 129017;
inline constexpr uint32_t kCommentGroup = 129110;
inline constexpr uint32_t kCommentHint = 129111;
inline constexpr uint32_t kComment = 129021;
inline constexpr uint32_t kNameHint = 3000000619u;
inline constexpr uint32_t kAuthorHint = 3000000620u;
inline constexpr uint32_t kNameTitle = 3000000621u;
inline constexpr uint32_t kCommentHintText = 3000000622u;
inline constexpr uint32_t kCommentTitle = 3000000623u;
inline constexpr uint32_t kCommentStart = 3000000624u;
inline constexpr uint32_t kUntitled = 3000000530u;
inline constexpr uint32_t kByline = 3000000565u;
inline constexpr uint32_t kAuthorTitle = 3000000577u;
inline constexpr uint32_t kDialogFailed = 3000000239u;
inline constexpr uint32_t kImageUnreadable = 3000000238u;
inline constexpr uint32_t kImageNotMade = 3000000247u;
inline constexpr uint32_t kPreviewLocation = 0xFF004117u;
inline constexpr uint32_t kKeyLabel = 0xB2DFA1EDu;
inline constexpr uint32_t kCmdStringPrompt = 0xB2DFA199u;
inline constexpr uint32_t kCmdManyLinePrompt = 0xB2DFA19Au;
inline constexpr uint32_t kMsgPromptAnswer = 0xFF00105Fu;
// The question whose answer resumes (1) or ends (0) the recording.
inline constexpr uint32_t kQuestion = 129750;
inline constexpr int32_t kCommentLimit = 250;
inline constexpr int32_t kCommentMaxHeight = 500;
inline constexpr int32_t kEmptyCommentHeight = 30;
inline constexpr uint32_t kLabelOpacity = 160;
}  // namespace saver_ids

// The dialog a stopped recording ends in: the script's name, its author, a comment and a
// preview picture go into the recording's header, and OK saves it; Cancel throws the
// recording away. A save that does not happen (the destination dialog cancelled, a file
// error) keeps the saver open over the recording, which stays paused and unsaved.
class CKV3ScriptSaver : public CKV3ControlPane {
 public:
  CKV3ScriptSaver();
  ~CKV3ScriptSaver() override;

  gCStatus OnOpening(uint32_t zero, uint32_t update, uint64_t openParameter) override;
  gCStatus OnCleanup(uint32_t animate, uint32_t update, uint64_t result) override;
  gCStatus CreateControls(uint64_t creationParameter) override;
  int64_t OnPaneMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override;
  int64_t OnControlChanged(CKV2Control* control, uint64_t data) override;
  gCStatus ApplyValueToControls(uint32_t colour) override;
  gCStatus Dismiss(uint32_t result) override;

  // Apply 0 opens the prompt; apply 1 keeps the text.
  gCStatus EditScriptName(const gCString& text, uint32_t apply);
  gCStatus EditAuthorName(const gCString& text, uint32_t apply);
  gCStatus EditComment(const gCString& text, uint32_t apply);
  // Null asks for a picture file.
  gCStatus SetPreviewImage(const CImage* image);
  gCStatus OnDrop(CKV3DropManagerEvent* event);
  void LayoutContents();

  const gCString& GetScriptName() const { return name_; }
  const gCString& GetAuthorName() const { return author_; }
  const gCString& GetComment() const { return comment_; }
  uint32_t GetOpeningParameter() const { return openParameter_; }
  bool HasPreview() const;

 private:
  void AskText(uint32_t labelId, const gCString& start, uint32_t title, int32_t limit,
               bool manyLines);
  void OnPromptAnswer(gCCmdTarget* prompt, const gCString& text);
  void OnQuestionAnswer(int64_t answer);
  // The recording ends without being saved: state 0, the temporary file gone.
  void DiscardRecording();

  gCString name_;
  gCString author_;
  gCString comment_;
  uint32_t openParameter_ = 0;
};
