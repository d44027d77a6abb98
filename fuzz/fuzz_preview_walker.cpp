// The painting file's preview walker on arbitrary bytes: header generations, background and
// picture records, the flat picture with its follower, nested painting files and sizes of every
// kind. No input may crash, hang, recurse without end or grow the stream it reads.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "FuzzImageSetup.h"
#include "FuzzSeeds.h"
#include "framework/core/gCMemFile.h"
#include "framework/core/gCString.h"
#include "framework/image/CImage.h"
#include "framework/image/codecs/ImageFiles.h"
#include "framework/image/codecs/gCKVPtgIO.h"

// Statuses here are dropped on purpose, marked (void): a fuzz target checks only that the
// program survives, and its seeds are written to memory, which takes every write.

namespace {

using Bytes = std::vector<uint8_t>;

void Put(Bytes& out, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

Bytes Header(const char* creator) {
  Bytes out(PaintingFileBanner, PaintingFileBanner + std::strlen(PaintingFileBanner));
  out.push_back('\r');
  out.push_back('\n');
  out.insert(out.end(), creator, creator + std::strlen(creator));
  out.push_back('\r');
  out.push_back('\n');
  Put(out, 3, 4);
  return out;
}

void AddRecord(Bytes& out, uint32_t tag, const Bytes& payload) {
  Put(out, tag, 4);
  Put(out, payload.size(), 8);
  out.insert(out.end(), payload.begin(), payload.end());
}

Bytes Png() {
  CImage image(5, 4);
  uint8_t* p = nullptr;
  (void)image.LockAll(&p);
  for (int i = 0; i < 20; ++i) reinterpret_cast<uint32_t*>(p)[i] = 0x80102030u + i * 0x010305u;
  gCMemFile stream;
  (void)SaveImageAs(&stream, &image, gCString(u"PNG"), DefaultImageSaveParams);
  return Bytes(stream.GetData(), stream.GetData() + stream.GetSize());
}

void WriteSeeds() {
  const Bytes png = Png();
  Bytes background;
  Put(background, 0xFF336699u, 4);
  Bytes a = Header("Kolvane 2");
  AddRecord(a, kPaintingBackgroundTag, background);
  AddRecord(a, 0xFF003100, Bytes(9, 1));
  AddRecord(a, kPaintingPictureTag, png);
  WriteFuzzSeed("generation-2", a);
  Bytes b = Header("Kolvane 2");
  AddRecord(b, kPaintingFlatPictureTag, png);
  AddRecord(b, kPaintingPictureTag, png);
  WriteFuzzSeed("flat-pair", b);
  Bytes c = Header("Kolvane");
  AddRecord(c, kPaintingBackgroundTag, background);
  AddRecord(c, kPaintingPictureTagGen1, png);
  WriteFuzzSeed("generation-1", c);
  Bytes d = Header("Daubware");
  AddRecord(d, kPaintingPictureTagGen1, c);
  WriteFuzzSeed("nested", d);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzimage::SetUpCodecs();
  WriteSeeds();
  fuzzimage::CapAllocations();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  gCMemFile stream;
  if (size > 0) (void)stream.WriteBytes(data, size);
  const int64_t length = stream.GetSize();
  (void)stream.Rewind();
  CheckPaintingFileHeader(&stream);
  (void)stream.Rewind();
  CImage colour;
  gCKVPtgIO reader;
  (void)reader.Read(&stream, &colour);
  (void)stream.Rewind();
  CImage8 grey;
  (void)reader.Read(&stream, &grey);
  // Reading never grows what it reads.
  if (stream.GetSize() != length) __builtin_trap();
  return 0;
}
