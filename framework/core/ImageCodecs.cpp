#include "framework/core/ImageCodecs.h"

#include <cstring>

#include "framework/core/AllocHooks.h"
#include "framework/core/TextParts.h"

namespace {

gCArray<FileTypeRecord> gDecoderTypes;
gCArray<FileTypeRecord> gEncoderTypes;
gCArray<FileTypeRecord> gReadWriteTypes;
ImageCodecProvider* gProvider = nullptr;

// Our own class ids: "kvcodec", a role letter and the format's short name, so each is unique
// and readable in a dump.
constexpr CodecClassId MakeClassId(char role, const char (&name)[5]) {
  CodecClassId id{};
  const char prefix[8] = {'k', 'v', 'c', 'o', 'd', 'e', 'c', role};
  for (int i = 0; i < 8; ++i) id.bytes[i] = static_cast<uint8_t>(prefix[i]);
  for (int i = 0; i < 4; ++i) id.bytes[8 + i] = static_cast<uint8_t>(name[i]);
  return id;
}

struct FixedCodec {
  const char16_t* format;
  const char16_t* extensions;
  const char16_t* mime;
  char name[5];
};

// The order is part of the stored save types: never reorder, only append.
constexpr FixedCodec kFixedDecoders[] = {
    {u"BMP", u"*.BMP;*.DIB;*.RLE", u"image/bmp", "bmp"},
    {u"JPEG", u"*.JPG;*.JPEG;*.JPE;*.JFIF", u"image/jpeg", "jpeg"},
    {u"GIF", u"*.GIF", u"image/gif", "gif"},
    {u"TIFF", u"*.TIF;*.TIFF", u"image/tiff", "tiff"},
    {u"PNG", u"*.PNG", u"image/png", "png"},
    {u"ICO", u"*.ICO", u"image/x-icon", "ico"},
};
constexpr uint32_t kFixedDecoderCount = sizeof(kFixedDecoders) / sizeof(kFixedDecoders[0]);
// The encoders are the decoders but for ICO.
constexpr uint32_t kFixedEncoderCount = 5;

class FixedCodecList final : public ImageCodecProvider {
 public:
  bool GetDecoderCount(uint32_t* count) override {
    *count = kFixedDecoderCount;
    return true;
  }
  bool GetDecoders(ImageCodecInfo* out, uint32_t count) override {
    return Fill(out, count, kFixedDecoderCount, 'd');
  }
  bool GetEncoderCount(uint32_t* count) override {
    *count = kFixedEncoderCount;
    return true;
  }
  bool GetEncoders(ImageCodecInfo* out, uint32_t count) override {
    return Fill(out, count, kFixedEncoderCount, 'e');
  }

