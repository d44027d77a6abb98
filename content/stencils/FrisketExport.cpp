// A stencil's mask saved as an image file, for the stencil library.
#include "content/stencils/CFrisketWidget.h"
#include "framework/core/AtomicSave.h"
#include "framework/core/gCFPath.h"
#include "framework/image/CImage.h"
#include "framework/image/codecs/ImageFiles.h"

gCStatus CFrisketWidget::ExportImage(const gCFPath& path) {
  if (!path.IsSet() || levelCount_ == 0 || !levels_[0]) return kStatusHandled;
  gCString target;
  path.GetFullPath(&target);
  if (target.IsEmpty()) return kStatusHandled;
  CImage8* mask = levels_[0];
  // A library lists every image in a category folder: a half-written one must never stand
  // there, nor replace a good file of that name.
  return SaveFileAtomically(target, [mask](gCStream& out) -> gCStatus {
    return SaveImageAs(&out, mask, gCString(u"PNG"), ImageSaveParams());
  });
}
