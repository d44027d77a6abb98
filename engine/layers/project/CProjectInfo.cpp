/*
 * Fills a painting's description from given values and returns its file path as text, clearing the
 * output when no file is set.
 */
#include "engine/layers/project/CProjectInfo.h"

#include <utility>

CProjectInfo::CProjectInfo(uint32_t w, uint32_t h, gCString n, gCString tracing,
                           PaperSettings* paperSettings)
    : width(w),
      height(h),
      name(std::move(n)),
      tracingPath(std::move(tracing)),
      paper(paperSettings) {}

void CProjectInfo::GetPathText(gCString* out) const {
  if (!out) return;
  if (!file.IsSet()) {
    *out = gCString();
    return;
  }
  file.GetPath(out);
}
