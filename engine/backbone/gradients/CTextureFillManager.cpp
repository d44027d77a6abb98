#include "engine/backbone/gradients/CTextureFillManager.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include "engine/backbone/detail/GradientRecordIO.h"
#include "engine/backbone/gradients/GradientRecords.h"
#include "framework/core/ChunkHeader.h"
#include "framework/core/FileSystem.h"
#include "framework/core/gCFile.h"
#include "framework/core/gCMemFile.h"
#include "framework/image/CImage.h"
#include "framework/image/codecs/ImageFiles.h"

namespace {

constexpr uint32_t kTextureName = 0xFF004481u;
constexpr uint32_t kTextureImage = 0xFF004482u;
constexpr int kTextureFillManagerNameTries = 100;

// The def's copy of its file, gone with its file.
void DropCacheFile(TextureFillDef* def) {
  // A copy that cannot be deleted is only a stray file in the temporary folder.
  if (def->cacheFile.IsSet()) (void)DeleteFileAt(def->cacheFile);
  def->cacheFile.Clear();
}

// The cache file's bytes, whole; false when they cannot all be had.
bool ReadCacheFile(const gCFRef& cache, gCMemFile* out) {
  gCFile file;
  if (file.OpenExisting(&cache, FileAccessMode::kRead) != kStatusOk) return false;
  const int64_t length = file.GetLength();
  const bool read = length >= 0 &&
                    out->CopyFrom(&file, 0, static_cast<uint64_t>(length)) == kStatusOk &&
                    out->GetLength() == length;
  (void)file.Close();  // read only: a failed close loses nothing
  return read;
}

}  // namespace

