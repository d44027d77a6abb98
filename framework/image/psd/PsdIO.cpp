/*
 * Reads a PSD file's merged image into a bitmap and writes a bitmap as a flat PSD. Reading goes
 * header, two skipped sections, layer section and merged image; the layers are parsed for one
 * thing, whether the merged image carries alpha. Writing builds the image resources in memory,
 * then sends header, resources, layer section and merged planes in file order, with a single layer
 * added when the image has transparency. The thumbnail encoder and the last resolution read are
 * globals shared by all callers, and InstallPsdImageIO connects the reader and writer to the image
 * code.
 */
#include "framework/image/psd/PsdIO.h"

#include <cmath>

#include "framework/core/CMemBlockT.h"
#include "framework/core/gCMemFile.h"
#include "framework/core/gCStream.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/image/codecs/ImageFiles.h"
#include "framework/image/codecs/PsdImageHook.h"
#include "framework/image/ops/Resample.h"
#include "framework/image/psd/PsdLayers.h"
#include "framework/image/psd/detail/PsdBytes.h"
#include "framework/image/psd/detail/PsdPackBits.h"
#include "framework/image/psd/detail/PsdPlanes.h"

// Resolutions are 16.16 fixed point, here 75. ReadPsdImageResource replaces the record for
// resource 1005; Read steps over the resource section and leaves it alone.
PsdResolutionInfo LastPsdResolutionInfo = {75u << 16, 1, 5, 75u << 16, 1, 5};

