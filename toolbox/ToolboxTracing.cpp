// The tracing image object: its file, definition, thumbnail, click and fields.
#include "toolbox/ToolboxTracing.h"

#include "engine/backbone/tracing/CTracingImageDef.h"
#include "framework/core/ChunkHeader.h"
#include "framework/core/ErrorReporter.h"
#include "framework/core/FileSystem.h"
#include "framework/core/Geometry.h"
#include "framework/core/gCFPath.h"
#include "framework/core/gCMemFile.h"
#include "framework/core/gCStream.h"
#include "framework/image/CImage.h"
#include "framework/image/codecs/ImageFiles.h"
#include "framework/image/ops/Resample.h"
#include "framework/widgets/CImWidget.h"
#include "toolbox/ToolboxThumbnail.h"

namespace {

// Write stores these tags and Read picks a record's reader by them. A tag that is neither is
// passed over with kStatusOk, so a changed value would make records already stored be skipped
// without an error.
constexpr uint32_t kTagDefinition = 1000;
constexpr uint32_t kTagTracingThumbnail = 1001;

gCString FullPathOf(const gCFRef& file) {
  gCString path;
  file.GetFullPath(&path);
  return path;
}

}  // namespace

// ---- File object ----

CKV4ToolboxFileObject::CKV4ToolboxFileObject(uint32_t kind) : CKV4ToolboxObject(kind) {}

CKV4ToolboxFileObject::~CKV4ToolboxFileObject() = default;

gCString CKV4ToolboxFileObject::GetName() { return file_ ? FullPathOf(*file_) : gCString(); }

// Compares path texts, not the references. An object without a file equals no other, not even
// another without one.
uint32_t CKV4ToolboxFileObject::IsSameAs(CKV4ToolboxObject& other) {
  auto* object = dynamic_cast<CKV4ToolboxFileObject*>(&other);
  if (object == nullptr || !file_ || !object->file_) return 0;
  return ToolboxTextsEqual(FullPathOf(*file_), FullPathOf(*object->file_)) ? 1 : 0;
}

uint64_t CKV4ToolboxFileObject::ComputeSameKey() {
  // Without a file the object equals none: any key will do.
  return file_ ? ToolboxTextKey(kind_, FullPathOf(*file_)) : 0;
}

gCStatus CKV4ToolboxFileObject::SetFile(const gCFRef*) { return kStatusOk; }

// The new reference replaces the old one whole. The key kept for comparisons was made from the old
// path, so it has to be dropped along with it.
gCStatus CKV4ToolboxFileObject::SetFileRef(const gCString& path) {
  std::unique_ptr<gCFRef> file(new gCFRef(path));
  if (!file) return kStatusNoMemory;
  file_ = std::move(file);
  ForgetSameKey();
  return kStatusOk;
}

// ---- Tracing ----

CKV4ToolboxTracing::CKV4ToolboxTracing()
    : CKV4ToolboxFileObject(tbx::kKindTracing), definition_(new CTracingImageDef()) {}

CKV4ToolboxTracing::~CKV4ToolboxTracing() = default;

// Fits the thumbnail into the widget's present size, resizes the widget to the result and copies
// the picture in. With no widget, thumbnail or widget image there is nothing to draw, which is no
// error.
gCStatus CKV4ToolboxTracing::DrawThumbnail(CImWidget* widget, uint32_t) {
  if (widget == nullptr || !thumbnail_ || widget->GetImage() == nullptr) return kStatusOk;
  // Only the width and height of the fitted rectangle are used below; its position inside the
  // widget is dropped.
  const IRect fitted = FitRectCentred(IRect{0, 0, thumbnail_->GetWidth(), thumbnail_->GetHeight()},
                                      IRect{0, 0, widget->GetWidth(), widget->GetHeight()});
  if (const gCStatus status =
          widget->SetSize(fitted.right - fitted.left, fitted.bottom - fitted.top, 0))
    return status;
  // The widget's image is asked for again after SetSize instead of being kept from the first
  // check, since resizing may have changed or removed it.
  if (widget->GetImage() == nullptr) return kStatusOk;
  (void)CopyImage(widget->GetImage(), thumbnail_.get(), true);  // a failed copy draws nothing
  return widget->Refresh(0);
}

gCStatus CKV4ToolboxTracing::PrepareThumbnail(CImWidget* widget, const IRect*) {
  if (widget != nullptr) widget->SetOpaqueBlit(1);
  return kStatusOk;
}

