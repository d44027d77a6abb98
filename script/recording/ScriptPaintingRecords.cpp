/*
 * Writes the script lines for painting resizes and rotations, gradients, fill textures, tool
 * setting effects and selections. CommandLine starts an event and names the command, the method
 * adds its fields, and WriteEventLine closes any open stroke block before writing. Gradients,
 * polygons and textures continue over further lines, in a block opened by "{" and closed by a line
 * starting with "}". The painting, gradient and texture methods test the recording state
 * themselves, while the selection methods leave that to ScriptContentRecorder at the end.
 */
#include "content/stickers/selection/SelectionToolHosts.h"
#include "engine/backbone/gradients/CGradientDef.h"
#include "engine/layers/canvas/CanvasResizeRequest.h"
#include "engine/tools/base/TextureFillDef.h"
#include "framework/core/gCMemFile.h"
#include "framework/image/CImage.h"
#include "framework/image/codecs/ImageFiles.h"
#include "framework/shell/CAppBase.h"
#include "script/recording/CScriptManager.h"
#include "script/recording/ScriptLayerRecorders.h"
#include "script/recording/ScriptRealText.h"

namespace {

gCString Lit(const char16_t* text) { return gCString(text); }

gCString Pair(float x, float y) {
  return FormatScriptReal(x).Concat(Lit(u", ")).Concat(FormatScriptReal(y));
}

// Without an application object the text stays empty; a line built from it still has its number,
// with nothing between the brackets.
gCString StringText(uint32_t id) {
  gCString text;
  if (CAppBase* app = GetApp()) app->GetString(text, id, 0);
  return text;
}

// "N (name)" of a selection's combine mode.
gCString SelectionMode(uint32_t mode) {
  // The names are consecutive string ids counted up from the mode: mode 1 looks up 3000000119 and
  // gives "1 (name)". The number is written as well, so the mode can be read whatever text the
  // lookup gives.
  return gCString::FromUInt(mode)
      .Concat(Lit(u" ("))
      .Concat(StringText(3000000118u + mode))
      .Concat(Lit(u")"));
}

}  // namespace

// Also used for the continuation and closing lines of a block, which must not go through
// CommandLine: that would begin a new event in the middle of the list.
void CScriptManager::WriteEventLine(const gCString& line) {
  WriteCloseStrokeBlock();
  (void)WriteLine(line);
}

// Only builds the text, so nothing reaches the script until the result is passed to
// WriteEventLine.
gCString CScriptManager::CommandLine(const char16_t* name) {
  return BeginCommandEvent().Concat(Lit(u"\tCommandID: ")).Concat(Lit(name));
}

void CScriptManager::RecordPaintingResize(const CanvasResizeRequest& request) {
  if (state_ != kScriptRecordingOn) return;
  // Stretch is reduced to YES or NO from the mode, while units and stretch type are written as the
  // numbers of their values. The offset is in whole numbers, unlike the resolution.
  WriteEventLine(CommandLine(u"PaintingResize")
                     .Concat(Lit(u"\tWidth: "))
                     .Concat(gCString::FromInt(request.width))
                     .Concat(Lit(u"\tHeight: "))
                     .Concat(gCString::FromInt(request.height))
                     .Concat(Lit(u"\tDPI: "))
                     .Concat(FormatScriptReal(request.resolution))
                     .Concat(Lit(u"\tUnits: "))
                     .Concat(gCString::FromInt(static_cast<int32_t>(request.unit)))
                     .Concat(Lit(u"\tStretch: "))
                     .Concat(Lit(request.mode != 0 ? u"YES" : u"NO"))
                     .Concat(Lit(u"\tStretchType: "))
                     .Concat(gCString::FromInt(static_cast<int32_t>(request.linear)))
                     .Concat(Lit(u"\tOff: ("))
                     .Concat(gCString::FromInt(request.offset.x))
                     .Concat(Lit(u", "))
                     .Concat(gCString::FromInt(request.offset.y))
                     .Concat(Lit(u")")));
}

void CScriptManager::RecordPaintingRotate90(uint32_t direction) {
  if (state_ != kScriptRecordingOn) return;
  // Direction 0 is clockwise; any other value is written as NO.
  WriteEventLine(CommandLine(u"PaintingRotate90")
                     .Concat(Lit(u"\tClockwise: "))
                     .Concat(Lit(direction == 0 ? u"YES" : u"NO")));
}

void CScriptManager::RecordPaintingRotate180() {
  if (state_ != kScriptRecordingOn) return;
  WriteEventLine(CommandLine(u"PaintingRotate180"));
}

