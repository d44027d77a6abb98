// The tracing image's and the reference panes' command lines, and the reals of the lines the
// engine's members write themselves.
#include "framework/core/gCMemFile.h"
#include "framework/image/CImage.h"
#include "framework/image/codecs/ImageFiles.h"
#include "script/recording/CScriptManager.h"
#include "script/recording/ScriptRealText.h"
#include "script/recording/ScriptWriterText.h"

namespace {

gCString RefText(const char16_t* text) { return gCString(text); }

}  // namespace

gCString CScriptManager::FormatRecordedReal(float value) { return FormatScriptReal(value); }

void CScriptManager::RecordTracingXForm(const IPoint& offset, float scale) {
  if (state_ != kScriptRecordingOn) return;
  // The image keeps one scale; both axes are written so the line reads like the others.
  WriteEventLine(CommandLine(u"TracingXForm")
                     .Concat(RefText(u"\tScale: ("))
                     .Concat(FormatScriptRealPair(scale, scale))
                     .Concat(RefText(u")\tOff: ("))
                     .Concat(FormatScriptIntPair(offset.x, offset.y))
                     .Concat(RefText(u")")));
}

gCStatus CScriptManager::RecordLoadReferenceImage(int32_t index, gCStream* stream, CImage* image) {
  // The file's own bytes when there are any: playback decodes them as the program did.
  gCMemFile png;
  gCStream* data = stream;
  if (data == nullptr) {
    if (image == nullptr) return kStatusBadParameter;
    const gCStatus saved = SaveImageAs(&png, image, RefText(u"PNG"), DefaultImageSaveParams);
    if (saved != kStatusOk) return saved;
    data = &png;
  }
  WriteEventLine(CommandLine(u"LoadReferenceImage")
                     .Concat(RefText(u"\tIdx: "))
                     .Concat(gCString::FromInt(index))
                     .Concat(RefText(u"\tReference Image: {")));
  const gCStatus written = WriteBinaryData(data);
  if (written != kStatusOk) return written;
  WriteEventLine(RefText(u"    }    // End of reference image binary data."));
  return kStatusOk;
}

gCStatus CScriptManager::RecordDeleteReferenceImage(int32_t index) {
  WriteEventLine(CommandLine(u"DeleteReferenceImage")
                     .Concat(RefText(u"\tIdx: "))
                     .Concat(gCString::FromInt(index)));
  return kStatusOk;
}

gCStatus CScriptManager::RecordShowReferenceImage(int32_t index, uint32_t visible) {
  WriteEventLine(CommandLine(u"ShowReferenceImage")
                     .Concat(RefText(u"\tIdx: "))
                     .Concat(gCString::FromInt(index))
                     .Concat(RefText(u"\tVisible: "))
                     .Concat(RefText(visible != 0 ? u"YES" : u"NO")));
  return kStatusOk;
}

gCStatus CScriptManager::RecordReferenceImageXForm(int32_t index, const FPoint& location,
                                                   const IPoint& size, float zoom, float rotation,
                                                   const FPoint& pan) {
  // Playback finds the pane by its place in the list: without one there is nothing to move.
  if (index < 0) return kStatusOk;
  WriteEventLine(CommandLine(u"ReferenceImageXForm")
                     .Concat(RefText(u"\tIdx: "))
                     .Concat(gCString::FromInt(index))
                     .Concat(RefText(u"\tLoc: ("))
                     .Concat(FormatScriptRealPair(location.x, location.y))
                     .Concat(RefText(u")\tSize: ("))
                     .Concat(FormatScriptIntPair(size.x, size.y))
                     .Concat(RefText(u")\tScale: "))
                     .Concat(FormatScriptReal(zoom))
                     .Concat(RefText(u"\tRot: "))
                     .Concat(FormatScriptReal(rotation))
                     .Concat(RefText(u"\tOff: ("))
                     .Concat(FormatScriptRealPair(pan.x, pan.y))
                     .Concat(RefText(u")")));
  return kStatusOk;
}