gCStatus CKV4ToolboxTracing::Activate() {
  // The file is looked for at each click, because the reference is only a path and the file can
  // vanish after it was set. The engine gets plain pointers to this object and its definition;
  // both stay owned here.
  if (file_ && definition_ && FileExists(*file_)) {
    (void)ForwardToEngine(tbx::kMsgTracingImage, ToolboxPtr(this), ToolboxPtr(definition_.get()));
    return kStatusOk;
  }
  const gCString path = file_ ? FullPathOf(*file_) : gCString();
  // The report is text 0 followed by the path, or by text 1 when there is no path to name.
  const gCString tail = path.IsEmpty() ? ToolboxString(tbx::kTextTracingMissing, 1) : path;
  ReportError(kStatusFileNotFound, ToolboxString(tbx::kTextTracingMissing, 0).Concat(tail));
  return kStatusFileNotFound;
}

// The base class settles the file's path first, then the definitions are compared. The
// definition's own path is checked too, since SetFile changes it without changing file_.
uint32_t CKV4ToolboxTracing::IsSameAs(CKV4ToolboxObject& other) {
  auto* tracing = dynamic_cast<CKV4ToolboxTracing*>(&other);
  if (tracing == nullptr || CKV4ToolboxFileObject::IsSameAs(other) == 0) return 0;
  const CTracingImageDef* a = definition_.get();
  const CTracingImageDef* b = tracing->definition_.get();
  if (a == nullptr || b == nullptr || !ToolboxTextsEqual(a->path, b->path)) return 0;
  // Exact float comparison: a setting that differs by any amount is another tracing.
  return a->visible == b->visible && a->autoTrace == b->autoTrace && a->scaleMode == b->scaleMode &&
                 a->opacity == b->opacity && a->value4 == b->value4 && a->scale == b->scale &&
                 a->offset.x == b->offset.x && a->offset.y == b->offset.y
             ? 1
             : 0;
}

// Updates the definition's path and the thumbnail, not file_, which SetFileRef replaces. A picture
// that cannot be loaded still gives kStatusOk: the tracing just has no thumbnail.
gCStatus CKV4ToolboxTracing::SetFile(const gCFRef* file) {
  if (definition_) definition_->path = file ? FullPathOf(*file) : gCString();
  if (file == nullptr) return kStatusOk;
  // Dropped before loading, so that a failed load cannot leave the previous file's picture beside
  // the new path.
  thumbnail_.reset();
  CImage picture;
  if (LoadImageFromFile(*file, &picture) != kStatusOk || !picture.IsAllocated()) return kStatusOk;
  thumbnail_ = FitToolboxThumbnail(picture, kTracingThumbnailSide, kTracingThumbnailSide);
  return kStatusOk;
}

// Writes up to two records, the definition and then the thumbnail; a part that is absent gets no
// record.
gCStatus CKV4ToolboxTracing::Write(gCStream* stream) {
  if (definition_) {
    // The chunk header carries the byte count, so the fields are written to memory first to learn
    // it.
    gCMemFile fields;
    if (const gCStatus status = definition_->Write(&fields)) return status;
    if (const gCStatus status = WriteChunkHeader(stream, kTagDefinition, fields.GetSize()))
      return status;
    if (const gCStatus status =
            stream->WriteBytes(fields.GetData(), static_cast<uint64_t>(fields.GetSize())))
      return status;
  }
  if (!thumbnail_) return kStatusOk;
  return WriteToolboxThumbnail(stream, kTagTracingThumbnail, thumbnail_.get());
}

// Handles one record, chosen by its tag.
gCStatus CKV4ToolboxTracing::Read(uint32_t tag, int64_t size, gCStream* stream) {
  if (tag == kTagTracingThumbnail) return ReadToolboxThumbnail(stream, size, &thumbnail_);
  if (tag != kTagDefinition) return kStatusOk;
  uint64_t position = 0;
  // The size is tested for a negative value before it is cast, then held against the bytes left.
  // In a stream of 100 bytes at position 40, a size of 60 passes and 61 is refused.
  if (size < 0 || stream->GetPosition(&position) != kStatusOk ||
      static_cast<uint64_t>(size) > static_cast<uint64_t>(stream->GetLength()) - position)
    return kStatusReadWrite;
  // Parsing a copy of exactly this record keeps the definition's reader from running on into the
  // next one.
  gCMemFile fields;
  if (const gCStatus status = fields.CopyFrom(stream, position, static_cast<uint64_t>(size)))
    return status;
  if (fields.GetSize() != size || fields.Rewind() != kStatusOk) return kStatusReadWrite;
  std::unique_ptr<CTracingImageDef> fresh(new CTracingImageDef());
  if (!fresh) return kStatusNoMemory;
  // The reader answers kStatusHandled at the end of the records.
  const gCStatus status = fresh->Read(&fields);
  if (status != kStatusOk && status != kStatusHandled) return status;
  // The old definition is given up only once the new one has been read, so a failed read keeps it.
  // SetFileRef is used and not SetFile, which would reset the thumbnail that may already have come
  // from its own record.
  definition_ = std::move(fresh);
  // A read tracing takes its file from the definition: without one it could never be shown,
  // named or compared again.
  if (!definition_->path.IsEmpty()) return SetFileRef(definition_->path);
  return kStatusOk;
}