// The command line gives both point counts ahead of the points. Colour points follow one to a
// line, then alpha points two to a line, then the closing line. Outside recording nothing is
// written and the result is still kStatusOk.
gCStatus CScriptManager::RecordCurrentGradient(const CGradientDef& gradient) {
  if (state_ != kScriptRecordingOn) return kStatusOk;
  static constexpr const char16_t* kSources[] = {u"User", u"Fore", u"Back"};
  const auto& colours = gradient.ColourPoints();
  const auto& alphas = gradient.AlphaPoints();
  const int32_t c = colours.Count();
  const int32_t a = alphas.Count();
  WriteEventLine(CommandLine(u"CurrentGradient")
                     .Concat(Lit(u"\tName: \""))
                     .Concat(gradient.GetName())
                     .Concat(Lit(u"\"\tSmooth: "))
                     .Concat(FormatScriptReal(gradient.GetSmoothness()))
                     .Concat(Lit(u"\tColourPointCount: "))
                     .Concat(gCString::FromInt(c))
                     .Concat(Lit(u"\tAlphaPointCount: "))
                     .Concat(gCString::FromInt(a))
                     .Concat(Lit(u"\tPoints: {")));
  for (int32_t i = 0; i < c; ++i) {
    const KVGradientPoint& p = colours[i];
    gCString line = Lit(u"\t\t(Type: ")
                        .Concat(gCString::FromUInt(p.colourSource))
                        .Concat(Lit(u" ("))
                        .Concat(Lit(p.colourSource < 3 ? kSources[p.colourSource] : u""))
                        .Concat(Lit(u")\tRGB: ("))
                        .Concat(Pair(p.red, p.green))
                        .Concat(Lit(u", "))
                        .Concat(FormatScriptReal(p.blue))
                        .Concat(Lit(u")\tPos: "))
                        .Concat(FormatScriptReal(p.position))
                        .Concat(Lit(u"\tMid: "))
                        .Concat(FormatScriptReal(p.midpoint))
                        .Concat(Lit(u")"));
    // The commas run through both lists as if they were one: the last colour point gets one only
    // when alpha points follow. With 2 colour and 0 alpha points, just the first colour point ends
    // in a comma.
    if (i < c - 1 || a > 0) line = line.Concat(Lit(u","));
    WriteEventLine(line);
  }
  gCString line = Lit(u"\t");
  for (int32_t j = 0; j < a; ++j) {
    const KVAlphaPoint& p = alphas[j];
    line = line.Concat(Lit(u"\t(Alpha: "))
               .Concat(FormatScriptReal(p.alpha))
               .Concat(Lit(u"\tPos: "))
               .Concat(FormatScriptReal(p.position))
               .Concat(Lit(u"\tMid: "))
               .Concat(FormatScriptReal(p.midpoint))
               .Concat(Lit(u")"));
    if (j < a - 1) line = line.Concat(Lit(u","));
    // A line goes out after every second alpha point and a new one is begun with its tab. With 3
    // alpha points the first two share a line and the third is left for the test after the loop.
    if (j % 2 == 1) {
      WriteEventLine(line);
      line = Lit(u"\t");
    }
  }
  // A length of 1 is the bare starting tab, which is what remains after an even number of alpha
  // points or none at all; writing it would put an empty line into the block.
  if (line.GetLength() > 1) WriteEventLine(line);
  WriteEventLine(Lit(u"    }    // End of Gradient point list."));
  return kStatusOk;
}

gCStatus CScriptManager::RecordCurrentFillTexture(const TextureFillDef& texture) {
  if (state_ != kScriptRecordingOn) return kStatusOk;
  gCString line = CommandLine(u"CurrentFillTexture")
                      .Concat(Lit(u"\tName: \""))
                      .Concat(texture.name)
                      .Concat(Lit(u"\""));
  // A texture without an image is recorded by its name alone, with no block to close.
  if (!texture.image) {
    WriteEventLine(line);
    return kStatusOk;
  }
  gCMemFile png;
  const gCStatus saved =
      SaveImageAs(&png, texture.image.get(), Lit(u"PNG"), DefaultImageSaveParams);
  // The line ends in "{" before the encoding is known: a texture that cannot be encoded leaves
  // its block open, as the reader of an unfinished block expects.
  WriteEventLine(line.Concat(Lit(u"\tImage: {")));
  if (saved != kStatusOk) return saved;
  (void)WriteMemoryBinaryData(png);
  WriteEventLine(Lit(u"    }    // End of fill texture image binary data."));
  return kStatusOk;
}

// Tests no state, so the caller decides when an effect is to be recorded. Input, tool and property
// are each written as a number followed by a name in brackets.
gCStatus CScriptManager::RecordToolSettingEffect(uint32_t input, uint32_t toolId,
                                                 uint32_t propertyId, float amount) {
  static constexpr const char16_t* kInputs[] = {u"Pressure", u"Finger Wheel", u"Barrel Twist"};
  WriteEventLine(CommandLine(u"ToolSettingEffect")
                     .Concat(Lit(u"\tInput: "))
                     .Concat(gCString::FromUInt(input))
                     .Concat(Lit(u" ("))
                     .Concat(Lit(input < 3 ? kInputs[input] : u""))
                     .Concat(Lit(u")\tToolID: "))
                     .Concat(gCString::FromUInt(toolId))
                     .Concat(Lit(u" ("))
                     .Concat(StringText(toolId))
                     .Concat(Lit(u")\tToolProp: "))
                     .Concat(gCString::FromHex(propertyId))
                     .Concat(Lit(u" ("))
                     .Concat(StringText(propertyId))
                     .Concat(Lit(u")\tEffect: "))
                     .Concat(FormatScriptReal(amount)));
  return kStatusOk;
}