namespace {

constexpr uint16_t kModeGrey = 1;
constexpr uint16_t kModeRgb = 3;
constexpr uint16_t kResourceResolution = 1005;
constexpr uint16_t kResourceThumbnail = 1036;
constexpr int32_t kThumbnailSide = 112;

// While this is null, Write leaves the thumbnail resource out.
PsdThumbnailEncoder gThumbnailEncoder = nullptr;

struct PsdHeader {
  uint16_t channels = 0;
  int32_t height = 0;
  int32_t width = 0;
  uint16_t depth = 0;
  uint16_t mode = 0;
};

gCStatus ReadHeader(gCStream* stream, PsdHeader* header) {
  PsdFileHeader stored;
  const gCStatus status = ReadPsdFileHeader(stream, &stored);
  if (status) return status;
  // Sides past 2^31 read as negative, and so as too small.
  *header = {stored.channels, static_cast<int32_t>(stored.height),
             static_cast<int32_t>(stored.width), stored.depth, stored.mode};
  // A mode or depth not handled here gives kStatusNotWritten; sides and channel counts over the
  // limits give kStatusInvalidFile.
  if (header->mode != kModeGrey && header->mode != kModeRgb) return kStatusNotWritten;
  if (header->depth != 8 && header->depth != 16) return kStatusNotWritten;
  for (const int32_t side : {header->height, header->width}) {
    if (side > kPsdMaxSide) return kStatusInvalidFile;
    if (side < 1) return kStatusNotWritten;
  }
  if (header->channels > kPsdMaxChannels) return kStatusInvalidFile;
  return 0;
}

// A section that begins with its u32 length, stepped over.
gCStatus SkipSection(gCStream* stream) {
  uint32_t length = 0;
  const gCStatus status = stream->ReadUInt32BE(&length);
  return status ? status : PsdSkip(stream, length);
}

// One channel's row into the image. Grey fills all three colours and the next channel is
// alpha; RGB channels go to red, green, blue and alpha, a packed red also making the pixel
// opaque. An 8-bit target folds the colours into grey as they arrive.
void StoreRow(CImNavBase* nav, int32_t y, uint32_t channel, uint16_t mode, bool packed,
              const uint8_t* row, uint32_t step) {
  const int32_t width = nav->GetWidth();
  if (nav->GetBytesPerPixel() == 1) {
    uint8_t* out = nav->RowBytes(y);
    if (mode == kModeGrey) {
      if (channel == 0)
        for (int32_t x = 0; x < width; ++x) out[x] = row[x * step];
      return;
    }
    // The running value ends as about the mean of the three colours: 90, 60 and 30 give 90, then
    // 75, then (30 + 150) / 3 = 60.
    for (int32_t x = 0; x < width; ++x) {
      // Samples are big-endian, so with a step of 2 this takes the high byte of a 16-bit sample.
      const uint32_t s = row[x * step];
      const uint32_t p = out[x];
      if (channel == 0)
        out[x] = static_cast<uint8_t>(s);
      else if (channel == 1)
        out[x] = static_cast<uint8_t>((p + s) / 2);
      else if (channel == 2)
        out[x] = static_cast<uint8_t>((s + 2 * p) / 3);
    }
    return;
  }
  uint32_t* out = reinterpret_cast<uint32_t*>(nav->RowBytes(y));
  for (int32_t x = 0; x < width; ++x) {
    const uint32_t s = row[x * step];
    uint32_t& pixel = out[x];
    if (mode == kModeGrey) {
      if (channel == 0)
        pixel = s * 0x010101u | 0xFF000000u;
      else
        pixel = (pixel & 0x00FFFFFFu) | (s << 24);
      continue;
    }
    switch (channel) {
      case 0:
        // Existing alpha is kept, so raw data relies on the fill in ReadMergedImage. For packed
        // rows red sets it to 255, and a merged alpha channel, coming last, overwrites that.
        pixel = (pixel & 0xFF00FFFFu) | (s << 16);
        if (packed) pixel |= 0xFF000000u;
        break;
      case 1:
        pixel = (pixel & 0xFFFF00FFu) | (s << 8);
        break;
      case 2:
        pixel = (pixel & 0xFFFFFF00u) | s;
        break;
      default:
        pixel = (pixel & 0x00FFFFFFu) | (s << 24);
        break;
    }
  }
}

// The least number of bytes the merged data can take: all rows raw, or the row counts and
// rows packed as tightly as PackBits allows (2 bytes for every 128 bytes of a row).
uint64_t LeastMergedBytes(const PsdHeader& header, uint16_t compression, uint32_t channels) {
  const uint64_t rowBytes = static_cast<uint64_t>(header.width) * (header.depth / 8u);
  const uint64_t rows = static_cast<uint64_t>(channels) * static_cast<uint64_t>(header.height);
  // The count table covers every channel in the header, the rows only those read. For 100 x 100
  // RGB at 8 bits, packed, that is 600 bytes of counts and 300 rows of 2 bytes, 1200 in all.
  if (compression == 0) return rows * rowBytes;
  return 2ull * header.channels * static_cast<uint64_t>(header.height) +
         rows * 2 * ((rowBytes + 127) / 128);
}

// The merged image from its compression word on. The image is sized here, once the data is
// known to be able to fill it, so a short file never asks for a large image.
gCStatus ReadMergedImage(gCStream* stream, CImageBase* image, const PsdHeader& header,
                         uint32_t mergedAlpha) {
  uint16_t compression = 0;
  gCStatus status = stream->ReadUInt16BE(&compression);
  if (status) return status;
  // An extra channel in the header is not taken as alpha by itself; the layer info must have
  // reported it.
  const uint32_t channels = (header.mode == kModeGrey ? 1u : 3u) + (mergedAlpha ? 1u : 0u);
  // The row-count table and the data hold only the channels the header declares.
  if (channels > header.channels) return kStatusInvalidFile;
  if (compression <= 1 && LeastMergedBytes(header, compression, channels) > PsdRemaining(stream))
    return kStatusReadWrite;
  if ((status = image->Resize(header.width, header.height)) != 0) return status;
  CImNavBase nav(image, nullptr);
  if (!nav.IsLocked()) return kStatusNoMemory;
  // Without a merged alpha channel nothing else sets the alpha of raw RGB rows. The black also
  // stays as the picture when the compression is not handled.
  if (nav.GetBytesPerPixel() == 4 && !mergedAlpha) {
    for (int32_t y = 0; y < nav.GetHeight(); ++y) {
      uint32_t* row = reinterpret_cast<uint32_t*>(nav.RowBytes(y));
      for (int32_t x = 0; x < nav.GetWidth(); ++x) row[x] = 0xFF000000u;
    }
  }
  if (compression > 1) return 0;

  const uint32_t step = header.depth / 8u;
  const uint64_t rowBytes = static_cast<uint64_t>(header.width) * step;
  const uint64_t height = static_cast<uint64_t>(header.height);
  CMemBlock row;
  CMemBlock scratch;
  CMemBlock table;
  if (!row.SetSize(rowBytes, 1)) return kStatusNoMemory;
  if (compression == 1) {
    const uint64_t entries = height * header.channels;
    if (!table.SetSize(entries * 2, 0)) return kStatusNoMemory;
    if ((status = stream->ReadBytes(table.GetData(), entries * 2)) != 0) return status;
  }
  const uint8_t* counts = table.GetData();
  for (uint32_t c = 0; c < channels; ++c) {
    for (int32_t y = 0; y < header.height; ++y) {
      if (compression == 0) {
        status = stream->ReadBytes(row.GetData(), rowBytes);
      } else {
        // Counts run channel by channel: with height 100, row 5 of channel 1 is entry 105, at
        // bytes 210 and 211.
        const uint64_t entry = c * height + static_cast<uint64_t>(y);
        const uint32_t count =
            static_cast<uint32_t>(counts[2 * entry] << 8 | counts[2 * entry + 1]);
        status = ReadPackBitsRow(stream, &row, step, count, &scratch);
      }
      if (status) return status;
      StoreRow(&nav, y, c, header.mode, compression == 1, row.GetData(), step);
    }
  }
  return 0;
}

// The merged channels of a flat file: packed when all packed rows and their counts together
// are smaller than the raw rows.
gCStatus WriteMergedImage(gCStream* stream, CImNavBase* nav, bool rgb, bool alpha) {
  // Order of the planes: red, green, blue, alpha, as bit positions in a pixel. A grey image uses
  // just the first entry.
  static const uint32_t kShifts[4] = {16, 8, 0, 24};
  const uint32_t planes = rgb ? (alpha ? 4u : 3u) : 1u;
  const int32_t width = nav->GetWidth();
  const int32_t height = nav->GetHeight();
  CMemBlockT<uint16_t> sizes;
  if (!sizes.SetSize(static_cast<uint64_t>(planes) * static_cast<uint64_t>(height), 0))
    return kStatusNoMemory;
  uint64_t packed = 0;
  uint64_t i = 0;
  for (uint32_t p = 0; p < planes; ++p)
    for (int32_t y = 0; y < height; ++y, ++i) {
      sizes.GetData()[i] = PsdPlaneRowPackedSize(nav, y, kShifts[p]);
      packed += sizes.GetData()[i];
    }
  const uint64_t rows = static_cast<uint64_t>(planes) * static_cast<uint64_t>(height);
  // Each row costs two more bytes for its count. With 300 rows of 100 pixels the raw data is 30000
  // bytes, so the packed rows must stay under 29400.
  const bool compress = packed + 2 * rows < rows * static_cast<uint64_t>(width);
  const gCStatus status = PsdWriteU16(stream, compress ? 1 : 0);
  if (status) return status;
  return WritePsdPlanes(stream, nav, kShifts, planes, compress ? sizes.GetData() : nullptr);
}

gCStatus WriteSingleLayerSection(gCStream* stream, CImageBase* image) {
  // Both lengths are unknown until the layer is written, so zeros hold their places and
  // PsdPatchU32 fills them in, returning to the end of the stream each time.
  const uint64_t sectionAt = PsdPosition(stream);
  gCStatus status = PsdWriteU32(stream, 0);
  const uint64_t infoAt = PsdPosition(stream);
  if (status == 0) status = PsdWriteU32(stream, 0);
  // Read as a signed number this is -1: the magnitude is the layer count, and the minus sign says
  // that the first alpha channel holds the merged transparency.
  if (status == 0) status = PsdWriteU16(stream, 0xFFFF);  // one layer, its alpha merged
  gCPsdIO::CLayerRecord layer;
  if (status == 0) status = WritePsdLayerRecord(stream, image, &layer);
  if (status == 0) status = WritePsdLayerChannels(stream, image, &layer);
  if (status) return status;
  uint64_t end = PsdPosition(stream);
  // A length leaves out its own four bytes, hence the 4. The inner one is closed before the layer
  // mask word goes out, the outer one after it, so just the outer one covers it.
  if ((status = PsdPatchU32(stream, infoAt, static_cast<uint32_t>(end - infoAt - 4))) != 0)
    return status;
  if ((status = PsdWriteU32(stream, 0)) != 0) return status;  // global layer mask
  end = PsdPosition(stream);
  return PsdPatchU32(stream, sectionAt, static_cast<uint32_t>(end - sectionAt - 4));
}

gCStatus WriteThumbnail(gCStream* stream, CImageBase* image) {
  if (!image || !image->IsAllocated() || image->GetWidth() < 1 || image->GetHeight() < 1) return 0;
  const IPoint size = PsdThumbnailSize(image->GetWidth(), image->GetHeight());
  CImage thumbnail;
  gCStatus status = thumbnail.Create(size.x, size.y);
  if (status) return status;
  if ((status = CopyImage(&thumbnail, image, true)) != 0) return status;
  // No encoder means an empty resource and success; Write avoids that by leaving the resource out.
  if (!gThumbnailEncoder) return 0;
  gCMemFile jpeg;
  if (!jpeg.GetData()) return kStatusNoMemory;
  if ((status = gThumbnailEncoder(&jpeg, &thumbnail)) != 0) return status;
  // Rows of 24-bit pixels rounded up to four bytes: 50 pixels are 150 bytes and become 152, 112
  // pixels are 336 already.
  const uint32_t rowBytes = (static_cast<uint32_t>(size.x) * 24 + 31) / 32 * 4;
  // The header in front of the JPEG: format 1, width, height, row bytes, total bytes unpacked and
  // packed size, followed by 24 bits per pixel and 1 plane, 28 bytes in all.
  const uint32_t values[6] = {1,
                              static_cast<uint32_t>(size.x),
                              static_cast<uint32_t>(size.y),
                              rowBytes,
                              rowBytes * static_cast<uint32_t>(size.y),
                              static_cast<uint32_t>(jpeg.GetSize())};
  for (const uint32_t value : values)
    if ((status = PsdWriteU32(stream, value)) != 0) return status;
  if ((status = PsdWriteU16(stream, 24)) != 0 || (status = PsdWriteU16(stream, 1)) != 0)
    return status;
  return stream->WriteBytes(jpeg.GetData(), static_cast<uint64_t>(jpeg.GetSize()));
}

gCStatus WriteResourceData(gCStream* data, uint16_t id, CImageBase* image,
                           const PsdResolutionInfo* resolution) {
  gCStatus status = 0;
  switch (id) {
    case kResourceResolution:
      if (!resolution) return kStatusBadParameter;
      if ((status = PsdWriteU32(data, resolution->horizontalResolution)) != 0 ||
          (status = PsdWriteU16(data, resolution->horizontalUnit)) != 0 ||
          (status = PsdWriteU16(data, resolution->widthUnit)) != 0 ||
          (status = PsdWriteU32(data, resolution->verticalResolution)) != 0 ||
          (status = PsdWriteU16(data, resolution->verticalUnit)) != 0)
        return status;
      return PsdWriteU16(data, resolution->heightUnit);
    case 1011:
      if ((status = PsdWriteU32(data, 0)) != 0) return status;
      return PsdWriteU32(data, 0);
    case 1034:
      return PsdWriteU8(data, 0);
    case kResourceThumbnail:
      return WriteThumbnail(data, image);
    case 1037:
      return PsdWriteU32(data, 30);
    case 1044:
      return PsdWriteU32(data, 0);
    case 10000:
      if ((status = PsdWriteU16(data, 1)) != 0 || (status = PsdWriteU16(data, 0)) != 0 ||
          (status = PsdWriteU32(data, 0)) != 0)
        return status;
      return PsdWriteU16(data, 2);
    // An id without a case writes no data, so WritePsdImageResources still puts out a block, of
    // size 0.
    default:
      return 0;
  }
}

}  // namespace

