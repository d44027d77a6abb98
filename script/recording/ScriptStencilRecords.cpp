/*
 * Writes the script lines for stencil, layer, tracing image, clone source and text layer actions.
 * Each method builds one line from CommandLine and a chain of tab-led, labelled fields, then
 * passes it to WriteEventLine. Records that carry content end that line with an opening brace,
 * write the data after it and finish with a closing-brace line, so those three steps must stay in
 * this order. The stencil methods do nothing unless recording is on, while the layer, tracing,
 * clone and text methods report a status to their caller.
 */
#include "content/stencils/CFrisketWidget.h"
#include "content/stencils/CKV3FrisketManager.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/manager/CLayerManager.h"
#include "engine/tools/base/CToolBase.h"
#include "framework/core/gCStream.h"
#include "framework/shell/CAppBase.h"
#include "script/recording/CScriptManager.h"
#include "script/recording/ScriptInterfaceHost.h"
#include "script/recording/ScriptManagerMessages.h"
#include "script/recording/ScriptRealText.h"
#include "script/recording/ScriptWriterText.h"

namespace {

gCString Part(const char16_t* text) { return gCString(text); }

gCString RealXY(const FPoint& point) { return FormatScriptRealPair(point.x, point.y); }

const char16_t* YesNoText(uint32_t flag) { return flag != 0 ? u"YES" : u"NO"; }

// The stencil's place in its manager's list, as playback finds it again.
uint32_t StencilIndex(const CFrisketWidget& stencil) {
  // The cast gives null when the stencil has no manager or one of another type. The index is then
  // -1, which the unsigned conversion turns into 4294967295 in the script.
  auto* manager = dynamic_cast<CKV3FrisketManager*>(stencil.GetManager());
  return static_cast<uint32_t>(manager ? manager->IndexOfFrisket(&stencil) : -1);
}

// Gives the number followed by the application's own text for it in brackets. Without an
// application, or for a mode past the table, the text stays empty: mode 7 gives "7 ()".
gCString StencilMode(uint32_t mode) {
  // Indexed by mode, and the ids are not in ascending order: mode 0 takes 3000000350 and mode 1
  // takes 3000000349. Sorting them would swap the names.
  static constexpr uint32_t kModeTexts[] = {3000000350u, 3000000349u, 3000000351u};
  gCString name;
  if (CAppBase* app = GetApp(); app && mode < 3) app->GetString(name, kModeTexts[mode], 0);
  return gCString::FromUInt(mode).Concat(Part(u" (")).Concat(name).Concat(Part(u")"));
}

// "Mode", "Loc", "Scale" and "Rot", which both stencil records begin with.
gCString StencilPlace(const CFrisketWidget& stencil) {
  // Begins with a tab and ends without one, so it can be joined straight after any field, and
  // whatever follows must bring its own tab.
  return Part(u"\tMode: ")
      .Concat(StencilMode(stencil.GetMode()))
      .Concat(Part(u"\tLoc: ("))
      .Concat(RealXY(stencil.GetLocation()))
      .Concat(Part(u")\tScale: "))
      .Concat(FormatScriptReal(stencil.GetScale()))
      .Concat(Part(u"\tRot: "))
      .Concat(FormatScriptReal(stencil.GetRotation()));
}

}  // namespace

void CScriptManager::RecordFrisketLoaded(CFrisketWidget* stencil, gCStream* image) {
  if (state_ != kScriptRecordingOn || !stencil) return;
  static constexpr const char16_t* kKinds[] = {u"Bitmap", u"Ruler", u"Circle"};
  // The kind is both written as a number and used as an index into kKinds, so the range check
  // below has to come before the line is built.
  const int32_t kind = static_cast<int32_t>(stencil->GetKind());
  // No stencil at all is nothing a script can make again.
  if (kind < 0 || kind > 2) return;
  gCString line = CommandLine(u"FrisketLoaded")
                      .Concat(Part(u"\tIdx: "))
                      .Concat(gCString::FromUInt(StencilIndex(*stencil)))
                      .Concat(Part(u"\tType: "))
                      .Concat(gCString::FromInt(kind))
                      .Concat(Part(u" ("))
                      .Concat(Part(kKinds[kind]))
                      .Concat(Part(u")"))
                      .Concat(StencilPlace(*stencil))
                      .Concat(Part(u"\tPin: ("))
                      .Concat(RealXY(stencil->GetPinPoint()))
                      .Concat(Part(u")"));
  // Only a bitmap, kind 0, carries image data. For a ruler or circle a given stream is ignored and
  // the record is the single line.
  const bool block = image != nullptr && kind == 0;
  if (block) line = line.Concat(Part(u"\tFrisket Image: {"));
  WriteEventLine(line);
  // Without a block the record is already complete. With one, the closing line is written only
  // after the data went out whole.
  if (!block || WriteBinaryData(image) != kStatusOk) return;
  WriteEventLine(Part(u"    }    // End of frisket image binary data."));
}

