// The text layer's stored forms: in painting files the RTF text, location and rotation after the
// cells; in the undo journal the same with a padding record so that the common part of a layer
// state keeps one size, followed by the paint layer's settings. The journal form always carries
// the text, however long, so undoing an edit of a long text restores it. A played script sets
// a layer's text from its recorded RTF.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "content/stickers/textlayer/CTextLayer.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/manager/CLayerManager.h"
#include "framework/core/ChunkHeader.h"
#include "framework/core/gCMemFile.h"
#include "framework/richtext/CRTFParser.h"
#include "framework/richtext/RtfWriter.h"

namespace {

constexpr int64_t kTextRecordHead = 12;

float FiniteOrZero(float v) { return std::isfinite(v) ? v : 0.0f; }

}  // namespace

gCStatus CTextLayer::WriteRtfBytes(gCMemFile& out) {
  CRichText& doc = editor.GetRichText();
  if (doc.GetTextLength() == 0) return kStatusOk;
  CRTFParser parser;
  return WriteRichTextAsRtf(&parser, &out, &doc, 0, int32_t(doc.GetTextLength() - 1));
}

gCStatus CTextLayer::WriteExtraRecords(gCStream* stream, CImage16* mask) {
  gCStatus status = CLayer::WriteExtraRecords(stream, mask);
  if (status != kStatusOk) return status;
  gCMemFile rtf;
  if ((status = WriteRtfBytes(rtf)) != kStatusOk) return status;
  const int64_t n = int64_t(rtf.GetSize());
  if (n > 0) {
    if ((status = WriteChunkHeader(stream, kTextRtfTag, n)) != kStatusOk) return status;
    if ((status = stream->WriteBytes(rtf.GetData(), uint64_t(n))) != kStatusOk) return status;
  }
  if ((status = WriteChunkHeader(stream, kTextLocationTag, 8)) != kStatusOk) return status;
  if ((status = stream->WriteFloat(editor.location.x)) != kStatusOk) return status;
  if ((status = stream->WriteFloat(editor.location.y)) != kStatusOk) return status;
  if ((status = WriteChunkHeader(stream, kTextRotationTag, 4)) != kStatusOk) return status;
  return stream->WriteFloat(editor.rotation);
}

gCStatus CTextLayer::Write(gCStream* stream) {
  if (!stream) return kStatusBadParameter;
  gCMemFile rtf;
  gCStatus status = WriteRtfBytes(rtf);
  if (status != kStatusOk) return status;
  const int64_t n = int64_t(rtf.GetSize());
  if ((status = WriteChunkHeader(stream, kTextRtfTag, n)) != kStatusOk) return status;
  if (n > 0 && (status = stream->WriteBytes(rtf.GetData(), uint64_t(n))) != kStatusOk)
    return status;
  const int64_t padding = std::max<int64_t>(kTextJournalBlock - 2 * kTextRecordHead - n, 0);
  if ((status = WriteChunkHeader(stream, kTextPaddingTag, padding)) != kStatusOk) return status;
  if (padding > 0) {
    uint8_t* zeros = new (std::nothrow) uint8_t[size_t(padding)]();
    if (!zeros) return kStatusBadParameter;
    status = stream->WriteBytes(zeros, uint64_t(padding));
    delete[] zeros;
    if (status != kStatusOk) return status;
  }
  if ((status = WriteChunkHeader(stream, kTextLocationTag, 8)) != kStatusOk) return status;
  if ((status = stream->WriteFloat(editor.location.x)) != kStatusOk) return status;
  if ((status = stream->WriteFloat(editor.location.y)) != kStatusOk) return status;
  if ((status = WriteChunkHeader(stream, kTextRotationTag, 4)) != kStatusOk) return status;
  if ((status = stream->WriteFloat(editor.rotation)) != kStatusOk) return status;
  return CLayer::Write(stream);
}