// Fills the header from 26 bytes in file order, height before width, and checks only signature and
// version; ReadHeader applies the limits. A failure part way leaves the fields read so far.
gCStatus ReadPsdFileHeader(gCStream* stream, PsdFileHeader* header) {
  uint32_t signature = 0;
  uint16_t version = 0;
  uint8_t reserved[6];
  gCStatus status = stream->ReadUInt32BE(&signature);
  if (status) return status;
  if (signature != kPsdFileSignature) return kStatusInvalidFile;
  if ((status = stream->ReadUInt16BE(&version)) != 0) return status;
  if (version != 1) return kStatusInvalidFile;
  if ((status = stream->ReadBytes(reserved, sizeof(reserved))) != 0 ||
      (status = stream->ReadUInt16BE(&header->channels)) != 0 ||
      (status = stream->ReadUInt32BE(&header->height)) != 0 ||
      (status = stream->ReadUInt32BE(&header->width)) != 0 ||
      (status = stream->ReadUInt16BE(&header->depth)) != 0)
    return status;
  return stream->ReadUInt16BE(&header->mode);
}

// 300 becomes 300 x 65536 = 19660800, 16.16 fixed point. The integer part has 16 bits, so a value
// above 65535 loses its upper bits.
PsdResolutionInfo MakePsdResolutionInfo(uint32_t horizontalDpi, uint32_t verticalDpi) {
  return {horizontalDpi << 16, 1, 5, verticalDpi << 16, 1, 5};
}

