// The tracing settings' record, its damage table, the refused values, and the mapping of every
// mode against a double-precision model.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "engine/backbone/detail/TracingMapping.h"
#include "engine/backbone/tracing/CTracingImageDef.h"
#include "framework/core/ChunkHeader.h"
#include "framework/core/gCMemFile.h"

namespace trace60test {
namespace {

using Bytes = std::vector<uint8_t>;

// Each field whose default the first test checks gets a different value here, so one lost in Write
// or Read cannot pass by keeping its default. The offset mixes a negative number with 40000, which
// is past the signed 16-bit range, and the path holds a letter outside ASCII.
CTracingImageDef Sample() {
  CTracingImageDef def;
  def.visible = 1;
  def.autoTrace = 0;
  def.scaleMode = 4;
  def.opacity = 0.75f;
  def.value4 = -3.5f;
  def.scale = 2.25f;
  def.offset = {-17, 40000};
  def.path = gCString(u"/pictures/m\u00e9r.png");
  return def;
}

// Floats are compared exactly, because the record must bring back the very same value. EXPECT
// rather than ASSERT lets one run report every field that differs.
void ExpectSame(const CTracingImageDef& a, const CTracingImageDef& b) {
  EXPECT_EQ(a.visible, b.visible);
  EXPECT_EQ(a.autoTrace, b.autoTrace);
  EXPECT_EQ(a.scaleMode, b.scaleMode);
  EXPECT_EQ(a.opacity, b.opacity);
  EXPECT_EQ(a.value4, b.value4);
  EXPECT_EQ(a.scale, b.scale);
  EXPECT_EQ(a.offset.x, b.offset.x);
  EXPECT_EQ(a.offset.y, b.offset.y);
  EXPECT_TRUE(a.path == b.path);
}

// Little-endian record bytes made by hand, for what our writer never puts down.
struct RecordBytes {
  // The methods append here and return *this as an lvalue, so `.bytes` at the end of a chain is
  // copied out before the temporary RecordBytes dies.
  Bytes bytes;
  RecordBytes& U32(uint32_t v) {
    // Shifting puts the low byte first whatever the host's byte order: 400 becomes 0x90, 0x01, 0,
    // 0.
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return *this;
  }
  RecordBytes& I64(int64_t v) {
    // The sign is dropped before shifting, so -4 goes out as 0xFC followed by seven 0xFF bytes,
    // its two's complement form.
    const auto u = static_cast<uint64_t>(v);
    for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<uint8_t>(u >> (8 * i)));
    return *this;
  }
  RecordBytes& F32(float v) {
    uint32_t u = 0;
    // Copying the bits instead of converting the value lets NaN and the infinities reach the
    // reader unchanged.
    std::memcpy(&u, &v, 4);
    return U32(u);
  }
  RecordBytes& Raw(std::initializer_list<uint8_t> more) {
    bytes.insert(bytes.end(), more);
    return *this;
  }
  // One whole record of 16 bytes: a 4-byte tag, an 8-byte payload size and the 4-byte value. Cases
  // that need a wrong size build the header from U32 and I64 instead.
  RecordBytes& Int(uint32_t tag, int32_t v) {
    return U32(tag).I64(4).U32(static_cast<uint32_t>(v));
  }
  RecordBytes& Float(uint32_t tag, float v) { return U32(tag).I64(4).F32(v); }
};

gCStatus ReadBytes(const Bytes& bytes, CTracingImageDef* def) {
  gCMemFile stream;
  // An empty vector may give a null data pointer, so the empty case leaves the stream unwritten.
  if (!bytes.empty()) {
    EXPECT_EQ(stream.WriteBytes(bytes.data(), bytes.size()), kStatusOk);
  }
  // Read starts at the current position, which after the write is the end of the bytes.
  EXPECT_EQ(stream.Rewind(), kStatusOk);
  return def->Read(&stream);
}

TEST(TracingDef, DefaultsAndTheRecordRoundTrip) {
  const CTracingImageDef fresh;
  EXPECT_EQ(fresh.visible, 0);
  EXPECT_EQ(fresh.autoTrace, 1);
  EXPECT_EQ(fresh.scaleMode, 1);
  EXPECT_EQ(fresh.opacity, 0.4f);
  EXPECT_EQ(fresh.value4, 0.0f);
  EXPECT_EQ(fresh.scale, 0.5f);
  EXPECT_TRUE(fresh.path.IsEmpty());

  const CTracingImageDef def = Sample();
  gCMemFile stream;
  ASSERT_EQ(def.Write(&stream), kStatusOk);
  // Eight records in tag order, the seven fixed ones 12 + 4 or 12 + 8 bytes.
  const unsigned char* data = stream.GetData();
  // Only the low byte of each little-endian tag or size is looked at, which is enough because the
  // values are small.
  EXPECT_EQ(data[0], 0u);
  EXPECT_EQ(data[12 + 4], 1u);
  // Six 16-byte records come first, so the offset's tag is at byte 96 and its size at 100. Its 12
  // header bytes and 8 payload bytes put the path's tag at 96 + 20 = 116.
  EXPECT_EQ(data[6 * 16], tracingdef::kOffset);
  EXPECT_EQ(data[6 * 16 + 4], 8u);
  EXPECT_EQ(data[6 * 16 + 20], tracingdef::kPath);
  ASSERT_EQ(stream.Rewind(), kStatusOk);
  CTracingImageDef back;
  EXPECT_EQ(back.Read(&stream), kStatusHandled) << "the record ends at the end of the stream";
  ExpectSame(back, def);
  EXPECT_EQ(def.Write(nullptr), kStatusBadParameter);
  EXPECT_EQ(back.Read(nullptr), kStatusBadParameter);
}

// A header cut short counts as the end of the record and gives kStatusHandled, while a size that
// is negative or runs past the stream gives kStatusReadWrite. Either way the fields read before
// that point keep their new values.
TEST(TracingDef, DamagedRecordsEndCleanly) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* what;
    Bytes bytes;
    gCStatus status;
    int32_t visible;  // what the reader left in the fields
    int32_t mode;
    float opacity;
    float scale;
  };
  // In "size past the end" the first record sets visible to 1. Tag 2 then claims 400 bytes where 4
  // remain, so reading stops with the mode still at its default 1. In "long field" the first 4 of
  // 8 bytes are used and the 77 is passed over, which leaves the reader in the right place for the
  // opacity after it.
  const std::vector<Case> cases = {
      {"empty", {}, kStatusHandled, 0, 1, 0.4f, 0.5f},
      {"three bytes of a tag", RecordBytes().Raw({0, 0, 0}).bytes, kStatusHandled, 0, 1, 0.4f,
       0.5f},
      {"a tag and half a size", RecordBytes().U32(0).Raw({4, 0, 0, 0, 0}).bytes, kStatusHandled, 0,
       1, 0.4f, 0.5f},
      {"negative size", RecordBytes().Int(0, 1).U32(2).I64(-4).U32(3).bytes, kStatusReadWrite, 1, 1,
       0.4f, 0.5f},
      {"size past the end", RecordBytes().Int(0, 1).U32(2).I64(400).U32(3).bytes, kStatusReadWrite,
       1, 1, 0.4f, 0.5f},
      {"unknown tag skipped", RecordBytes().U32(99).I64(3).Raw({1, 2, 3}).Int(0, 1).bytes,
       kStatusHandled, 1, 1, 0.4f, 0.5f},
      {"short field skipped", RecordBytes().U32(0).I64(2).Raw({1, 0}).Int(2, 3).bytes,
       kStatusHandled, 0, 3, 0.4f, 0.5f},
      {"long field read, the rest skipped",
       RecordBytes().U32(0).I64(8).U32(1).U32(77).Float(3, 0.25f).bytes, kStatusHandled, 1, 1,
       0.25f, 0.5f},
      {"no number refused", RecordBytes().Float(3, nan).Float(5, inf).Float(5, -inf).bytes,
       kStatusHandled, 0, 1, 0.4f, 0.5f},
      {"no mode refused", RecordBytes().Int(2, 9).Int(2, -1).bytes, kStatusHandled, 0, 1, 0.4f,
       0.5f},
      {"a truncated last payload", RecordBytes().Int(0, 1).U32(5).I64(4).Raw({0, 0}).bytes,
       kStatusReadWrite, 1, 1, 0.4f, 0.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new definition for each row, so a field the bytes do not set must show its default: 0, 1,
    // 0.4 and 0.5.
    CTracingImageDef def;
    EXPECT_EQ(ReadBytes(c.bytes, &def), c.status);
    EXPECT_EQ(def.visible, c.visible);
    EXPECT_EQ(def.scaleMode, c.mode);
    EXPECT_EQ(def.opacity, c.opacity);
    EXPECT_EQ(def.scale, c.scale);
  }
}

