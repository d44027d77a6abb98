/*
 * Checks how a layer's settings go to a stream and come back. The tests either write a layer and
 * look at the raw bytes, or build bytes by hand and pass them to ReadRecords. A record is a 4-byte
 * tag, an 8-byte size and a payload, with both numbers stored low byte first, so a payload starts
 * 12 bytes after its record does. A property container is a record whose payload is more records.
 * A memory stream that was just written has to be rewound before it is read.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <tuple>

#include "LayerTestSupport.h"
#include "engine/layers/base/CLayerBase.h"
#include "framework/core/ChunkHeader.h"
#include "support/RecordEdits.h"

namespace {

// n must not be negative, because the cast to size_t would turn it into an enormous count. The
// text is handed over as a null-terminated pointer, so c must not be zero either.
gCString Repeated(char16_t c, int64_t n) {
  std::u16string s(static_cast<size_t>(n), c);
  return gCString(s.c_str());
}

// The payload size stated by the container written first in the stream.
int64_t ContainerSize(const std::vector<uint8_t>& bytes) { return I64At(bytes, 4); }

// The second argument of WriteProperties picks the form: 1, used here, gives a payload size that
// does not depend on the name, and 0 gives one that grows with it. The lengths run up to 250,
// where longer names are cut.
TEST(LayerPropertyContainer, FixedFormHasOneSizeForAnyName) {
  for (bool file : {true, false}) {
    for (int64_t n : {0, 1, 3, 200, 250}) {
      LayerStream stream(file);
      CLayer layer;
      ASSERT_EQ(layer.SetName(Repeated(u'A', n)), kStatusOk);
      ASSERT_EQ(layer.WriteProperties(stream.Get(), 1), kStatusOk);
      const std::vector<uint8_t> bytes = stream.Bytes();
      // A file gets two bytes less than memory, so the kind of stream belongs to the expectation.
      // 690 is also 12, one record header, more than the 678 bytes (2 x 250 + 178) that a
      // 250-character name takes in the variable form.
      const int64_t expected = file ? 688 : 690;
      EXPECT_EQ(ContainerSize(bytes), expected) << n << " file " << file;
      // The size field does not count the container's own 12-byte header: 688 means 700 bytes in
      // the file, 690 means 702 in memory.
      EXPECT_EQ(static_cast<int64_t>(bytes.size()), expected + 12);
      EXPECT_EQ(U32At(bytes, 0), kLayerPaintContainerTag);
    }
  }
}

TEST(LayerPropertyContainer, VariableFormAndContainerTags) {
  // The type alone changes from case to case, so it is what picks the container tag. The payload
  // is the same under each tag, which is why one size and one record order serve the whole table.
  const struct {
    int32_t type;
    uint32_t tag;
  } cases[] = {{-1, kLayerPaintContainerTag},
               {1, kLayerGroupContainerTag},
               {3, kLayerGroupContainerTag},
               {4, kLayerTypedContainerTag},
               {5, kLayerTypedContainerTag}};
  for (const auto& c : cases) {
    gCMemFile memory;
    CLayerBase marker;
    marker.SetType(c.type);
    ASSERT_EQ(marker.SetName(gCString(u"Group")), kStatusOk);
    ASSERT_EQ(marker.WriteFile(&memory, 0, nullptr, nullptr), kStatusOk);
    const std::vector<uint8_t> bytes = BytesOf(memory);
    EXPECT_EQ(U32At(bytes, 0), c.tag) << c.type;
    // Five characters at two bytes each and a constant 178 give 188 bytes.
    EXPECT_EQ(ContainerSize(bytes), 2 * 5 + 176 + 2);
    // Inside: the name, then the ten numbers in their order, no padding.
    const std::vector<RecordSpan> inner = RecordsIn(bytes, 12, bytes.size());
    const uint32_t order[] = {kLayerNameTag,           kLayerBlendModeTag, kLayerBumpBlendTag,
                              kLayerVisibleTag,        kLayerOpacityTag,   kLayerTypeTag,
                              kLayerLockedTag,         kLayerAuxFlagTag,   kLayerPaintLockedTag,
                              kLayerPositionLockedTag, kLayerLockAllTag};
    // Has to stop the test on a mismatch, since the loop below indexes `order` by the number of
    // records found and would run past its end.
    ASSERT_EQ(inner.size(), std::size(order));
    for (size_t i = 0; i < inner.size(); ++i) EXPECT_EQ(inner[i].tag, order[i]);
  }
}

// Writing is not free of side effects: the cut happens on the layer itself, so its name is shorter
// afterwards. The payload is 2 x 250 + 178 = 678 bytes.
TEST(LayerPropertyContainer, LongNameIsCutTo250AndTheLayerRenamed) {
  CLayer layer;
  ASSERT_EQ(layer.SetName(Repeated(u'x', 300)), kStatusOk);
  gCMemFile memory;
  ASSERT_EQ(layer.WriteProperties(&memory, 0), kStatusOk);
  EXPECT_EQ(layer.GetName().GetLength(), 250);
  EXPECT_EQ(ContainerSize(BytesOf(memory)), 2 * 250 + 176 + 2);
  ASSERT_EQ(memory.Rewind(), kStatusOk);
  CLayer back;
  ASSERT_EQ(back.ReadRecords(&memory, memory.GetLength(), nullptr), kStatusOk);
  EXPECT_TRUE(back.GetName() == Repeated(u'x', 250));
}

TEST(LayerPropertyContainer, EverySettingRoundTrips) {
  CLayerBase marker;
  marker.SetType(kLayerGroupClosed);
  ASSERT_EQ(marker.SetName(gCString(u"Sky")), kStatusOk);
  // 0.375 is a sum of powers of two and so exact in a float, which lets the test compare it with
  // EXPECT_EQ.
  marker.SetOpacity(0.375f);
  marker.SetVisible(0);
  // 26 here and 2 below lie within the ranges the reader enforces, 0 to 27 and 0 to 2. A larger
  // number would come back as the limit and not as written.
  marker.SetBlendMode(26);
  marker.SetBumpBlend(2);
  marker.SetLocked(1);
  marker.SetAuxFlag(1);
  marker.SetPaintLocked(1);
  // Left at 0 between neighbours set to 1, so that two flags swapped in the stream would show.
  marker.SetPositionLocked(0);
  marker.SetLockAll(1);
  gCMemFile memory;
  ASSERT_EQ(marker.Write(&memory), kStatusOk);
  ASSERT_EQ(memory.Rewind(), kStatusOk);
  CLayerBase back;
  ASSERT_EQ(back.ReadRecords(&memory, memory.GetLength(), nullptr), kStatusOk);
  EXPECT_TRUE(back.GetName() == u"Sky");
  EXPECT_EQ(back.GetType(), kLayerGroupClosed);
  EXPECT_EQ(back.GetOpacity(), 0.375f);
  EXPECT_EQ(back.GetVisible(), 0u);
  EXPECT_EQ(back.GetBlendMode(), 26u);
  EXPECT_EQ(back.GetBumpBlend(), 2u);
  EXPECT_EQ(back.GetLocked(), 1u);
  EXPECT_EQ(back.GetAuxFlag(), 1u);
  EXPECT_EQ(back.GetPaintLocked(), 1u);
  EXPECT_EQ(back.GetPositionLocked(), 0u);
  EXPECT_EQ(back.GetLockAll(), 1u);
}

// One property record inside a paint container, read into a fresh layer of the given kind.
struct ReadCase {
  const char* what;
  uint32_t tag;
  std::vector<uint8_t> payload;
};

// A value out of range is corrected, not refused: the read still returns kStatusOk and the field
// ends at the nearer limit. Blend modes are held to 0 to 27, bump blends to 0 to 2 and opacity to
// 0 to 1, and a visible value of 7 becomes 1.
TEST(LayerPropertyRecords, ReadValuesAreHeldToTheirRanges) {
  const auto readOne = [](CLayerBase* layer, const ReadCase& c) {
    // Built from the inside out, because AppendRecord takes the size from a finished payload. A
    // 4-byte value makes a 16-byte record and, with the container around it, a stream of 28 bytes.
    std::vector<uint8_t> inner;
    AppendRecord(inner, c.tag, c.payload);
    std::vector<uint8_t> bytes;
    AppendRecord(bytes, kLayerPaintContainerTag, inner);
    BytesStream stream(bytes);
    return layer->ReadRecords(stream.Get(), static_cast<int64_t>(bytes.size()), nullptr);
  };
  // Each row states four fields, so a record that also changed a field other than its own fails.
  // Blend 40 ends at 27 and -3 at 0. A NaN must not reach the field: it would compare unequal to
  // the 1.0 expected here.
  const struct {
    ReadCase c;
    uint32_t blend, bump, visible;
    float opacity;
  } cases[] = {
      {{"blend 40", kLayerBlendModeTag, I32Payload(40)}, 27, 0, 1, 1.0f},
      {{"blend -3", kLayerBlendModeTag, I32Payload(-3)}, 0, 0, 1, 1.0f},
      {{"bump 7", kLayerBumpBlendTag, I32Payload(7)}, 0, 2, 1, 1.0f},
      {{"bump -1", kLayerBumpBlendTag, I32Payload(-1)}, 0, 0, 1, 1.0f},
      {{"opacity 1.5", kLayerOpacityTag, F32Payload(1.5f)}, 0, 0, 1, 1.0f},
      {{"opacity -0.2", kLayerOpacityTag, F32Payload(-0.2f)}, 0, 0, 1, 0.0f},
      {{"opacity NaN", kLayerOpacityTag, F32Payload(NAN)}, 0, 0, 1, 1.0f},
      {{"opacity 0.25", kLayerOpacityTag, F32Payload(0.25f)}, 0, 0, 1, 0.25f},
      {{"visible 7", kLayerVisibleTag, I32Payload(7)}, 0, 0, 1, 1.0f},
      {{"visible 0", kLayerVisibleTag, I32Payload(0)}, 0, 0, 0, 1.0f},
  };
  for (const auto& k : cases) {
    CLayer layer;
    layer.SetOpacity(1.0f);
    ASSERT_EQ(readOne(&layer, k.c), kStatusOk) << k.c.what;
    EXPECT_EQ(layer.GetBlendMode(), k.blend) << k.c.what;
    EXPECT_EQ(layer.GetBumpBlend(), k.bump) << k.c.what;
    EXPECT_EQ(layer.GetVisible(), k.visible) << k.c.what;
    EXPECT_EQ(layer.GetOpacity(), k.opacity) << k.c.what;
  }

  // A paint layer stays one whatever type a record claims; a marker takes a marker type.
  for (int32_t claimed : {5, 2, 0, -7}) {
    CLayer paint;
    ASSERT_EQ(readOne(&paint, {"type", kLayerTypeTag, I32Payload(claimed)}), kStatusOk);
    EXPECT_EQ(paint.GetType(), kLayerPaint) << claimed;
  }
  // One marker is read twice. 3 makes it a group end; 5 is not taken, so the type stays as it was
  // while the read still succeeds.
  CLayerBase marker;
  ASSERT_EQ(readOne(&marker, {"type", kLayerTypeTag, I32Payload(3)}), kStatusOk);
  EXPECT_EQ(marker.GetType(), kLayerGroupEnd);
  ASSERT_EQ(readOne(&marker, {"type", kLayerTypeTag, I32Payload(5)}), kStatusOk);
  EXPECT_EQ(marker.GetType(), kLayerGroupEnd);

  // A name record whose text ends in CR LF (and a stray tab) reads as the text alone.
  std::vector<uint8_t> name;
  // The low byte goes first, as in the stream. The loop does not visit the string's terminator, so
  // the reader has to find the end of the name from the record's size.
  for (char16_t c : std::u16string(u"Ink\t\r\n\r\n")) {
    name.push_back(static_cast<uint8_t>(c));
    name.push_back(static_cast<uint8_t>(c >> 8));
  }
  CLayer named;
  ASSERT_EQ(readOne(&named, {"name", kLayerNameTag, name}), kStatusOk);
  EXPECT_TRUE(named.GetName() == u"Ink");

  // Unknown tags and the padding record are passed over.
  CLayer other;
  EXPECT_EQ(readOne(&other, {"unknown", 0xFF00ABCD, I32Payload(1)}), kStatusOk);
  EXPECT_EQ(readOne(&other, {"padding", kLayerNamePaddingTag, std::vector<uint8_t>(40)}),
            kStatusOk);
  // A number record too short for its value is damage, not a read of what follows.
  EXPECT_EQ(readOne(&other, {"short", kLayerBlendModeTag, {1, 0}}), kStatusReadWrite);
}

// A size that cannot be true ends the read with kStatusInvalidFile, unlike a value that is merely
// out of range. The container's size is at byte 4; the name record, first inside it, starts at 12
// and has its size at 16.
TEST(LayerPropertyRecords, SizesPastTheStreamOrContainerEndReading) {
  CLayer source;
  ASSERT_EQ(source.SetName(gCString(u"Base")), kStatusOk);
  source.SetBlendMode(7);
  gCMemFile memory;
  ASSERT_EQ(source.WriteProperties(&memory, 0), kStatusOk);
  const std::vector<uint8_t> good = BytesOf(memory);

  // The container claims more than the whole stream.
  std::vector<uint8_t> huge = good;
  PutI64(huge, 4, static_cast<int64_t>(good.size()) * 4);
  // The name record claims past its container but within the stream: more bytes follow.
  std::vector<uint8_t> spill = good;
  // For "Base" the container holds 8 + 178 = 186 bytes, and 174 of them remain after the name
  // record's header, so claiming 186 is 12 too many. The 64 bytes added next make the stream long
  // enough (24 + 186 = 210 of 262), which leaves the container as the only bound that is broken.
  PutI64(spill, 16, ContainerSize(good));
  spill.insert(spill.end(), 64, 0);
  // A negative size.
  std::vector<uint8_t> negative = good;
  PutI64(negative, 16, -4);
  for (const auto* bytes : {&huge, &spill, &negative}) {
    BytesStream stream(*bytes);
    CLayer layer;
    EXPECT_EQ(layer.ReadRecords(stream.Get(), static_cast<int64_t>(bytes->size()), nullptr),
              kStatusInvalidFile);
  }
  // Reading stops at the given length: a record past it is never reached.
  std::vector<uint8_t> twice = good;
  twice.insert(twice.end(), good.begin(), good.end());
  PutI64(twice, good.size() + 4, 1 << 20);
  BytesStream stream(twice);
  CLayer layer;
  EXPECT_EQ(layer.ReadRecords(stream.Get(), static_cast<int64_t>(good.size()), nullptr), kStatusOk);
  EXPECT_EQ(layer.GetBlendMode(), 7u);
  // Past the length, the damaged second copy is reached and refused; the first stays read.
  ASSERT_EQ(stream.Get()->Rewind(), kStatusOk);
  CLayer again;
  EXPECT_EQ(again.ReadRecords(stream.Get(), static_cast<int64_t>(twice.size()), nullptr),
            kStatusInvalidFile);
  // Settings are stored as their records are read, so a failed read can leave a layer partly
  // changed. A caller who needs all or nothing has to read into a spare layer.
  EXPECT_EQ(again.GetBlendMode(), 7u);
  EXPECT_TRUE(again.GetName() == u"Base");
}

// Everything a property container sets, as one value to compare.
using HeldValues = std::tuple<std::string, float, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,
                              uint32_t, uint32_t, uint32_t>;
// The std::string copies the UTF-8 text, so the temporary made by ToUtf8 may go at the end of the
// statement. The type is not part of the value.
HeldValues Held(const CLayerBase& layer) {
  return {layer.GetName().ToUtf8().CStr(),
          layer.GetOpacity(),
          layer.GetVisible(),
          layer.GetBlendMode(),
          layer.GetBumpBlend(),
          layer.GetLocked(),
          layer.GetAuxFlag(),
          layer.GetPaintLocked(),
          layer.GetPositionLocked(),
          layer.GetLockAll()};
}

// Containers inside containers are read in one loop at any depth: the bound is the record
// sizes, each checked against the container around it.
TEST(LayerPropertyRecords, ContainersNestedToAnyDepthReadAsTheFlatOne) {
  CLayer source;
  ASSERT_EQ(source.SetName(gCString(u"Deep")), kStatusOk);
  // Opacity, visibility and both blends are set away from a fresh layer's values (1, 1, 0 and 0),
  // so a read that never reached the innermost container could not pass.
  source.SetOpacity(0.25f);
  source.SetVisible(0);
  source.SetBlendMode(11);
  source.SetBumpBlend(2);
  source.SetLocked(1);
  source.SetAuxFlag(1);
  source.SetPaintLocked(1);
  source.SetLockAll(1);
  gCMemFile memory;
  ASSERT_EQ(source.WriteProperties(&memory, 0), kStatusOk);
  const std::vector<uint8_t> flat = BytesOf(memory);
  CLayer fromFlat;
  {
    BytesStream stream(flat);
    ASSERT_EQ(fromFlat.ReadRecords(stream.Get(), static_cast<int64_t>(flat.size()), nullptr),
              kStatusOk);
  }
  // Settles that the flat bytes give back the source, so a mismatch further down can only come
  // from the nesting.
  ASSERT_EQ(Held(fromFlat), Held(source));
  const struct {
    int32_t depth;
    bool padded;  // no two containers end together: every end is remembered
  } cases[] = {{1, false}, {16, false}, {17, false}, {17, true}, {20000, false}, {20000, true}};
  for (const auto& c : cases) {
    const std::vector<uint8_t> nested =
        testsupport::NestRecord(flat, c.depth, c.padded ? kLayerNamePaddingTag : 0);
    BytesStream stream(nested);
    CLayer read;
    EXPECT_EQ(read.ReadRecords(stream.Get(), static_cast<int64_t>(nested.size()), nullptr),
              kStatusOk)
        << c.depth << " padded " << c.padded;
    EXPECT_EQ(Held(read), Held(fromFlat)) << c.depth << " padded " << c.padded;
  }
  // Deep inside, a container that claims one byte more than the one around it leaves: refused.
  std::vector<uint8_t> damaged = testsupport::NestRecord(flat, 20000, kLayerNamePaddingTag);
  // Each level puts one 12-byte header in front, so the original container begins at byte 240000
  // and its size field 4 bytes later.
  const size_t innermost = 20000 * 12;
  // The padding leaves 12 bytes, one empty record, between this container's end and that of the
  // one around it. 13 more therefore overruns by a single byte.
  PutI64(damaged, innermost + 4, I64At(damaged, innermost + 4) + 13);
  BytesStream stream(damaged);
  CLayer read;
  EXPECT_EQ(read.ReadRecords(stream.Get(), static_cast<int64_t>(damaged.size()), nullptr),
            kStatusInvalidFile);
}

// CopyFrom requires both layers to have the same type. It takes opacity, blend mode, locks and
// size, while the name and the unique id stay the layer's own.
TEST(LayerBase, CopyFromTakesSettingsButNotTheName) {
  CLayerBase a, b;
  a.SetType(kLayerGroupOpen);
  b.SetType(kLayerGroupOpen);
  ASSERT_EQ(a.SetName(gCString(u"Mine")), kStatusOk);
  b.SetOpacity(0.5f);
  b.SetBlendMode(9);
  b.SetLockAll(1);
  ASSERT_EQ(b.SetSize(30, 20), kStatusOk);
  ASSERT_EQ(a.CopyFrom(&b), kStatusOk);
  EXPECT_EQ(a.GetOpacity(), 0.5f);
  EXPECT_EQ(a.GetBlendMode(), 9u);
  EXPECT_EQ(a.GetLockAll(), 1u);
  EXPECT_EQ(a.GetWidth(), 30);
  EXPECT_TRUE(a.GetName() == u"Mine");
  CLayerBase c;
  // A group end cannot copy from a group start. The refusal comes before anything is taken, which
  // the opacity of 1.0 shows: b has 0.5.
  c.SetType(kLayerGroupEnd);
  EXPECT_EQ(c.CopyFrom(&b), kStatusBadParameter);
  EXPECT_EQ(c.GetOpacity(), 1.0f);
  EXPECT_NE(a.GetUniqueId(), b.GetUniqueId());
  // c was constructed after b and has the larger id, so ids rise in order of creation.
  EXPECT_GT(c.GetUniqueId(), b.GetUniqueId());
  EXPECT_EQ(a.BeginTransformAt({1, 1}), kStatusHandled);
}

}  // namespace
