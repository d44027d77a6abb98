// The layer, paper and canvas-view commands played back: each fills the engine's record from the
// command's fields and performs the change as the engine's own commands do.
#include <cmath>

#include "engine/cells/TransformCells.h"
#include "engine/layers/base/CLayerBase.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/commands/LayerMessages.h"
#include "engine/layers/commands/LiveTransformRecord.h"
#include "engine/layers/journal/UndoJournal.h"
#include "engine/layers/manager/CLayerManager.h"
#include "engine/layers/paint/CLayer.h"
#include "engine/layers/project/PaperSettings.h"
#include "framework/shell/gCProgress.h"
#include "script/language/ScriptEvaluator.h"
#include "script/language/ScriptText.h"
#include "script/recording/CScriptManager.h"
#include "script/recording/ScriptCommandPlayers.h"
#include "script/recording/detail/ScriptPlayFields.h"

namespace {

constexpr uint32_t kLayerTransformText = 3000000203u;

bool QuadBlank(char16_t unit) {
  return unit == u' ' || unit == u'\t' || unit == u'\r' || unit == u'\n';
}

// "{ (x, y), (x, y), (x, y), (x, y) }": 6 for any missing brace, parenthesis or comma.
gCStatus ReadQuadValue(CScriptManager& manager, const gCString& text, int64_t at,
                       FPoint corners[4]) {
  // at is the position just past the key, as Find returns it, so the text starts with any blanks
  // before the opening brace.
  ScriptText rest(text.Text() + at, text.GetLength() - at);
  rest.TrimFront();
  if (rest.Front() != u'{') return kStatusBadParameter;
  rest.Skip(1);
  // The coordinates are evaluated as script expressions, which is why reading them needs the
  // manager's lookup.
  ScriptLookup lookup = manager.Lookup();
  // Copied to corners after the closing brace has been seen, so a malformed quad leaves the
  // caller's corners as they were.
  FPoint read[4];
  for (int k = 0; k < 4; ++k) {
    rest.TrimFront();
    if (rest.Front() != u'(') return kStatusBadParameter;
    rest.Skip(1);
    float xy[2] = {0.0f, 0.0f};
    for (int m = 0; m < 2; ++m) {
      rest.TrimFront();
      // The evaluator has to leave rest just behind the number, since the separator is looked for
      // next.
      const gCStatus status = ScriptEvalReal(&xy[m], rest, lookup);
      if (status != kStatusOk) return status;
      if (!std::isfinite(xy[m])) return kStatusBadParameter;
      rest.TrimFront();
      // In "(10, 20)" the first number must be followed by the comma and the second by the
      // parenthesis.
      if (rest.Front() != (m == 0 ? u',' : u')')) return kStatusBadParameter;
      rest.Skip(1);
    }
    read[k] = {xy[0], xy[1]};
    rest.TrimFront();
    // Three commas part the four corners; one after the fourth is refused by the brace test below.
    if (k < 3) {
      if (rest.Front() != u',') return kStatusBadParameter;
      rest.Skip(1);
    }
  }
  while (!rest.IsEmpty() && QuadBlank(rest.Front())) rest.Skip(1);
  if (rest.Front() != u'}') return kStatusBadParameter;
  for (int k = 0; k < 4; ++k) corners[k] = read[k];
  return kStatusOk;
}

// Gathers all the fields before any layer is touched. Reading stops at the first bad field, and t
// may then be partly filled, so the caller has to drop it.
gCStatus ReadLayerTransform(scriptplay::CommandFields& f, CellTransform* t, uint32_t* index) {
  int32_t mode = 0;
  gCStatus status = f.Int(u"Mode:", &mode);
  if (status == kStatusOk) status = f.UInt(u"Idx:", index);
  if (status == kStatusOk) status = f.RealPair(u"Scale:", &t->scaleX, &t->scaleY);
  if (status == kStatusOk) status = f.Real(u"Rot:", &t->angle);
  // Copied to t->source whether or not the line has Src, so an absent field gives an all-zero
  // rectangle.
  float source[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  if (status == kStatusOk) status = f.RealRect(u"Src:", source);
  if (status == kStatusOk && f.Has(u"Quad:"))
    status = ReadQuadValue(f.Manager(), f.Text(), f.Find(u"Quad:"), t->corners);
  FPoint offset{0.0f, 0.0f};
  // The offset is taken into the playing painting's coordinates, while Src and Quad stay as
  // recorded.
  if (status == kStatusOk) status = f.MappedPoint(u"Off:", &offset);
  if (status == kStatusOk) status = f.Flag(u"MirH:", &t->flipX);
  if (status == kStatusOk) status = f.Flag(u"MirV:", &t->flipY);
  if (status == kStatusOk) status = f.Flag(u"Ras:", &t->convert);
  if (status != kStatusOk) return status;
  // A factor of 0 or below becomes 0.001, so a negative scale does not mirror the layer; mirroring
  // travels in flipX and flipY.
  t->scaleX = scriptplay::Limit(t->scaleX, 0.001f, 1000.0f);
  t->scaleY = scriptplay::Limit(t->scaleY, 0.001f, 1000.0f);
  t->offsetX = offset.x;
  t->offsetY = offset.y;
  // Modes 0, 1 and 2 pass through. Any other number, such as 7 or -1, falls back to perspective
  // instead of refusing the line.
  t->distortion = mode >= 0 && mode <= 2 ? mode : kCellDistortionPerspective;
  t->source = FRect{source[0], source[1], source[2], source[3]};
  return kStatusOk;
}

// A group's members, from its begin marker down to the end that closes it, under one undo
// record of the group.
gCStatus TransformGroup(CLayerManager& layers, int32_t begin, const CellTransform& t) {
  uint8_t block[kLiveTransformRecordSize];
  EncodeLiveTransform(t, block);
  // Recorded before the first member changes, with the encoded transform, so that one record
  // stands for the whole group. If recording fails, no member is touched.
  gCStatus status = GetUndoJournal()->RecordLayerGroup(begin, block);
  if (status != kStatusOk) return status;
  const int32_t end = layers.FindGroupEnd(begin);
  const IPoint size{layers.GetCanvasObject() ? layers.GetCanvasObject()->GetWidth() : 0,
                    layers.GetCanvasObject() ? layers.GetCanvasObject()->GetHeight() : 0};
  // The begin marker has the higher index: with begin at 7 and end at 3, the members are 6, 5 and
  // 4. The test against 0 keeps the index valid whatever negative number end may be.
  for (int32_t i = begin - 1; i > end && i >= 0; --i) {
    auto* member = dynamic_cast<CLayer*>(layers.GetLayer(i));
    if (!member || !IsPaintTypeLayer(member->GetType())) continue;
    // Either lock is enough to pass over a member, and a locked member does not fail the group.
    if (member->GetPositionLocked() != 0 || member->GetLockAll() != 0) continue;
    status = member->Transform(t, size, 0);
    if (status != kStatusOk) return status;
  }
  return kStatusOk;
}

}  // namespace

// A negative index addresses every layer, and any other index one layer or one group; without Idx
// it is layer 0. The fields are parsed first, so a damaged line shows no progress and changes
// nothing.
gCStatus PlayLayerXForm(CScriptManager& manager, const gCString& text) {
  scriptplay::CommandFields fields(manager, text);
  CellTransform transform;
  uint32_t index = 0;
  gCStatus status = ReadLayerTransform(fields, &transform, &index);
  if (status != kStatusOk) return status;
  CCanvas* canvas = scriptplay::AskCanvas();
  if (!canvas) return kStatusCancelled;
  CLayerManager& layers = canvas->GetLayerManager();
  // Lives until the function returns, so it covers the conversion as well as the transform.
  gCProgress shown(100, scriptplay::AppString(kLayerTransformText), 1);
  const auto signedIndex = static_cast<int32_t>(index);
  if (signedIndex < 0) {
    // Conversion comes before the transform. The status is assigned inside the condition, so a
    // failed conversion returns its own code.
    if (transform.convert != 0 && (status = layers.ConvertRangeToPaint(-1)) != kStatusOk)
      return status;
    if (layers.GetLayerCount() == 0) return kStatusCancelled;
    // The engine's own transform of every layer: the one the recorded command ran.
    status = layers.ApplyTransformRecord(-1, &transform);
    if (status != kStatusOk) return status;
    (void)scriptplay::ToEngine(scriptplay::msg::kRedraw, 0, 1);
    return kStatusOk;
  }
  const int32_t count = layers.GetLayerCount();
  if (count == 0) return kStatusBadParameter;
  // An index past the top is brought down to the last layer: 9 with four layers becomes 3. The
  // count is above 0 here, so the result cannot be negative.
  const int32_t at = signedIndex < count ? signedIndex : count - 1;
  CLayerBase* layer = layers.GetLayer(at);
  if (!layer) return kStatusOk;
  const int32_t type = layer->GetType();
  // Rasterising converts the addressed layer only (a group's marker stays what it is).
  if (transform.convert != 0 && (status = layers.ConvertToPaintLayer(at)) != kStatusOk)
    return status;
  // For a group marker, TransformGroup spreads the change over the members and writes the undo
  // record itself; a single paint layer goes through the manager's own transform.
  if (IsGroupBeginMarker(type)) {
    status = TransformGroup(layers, at, transform);
  } else if (IsPaintTypeLayer(type)) {
    status = layers.ApplyTransformRecord(at, &transform);
  }
  if (status != kStatusOk) return status;
  (void)scriptplay::ToEngine(scriptplay::msg::kRedraw, 0, 1);
  return kStatusOk;
}

gCStatus PlayLayerName(CScriptManager& manager, const gCString& text) {
  scriptplay::CommandFields fields(manager, text);
  uint32_t index = 0;
  gCString name;
  gCStatus status = fields.UInt(u"Idx:", &index);
  if (status == kStatusOk) status = fields.String(u"Name:", &name);
  if (status != kStatusOk) return status;
  LayerProp record;
  record.index = static_cast<int32_t>(index);
  // Both the record and the name it points to are locals, so the receiver must be done with them
  // when the message returns.
  record.text = &name;
  return scriptplay::StatusOf(
      scriptplay::ToEngine(scriptplay::msg::kLayerName, 0, scriptplay::Param(&record)));
}

gCStatus PlayLayerAdjustment(CScriptManager& manager, const gCString& text) {
  scriptplay::CommandFields fields(manager, text);
  // The dialogs read the record as two little-endian words: the layer index, then the id.
  uint32_t index = 0xFFFFFFFFu;
  int32_t id = -1;
  gCStatus status = fields.Int(u"ID:", &id);
  if (status == kStatusOk) status = fields.UInt(u"Idx:", &index);
  if (status != kStatusOk) return status;
  uint8_t record[8];
  // An absent ID stays -1, and the unsigned copy then fills its four bytes with FF.
  const auto kind = static_cast<uint32_t>(id);
  // Index 2 with id 0x0102 gives the bytes 02 00 00 00 02 01 00 00. Shifting fixes this order
  // whatever the machine's own byte order is.
  for (int k = 0; k < 4; ++k) {
    record[k] = static_cast<uint8_t>(index >> (8 * k));
    record[4 + k] = static_cast<uint8_t>(kind >> (8 * k));
  }
  (void)scriptplay::ToUI(scriptplay::msg::kAdjustmentLine, scriptplay::Param(record),
                         scriptplay::Param(&text));
  return kStatusOk;
}

gCStatus PlayPaperChange(CScriptManager& manager, const gCString& text) {
  scriptplay::CommandFields fields(manager, text);
  // Marks that no paper is waiting for a grain image. It comes before the first check, so a
  // refused line does not leave an earlier paper pending.
  manager.pendingPaperIndex = 0xFFFFFFFFu;
  uint32_t index = 0xFFFFFFFFu;
  gCStatus status = fields.UInt(u"Idx:", &index);
  if (status != kStatusOk) return status;
  // The engine reads the layer index from the sender's place and the record from the parameter.
  PaperSettings paper;
  // The index is sign-extended on its way to 64 bits: 0xFFFFFFFF has to arrive as -1 and not as
  // 4294967295.
  const uint64_t layer = static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(index)));
  // The engine fills the record with the layer's present settings, which then serve as defaults
  // for the fields that the line leaves out.
  const auto asked = scriptplay::StatusOf(
      scriptplay::AskEngine(scriptplay::msg::kPaper, layer, scriptplay::Param(&paper)));
  if (asked != kStatusOk) return asked;
  int32_t colour = static_cast<int32_t>(paper.colour);
  // The script counts opacity from 0 to 1 and the record from 0 to 255, so the default is
  // converted before the field is read.
  float opacity = static_cast<float>(paper.opacity) / 255.0f;
  float scale = paper.scale;
  uint32_t noGrain = 0;
  status = fields.Int(u"Colour:", &colour);
  if (status == kStatusOk) status = fields.Real(u"Opac:", &opacity);
  if (status == kStatusOk) status = fields.Real(u"Scale:", &scale);
  if (status == kStatusOk) status = fields.Real(u"Depth:", &paper.depth);
  if (status == kStatusOk) status = fields.Real(u"Shine:", &paper.shine);
  if (status == kStatusOk) status = fields.Real(u"Reflect:", &paper.reflect);
  if (status == kStatusOk) status = fields.Flag(u"NoGrain:", &noGrain);
  if (status != kStatusOk) return status;
  paper.colour = static_cast<uint32_t>(colour);
  // 0.5 gives 127.5, which rounds to 128; 1.2 gives 306 and is held at 255 on the next line.
  const int32_t byte = scriptplay::RoundToInt32(opacity * 255.0f);
  paper.opacity = static_cast<uint32_t>(byte < 0 ? 0 : (byte > 255 ? 255 : byte));
  paper.scale = scale * scriptplay::SizeFactor(manager);
  paper.depth = scriptplay::Limit(paper.depth, -1.0f, 1.0f);
  paper.shine = scriptplay::Limit(paper.shine, 0.0f, 1.0f);
  paper.reflect = scriptplay::Limit(paper.reflect, 0.0f, 1.0f);
  if (noGrain != 0) paper.grainImage = nullptr;
  // With no image to wait for, the settings are applied at once, using the message id of the
  // question above.
  if (!fields.Has(u"Grain Image:")) {
    (void)scriptplay::ToEngine(scriptplay::msg::kPaper, layer, scriptplay::Param(&paper));
    return kStatusOk;
  }
  // NoGrain and a grain image contradict each other, so a line with both is refused, as is a key
  // without its brace.
  if (noGrain != 0 || !fields.OpensBlock(u"Grain Image:")) return kStatusBadParameter;
  // paper is a local and the image is handled after this call, so the settings move into the
  // manager. The index replaces the 0xFFFFFFFF set at the start.
  manager.pendingPaper = paper;
  manager.pendingPaperIndex = index;
  return scriptplay::OpenDataBlock(manager, u"Grain Image");
}