void SetPsdThumbnailEncoder(PsdThumbnailEncoder encoder) { gThumbnailEncoder = encoder; }
PsdThumbnailEncoder GetPsdThumbnailEncoder() { return gThumbnailEncoder; }

IPoint PsdThumbnailSize(int32_t width, int32_t height) {
  const int32_t longer = width > height ? width : height;
  if (longer < 1) return {0, 0};
  // The longer side becomes 112 in either direction: 448 x 224 gives 112 x 56, and so does 56 x
  // 28.
  const double scale = static_cast<double>(kThumbnailSide) / longer;
  // Half away from zero; a very thin image keeps at least one pixel across.
  const auto side = [scale](int32_t n) {
    const int32_t s = static_cast<int32_t>(std::floor(n * scale + 0.5));
    return s < 1 ? 1 : s;
  };
  return {side(width), side(height)};
}

gCStatus gCPsdIO::Read(gCStream* stream, CImageBase* image) {
  if (!image || !stream) return kStatusBadParameter;
  // The rows are stored as bytes per pixel: only these two depths can take them.
  if (image->GetBitsPerPixel() != 32 && image->GetBitsPerPixel() != 8) return kStatusNotWritten;
  PsdHeader header;
  gCStatus status = ReadHeader(stream, &header);
  if (status) return status;
  if ((status = SkipSection(stream)) != 0 || (status = SkipSection(stream)) != 0) return status;

  uint32_t sectionLength = 0;
  if ((status = stream->ReadUInt32BE(&sectionLength)) != 0) return status;
  const uint64_t sectionStart = PsdPosition(stream);
  if (sectionLength > PsdRemaining(stream)) return kStatusInvalidFile;
  uint32_t mergedAlpha = 0;
  // An 8-bit image has no place for alpha, so the layer section is not parsed for it and the seek
  // below passes over it.
  if (sectionLength != 0 && image->GetBitsPerPixel() == 32) {
    uint32_t infoLength = 0;
    if (sectionLength < 4) return kStatusInvalidFile;
    if ((status = stream->ReadUInt32BE(&infoLength)) != 0) return status;
    if (infoLength > sectionLength - 4) return kStatusInvalidFile;
    if (infoLength != 0) {
      gCArray<CLayerRecord*> layers;
      status = ReadPsdLayerInfo(stream, &layers, header.mode, &mergedAlpha);
      // The records belong to this function, and they are freed before the status is looked at so
      // that a failed read does not leak those already made.
      for (CLayerRecord* layer : layers) delete layer;
      if (status) return status;
    }
  }
  // The merged image starts at the declared end of the section, however much of it the layer
  // reader consumed.
  if ((status = PsdSeekWithin(stream, sectionStart + sectionLength)) != 0) return status;
  return ReadMergedImage(stream, image, header, mergedAlpha);
}

