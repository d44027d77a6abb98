#pragma once
#include <cstdint>

#include "framework/core/gCArray.h"
#include "ui/panes/CKV3ControlPane.h"

class CKV2Button;
class CKV3PushButton;
class CKV3ScrollBar;
struct WidgetLayout;

namespace refs_pane_ids {
inline constexpr uint32_t kPane = 124200u;
inline constexpr uint32_t kStateTag = 0xFF003E8Fu;
inline constexpr uint32_t kBackdropArea = 113003u;
inline constexpr uint32_t kLoadButton = 124220u;
inline constexpr uint32_t kMenuButton = 124221u;
inline constexpr uint32_t kScrapButton = 124222u;
inline constexpr uint32_t kViewButton = 124223u;
inline constexpr uint32_t kViewport = 124209u;
inline constexpr uint32_t kList = 124210u;
inline constexpr uint32_t kScrollBar = 124225u;
inline constexpr uint32_t kRow = 124211u;
inline constexpr uint32_t kThumbnail = 124212u;
inline constexpr uint32_t kHoverArea = 124215u;
inline constexpr uint32_t kShowButton = 124216u;
inline constexpr uint32_t kKindButton = 124217u;
inline constexpr uint32_t kMenu = 100036u;
inline constexpr uint32_t kImageKind0 = 124230u;  // 1 and 2 follow
inline constexpr uint32_t kMenuMark = 130050u;
inline constexpr uint32_t kShowIcons = 130053u;
inline constexpr uint32_t kShowText = 3000000317u;
inline constexpr uint32_t kMissingText = 3000000215u;
inline constexpr uint32_t kCmdLoad = 0xB2DFA04Du;
inline constexpr uint32_t kCmdAddScrap = 0xB2DFA051u;
inline constexpr uint32_t kCmdAddView = 0xB2DFA052u;
// The reference manager's list and the references' notices.
inline constexpr uint32_t kMsgCount = 0xFF0010B4u;
inline constexpr uint32_t kMsgAtIndex = 0xFF0010B7u;
inline constexpr uint32_t kMsgRemoved = 0xFF0010B5u;
inline constexpr uint32_t kMsgChanged = 0xFF0010B9u;
inline constexpr uint32_t kMsgAdded = 0xFF0010BBu;
inline constexpr uint32_t kMsgShown = 0xFF0010BCu;
inline constexpr uint32_t kMsgPaintingSize = 0xFF000002u;
}  // namespace refs_pane_ids

// The reference images panel: a row for every reference of the reference manager's list (a
// thumbnail, a show/hide button that fades in under the pointer, and a button for the
// reference's own menu) and buttons that load a reference image, add a scrap or add a view.
// It changes references only by showing and hiding their windows; the references themselves
// are reached through `ReferenceImagesHook`.
class CKV3RefsPane : public CKV3ControlPane {
 public:
  CKV3RefsPane();
  ~CKV3RefsPane() override;

  gCStatus GetSizeLimits(WidgetLayout& layout, uint32_t& areaMode) override;
  gCStatus OnOpening(uint32_t zero, uint32_t update, uint64_t openParameter) override;
  gCStatus RefreshContents() override;
  gCStatus CreateControls(uint64_t creationParameter) override;
  int64_t OnPaneMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override;
  int64_t OnControlChanged(CKV2Control* control, uint64_t data) override;
  gCStatus ApplyValueToControls(uint32_t colour) override;

  gCStatus RebuildRows();
  gCStatus AddRow(void* reference);
  gCStatus UpdateRow(void* reference, uint32_t redraw);
  // A null button takes the row's (its user data 6).
  void UpdateShowButton(void* reference, CKV3PushButton* button, uint32_t redraw);
  // Null removes every row.
  void RemoveRows(const void* reference, uint32_t redraw);
  // Null lays out from the top.
  void LayoutRows(CKV2Button* from, uint32_t redraw);

  CWidget* FindRow(const void* reference) const;
  CWidget* GetList() const { return list_; }
  CWidget* GetViewport() const { return viewport_; }
  CKV3ScrollBar* GetScrollBar() const { return scrollBar_; }
  const gCArray<CKV2Button*>& RowButtons() const { return rowButtons_; }
  const gCArray<CKV3PushButton*>& RowControls() const { return rowControls_; }

  // The side panels' first placement: the top-left corner at the pointer (the pen's place,
  // else the cursor's). Always 2.
  static gCStatus PlaceAtPointer(CKV3Pane& pane, WidgetLayout& layout, uint32_t& areaMode);

 private:
  bool RootShown() const;
  void ShowMissing() const;
  void DropRows();
  static gCStatus OnHoverPressed(void* pane, CWidget* widget, CWidget*& handledBy, IPoint point);
  static gCStatus OnHoverHeartbeat(void* pane, CWidget* area);

  CWidget* list_ = nullptr;
  CWidget* viewport_ = nullptr;
  CKV3ScrollBar* scrollBar_ = nullptr;
  gCArray<CKV2Button*> rowButtons_;
  gCArray<CKV3PushButton*> rowControls_;
};
