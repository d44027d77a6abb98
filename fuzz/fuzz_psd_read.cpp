// Reads arbitrary bytes as a PSD file: the merged image into 32- and 8-bit images, the image
// resources block by block, and the layer records with their text layers, the way the layered
// import walks them. No input may crash, hang or allocate beyond what its bytes can hold.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzSeeds.h"
#include "framework/core/gCMemFile.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/image/psd/PsdIO.h"
#include "framework/image/psd/PsdLayers.h"
#include "framework/image/psd/PsdTextLayer.h"

// Statuses here are dropped on purpose, marked (void): a fuzz target checks only that the
// program survives, and its seeds are written to memory, which takes every write.

namespace {

// The merged image is the caller's allocation: a file may rightly ask for 30000 x 30000 black
// pixels (its data compressed in a way this reader leaves alone). Such sizes only slow the
// search down.
constexpr uint64_t kMaxFuzzPixels = 1u << 20;

uint32_t Be32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
}

std::vector<uint8_t> Bytes(gCMemFile& stream) {
  const uint8_t* data = stream.GetData();
  return data ? std::vector<uint8_t>(data, data + stream.GetSize()) : std::vector<uint8_t>();
}

std::vector<uint8_t> WriteImage(CImageBase* image) {
  gCMemFile stream;
  const PsdResolutionInfo resolution = MakePsdResolutionInfo(72, 72);
  gCPsdIO io;
  (void)io.Write(&stream, image, &resolution);
  return Bytes(stream);
}

void Paint(CImage& image, uint32_t seed, bool transparent) {
  CImNav nav(&image);
  for (int32_t y = 0; y < nav.GetHeight(); ++y)
    for (int32_t x = 0; x < nav.GetWidth(); ++x) {
      const uint32_t v = (x / 3 + y * 7) * 2654435761u + seed;
      nav.Row(y)[x] = transparent ? v : (v | 0xFF000000u);
    }
}

// A file whose one layer also carries a text block of the older form.
std::vector<uint8_t> TextLayerSeed() {
  gCPsdIO::CLayerRecord layer;
  layer.textData = new PsdTextLayerData;
  if (!layer.textData) return {};
  CRichText& text = layer.textData->text;
  (void)text.AppendText(gCString(u"Seed\rtext"));
  RichTextStyle run;
  run.size = 14;
  (void)text.AddStyle(run);
  run.start = 4;
  run.bold = 1;
  (void)text.AddStyle(run);
  gCMemFile block;
  (void)WritePsdTextLayerBlock(&block, &layer);
  const std::vector<uint8_t> textBlock = Bytes(block);

  CImage image(5, 4);
  Paint(image, 3, true);
  std::vector<uint8_t> file = WriteImage(&image);
  // Append the text block to the written layer's extra data and fix the three lengths that
  // hold it: the section, the layer information and the record's extra data.
  if (file.size() < 40 || textBlock.empty()) return file;
  const size_t resources = 26 + 4 + Be32(&file[26]);
  const size_t section = resources + 4 + Be32(&file[resources]);
  const size_t extraLength = section + 8 + 2 + 16 + 2 + 4 * 6 + 12;
  const size_t extraEnd = extraLength + 4 + Be32(&file[extraLength]);
  file.insert(file.begin() + static_cast<ptrdiff_t>(extraEnd), textBlock.begin(), textBlock.end());
  auto grow = [&](size_t at) {
    const uint32_t v = Be32(&file[at]) + static_cast<uint32_t>(textBlock.size());
    for (int i = 0; i < 4; ++i) file[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
  };
  grow(section);
  grow(section + 4);
  grow(extraLength);
  return file;
}

// Where the walk stands, and a move that never runs past the end (a memory stream would grow).
uint64_t Position(gCMemFile& stream) { return static_cast<uint64_t>(stream.Tell()); }
gCStatus SeekWithin(gCMemFile& stream, uint64_t position) {
  if (position > static_cast<uint64_t>(stream.GetSize())) return kStatusInvalidFile;
  return stream.Seek(position);
}

// The resources block by block, then the layer records, as the layered import reads them.
void ReadLayered(gCMemFile& stream) {
  uint64_t at = 26;
  uint32_t length = 0;
  if (stream.Seek(at) != 0 || stream.ReadUInt32BE(&length) != 0 ||
      SeekWithin(stream, Position(stream) + length) != 0)
    return;
  uint32_t resourcesLength = 0;
  if (stream.ReadUInt32BE(&resourcesLength) != 0) return;
  const uint64_t resourcesEnd = Position(stream) + resourcesLength;
  while (Position(stream) + 12 <= resourcesEnd) {
    uint32_t signature = 0, size = 0;
    uint16_t id = 0, name = 0;
    if (stream.ReadUInt32BE(&signature) != 0 || stream.ReadUInt16BE(&id) != 0 ||
        stream.ReadUInt16BE(&name) != 0 || stream.ReadUInt32BE(&size) != 0 || size == 0)
      break;
    const uint64_t next = Position(stream) + size + (size & 1);
    if (ReadPsdImageResource(&stream, id, size) != 0 || SeekWithin(stream, next) != 0) break;
  }
  if (SeekWithin(stream, resourcesEnd) != 0) return;
  uint32_t sectionLength = 0, infoLength = 0;
  if (stream.ReadUInt32BE(&sectionLength) != 0 || stream.ReadUInt32BE(&infoLength) != 0) return;
  gCArray<gCPsdIO::CLayerRecord*> layers;
  uint32_t mergedAlpha = 0;
  (void)ReadPsdLayerInfo(&stream, &layers, 3, &mergedAlpha);
  for (gCPsdIO::CLayerRecord* layer : layers) delete layer;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  CImage opaque(37, 9), transparent(6, 5);
  Paint(opaque, 1, false);
  Paint(transparent, 2, true);
  CImage8 grey(20, 3);
  WriteFuzzSeed("psd_rgb", WriteImage(&opaque));
  WriteFuzzSeed("psd_alpha", WriteImage(&transparent));
  WriteFuzzSeed("psd_grey", WriteImage(&grey));
  WriteFuzzSeed("psd_text_layer", TextLayerSeed());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size >= 22) {
    const uint64_t pixels = static_cast<uint64_t>(Be32(data + 14)) * Be32(data + 18);
    if (pixels > kMaxFuzzPixels) return 0;
  }
  gCMemFile stream;
  if (size > 0 && stream.WriteBytes(data, size) != 0) return 0;
  gCPsdIO io;
  CImage image;
  (void)stream.Rewind();
  (void)io.Read(&stream, &image);
  CImage8 grey;
  (void)stream.Rewind();
  (void)io.Read(&stream, &grey);
  ReadLayered(stream);
  return 0;
}
