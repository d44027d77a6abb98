#pragma once
#include <cstdint>
#include <memory>

#include "framework/core/PointRect.h"
#include "framework/core/gCArray.h"
#include "framework/widgets/CLifeAnchor.h"
#include "ui/panes/CKV3Pane.h"

class CImage;
class CImWidget;
class CKV2Control;
class CKV4XYMeasure;
class CKV4XYMeasureSetup;
struct CanvasResizeRequest;

namespace resize_ids {
inline constexpr uint32_t kPane = 102000;
inline constexpr uint32_t kSizeHost = 102009;
inline constexpr uint32_t kRowBelowSize = 102010;
inline constexpr uint32_t kOk = 102032;
inline constexpr uint32_t kCancel = 102033;
inline constexpr uint32_t kAnchorButton = 102034;
inline constexpr uint32_t kBottomRow = 102035;
inline constexpr uint32_t kAnchorGroup = 102050;
inline constexpr uint32_t kFrame = 102053;
inline constexpr uint32_t kThumbnail = 102054;
inline constexpr uint32_t kAnchorMenu = 102055;
inline constexpr uint32_t kTooWideNote = 102058;
inline constexpr uint32_t kFirstAnchor = 3000000331u;
inline constexpr uint32_t kMenuButtonText = 130050;
// The XY measure's own tree, loaded into the host.
inline constexpr uint32_t kSizeTree = 150700;
// The dialog's own titles of the two modes, and the commands whose texts stand in for them.
inline constexpr uint32_t kScaleTitle = 102001;
inline constexpr uint32_t kCanvasTitle = 102002;
inline constexpr uint32_t kScaleCommand = 0xB2DFA0A6u;
inline constexpr uint32_t kCanvasCommand = 0xB2DFA0A7u;
// Engine traffic.
inline constexpr uint32_t kMsgPaintingInfo = 0xFF000005u;
inline constexpr uint32_t kMsgDrawPainting = 0xFF001055u;
inline constexpr uint32_t kMsgResize = 0xFF00107Cu;
inline constexpr uint32_t kMsgResolution = 0xFF00107Du;
inline constexpr uint32_t kMsgUnit = 0xFF00107Eu;
// The limits every painting side keeps.
inline constexpr int32_t kMinSide = 50;
inline constexpr int32_t kMaxSide = 32000;
// The thumbnail fits this square; the preview is at most this high.
inline constexpr int32_t kThumbnailBox = 400;
inline constexpr int32_t kPreviewHeight = 134;
}  // namespace resize_ids

// The painting size dialog: mode 0 scales the painting to the size typed in its XY measure,
// mode 1 changes the canvas around the picture, which a thumbnail dragged in a frame (or the
// anchor menu) places. OK asks the engine for the change and keeps the dialog open when the
// engine refuses it.
class CKV2ResizePane : public CKV3Pane {
 public:
  CKV2ResizePane();
  ~CKV2ResizePane() override;

  gCStatus BuildContents(uint64_t creationParameter) override;
  int64_t OnWidgetEvent(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override;
  gCStatus OnOpening(uint32_t zero, uint32_t update, uint64_t mode) override;
  gCStatus OnOpened() override;
  gCStatus OnButton(uint64_t result) override;
  int64_t OnMenuCommand(uint32_t menuId, uint32_t itemId) override;
  gCStatus SetColour(uint32_t colour, uint32_t redraw) override;

  gCStatus SetMode(uint32_t mode);
  gCStatus OnControlClicked(CKV2Control* control);
  // Sizes the frame to the typed size and the thumbnail to the painting within it.
  gCStatus LayoutPreview();
  // Moves the thumbnail there over 500 ms while the application ticks.
  void AnimateThumbnailTo(IPoint target);
  // The held-press drag of the thumbnail inside its limits; the anchor follows it.
  gCStatus DragThumbnail();
  void ShowAnchorMenu();
  // The request OK sends for a size other than the painting's.
  CanvasResizeRequest MakeRequest(IPoint size, IPoint oldSize) const;

  // Enter closes with OK's id and Escape with 0; shared with the new painting dialog.
  static gCStatus OnKeyDown(void* pane, CWidget* widget, CWidget*& handledBy, uint32_t key);
  static CKV4XYMeasure* FindSizeControl(const gCArray<CKV2Control*>& controls);
  // Enter and Escape typed in a field of the XY measure: the field takes its value as the
  // control's own key handling does, then the dialog closes as from its root.
  struct FieldKeys {
    WidgetKeyCallback next = nullptr;
    void* nextContext = nullptr;
    CKV3Pane* pane = nullptr;
    // How the pane answers the two keys; null: as the resize dialogs do (OnKeyDown).
    WidgetKeyCallback answer = nullptr;
  };
  static void ChainFieldKeys(CKV4XYMeasure* size, CKV3Pane* pane, FieldKeys* chain);
  // The XY measure over its tree in the host widget, added to `controls`; null and 24 when it
  // cannot be made.
  static CKV4XYMeasure* AddSizeControl(CWidget* host, gCCmdTarget* owner,
                                       const CKV4XYMeasureSetup& setup,
                                       gCArray<CKV2Control*>& controls, gCStatus* status);
  // The title of a command's text: a final ".." goes (a text shorter than two goes whole).
  static gCString TitleFromCommandText(const gCString& text);
  // The title of a mode: its own text, else its command's.
  static gCString TitleOfMode(uint32_t mode);
  // Where the thumbnail lies along one side of the frame for an anchor of 0 to 1.
  static int32_t AnchoredPosition(float anchor, int32_t frame, int32_t thumb);
  // The size of the thumbnail image of a painting: within the box, with its aspect.
  static IPoint ThumbnailSize(int32_t width, int32_t height);

  // ---- State read by tests ----
  uint32_t GetMode() const { return mode_; }
  FPoint GetAnchor() const { return anchor_; }
  void SetAnchor(FPoint anchor) { anchor_ = anchor; }
  const CImage* GetThumbnailImage() const { return thumbnail_.get(); }
  CImWidget* GetThumbnailWidget() const { return thumbnailWidget_; }
  CWidget* GetFrame() const { return frame_; }
  bool IsPreviewTooWide() const { return tooWide_; }
  const gCArray<CKV2Control*>& Controls() const { return controls_; }
  // Lets the held-press loops learn that the dialog went during a tick.
  const CLifeAnchor& Life() const { return life_; }

 private:
  static gCStatus OnFrameRightDown(void* pane, CWidget* widget, CWidget*& handledBy, IPoint point);
  static gCStatus OnFrameRightUp(void* pane, CWidget* widget, CWidget*& handledBy, IPoint point);
  static gCStatus OnThumbnailDrag(void* pane, CWidget* widget, CWidget*& handledBy, IPoint point);
  CWidget* Part(uint32_t id) const;
  void PlaceBottomRow(int32_t height);

  gCArray<CKV2Control*> controls_;
  uint32_t mode_ = 0;
  CWidget* frame_ = nullptr;
  CImWidget* thumbnailWidget_ = nullptr;
  std::unique_ptr<CImage> thumbnail_;
  uint32_t measureSwitch_ = 1;
  FPoint anchor_{0.5f, 0.5f};
  uint32_t unitMenu_ = 1;
  bool tooWide_ = false;
  bool rightPressed_ = false;
  FieldKeys fieldKeys_;
  CLifeAnchor life_;
};