gCStatus gCPsdIO::Write(gCStream* stream, CImageBase* image, const PsdResolutionInfo* resolution) {
  // An empty image counts as done: nothing is written and the status is 0, even with a null
  // stream.
  if (!image || !image->IsAllocated() || image->GetWidth() < 1 || image->GetHeight() < 1) return 0;
  if (!stream || !resolution) return kStatusBadParameter;
  const bool rgb = image->GetBitsPerPixel() == 32;
  if (!rgb && image->GetBitsPerPixel() != 8) return kStatusNotWritten;
  // Our reader refuses larger sides, and their packed row sizes would not fit 16 bits.
  if (image->GetWidth() > kPsdMaxSide || image->GetHeight() > kPsdMaxSide) return kStatusNotWritten;
  CImNavBase nav(image, nullptr);
  if (!nav.IsLocked()) return kStatusNoMemory;
  const bool alpha = rgb && CImNav(image).HasTransparency();

  // The resources are built before the header goes out, so a failing thumbnail leaves the
  // stream untouched.
  gCMemFile resources;
  if (!resources.GetData()) return kStatusNoMemory;
  gCStatus status = 0;
  for (const uint16_t id : {uint16_t{1005}, uint16_t{1037}, uint16_t{1034}, kResourceThumbnail}) {
    // Without an encoder the thumbnail is left out: other readers refuse an empty one.
    if (id == kResourceThumbnail && !gThumbnailEncoder) continue;
    if ((status = WritePsdImageResources(&resources, id, image, resolution)) != 0) return status;
  }

  // After the signature come version 1, six reserved zero bytes written as 4 + 2, channels,
  // height, width, depth, mode and an empty colour mode section.
  if ((status = PsdWriteU32(stream, kPsdFileSignature)) != 0 ||
      (status = PsdWriteU16(stream, 1)) != 0 || (status = PsdWriteU32(stream, 0)) != 0 ||
      (status = PsdWriteU16(stream, 0)) != 0 ||
      (status = PsdWriteU16(stream, rgb ? (alpha ? 4 : 3) : 1)) != 0 ||
      (status = PsdWriteU32(stream, static_cast<uint32_t>(image->GetHeight()))) != 0 ||
      (status = PsdWriteU32(stream, static_cast<uint32_t>(image->GetWidth()))) != 0 ||
      (status = PsdWriteU16(stream, 8)) != 0 ||
      (status = PsdWriteU16(stream, rgb ? kModeRgb : kModeGrey)) != 0 ||
      (status = PsdWriteU32(stream, 0)) != 0)  // colour mode data
    return status;
  if ((status = PsdWriteU32(stream, static_cast<uint32_t>(resources.GetSize()))) != 0 ||
      (status = stream->WriteBytes(resources.GetData(),
                                   static_cast<uint64_t>(resources.GetSize()))) != 0)
    return status;
  // Read looks for alpha only when the layer info reports it, so an image with transparency goes
  // out with a layer section; an opaque one gets a length of 0.
  status = alpha ? WriteSingleLayerSection(stream, image) : PsdWriteU32(stream, 0);
  if (status) return status;
  return WriteMergedImage(stream, &nav, rgb, alpha);
}

