#pragma once
#include <cstdint>

#include "framework/core/gCString.h"
#include "ui/controls/CKV2Control.h"

class CTextList;
class CTxWidget;
class CWidgetEffectBase;

// The popup list (kind 8): a caption "Label: entry" over a push-button skin; a click opens a
// menu of its text list at the pointer with the current entry checked, and a choice selects
// the entry and tells the owner its index (0xFF001041). Its value is the selected index.
class CKV3PopupListControl : public CKV3Control {
 public:
  static constexpr uint32_t kCaptionId = 130426;
  static constexpr uint32_t kSkinId = 130001;

  CKV3PopupListControl();

  // `argument` is the text list's resource id: 24 when it cannot be loaded.
  gCStatus Attach(uint32_t listId) override;
  gCStatus BuildImages(uint32_t redraw) override;
  gCStatus RebuildImages(uint32_t redraw) override { return BuildImages(redraw); }
  gCStatus ResetState() override;
  gCStatus SetPressed(uint32_t pressed, uint32_t apply, uint32_t redraw) override;
  gCStatus ClearPressed() override { return ClearPressedState(); }
  gCStatus SetEnabled(uint32_t enabled, uint32_t apply, uint32_t redraw) override;
  uint32_t IsEnabled() override { return IsWidgetActive(); }
  int64_t HandleControlMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override;
  gCStatus SetColour(const uint32_t* colour) override;

  // Shows the entry; an index outside the list, or no list, changes nothing.
  gCStatus SelectIndex(int32_t index);
  // The first entry of `list` whose text equals `text`, ASCII case folded.
  gCStatus SelectByText(const gCString& text, const CTextList* list);
  // The selected index, -1 before one is selected.
  int32_t GetSelectedIndex() const;
  CTextList* GetList() const;
  uint32_t GetListId() const { return listId_; }
  const gCString& GetLabelText() const { return label_; }
  CTxWidget* Caption() const;

  static gCStatus OnLeftDown(void* context, CWidget* widget, CWidget*& handledBy, IPoint point);
  static gCStatus OnHeartbeat(void* context, CWidget* widget);

 private:
  void OnPopupCommand(uint64_t menuId, uint64_t value);
  CWidgetEffectBase* Highlight() const;

  uint32_t listId_ = 0;
  gCString label_;
};
