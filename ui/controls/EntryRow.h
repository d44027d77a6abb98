#pragma once
#include <cstdint>

#include "framework/core/gCArray.h"
#include "ui/controls/CKV2Control.h"

class CKV2Button;
class CTextList;
class CTxWidget;
class gCImageList;

// What the type control and the tab strip share: one button per entry of a text list, whose
// widgets carry the entry's value (user value 0) and index (user value 1); the value is the
// chosen entry's index (-1 before one is chosen); clicks and menu answers choose and report,
// and a right press offers the entries as a menu.
class CKV3EntryRowControl : public CKV3Control {
 public:
  static constexpr uint32_t kNoList = 0xFFFFFFFFu;
  static constexpr int32_t kMostEntries = 10;

  ~CKV3EntryRowControl() override;

  // A click of an entry chooses it and reports; 0xFF001042 sets the rounded index, or with
  // flag 0 reads the chosen one; 0xFF001126 is a menu answer (2).
  int64_t HandleControlMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) final;
  // An index without an entry changes nothing.
  virtual void SetValue(int32_t index, uint32_t redraw) = 0;
  // The first entry of the answered value chosen and reported; another menu's answer, or a
  // value of no entry, changes nothing.
  void OnMenuChoice(uint64_t menuId, uint64_t value);
  CKV2Button* FindEntryButton(int32_t index) const;
  int32_t GetValue() const { return value_; }
  int32_t GetEntryCount() const { return buttons_.Count(); }
  uint32_t GetIconMode() const { return iconMode_; }

  static gCStatus OnRowRightPressed(void* context, CWidget* widget, CWidget*& handledBy,
                                    IPoint point);

 protected:
  explicit CKV3EntryRowControl(ControlKind kind) : CKV3Control(kind) {}
  // The record's lists: 24 without the text list; an image list that cannot be had turns
  // icon mode off.
  gCStatus TakeLists(uint32_t textListId, uint32_t imageListId, CTextList*& list,
                     gCImageList*& images);
  // The lists again for a rebuild; false when one that is needed is missing.
  bool ListsFor(CTextList*& list, gCImageList*& images) const;
  void DeleteButtons();
  // Makes the entry's button (its tool tip the entry's text in icon mode) and keeps it; false
  // when it cannot be made or attached.
  bool AddEntryButton(CWidget* entry, const gCString& text);

  int32_t value_ = -1;
  uint32_t textListId_ = 0;
  uint32_t imageListId_ = 0;
  gCArray<CKV2Button*> buttons_;
  uint32_t iconMode_ = 1;
};

// A caption shrunk to fit its entry sits lower the smaller it became: 9 or 10 points at y 8,
// 11 or 12 at 7, 13 at 6; other sizes keep their y.
void PlaceShrunkEntryCaption(CTxWidget* caption);
