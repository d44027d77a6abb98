/*
 * Holds a light's settings together with the integers derived from them, and stores them as a
 * tagged record of small chunks. The setters recompute the derived values, and ApplyChunk goes
 * through them, so a loaded direction, colour or strength brings its integers up to date. The
 * ambient colour and strength are shared by all lights, yet Write puts them in each record, and
 * reading a record that holds them changes them for every light. CreateDefaultLights fills the
 * shared list that DefaultLights returns, and FreeDefaultLights empties it.
 */
#include "framework/widgets/classes/CLight.h"

#include <cmath>

#include "framework/core/ChunkHeader.h"
#include "framework/core/FileTypes.h"
#include "framework/core/gCStream.h"

namespace {

constexpr uint32_t kLightTag = FourCharCode("lght");

// Round half away from zero into an i32; values past its range saturate instead of reaching
// an undefined conversion.
int32_t RoundToI32(float value) {
  const float r = std::round(value);
  // The negated comparison is also true for NaN, which therefore gives INT32_MIN. The upper test
  // uses 2147483648 because a float cannot hold INT32_MAX exactly.
  if (!(r > -2147483648.0f)) return INT32_MIN;
  if (r >= 2147483648.0f) return INT32_MAX;
  return static_cast<int32_t>(r);
}

bool Finite3(const float* v) {
  return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

void Normalise(float* v) {
  const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  // A vector without a usable length stays as it is. This happens to the half vector of a light
  // direction {0, 0, -1}, which is all zero and would otherwise become NaN.
  if (length == 0.0f || !std::isfinite(length)) return;
  for (int i = 0; i < 3; ++i) v[i] /= length;
}

uint32_t gAmbientColour = 0xFFFFFFFFu;
float gAmbientStrength = 0.2f;
// These match what DeriveAmbient gets from the two defaults above: 255 * 256 * 0.2 = 13056. A
// changed default needs new numbers here, because nothing derives them at start-up.
uint32_t gAmbientIntegers[3] = {13056, 13056, 13056};

void DeriveAmbient() {
  const uint32_t alpha = gAmbientColour >> 24;
  for (int i = 0; i < 3; ++i) {
    const uint32_t channel = (gAmbientColour >> (16 - 8 * i)) & 255u;
    const auto scaled = static_cast<float>(channel * (alpha + 1)) * gAmbientStrength;
    // A negative strength wraps, as the shading's sums do.
    gAmbientIntegers[i] = static_cast<uint32_t>(RoundToI32(scaled));
  }
}

}  // namespace

CLight::CLight() {
  // The setters run once here so that the derived integers agree with the initial settings. The
  // diffuse strength needs no call of its own, since SetDirection already works it in through
  // DeriveVectors.
  const float direction[3] = {-50.0f, 50.0f, 40.0f};
  (void)SetDirection(direction);  // finite
  SetColour(colour_);
  (void)SetSpecularStrength(specular_);  // finite
  (void)SetSharpness(sharpness_);        // finite
}

void CLight::DeriveVectors() {
  // Adding 1 to z and normalising gives the direction halfway between the light and the +z axis.
  // Both results are scaled so that 65536 stands for 1.0: direction {0, 0, 1} with diffuse
  // strength 0.5 gives a half z of 65536 and a diffuse z of 32768. This has to run again whenever
  // direction_ or diffuse_ changes.
  float half[3] = {direction_[0], direction_[1], direction_[2] + 1.0f};
  Normalise(half);
  for (int i = 0; i < 3; ++i) {
    half_[i] = RoundToI32(half[i] * 65536.0f);
    diffuseVector_[i] = RoundToI32(direction_[i] * 65536.0f * diffuse_);
  }
}

gCStatus CLight::SetDirection(const float* xyz) {
  if (xyz == nullptr || !Finite3(xyz)) return kStatusBadParameter;
  for (int i = 0; i < 3; ++i) direction_[i] = xyz[i];
  Normalise(direction_);
  DeriveVectors();
  return 0;
}

gCStatus CLight::SetDiffuseStrength(float value) {
  if (!std::isfinite(value)) return kStatusBadParameter;
  diffuse_ = value;
  DeriveVectors();
  return 0;
}

void CLight::SetColour(uint32_t colour) {
  colour_ = colour;
  const uint32_t alpha = colour >> 24;
  for (int i = 0; i < 3; ++i) {
    // The shifts 16, 8 and 0 take the channels from the highest to the lowest. Using alpha + 1
    // keeps a channel unchanged at alpha 255, while 0xD0 at alpha 0x80 becomes 208 * 129 >> 8 =
    // 104.
    premultiplied_[i] = (((colour >> (16 - 8 * i)) & 255u) * (alpha + 1)) >> 8;
  }
}

gCStatus CLight::SetSpecularStrength(float value) {
  if (!std::isfinite(value)) return kStatusBadParameter;
  specular_ = value;
  specularFactor_ = RoundToI32(value * 65536.0f);
  return 0;
}

gCStatus CLight::SetSharpness(float value) {
  if (!std::isfinite(value)) return kStatusBadParameter;
  sharpness_ = value;
  // Sharpness 0 gives the exponent 1, 0.5 gives 65 and 1 gives 257.
  specularExponent_ = RoundToI32(value * value * 256.0f + 1.0f);
  return 0;
}

void CLight::Assign(const CLight& other) {
  // The other's values passed their setters already.
  (void)SetDirection(other.direction_);
  SetColour(other.colour_);
  diffuse_ = other.diffuse_;
  // SetDirection above used this light's old diffuse strength, so the vectors are derived again
  // with the copied one.
  DeriveVectors();
  (void)SetSpecularStrength(other.specular_);
  (void)SetSharpness(other.sharpness_);
  specularWeight_ = other.specularWeight_;
  metallic_ = other.metallic_;
  active_ = other.active_;
}

gCStatus CLight::Write(gCStream* stream) const {
  if (stream == nullptr) return kStatusBadParameter;
  ChunkSizePatch patch;
  gCStatus status = BeginChunk(stream, kLightTag, &patch);
  if (status == 0) status = WriteChunkFloat3(stream, FourCharCode("drct"), direction_);
  if (status == 0) status = WriteChunkUInt32(stream, FourCharCode("colr"), colour_);
  if (status == 0) status = WriteChunkFloat32(stream, FourCharCode("dfst"), diffuse_);
  if (status == 0) status = WriteChunkFloat32(stream, FourCharCode("phst"), specular_);
  // The file holds the complement of the sharpness, so 0.75 is stored as 0.25. ApplyChunk turns it
  // back, and the two must change together.
  if (status == 0) status = WriteChunkFloat32(stream, FourCharCode("phsz"), 1.0f - sharpness_);
  if (status == 0) status = WriteChunkFloat32(stream, FourCharCode("phwt"), specularWeight_);
  if (status == 0) {
    status = WriteChunkInt32(stream, FourCharCode("metl"), static_cast<int32_t>(metallic_));
  }
  if (status == 0) {
    status = WriteChunkInt32(stream, FourCharCode("actv"), static_cast<int32_t>(active_));
  }
  if (status == 0) status = WriteChunkUInt32(stream, FourCharCode("amcl"), gAmbientColour);
  if (status == 0) status = WriteChunkFloat32(stream, FourCharCode("amst"), gAmbientStrength);
  if (status == 0) status = EndChunk(stream, patch);
  return status;
}

gCStatus CLight::ApplyChunk(gCStream* stream, uint32_t tag, uint64_t size) {
  uint32_t word = 0;
  float real = 0.0f;
  // Only a payload that is too short is refused. Extra bytes are left unread, and Read seeks past
  // them.
  auto needs = [&](uint64_t bytes) { return size < bytes ? kStatusReadWrite : kStatusOk; };
  switch (tag) {
    case FourCharCode("drct"): {
      float v[3] = {};
      if (const gCStatus status = needs(12)) return status;
      for (float& f : v) {
        if (const gCStatus status = stream->ReadFloat(&f)) return status;
      }
      return SetDirection(v);
    }
    case FourCharCode("colr"):
    case FourCharCode("metl"):
    case FourCharCode("actv"):
    case FourCharCode("amcl"):
      if (const gCStatus status = needs(4)) return status;
      if (const gCStatus status = stream->ReadUInt32(&word)) return status;
      if (tag == FourCharCode("colr")) SetColour(word);
      if (tag == FourCharCode("metl")) metallic_ = word;
      if (tag == FourCharCode("actv")) active_ = word;
      if (tag == FourCharCode("amcl")) SetAmbientColour(word);
      return 0;
    case FourCharCode("dfst"):
    case FourCharCode("phst"):
    case FourCharCode("phsz"):
    case FourCharCode("phwt"):
    case FourCharCode("amst"):
      if (const gCStatus status = needs(4)) return status;
      if (const gCStatus status = stream->ReadFloat(&real)) return status;
      if (tag == FourCharCode("dfst")) return SetDiffuseStrength(real);
      if (tag == FourCharCode("phst")) return SetSpecularStrength(real);
      if (tag == FourCharCode("phsz")) return SetSharpness(1.0f - real);
      if (tag == FourCharCode("amst")) return SetAmbientStrength(real);
      specularWeight_ = real;
      return 0;
    default:
      // An unknown tag counts as success, so records with additional chunks still load.
      return 0;
  }
}

gCStatus CLight::Read(gCStream* stream) {
  if (stream == nullptr) return kStatusBadParameter;
  uint32_t tag = 0;
  if (const gCStatus status = stream->ReadUInt32(&tag)) return status;
  if (tag != kLightTag) return kStatusBadParameter;
  uint64_t remaining = 0;
  if (const gCStatus status = stream->ReadUInt64(&remaining)) return status;
  while (remaining >= 1 && stream->IsEOF() == 0) {
    const int64_t at = stream->Tell();
    const int64_t length = stream->GetLength();
    if (at < 0 || length < at) return kStatusReadWrite;
    ChunkHeader header;
    if (const gCStatus status = ReadChunkHeader(stream, &header)) return status;
    const auto size = static_cast<uint64_t>(header.size);
    // A size that runs past the record or the stream (or wraps) would seek outside both.
    const uint64_t left = static_cast<uint64_t>(length - at);
    // The remaining count is compared with the header size first, because the unsigned subtraction
    // after it would wrap. Once these tests pass, the subtraction below cannot go under zero
    // either.
    if (remaining < kChunkHeaderSize || header.size < 0 || size > remaining - kChunkHeaderSize ||
        size > left - kChunkHeaderSize) {
      return kStatusReadWrite;
    }
    remaining -= kChunkHeaderSize + size;
    if (const gCStatus status = ApplyChunk(stream, header.tag, size)) return status;
    // The next position is counted from the chunk's start, so it does not matter how much of the
    // payload ApplyChunk consumed. When a later chunk fails, the settings already applied stay.
    if (const gCStatus status = stream->Seek(static_cast<uint64_t>(at) + kChunkHeaderSize + size)) {
      return status;
    }
  }
  return 0;
}

gCArray<CLight>& DefaultLights() {
  // The list is built on the first call, and every caller gets the same one.
  static gCArray<CLight> lights;
  return lights;
}

gCStatus CreateDefaultLights() {
  gCArray<CLight>& lights = DefaultLights();
  // The lights are appended to whatever the list holds, so a second call without FreeDefaultLights
  // in between adds another pair. If the second Add fails, the first light stays in the list.
  if (const gCStatus status = lights.Add(CLight())) return status;
  CLight rim;
  const float direction[3] = {100.0f, -100.0f, 10.0f};
  (void)rim.SetDirection(direction);  // finite
  rim.SetColour(0x80D0D0FFu);
  return lights.Add(rim);
}

void FreeDefaultLights() { (void)DefaultLights().Free(); }  // freeing cannot fail

uint32_t GetAmbientColour() { return gAmbientColour; }
float GetAmbientStrength() { return gAmbientStrength; }
const uint32_t* AmbientIntegers() { return gAmbientIntegers; }

void SetAmbientColour(uint32_t colour) {
  gAmbientColour = colour;
  DeriveAmbient();
}

gCStatus SetAmbientStrength(float value) {
  // A refused value leaves the old strength and its integers in place. A negative one is accepted
  // and wraps in DeriveAmbient.
  if (!std::isfinite(value)) return kStatusBadParameter;
  gAmbientStrength = value;
  DeriveAmbient();
  return 0;
}
