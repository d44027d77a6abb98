// What the layer manager, the canvas and the transforms do to a text layer as a whole: the text
// follows the layer instead of its cells being moved, so every operation changes the frame and
// renders the text again.
#include <cmath>

#include "content/stickers/textlayer/CTextLayer.h"
#include "engine/cells/TransformCells.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/hosts/CanvasCommandHosts.h"
#include "engine/layers/manager/CLayerManager.h"
#include "framework/core/gCMemFile.h"
#include "framework/richtext/CRTFParser.h"
#include "framework/richtext/RichTextFontLookup.h"
#include "framework/richtext/RtfWriter.h"
#include "framework/shell/gCProgress.h"

namespace {

// Wraps an angle in turns into 0 up to but not including 1: 1.25 gives 0.25 and -0.25 gives 0.75.
// A tiny negative such as -1e-9 rounds to exactly 1 in float, which the test turns into 0.
float Fraction(float v) {
  float f = v - std::floor(v);
  if (f >= 1.0f) f = 0.0f;
  return f;
}

}  // namespace

void CTextLayer::ScaleSizes(float factor) { (void)editor.ScaleFontSizes(factor, 0); }

gCStatus CTextLayer::Clear() {
  if (IsContentLocked()) return LockedNotice();
  (void)SetEditing(0);
  (void)editor.SetDocument(CRichText(), 0);
  // The location is the offset of the frame's centre from the layer's centre, so zero puts the
  // frame in the middle.
  editor.location = {};
  editor.rotation = 0.0f;
  Cells().FreeTiles();
  return CLayer::Clear();
}

// Copies by writing the other layer's records to memory and reading them back here, so the copy
// carries what a painting file would. A failed write leaves this layer untouched.
gCStatus CTextLayer::CopyFrom(CLayerBase* otherBase) {
  auto* other = dynamic_cast<CTextLayer*>(otherBase);
  if (!other || other == this) return kStatusBadParameter;
  gCMemFile stream;
  gCProgress progress(100, gCString(), 0);
  gCStatus status = other->WriteFile(&stream, 0, nullptr, &progress);
  if (status != kStatusOk) return status;
  if ((status = SetSize(other->GetWidth(), other->GetHeight())) != kStatusOk) return status;
  // Writing left the stream at its end.
  if ((status = stream.Seek(0)) != kStatusOk) return status;
  status = ReadRecords(&stream, int64_t(stream.GetSize()), &progress);
  // Marked even when the read fails, because reading the text clears the old one before parsing.
  MarkWholeChanged();
  return status;
}

// A nonzero mode scales the text with the layer; mode 0 keeps its size and only shifts it.
gCStatus CTextLayer::Resize(const CellResizeRequest& request) {
  (void)SetEditing(0);
  const FRect oldArea = FrameArea();
  const IPoint oldSize = GetSize();
  const FPoint oldHalf = LayerCentre();
  gCStatus status = SetSize(request.width, request.height);
  if (status != kStatusOk) return status;
  if (request.mode != 0) {
    // An empty old side gives factor 1 instead of a division by zero. Font sizes follow the width
    // alone while the location follows both sides: from 100x100 to 200x50 the sizes double and
    // (10, 20) becomes (20, 10).
    const float sx = oldSize.x > 0 ? float(request.width) / float(oldSize.x) : 1.0f;
    const float sy = oldSize.y > 0 ? float(request.height) / float(oldSize.y) : 1.0f;
    ScaleSizes(sx);
    lastBaseline = editor.GetFirstBaseline();
    editor.location = {editor.location.x * sx, editor.location.y * sy};
  } else {
    const FPoint newHalf = LayerCentre();
    // The location counts from the centre, which moves with the size. With centres at 50 and 70,
    // an offset of 10 and a location of 5, the result is -5: canvas position 55 becomes 65, moved
    // by just the offset.
    editor.location = {editor.location.x + float(request.offset.x) + oldHalf.x - newHalf.x,
                       editor.location.y + float(request.offset.y) + oldHalf.y - newHalf.y};
  }
  status = RenderAreas(oldArea, FrameArea(), 0, 1);
  NotifyTextStyle();
  MarkWholeChanged();
  return status;
}

gCStatus CTextLayer::Rotate90(uint32_t clockwise) {
  (void)SetEditing(0);
  gCStatus status = SetSize(GetHeight(), GetWidth());
  if (status != kStatusOk) return status;
  // Angles are in turns and grow counter-clockwise, so a clockwise quarter is 0.75. A rotation of
  // 0.5 becomes 1.25, wrapped to 0.25.
  const float t = clockwise ? 0.75f : 0.25f;
  editor.rotation = Fraction(editor.rotation + t);
  editor.location = TurnFrameVector(editor.location, t);
  IRect area = RoundFRect(FrameArea());
  status = RenderIntoCells(area, 0, 0);
  NotifyTextStyle();
  MarkWholeChanged();
  return status;
}