gCStatus CreateTextureCacheFile(GradientEngine& engine, gCFRef* out) {
  for (int attempt = 0; attempt < kTextureFillManagerNameTries; ++attempt) {
    gCFRef candidate;
    const gCStatus status = engine.MakeTempFileName(&candidate, gCString(u"KVTx"));
    if (status != kStatusOk) return status;
    gCString text;
    candidate.GetFullPath(&text);
    const gCByteString name = text.ToFileName();
    if (name.Failed() || name.Size() == 0) return kStatusOpenFailed;
    // Exclusive: a file or link that appeared under the name since it was chosen is never
    // written through; the next name is tried instead.
    const int fd = ::open(name.CStr(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      ::close(fd);
      *out = candidate;
      if (out->IsSet()) return kStatusOk;
      // A path that could not be kept would leave the file behind unnamed.
      (void)::unlink(name.CStr());
      return kStatusNoMemory;
    }
    if (errno != EEXIST) return kStatusOpenFailed;
  }
  return kStatusOpenFailed;
}

CTextureFillManager::CTextureFillManager(GradientEngine& engine) : engine_(engine) {}

CTextureFillManager::~CTextureFillManager() = default;

gCStatus CTextureFillManager::Assign(TextureFillDef* def, TextureFillDef* source) {
  if (def == source) return kStatusOk;
  def->Release();
  const gCStatus status = def->name.Assign(source->name);
  def->image = std::move(source->image);
  // The file goes with its reference: the source no longer names it. A path that could not be
  // copied takes the file with it, rather than leave it behind unnamed.
  def->cacheFile = source->cacheFile;
  if (!def->cacheFile.IsSet()) DropCacheFile(source);
  source->cacheFile.Clear();
  return status;
}

gCStatus CTextureFillManager::SetTexture(TextureFillDef* def, gCStream* stream) {
  DropCacheFile(def);
  def->image.reset();
  if (!stream) return kStatusOk;
  gCFRef cache;
  gCStatus status = CreateTextureCacheFile(engine_, &cache);
  if (status != kStatusOk) return status;
  // From here the def owns the file, whatever follows.
  def->cacheFile = cache;
  const int64_t at = stream->Tell();
  if (at < 0) return kStatusReadWrite;
  {
    gCFile file;
    status = file.OpenExisting(&def->cacheFile, FileAccessMode::kUpdate);
    if (status == kStatusOk)
      status = file.CopyFrom(stream, static_cast<uint64_t>(at), gradientio::Remaining(stream));
    const gCStatus closed = file.Close();
    if (status == kStatusOk) status = closed;
  }
  if (status != kStatusOk) return status;
  CImage* image = new CImage();
  if (!image) return kStatusCreateFailed;
  def->image.reset(image);
  status = stream->Seek(static_cast<uint64_t>(at));
  if (status == kStatusOk) status = LoadImageFromStream(stream, image);
  return status;
}

gCStatus CTextureFillManager::ReadTexture(TextureFillDef* def, gCStream* stream, int64_t size) {
  if (size < 0 || static_cast<uint64_t>(size) > gradientio::Remaining(stream))
    return kStatusReadWrite;
  Release(def);
  const uint64_t start = gradientio::Position(stream);
  const uint64_t end = start + static_cast<uint64_t>(size);
  gCStatus result = kStatusOk;
  for (;;) {
    const uint64_t left = end - gradientio::Position(stream);
    uint32_t tag = 0;
    uint64_t length = 0;
    if (left < kChunkHeaderSize || stream->ReadUInt32(&tag) != kStatusOk ||
        stream->ReadUInt64(&length) != kStatusOk || length > left - kChunkHeaderSize)
      break;
    const uint64_t payloadAt = gradientio::Position(stream);
    if (tag == kTextureName) {
      gCString name;
      if (length == 0) {
        def->name.Free();
      } else if (gradientio::ReadTrimmedLine(stream, length, &name) == kStatusOk) {
        def->name = std::move(name);
      }
    } else if (tag == kTextureImage) {
      gCMemFile bytes;
      gCStatus status = bytes.CopyFrom(stream, payloadAt, length);
      if (status == kStatusOk) status = bytes.Rewind();
      if (status == kStatusOk) status = SetTexture(def, &bytes);
      if (result == kStatusOk) result = status;
    }
    if (stream->Seek(payloadAt + length) != kStatusOk) break;
  }
  const gCStatus placed = stream->Seek(end);
  return result != kStatusOk ? result : placed;
}

gCStatus CTextureFillManager::WriteTextureData(const TextureFillDef& def, gCStream* stream) {
  const uint64_t nameSize =
      def.name.IsEmpty() ? 0 : static_cast<uint64_t>(def.name.GetLength()) * 2 + 6;
  gCStatus status = stream->WriteUInt64(nameSize);
  if (status == kStatusOk && nameSize != 0) status = gradientio::WriteTextLine(stream, def.name);
  if (status != kStatusOk || !def.image) return status;
  gCMemFile bytes;
  // The bytes as loaded when the cache still has them; else the image as PNG.
  if (!def.cacheFile.IsSet() || !ReadCacheFile(def.cacheFile, &bytes)) {
    status = bytes.Clear();
    if (status == kStatusOk)
      status = SaveImageAs(&bytes, def.image.get(), gCString(u"PNG"), DefaultImageSaveParams);
    if (status != kStatusOk) return status;
  }
  return gradientio::WriteWholeRecord(stream, kTextureImage, &bytes);
}

gCStatus CTextureFillManager::WriteRecord(const TextureFillDef& def, gCStream* stream) {
  gCMemFile payload;
  gCStatus status = payload.WriteUInt32(kTextureName);
  if (status == kStatusOk) status = WriteTextureData(def, &payload);
  if (status == kStatusOk)
    status = gradientio::WriteWholeRecord(stream, kRecordTextureFill, &payload);
  return status;
}

gCStatus CTextureFillManager::ReadCurrentTexture(gCStream* stream, int64_t size) {
  gCStatus status = ReadTexture(&texture_, stream, size);
  if (status == kStatusOk)
    status = pyramid_.Build(texture_.image.get());
  else
    pyramid_.Clear();  // the levels of a texture no longer held must not be sampled
  return status;
}

gCStatus CTextureFillManager::TakeTexture(TextureFillDef* def, uint64_t sender) {
  const CImageBase* old = texture_.image.get();
  gCStatus status = Assign(&texture_, def);
  if (texture_.image.get() != old) {
    const gCStatus built = pyramid_.Build(texture_.image.get());
    if (status == kStatusOk) status = built;
  }
  // A notification: the listeners' answers carry nothing back.
  (void)engine_.ForwardToEngine(kMsgFillTextureChanged, sender,
                                reinterpret_cast<uint64_t>(&texture_));
  if (engine_.IsScriptRecording() != 0) {
    const gCStatus recorded = engine_.RecordCurrentFillTexture(texture_);
    if (status == kStatusOk) status = recorded;
  }
  return status;
}

int64_t CTextureFillManager::HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) {
  if (id == kMsgSettingsWriting) {
    gCStream* stream = reinterpret_cast<gCStream*>(b);
    return stream ? WriteRecord(texture_, stream) : kStatusBadParameter;
  }
  if (id == kMsgFillTexture) {
    if (b == 0) return kStatusBadParameter;
    if (flag == 0) {
      *reinterpret_cast<TextureFillDef**>(b) = &texture_;
      return kStatusOk;
    }
    return TakeTexture(reinterpret_cast<TextureFillDef*>(b), a);
  }
  return 0;
}
