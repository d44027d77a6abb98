// Image files from arbitrary bytes: detection and loading through the front door into 32-, 16-
// and 8-bit images, and each codec's decoder handed the bytes directly (the first byte picks
// the codec), so damaged files reach every decoder past its signature check. No input may
// crash, hang or allocate beyond the cap.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzImageSetup.h"
#include "FuzzSeeds.h"
#include "framework/core/gCMemFile.h"
#include "framework/core/gCString.h"
#include "framework/image/CImage.h"
#include "framework/image/codecs/ImageCodec.h"
#include "framework/image/codecs/ImageCodecRegistry.h"
#include "framework/image/codecs/ImageFiles.h"

// Statuses here are dropped on purpose, marked (void): a fuzz target checks only that the
// program survives, and its seeds are written to memory, which takes every write.

namespace {

std::vector<uint8_t> Saved(CImageBase& image, const char16_t* type) {
  gCMemFile stream;
  if (SaveImageAs(&stream, &image, gCString(type), DefaultImageSaveParams) != 0) return {};
  const uint8_t* data = stream.GetData();
  return std::vector<uint8_t>(data, data + stream.GetSize());
}

void Append(std::vector<uint8_t>& out, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// An icon file around one image: a PNG, or a bitmap without its file header.
std::vector<uint8_t> Icon(const std::vector<uint8_t>& image) {
  std::vector<uint8_t> out;
  Append(out, 0, 2);
  Append(out, 1, 2);
  Append(out, 1, 2);
  Append(out, 0x1010, 2);
  Append(out, 0, 2);
  Append(out, 1, 2);
  Append(out, 32, 2);
  Append(out, static_cast<uint32_t>(image.size()), 4);
  Append(out, 22, 4);
  out.insert(out.end(), image.begin(), image.end());
  return out;
}

void WriteSeeds() {
  CImage colour(19, 13);
  CImage8 grey(7, 5);
  CImage16 wide(6, 6);
  uint8_t* p = nullptr;
  (void)colour.LockAll(&p);
  for (int i = 0; i < 19 * 13; ++i)
    reinterpret_cast<uint32_t*>(p)[i] = (i % 5 == 0 ? 0x00000000u : 0xFF000000u) | (i * 0x030507u);
  (void)grey.LockAll(&p);
  for (int i = 0; i < 7 * 5; ++i) p[i] = static_cast<uint8_t>(i * 7);
  (void)wide.LockAll(&p);
  for (int i = 0; i < 36; ++i) reinterpret_cast<uint16_t*>(p)[i] = static_cast<uint16_t>(i * 1999);
  const char16_t* types[] = {u"PNG", u"JPEG", u"TIFF", u"GIF", u"BMP"};
  const char* names[] = {"png", "jpeg", "tiff", "gif", "bmp"};
  for (int t = 0; t < 5; ++t) {
    WriteFuzzSeed(std::string(names[t]) + "-32", Saved(colour, types[t]));
    WriteFuzzSeed(std::string(names[t]) + "-8", Saved(grey, types[t]));
    WriteFuzzSeed(std::string(names[t]) + "-16", Saved(wide, types[t]));
  }
  WriteFuzzSeed("ico-png", Icon(Saved(colour, u"PNG")));
  std::vector<uint8_t> bmp = Saved(grey, u"BMP");
  std::vector<uint8_t> dib(bmp.begin() + 14, bmp.end());
  dib[8] = static_cast<uint8_t>(dib[8] * 2);  // an icon's height counts its mask
  dib.insert(dib.end(), 5 * 4, 0);
  WriteFuzzSeed("ico-bmp", Icon(dib));
  // With a codec byte in front, for the direct decoders.
  const uint8_t positions[] = {4, 1, 3, 2, 0};  // of the five in the registry's order
  for (int t = 0; t < 5; ++t) {
    std::vector<uint8_t> direct{positions[t]};
    const std::vector<uint8_t> file = Saved(colour, types[t]);
    direct.insert(direct.end(), file.begin(), file.end());
    WriteFuzzSeed(std::string("direct-") + names[t], direct);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzimage::SetUpCodecs();
  WriteSeeds();
  fuzzimage::CapAllocations();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  {
    gCMemFile stream;
    if (size > 0) (void)stream.WriteBytes(data, size);
    (void)stream.Rewind();
    DetectImageFormat(&stream);
    CImage colour;
    CImage8 grey;
    CImage16 wide;
    ImageResolution resolution;
    for (CImageBase* image : {static_cast<CImageBase*>(&colour), static_cast<CImageBase*>(&grey),
                              static_cast<CImageBase*>(&wide)}) {
      (void)stream.Rewind();
      (void)LoadImageFromStream(&stream, image, &resolution);
    }
    // Whatever loaded must save again.
    if (colour.IsAllocated()) {
      gCMemFile out;
      (void)SaveImageAs(&out, &colour, gCString(u"PNG"), DefaultImageSaveParams);
    }
  }
  if (size < 1) return 0;
  // The codec the first byte names decodes the rest, whatever its signature.
  const ImageCodecRegistry& registry = ImageCodecRegistry::Get();
  ImageCodec* codec = registry.At(data[0] % registry.Count()).codec;
  gCMemFile stream;
  if (size > 1) (void)stream.WriteBytes(data + 1, size - 1);
  (void)stream.Rewind();
  CImage image;
  CodecStream in(&stream, CodecStream::Mode::kRead);
  DecodeSink sink(&image);
  (void)codec->Decode(in, sink);
  return 0;
}
