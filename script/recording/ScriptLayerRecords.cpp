/*
 * Writes the script lines for layer transforms, layer names, paper changes and canvas views, and
 * holds the recorder methods that lead to them. A change arrives at a ScriptLayerRecorder or
 * ScriptCanvasRecorder, which passes it on only while the manager's state is kScriptRecordingOn.
 * The manager's method then builds a tab-separated line from BeginCommandEvent, closes any open
 * stroke block and writes the line. The manager's methods here do not test the state themselves,
 * so a direct caller has to. Failures to write a line are dropped.
 */
#include "engine/cells/TransformCells.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/project/PaperSettings.h"
#include "framework/core/gCMemFile.h"
#include "framework/image/CImage.h"
#include "framework/image/codecs/ImageFiles.h"
#include "script/recording/CScriptManager.h"
#include "script/recording/ScriptLayerRecorders.h"
#include "script/recording/ScriptManagerMessages.h"
#include "script/recording/ScriptRealText.h"
#include "script/recording/ScriptWriterText.h"

namespace {

gCString T(const char16_t* text) { return gCString(text); }

// Any non-zero flag counts as YES, not just 1.
const char16_t* YesOrNo(uint32_t flag) { return flag != 0 ? u"YES" : u"NO"; }

}  // namespace

// The fields depend on the mode: mode 0 is written as a scale and an angle, the other modes as a
// source rectangle and the four corners it is mapped to. Offset, mirroring and the Ras flag follow
// in every mode.
gCStatus CScriptManager::RecordLayerXForm(int32_t index, const CellTransform& transform) {
  static constexpr const char16_t* kModes[] = {u"Normal", u"Bilinear", u"Perspective"};
  // Unsigned, so that the one test mode < 3 also keeps a negative value out of kModes. A mode of 5
  // is written as "5 ()", with the number kept and the name empty.
  const uint32_t mode = static_cast<uint32_t>(transform.distortion);
  gCString line = BeginCommandEvent()
                      .Concat(T(u"\tCommandID: LayerXForm\tMode: "))
                      .Concat(gCString::FromUInt(mode))
                      .Concat(T(u" ("))
                      .Concat(T(mode < 3 ? kModes[mode] : u""))
                      .Concat(T(u")\tIdx: "))
                      .Concat(gCString::FromInt(index));
  if (mode == 0) {
    line = line.Concat(T(u"\tScale: ("))
               .Concat(FormatScriptRealPair(transform.scaleX, transform.scaleY))
               .Concat(T(u")\tRot: "))
               .Concat(FormatScriptReal(transform.angle));
  } else {
    const FRect& s = transform.source;
    line = line.Concat(T(u"\tSrc: ("))
               .Concat(FormatScriptRealPair(s.left, s.top))
               .Concat(T(u", "))
               .Concat(FormatScriptRealPair(s.right, s.bottom))
               .Concat(T(u")\tQuad: {"));
    // Three corners end in "),"  and the last in ")", so the list reads "{ (..), (..), (..), (..)
    // }".
    for (int k = 0; k < 4; ++k)
      line = line.Concat(T(u" ("))
                 .Concat(FormatScriptRealPair(transform.corners[k].x, transform.corners[k].y))
                 .Concat(T(k < 3 ? u")," : u")"));
    line = line.Concat(T(u" }"));
  }
  line = line.Concat(T(u"\tOff: ("))
             .Concat(FormatScriptRealPair(transform.offsetX, transform.offsetY))
             .Concat(T(u")\tMirH: "))
             .Concat(T(YesOrNo(transform.flipX)))
             .Concat(T(u"\tMirV: "))
             .Concat(T(YesOrNo(transform.flipY)))
             .Concat(T(u"\tRas: "))
             .Concat(T(YesOrNo(transform.convert)));
  // The line is complete by now; the stroke block has to be closed before it goes out, or the
  // command would land among the stroke's own lines.
  WriteCloseStrokeBlock();
  (void)WriteLine(line);
  return kStatusOk;
}

gCStatus CScriptManager::RecordLayerName(int32_t index, const gCString& name) {
  // The escaping changes its argument in place, so it gets a copy and the caller's name stays as
  // it was. It is needed because the name stands between quotes in a line whose fields are split
  // by tabs.
  gCString escaped = name.Copy();
  EscapeScriptText(escaped);
  const gCString line = BeginCommandEvent()
                            .Concat(T(u"\tCommandID: LayerName\tIdx: "))
                            .Concat(gCString::FromInt(index))
                            .Concat(T(u"\tName: \""))
                            .Concat(escaped)
                            .Concat(T(u"\""));
  WriteCloseStrokeBlock();
  (void)WriteLine(line);
  return kStatusOk;
}