void CScriptManager::RecordSelectionQuad(const FPoint corners[4], uint32_t mode) {
  gCString line =
      CommandLine(u"SelectionQuad").Concat(Lit(u"\tMode: ")).Concat(SelectionMode(mode));
  static constexpr const char16_t* kNames[] = {u"\tPtA: (", u"\tPtB: (", u"\tPtC: (", u"\tPtD: ("};
  // Corners are labelled PtA to PtD in the order of the array, so the caller's order is kept in
  // the script.
  for (int k = 0; k < 4; ++k)
    line = line.Concat(Lit(kNames[k])).Concat(Pair(corners[k].x, corners[k].y)).Concat(Lit(u")"));
  WriteEventLine(line);
}

void CScriptManager::RecordSelectionEllipse(const FPoint& centre, float longRadius,
                                            float shortRadius, float rotation, uint32_t mode) {
  // The two radii are written as given: nothing here checks that the long one is the larger, or
  // swaps them.
  WriteEventLine(CommandLine(u"SelectionEllipse")
                     .Concat(Lit(u"\tMode: "))
                     .Concat(SelectionMode(mode))
                     .Concat(Lit(u"\tLoc: ("))
                     .Concat(Pair(centre.x, centre.y))
                     .Concat(Lit(u")\tLongRad: "))
                     .Concat(FormatScriptReal(longRadius))
                     .Concat(Lit(u"\tShortRad: "))
                     .Concat(FormatScriptReal(shortRadius))
                     .Concat(Lit(u"\tRot: "))
                     .Concat(FormatScriptReal(rotation)));
}

// The points are spread over lines of ten, with their count given on the command line. For 23
// points the block has lines of 10, 10 and 3; with no points the closing line comes straight after
// the command line.
void CScriptManager::RecordSelectionPolygon(const gCArray<FPoint>& points, uint32_t mode) {
  const int32_t n = points.Count();
  WriteEventLine(CommandLine(u"SelectionPolygon")
                     .Concat(Lit(u"\tMode: "))
                     .Concat(SelectionMode(mode))
                     .Concat(Lit(u"\tPointCount: "))
                     .Concat(gCString::FromInt(n))
                     .Concat(Lit(u"\tPoints: {")));
  gCString line = Lit(u"\t");
  for (int32_t i = 0; i < n; ++i) {
    line = line.Concat(Lit(u"\t(")).Concat(Pair(points[i].x, points[i].y)).Concat(Lit(u")"));
    // Every point but the last gets a comma, also at the end of a full line, so the list carries
    // on across the line break.
    if (i < n - 1) line = line.Concat(Lit(u","));
    // Index 9, 19 and so on complete a line. When the last point does so, only the tab is left in
    // the new line and the length test below drops it.
    if (i % 10 == 9) {
      WriteEventLine(line);
      line = Lit(u"\t");
    }
  }
  if (line.GetLength() > 1) WriteEventLine(line);
  WriteEventLine(Lit(u"    }    // End of Polygon selection point list."));
}

void CScriptManager::RecordSelectionMagicWand(const FPoint& point, uint32_t mode) {
  WriteEventLine(CommandLine(u"SelectionMagicWand")
                     .Concat(Lit(u"\tMode: "))
                     .Concat(SelectionMode(mode))
                     .Concat(Lit(u"\tLoc: ("))
                     .Concat(Pair(point.x, point.y))
                     .Concat(Lit(u")")));
}

// A pan has no combine mode, so its line holds the offset alone.
void CScriptManager::RecordSelectionPan(const FPoint& offset) {
  WriteEventLine(CommandLine(u"SelectionPan")
                     .Concat(Lit(u"\tOff: ("))
                     .Concat(Pair(offset.x, offset.y))
                     .Concat(Lit(u")")));
}

// The manager's state is passed through unchanged and tested by each method below, so selections
// made while recording is paused leave no lines.
uint32_t ScriptContentRecorder::State() { return manager_.GetState(); }

void ScriptContentRecorder::RecordSelectionQuad(const FPoint corners[4], uint32_t mode) {
  if (State() == kScriptRecordingOn) manager_.RecordSelectionQuad(corners, mode);
}

void ScriptContentRecorder::RecordSelectionEllipse(const FPoint& centre, float longRadius,
                                                   float shortRadius, float rotation,
                                                   uint32_t mode) {
  if (State() == kScriptRecordingOn)
    manager_.RecordSelectionEllipse(centre, longRadius, shortRadius, rotation, mode);
}

void ScriptContentRecorder::RecordSelectionPolygon(const gCArray<FPoint>& points, uint32_t mode) {
  if (State() == kScriptRecordingOn) manager_.RecordSelectionPolygon(points, mode);
}

void ScriptContentRecorder::RecordSelectionMagicWand(const FPoint& point, uint32_t mode) {
  if (State() == kScriptRecordingOn) manager_.RecordSelectionMagicWand(point, mode);
}

void ScriptContentRecorder::RecordSelectionPan(const FPoint& offset) {
  if (State() == kScriptRecordingOn) manager_.RecordSelectionPan(offset);
}
