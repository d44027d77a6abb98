#pragma once
#include <cstdint>

#include "framework/core/gCBaseObject.h"
#include "ui/controls/EntryRow.h"

class CImage;
class CKV2Button;
class CTextList;
class gCImageList;

// What a pane hands a tab control's Attach.
class CKV4TabControlData : public gCBaseObject {
 public:
  virtual ~CKV4TabControlData() = default;
  uint32_t textListId = 0;
  // 0xFFFFFFFF: text tabs.
  uint32_t imageListId = 0xFFFFFFFFu;
};

// The tab strip (kind 16): one tab per entry of a text list (at most 10) directly in the
// control's widget, touching with a small gap; the current tab is raised, in front and drawn
// with its own skin. Its value is the current tab's index, -1 before one is chosen; a right
// press offers the tabs as a menu.
class CKV4TabControl : public CKV3EntryRowControl {
 public:
  static constexpr uint32_t kIconTabId = 150815;
  static constexpr uint32_t kIconId = 150816;
  static constexpr uint32_t kTextTabId = 150817;
  static constexpr uint32_t kCaptionId = 150818;
  static constexpr uint32_t kCurrentSkinId = 150811;
  static constexpr uint32_t kOtherSkinId = 150812;

  CKV4TabControl();

  // The base's argument carries no record: 6.
  gCStatus Attach(uint32_t argument) override;
  // 6 without a record; 24 without the text list.
  gCStatus Attach(const CKV4TabControlData* data);
  gCStatus SetColour(const uint32_t* colour) override;

  gCStatus BuildTabs(CTextList* list, gCImageList* images);
  // An index without a tab changes nothing.
  void SetValue(int32_t index, uint32_t redraw) override;
  CKV2Button* FindTab(int32_t index) const { return FindEntryButton(index); }
  int32_t GetTabCount() const { return GetEntryCount(); }

 private:
  CImage* currentSkin_ = nullptr;
  CImage* otherSkin_ = nullptr;
};