// Spaces, tabs and line ends go from both ends of the path. The round trip shows the result only,
// not whether Write or Read does the trimming.
TEST(TracingDef, ThePathIsTrimmed) {
  CTracingImageDef def;
  def.path = gCString(u" \t/a/b.png\r\n ");
  gCMemFile stream;
  ASSERT_EQ(def.Write(&stream), kStatusOk);
  ASSERT_EQ(stream.Rewind(), kStatusOk);
  CTracingImageDef back;
  EXPECT_EQ(back.Read(&stream), kStatusHandled);
  EXPECT_TRUE(back.path == u"/a/b.png");
}

TEST(TracingDef, ValuesThatAreNoNumberAreRefusedAndTheUsedOnesHeld) {
  CTracingImageDef def;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_FALSE(def.SetOpacity(nan));
  EXPECT_FALSE(def.SetScale(std::numeric_limits<float>::infinity()));
  EXPECT_FALSE(def.SetValue4(-nan));
  EXPECT_FALSE(def.SetScaleMode(5));
  EXPECT_EQ(def.opacity, 0.4f);
  EXPECT_EQ(def.scale, 0.5f);
  EXPECT_EQ(def.value4, 0.0f);
  struct Case {
    float opacity;
    uint32_t strength;
  };
  // Finite values outside the range are accepted by the setter and held when used. Strength is 220
  // times the opacity held to 0..1, so 0.4 gives 88, 7.0 gives 220 and -2.0 gives 0.
  for (const Case& c :
       {Case{1.0f, 220u}, Case{0.4f, 88u}, Case{7.0f, 220u}, Case{-2.0f, 0u}, Case{0.0f, 0u}}) {
    ASSERT_TRUE(def.SetOpacity(c.opacity));
    EXPECT_EQ(def.Strength(), c.strength) << c.opacity;
  }
  struct Scale {
    float given;
    float used;
  };
  // The scale is held to 0.1..10 in the same way, so even -1.0 is accepted and used as 0.1.
  for (const Scale& s :
       {Scale{0.05f, 0.1f}, Scale{20.0f, 10.0f}, Scale{2.0f, 2.0f}, Scale{-1.0f, 0.1f}}) {
    ASSERT_TRUE(def.SetScale(s.given));
    EXPECT_EQ(def.UsedScale(), s.used) << s.given;
  }
}