gCStatus ReadPsdImage(gCStream* stream, CImageBase* image) {
  gCPsdIO io;
  return io.Read(stream, image);
}

gCStatus WritePsdImage(gCStream* stream, CImageBase* image, uint32_t horizontalDpi,
                       uint32_t verticalDpi) {
  const PsdResolutionInfo resolution = MakePsdResolutionInfo(horizontalDpi, verticalDpi);
  gCPsdIO io;
  return io.Write(stream, image, &resolution);
}

// Until this has run, or an encoder was set directly, Write produces files without a thumbnail.
void InstallPsdImageIO() {
  SetPsdImageHooks(ReadPsdImage, WritePsdImage);
  SetPsdThumbnailEncoder([](gCStream* stream, CImageBase* thumbnail) {
    return SaveImageAs(stream, thumbnail, gCString(u"JPG"), DefaultImageSaveParams);
  });
}

gCStatus ReadPsdImageResource(gCStream* stream, uint16_t id, uint32_t size) {
  if (size == 0) return kStatusBadParameter;
  if (size > PsdRemaining(stream)) return kStatusInvalidFile;
  // Other resources are passed over, so on success the stream stands `size` bytes further on for
  // them too.
  if (id != kResourceResolution) return PsdSkip(stream, size);
  if (size < 16) return kStatusInvalidFile;
  // Read into a local first, so a stream failure half way leaves LastPsdResolutionInfo as it was.
  PsdResolutionInfo info{};
  gCStatus status;
  if ((status = stream->ReadUInt32BE(&info.horizontalResolution)) != 0 ||
      (status = stream->ReadUInt16BE(&info.horizontalUnit)) != 0 ||
      (status = stream->ReadUInt16BE(&info.widthUnit)) != 0 ||
      (status = stream->ReadUInt32BE(&info.verticalResolution)) != 0 ||
      (status = stream->ReadUInt16BE(&info.verticalUnit)) != 0 ||
      (status = stream->ReadUInt16BE(&info.heightUnit)) != 0)
    return status;
  LastPsdResolutionInfo = info;
  return PsdSkip(stream, size - 16);
}

gCStatus WritePsdImageResources(gCStream* stream, uint16_t id, CImageBase* image,
                                const PsdResolutionInfo* resolution) {
  // The size stands before the data in the block, so the data is built in memory first.
  gCMemFile data;
  if (!data.GetData()) return kStatusNoMemory;
  gCStatus status = WriteResourceData(&data, id, image, resolution);
  if (status) return status;
  const uint32_t size = static_cast<uint32_t>(data.GetSize());
  // Data is padded to an even length and the stored size includes the pad: 5 bytes are recorded as
  // 6 and followed by one zero.
  const uint32_t pad = size & 1u;
  if ((status = PsdWriteU32(stream, kPsdBlockSignature)) != 0 ||
      (status = PsdWriteU16(stream, id)) != 0 || (status = PsdWriteU16(stream, 0)) != 0 ||
      (status = PsdWriteU32(stream, size + pad)) != 0 ||
      (status = stream->WriteBytes(data.GetData(), size)) != 0)
    return status;
  return pad ? PsdWriteU8(stream, 0) : kStatusOk;
}
