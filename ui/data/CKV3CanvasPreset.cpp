/*
 * Keeps one stored painting surface in memory and moves it to and from a stream made of a header
 * text line followed by typed, sized chunks. Loading runs from a path to a stream, tests the
 * header, replaces both records with fresh ones, then hands each chunk to a switch that fills the
 * records. Writing is static and works from whatever records it is given, embedding their images
 * as PNG data. The images are owned by smart pointers while the records hold plain pointers to
 * them, so code that replaces an image must also set the matching link.
 */
#include "ui/data/CKV3CanvasPreset.h"

#include <cmath>
#include <filesystem>
#include <new>
#include <system_error>

#include "framework/core/ChunkHeader.h"
#include "framework/core/FileSystem.h"
#include "framework/core/gCFile.h"
#include "framework/core/gCMemFile.h"
#include "framework/image/CImage.h"
#include "framework/image/PixelCopy.h"
#include "framework/image/codecs/ImageFiles.h"
#include "ui/data/CKV3CanvasPresetManager.h"
#include "ui/data/LibraryTexts.h"
#include "ui/data/PresetLines.h"
#include "ui/data/UiDataManagers.h"
#include "ui/data/detail/SettingsChunks.h"

namespace {

// A copy of an image at another depth; null when it cannot be made.
template <class Image>
std::unique_ptr<Image> ConvertedCopy(const CImageBase* source) {
  // A null result means "no image" to SetData, which stores it as such rather than failing.
  if (source == nullptr || !source->IsAllocated()) return nullptr;
  std::unique_ptr<Image> copy(new Image());
  if (!copy || copy->Create(source->GetWidth(), source->GetHeight()) != kStatusOk ||
      ConvertImage(copy.get(), source) != kStatusOk)
    return nullptr;
  return copy;
}

// Only a regular file may stand behind a paper reference: a device, a pipe or a folder would
// block or feed the loader without end.
bool IsRegularFile(const gCString& path) {
  // The error_code overload reports a failed lookup as false instead of throwing. Links are
  // followed, so a symbolic link to a regular file passes.
  const gCByteString name = path.ToFileName();
  std::error_code error;
  return std::filesystem::is_regular_file(std::filesystem::path(name.CStr()), error);
}

template <class Image>
gCStatus LoadImageFile(const gCString& path, std::unique_ptr<Image>* out) {
  // Decoding goes into a local image, so the caller's pointer is replaced only once the whole load
  // has succeeded.
  std::unique_ptr<Image> image(new Image());
  if (!image) return kStatusCreateFailed;
  gCFile file;
  const gCFRef ref(path);
  if (file.OpenExisting(&ref, FileAccessMode::kRead) != kStatusOk || !IsKnownImageFormat(&file) ||
      LoadImageFromStream(&file, image.get()) != kStatusOk)
    return kStatusCreateFailed;
  *out = std::move(image);
  return kStatusOk;
}

gCStatus ReadReal(gCStream* stream, uint64_t size, float* field) {
  float value = 0.0f;
  // This form of test, used throughout, relies on kStatusOk being zero: any other status enters
  // the branch and is returned, here with the field untouched.
  if (const gCStatus status = ReadPayloadFloat(stream, static_cast<int64_t>(size), &value))
    return status;
  // A value that is not a number would reach the renderer: the field keeps its default.
  if (std::isfinite(value)) *field = value;
  return kStatusOk;
}

gCStatus WriteIntChunk(gCStream* stream, uint32_t type, int32_t value) {
  // The declared size counts the payload alone, four bytes here, because Read adds the header size
  // separately when it looks for the next chunk.
  if (const gCStatus status = WriteChunkHeader(stream, type, 4)) return status;
  return stream->WriteInt32(value);
}

gCStatus WriteRealChunk(gCStream* stream, uint32_t type, float value) {
  if (const gCStatus status = WriteChunkHeader(stream, type, 4)) return status;
  return stream->WriteFloat(value);
}

gCStatus WriteImageChunk(gCStream* stream, uint32_t type, CImageBase* image) {
  if (image == nullptr || !image->IsAllocated()) return kStatusOk;
  // The image is encoded into memory first because the chunk header, which comes before the data,
  // needs the encoded size.
  gCMemFile png;
  // An image that cannot be encoded is left out, as if the preset had none.
  if (SaveImageAs(&png, image, gCString(u"PNG"), DefaultImageSaveParams) != kStatusOk)
    return kStatusOk;
  if (const gCStatus status = WriteChunkHeader(stream, type, png.GetSize())) return status;
  return stream->WriteBytes(png.GetData(), static_cast<uint64_t>(png.GetSize()));
}

}  // namespace