// ---- The mapping ----

// The image position of canvas pixel x in image pixels, in doubles.
double ModelPosition(const CTracingImageDef& def, bool xAxis, double W, double H, double w,
                     double h, double x) {
  const double side = xAxis ? w : h, canvasSide = xAxis ? W : H;
  const double sx = w / W, sy = h / H;
  switch (def.scaleMode) {
    case 0:
      return x * (xAxis ? sx : sy);
    case 1:
    case 2: {
      // These are image pixels per canvas pixel, so the larger ratio shows the whole image and the
      // smaller one fills the canvas. For 400x400 on 800x600 the ratios are 0.5 and 0.667. Mode 1
      // takes 0.667 and starts at x = -66.7, beside the image; mode 2 takes 0.5 and starts at y =
      // 50, inside it.
      const double s = def.scaleMode == 1 ? std::max(sx, sy) : std::min(sx, sy);
      return x * s + (side - s * canvasSide) / 2.0;
    }
    default: {
      // The scale enlarges the image, so the step through it is the inverse: 0.5 moves two image
      // pixels per canvas pixel. The offset is in canvas pixels and needs the same factor.
      const double s = 1.0 / std::clamp(static_cast<double>(def.scale), 0.1, 10.0);
      const double off = xAxis ? def.offset.x : def.offset.y;
      double p = x * s + (side - canvasSide * s) / 2.0 - off * s;
      // floor keeps negative positions inside the tile where truncation would not. With width 300,
      // canvas 800, scale 0.5 and offset 10, x = 0 gives -650 - 20 = -670, which wraps to -670 +
      // 900 = 230.
      if (def.scaleMode == 4) p = p - std::floor(p / side) * side;
      return p;
    }
  }
}

