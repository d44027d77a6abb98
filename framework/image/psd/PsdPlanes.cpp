#include "framework/image/psd/detail/PsdPlanes.h"

#include "framework/core/CMemBlockT.h"
#include "framework/core/gCStream.h"
#include "framework/image/CImNav.h"
#include "framework/image/psd/PsdLayers.h"
#include "framework/image/psd/detail/PsdBytes.h"
#include "framework/image/psd/detail/PsdPackBits.h"

namespace {

const uint32_t* PixelRow(CImNavBase* nav, int32_t y) {
  return reinterpret_cast<const uint32_t*>(nav->RowBytes(y));
}

void RawPlaneRow(CImNavBase* nav, int32_t y, uint32_t shift, uint8_t* out) {
  const int32_t width = nav->GetWidth();
  if (nav->GetBytesPerPixel() == 1) {
    const uint8_t* row = nav->RowBytes(y);
    for (int32_t x = 0; x < width; ++x) out[x] = row[x];
    return;
  }
  const uint32_t* row = PixelRow(nav, y);
  for (int32_t x = 0; x < width; ++x) out[x] = static_cast<uint8_t>(row[x] >> shift);
}

uint32_t EncodePlaneRow(CImNavBase* nav, int32_t y, uint32_t shift, uint8_t* out,
                        uint32_t capacity) {
  const uint32_t width = static_cast<uint32_t>(nav->GetWidth());
  if (nav->GetBytesPerPixel() == 1)
    return PackBitsEncodeRow(nav->RowBytes(y), width, out, capacity);
  return PackBitsEncodeLane(PixelRow(nav, y), width, shift, out, capacity);
}

}  // namespace

uint16_t PsdPlaneRowPackedSize(CImNavBase* nav, int32_t y, uint32_t shift) {
  const uint32_t width = static_cast<uint32_t>(nav->GetWidth());
  if (nav->GetBytesPerPixel() == 1) return PackBitsRowSize(nav->RowBytes(y), width);
  return PackBitsLaneSize(PixelRow(nav, y), width, shift);
}

gCStatus WritePsdPlanes(gCStream* stream, CImNavBase* nav, const uint32_t* shifts,
                        uint32_t planeCount, const uint16_t* packedSizes) {
  const int32_t width = nav->GetWidth();
  const int32_t height = nav->GetHeight();
  const uint64_t rows = static_cast<uint64_t>(planeCount) * static_cast<uint64_t>(height);
  CMemBlock buffer;
  if (!packedSizes) {
    if (!buffer.SetSize(static_cast<uint64_t>(width), 0)) return kStatusNoMemory;
    for (uint32_t p = 0; p < planeCount; ++p)
      for (int32_t y = 0; y < height; ++y) {
        RawPlaneRow(nav, y, shifts[p], buffer.GetData());
        const gCStatus status = stream->WriteBytes(buffer.GetData(), static_cast<uint64_t>(width));
        if (status) return status;
      }
    return 0;
  }
  // The counts go out in one block; each packed row then fills a buffer of exactly its size.
  if (!buffer.SetSize(rows * 2 > 65535 ? rows * 2 : 65535, 0)) return kStatusNoMemory;
  uint8_t* counts = buffer.GetData();
  for (uint64_t i = 0; i < rows; ++i) {
    counts[2 * i] = static_cast<uint8_t>(packedSizes[i] >> 8);
    counts[2 * i + 1] = static_cast<uint8_t>(packedSizes[i]);
  }
  gCStatus status = stream->WriteBytes(counts, rows * 2);
  if (status) return status;
  uint64_t i = 0;
  for (uint32_t p = 0; p < planeCount; ++p)
    for (int32_t y = 0; y < height; ++y, ++i) {
      const uint32_t size = EncodePlaneRow(nav, y, shifts[p], buffer.GetData(), packedSizes[i]);
      status = stream->WriteBytes(buffer.GetData(), size);
      if (status) return status;
    }
  return 0;
}

uint32_t PsdChannelPackedSize(CImNav* nav, uint32_t channel) {
  uint32_t total = 0;
  const uint32_t shift = kPsdLaneShift[channel & 3];
  for (int32_t y = 0; y < nav->GetHeight(); ++y) total += PsdPlaneRowPackedSize(nav, y, shift) + 2u;
  return total;
}

gCStatus WritePsdChannel(gCStream* stream, CImNav* nav, uint32_t channel, uint32_t compress) {
  const uint32_t shift = kPsdLaneShift[channel & 3];
  if (!compress) return WritePsdPlanes(stream, nav, &shift, 1, nullptr);
  CMemBlockT<uint16_t> sizes;
  const int32_t height = nav->GetHeight();
  if (height > 0 && !sizes.SetSize(static_cast<uint64_t>(height), 0)) return kStatusNoMemory;
  for (int32_t y = 0; y < height; ++y) sizes.GetData()[y] = PsdPlaneRowPackedSize(nav, y, shift);
  return WritePsdPlanes(stream, nav, &shift, 1, sizes.GetData());
}
