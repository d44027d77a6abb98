#pragma once
#include <cstdint>

#include "ui/panes/CKV3ControlPane.h"

class CKV4XYMeasure;

namespace player_ids {
inline constexpr uint32_t kPane = 129800;
inline constexpr uint32_t kPreview = 129010;
inline constexpr uint32_t kNameGroup = 129015;
inline constexpr uint32_t kName = 129016;
inline constexpr uint32_t kAuthor = 129017;
inline constexpr uint32_t kCommentGroup = 129020;
inline constexpr uint32_t kGroupText = 129021;
inline constexpr uint32_t kNewerGroup = 129812;
inline constexpr uint32_t kOptions = 129802;
inline constexpr uint32_t kSkipWaits = 129805;
inline constexpr uint32_t kRecordedSize = 129806;
inline constexpr uint32_t kSize = 129804;
inline constexpr uint32_t kWholeNote = 129810;
inline constexpr uint32_t kWholeNoteText = 129811;
inline constexpr uint32_t kSizeTree = 150700;
// Texts.
inline constexpr uint32_t kUntitled = 3000000530u;
inline constexpr uint32_t kByline = 3000000565u;
inline constexpr uint32_t kRecordedAt = 3000000615u;
inline constexpr uint32_t kPlayCaption = 3000000616u;
inline constexpr uint32_t kNewerFirst = 3000000632u;
inline constexpr uint32_t kNewerSecond = 3000000633u;
inline constexpr uint32_t kPaintingNotMade = 3000000247u;
// The header's low 16 flag bits when the script restores the whole painting.
inline constexpr uint32_t kWholePainting = 0xFFFFu;
inline constexpr int32_t kTextMaxHeight = 500;
inline constexpr int32_t kMaxSide = 32000;
inline constexpr int32_t kMinSide = 100;
inline constexpr uint32_t kMsgNewPainting = 0xFF000002u;
inline constexpr uint32_t kMsgNewPaintingComing = 0xFF00109Eu;
}  // namespace player_ids

// The dialog a loaded script opens in: what its header tells (preview, name, author, comment),
// a warning when a newer build of the program made it, and the playback options with the size
// of the painting it plays onto. OK makes that painting, opens the playback strip and starts
// playback; any other close stops the script manager, which keeps the script loaded.
class CKV3ScriptPlayer : public CKV3ControlPane {
 public:
  CKV3ScriptPlayer();
  ~CKV3ScriptPlayer() override;

  gCStatus CreateControls(uint64_t creationParameter) override;
  int64_t OnPaneMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override;
  gCStatus OnButton(uint64_t result) override;
  gCStatus Dismiss(uint32_t result) override;

  CKV4XYMeasure* SizeControl();

 private:
  // A text child shows the text at its width (at most 500 high); its group ends 7 below it.
  static void ShowGroupText(CWidget* group, const gCString& text);
  gCStatus AddSizeControl(CWidget* host, int32_t width, int32_t height);
  gCStatus MakePainting(bool recordedSize);
  bool Checked(uint32_t id, bool missing);
};
