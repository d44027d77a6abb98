#pragma once
#include <cstdint>
#include <memory>

#include "engine/backbone/uihost/ShadowEditRecords.h"
#include "ui/panes/CKV3ControlPane.h"

class CKV4Slider;

namespace shadow_ids {
inline constexpr uint32_t kPane = 124850;
inline constexpr uint32_t kPad = 124855;
inline constexpr uint32_t kPreview = 124856;
inline constexpr uint32_t kSize = 124860;
inline constexpr uint32_t kOpacity = 124861;
inline constexpr uint32_t kOffsetX = 124862;
inline constexpr uint32_t kOffsetY = 124863;
inline constexpr uint32_t kColour = 124870;
inline constexpr uint32_t kPixelsText = 3000000271u;
inline constexpr uint32_t kCmdShowShadowEdit = 0xB2DFA19Fu;  // "CID_ShowShadowEditDialog"
inline constexpr uint32_t kMsgShadowAnswer = 0xFF001151u;    // to the owner
}  // namespace shadow_ids

namespace shadow_edit {

inline constexpr float kMaxSize = 50.0f;
inline constexpr int32_t kMaxOffset = 50;

// The caller's record brought into the pane's ranges: a shadow read from a file may hold
// anything, and a NaN or an offset past the pad would reach the preview and the sliders.
ShadowSettings Sanitised(const ShadowSettings& from);

// Slider fraction to setting and back.
float SizeFromFraction(float fraction);
int32_t OffsetFromFraction(float fraction);
float FractionOfSize(float size);
float FractionOfOffset(int32_t offset);

}  // namespace shadow_edit

// The modal dialog in which a drop shadow is edited: a preview whose own shadow effect follows
// the settings, an offset pad on which the shadow is dragged, sliders for size, opacity and the
// two offsets in a ring, and a colour button (a click opens the precise colour pane, a held
// press the floating picker). OK hands the edited copy to the owner (0xFF001151).
class CKV3ShadowEditPane : public CKV3ControlPane {
 public:
  CKV3ShadowEditPane();
  ~CKV3ShadowEditPane() override;

  // 6 without a setup or settings; 24 when the copy cannot be made.
  gCStatus OnOpening(uint32_t zero, uint32_t update, uint64_t setup) override;
  gCStatus OnCleanup(uint32_t animate, uint32_t update, uint64_t result) override;
  gCStatus CreateControls(uint64_t creationParameter) override;
  int64_t OnPaneMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override;
  int64_t OnControlPressed(CKV2Control* control, uint64_t data) override;
  int64_t OnControlChanged(CKV2Control* control, uint64_t data) override;
  gCStatus ApplyValueToControls(uint32_t colour) override;
  // OK and Cancel close with their id, which OnCleanup tells apart.
  gCStatus Dismiss(uint32_t result) override;

  // -1: every control.
  void ShowShadow(int32_t controlId, uint32_t redraw);
  void OnSliderChanged(uint32_t controlId, float fraction);

  const shadow_edit::ShadowSettings* GetShadow() const { return shadow_.get(); }

 private:
  int64_t DragOffsets(IPoint pressed);
  void TakeColour(const void* colourValue);

  std::unique_ptr<shadow_edit::ShadowSettings> shadow_;
};