CKV3CanvasPreset::CKV3CanvasPreset()
    : paper_(new (std::nothrow) PaperSettings()), canvas_(new (std::nothrow) CanvasImageRecord()) {}

CKV3CanvasPreset::~CKV3CanvasPreset() = default;

void CKV3CanvasPreset::Relink() {
  // With no owned image, get() yields null, so the link is cleared as well.
  if (paper_) paper_->grainImage = paperImage_.get();
  if (canvas_) canvas_->image = canvasImage_.get();
}

gCStatus CKV3CanvasPreset::ResetRecords() {
  paperImage_.reset();
  paper_.reset(new (std::nothrow) PaperSettings());
  canvasImage_.reset();
  canvas_.reset(new (std::nothrow) CanvasImageRecord());
  return paper_ && canvas_ ? kStatusOk : kStatusCreateFailed;
}

gCStatus CKV3CanvasPreset::SetData(const PaperSettings* paper, const CanvasImageRecord* canvas) {
  std::unique_ptr<PaperSettings> newPaper(new (std::nothrow) PaperSettings());
  std::unique_ptr<CanvasImageRecord> newCanvas(new (std::nothrow) CanvasImageRecord());
  // Both records are allocated before any member changes, so this failure leaves the preset as it
  // was. A null argument simply results in a default record without an image.
  if (!newPaper || !newCanvas) return kStatusCreateFailed;
  if (paper) *newPaper = *paper;
  if (canvas) *newCanvas = *canvas;
  // The conversion finishes before the assignment frees the old image, so a record that links to
  // this preset's own image can still be read here.
  paperImage_ = ConvertedCopy<CImage8>(paper ? paper->grainImage : nullptr);
  canvasImage_ = ConvertedCopy<CImage>(canvas ? canvas->image : nullptr);
  paper_ = std::move(newPaper);
  canvas_ = std::move(newCanvas);
  // The copies' links pointed at the caller's images.
  paper_->canvasImage = nullptr;
  Relink();
  return kStatusOk;
}

gCStatus CKV3CanvasPreset::CopyFrom(const CKV3CanvasPreset* other) {
  if (other == nullptr) return kStatusBadParameter;
  auto* source = const_cast<CKV3CanvasPreset*>(other);
  // SetData copies images through the records' links, so these must first point at the source's
  // own images. The cast is needed only for this; the source's values stay the same.
  source->Relink();
  const CanvasImageRecord* canvas =
      source->canvas_ && source->canvasImage_ ? source->canvas_.get() : nullptr;
  const gCStatus status = SetData(source->paper_.get(), canvas);
  // Without a canvas image SetData received null and made a default canvas record, so the source's
  // canvas values are carried over here.
  if (status == kStatusOk && canvas == nullptr && source->canvas_) {
    *canvas_ = *source->canvas_;
    Relink();
  }
  // SetData does not touch the version, so it is copied separately, and only after success.
  if (status == kStatusOk) version_ = other->version_;
  return status;
}

gCStatus CKV3CanvasPreset::Load(const gCFPath* path) {
  if (path == nullptr || !path->IsSet() || !FileExists(*path)) return kStatusBadParameter;
  gCFile file;
  if (file.OpenExisting(path, FileAccessMode::kRead) != kStatusOk) return kStatusReadWrite;
  gCString full;
  path->GetFullPath(&full);
  return LoadFromStream(&file, full);
}

gCStatus CKV3CanvasPreset::LoadFromStream(gCStream* stream, const gCString& name) {
  if (stream == nullptr) return kStatusBadParameter;
  // The header is tested before ResetRecords, so a stream of another kind leaves the current
  // preset intact.
  if (!IsPresetFile(stream)) return kStatusReadWrite;
  if (const gCStatus status = ResetRecords()) return status;
  (void)Read(stream);  // a damaged chunk keeps what was read before it
  // This runs after Read, so a given name replaces the one from the name chunk; with an empty name
  // the stored one stays.
  if (!name.IsEmpty() && paper_) paper_->name = name;
  return kStatusOk;
}

uint32_t CKV3CanvasPreset::IsPresetFile(gCStream* stream) {
  if (stream == nullptr || stream->Rewind() != kStatusOk) return 0;
  gCString line;
  if (ReadPresetLine(stream, &line) != kStatusOk) return 0;
  TrimPresetLine(&line);
  const gCString header = LibraryTextOrEmpty(kCanvasPresetHeaderText);
  // The stream goes back to its start so that the test does not consume the header line for the
  // caller.
  if (stream->Rewind() != kStatusOk) return 0;
  return line == header ? 1 : 0;
}

