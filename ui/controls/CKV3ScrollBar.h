#pragma once
#include <cstdint>

#include "framework/core/gCArray.h"
#include "framework/core/gCString.h"
#include "framework/shell/CTimer.h"
#include "ui/controls/CKV2Control.h"

class CKV2Button;
class CWidget;

// What a creator hands the scroll bar's Attach (as the argument, a pointer).
class CKV3ScrollBarConstruction {
 public:
  ~CKV3ScrollBarConstruction() = default;
  uint32_t refused = 0;  // must be 0
  CWidget* view = nullptr;
  CWidget* content = nullptr;
  // Content shorter than the view sits at the view's bottom.
  uint32_t bottomAnchor = 0;
};

// The point of a drag phase (0xFF001043) in the pressed widget's frame: 0 starts, 1 moves,
// 2 ends.
struct ControlDragPhase {
  int32_t x = 0;
  int32_t y = 0;
  uint32_t phase = 0;
};

// The vertical scroll bar (kind 9): moves a content widget between y 0 and (view height -
// content height) inside a fixed view. Its arrows, track and thumb are plain buttons it owns
// and hears; it also takes the wheel over the content and the track, and keeps a sorted list
// of texts that type-ahead search jumps through.
class CKV3ScrollBar : public CKV3Control {
 public:
  static constexpr uint32_t kTrackId = 130470;
  static constexpr uint32_t kThumbId = 130471;
  static constexpr uint32_t kTrackSkinId = 130472;
  static constexpr uint32_t kThumbSkinId = 130473;
  static constexpr uint32_t kUpHolderIds[2] = {130455, 130456};
  static constexpr uint32_t kDownHolderIds[2] = {130457, 130458};
  static constexpr uint32_t kUpGlyphId = 130487;
  static constexpr uint32_t kDownGlyphId = 130489;
  static constexpr int32_t kLeastThumb = 20;
  static constexpr uint32_t kTypeAheadPause = 750;

  CKV3ScrollBar();
  ~CKV3ScrollBar() override;

  // The scroll bar's own protocol; it never runs the base's control message handling.
  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override;
  // `argument` is a CKV3ScrollBarConstruction*. 6 without a record, view or content; 22
  // without track or thumb; 24 without an arrow holder or with the refused flag.
  gCStatus Attach(uint32_t argument) override;
  gCStatus Attach(const CKV3ScrollBarConstruction* construction);
  gCStatus BuildImages(uint32_t redraw) override;
  gCStatus RebuildImages(uint32_t redraw) override;
  uint32_t IsEnabled() override { return 1; }
  gCStatus SetColour(const uint32_t* colour) override;

  // After the content's or the view's size changed.
  void UpdateRange();
  void UpdateThumbSize();
  void UpdateThumbPosition(uint32_t redraw);
  // `back` moves towards the top of the content. Both tell the owner, also when nothing moved.
  void ScrollPage(bool back);
  void ScrollBy(bool back, int32_t pixels);
  // A child of the content, moved just into the view when it is not fully inside.
  void ScrollIntoView(CWidget* widget);

  // Empty texts and zero data add nothing; equal texts go before the ones already there.
  void AddItem(const gCString& text, uint64_t data);
  void ClearItems();
  // The data of a newly found item, or 0.
  uint64_t TypeAheadFind(const gCString& typed);
  int32_t GetItemCount() const { return items_.Count(); }
  const gCString& GetItemText(int32_t index) const;
  int32_t GetCurrentMatch() const { return currentMatch_; }

  CWidget* GetTrack() const { return track_; }
  CWidget* GetThumb() const { return thumb_; }
  CWidget* GetContent() const { return content_; }
  CWidget* GetView() const { return view_; }
  // The button that drives one of the parts, as the sender of its messages; null for others.
  CKV2Control* GetPartButton(const CWidget* part) const;

  static gCStatus OnWheel(void* context, CWidget* widget, CWidget*& handledBy, IPoint point,
                          IPoint wheel);

 private:
  struct Item {
    gCString text;
    uint64_t data = 0;
  };
  enum class Part { kNone, kTrack, kThumb, kUp, kDown };

  Part PartOf(uint64_t sender) const;
  void AddButton(CWidget* widget);
  bool AddArrow(const uint32_t (&holders)[2], uint32_t glyphId, CWidget*& holder);
  bool Scrollable() const;
  // The content's y clamped into the range the view allows.
  int32_t Clamp(int64_t y) const;
  void MoveContent(int32_t y);
  void TellOwner(int32_t y);
  // Content y for a thumb y over `range`, with the heights taken when the drag began.
  void FollowThumb(int32_t thumbY, int32_t range, int32_t viewH, int32_t contentH);
  bool AboveThumb(int32_t y) const;
  bool WithinThumb(int32_t y) const;
  int64_t PressTrack(IPoint point);
  int64_t PressThumb(IPoint point);
  int64_t PressArrow(bool up);
  int64_t Click(Part part, IPoint point);
  int64_t DragPhase(Part part, const ControlDragPhase& point);

  CWidget* view_ = nullptr;
  CWidget* content_ = nullptr;
  CWidget* track_ = nullptr;
  CWidget* thumb_ = nullptr;
  CWidget* upGlyph_ = nullptr;
  CWidget* downGlyph_ = nullptr;
  uint32_t refused_ = 0;
  uint32_t bottomAnchor_ = 0;
  gCArray<CKV2Button*> buttons_;
  gCString search_;
  int32_t currentMatch_ = -1;
  CTimer searchTimer_;
  gCArray<Item*> items_;
};
