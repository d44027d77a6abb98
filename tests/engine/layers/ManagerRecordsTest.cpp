/*
 * Checks how the layer manager stores its paper and canvas image settings as tagged records, and
 * how it reads them back from good, damaged and out of range data. Tests either write a manager
 * and read the bytes into a second one, or build the bytes by hand from payload helpers and wrap
 * them in a container. A record is a 4 byte tag, an 8 byte size that does not count these 12
 * bytes, and the payload. Canvas image records are also read and written directly, without a
 * manager around them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "ManagerTestSupport.h"
#include "engine/layers/base/LayerReadContext.h"
#include "engine/layers/project/PaperSettings.h"
#include "framework/core/ChunkHeader.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/image/codecs/ImageChunk.h"

namespace {

constexpr float kNaNValue = std::numeric_limits<float>::quiet_NaN();

// Gives x and then y as two consecutive floats, 8 bytes in all, which is the payload of an offset
// record.
std::vector<uint8_t> FPointPayload(float x, float y) {
  std::vector<uint8_t> p = F32Payload(x);
  const std::vector<uint8_t> second = F32Payload(y);
  p.insert(p.end(), second.begin(), second.end());
  return p;
}

// A container of the manager's tag around the given sub-records.
std::vector<uint8_t> Container(const std::vector<uint8_t>& subRecords) {
  std::vector<uint8_t> out;
  AppendRecord(out, kManagerRecordTag, subRecords);
  return out;
}

// Returns a complete image record with its own tag and size, so it can go straight into a
// container's contents. The pattern wraps at 256 through the cast, which matters for larger sizes
// such as 512.
std::vector<uint8_t> EncodedGrain(int32_t w, int32_t h) {
  CImage8 grain(w, h);
  CImNav8 nav(&grain);
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) nav.Row(y)[x] = static_cast<uint8_t>(x * 7 + y * 13);
  }
  // The navigator lets go of the pixels before the image is encoded.
  nav.Release();
  gCMemFile file;
  EXPECT_EQ(WriteChunkImage(&file, kManagerPaperImageTag, &grain, gCString(u"PNG")), 0u);
  return BytesOf(file);
}

TEST(ManagerRecords, WriteReadWriteGivesTheSameBytesAndValues) {
  FakeCanvasView canvas(40, 30);
  CLayerManager m;
  m.SetCanvas(&canvas);
  const std::vector<uint8_t> grain = EncodedGrain(6, 4);
  {
    BytesStream in(grain);
    // A paper image record on its own has a valid header but not the container's tag, so the read
    // is refused.
    ASSERT_EQ(m.Read(in.Get()), kStatusReadWrite) << "not a container";
  }
  PaperSettings paper;
  CImage8 image(6, 4);
  paper.grainImage = &image;
  paper.colour = 0x7F112233u;
  // Opacity is set as a byte but comes back as a fraction: 51 / 255 is the 0.2 expected below.
  paper.opacity = 51;
  paper.shine = 0.4f;
  paper.reflect = 0.3f;
  paper.depth = 0.9f;
  paper.scale = 0.75f;
  paper.name = gCString(u"Rough");
  CImage picture(3, 2);
  CanvasImageRecord canvasImage{&picture, 0.25f, 5.0f, -6.0f, 0.5f};
  paper.canvasImage = &canvasImage;
  ASSERT_EQ(m.AccessPaperSettings(&paper, 1), 0u);
  m.SetPaperOffset({12.5f, -3.0f});
  LayerStream first(false);
  ASSERT_EQ(m.Write(first.Get()), 0u);
  const std::vector<uint8_t> bytes = first.Bytes();
  ASSERT_EQ(U32At(bytes, 0), kManagerRecordTag);
  // The size field counts what follows the 12 bytes of tag and size.
  EXPECT_EQ(I64At(bytes, 4), static_cast<int64_t>(bytes.size() - 12));
  std::vector<uint32_t> tags;
  for (const RecordSpan& r : RecordsIn(bytes, 12, bytes.size())) tags.push_back(r.tag);
  // The order of the records is part of the format checked here, with the paper name last. The
  // number 3E09 is left out by the writer, though a record with that tag is passed over when read.
  EXPECT_EQ(tags, (std::vector<uint32_t>{0xFF003E01, 0xFF003E02, 0xFF003E03, 0xFF003E04, 0xFF003E05,
                                         0xFF003E06, 0xFF003E07, 0xFF003E08, 0xFF004400, 0xFF003E0A,
                                         0xFF003E0B}));

  CLayerManager back;
  back.SetCanvas(&canvas);
  BytesStream in(bytes);
  ASSERT_EQ(back.Read(in.Get()), 0u);
  // The read must stop exactly at the container's end, so that whatever follows in a stream can be
  // read next.
  EXPECT_EQ(in.Get()->Tell(), static_cast<int64_t>(bytes.size()));
  EXPECT_EQ(back.GetPaperColour(), 0x7F112233u) << "alpha as stored";
  EXPECT_FLOAT_EQ(back.GetPaperOpacity(), 0.2f);
  EXPECT_FLOAT_EQ(back.GetPaperShine(), 0.4f);
  EXPECT_FLOAT_EQ(back.GetPaperReflect(), 0.3f);
  EXPECT_FLOAT_EQ(back.GetPaperDepth(), 0.9f);
  EXPECT_NEAR(back.GetPaperScale(), 0.75f, 1e-6f);
  EXPECT_TRUE(back.GetPaperName() == u"Rough");
  EXPECT_EQ(back.GetPaperOffset().x, 12.5f);
  EXPECT_EQ(back.GetOffsetRead(), 1u);
  ASSERT_NE(back.GetPaperImage(), nullptr);
  EXPECT_EQ(back.GetPaperImage()->GetWidth(), 6);
  ASSERT_NE(back.GetCanvasImage().image, nullptr);
  EXPECT_EQ(back.GetCanvasImage().image->GetWidth(), 3);
  EXPECT_FLOAT_EQ(back.GetCanvasImage().offsetY, -6.0f);
  EXPECT_EQ(back.GetReducedCanvasImage(), nullptr) << "factor 0.625 keeps no reduced copy";
  LayerStream second(false);
  ASSERT_EQ(back.Write(second.Get()), 0u);
  // Comparing the bytes of a second write also catches values that the checks above do not look at
  // one by one.
  EXPECT_EQ(second.Bytes(), bytes);
}

// The paper name is the container's last record, so a memory stream's container is a file
// stream's with one NUL unit more at the end, counted in both sizes; either reads back the name.
TEST(ManagerRecords, PaperNameEndsAsTheStreamKindWritesIt) {
  FakeCanvasView canvas(40, 30);
  // Line ends and blanks around a name are not kept.
  const struct {
    const char16_t* name;
    const char16_t* readBack;
  } cases[] = {{u"Rough", u"Rough"}, {u"", u""}, {u"Lines\r\n", u"Lines"}};
  for (const auto& c : cases) {
    CLayerManager m;
    m.SetCanvas(&canvas);
    PaperSettings paper;
    paper.name = gCString(c.name);
    ASSERT_EQ(m.AccessPaperSettings(&paper, 1), 0u);
    const std::u16string units(c.name);
    std::vector<uint8_t> forms[2];
    // The file form is stored at index 0 and the memory form at index 1, for the comparison after
    // the loop.
    for (bool file : {true, false}) {
      LayerStream stream(file);
      ASSERT_EQ(m.Write(stream.Get()), 0u);
      std::vector<uint8_t>& bytes = forms[file ? 0 : 1];
      bytes = stream.Bytes();
      ASSERT_GT(bytes.size(), 12u);
      EXPECT_EQ(I64At(bytes, 4), static_cast<int64_t>(bytes.size() - 12));
      const std::vector<RecordSpan> inner = RecordsIn(bytes, 12, bytes.size());
      ASSERT_FALSE(inner.empty());
      const RecordSpan& last = inner.back();
      EXPECT_EQ(last.tag, kManagerPaperNameTag);
      // Two units for the line end, plus one for the NUL in a memory stream, at two bytes each.
      // Rough has 5 units, which makes 14 bytes in a file and 16 in memory.
      const int64_t expected = static_cast<int64_t>(units.size() + (file ? 2 : 3)) * 2;
      EXPECT_EQ(last.size, expected) << "file " << file;
      ASSERT_EQ(last.payload + static_cast<size_t>(last.size), bytes.size());
      std::u16string text(static_cast<size_t>(last.size / 2), u'?');
      std::memcpy(text.data(), &bytes[last.payload], static_cast<size_t>(last.size));
      // The length of 3 is given explicitly because the string would otherwise end at its NUL.
      EXPECT_TRUE(text == units + (file ? std::u16string(u"\r\n") : std::u16string(u"\r\n\0", 3)))
          << "file " << file;
      CLayerManager back;
      back.SetCanvas(&canvas);
      BytesStream in(bytes);
      ASSERT_EQ(back.Read(in.Get()), 0u);
      EXPECT_TRUE(back.GetPaperName() == c.readBack) << "file " << file;
    }
    // Builds the memory form from the file form: two zero bytes at the end, and 2 more in both the
    // container's size and the name record's size. That is enough only because the name record is
    // the last one.
    std::vector<uint8_t> grown = forms[0];
    grown.push_back(0);
    grown.push_back(0);
    PutI64(grown, 4, I64At(grown, 4) + 2);
    // The size field is the 8 bytes directly before the payload.
    const size_t nameSize = RecordsIn(forms[0], 12, forms[0].size()).back().payload - 8;
    PutI64(grown, nameSize, I64At(grown, nameSize) + 2);
    EXPECT_EQ(grown, forms[1]);
  }
}

TEST(ManagerRecords, WithoutAnOffsetRecordThePaperIsCentredOnTheCanvas) {
  FakeCanvasView canvas(800, 600);
  CLayerManager m;
  m.SetCanvas(&canvas);
  std::vector<uint8_t> sub = EncodedGrain(512, 512);
  AppendRecord(sub, kManagerPaperColourTag, I32Payload(0x10203040));
  BytesStream in(Container(sub));
  ASSERT_EQ(m.Read(in.Get()), 0u);
  // Half the difference between paper and canvas is (512 - 800) / 2 = -144, and one paper width
  // added gives 368. Downwards (512 - 600) / 2 = -44 gives 468 in the same way.
  EXPECT_EQ(m.GetPaperOffset().x, 368.0f);
  EXPECT_EQ(m.GetPaperOffset().y, 468.0f);
  EXPECT_EQ(m.GetOffsetRead(), 0u);
  // No paper image: the offset stays at (0, 0).
  CLayerManager none;
  none.SetCanvas(&canvas);
  std::vector<uint8_t> colourOnly;
  AppendRecord(colourOnly, kManagerPaperColourTag, I32Payload(1));
  // The manager takes nothing from this record or the next, yet the read succeeds: tags it does
  // not use are passed over by their size.
  AppendRecord(colourOnly, 0xFF003E09, I32Payload(7));
  AppendRecord(colourOnly, 0xFF0033AA, I32Payload(7));
  BytesStream plain(Container(colourOnly));
  ASSERT_EQ(none.Read(plain.Get()), 0u);
  EXPECT_EQ(none.GetPaperOffset().x, 0.0f);
  EXPECT_EQ(none.GetPaperColour(), 1u);
}

TEST(ManagerRecords, SliderAndOffsetAreTakenAtTheLoadScale) {
  struct Case {
    float loadScale;
    float slider;
    float offsetX;
  };
  // The load scale multiplies the factor behind the slider, not the slider itself. Slider 0.5
  // stands for factor 1; doubled to 2 it becomes the root of 0.5, since 4 x 0.5 = 2, and a quarter
  // falls to the slider's low end at 0. Offsets are simply multiplied, so 10 becomes 20 or 2.5.
  const Case cases[] = {{2.0f, std::sqrt(0.5f), 20.0f}, {0.25f, 0.0f, 2.5f}, {1.0f, 0.5f, 10.0f}};
  for (const Case& c : cases) {
    std::vector<uint8_t> sub;
    AppendRecord(sub, kManagerPaperScaleTag, F32Payload(0.5f));
    AppendRecord(sub, kManagerPaperOffsetTag, FPointPayload(10.0f, 4.0f));
    CLayerManager m;
    LayerReadContext context;
    context.loadScale = c.loadScale;
    BytesStream in(Container(sub));
    ASSERT_EQ(m.Read(in.Get(), &context), 0u);
    EXPECT_NEAR(m.GetPaperScale(), c.slider, 1e-6f) << c.loadScale;
    EXPECT_FLOAT_EQ(m.GetPaperOffset().x, c.offsetX);
  }
}

TEST(ManagerRecords, DamagedSizesEndTheReadAtOnce) {
  struct Case {
    const char* what;
    int64_t containerSize;
    int64_t subSize;
    float shine;  // what the first sub-record left
  };
  const Case cases[] = {{"container of 19", 19, 4, 0.2f},
                        {"negative sub-record", -1, -12, 0.7f},
                        {"sub-record past the container", -1, 40, 0.7f},
                        {"container past the stream", 500, 4, 0.2f}};
  for (const Case& c : cases) {
    std::vector<uint8_t> sub;
    AppendRecord(sub, kManagerPaperShineTag, F32Payload(0.7f));
    AppendRecord(sub, kManagerPaperDepthTag, F32Payload(0.8f));
    PutI64(sub, 12 + 4, c.subSize);
    std::vector<uint8_t> bytes = Container(sub);
    // A negative value in the table means that the container keeps its true size.
    if (c.containerSize >= 0) PutI64(bytes, 4, c.containerSize);
    bytes.resize(bytes.size() + 8, 0xEE);  // what follows the container
    CLayerManager m;
    BytesStream in(bytes);
    EXPECT_EQ(m.Read(in.Get()), kStatusReadWrite) << c.what;
    // A bad container size is found before any record is applied, so shine keeps its default of
    // 0.2. In the other cases the first record has already been taken and its 0.7 stays, even
    // though the read fails.
    EXPECT_FLOAT_EQ(m.GetPaperShine(), c.shine) << c.what;
    // After a bad record the stream stands at the container's end, just before the 8 extra bytes.
    // After a bad container size it stays right behind the 12 byte header.
    EXPECT_EQ(in.Get()->Tell(), c.shine == 0.7f ? static_cast<int64_t>(bytes.size() - 8) : 12)
        << c.what;
    // The second record is applied in none of the cases, so depth keeps its default.
    EXPECT_FLOAT_EQ(m.GetPaperDepth(), 0.5f) << c.what;
  }
}

TEST(ManagerRecords, NaNAndOutOfRangeValuesFromAFileReadAsDefaults) {
  std::vector<uint8_t> sub;
  AppendRecord(sub, kManagerPaperShineTag, F32Payload(kNaNValue));
  AppendRecord(sub, kManagerPaperReflectTag, F32Payload(1e30f));
  AppendRecord(sub, kManagerPaperOpacityTag, F32Payload(-3.0f));
  AppendRecord(sub, kManagerPaperDepthTag, F32Payload(kNaNValue));
  AppendRecord(sub, kManagerPaperScaleTag, F32Payload(kNaNValue));
  AppendRecord(sub, kManagerPaperOffsetTag, FPointPayload(kNaNValue, 1e38f));
  std::vector<uint8_t> name;
  for (char16_t ch : std::u16string(u"\t Hot press \r\n")) {
    // Writes each character as two bytes, low byte first. The high byte can be a plain 0 because
    // the name holds only ASCII characters.
    name.push_back(static_cast<uint8_t>(ch));
    name.push_back(0);
  }
  AppendRecord(sub, kManagerPaperNameTag, name);
  CLayerManager m;
  LayerReadContext context;
  // Large enough to push the offset of 1e38 past the largest float, so the overflow happens in the
  // scaling and not in the stored value.
  context.loadScale = 10.0f;
  BytesStream in(Container(sub));
  ASSERT_EQ(m.Read(in.Get(), &context), 0u);
  // Values that are no number give the field's default, here 0.2, while numbers out of range are
  // held at the nearest limit: 1e30 becomes 1 and -3 becomes 0.
  EXPECT_FLOAT_EQ(m.GetPaperShine(), 0.2f);
  EXPECT_FLOAT_EQ(m.GetPaperReflect(), 1.0f);
  EXPECT_FLOAT_EQ(m.GetPaperOpacity(), 0.0f);
  EXPECT_FLOAT_EQ(m.GetPaperDepth(), 0.5f);
  EXPECT_FLOAT_EQ(m.GetPaperScale(), 0.5f);
  EXPECT_FLOAT_EQ(m.GetPaperOffset().x, 0.0f);
  EXPECT_FLOAT_EQ(m.GetPaperOffset().y, 0.0f) << "1e38 x 10 is no position";
  // Blanks, tabs and line ends are removed at both ends, but the blank between the words stays.
  EXPECT_TRUE(m.GetPaperName() == u"Hot press");
}

TEST(CanvasImageRecords, FiftyTwoBytesWithoutTheImageAndTheReaderBounds) {
  CImage picture(2, 2);
  CanvasImageRecord record{&picture, 0.0f, 1.5f, 2.5f, 0.75f};
  gCMemFile file;
  // The last argument 0 leaves the image out. The writer puts down the size and the fields but not
  // the container's tag.
  ASSERT_EQ(WriteCanvasImageRecord(record, &file, 0), 0u);
  std::vector<uint8_t> bytes = BytesOf(file);
  // 8 bytes of size, then the slider with 12 + 4, the offset with 12 + 8 and the opacity with 12 +
  // 4, which makes 52.
  ASSERT_EQ(bytes.size(), 60u);
  EXPECT_EQ(I64At(bytes, 0), 52);
  // Read into a record that holds an image of its own: afterwards it has none.
  CanvasImageRecord back{new CImage(1, 1), 0.5f, 0.0f, 0.0f, 1.0f};
  {
    // The reader starts behind the size field, because it is given the size as an argument.
    BytesStream in(std::vector<uint8_t>(bytes.begin() + 8, bytes.end()));
    ASSERT_EQ(ReadCanvasImageRecord(&back, in.Get(), 52, 1.0f), 0u);
  }
  EXPECT_EQ(back.image, nullptr);
  EXPECT_NEAR(back.scaleSlider, 0.01f, 1e-4f) << "a stored 0 reads as 0.01";
  EXPECT_FLOAT_EQ(back.offsetX, 1.5f);
  EXPECT_FLOAT_EQ(back.opacity, 0.75f);
  // A container of 19 bytes drops only the old image.
  back.image = new CImage(1, 1);
  {
    BytesStream in(std::vector<uint8_t>(bytes.begin() + 8, bytes.end()));
    // The old image is dropped before the size is refused, but the other fields keep what the
    // earlier read left, as the offset shows.
    EXPECT_EQ(ReadCanvasImageRecord(&back, in.Get(), 19, 1.0f), kStatusReadWrite);
  }
  EXPECT_EQ(back.image, nullptr);
  EXPECT_FLOAT_EQ(back.offsetX, 1.5f);
  // A field of size -12 is refused at once, the stream left at the container's end.
  PutI64(bytes, 8 + 4, -12);
  {
    BytesStream in(std::vector<uint8_t>(bytes.begin() + 8, bytes.end()));
    EXPECT_EQ(ReadCanvasImageRecord(&back, in.Get(), 52, 1.0f), kStatusReadWrite);
    EXPECT_EQ(in.Get()->Tell(), 52);
  }
}

TEST(CanvasImageRecords, FieldsAreClampedScaledOrDefaulted) {
  struct Case {
    float slider, x, opacity, loadScale;
    float wantSlider, wantX, wantOpacity;
  };
  // Slider 0.25 is factor 0.625, and halved to 0.3125 it falls to slider 0. A slider of 1e30 is
  // held at 10 before the load scale is applied. Opacity is held between 0 and 1 and is 1 when it
  // is no number. An offset that is no number, or that overflows when scaled as 1e38 x 10 does,
  // becomes 0.
  const Case cases[] = {
      {0.5f, 3.0f, 2.0f, 2.0f, std::sqrt(0.5f), 6.0f, 1.0f},
      {0.25f, 3.0f, -1.0f, 0.5f, 0.0f, 1.5f, 0.0f},
      {kNaNValue, kNaNValue, kNaNValue, 1.0f, 0.5f, 0.0f, 1.0f},
      {1e30f, 1e38f, 0.5f, 10.0f, ScaleToSlider(SliderToScale(10.0f) * 10.0f), 0.0f, 0.5f},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> fields;
    AppendRecord(fields, kCanvasImageFieldSlider, F32Payload(c.slider));
    AppendRecord(fields, kCanvasImageFieldOffset, FPointPayload(c.x, 0.0f));
    AppendRecord(fields, kCanvasImageFieldOpacity, F32Payload(c.opacity));
    CanvasImageRecord r;
    BytesStream in(fields);
    ASSERT_EQ(ReadCanvasImageRecord(&r, in.Get(), static_cast<int64_t>(fields.size()), c.loadScale),
              0u);
    EXPECT_NEAR(r.scaleSlider, c.wantSlider, 1e-5f) << c.slider;
    EXPECT_FLOAT_EQ(r.offsetX, c.wantX);
    EXPECT_FLOAT_EQ(r.opacity, c.wantOpacity);
  }
  // The conversion is not linear: 0.25 gives 0.625, but 0.75 gives 4 x 0.75 x 0.75 = 2.25. A
  // default record stands for factor 1.
  EXPECT_FLOAT_EQ(SliderToScale(0.25f), 0.625f);
  EXPECT_FLOAT_EQ(SliderToScale(0.75f), 2.25f);
  EXPECT_FLOAT_EQ(SliderToScaleOfRecord(CanvasImageRecord{}), 1.0f);
}

TEST(CanvasImageRecords, ANestedContainerIsReadAsItsFields) {
  CImage picture(3, 3);
  CanvasImageRecord record{&picture, 0.75f, 7.0f, 8.0f, 0.25f};
  gCMemFile inner;
  ASSERT_EQ(WriteCanvasImageRecord(record, &inner, 1), 0u);
  const std::vector<uint8_t> innerBytes = BytesOf(inner);
  // An outer container whose only field is the nested container's tag and size.
  std::vector<uint8_t> outer;
  // The writer leaves the tag to its caller, so it is added here before the inner size and fields.
  AppendU32(outer, kCanvasImageContainerTag);
  outer.insert(outer.end(), innerBytes.begin(), innerBytes.end());
  CanvasImageRecord r;
  BytesStream in(outer);
  ASSERT_EQ(ReadCanvasImageRecord(&r, in.Get(), static_cast<int64_t>(outer.size()), 1.0f), 0u);
  ASSERT_NE(r.image, nullptr);
  EXPECT_EQ(r.image->GetWidth(), 3);
  EXPECT_FLOAT_EQ(r.offsetY, 8.0f);
  EXPECT_NEAR(r.scaleSlider, 0.75f, 1e-6f);
  // The image was created by the read and belongs to this record, so it is released here. The
  // record that was written points at a local image and must not be dropped this way.
  DropCanvasImage(&r);
}

}  // namespace
