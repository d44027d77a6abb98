/*
 * Keeps one fixed table of codec objects and answers questions about it. The count and list calls
 * copy table rows out for the codec tables, the Find calls turn a class id back into a row, and
 * Detect picks a row by looking at a stream. The registry object has no fields: the state is the
 * constant table and the codec instances it points to. InstallImageCodecs hands the registry over
 * as provider.
 */
#include "framework/image/codecs/ImageCodecRegistry.h"

#include "framework/core/gCStream.h"
#include "framework/image/codecs/ImageCodec.h"
#include "framework/image/codecs/detail/CodecBmp.h"
#include "framework/image/codecs/detail/CodecGif.h"
#include "framework/image/codecs/detail/CodecJpeg.h"
#include "framework/image/codecs/detail/CodecPng.h"
#include "framework/image/codecs/detail/CodecTiff.h"

namespace {

// "kvcodec", a role letter and the format's short name: unique and readable in a dump.
template <size_t N>
constexpr CodecClassId MakeClassId(char role, const char (&name)[N]) {
  // N counts the closing zero, so "jpeg" has N = 5 and its four letters fill bytes 8 to 11, behind
  // the eight prefix bytes.
  static_assert(N <= 5, "short names of up to four letters");
  CodecClassId id{};
  const char prefix[8] = {'k', 'v', 'c', 'o', 'd', 'e', 'c', role};
  for (int i = 0; i < 8; ++i) id.bytes[i] = static_cast<uint8_t>(prefix[i]);
  for (size_t i = 0; i + 1 < N; ++i) id.bytes[8 + i] = static_cast<uint8_t>(name[i]);
  return id;
}

// One instance per format serves every load and save, so state kept in a codec's members would be
// shared between them.
BmpCodec gBmp;
JpegCodec gJpeg;
GifCodec gGif;
TiffCodec gTiff;
PngCodec gPng;
IcoCodec gIco;

// Never reorder: only append.
const RegisteredCodec kCodecs[] = {
    {&gBmp, u"BMP", u"*.BMP;*.DIB;*.RLE", u"image/bmp", MakeClassId('d', "bmp"),
     MakeClassId('e', "bmp"), true},
    {&gJpeg, u"JPEG", u"*.JPG;*.JPEG;*.JPE;*.JFIF", u"image/jpeg", MakeClassId('d', "jpeg"),
     MakeClassId('e', "jpeg"), true},
    {&gGif, u"GIF", u"*.GIF", u"image/gif", MakeClassId('d', "gif"), MakeClassId('e', "gif"), true},
    {&gTiff, u"TIFF", u"*.TIF;*.TIFF", u"image/tiff", MakeClassId('d', "tiff"),
     MakeClassId('e', "tiff"), true},
    {&gPng, u"PNG", u"*.PNG", u"image/png", MakeClassId('d', "png"), MakeClassId('e', "png"), true},
    {&gIco, u"ICO", u"*.ICO", u"image/x-icon", MakeClassId('d', "ico"), MakeClassId('e', "ico"),
     false},
};
constexpr uint32_t kCodecCount = sizeof(kCodecs) / sizeof(kCodecs[0]);

uint32_t EncoderCount() {
  uint32_t n = 0;
  // ICO is the one row that does not encode, so six rows give 5.
  for (const RegisteredCodec& c : kCodecs) n += c.encodes ? 1 : 0;
  return n;
}

ImageCodecInfo InfoOf(const RegisteredCodec& c, const CodecClassId& id) {
  return {id, c.formatDescription, c.extensions, c.mimeType, kCodecSupportsBitmap};
}

}  // namespace

ImageCodecRegistry& ImageCodecRegistry::Get() {
  static ImageCodecRegistry registry;
  return registry;
}

bool ImageCodecRegistry::GetDecoderCount(uint32_t* count) {
  *count = kCodecCount;
  return true;
}

bool ImageCodecRegistry::GetDecoders(ImageCodecInfo* out, uint32_t count) {
  // Refused before anything is written; a larger array is fine, and its entries past the last
  // codec stay untouched.
  if (count < kCodecCount) return false;
  for (uint32_t i = 0; i < kCodecCount; ++i) out[i] = InfoOf(kCodecs[i], kCodecs[i].decoderClassId);
  return true;
}

bool ImageCodecRegistry::GetEncoderCount(uint32_t* count) {
  *count = EncoderCount();
  return true;
}

// Positions count encoding rows only. They equal the decoder positions while ICO is last: an
// encoding format appended after it would be decoder 6 but encoder 5.
bool ImageCodecRegistry::GetEncoders(ImageCodecInfo* out, uint32_t count) {
  if (count < EncoderCount()) return false;
  uint32_t n = 0;
  for (const RegisteredCodec& c : kCodecs) {
    if (c.encodes) out[n++] = InfoOf(c, c.encoderClassId);
  }
  return true;
}

uint32_t ImageCodecRegistry::Count() const { return kCodecCount; }

const RegisteredCodec& ImageCodecRegistry::At(uint32_t index) const {
  // An index past the end yields the last row, not null, so loops must stop at Count().
  return kCodecs[index < kCodecCount ? index : kCodecCount - 1];
}

const RegisteredCodec* ImageCodecRegistry::FindDecoder(const CodecClassId& id) const {
  for (const RegisteredCodec& c : kCodecs) {
    if (c.decoderClassId == id) return &c;
  }
  return nullptr;
}

const RegisteredCodec* ImageCodecRegistry::FindEncoder(const CodecClassId& id) const {
  for (const RegisteredCodec& c : kCodecs) {
    // ICO carries an encoder class id too; without the encodes test its id would find a codec that
    // cannot write.
    if (c.encodes && c.encoderClassId == id) return &c;
  }
  return nullptr;
}

const RegisteredCodec* ImageCodecRegistry::Detect(gCStream* stream) const {
  if (!stream) return nullptr;
  const int64_t at = stream->Tell();
  // Without a known position the stream could not be rewound between probes.
  if (at < 0) return nullptr;
  uint8_t head[16] = {};
  uint64_t size = 0;
  {
    CodecStream in(stream, CodecStream::Mode::kRead);
    size = in.Read(head, sizeof(head));
  }
  const RegisteredCodec* found = nullptr;
  for (const RegisteredCodec& c : kCodecs) {
    // The cheap test on the bytes already read spares most formats a Probe.
    if (!c.codec->MatchesSignature(head, size)) continue;
    // Reading the head and any earlier Probe have moved the stream, so each candidate starts again
    // from the same place. If that fails, no further probe can be relied on and the answer is
    // null.
    if (stream->Seek(static_cast<uint64_t>(at)) != 0) break;
    CodecStream in(stream, CodecStream::Mode::kRead);
    if (c.codec->Probe(in)) {
      found = &c;
      break;
    }
  }
  (void)stream->Seek(
      static_cast<uint64_t>(at));  // the answer stands where the stream cannot go back
  return found;
}

void InstallImageCodecs() { SetImageCodecProvider(&ImageCodecRegistry::Get()); }