gCStatus CKV3CanvasPreset::Read(gCStream* stream) {
  if (stream == nullptr) return kStatusBadParameter;
  // Only the paper side starts afresh here. An existing canvas record and image stay until a chunk
  // replaces them; LoadFromStream clears both through ResetRecords beforehand.
  paperImage_.reset();
  paper_.reset(new (std::nothrow) PaperSettings());
  if (!paper_) return kStatusCreateFailed;
  if (!canvas_) canvas_.reset(new (std::nothrow) CanvasImageRecord());
  if (!canvas_) return kStatusCreateFailed;
  if (const gCStatus status = stream->Rewind()) return status;
  gCString line;
  if (const gCStatus status = ReadPresetLine(stream, &line)) return status;
  TrimPresetLine(&line);
  if (!(line == LibraryTextOrEmpty(kCanvasPresetHeaderText))) return kStatusBadParameter;
  const int64_t length = stream->GetLength();
  if (length < 0) return kStatusReadWrite;
  const uint64_t end = static_cast<uint64_t>(length);
  gCStatus result = kStatusOk;
  while (!stream->IsEOF()) {
    // The position of the chunk's header is kept, since both the bounds test and the jump to the
    // next chunk are worked out from it.
    const int64_t at = stream->Tell();
    if (at < 0) return kStatusReadWrite;
    uint32_t type = 0;
    int64_t size = 0;
    if (const gCStatus status = stream->ReadUInt32(&type)) return status;
    if (const gCStatus status = stream->ReadInt64(&size)) return status;
    const uint64_t payload = static_cast<uint64_t>(at) + kChunkHeaderSize;
    // Testing payload against end first keeps the subtraction from wrapping, and subtracting
    // avoids an overflow that adding a huge size could cause. With end 1000 and payload 112, a
    // size of 888 fits exactly and 889 is refused. Zero and negative sizes are refused too.
    if (size < 1 || payload > end || static_cast<uint64_t>(size) > end - payload)
      return kStatusInvalidFile;
    if (const gCStatus status = ApplyChunk(stream, type, static_cast<uint64_t>(size))) {
      result = status;
      // Leaving the loop instead of returning lets Relink run before the status is reported.
      break;
    }
    // The jump uses the declared size, not the bytes ApplyChunk consumed, so unknown chunks are
    // skipped and partly read ones cannot shift the next header. As the size is at least 1, each
    // pass moves forward.
    if (const gCStatus status = stream->Seek(payload + static_cast<uint64_t>(size))) return status;
  }
  Relink();
  return result;
}