gCStatus CTextLayer::ReadRtf(gCStream* stream, int64_t size, float loadScale) {
  // As Clear, without the lock's notice: a stored state is being restored, not edited.
  (void)SetEditing(0);
  (void)editor.SetDocument(CRichText(), 0);
  editor.location = {};
  editor.rotation = 0.0f;
  Cells().FreeTiles();
  if (size <= 0) return kStatusOk;
  const uint32_t mode = stream->IsTextMode8();
  stream->SetTextMode8(1);
  CRichText doc;
  CRTFParser parser;
  const gCStatus status = parser.Parse(stream, &doc, size);
  // Restored on every path: a text that fails to parse must not leave the rest of a painting
  // file read as 8-bit text.
  stream->SetTextMode8(mode);
  if (status != kStatusOk) return status;
  if (loadScale != 1.0f && std::isfinite(loadScale) && loadScale > 0.0f)
    (void)doc.ScaleFontSizes(loadScale);
  return editor.SetDocument(doc, 1);
}

gCStatus CTextLayer::ReadProperties(gCStream* stream, uint32_t tag, int64_t& size,
                                    const LayerReadScope& scope) {
  const float loadScale = scope.context ? scope.context->loadScale : 1.0f;
  switch (tag) {
    case kTextRtfTag:
      return ReadRtf(stream, size, loadScale);
    case kTextLocationTag: {
      FPoint p;
      if (size < 8) return kStatusOk;
      const gCStatus status = stream->ReadFPoint(&p);
      if (status != kStatusOk) return status;
      editor.location = {FiniteOrZero(p.x) * loadScale, FiniteOrZero(p.y) * loadScale};
      editor.location = {FiniteOrZero(editor.location.x), FiniteOrZero(editor.location.y)};
      return kStatusOk;
    }
    case kTextRotationTag: {
      float r = 0.0f;
      if (size < 4) return kStatusOk;
      const gCStatus status = stream->ReadFloat(&r);
      if (status != kStatusOk) return status;
      editor.rotation = FiniteOrZero(r);
      return kStatusOk;
    }
    case kTextPaddingTag:
      return kStatusOk;  // the common reader seeks past it
    default:
      return CLayer::ReadProperties(stream, tag, size, scope);
  }
}

gCStatus CTextLayer::FinishReadRecords(const LayerReadContext* context) {
  if (context && context->continuing) return kStatusOk;
  if (CCanvas* canvas = TextLayerCanvas()) {
    if (canvas->GetLayerManager().IndexOf(this) >= 0) canvas->GetLayerManager().UpdateGroups();
  }
  const FRect area = FrameArea();
  const IPoint size = FrameSize();
  lastBaseline = 0.0f;
  const gCStatus status = Relayout(size, area, 0);
  MarkWholeChanged();
  return status;
}

gCStatus CTextLayer::SetRtfText(const uint8_t* rtf, uint64_t size, float fontScale, FPoint location,
                                float rotation) {
  if (!rtf && size > 0) return kStatusBadParameter;
  if (size > static_cast<uint64_t>(INT64_MAX)) return kStatusBadParameter;
  gCMemFile stream;
  gCStatus status = size > 0 ? stream.WriteBytes(rtf, size) : kStatusOk;
  if (status == kStatusOk) status = stream.Seek(0);
  if (status != kStatusOk) return status;
  stream.SetTextMode8(1);
  CRichText doc;
  CRTFParser parser;
  if ((status = parser.Parse(&stream, &doc, static_cast<int64_t>(size))) != kStatusOk)
    return status;
  if (fontScale != 1.0f && (status = doc.ScaleFontSizes(fontScale)) != kStatusOk) return status;
  const FRect oldArea = FrameArea();
  (void)SetEditing(0);  // not recording while a script plays: nothing is written
  DropImportedImage();  // the recorded text replaces pixels brought in with an import
  if ((status = editor.SetDocument(doc, 0)) != kStatusOk) return status;
  editor.location = {FiniteOrZero(location.x), FiniteOrZero(location.y)};
  editor.rotation = FiniteOrZero(rotation);
  // Laid out where it was recorded: no shift for the change of size, old frame redrawn too.
  lastBaseline = 0.0f;
  return Relayout(FrameSize(), oldArea, 1);
}
