/*
 * Decides what kind of image file a stream holds and sends loads and saves to the code that
 * handles it. Loads from memory or a file are wrapped in a stream and meet in LoadImageNested,
 * which detects the format and then calls the PSD hook, the painting preview reader or a
 * registered codec. Detection puts the position back, so the chosen reader starts at the file's
 * first byte. Saves first resolve a type name or id to a record and meet in SaveImageToStream.
 */
#include "framework/image/codecs/ImageFiles.h"

#include <cmath>
#include <cstring>

#include "framework/core/AtomicSave.h"
#include "framework/core/ImageCodecs.h"
#include "framework/core/gCFPath.h"
#include "framework/core/gCFile.h"
#include "framework/core/gCMemFile.h"
#include "framework/core/gCString.h"
#include "framework/image/CImage.h"
#include "framework/image/codecs/ImageCodec.h"
#include "framework/image/codecs/ImageCodecRegistry.h"
#include "framework/image/codecs/PsdImageHook.h"
#include "framework/image/codecs/detail/ImageFilesNesting.h"

namespace {

constexpr uint32_t kPsdSignature = 0x38425053;  // "8BPS"
// Without the closing zero: 30 - 1 = 29 bytes.
constexpr uint64_t kBannerLength = sizeof(PaintingFileBanner) - 1;

uint64_t RemainingIn(gCStream* stream) {
  const int64_t length = stream->GetLength();
  const int64_t at = stream->Tell();
  // The at >= 0 test matters: a failed Tell of -1 in a 100-byte stream would otherwise count as
  // 101 bytes left. A position at or past the end gives 0.
  return length > at && at >= 0 ? static_cast<uint64_t>(length - at) : 0;
}

// Rounded half away from zero; anything outside 1 to 10000 (a file that states none included)
// becomes 72.
int32_t ResolutionOf(double dpi) {
  // 71.5 becomes 72 and 0.4 becomes 0, which the range test turns into 72. A NaN fails both
  // comparisons and also ends as 72. The range is tested before the cast because converting a
  // double that does not fit an int32_t is undefined.
  const double rounded = dpi > 0 ? std::floor(dpi + 0.5) : std::ceil(dpi - 0.5);
  return rounded >= 1 && rounded <= 10000 ? static_cast<int32_t>(rounded) : 72;
}

// Goes from type id to file type record to decoder class id to codec, since detection hands over
// only the id.
gCStatus LoadThroughCodec(gCStream* stream, FileTypeId id, CImageBase* image,
                          ImageResolution* resolution) {
  const FileTypeRecord* record = FindCodecRecord(id);
  const RegisteredCodec* codec =
      record ? ImageCodecRegistry::Get().FindDecoder(record->decoderClassId) : nullptr;
  if (!codec) return kStatusBadParameter;
  CodecStream in(stream, CodecStream::Mode::kRead);
  DecodeSink sink(image);
  gCStatus status = codec->codec->Decode(in, sink);
  // Our own reading running out of memory is not damaged data.
  if (status != 0 && in.Status() == kStatusNoMemory) status = kStatusNoMemory;
  // The sink never began, so there is no image to judge by its rows; a codec that still reports
  // success is answered as an invalid file.
  if (!sink.Begun()) return status != 0 ? status : kStatusInvalidFile;
  // Set before the row check, so a load that then fails for want of rows has already changed the
  // caller's resolution.
  if (resolution) {
    resolution->x = ResolutionOf(sink.XDpi());
    resolution->y = ResolutionOf(sink.YDpi());
  }
  if (sink.RowsDone() == 0) {
    sink.ClearImage();
    return status == kStatusNoMemory ? kStatusNoMemory : kStatusInvalidFile;
  }
  // One decoded row is enough: the codec's own error is dropped here, so a picture cut off halfway
  // still loads.
  return 0;
}

}  // namespace

bool IsPsdStream(gCStream* stream) {
  if (!stream) return false;
  const int64_t at = stream->Tell();
  uint32_t signature = 0;
  const gCStatus status = stream->ReadUInt32BE(&signature);
  if (at >= 0)
    (void)stream->Seek(
        static_cast<uint64_t>(at));  // the answer stands where the stream cannot go back
  return status == 0 && signature == kPsdSignature;
}

