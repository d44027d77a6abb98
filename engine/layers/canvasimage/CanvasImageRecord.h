#pragma once
#include <cstdint>

#include "framework/core/gCStatus.h"

class CImage;
class gCStream;

// Tags of the canvas image container and its fields.
inline constexpr uint32_t kCanvasImageContainerTag = 0xFF004400;
inline constexpr uint32_t kCanvasImageFieldImage = 0xFF004401;
inline constexpr uint32_t kCanvasImageFieldSlider = 0xFF004402;
inline constexpr uint32_t kCanvasImageFieldOffset = 0xFF004403;
inline constexpr uint32_t kCanvasImageFieldOpacity = 0xFF004404;

// A picture drawn with the paper under the painting, with its scale slider, position in canvas
// pixels and opacity. The record deletes its image when it replaces or drops it, unless the
// image is pooled (owned by a resource pool).
struct CanvasImageRecord {
  CImage* image = nullptr;
  float scaleSlider = 0.5f;
  float offsetX = 0.0f;
  float offsetY = 0.0f;
  float opacity = 1.0f;
};

// The drawing scale of the record's slider.
float SliderToScaleOfRecord(const CanvasImageRecord& record);

// Drops the record's image unless a pool owns it.
void DropCanvasImage(CanvasImageRecord* record);

// Everything after the container's tag: the size, the image field (only with an image and
// `includeImage`), slider, offset and opacity. The first failing stream operation's status.
gCStatus WriteCanvasImageRecord(const CanvasImageRecord& record, gCStream* stream,
                                uint32_t includeImage);
// The fields of a container of `size` payload bytes at the stream's position; slider and offset
// are taken at `loadScale`. kStatusReadWrite for a size below 20, past the stream, or a field past
// the container (or a negative one): the stream is left at the container's end where it can be, and
// the fields read before stay applied.
gCStatus ReadCanvasImageRecord(CanvasImageRecord* record, gCStream* stream, int64_t size,
                               float loadScale);
// One field whose payload of `size` bytes starts at the position.
gCStatus ReadCanvasImageField(CanvasImageRecord* record, gCStream* stream, uint32_t tag,
                              int64_t size, float loadScale);
