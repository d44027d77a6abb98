/*
 * Steps a caption's font down until its measured width fits, and reads caption data from the
 * string table.
 */
#include "ui/controls/CaptionFit.h"

#include "framework/core/gCString.h"
#include "framework/shell/AppResources.h"
#include "framework/widgets/classes/CTxWidget.h"

bool ShrinkCaptionToFit(CTxWidget* label, int32_t room) {
  if (label == nullptr || label->GetWidth() <= room) return false;
  for (int step = 0; step < 6; ++step) {
    // The width is read afresh each pass. A 12 point label may end at 11, 10 or 9, and can still
    // be too wide.
    if (label->GetWidth() <= room || label->GetPointSize() < 10.0f) break;
    (void)label->SetPointSize(label->GetPointSize() - 1.0f, 1,
                              1);  // a failed render keeps the size
  }
  return true;
}

int32_t CaptionLanguageOffset() {
  gCString text;
  GetAppString(&text, 294, 0);
  if (text.IsEmpty() || text.CharAt(0) == u'%') return 0;
  return text.ToInt();
}

bool IsMissingText(const char16_t* text) {
  return text != nullptr && text[0] == u'%' && text[1] == u'%';
}