void CScriptManager::RecordShowFrisket(CFrisketWidget* stencil, uint32_t visible) {
  if (state_ != kScriptRecordingOn || !stencil) return;
  WriteEventLine(CommandLine(u"ShowFrisket")
                     .Concat(Part(u"\tIdx: "))
                     .Concat(gCString::FromUInt(StencilIndex(*stencil)))
                     .Concat(Part(u"\tVisible: "))
                     .Concat(Part(YesNoText(visible))));
}

// Takes the number itself rather than a stencil, so no manager is asked. The caller must pass the
// value that belongs under the same "Idx" label the other stencil records fill from StencilIndex.
void CScriptManager::RecordDeleteFrisket(uint32_t id) {
  if (state_ != kScriptRecordingOn) return;
  WriteEventLine(
      CommandLine(u"DeleteFrisket").Concat(Part(u"\tIdx: ")).Concat(gCString::FromUInt(id)));
}

// Writes the stencil's whole placement each time rather than what changed, so one record is enough
// to set every field it names. The flags become YES for any nonzero value, and both units go in as
// plain integers.
void CScriptManager::RecordFrisketXForm(CFrisketWidget* stencil) {
  if (state_ != kScriptRecordingOn || !stencil) return;
  WriteEventLine(CommandLine(u"FrisketXForm")
                     .Concat(Part(u"\tIdx: "))
                     .Concat(gCString::FromUInt(StencilIndex(*stencil)))
                     .Concat(StencilPlace(*stencil))
                     .Concat(Part(u"\tAspect: "))
                     .Concat(FormatScriptReal(stencil->GetAspect()))
                     .Concat(Part(u"\tMirH: "))
                     .Concat(Part(YesNoText(stencil->GetMirrorH())))
                     .Concat(Part(u"\tMirV: "))
                     .Concat(Part(YesNoText(stencil->GetMirrorV())))
                     .Concat(Part(u"\tInvert: "))
                     .Concat(Part(YesNoText(stencil->GetInverted())))
                     .Concat(Part(u"\tLen: "))
                     .Concat(FormatScriptReal(stencil->GetRulerLength()))
                     .Concat(Part(u"\tUnitA: "))
                     .Concat(gCString::FromInt(static_cast<int32_t>(stencil->GetFirstUnits())))
                     .Concat(Part(u"\tUnitB: "))
                     .Concat(gCString::FromInt(static_cast<int32_t>(stencil->GetSecondUnits())))
                     .Concat(Part(u"\tPin: ("))
                     .Concat(RealXY(stencil->GetPinPoint()))
                     .Concat(Part(u")")));
}

gCStatus CScriptManager::RecordImportLayer(int32_t layer, gCStream* image, const gCString& name) {
  // Refused before anything is written, so a missing image can't leave an opened brace in the
  // script.
  if (!image) return kStatusBadParameter;
  WriteEventLine(CommandLine(u"ImportLayer")
                     .Concat(Part(u"\tIdx: "))
                     .Concat(gCString::FromInt(layer))
                     .Concat(Part(u"\tName: \""))
                     .Concat(name)
                     .Concat(Part(u"\"\tImage: {")));
  // The image must directly follow the line that opened the brace. A failed write goes back to the
  // caller and the closing line is left out.
  const gCStatus status = WriteBinaryData(image);
  if (status != kStatusOk) return status;
  WriteEventLine(Part(u"    }    // End of layer image binary data."));
  return kStatusOk;
}