gCStatus CTextLayer::Rotate180() {
  (void)SetEditing(0);
  // The render below is given only the new frame's area, so the old picture has to go first.
  Cells().FreeTiles();
  editor.rotation = Fraction(editor.rotation + 0.5f);
  // A half turn about the layer's centre only changes signs: (30, -10) becomes (-30, 10).
  editor.location = FPointNegate(editor.location);
  IRect area = RoundFRect(FrameArea());
  const gCStatus status = RenderIntoCells(area, 0, 0);
  NotifyTextStyle();
  MarkWholeChanged();
  return status;
}

// Applies turn, scale, flips and offset to the frame in that order, then renders the text. A layer
// that was paged out is brought in for this and paged out again, also when rendering fails.
gCStatus CTextLayer::Transform(const CellTransform& t, IPoint, uint32_t) {
  if (IsPositionLocked()) return LockedNotice();
  const bool resident = IsResident();
  gCStatus status = PageIn();
  if (status != kStatusOk) return status;
  const FRect oldArea = FrameArea();
  Cells().FreeTiles();
  float a = t.angle;
  // The flips come after the turn and reverse its sense, so the angle is negated beforehand. With
  // rotation 0.1, angle 0.25 and flipX: 0.1 - 0.25 wraps to 0.85, and the flip makes it 0.15, the
  // same as mirroring first and then turning by 0.25. Two flips cancel out.
  if (t.flipX) a = -a;
  if (t.flipY) a = -a;
  if (a != 0.0f) {
    editor.rotation = Fraction(editor.rotation + a);
    editor.location = TurnFrameVector(editor.location, a);
  }
  // Only scaleX reaches the font sizes; scaleY affects just the location.
  if (t.scaleX != 1.0f) {
    ScaleSizes(t.scaleX);
    lastBaseline = editor.GetFirstBaseline();
  }
  if (t.scaleX != 1.0f || t.scaleY != 1.0f)
    editor.location = {editor.location.x * t.scaleX, editor.location.y * t.scaleY};
  if (t.flipX) {
    // The letters are not mirrored, only the tilt and the position.
    editor.rotation = Fraction(-editor.rotation);
    editor.location.x = -editor.location.x;
  }
  if (t.flipY) {
    editor.rotation = Fraction(-editor.rotation);
    editor.location.y = -editor.location.y;
  }
  editor.location = {editor.location.x + t.offsetX, editor.location.y + t.offsetY};
  status = RenderAreas(oldArea, FrameArea(), 1, 1);
  NotifyTextStyle();
  MarkWholeChanged();
  if (!resident) (void)PageOut();
  return status;
}

gCStatus CTextLayer::ConvertInto(CLayer* target) {
  (void)SetEditing(0);
  return CLayer::ConvertInto(target);
}

gCStatus CTextLayer::SetFromImport(ImportedText* t, const IRichTextFontLookup* fonts) {
  if (!t) return kStatusBadParameter;
  delete importedImage;
  // The mark changes owner here, before anything can fail; clearing t->image leaves a single
  // holder.
  importedImage = t->image;
  t->image = nullptr;
  // Faces are settled before the document is set, because the frame size and baseline read below
  // depend on them.
  if (fonts) (void)t->text.ResolveFonts(fonts);
  gCStatus status = editor.SetDocument(t->text, 0);
  if (status != kStatusOk) return status;
  editor.rotation = std::isfinite(t->rotation) ? t->rotation : 0.0f;
  const IPoint size = FrameSize();
  // The vector from the frame's centre to the anchor of the first line: left edge, middle or right
  // edge by alignment, at baseline height. A 200x50 frame with baseline 40 and alignment 1 gives
  // (0, 15).
  FPoint o{-float(size.x) * 0.5f, -float(size.y) * 0.5f};
  const uint32_t alignment = editor.FirstAlignment();
  if (alignment == 1) o.x += float(size.x) * 0.5f;
  if (alignment == 2) o.x += float(size.x);
  o.y += editor.GetFirstBaseline();
  // The imported position is that anchor, so taking off the turned vector gives the frame's
  // centre. Unrotated, position (300, 100) with layer centre (250, 250) and the vector above gives
  // (50, -165).
  editor.location = FPointSubtract(FPointSubtract(t->position, TurnFrameVector(o, editor.rotation)),
                                   LayerCentre());
  lastBaseline = editor.GetFirstBaseline();
  NotifyTextStyle();
  return kStatusOk;
}