// Answers -2 until the banner and the two bytes behind it have been read, -1 when what follows is
// too short or names no known creator. It moves the stream even when it fails;
// IsPaintingFileStream is the variant that restores the position.
int32_t CheckPaintingFileHeader(gCStream* stream) {
  if (!stream) return -2;
  // Local, so nested loads and other threads never share it.
  char scratch[32] = {};
  if (RemainingIn(stream) < 30) return -2;
  if (stream->ReadBytes(scratch, kBannerLength) != 0 ||
      std::memcmp(scratch, PaintingFileBanner, kBannerLength) != 0)
    return -2;
  if (stream->ReadBytes(scratch, 2) != 0) return -2;
  if (RemainingIn(stream) < 10) return -1;
  // Start of the creator line; the seek below counts from here, not from the end of the nine bytes
  // read next.
  const int64_t p = stream->Tell();
  std::memset(scratch, 0, sizeof(scratch));
  if (p < 0 || stream->ReadBytes(scratch, 9) != 0) return -1;
  int32_t generation = -1;
  uint64_t lineLength = 0;
  // The longer name has to be tested first, because "Kolvane" is also the start of "Kolvane 2" and
  // would turn generation 2 into 1. Each line length is the name plus two bytes: 9 + 2, 7 + 2 and
  // 8 + 2.
  if (std::memcmp(scratch, "Kolvane 2", 9) == 0) {
    generation = 2;
    lineLength = 11;
  } else if (std::memcmp(scratch, "Kolvane", 7) == 0) {
    generation = 1;
    lineLength = 9;
  } else if (std::memcmp(scratch, "Daubware", 8) == 0) {
    generation = 1;
    lineLength = 10;
  }
  if (generation < 0) return -1;
  // Never past the end: a memory stream would grow.
  const uint64_t length = static_cast<uint64_t>(stream->GetLength());
  // With p = 31 and generation 2 this is 42; in a file of 41 bytes, which passes the check for 10
  // remaining, the seek stops at 41.
  const uint64_t next = static_cast<uint64_t>(p) + lineLength;
  (void)stream->Seek(next < length ? next : length);
  uint32_t version = 0;
  (void)stream->ReadUInt32(
      &version);  // only moves past the header; a short file keeps its generation
  return generation;
}

bool IsPaintingFileStream(gCStream* stream) {
  if (!stream) return false;
  const int64_t at = stream->Tell();
  const int32_t generation = CheckPaintingFileHeader(stream);
  if (at >= 0)
    (void)stream->Seek(
        static_cast<uint64_t>(at));  // the answer stands where the stream cannot go back
  return generation >= 1;
}

// PSD and painting files are not in the registry, so they are tested here first. Each test
// restores the position, which lets them run one after another on the same stream.
FileTypeId DetectImageFormat(gCStream* stream) {
  if (!stream) return kFileTypeNone;
  if (IsPsdStream(stream)) return kFileTypePsd;
  if (IsPaintingFileStream(stream)) return kFileTypePainting;
  const RegisteredCodec* codec = ImageCodecRegistry::Get().Detect(stream);
  if (!codec) return kFileTypeNone;
  // The decoder table names each format by its description and " Image".
  const gCString name = gCString(codec->formatDescription).Concat(gCString(u" Image"));
  FileTypeRecord record;
  // A codec that recognises the stream is not enough: its name, such as "PNG Image", must also be
  // found in the decoder table, or the format counts as unknown.
  return FindDecoderType(name, &record) == 0 ? static_cast<FileTypeId>(record.id) : kFileTypeNone;
}

bool IsKnownImageFormat(gCStream* stream) { return DetectImageFormat(stream) != kFileTypeNone; }

// Only the painting branch uses depth, as only a preview can lead back into this function. The PSD
// and painting branches never touch resolution.
gCStatus LoadImageNested(gCStream* stream, CImageBase* image, ImageResolution* resolution,
                         uint32_t depth) {
  if (!stream || !image) return kStatusBadParameter;
  const FileTypeId id = DetectImageFormat(stream);
  if (id == kFileTypeNone) return kStatusBadParameter;
  if (id == kFileTypePsd) {
    PsdReadHook read = GetPsdReadHook();
    return read ? read(stream, image) : kStatusNotWritten;
  }
  if (id == kFileTypePainting) return ReadPaintingPreviewNested(stream, image, depth);
  return LoadThroughCodec(stream, id, image, resolution);
}

gCStatus LoadImageFromStream(gCStream* stream, CImageBase* image, ImageResolution* resolution) {
  return LoadImageNested(stream, image, resolution, 0);
}

