#pragma once
#include <cstdint>

#include "framework/core/PointRect.h"
#include "framework/core/gCStatus.h"

class CImage;
class CImageBase;
class gCStream;

// A reference pane's container in the painting file: a tagged record whose payload holds the
// kind's own sub-records and then the common placement records, each a tag, a u64 size and the
// payload, little-endian.
namespace refrec {

inline constexpr uint32_t kPictureContainer = 0xFF003500u;
inline constexpr uint32_t kScrapContainer = 0xFF003580u;
inline constexpr uint32_t kViewContainer = 0xFF0035D0u;
inline constexpr uint32_t kPicture = 0xFF003501u;
inline constexpr uint32_t kRotation = 0xFF003502u;
inline constexpr uint32_t kDisplaySize = 0xFF003503u;
inline constexpr uint32_t kLocation = 0xFF003504u;
inline constexpr uint32_t kZoom = 0xFF003505u;
inline constexpr uint32_t kPan = 0xFF003506u;
inline constexpr uint32_t kSavedId = 0xFF0035D2u;

// The side a stored display size may have: below it a file was damaged or made by hand, above
// it no painting could be shown (the largest painting side).
inline constexpr int32_t kSmallestSide = 11;
inline constexpr int32_t kLargestSide = 32000;
inline constexpr int32_t kDefaultSide = 340;

// What a pane keeps of its placement between reading and opening.
struct StoredPlacement {
  float rotation = 0.0f;
  IPoint display{kDefaultSide, kDefaultSide};
  FPoint location{0.25f, 0.25f};
  float zoom = 1.0f;
  FPoint pan{};
  uint32_t savedId = 0;
};

// What the writer puts after the kind's own records.
struct PlacementRecord {
  uint32_t id = 0;
  float rotation = 0.0f;
  IPoint display{};
  FPoint location{};
  float zoom = 1.0f;
  FPoint pan{};
};

// The kind's own sub-records (the picture for a plain reference); a nonzero status stops.
using WriteOwnRecords = gCStatus (*)(void* context, gCStream* stream);
gCStatus WriteContainer(gCStream* stream, uint32_t tag, const PlacementRecord& placement,
                        WriteOwnRecords own, void* context);

// One sub-record whose payload starts at the stream's position; `size` may be set to 0 to step
// into a nested container in place.
using ReadOneRecord = gCStatus (*)(void* context, gCStream* stream, uint32_t tag, uint64_t* size);
// Reads a container's payload of `size` bytes from the position. kStatusInvalidFile for a
// sub-record of size 0, one that does not fit in the rest of the container or the stream, or a
// header cut short; the reader's status as it comes.
gCStatus ReadContainer(gCStream* stream, uint64_t size, ReadOneRecord read, void* context);

// The plain reference's reading of the common records into `stored`, and of the picture into a
// new image put in `*picture`; the previous one is the caller's to let go. A known record too
// short for its fields is kStatusInvalidFile; values no pane can show keep their defaults.
gCStatus ReadPlacementRecord(gCStream* stream, uint32_t tag, uint64_t* size,
                             StoredPlacement* stored, CImage** picture);

// The picture record: the image as PNG, its size patched after the data.
gCStatus WritePictureRecord(gCStream* stream, CImageBase* picture);

}  // namespace refrec
