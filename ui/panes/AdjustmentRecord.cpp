/*
 * Turns an adjustment into its two stored forms and back: a little-endian byte record and a
 * tab-separated script line. The kind word picks the fields in both forms, so a field has to be
 * added to the writer and the reader together. Both readers fill a local record, refuse reals that
 * are not finite, hold the others in range and copy to `out` last, so a failure leaves the
 * caller's record as it was. The noise seed travels along so that a replay can use the same one.
 */
#include "ui/panes/AdjustmentRecord.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <string_view>

#include "engine/backbone/core/EngineMembers.h"
#include "framework/core/gCStream.h"

namespace {

// Writes the low byte first whatever the machine's byte order: 0xFF00110A becomes 0A 11 00 FF.
void PutU32(uint8_t* at, uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint32_t GetU32(const uint8_t* at) {
  // Each byte is widened before its shift; otherwise it would be promoted to int, and a top byte
  // of 0x80 or more would reach the sign bit.
  return uint32_t{at[0]} | (uint32_t{at[1]} << 8) | (uint32_t{at[2]} << 16) |
         (uint32_t{at[3]} << 24);
}
void PutF32(uint8_t* at, float v) { PutU32(at, std::bit_cast<uint32_t>(v)); }
// The bits are taken as they are, so a block can yield NaN or infinity; the record reader tests
// for both.
float GetF32(const uint8_t* at) { return std::bit_cast<float>(GetU32(at)); }

// std::clamp lets NaN through, since both of its comparisons are false, and so the readers test
// isfinite before they call this.
float Held(float v, float low, float high) { return std::clamp(v, low, high); }

gCString Text(const char16_t* text) { return gCString(text); }
gCString YesNo(uint32_t flag) { return gCString(flag != 0 ? u"YES" : u"NO"); }

// Answers the offset just past the first occurrence of the key, or -1 when the line lacks it. In
// "\tContrast: 0.5" the key "Contrast:" is found at 1 and is 9 long, so the answer is 10, the
// space before the number.
int64_t FieldValueAt(const gCString& text, const char16_t* name) {
  const std::u16string_view all(text.Text(), static_cast<size_t>(text.GetLength()));
  const std::u16string_view key(name);
  const size_t at = all.find(key);
  return at == std::u16string_view::npos ? -1 : static_cast<int64_t>(at + key.size());
}

// Pairs a key with the field it fills. The pointers go into the reader's local record, so a table
// must not outlive it.
struct RealKey {
  const char16_t* name;
  float* value;
};
struct FlagKey {
  const char16_t* name;
  uint32_t* value;
};

}  // namespace

// Zero means an unknown kind; ReadAdjustmentLine relies on that to refuse one.
uint32_t ApplyMessageOfKind(uint32_t kind) {
  switch (kind) {
    case kAdjustKindColour:
      return kMsgApplyColourAdjust;
    case kAdjustKindBlur:
      return kMsgApplyBlur;
    case kAdjustKindNoise:
      return kMsgApplyNoise;
    default:
      return 0;
  }
}

// Fields not set here keep the defaults of their types, so a line without "Blur Radius:" plays
// back with a radius of 4.
AdjustmentRecord DefaultAdjustment(uint32_t kind, int32_t layerIndex, uint32_t dialogSeed) {
  AdjustmentRecord record;
  record.kind = kind;
  record.layerIndex = layerIndex;
  record.noise.seed = dialogSeed;
  return record;
}

uint32_t WriteAdjustmentRecord(const AdjustmentRecord& record, uint8_t out[kAdjustmentRecordMax]) {
  // A negative index survives the trip: -1 is stored as 0xFFFFFFFF and the reader's cast turns it
  // back into -1.
  PutU32(out, static_cast<uint32_t>(record.layerIndex));
  PutU32(out + 4, record.kind);
  switch (record.kind) {
    case kAdjustKindBlur:
      PutF32(out + 8, record.radius);
      return kBlurRecordSize;
    case kAdjustKindColour:
      PutF32(out + 8, record.colour.contrast);
      PutF32(out + 12, record.colour.brightness);
      PutF32(out + 16, record.colour.saturation);
      PutF32(out + 20, record.colour.hueShift);
      PutU32(out + 24, record.colour.flatten);
      PutU32(out + 28, record.colour.colourize);
      return kColourRecordSize;
    case kAdjustKindNoise:
      PutF32(out + 8, record.noise.amount);
      PutU32(out + 12, record.noise.gaussian);
      PutU32(out + 16, record.noise.monochrome);
      PutU32(out + 20, record.noise.seed);
      return kNoiseSeededRecordSize;
    default:
      // The layer and kind words are already in the buffer at this point, so callers must go by
      // the size and not by the contents.
      return 0;
  }
}

gCStatus ReadAdjustmentRecord(uint32_t message, const uint8_t* block, uint32_t length,
                              uint32_t dialogSeed, AdjustmentRecord* out) {
  // Eight bytes cover the layer and kind words; each kind checks its own full size before reading
  // further.
  if (block == nullptr || out == nullptr || length < 8) return kStatusBadParameter;
  AdjustmentRecord record;
  record.layerIndex = static_cast<int32_t>(GetU32(block));
  record.kind = GetU32(block + 4);
  // The kind inside the block must agree with the message that carried it. For the three apply
  // messages this leaves noise as the one kind that reaches the default case.
  if (ApplyMessageOfKind(record.kind) != message) return kStatusBadParameter;
  switch (record.kind) {
    case kAdjustKindBlur: {
      if (length < kBlurRecordSize) return kStatusBadParameter;
      const float radius = GetF32(block + 8);
      // Infinity is refused here and not held at the limit, while a finite 250 becomes 100.
      if (!std::isfinite(radius)) return kStatusBadParameter;
      record.radius = Held(radius, 0.0f, 100.0f);
      break;
    }
    case kAdjustKindColour: {
      if (length < kColourRecordSize) return kStatusBadParameter;
      float values[4];
      for (int i = 0; i < 4; ++i) {
        // The four reals lie at bytes 8, 12, 16 and 20, in the order the writer puts them:
        // contrast, brightness, saturation, hue shift.
        values[i] = GetF32(block + 8 + 4 * i);
        if (!std::isfinite(values[i])) return kStatusBadParameter;
        values[i] = Held(values[i], -1.0f, 1.0f);
      }
      record.colour.contrast = values[0];
      record.colour.brightness = values[1];
      record.colour.saturation = values[2];
      record.colour.hueShift = values[3];
      // Any nonzero word counts as set and is stored as 1, so the record carries 0 or 1.
      record.colour.flatten = GetU32(block + 24) != 0 ? 1 : 0;
      record.colour.colourize = GetU32(block + 28) != 0 ? 1 : 0;
      break;
    }
    default: {
      if (length < kNoiseRecordSize) return kStatusBadParameter;
      const float amount = GetF32(block + 8);
      if (!std::isfinite(amount)) return kStatusBadParameter;
      record.noise.amount = Held(amount, 0.0f, 4.0f);
      record.noise.gaussian = GetU32(block + 12) != 0 ? 1 : 0;
      record.noise.monochrome = GetU32(block + 16) != 0 ? 1 : 0;
      // A block of 20 to 23 bytes has no whole seed and takes the dialog's; from 24 bytes on, the
      // stored seed wins.
      record.noise.seed = length >= kNoiseSeededRecordSize ? GetU32(block + 20) : dialogSeed;
      break;
    }
  }
  *out = record;
  return kStatusOk;
}

gCString AdjustmentLineFields(const AdjustmentRecord& record, EngineScriptManager* script) {
  // The recorder's form where there is one: "%g" loses digits and writes exponents its reader
  // cannot take.
  const auto real = [script](float value) {
    return script != nullptr ? script->FormatRecordedReal(value) : gCString::FromReal(value);
  };
  // These labels are the keys ReadAdjustmentLine searches for, so a changed spelling here would
  // make playback fall back to the default without an error.
  gCString line = Text(u"\tCommandID: LayerAdjustment\tID: ");
  line = line.Concat(gCString::FromHex(record.kind)).Concat(Text(u"\tIdx: "));
  line = line.Concat(gCString::FromInt(record.layerIndex));
  switch (record.kind) {
    case kAdjustKindBlur:
      return line.Concat(Text(u"\tBlur Radius: ")).Concat(real(record.radius));
    case kAdjustKindColour: {
      const ColourAdjustSettings& c = record.colour;
      line = line.Concat(Text(u"\tContrast: ")).Concat(real(c.contrast));
      line = line.Concat(Text(u"\tBrightness: ")).Concat(real(c.brightness));
      line = line.Concat(Text(u"\tSaturation: ")).Concat(real(c.saturation));
      line = line.Concat(Text(u"\tHue Shift: ")).Concat(real(c.hueShift));
      line = line.Concat(Text(u"\tFlatten: ")).Concat(YesNo(c.flatten));
      return line.Concat(Text(u"\tColourize: ")).Concat(YesNo(c.colourize));
    }
    default: {
      const NoiseSettings& n = record.noise;
      line = line.Concat(Text(u"\tAmount: ")).Concat(real(n.amount));
      line = line.Concat(Text(u"\tGaussian: ")).Concat(YesNo(n.gaussian));
      line = line.Concat(Text(u"\tMonochrome: ")).Concat(YesNo(n.monochrome));
      // The seed is written as an unsigned integer because a float holds only 24 significant bits
      // and would change large seeds.
      return line.Concat(Text(u"\tSeed: ")).Concat(gCString::FromUInt(n.seed));
    }
  }
}

void WriteAdjustmentLine(EngineScriptManager& script, const AdjustmentRecord& record) {
  if (script.GetState() != 1) return;
  const gCString line = script.CommandEventPrefix().Concat(AdjustmentLineFields(record, &script));
  // This call comes before the line is written, so whatever it puts out stands ahead of the
  // adjustment in the script.
  script.WriteCloseStrokeBlock();
  if (gCStream* out = script.GetOutputStream()) {
    // The recorder reports its own stream's failure when it closes the script.
    (void)out->WriteString(line, 1);
  }
}

gCStatus ReadAdjustmentLine(EngineScriptManager& script, const gCString& line, uint32_t kind,
                            int32_t layerIndex, uint32_t dialogSeed, AdjustmentRecord* out) {
  if (out == nullptr || ApplyMessageOfKind(kind) == 0) return kStatusBadParameter;
  AdjustmentRecord record = DefaultAdjustment(kind, layerIndex, dialogSeed);
  // Colour needs the most room, with four reals and two flags; a kind with more keys needs larger
  // tables.
  RealKey reals[4] = {};
  FlagKey flags[2] = {};
  int realCount = 0;
  int flagCount = 0;
  if (kind == kAdjustKindBlur) {
    reals[realCount++] = {u"Blur Radius:", &record.radius};
  } else if (kind == kAdjustKindColour) {
    reals[realCount++] = {u"Contrast:", &record.colour.contrast};
    reals[realCount++] = {u"Brightness:", &record.colour.brightness};
    reals[realCount++] = {u"Saturation:", &record.colour.saturation};
    reals[realCount++] = {u"Hue Shift:", &record.colour.hueShift};
    flags[flagCount++] = {u"Flatten:", &record.colour.flatten};
    flags[flagCount++] = {u"Colourize:", &record.colour.colourize};
  } else {
    reals[realCount++] = {u"Amount:", &record.noise.amount};
    flags[flagCount++] = {u"Gaussian:", &record.noise.gaussian};
    flags[flagCount++] = {u"Monochrome:", &record.noise.monochrome};
  }
  for (int i = 0; i < realCount; ++i) {
    const int64_t at = FieldValueAt(line, reals[i].name);
    // A missing key is no error: the field keeps its default. A key that is present but cannot be
    // read ends the whole line.
    if (at < 0) continue;
    float value = 0.0f;
    const gCStatus status = script.ReadRealField(line, at, &value);
    if (status != kStatusOk) return status;
    if (!std::isfinite(value)) return kStatusBadParameter;
    *reals[i].value = value;
  }
  for (int i = 0; i < flagCount; ++i) {
    const int64_t at = FieldValueAt(line, flags[i].name);
    if (at < 0) continue;
    uint32_t value = 0;
    const gCStatus status = script.ReadFlagField(line, at, &value);
    if (status != kStatusOk) return status;
    *flags[i].value = value != 0 ? 1 : 0;
  }
  if (kind == kAdjustKindNoise) {
    // The tab belongs to the search key, so "Seed:" matches only at the start of a field. Without
    // the key, the dialog's seed from the defaults stays.
    const int64_t at = FieldValueAt(line, u"\tSeed:");
    if (at >= 0) {
      uint32_t seed = 0;
      const gCStatus status = script.ReadUIntField(line, at, &seed);
      if (status != kStatusOk) return status;
      record.noise.seed = seed;
    }
  }
  // The record's ranges hold for lines too: a far brightness would wrap channels.
  record.radius = Held(record.radius, 0.0f, 100.0f);
  // Holding is done for all kinds alike: a line with "Contrast: 3" plays back as 1.
  record.colour.contrast = Held(record.colour.contrast, -1.0f, 1.0f);
  record.colour.brightness = Held(record.colour.brightness, -1.0f, 1.0f);
  record.colour.saturation = Held(record.colour.saturation, -1.0f, 1.0f);
  record.colour.hueShift = Held(record.colour.hueShift, -1.0f, 1.0f);
  record.noise.amount = Held(record.noise.amount, 0.0f, 4.0f);
  *out = record;
  return kStatusOk;
}