gCStatus LoadImageFromMemory(CMemBlock* block, CImageBase* image, ImageResolution* resolution) {
  if (!block) return kStatusBadParameter;
  gCMemFile memory(block);
  return LoadImageFromStream(&memory, image, resolution);
}

gCStatus LoadImageFromFile(const gCFRef& file, CImageBase* image, ImageResolution* resolution) {
  if (!file.IsSet()) return kStatusBadParameter;
  gCFile stream;
  const gCStatus opened = stream.Open(&file, FileAccessMode::kRead);
  if (opened != 0) return opened;
  return LoadImageFromStream(&stream, image, resolution);
}

gCStatus SaveImageToStream(gCStream* stream, CImageBase* image, const FileTypeRecord& type,
                           const ImageSaveParams& params) {
  if (!stream || !image) return kStatusBadParameter;
  if (type.id == static_cast<uint32_t>(kFileTypePsd)) {
    PsdWriteHook write = GetPsdWriteHook();
    return write ? write(stream, image, params.xDpi, params.yDpi) : kStatusNotWritten;
  }
  if (type.id == static_cast<uint32_t>(kFileTypePainting)) return kStatusBadParameter;
  // Depth is checked before locking, so this refusal has nothing to unlock.
  const uint32_t bits = image->GetBitsPerPixel();
  if (bits != 8 && bits != 16 && bits != 32) return kStatusBadParameter;
  uint8_t* first = nullptr;
  if (image->LockAll(&first) != 0 || !first) return kStatusNoMemory;

  EncodeImage pixels;
  pixels.bits = bits;
  pixels.width = image->GetWidth();
  pixels.height = image->GetHeight();
  pixels.stride = image->GetStride();
  pixels.first = first;
  EncodeOptions options;
  options.xDpi = params.xDpi;
  options.yDpi = params.yDpi;
  // A 16-bit image's only parameter is its colour depth.
  if (bits == 16) {
    options.colourDepth16 = true;
  } else if (type.mimeType == u"image/jpeg" || type.mimeType == u"image/jp2") {
    // Clamped while still unsigned: 250 becomes 100, and a huge value cannot turn negative in the
    // cast. A 16-bit image never gets here, so its JPEG save ignores params.quality.
    options.quality = static_cast<int32_t>(params.quality > 100 ? 100 : params.quality);
  }
  const RegisteredCodec* codec = ImageCodecRegistry::Get().FindEncoder(type.encoderClassId);
  // A missing encoder is reported through this starting value, not by an early return, so that
  // UnlockAll below still runs.
  gCStatus status = kStatusReadWrite;
  if (codec) {
    CodecStream out(stream, CodecStream::Mode::kWrite);
    status = codec->codec->Encode(out, pixels, options);
  }
  (void)image->UnlockAll();  // the encoder's status is the one to report
  return status == 0 ? kStatusOk : kStatusReadWrite;
}

gCStatus SaveImageAs(gCStream* stream, CImageBase* image, const gCString& type,
                     const ImageSaveParams& params) {
  // The image is tested here as well as in SaveImageToStream because IsCompressed is called on it
  // first; a null stream is left to that later check.
  if (!image || image->IsCompressed()) return kStatusBadParameter;
  FileTypeRecord record;
  const gCStatus found = FindEncoderType(type, &record);
  if (found != 0) return found;
  return SaveImageToStream(stream, image, record, params);
}

// Unlike the lookup by name, this one does not ask for an encoder: a type that can only be read
// gets as far as FindEncoder and ends as kStatusReadWrite.
gCStatus SaveImageAsType(gCStream* stream, CImageBase* image, FileTypeId type,
                         const ImageSaveParams& params) {
  if (!image || image->IsCompressed()) return kStatusBadParameter;
  FileTypeRecord record;
  const gCStatus found = GetFileTypeRecord(type, &record);
  if (found != 0) return found;
  return SaveImageToStream(stream, image, record, params);
}

gCStatus SaveImageToFile(const gCFRef& file, CImageBase* image, const gCString& type,
                         const ImageSaveParams& params) {
  // Only the file reference is checked up front; the image and the type name are first looked at
  // inside the callback, by SaveImageAs.
  if (!file.IsSet()) return kStatusBadParameter;
  gCString path;
  file.GetFullPath(&path);
  // A failed encoding or a full disk must not leave the previous file half overwritten.
  return SaveFileAtomically(path,
                            [&](gCStream& out) { return SaveImageAs(&out, image, type, params); });
}
