#pragma once
#include <cstdint>

#include "framework/core/gCBaseObject.h"
#include "ui/controls/EntryRow.h"

class CImWidget;
class CKV2Button;
class CTextList;
class gCImageList;

// What the tool settings pane hands a type control's Attach.
class CKV3TypeControlData : public gCBaseObject {
 public:
  virtual ~CKV3TypeControlData() = default;
  uint32_t textListId = 0;
  // 0xFFFFFFFF: no icons, the entries show their texts.
  uint32_t imageListId = 0xFFFFFFFFu;
};

// The type control (kind 7): a row of adjacent buttons, one per entry of a text list (at most
// 10), showing icons or texts, the chosen one tinted; a right press on the row offers the same
// entries as a menu. Its value is the chosen entry's index, -1 before one is chosen.
class CKV3TypeControl : public CKV3EntryRowControl {
 public:
  static constexpr uint32_t kRowId = 130401;
  static constexpr uint32_t kLabelId = 130402;
  static constexpr uint32_t kNameLabelId = 130403;
  static constexpr uint32_t kSeparatorId = 130404;
  static constexpr uint32_t kIconEntryId = 130410;
  static constexpr uint32_t kIconId = 130411;
  static constexpr uint32_t kTextEntryId = 130412;
  static constexpr uint32_t kCaptionId = 130413;
  static constexpr uint32_t kRowSkinId = 130003;

  CKV3TypeControl();

  // The base's argument carries no record: 6.
  gCStatus Attach(uint32_t argument) override;
  // 6 without a record; 24 without the text list or the row.
  gCStatus Attach(const CKV3TypeControlData* data);
  gCStatus BuildImages(uint32_t redraw) override;
  gCStatus RebuildImages(uint32_t redraw) override { return BuildImages(redraw); }
  gCStatus SetColour(const uint32_t* colour) override;

  gCStatus BuildEntries(CTextList* list, gCImageList* images);
  // An index without an entry changes nothing.
  void SetValue(int32_t index, uint32_t redraw) override;
  CImWidget* GetRow() const { return row_; }

 private:
  CImWidget* row_ = nullptr;
};