TEST(TracingMapping, EveryModeFollowsTheModelAtSixteenDotSixteen) {
  struct Case {
    int32_t mode;
    int32_t W, H, w, h;
    float scale;
    IPoint offset;
  };
  const std::vector<Case> cases = {
      {0, 800, 600, 1024, 768, 1.0f, {}},
      {0, 333, 97, 50, 700, 1.0f, {}},
      {1, 800, 600, 400, 400, 1.0f, {}},
      {1, 640, 480, 1920, 1080, 1.0f, {}},
      {2, 800, 600, 400, 400, 1.0f, {}},
      {2, 511, 1023, 300, 200, 1.0f, {}},
      {3, 800, 600, 300, 200, 0.5f, {10, -7}},
      {3, 1000, 1000, 64, 64, 3.3f, {-250, 400}},
      {4, 800, 600, 300, 200, 0.5f, {10, -7}},
      {4, 777, 555, 31, 17, 1.7f, {-1000, 999}},
      {0, 800, 600, 40000, 100, 1.0f, {}},
      {1, 800, 600, 40000, 100, 1.0f, {}},
      {2, 800, 600, 40000, 100, 1.0f, {}},
      {3, 40000, 600, 40000, 100, 0.1f, {30000, 5}},
      {4, 40000, 600, 40000, 100, 0.1f, {30000, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " canvas " << c.W << "x" << c.H
                                    << " image " << c.w << "x" << c.h);
    CTracingImageDef def;
    ASSERT_TRUE(def.SetScaleMode(c.mode));
    ASSERT_TRUE(def.SetScale(c.scale));
    def.offset = c.offset;
    const TracingMapping m = MapTracingToCanvas(def, c.W, c.H, c.w, c.h);
    EXPECT_EQ(m.wrap, c.mode == 4);
    for (const bool xAxis : {true, false}) {
      const TracingAxis& a = xAxis ? m.x : m.y;
      const int32_t side = xAxis ? c.W : c.H;
      // The step within one unit of the model's; its error then carries along the canvas, and
      // into the start, which centres a side of steps and moves by the offset in steps.
      const double sx = static_cast<double>(c.w) / c.W, sy = static_cast<double>(c.h) / c.H;
      const double modelStep =
          65536.0 * (c.mode == 0   ? (xAxis ? sx : sy)
                     : c.mode == 1 ? std::max(sx, sy)
                     : c.mode == 2 ? std::min(sx, sy)
                                   : 1.0 / std::clamp(static_cast<double>(c.scale), 0.1, 10.0));
      const double off = std::abs(static_cast<double>(xAxis ? c.offset.x : c.offset.y));
      EXPECT_LT(std::abs(static_cast<double>(a.step) - modelStep), 1.0) << (xAxis ? "x" : "y");
      const double drift = std::abs(static_cast<double>(a.step) - modelStep);
      for (const int32_t x : {0, 1, side / 3, side / 2, side - 1}) {
        // The product needs 64 bits: at scale 0.1 the step is about 655360, and 39999 of them pass
        // 26 billion.
        int64_t p = a.start + a.step * x;
        if (m.wrap) {
          p = TracingWrap(p, TracingSpan(xAxis ? c.w : c.h));
        }
        const double model = ModelPosition(def, xAxis, c.W, c.H, c.w, c.h, x) * 65536.0;
        // With a step off by 0.5, x = 799, side 800 and offset 10, this allows 2 + 0.5 * 1209 =
        // 606.5 units, less than a hundredth of an image pixel.
        const double tolerance = 2.0 + drift * (x + side / 2.0 + off);
        EXPECT_NEAR(static_cast<double>(p), model, tolerance) << (xAxis ? "x " : "y ") << x;
      }
    }
  }
}

TEST(TracingMapping, WideImagesMapWithoutOverflowAndScalesAreHeld) {
  CTracingImageDef def;
  ASSERT_TRUE(def.SetScaleMode(0));
  // 40000 << 16 is past 2^31.
  TracingMapping m = MapTracingToCanvas(def, 800, 600, 40000, 100);
  EXPECT_EQ(m.x.step, 40000LL * 65536 / 800);
  EXPECT_GT(m.x.step, 0);
  ASSERT_TRUE(def.SetScaleMode(1));
  m = MapTracingToCanvas(def, 800, 600, 40000, 100);
  EXPECT_EQ(m.x.step, 3276800);
  EXPECT_EQ(m.x.start, 0) << "the wide side fills the canvas";
  // The image is two canvas rows high here, since one row covers 50 image pixels. The start is
  // therefore -14950 image pixels, and the image begins at canvas row 299.
  EXPECT_EQ(m.y.start, (100LL * 65536 - 3276800LL * 600) / 2);

  ASSERT_TRUE(def.SetScaleMode(3));
  for (const float scale : {0.05f, 0.1f}) {
    ASSERT_TRUE(def.SetScale(scale));
    EXPECT_EQ(MapTracingToCanvas(def, 100, 100, 10, 10).x.step, 655360) << scale;
  }
  // 65536 / 10 is 6553.6, so 6554 shows that the step is rounded, not cut.
  for (const float scale : {10.0f, 20.0f}) {
    ASSERT_TRUE(def.SetScale(scale));
    EXPECT_EQ(MapTracingToCanvas(def, 100, 100, 10, 10).x.step, 6554) << scale;
  }
  // The view's step follows the zoom, the offset stays in canvas pixels.
  ASSERT_TRUE(def.SetScale(0.5f));
  def.offset = {3, 0};
  const TracingMapping canvas = MapTracingToCanvas(def, 400, 300, 64, 64);
  const TracingMapping view = MapTracingToView(def, 800, 600, 2.0f, 64, 64);
  // At zoom 2 the step halves from 131072 to 65536. The offset of 3 canvas pixels is 6 view
  // pixels, and 6 * 65536 equals 3 * 131072, so both starts agree.
  EXPECT_EQ(view.x.step * 2, canvas.x.step);
  EXPECT_EQ(view.x.start, canvas.x.start);
}

TEST(TracingMapping, FlippedBandsRunBackwardsAndTilesWrap) {
  const TracingAxis axis{1000, 5000};
  // Unflipped: the band's first pixel.
  TracingAxis band = TracingBandAxis(axis, 10, 20, 100, false, false, 8);
  EXPECT_EQ(band.start, 5000 + 10 * 1000);
  EXPECT_EQ(band.step, 1000);
  // Flipped: pixel i of the band lands where view pixel (100 - 10 - i) would.
  band = TracingBandAxis(axis, 10, 20, 100, true, false, 8);
  EXPECT_EQ(band.start, 5000 + 90 * 1000);
  EXPECT_EQ(band.step, -1000);
  // Tiling: the backwards step is the wrapped span - step, and starts stay in the span.
  band = TracingBandAxis(axis, 10, 20, 100, true, true, 8);
  EXPECT_EQ(band.step, 8 * 65536 - 1000);
  EXPECT_EQ(band.start, TracingWrap(5000 + 90 * 1000, 8 * 65536));
  int64_t p = band.start;
  // Adding span - step goes one step back modulo the span. The start is 95000, and 95000 + 523288
  // wraps to 94000; five such steps reach view pixel 85.
  for (int i = 0; i < 5; ++i) p = TracingWrap(p + band.step, 8 * 65536);
  EXPECT_EQ(p, TracingWrap(5000 + 85 * 1000, 8 * 65536));
}

}  // namespace
}  // namespace trace60test
