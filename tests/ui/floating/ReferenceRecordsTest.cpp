/*
 * Checks that a pane's placement and picture survive being written to a tagged container and read
 * back, and that damaged input gives defaults or an error. A record is a 4-byte tag, an 8-byte
 * payload size and the payload, little-endian; a container is a record whose payload is more
 * records. Bytes come from the real writer through Container, or are built by hand with Record and
 * Wrap, PutU64 then overwriting a size to falsify it. Read skips the outer header and calls
 * ReadContainer, which passes records to ReadIntoPane, and the tests inspect the ReadPane it
 * filled.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "framework/core/ChunkHeader.h"
#include "framework/core/ImageCodecs.h"
#include "framework/core/gCMemFile.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/image/codecs/ImageCodecRegistry.h"
#include "ui/floating/references/ReferenceRecords.h"

namespace {

namespace rr = refrec;

// What a reading pane keeps: its placement and its picture.
struct ReadPane {
  rr::StoredPlacement stored;
  // Owned by the pane and freed with it; stays null until a picture record has been read.
  CImage* picture = nullptr;
  // Tags in the order the callback received them, which lets a test check the writer's record
  // order.
  std::vector<uint32_t> tags;
  ~ReadPane() { delete picture; }
};

// The callback given to ReadContainer; context is the ReadPane being filled. It notes the tag
// before decoding, so a record that fails is listed too.
gCStatus ReadIntoPane(void* context, gCStream* stream, uint32_t tag, uint64_t* size) {
  auto* pane = static_cast<ReadPane*>(context);
  pane->tags.push_back(tag);
  CImage* before = pane->picture;
  const gCStatus s = rr::ReadPlacementRecord(stream, tag, size, &pane->stored, &pane->picture);
  // When a record brought a new picture, the old one no longer has an owner and is freed here; if
  // the pointer is unchanged it is still in use.
  if (pane->picture != before) delete before;
  return s;
}

// The callback given to WriteContainer for the picture record; context is the CImage to write,
// which stays the caller's.
gCStatus WritePictureOf(void* context, gCStream* stream) {
  return rr::WritePictureRecord(stream, static_cast<CImage*>(context));
}

class ReferenceRecordsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallImageCodecs();
    // The encoder list is shared by all tests in the process, so it is filled only when still
    // empty.
    if (EncoderTypes().Count() == 0) {
      ASSERT_EQ(EnumerateImageCodecs(), kStatusOk);
    }
    picture_ = std::make_unique<CImage>(30, 20);
    CImNav nav(picture_.get());
    for (int32_t y = 0; y < 20; ++y)
      for (int32_t x = 0; x < 30; ++x)
        nav.Row(y)[x] = 0xFF000000u | static_cast<uint32_t>(x * 8) << 16 | static_cast<uint32_t>(y);
  }

  static rr::PlacementRecord Placement() {
    // Each field differs from the reader's default, so a record that was lost on the way cannot
    // pass for one that was read.
    rr::PlacementRecord p;
    p.id = 7;
    p.rotation = -0.0625f;
    p.display = {150, 100};
    p.location = {0.3f, 0.6f};
    p.zoom = 2.5f;
    p.pan = {12.0f, -3.5f};
    return p;
  }

  // A whole container from our writer: the tag, the size and the payload.
  std::vector<uint8_t> Container(bool withPicture, const rr::PlacementRecord& p) {
    gCMemFile file;
    // A null callback leaves the picture record out; the context is passed either way.
    EXPECT_EQ(rr::WriteContainer(&file, rr::kPictureContainer, p,
                                 withPicture ? WritePictureOf : nullptr, picture_.get()),
              kStatusOk);
    return {file.GetData(), file.GetData() + file.GetSize()};
  }

  // Reads a container's payload as the painting's reader hands it over, with `after` bytes of
  // the painting's next records behind it.
  static gCStatus Read(const std::vector<uint8_t>& bytes, ReadPane* pane, uint64_t size = ~0ull,
                       const std::vector<uint8_t>& after = {}) {
    // The outer header stays in the file, so positions are the same as in a real one; a size other
    // than ~0 replaces the stated size and lets a test cut the container short.
    gCMemFile file;
    EXPECT_EQ(file.WriteBytes(bytes.data(), bytes.size()), kStatusOk);
    if (!after.empty()) {
      EXPECT_EQ(file.WriteBytes(after.data(), after.size()), kStatusOk);
    }
    // ReadContainer expects the stream at the first inner record, behind the 4-byte tag and the
    // 8-byte size.
    EXPECT_EQ(file.Seek(12), kStatusOk);
    uint64_t stated = 0;
    std::memcpy(&stated, bytes.data() + 4, 8);
    return rr::ReadContainer(&file, size == ~0ull ? stated : size, ReadIntoPane, pane);
  }

  std::unique_ptr<CImage> picture_;
};

// Little-endian fields as the records hold them.
void PutU64(std::vector<uint8_t>* b, size_t at, uint64_t v) {
  for (int i = 0; i < 8; ++i)
    (*b)[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}
std::vector<uint8_t> Record(uint32_t tag, const std::vector<uint8_t>& payload,
                            uint64_t statedSize = ~0ull) {
  std::vector<uint8_t> b(12);
  for (int i = 0; i < 4; ++i) b[static_cast<size_t>(i)] = static_cast<uint8_t>(tag >> (8 * i));
  // ~0 stands for the true payload size; any other value is written as it is, whatever the payload
  // holds.
  PutU64(&b, 4, statedSize == ~0ull ? payload.size() : statedSize);
  b.insert(b.end(), payload.begin(), payload.end());
  return b;
}
std::vector<uint8_t> Floats(std::initializer_list<float> values) {
  std::vector<uint8_t> b;
  for (float v : values) {
    uint32_t bits = 0;
    // Copies the bit pattern, so NaN and infinities reach the file unchanged.
    std::memcpy(&bits, &v, 4);
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(bits >> (8 * i)));
  }
  return b;
}
std::vector<uint8_t> Ints(std::initializer_list<int32_t> values) {
  std::vector<uint8_t> b;
  for (int32_t v : values)
    for (int i = 0; i < 4; ++i)
      b.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
  return b;
}
// The result is itself a record, so calls can be nested to build containers within containers.
std::vector<uint8_t> Wrap(uint32_t tag, const std::vector<std::vector<uint8_t>>& records) {
  std::vector<uint8_t> payload;
  for (const auto& r : records) payload.insert(payload.end(), r.begin(), r.end());
  return Record(tag, payload);
}

TEST_F(ReferenceRecordsTest, ARoundTripKeepsPictureTiltSizePlaceZoomAndPan) {
  const auto bytes = Container(true, Placement());
  ReadPane pane;
  ASSERT_EQ(Read(bytes, &pane), kStatusOk);
  // Compared exactly, not within a tolerance: the floats are stored as their bits and must come
  // back identical.
  EXPECT_EQ(pane.stored.rotation, -0.0625f);
  EXPECT_EQ(pane.stored.display, (IPoint{150, 100}));
  EXPECT_EQ(pane.stored.location, (FPoint{0.3f, 0.6f}));
  EXPECT_EQ(pane.stored.zoom, 2.5f);
  EXPECT_EQ(pane.stored.pan, (FPoint{12.0f, -3.5f}));
  // The id that was written comes back as savedId, apart from the pane's other placement values.
  EXPECT_EQ(pane.stored.savedId, 7u);
  ASSERT_NE(pane.picture, nullptr);
  ASSERT_EQ(pane.picture->GetWidth(), 30);
  ASSERT_EQ(pane.picture->GetHeight(), 20);
  CImNav a(pane.picture);
  CImNav b(picture_.get());
  for (int32_t y = 0; y < 20; ++y)
    for (int32_t x = 0; x < 30; ++x) ASSERT_EQ(a.Row(y)[x], b.Row(y)[x]) << x << "," << y;
  // The picture comes first, followed by the id and the placement records in this fixed order.
  const std::vector<uint32_t> order{rr::kPicture,  rr::kSavedId, rr::kRotation, rr::kDisplaySize,
                                    rr::kLocation, rr::kZoom,    rr::kPan};
  EXPECT_EQ(pane.tags, order);
}

TEST_F(ReferenceRecordsTest, TheZoomRecordIsSixteenBytes) {
  rr::PlacementRecord p = Placement();
  p.zoom = 1.0f;
  const auto bytes = Container(false, p);
  // Tag, then payload size 4, then 1.0f, whose bits 0x3F800000 are stored lowest byte first as 00
  // 00 80 3F.
  const uint8_t zoom[16] = {0x05, 0x35, 0x00, 0xFF, 0x04, 0,    0,    0,
                            0,    0,    0,    0,    0x00, 0x00, 0x80, 0x3F};
  // Without a picture: header, id (16), rotation (16), size (20), location (20), then the zoom.
  ASSERT_GE(bytes.size(), 12u + 72u + 16u);
  EXPECT_EQ(std::memcmp(bytes.data() + 12 + 72, zoom, 16), 0);
  uint64_t stated = 0;
  std::memcpy(&stated, bytes.data() + 4, 8);
  // The stated size counts the payload only, without the container's own 12-byte header.
  EXPECT_EQ(stated, bytes.size() - 12);
}

TEST_F(ReferenceRecordsTest, AContainerWithOnlyThePictureKeepsTheDefaults) {
  gCMemFile payload;
  ASSERT_EQ(rr::WritePictureRecord(&payload, picture_.get()), kStatusOk);
  // Built by hand because the real writer adds the placement records as well.
  const auto bytes =
      Record(rr::kPictureContainer, {payload.GetData(), payload.GetData() + payload.GetSize()});
  ReadPane pane;
  ASSERT_EQ(Read(bytes, &pane), kStatusOk);
  ASSERT_NE(pane.picture, nullptr);
  EXPECT_EQ(pane.stored.rotation, 0.0f);
  EXPECT_EQ(pane.stored.display, (IPoint{340, 340}));
  EXPECT_EQ(pane.stored.location, (FPoint{0.25f, 0.25f}));
  EXPECT_EQ(pane.stored.zoom, 1.0f);
  EXPECT_EQ(pane.stored.pan, (FPoint{}));
}

TEST_F(ReferenceRecordsTest, NestedContainersReadInPlaceAndOtherTagsAreSkipped) {
  const auto bytes =
      Wrap(rr::kPictureContainer, {Record(0xFF0035F0u, Ints({1, 2, 3})),
                                   Wrap(rr::kPictureContainer, {Record(rr::kZoom, Floats({4.0f}))}),
                                   Record(rr::kRotation, Floats({0.5f}))});
  ReadPane pane;
  // The unknown record is passed over by its size, the inner container's zoom lands in the same
  // pane, and the rotation behind both is still read.
  ASSERT_EQ(Read(bytes, &pane), kStatusOk);
  EXPECT_EQ(pane.stored.zoom, 4.0f);
  EXPECT_EQ(pane.stored.rotation, 0.5f);
  EXPECT_EQ(pane.picture, nullptr);
}

// Values no pane can show read as the defaults; a record that cannot be what it says is a
// damaged file.
TEST_F(ReferenceRecordsTest, DamagedAndUnshowableValues) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // One row is one record in a container of its own. Status 0 means reading succeeded even though
  // the value was replaced; 17 and 6 are failures. A bad half discards the whole pair: 10 x 500
  // becomes 340 x 340, not 340 x 500, and a NaN x also resets y. The sizes 10 x 500 and 11 x 11
  // show that a side of 10 is refused and one of 11 kept.
  struct Case {
    const char* name;
    std::vector<uint8_t> record;
    gCStatus status;
    IPoint display;
    float zoom;
    float rotation;
    FPoint location;
    FPoint pan;
  } cases[] = {
      {"10 x 500",
       Record(rr::kDisplaySize, Ints({10, 500})),
       0,
       {340, 340},
       1.0f,
       0.0f,
       {0.25f, 0.25f},
       {}},
      {"11 x 11",
       Record(rr::kDisplaySize, Ints({11, 11})),
       0,
       {11, 11},
       1.0f,
       0.0f,
       {0.25f, 0.25f},
       {}},
      {"32000 wide",
       Record(rr::kDisplaySize, Ints({32000, 40})),
       0,
       {32000, 40},
       1.0f,
       0.0f,
       {0.25f, 0.25f},
       {}},
      {"100000 square",
       Record(rr::kDisplaySize, Ints({100000, 100000})),
       0,
       {340, 340},
       1.0f,
       0.0f,
       {0.25f, 0.25f},
       {}},
      {"negative",
       Record(rr::kDisplaySize, Ints({-50, 200})),
       0,
       {340, 340},
       1.0f,
       0.0f,
       {0.25f, 0.25f},
       {}},
      {"zoom 0", Record(rr::kZoom, Floats({0.0f})), 0, {340, 340}, 1.0f, 0.0f, {0.25f, 0.25f}, {}},
      {"zoom 0.5",
       Record(rr::kZoom, Floats({0.5f})),
       0,
       {340, 340},
       1.0f,
       0.0f,
       {0.25f, 0.25f},
       {}},
      {"zoom nan", Record(rr::kZoom, Floats({nan})), 0, {340, 340}, 1.0f, 0.0f, {0.25f, 0.25f}, {}},
      {"zoom inf", Record(rr::kZoom, Floats({inf})), 0, {340, 340}, 1.0f, 0.0f, {0.25f, 0.25f}, {}},
      {"rotation inf",
       Record(rr::kRotation, Floats({inf})),
       0,
       {340, 340},
       1.0f,
       0.0f,
       {0.25f, 0.25f},
       {}},
      {"location nan",
       Record(rr::kLocation, Floats({nan, 0.5f})),
       0,
       {340, 340},
       1.0f,
       0.0f,
       {0.25f, 0.25f},
       {}},
      {"pan inf",
       Record(rr::kPan, Floats({1.0f, -inf})),
       0,
       {340, 340},
       1.0f,
       0.0f,
       {0.25f, 0.25f},
       {}},
      {"short zoom",
       Record(rr::kZoom, {0x00, 0x00}),
       17,
       {340, 340},
       1.0f,
       0.0f,
       {0.25f, 0.25f},
       {}},
      {"short size",
       Record(rr::kDisplaySize, Ints({200})),
       17,
       {340, 340},
       1.0f,
       0.0f,
       {0.25f, 0.25f},
       {}},
      {"size 0", Record(rr::kRotation, {}), 17, {340, 340}, 1.0f, 0.0f, {0.25f, 0.25f}, {}},
      {"no image",
       Record(rr::kPicture, Ints({1, 2, 3})),
       6,
       {340, 340},
       1.0f,
       0.0f,
       {0.25f, 0.25f},
       {}},
  };
  for (const Case& c : cases) {
    // A fresh pane for each row, so that no value carries over from the row before.
    ReadPane pane;
    EXPECT_EQ(Read(Wrap(rr::kPictureContainer, {c.record}), &pane), c.status) << c.name;
    EXPECT_EQ(pane.stored.display, c.display) << c.name;
    EXPECT_EQ(pane.stored.zoom, c.zoom) << c.name;
    EXPECT_EQ(pane.stored.rotation, c.rotation) << c.name;
    EXPECT_EQ(pane.stored.location, c.location) << c.name;
    EXPECT_EQ(pane.stored.pan, c.pan) << c.name;
    EXPECT_EQ(pane.picture, nullptr) << c.name;
  }
}

TEST_F(ReferenceRecordsTest, ARecordBeyondTheFileOrItsContainerStopsWith17) {
  // Announcing more bytes than the file holds.
  {
    auto bytes = Wrap(rr::kPictureContainer, {Record(rr::kZoom, Floats({2.0f}))});
    // Offset 12 + 4 is the size field of the first inner record: past the container's header and
    // past the record's own tag.
    PutU64(&bytes, 12 + 4, 1u << 20);
    ReadPane pane;
    EXPECT_EQ(Read(bytes, &pane), kStatusInvalidFile);
    EXPECT_EQ(pane.stored.zoom, 1.0f);
  }
  // A record that runs past its container into the painting's next record: its zoom must
  // not be read from the neighbour.
  {
    auto bytes = Wrap(rr::kPictureContainer, {Record(rr::kZoom, Floats({2.0f}))});
    // 20 bytes cover the record's own float, the neighbour's header and the neighbour's float. The
    // file really holds them all, so only a check against the container's end can refuse the
    // record.
    PutU64(&bytes, 12 + 4, 4 + 12 + 4);
    ReadPane pane;
    const auto next = Record(rr::kZoom, Floats({9.0f}));
    EXPECT_EQ(Read(bytes, &pane, ~0ull, next), kStatusInvalidFile);
  }
  // A container whose size ends inside a header.
  {
    const auto bytes = Wrap(rr::kPictureContainer, {Record(rr::kZoom, Floats({2.0f})),
                                                    Record(rr::kRotation, Floats({0.5f}))});
    ReadPane pane;
    // The zoom record takes 16 bytes, which leaves 6 of the next 12-byte header. The failure does
    // not undo what was read before it, so the zoom is 2 and the rotation still the default.
    EXPECT_EQ(Read(bytes, &pane, 16 + 6), kStatusInvalidFile);
    EXPECT_EQ(pane.stored.zoom, 2.0f);
    EXPECT_EQ(pane.stored.rotation, 0.0f);
  }
  // A short size that ends on a record boundary reads only what it holds.
  {
    const auto bytes = Wrap(rr::kPictureContainer, {Record(rr::kZoom, Floats({2.0f})),
                                                    Record(rr::kRotation, Floats({0.5f}))});
    ReadPane pane;
    // 16 bytes are exactly the zoom record, so the container ends cleanly and the rotation behind
    // it counts as outside.
    EXPECT_EQ(Read(bytes, &pane, 16), kStatusOk);
    EXPECT_EQ(pane.stored.rotation, 0.0f);
  }
}

TEST_F(ReferenceRecordsTest, TwoPanesKeepTheirIdsAsSavedIds) {
  rr::PlacementRecord first = Placement();
  rr::PlacementRecord second = Placement();
  first.id = 3;
  second.id = 11;
  gCMemFile file;
  ASSERT_EQ(rr::WriteContainer(&file, rr::kPictureContainer, first, WritePictureOf, picture_.get()),
            kStatusOk);
  // The first container ends where the writer left the stream. The second therefore starts at a
  // non-zero offset, and its stated size must still cover its own payload only.
  const int64_t split = file.Tell();
  ASSERT_EQ(
      rr::WriteContainer(&file, rr::kPictureContainer, second, WritePictureOf, picture_.get()),
      kStatusOk);
  const std::vector<uint8_t> all(file.GetData(), file.GetData() + file.GetSize());
  const std::vector<uint8_t> a(all.begin(), all.begin() + split);
  const std::vector<uint8_t> b(all.begin() + split, all.end());
  ReadPane pa, pb;
  // The second container follows directly behind the first, as in a painting with two panes;
  // reading past the end of the first would bring in the id 11.
  ASSERT_EQ(Read(a, &pa, ~0ull, b), kStatusOk);
  ASSERT_EQ(Read(b, &pb), kStatusOk);
  EXPECT_EQ(pa.stored.savedId, 3u);
  EXPECT_EQ(pb.stored.savedId, 11u);
}

}  // namespace