gCStatus PlayCanvasXForm(CScriptManager& manager, const gCString& text) {
  scriptplay::CommandFields fields(manager, text);
  float zoom = 1.0f;
  float rotation = 0.0f;
  FPoint offset{0.0f, 0.0f};
  gCStatus status = kStatusOk;
  const int64_t at = fields.Find(u"Scale:");
  // The zoom is read from the second character after the key, as the recorder writes it.
  if (at >= 0) {
    // In "Scale: 2.0" Find gives 6, the blank, and the number is read from 7. This goes round
    // CommandFields::Real, so the finite check is repeated here.
    status = manager.CScriptRuntime::ReadRealField(text, at + 1, &zoom);
    if (status == kStatusOk && !std::isfinite(zoom)) status = kStatusBadParameter;
  }
  if (status == kStatusOk) status = fields.Real(u"Rot:", &rotation);
  if (status == kStatusOk) status = fields.RealPair(u"Off:", &offset.x, &offset.y);
  if (status != kStatusOk) return status;
  const float factor = scriptplay::SizeFactor(manager);
  // A painting played back at twice its size is shown at half the zoom, so the same part of it
  // fills the view: 1.0 / 2 = 0.5. A factor of 1 or less leaves the zoom as recorded, which also
  // keeps 0 out of the division.
  if (factor > 1.0f) zoom /= factor;
  CCanvas* canvas = scriptplay::AskCanvas();
  if (!canvas) return kStatusCancelled;
  canvas->SetViewFromScript(zoom, rotation, &offset);
  return kStatusOk;
}
