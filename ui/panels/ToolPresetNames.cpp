/*
 * Cleans and checks a typed preset name, and probes numbered paths until the caller's callback
 * reports one as unused.
 */
#include "ui/panels/ToolPresetNames.h"

namespace {

const char16_t kPresetBlanks[] = u"\t \n\r";
const char16_t kPresetForbidden[] = u"\\/:*?<>\"|";
// The plain name counts as the first, so at most 999 paths are probed.
constexpr int32_t kPresetFirstNumber = 2;
constexpr int32_t kPresetLastNumber = 999;

}  // namespace

gCString TrimPresetName(const gCString& typed) {
  // "\t*Ink*\n" becomes "*Ink*", then "Ink".
  return typed.TrimSetCopy(gCString(kPresetBlanks)).TrimSetCopy(gCString(kPresetForbidden));
}

bool IsUsablePresetName(const gCString& trimmed, const gCString& current) {
  // "Ink:2" survives trimming, as its colon is inside, and is refused here.
  return !trimmed.IsEmpty() && !(trimmed == current) &&
         trimmed.FindOneOf(gCString(kPresetForbidden)) < 0;
}

gCStatus FreePresetPath(const gCString& folder, const gCString& stem, const gCString& extension,
                        PresetFileExists exists, void* context, gCString* out) {
  if (out == nullptr || exists == nullptr) return kStatusBadParameter;
  // No separator is inserted, so `folder` must already end with one.
  gCString candidate = folder.Concat(stem).Concat(extension);
  if (!exists(context, candidate)) {
    *out = candidate;
    return kStatusOk;
  }
  for (int32_t n = kPresetFirstNumber; n <= kPresetLastNumber; ++n) {
    candidate =
        folder.Concat(stem).Concat(gCString(u" ")).Concat(gCString::FromInt(n)).Concat(extension);
    if (!exists(context, candidate)) {
      *out = candidate;
      return kStatusOk;
    }
  }
  return kStatusReadWrite;
}
