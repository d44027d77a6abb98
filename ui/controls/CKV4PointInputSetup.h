#pragma once
#include <cstdint>
#include <memory>

#include "engine/backbone/uihost/DialogRecords.h"
#include "framework/core/PointRect.h"
#include "framework/core/gCArray.h"
#include "framework/core/gCString.h"
#include "ui/controls/CKV4XYMeasureSetup.h"

// The open parameter of the point input pane (150800), shown by "CID_ShowPointInput": the
// prompt's text id, where it opens, its title, the items that name the command it answers, and
// the XY measure block it shows. The block owns the measure block; a measure block that could
// not be made is null (its allocation does not throw), and callers then open nothing.
class CKV4PointInputSetup {
 public:
  explicit CKV4PointInputSetup(IPoint at) : position(at), xyMeasure(new CKV4XYMeasureSetup()) {}
  CKV4PointInputSetup(const CKV4PointInputSetup&) = delete;
  CKV4PointInputSetup& operator=(const CKV4PointInputSetup&) = delete;

  // An application string shown above the fields; -1 for none.
  uint32_t textId = 0xFFFFFFFFu;
  // (-1, -1): the pane places itself.
  IPoint position{-1, -1};
  // Shown as the pane's title when not empty.
  gCString titleText;
  gCArray<CKV4DialogCustomData> customItems;
  std::unique_ptr<CKV4XYMeasureSetup> xyMeasure;
};
