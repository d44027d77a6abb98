#pragma once
#include <cstdint>

#include "framework/core/gCBaseObject.h"
#include "framework/core/gCString.h"
#include "ui/controls/CKV2Control.h"

class CImage;
class CKV2Button;

// What a pane hands a pattern picker's Attach: which parts the tile has and what it shows.
class CKV4PatternPickerData : public gCBaseObject {
 public:
  virtual ~CKV4PatternPickerData() = default;

  // 1: a click opens the menu; 0: it tells the owner 0xFF001044.
  uint32_t hasMenu = 1;
  // 0: menu 150825; otherwise 150826.
  uint32_t menuVariant = 0;
  // 1: a square picture with the caption beside it; 0: the picture spans the tile.
  uint32_t showCaption = 1;
  // Carried with the record; the picker does not read it.
  uint32_t fourthFlag = 0;
  // Shown for an empty caption; Attach makes it string 3000000707 when empty.
  gCString fallbackCaption;
  // Which way round the tile's background runs from light grey to white.
  uint32_t backgroundOrder = 1;
  // Drawn into the picture at Attach, which then clears it; the caller's.
  CImage* picture = nullptr;
  gCString caption;
};

// A tile (kind 17) that shows a picture of the current item (a pattern, a paper or another
// image chosen elsewhere) and a caption naming it. It holds no value: a click opens a small
// menu of actions or, without one, asks the owner to act; the owner sets what it shows.
class CKV4PatternPicker : public CKV3Control {
 public:
  static constexpr uint32_t kPictureId = 150822;
  static constexpr uint32_t kCaptionId = 150823;
  static constexpr uint32_t kEndId = 150824;
  static constexpr uint32_t kFrameSkin = 130046;
  static constexpr uint32_t kMenu = 150825;
  static constexpr uint32_t kOtherMenu = 150826;
  static constexpr uint32_t kFallbackText = 3000000707u;
  static constexpr uint32_t kFirstEntry = 3000000708u;
  static constexpr uint32_t kLastEntry = 3000000710u;
  // To the owner: a click without a menu, and the three menu entries.
  static constexpr uint32_t kClicked = 0xFF001044u;
  static constexpr uint32_t kFirstChosen = 0xFF001045u;

  CKV4PatternPicker();
  ~CKV4PatternPicker() override;

  // The base's argument carries no record: the defaults.
  gCStatus Attach(uint32_t argument) override;
  // 24 without the picture widget.
  gCStatus Attach(const CKV4PatternPickerData* data);
  // Only the active flag: the tile ignores the pointer without dimming.
  gCStatus SetEnabled(uint32_t enabled, uint32_t apply, uint32_t redraw) override;
  uint32_t IsEnabled() override { return IsWidgetActive(); }
  int64_t HandleControlMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override;

  // Draws the image over the picture, scaled to it. 6 without an image, 24 without the
  // picture widget, or the drawing's status.
  gCStatus SetCaption(CImage* image, uint32_t redraw);
  // The caption fitted to the free width; 22 without the caption widget.
  gCStatus SetCaptionFitted(gCString text);
  void OnClick();
  void OnCommand(uint32_t menuId, uint32_t value);

  const CKV4PatternPickerData& GetSettings() const { return settings_; }
  CKV2Button* GetTileButton() const { return tile_; }

 private:
  CKV4PatternPickerData settings_;
  CKV2Button* tile_ = nullptr;  // owned
};
