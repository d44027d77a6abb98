// Apply records and "LayerAdjustment" script lines: exact bytes and text, the values held in the
// sliders' ranges, non-finite values refused, and the noise seed carried through both.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "AdjustTestSupport.h"
#include "engine/backbone/core/EngineMembers.h"
#include "framework/core/gCMemFile.h"
#include "script/recording/CScriptManager.h"
#include "ui/panes/AdjustmentRecord.h"

namespace adjr {

// Keeps one char for each UTF-16 unit, so the result is faithful only for ASCII text, which is
// what the lines in these tests hold.
std::string Ascii(const gCString& text) {
  std::string out;
  for (int64_t i = 0; i < text.GetLength(); ++i) out += static_cast<char>(text.CharAt(i));
  return out;
}

using adjtest::LineRecorder;

float Nan() { return std::numeric_limits<float>::quiet_NaN(); }

// A noise record for layer 2. The whole noise group is replaced, so the defaults supply only the
// fields outside it.
AdjustmentRecord Noise(float amount, uint32_t gaussian, uint32_t mono, uint32_t seed) {
  AdjustmentRecord r = DefaultAdjustment(kAdjustKindNoise, 2, 0);
  r.noise = {amount, gaussian, mono, seed};
  return r;
}

TEST(AdjustRecord, BytesFieldByField) {
  AdjustmentRecord blur = DefaultAdjustment(kAdjustKindBlur, 1, 0);
  blur.radius = 4.0f;
  uint8_t bytes[kAdjustmentRecordMax] = {};
  ASSERT_EQ(WriteAdjustmentRecord(blur, bytes), kBlurRecordSize);
  // Little-endian words: layer index 1, kind 2, then the radius, where 4.0f is 0x40800000 and so
  // ends in 0x80, 0x40.
  const uint8_t expected[12] = {1, 0, 0, 0, 2, 0, 0, 0, 0x00, 0x00, 0x80, 0x40};
  EXPECT_EQ(std::memcmp(bytes, expected, 12), 0);

  AdjustmentRecord colour = DefaultAdjustment(kAdjustKindColour, 3, 0);
  colour.colour = {0.5f, -0.25f, 1.0f, -1.0f, 1, 0, 0};
  ASSERT_EQ(WriteAdjustmentRecord(colour, bytes), kColourRecordSize);
  AdjustmentRecord back;
  // Read back instead of compared as bytes: four different reals and two different flags would
  // show a swapped field or a lost sign.
  ASSERT_EQ(ReadAdjustmentRecord(kMsgApplyColourAdjust, bytes, 32, 0, &back), kStatusOk);
  EXPECT_EQ(back.layerIndex, 3);
  EXPECT_EQ(back.colour.contrast, 0.5f);
  EXPECT_EQ(back.colour.brightness, -0.25f);
  EXPECT_EQ(back.colour.saturation, 1.0f);
  EXPECT_EQ(back.colour.hueShift, -1.0f);
  EXPECT_EQ(back.colour.flatten, 1u);
  EXPECT_EQ(back.colour.colourize, 0u);
}

TEST(AdjustRecord, NoiseSeedTravelsInTheLongRecordOnly) {
  uint8_t bytes[kAdjustmentRecordMax] = {};
  ASSERT_EQ(WriteAdjustmentRecord(Noise(1.5f, 1, 0, 0xBEEF), bytes), kNoiseSeededRecordSize);
  AdjustmentRecord back;
  // Six words of four bytes: layer, kind, amount, gaussian, monochrome and seed. The fallback of
  // 77 must lose here because the record carries its own seed.
  ASSERT_EQ(ReadAdjustmentRecord(kMsgApplyNoise, bytes, 24, 77, &back), kStatusOk);
  EXPECT_EQ(back.noise.seed, 0xBEEFu);
  EXPECT_EQ(back.noise.amount, 1.5f);
  EXPECT_EQ(back.noise.gaussian, 1u);
  EXPECT_EQ(back.noise.monochrome, 0u);
  // The same buffer with a shorter length. The bytes of 0xBEEF still lie at offset 20, so getting
  // 77 shows that the reader goes by the length and does not look past it.
  ASSERT_EQ(ReadAdjustmentRecord(kMsgApplyNoise, bytes, 20, 77, &back), kStatusOk);
  EXPECT_EQ(back.noise.seed, 77u) << "a 20-byte record applies with the dialog's seed";
  EXPECT_EQ(back.noise.amount, 1.5f);
}

// One refused record: the message it arrives under, the kind written into its bytes, the length
// claimed for it, and the value of its first real field.
struct BadRecord {
  const char* what;
  uint32_t message;
  uint32_t kind;
  uint32_t length;
  float value;
};

TEST(AdjustRecord, RefusedRecords) {
  // Each row has one thing wrong, so the refusal can have only that cause. The short lengths are
  // one byte under the 12, 32 and 20 that are accepted elsewhere, and the row with another
  // message's kind has a full 24 bytes and a finite value.
  const BadRecord cases[] = {
      {"blur NaN radius", kMsgApplyBlur, kAdjustKindBlur, 12, Nan()},
      {"blur infinite radius", kMsgApplyBlur, kAdjustKindBlur, 12,
       std::numeric_limits<float>::infinity()},
      {"noise NaN amount", kMsgApplyNoise, kAdjustKindNoise, 20, Nan()},
      {"colour NaN contrast", kMsgApplyColourAdjust, kAdjustKindColour, 32, Nan()},
      {"short blur", kMsgApplyBlur, kAdjustKindBlur, 11, 1.0f},
      {"short colour", kMsgApplyColourAdjust, kAdjustKindColour, 31, 0.0f},
      {"short noise", kMsgApplyNoise, kAdjustKindNoise, 19, 1.0f},
      {"kind of another message", kMsgApplyBlur, kAdjustKindNoise, 24, 1.0f},
      {"unknown kind", kMsgApplyBlur, 1, 12, 1.0f},
  };
  for (const BadRecord& c : cases) {
    uint8_t bytes[kAdjustmentRecordMax] = {};
    // Kind 1 has no record of its own to start from, so a blur record is written and its kind byte
    // is replaced afterwards.
    AdjustmentRecord r = DefaultAdjustment(c.kind == 1 ? kAdjustKindBlur : c.kind, 0, 0);
    (void)WriteAdjustmentRecord(r, bytes);
    bytes[4] = static_cast<uint8_t>(c.kind);
    uint32_t bits;
    std::memcpy(&bits, &c.value, 4);
    // Offset 8 is the first field after layer and kind: the radius, the contrast or the amount.
    // Patching the bytes puts the bad value in front of the reader whatever the writer does with
    // such values, and the shifts give little-endian order on any host.
    for (int i = 0; i < 4; ++i) bytes[8 + i] = static_cast<uint8_t>(bits >> (8 * i));
    AdjustmentRecord out;
    // A marker no record here carries. If it survives, the output was left alone on refusal, so a
    // caller can keep using what it had.
    out.layerIndex = 99;
    EXPECT_EQ(ReadAdjustmentRecord(c.message, bytes, c.length, 0, &out), kStatusBadParameter)
        << c.what;
    EXPECT_EQ(out.layerIndex, 99) << c.what << ": nothing taken";
  }
  AdjustmentRecord out;
  // A null buffer is refused even though the length of 12 would be enough for a blur.
  EXPECT_EQ(ReadAdjustmentRecord(kMsgApplyBlur, nullptr, 12, 0, &out), kStatusBadParameter);
}

// Finite values that are too large or too small are accepted and pulled to the nearest end, unlike
// NaN and infinity, which are refused. The checks look at the whole trip through writer and
// reader, so they do not say which of the two does the holding.
TEST(AdjustRecord, FarValuesAreHeldInTheSlidersRanges) {
  uint8_t bytes[kAdjustmentRecordMax] = {};
  AdjustmentRecord blur = DefaultAdjustment(kAdjustKindBlur, 0, 0);
  blur.radius = 1e9f;
  (void)WriteAdjustmentRecord(blur, bytes);
  AdjustmentRecord back;
  ASSERT_EQ(ReadAdjustmentRecord(kMsgApplyBlur, bytes, 12, 0, &back), kStatusOk);
  EXPECT_EQ(back.radius, 100.0f);
  blur.radius = -5.0f;
  (void)WriteAdjustmentRecord(blur, bytes);
  ASSERT_EQ(ReadAdjustmentRecord(kMsgApplyBlur, bytes, 12, 0, &back), kStatusOk);
  EXPECT_EQ(back.radius, 0.0f);

  AdjustmentRecord colour = DefaultAdjustment(kAdjustKindColour, 0, 0);
  // The four reals end at -1 or 1, whichever is nearer. Flags are reduced to 0 or 1, so 5 and 9
  // both read as 1.
  colour.colour = {7.0f, -3.0f, 2.0f, -9.0f, 5, 9, 0};
  (void)WriteAdjustmentRecord(colour, bytes);
  ASSERT_EQ(ReadAdjustmentRecord(kMsgApplyColourAdjust, bytes, 32, 0, &back), kStatusOk);
  EXPECT_EQ(back.colour.contrast, 1.0f);
  EXPECT_EQ(back.colour.brightness, -1.0f);
  EXPECT_EQ(back.colour.saturation, 1.0f);
  EXPECT_EQ(back.colour.hueShift, -1.0f);
  EXPECT_EQ(back.colour.flatten, 1u);
  EXPECT_EQ(back.colour.colourize, 1u);

  (void)WriteAdjustmentRecord(Noise(40.0f, 0, 1, 0), bytes);
  ASSERT_EQ(ReadAdjustmentRecord(kMsgApplyNoise, bytes, 24, 0, &back), kStatusOk);
  EXPECT_EQ(back.noise.amount, 4.0f);
}

TEST(AdjustLine, BlurOfFourOnLayerOneReadsExactly) {
  LineRecorder script;
  AdjustmentRecord blur = DefaultAdjustment(kAdjustKindBlur, 1, 0);
  blur.radius = 4.0f;
  WriteAdjustmentLine(script, blur);
  EXPECT_EQ(script.closes, 1);
  const std::string written = script.Written();
  // A search with rfind from position 0 can match only at the start, so this is a prefix test:
  // whatever ends the line after the radius is not checked.
  EXPECT_EQ(
      written.rfind("Wait: 0\tEvType: Command\tCommandID: LayerAdjustment\tID: 0x000000002\tIdx: "
                    "1\tBlur Radius: 4",
                    0),
      0u)
      << written;
  // The fields alone start with a tab and lack the event prefix, so they can be appended straight
  // to it, as the playback test does.
  EXPECT_EQ(Ascii(AdjustmentLineFields(blur)),
            "\tCommandID: LayerAdjustment\tID: 0x000000002\tIdx: 1\tBlur Radius: 4");
  // Nothing is written while the script is not recording.
  LineRecorder idle;
  // State 1 is the recording state of the test recorder. In any other, the open stroke block must
  // be left unclosed as well as the line unwritten.
  idle.state = 0;
  WriteAdjustmentLine(idle, blur);
  EXPECT_EQ(idle.closes, 0);
  EXPECT_EQ(idle.Written(), "");
}

TEST(AdjustLine, TheWrittenRealsAreInTheRecordersForm) {
  LineRecorder script;
  // The recorder now wraps each real it formats in angle brackets. Finding them round all four
  // values shows that the line goes through the script manager's own formatter and not through a
  // private one.
  script.markReals = true;
  AdjustmentRecord colour = DefaultAdjustment(kAdjustKindColour, 0, 0);
  colour.colour = {-0.5f, 0.25f, 0.125f, 0.75f, 1, 0, 0};
  WriteAdjustmentLine(script, colour);
  EXPECT_NE(script.Written().find("\tContrast: <-0.5>\tBrightness: <0.25>\tSaturation: "
                                  "<0.125>\tHue Shift: <0.75>\t"),
            std::string::npos)
      << script.Written();
}

TEST(AdjustLine, OtherKindsText) {
  AdjustmentRecord colour = DefaultAdjustment(kAdjustKindColour, 0, 0);
  colour.colour = {-0.5f, 0.25f, 0.125f, 0.75f, 1, 0, 0};
  // Flags are written as words and the reals without padding zeros. This overload takes no script
  // manager, so the reals have the plain form.
  EXPECT_EQ(Ascii(AdjustmentLineFields(colour)),
            "\tCommandID: LayerAdjustment\tID: 0x000000000\tIdx: 0\tContrast: -0.5\tBrightness: "
            "0.25\tSaturation: 0.125\tHue Shift: 0.75\tFlatten: YES\tColourize: NO");
  EXPECT_EQ(Ascii(AdjustmentLineFields(Noise(0.3f, 1, 0, 513))),
            "\tCommandID: LayerAdjustment\tID: 0x000000003\tIdx: 2\tAmount: 0.3\tGaussian: "
            "YES\tMonochrome: NO\tSeed: 513");
}

TEST(AdjustLine, EachKindPlaysBackAsTheSameRecord) {
  LineRecorder script;
  AdjustmentRecord blur = DefaultAdjustment(kAdjustKindBlur, 1, 0);
  blur.radius = 37.5f;
  AdjustmentRecord colour = DefaultAdjustment(kAdjustKindColour, 4, 0);
  // These reals are sums of a few powers of two, so their short decimal text stands for them
  // exactly and the bytes can be compared without a tolerance.
  colour.colour = {-0.5f, 0.25f, -0.125f, 0.75f, 1, 1, 0};
  const AdjustmentRecord noise = Noise(2.25f, 1, 0, 4321);
  for (const AdjustmentRecord& r : {blur, colour, noise}) {
    SCOPED_TRACE(r.kind);
    const gCString line = gCString(u"Wait: 0\tEvType: Command").Concat(AdjustmentLineFields(r));
    AdjustmentRecord back;
    // The fallback seed 9 differs from the recorded 4321, so a seed lost on the way through the
    // text would show in the noise record.
    ASSERT_EQ(ReadAdjustmentLine(script, line, r.kind, r.layerIndex, 9, &back), kStatusOk);
    uint8_t a[kAdjustmentRecordMax] = {}, b[kAdjustmentRecordMax] = {};
    const uint32_t size = WriteAdjustmentRecord(r, a);
    // Both sides are turned into record bytes before comparing, which covers just the fields that
    // an apply record carries and leaves out any padding in the struct.
    ASSERT_EQ(WriteAdjustmentRecord(back, b), size);
    EXPECT_EQ(std::memcmp(a, b, size), 0);
  }
}

TEST(AdjustLine, MissingKeysGiveDefaultsAndTheDialogSeed) {
  LineRecorder script;
  // The line names ID 3, yet it is read below as noise, blur and colour in turn: the kind passed
  // in decides which keys are looked for, and a key that is absent is no error.
  const gCString bare(u"Wait: 0\tEvType: Command\tCommandID: LayerAdjustment\tID: 3\tIdx: 0");
  AdjustmentRecord back;
  ASSERT_EQ(ReadAdjustmentLine(script, bare, kAdjustKindNoise, 0, 55, &back), kStatusOk);
  EXPECT_EQ(back.noise.amount, 0.25f);
  EXPECT_EQ(back.noise.gaussian, 0u);
  EXPECT_EQ(back.noise.monochrome, 1u);
  EXPECT_EQ(back.noise.seed, 55u);
  ASSERT_EQ(ReadAdjustmentLine(script, bare, kAdjustKindBlur, 0, 0, &back), kStatusOk);
  EXPECT_EQ(back.radius, 4.0f);
  ASSERT_EQ(ReadAdjustmentLine(script, bare, kAdjustKindColour, 0, 0, &back), kStatusOk);
  EXPECT_EQ(back.colour.contrast, 0.0f);
  EXPECT_EQ(back.colour.flatten, 0u);
  EXPECT_EQ(back.colour.colourize, 0u);
  // Gaussian is left out here while the other noise keys are given, so present and missing keys
  // mix in one line.
  const gCString seeded(u"\tAmount: 1\tMonochrome: NO\tSeed: 999");
  ASSERT_EQ(ReadAdjustmentLine(script, seeded, kAdjustKindNoise, 0, 55, &back), kStatusOk);
  EXPECT_EQ(back.noise.seed, 999u) << "a line's own seed wins over the dialog's";
  EXPECT_EQ(back.noise.monochrome, 0u);
}

TEST(AdjustLine, ReaderFailuresAndFarValues) {
  LineRecorder script;
  AdjustmentRecord back;
  // A marker to show that a failed read does not leave a half-filled record behind.
  back.layerIndex = 77;
  EXPECT_NE(
      ReadAdjustmentLine(script, gCString(u"\tBlur Radius: )("), kAdjustKindBlur, 0, 0, &back),
      kStatusOk);
  EXPECT_EQ(back.layerIndex, 77) << "a reader failure takes nothing";
  EXPECT_NE(ReadAdjustmentLine(script, gCString(u"\tGaussian: ("), kAdjustKindNoise, 0, 0, &back),
            kStatusOk);
  EXPECT_EQ(ReadAdjustmentLine(script, gCString(u"\tBlur Radius: 1000000000"), kAdjustKindBlur, 0,
                               0, &back),
            kStatusOk);
  EXPECT_EQ(back.radius, 100.0f);
  // Brightness stands before contrast, the reverse of the written order, so the fields must be
  // found by key and not by position. Both are then held to -1 and 1, as in the records.
  EXPECT_EQ(ReadAdjustmentLine(script, gCString(u"\tBrightness: 12\tContrast: -40"),
                               kAdjustKindColour, 0, 0, &back),
            kStatusOk);
  EXPECT_EQ(back.colour.brightness, 1.0f);
  EXPECT_EQ(back.colour.contrast, -1.0f);
  // The field itself is well formed; kind 1 alone is the reason for the refusal.
  EXPECT_EQ(ReadAdjustmentLine(script, gCString(u"\tBlur Radius: 1"), 1, 0, 0, &back),
            kStatusBadParameter);
}

}  // namespace adjr