 private:
  static bool Fill(ImageCodecInfo* out, uint32_t count, uint32_t have, char role) {
    if (count < have) return false;
    for (uint32_t i = 0; i < have; ++i) {
      const FixedCodec& codec = kFixedDecoders[i];
      out[i] = {MakeClassId(role, codec.name), codec.format, codec.extensions, codec.mime,
                kCodecSupportsBitmap};
    }
    return true;
  }
};

ImageCodecProvider& Provider() { return gProvider ? *gProvider : BuiltInImageCodecs(); }

gCStatus MakeRecord(const ImageCodecInfo& codec, uint32_t id, FileTypeRecord* record) {
  auto text = [](const char16_t* t) { return std::u16string_view(t ? t : u""); };
  record->id = id;
  record->typeCode = 0;
  if (AssignJoined(record->description, {text(codec.formatDescription), u" Image"}) ||
      AssignJoined(record->extensions, {text(codec.extensions)}) ||
      AssignJoined(record->mimeType, {text(codec.mimeType)}))
    return kStatusNoMemory;
  return 0;
}

// A zeroed list from the provider. kStatusOk with the list, kStatusNoMemory for an empty list
// or a failed allocation, kStatusFailure when the provider could not give the count or the entries.
gCStatus FetchCodecs(bool decoders, ImageCodecInfo** list, uint32_t* count) {
  ImageCodecProvider& provider = Provider();
  *list = nullptr;
  *count = 0;
  if (!(decoders ? provider.GetDecoderCount(count) : provider.GetEncoderCount(count)))
    return kStatusFailure;
  if (*count == 0) return kStatusNoMemory;
  const uint64_t bytes = static_cast<uint64_t>(*count) * sizeof(ImageCodecInfo);
  auto* buffer = static_cast<ImageCodecInfo*>(gCAlloc(bytes));
  if (!buffer) return kStatusNoMemory;
  // An allocation that succeeded fits the address space, so fits size_t.
  std::memset(static_cast<void*>(buffer), 0, static_cast<size_t>(bytes));
  if (!(decoders ? provider.GetDecoders(buffer, *count) : provider.GetEncoders(buffer, *count))) {
    gCFree(buffer);
    return kStatusFailure;
  }
  *list = buffer;
  return 0;
}

// Pairs a new encoder with the first decoder of the same description.
gCStatus AddReadWriteType(const FileTypeRecord& encoder) {
  for (const FileTypeRecord& decoder : gDecoderTypes) {
    if (!(decoder.description == encoder.description)) continue;
    FileTypeRecord pair;
    if (pair.CopyFrom(encoder)) return kStatusNoMemory;
    pair.id = kReadWriteTypeBase + gReadWriteTypes.Count();
    pair.decoderClassId = decoder.decoderClassId;
    return gReadWriteTypes.Add(pair);
  }
  return 0;
}

// Adds the provider's decoders or encoders (each encoder also paired with its decoder).
gCStatus AddCodecs(bool decoders) {
  ImageCodecInfo* list;
  uint32_t count;
  const gCStatus fetched = FetchCodecs(decoders, &list, &count);
  // A list that cannot be had skips that side; an empty or unallocated one ends here.
  if (fetched == kStatusFailure) return kStatusOk;
  if (fetched) return fetched;
  gCArray<FileTypeRecord>& types = decoders ? gDecoderTypes : gEncoderTypes;
  const FileTypeId base = decoders ? kDecoderTypeBase : kEncoderTypeBase;
  gCStatus status = kStatusOk;
  for (uint32_t i = 0; i < count && status == 0; ++i) {
    if (!(list[i].flags & kCodecSupportsBitmap)) continue;
    FileTypeRecord record;
    status = MakeRecord(list[i], base + types.Count(), &record);
    (decoders ? record.decoderClassId : record.encoderClassId) = list[i].classId;
    if (status == 0) status = types.Add(record);
    if (status == 0 && !decoders) status = AddReadWriteType(record);
  }
  gCFree(list);
  return status;
}

}  // namespace

ImageCodecProvider& BuiltInImageCodecs() {
  static FixedCodecList list;
  return list;
}

void SetImageCodecProvider(ImageCodecProvider* provider) { gProvider = provider; }
ImageCodecProvider* GetImageCodecProvider() { return gProvider; }

gCStatus EnumerateImageCodecs() {
  const gCStatus status = AddCodecs(true);
  if (status) return status;
  return AddCodecs(false);
}

void ClearDecoderTypes() { (void)gDecoderTypes.RemoveAll(); }  // always kStatusOk

void ClearImageCodecTables() {
  (void)gDecoderTypes.RemoveAll();  // always kStatusOk
  (void)gEncoderTypes.RemoveAll();
  (void)gReadWriteTypes.RemoveAll();
}

const gCArray<FileTypeRecord>& DecoderTypes() { return gDecoderTypes; }
const gCArray<FileTypeRecord>& EncoderTypes() { return gEncoderTypes; }
const gCArray<FileTypeRecord>& ReadWriteTypes() { return gReadWriteTypes; }