// The plain settings are written on every call, the grain only when grainChanged is set. The paper
// image then follows as a block of binary data, opened by "{" at the end of the command line and
// closed by a line of its own.
gCStatus CScriptManager::RecordPaperChange(int32_t index, const PaperSettings& paper,
                                           uint32_t grainChanged) {
  // The opacity is scaled from 0..255 to 0..1: a stored 51 is written as 0.2 and 255 as 1. The
  // other values go out unscaled.
  gCString line =
      BeginCommandEvent()
          .Concat(T(u"\tCommandID: PaperChange\tIdx: "))
          .Concat(gCString::FromInt(index))
          .Concat(T(u"\tColour: "))
          .Concat(gCString::FromHex(paper.colour))
          .Concat(T(u"\tOpac: "))
          .Concat(FormatScriptReal(static_cast<float>(static_cast<double>(paper.opacity) / 255.0)))
          .Concat(T(u"\tScale: "))
          .Concat(FormatScriptReal(paper.scale))
          .Concat(T(u"\tDepth: "))
          .Concat(FormatScriptReal(paper.depth))
          .Concat(T(u"\tShine: "))
          .Concat(FormatScriptReal(paper.shine))
          .Concat(T(u"\tReflect: "))
          .Concat(FormatScriptReal(paper.reflect));
  // Three outcomes: an unchanged grain adds no field, a changed one without an image adds
  // "NoGrain: YES", and a changed one with an image opens the block.
  const bool grain = grainChanged != 0 && paper.grainImage != nullptr;
  if (grainChanged != 0) line = line.Concat(T(grain ? u"\tGrain Image: {" : u"\tNoGrain: YES"));
  // The image is encoded before anything is written: a grain that cannot be saved leaves no
  // block without its end in the script.
  gCMemFile png;
  if (grain) {
    const gCStatus saved = SaveImageAs(&png, paper.grainImage, T(u"PNG"), DefaultImageSaveParams);
    if (saved != kStatusOk) return saved;
  }
  WriteCloseStrokeBlock();
  (void)WriteLine(line);
  // Without an image no "{" was written, so there must be no data and no closing line either.
  if (!grain) return kStatusOk;
  (void)WriteMemoryBinaryData(png);
  WriteCloseStrokeBlock();
  (void)WriteLine(T(u"    }    // End of paper texture image binary data."));
  return kStatusOk;
}

gCStatus CScriptManager::RecordCanvasXForm() {
  CCanvas* canvas = nullptr;
  (void)CScriptRuntime::ForwardToEngineNoFlag(kMsgGetCanvas, 0, scriptmsg::Param(&canvas));
  // With no canvas there is no view to describe: nothing is written and the caller gets
  // kStatusCancelled.
  if (!canvas) return kStatusCancelled;
  // The offset recorded is the top left corner of the view rectangle, in whole numbers, while zoom
  // and rotation are written as reals.
  const IRect view = canvas->GetViewRect();
  const gCString line = BeginCommandEvent()
                            .Concat(T(u"\tCommandID: CanvasXForm\tScale: "))
                            .Concat(FormatScriptReal(canvas->GetZoom()))
                            .Concat(T(u"\tRot: "))
                            .Concat(FormatScriptReal(canvas->GetRotation()))
                            .Concat(T(u"\tOff: ("))
                            .Concat(FormatScriptIntPair(view.left, view.top))
                            .Concat(T(u")"));
  WriteCloseStrokeBlock();
  (void)WriteLine(line);
  return kStatusOk;
}

bool ScriptLayerRecorder::IsRecording() { return manager_.GetState() == kScriptRecordingOn; }

// A range test over the state values, with kScriptLoaded taken out of the middle. It rests on
// their numeric order: a state added between the two ends would count as playing back.
bool ScriptLayerRecorder::IsPlayingBack() {
  const uint32_t state = manager_.GetState();
  return state >= kScriptPlaying && state <= kScriptWaitPointerSample && state != kScriptLoaded;
}

// Outside playback the scale is 1 in both directions, so a caller can multiply by it without
// asking first.
FPoint ScriptLayerRecorder::GetPlaybackScale() {
  if (!IsPlayingBack()) return {1.0f, 1.0f};
  return {manager_.playbackScaleX, manager_.playbackScaleY};
}

void ScriptLayerRecorder::RecordLayerName(int32_t index, const gCString& name) {
  if (IsRecording()) (void)manager_.RecordLayerName(index, name);
}

void ScriptLayerRecorder::RecordLayerXForm(int32_t index, const CellTransform& transform) {
  if (IsRecording()) (void)manager_.RecordLayerXForm(index, transform);
}

void ScriptLayerRecorder::RecordPaperChange(int32_t index, const PaperSettings& paper,
                                            uint32_t imageChanged) {
  if (IsRecording()) (void)manager_.RecordPaperChange(index, paper, imageChanged);
}

void ScriptLayerRecorder::GetPlacementMarks(int64_t* start, int64_t* end) {
  *start = placementStart_;
  *end = placementEnd_;
}

void ScriptLayerRecorder::SetPlacementMarks(int64_t start, int64_t end) {
  placementStart_ = start;
  placementEnd_ = end;
}

// Flushed first so that lines still held in the buffer are counted. Returns 0 when there is no
// output stream.
int64_t ScriptLayerRecorder::GetScriptLength() {
  gCStream* out = manager_.GetOutputStream();
  if (!out) return 0;
  (void)out->Flush();
  return out->GetLength();
}

// Can shorten the script but never lengthen it. With 500 bytes written, a cut to 420 keeps the
// first 420, while 600 or -1 is ignored.
void ScriptLayerRecorder::CutScriptTo(int64_t length) {
  gCStream* out = manager_.GetOutputStream();
  if (!out || length < 0 || length > out->GetLength()) return;
  // The cut lines are gone from the file and the next line follows what stays.
  if (out->SetLength(static_cast<uint64_t>(length)) == kStatusOk) (void)out->SeekToEnd();
}

bool ScriptCanvasRecorder::IsRecording() { return manager_.GetState() == kScriptRecordingOn; }

// The state is tested again here, so a call made while paused or stopped writes nothing.
void ScriptCanvasRecorder::RecordCanvasXForm(CCanvas* canvas) {
  (void)canvas;  // the writer asks the engine for its canvas, the one a script plays on
  if (IsRecording()) (void)manager_.RecordCanvasXForm();
}

void ScriptCanvasRecorder::RecordTextLayerAutoAdded() {
  if (IsRecording()) (void)manager_.RecordTextLayerAutoAdded();
}

void ScriptCanvasRecorder::RecordTextLayer(int32_t index, FPoint location, float rotation,
                                           const uint8_t* rtf, uint64_t size) {
  if (IsRecording()) (void)manager_.RecordTextLayer(index, location, rotation, rtf, size);
}