// Expects the stream at the start of the payload and both records to exist, as Read ensures. A
// status other than kStatusOk ends the reading of the file.
gCStatus CKV3CanvasPreset::ApplyChunk(gCStream* stream, uint32_t type, uint64_t size) {
  const int64_t payload = static_cast<int64_t>(size);
  int32_t value = 0;
  switch (type) {
    case kCanvasChunkVersion:
      if (const gCStatus s = ReadPayloadInt32(stream, payload, &value)) return s;
      version_ = value;
      return kStatusOk;
    case kCanvasChunkIgnoredText: {
      gCString text;
      return ReadPresetLine(stream, &text);
    }
    case kCanvasChunkPaperReference: {
      gCString reference;
      if (const gCStatus s = ReadPresetLine(stream, &reference)) return s;
      TrimPresetLine(&reference);
      // An embedded image takes precedence in either order: a reference is ignored once an image
      // is present, and a later image chunk replaces what a reference found.
      return paperImage_ ? kStatusOk : ResolvePaperReference(reference);
    }
    case kCanvasChunkColour: {
      const gCStatus s = ReadPayloadInt32(stream, payload, &value);
      paper_->colour = static_cast<uint32_t>(value);
      return s;
    }
    case kCanvasChunkOpacity:
      if (const gCStatus s = ReadPayloadInt32(stream, payload, &value)) return s;
      paper_->opacity = static_cast<uint32_t>(value);
      return kStatusOk;
    case kCanvasChunkScale:
      return ReadReal(stream, size, &paper_->scale);
    case kCanvasChunkIgnoredReal: {
      float ignored = 0.0f;
      // The value is read and dropped, but a failed read still stops the file.
      return ReadPayloadFloat(stream, payload, &ignored);
    }
    case kCanvasChunkDepth:
      return ReadReal(stream, size, &paper_->depth);
    case kCanvasChunkShine:
      return ReadReal(stream, size, &paper_->shine);
    case kCanvasChunkReflect:
      return ReadReal(stream, size, &paper_->reflect);
    case kCanvasChunkPaperImage:
    case kCanvasChunkCanvasImage: {
      gCMemFile block;
      // The payload gets a memory stream of its own, so the decoder sees only this image's bytes
      // and cannot run into the next chunk. Read has already limited the size to what remains of
      // the file.
      if (block.Grow(size) != kStatusOk) return kStatusCreateFailed;
      if (block.CopyFrom(stream, static_cast<uint64_t>(stream->Tell()), size) != kStatusOk ||
          static_cast<uint64_t>(block.GetSize()) != size)
        return kStatusCreateFailed;
      (void)block.Rewind();  // a memory stream always rewinds
      if (type == kCanvasChunkPaperImage) {
        paperImage_.reset();
        // Unlike a canvas image, a paper image that does not decode returns an error and so ends
        // the reading.
        return LoadPaperImage(&block);
      }
      canvasImage_.reset();
      // The link is cleared along with the old image, so the early returns below leave no pointer
      // to freed memory.
      canvas_->image = nullptr;
      std::unique_ptr<CImage> image(new CImage());
      if (!image) return kStatusCreateFailed;
      // A canvas image that does not decode leaves the preset without one.
      if (LoadImageFromStream(&block, image.get()) != kStatusOk) return kStatusOk;
      canvasImage_ = std::move(image);
      canvas_->image = canvasImage_.get();
      return kStatusOk;
    }
    case kCanvasChunkCanvasScale:
      return ReadReal(stream, size, &canvas_->scaleSlider);
    case kCanvasChunkCanvasOpacity:
      return ReadReal(stream, size, &canvas_->opacity);
    case kCanvasChunkFlag:
      if (const gCStatus s = ReadPayloadInt32(stream, payload, &value)) return s;
      paper_->flag = static_cast<uint32_t>(value);
      return kStatusOk;
    case kCanvasChunkName: {
      gCString name;
      if (const gCStatus s = ReadPresetLine(stream, &name)) return s;
      TrimPresetLine(&name);
      paper_->name = name;
      return kStatusOk;
    }
    default:
      // Unknown types count as success, and Read steps over them by their size.
      return kStatusOk;
  }
}

// Tries the reference as a built-in resource name, then as a file path, then as an item name in
// the grain collection. Finding nothing is not an error and leaves the preset without a grain
// image; only a file that is found but cannot be loaded fails.
gCStatus CKV3CanvasPreset::ResolvePaperReference(const gCString& reference) {
  if (reference.IsEmpty()) return kStatusOk;
  if (CImage8* resource = CImage8::CreateFromResourceByName(reference, nullptr, nullptr)) {
    // The preset takes ownership of the image returned for the resource.
    paperImage_.reset(resource);
    paper_->grainImage = paperImage_.get();
    return kStatusOk;
  }
  gCString path;
  if (FileExists(gCFRef(reference))) {
    // A path that exists but is no regular file ends the search here; the grain collection is not
    // tried.
    if (!IsRegularFile(reference)) return kStatusOk;
    path = reference;
  } else if (CKV3CanvasPresetManager* manager = GetUiDataManagers().GetCanvasPresets()) {
    CKV3ResourceCollection* grains = manager->GetGrains();
    std::vector<gCFRef*> found;
    if (grains != nullptr && grains->FindItemsByName(reference, &found) == kStatusOk &&
        !found.empty())
      found.front()->GetPath(&path);
    // The path is still empty when there is no collection, no match or no path for the match.
    if (path.IsEmpty() || !IsRegularFile(path)) return kStatusOk;
  } else {
    return kStatusOk;
  }
  if (LoadImageFile(path, &paperImage_) != kStatusOk) {
    paper_->grainImage = nullptr;
    return kStatusCreateFailed;
  }
  paper_->grainImage = paperImage_.get();
  return kStatusOk;
}