gCStatus CTextLayer::StartNewText(FPoint& p) {
  if (IsPositionLocked()) return LockedNotice();
  const FRect oldArea = FrameArea();
  p = FPointSubtract(p, LayerCentre());
  // Filled with values that mean "no answer". The record goes out by address and is read straight
  // after, so a reply must be written before the call returns.
  TextStyleRecord record;
  record.bold = record.italic = record.underline = 0;
  record.size = 0.0f;
  record.fontName = gCString(kTextFaceNotFound);
  record.fontStyle = -2;
  record.colour = 0;
  record.metallic = 0;
  record.alignment = 0;
  (void)ForwardToEngineNoFlag(CTextTool::kMsgStyleAtCaret, reinterpret_cast<uint64_t>(this),
                              reinterpret_cast<uint64_t>(&record));
  // A reply that changes either field counts; with none, the editor's pending style stays as it
  // is.
  const bool answered = !(record.fontStyle == -2 && record.fontName == gCString(kTextFaceNotFound));
  if (answered) {
    RichTextStyle& style = editor.PendingStyle();
    style.bold = uint8_t(record.bold ? 1 : 0);
    style.italic = uint8_t(record.italic ? 1 : 0);
    style.underline = uint8_t(record.underline ? 1 : 0);
    if (record.size > 0.0f) style.size = record.size;
    style.colour = record.colour;
    style.custom[0] = style.custom[1] = record.metallic;
    editor.PendingParagraph().alignment = record.alignment;
    editor.MarkPending(true, true);
    if (!record.fontName.IsEmpty()) (void)editor.SetFontFace(record.fontName, 0);
  }
  // A sample letter, inserted to measure the baseline in the pending style and deleted again
  // below. The qualified calls go to the base widget's own versions, past any override in the
  // editor.
  const gCString m(u"M");
  gCStatus status = editor.CRichTextWidget::InsertText(&m, 0);
  if (status != kStatusOk) return status;
  // The rich-text layout's own first-baseline measure, in its device pixels.
  const float b = std::fabs(editor.GetFirstBaseline());
  lastBaseline = b;
  // Puts the pressed point on the baseline, not at the frame's top. For p (20, 30) from the
  // centre, baseline 16 and a 10x24 frame, the top is at 14 and the location becomes (25, 26).
  p.y -= b;
  (void)editor.SelectAll(0);
  (void)editor.CRichTextWidget::DeleteSelection(0, 0);
  (void)editor.snapshot.Assign(editor.GetRichText());
  const IPoint size = FrameSize();
  editor.location = {p.x + float(size.x) * 0.5f, p.y + float(size.y) * 0.5f};
  InvalidateFrameArea(oldArea, 0);
  InvalidateFrameArea(FrameArea(), 1);
  return kStatusOk;
}

// Does nothing and reports success when no script is recorded or no view is open; a layer the
// manager does not list is an error.
gCStatus CTextLayer::RecordTextLayerCommand() {
  CanvasScriptRecorder* recorder = GetCanvasScriptRecorder();
  if (!recorder->IsRecording()) return kStatusOk;
  CCanvas* canvas = TextLayerCanvas();
  if (!canvas || !canvas->GetViewWidget()) return kStatusOk;
  const int32_t index = canvas->GetLayerManager().IndexOf(this);
  if (index < 0) return kStatusBadParameter;
  gCMemFile rtf;
  gCStatus status = WriteRtfBytes(rtf);
  if (status != kStatusOk) return status;
  // The script is 16-bit text and takes the RTF as a 16-bit string record, its closing zero
  // unit dropped there: each byte of the 8-bit RTF (which ends in a zero) becomes one unit.
  const auto* bytes = static_cast<const uint8_t*>(rtf.GetData());
  const uint64_t count = uint64_t(rtf.GetSize());
  // An empty text yields no bytes, so it counts as not closed and is recorded as a single zero
  // unit.
  const bool closed = count > 0 && bytes[count - 1] == 0;
  gCMemFile wide;
  for (uint64_t i = 0; i < count + (closed ? 0 : 1) && status == kStatusOk; ++i) {
    // Low byte first: 0x41 is written as 41 00. At i equal to count the added closing zero is
    // written.
    const uint8_t unit[2] = {i < count ? bytes[i] : uint8_t(0), 0};
    status = wide.WriteBytes(unit, 2);
  }
  if (status != kStatusOk) return status;
  recorder->RecordTextLayer(index, editor.location, editor.rotation,
                            static_cast<const uint8_t*>(wide.GetData()), uint64_t(wide.GetSize()));
  return kStatusOk;
}