// Records just the layer, the channel flag and the destination path. No pixels go into the script,
// so there is no data block to close.
gCStatus CScriptManager::RecordExportLayer(int32_t layer, const gCString& path, uint32_t channels) {
  WriteEventLine(CommandLine(u"ExportLayer")
                     .Concat(Part(u"\tIdx: "))
                     .Concat(gCString::FromInt(layer))
                     .Concat(Part(u"\tChannels: "))
                     .Concat(Part(YesNoText(channels)))
                     .Concat(Part(u"\tPath: \""))
                     .Concat(path)
                     .Concat(Part(u"\"")));
  return kStatusOk;
}

gCStatus CScriptManager::RecordLoadTraceImage(gCStream* image) {
  // Checked first for the same reason as in RecordImportLayer: the next line already opens the
  // brace.
  if (!image) return kStatusBadParameter;
  WriteEventLine(CommandLine(u"LoadTraceImage").Concat(Part(u"\tTracing Image: {")));
  const gCStatus status = WriteBinaryData(image);
  if (status != kStatusOk) return status;
  WriteEventLine(Part(u"    }    // End of tracing image binary data."));
  return kStatusOk;
}

gCStatus CScriptManager::RecordCloneSourceChange(CToolBase* tool, const IPoint& source,
                                                 const IPoint& target, CKV2Reference* pane) {
  // Comes before the line is written, so that anything it records about the tool stands ahead of
  // the clone source change.
  EnsureToolRecorded(tool);
  // A RefID of -1 means that no reference pane was given.
  const int32_t reference = pane ? GetScriptInterfaceHost()->ReferencePaneIndex(pane) : -1;
  WriteEventLine(CommandLine(u"CloneSourceChange")
                     .Concat(Part(u"\tSrcLoc: ("))
                     .Concat(gCString::FromInt(source.x))
                     .Concat(Part(u", "))
                     .Concat(gCString::FromInt(source.y))
                     .Concat(Part(u")\tDstLoc: ("))
                     .Concat(gCString::FromInt(target.x))
                     .Concat(Part(u", "))
                     .Concat(gCString::FromInt(target.y))
                     .Concat(Part(u")\tRefID: "))
                     .Concat(gCString::FromInt(reference)));
  return kStatusOk;
}

gCStatus CScriptManager::RecordTextLayer(int32_t index, const FPoint& location, float rotation,
                                         const uint8_t* rtf, uint64_t size) {
  WriteEventLine(CommandLine(u"TextLayer")
                     .Concat(Part(u"\tIdx: "))
                     .Concat(gCString::FromInt(index))
                     .Concat(Part(u"\tLoc: ("))
                     .Concat(RealXY(location))
                     .Concat(Part(u")\tRot: "))
                     .Concat(FormatScriptReal(rotation))
                     .Concat(Part(u"\tText: {")));
  // The 16-bit RTF goes in as it is, less its final character; the closing line follows it.
  gCStream* out = Out();
  // One 16-bit character is two bytes, so a size of 10 writes 8 bytes and a size of 2, the final
  // character alone, writes none. With no stream or no text the block stays empty but is still
  // closed below.
  if (out && rtf && size > 2) {
    const gCStatus status = out->WriteBytes(rtf, size - 2);
    if (status != kStatusOk) {
      // Keeps the first failure: a later one is returned to the caller but does not replace the
      // status already stored.
      if (writeFailure_ == kStatusOk) writeFailure_ = status;
      return status;
    }
  }
  WriteEventLine(Part(u"    }    // End of text layer text."));
  return kStatusOk;
}

gCStatus CScriptManager::RecordTextLayerAutoAdded() {
  CCanvas* canvas = nullptr;
  (void)CScriptRuntime::ForwardToEngineNoFlag(kMsgGetCanvas, 0, scriptmsg::Param(&canvas));
  // Stays 0 when the engine hands back no canvas, and the line is written all the same.
  int32_t index = 0;
  if (canvas) {
    const int32_t count = canvas->GetLayerManager().GetLayerCount();
    index = canvas->IndexOfLayer(canvas->GetCurrentLayer());
    // The upper limit is applied before the lower one. With 3 layers an index of 3 becomes 2; with
    // no layers the index becomes -1 here and the next line lifts it to 0.
    if (index >= count) index = count - 1;
    if (index < 0) index = 0;
  }
  WriteEventLine(
      CommandLine(u"TextLayerAutoAdded").Concat(Part(u"\tIdx: ")).Concat(gCString::FromInt(index)));
  return kStatusOk;
}