gCStatus CKV3CanvasPreset::WriteFile(gCStream* stream, const PaperSettings* paper,
                                     const CanvasImageRecord* canvas) {
  if (stream == nullptr || paper == nullptr || canvas == nullptr) return kStatusBadParameter;
  if (const gCStatus s = stream->Rewind()) return s;
  const gCString header = LibraryText(kCanvasPresetHeaderText);
  // A leading '%' is taken as the sign that the text is missing from the table, and nothing is
  // written under such a header.
  if (header.GetLength() > 0 && header.CharAt(0) == u'%') return kStatusCreateFailed;
  if (const gCStatus s = WritePresetLine(stream, header)) return s;
  // From here each write runs only while s is kStatusOk, so the first failure is the status
  // returned. Chunks already written stay in the stream.
  gCStatus s = WriteIntChunk(stream, kCanvasChunkVersion, kCanvasPresetVersion);
  if (s == kStatusOk)
    s = WriteIntChunk(stream, kCanvasChunkColour, static_cast<int32_t>(paper->colour));
  if (s == kStatusOk)
    s = WriteIntChunk(stream, kCanvasChunkOpacity, static_cast<int32_t>(paper->opacity));
  if (s == kStatusOk) s = WriteRealChunk(stream, kCanvasChunkScale, paper->scale);
  // The reader takes this chunk as a float; four zero bytes mean 0 in both forms.
  if (s == kStatusOk) s = WriteIntChunk(stream, kCanvasChunkIgnoredReal, 0);
  if (s == kStatusOk) s = WriteRealChunk(stream, kCanvasChunkDepth, paper->depth);
  if (s == kStatusOk) s = WriteRealChunk(stream, kCanvasChunkShine, paper->shine);
  if (s == kStatusOk) s = WriteRealChunk(stream, kCanvasChunkReflect, paper->reflect);
  // The grain is stored as image data and no reference chunk is written, so the file does not
  // depend on the resource or path the grain came from.
  if (s == kStatusOk) s = WriteImageChunk(stream, kCanvasChunkPaperImage, paper->grainImage);
  if (s == kStatusOk) s = WriteImageChunk(stream, kCanvasChunkCanvasImage, canvas->image);
  if (s == kStatusOk) s = WriteRealChunk(stream, kCanvasChunkCanvasScale, canvas->scaleSlider);
  if (s == kStatusOk) s = WriteRealChunk(stream, kCanvasChunkCanvasOpacity, canvas->opacity);
  if (s == kStatusOk)
    s = WriteIntChunk(stream, kCanvasChunkFlag, static_cast<int32_t>(paper->flag));
  if (s == kStatusOk)
    s = WriteChunkHeader(stream, kCanvasChunkName, (paper->name.GetLength() + 2) * 2);
  if (s == kStatusOk) s = WritePresetLine(stream, paper->name);
  return s;
}

gCStatus CKV3CanvasPreset::LoadPaperImage(gCStream* stream) {
  // The old image and its link go first, so any failure below, a null stream included, leaves the
  // preset without a paper image.
  paperImage_.reset();
  if (paper_) paper_->grainImage = nullptr;
  std::unique_ptr<CImage8> image(new CImage8());
  if (!image || stream == nullptr || LoadImageFromStream(stream, image.get()) != kStatusOk)
    return kStatusCreateFailed;
  paperImage_ = std::move(image);
  if (paper_) paper_->grainImage = paperImage_.get();
  return kStatusOk;
}

gCStatus CKV3CanvasPreset::LoadPaperImageFile(const gCFPath* path) {
  if (path == nullptr || !path->IsSet() || !FileExists(*path)) return kStatusBadParameter;
  gCFile file;
  // A file that cannot be opened or has no known format is turned away before LoadPaperImage, so
  // the current paper image survives; it is lost only when decoding fails.
  if (file.OpenExisting(path, FileAccessMode::kRead) != kStatusOk || !IsKnownImageFormat(&file))
    return kStatusCreateFailed;
  return LoadPaperImage(&file);
}

gCStatus CKV3CanvasPreset::LoadCanvasImageFile(const gCFPath* path) {
  if (path == nullptr || !path->IsSet() || !FileExists(*path)) return kStatusBadParameter;
  // Here the old canvas image is dropped before the file is opened, so any later failure leaves
  // none.
  canvasImage_.reset();
  if (canvas_) canvas_->image = nullptr;
  gCString text;
  path->GetPath(&text);
  if (LoadImageFile(text, &canvasImage_) != kStatusOk) return kStatusCreateFailed;
  if (canvas_) canvas_->image = canvasImage_.get();
  return kStatusOk;
}

gCStatus CKV3CanvasPreset::RemovePaperImage() {
  // This status tells the caller that there was nothing to remove and nothing changed.
  if (!paperImage_) return kStatusHandled;
  paperImage_.reset();
  if (paper_) paper_->grainImage = nullptr;
  return kStatusOk;
}
