#pragma once
#include <cstdint>

#include "framework/core/gCArray.h"
#include "framework/core/gCBaseObject.h"
#include "framework/core/gCStatus.h"

class gCStream;

// One light of the shiny widgets: a direction, a colour and diffuse and specular strengths,
// with the integers the per-pixel shading runs on kept up to date by the setters. Values that
// are not finite numbers are refused with kStatusBadParameter and the old value kept: they would
// reach the float-to-integer conversions of the derived values.
class CLight : public gCBaseObject {
 public:
  CLight();
  virtual ~CLight() = default;
  CLight(const CLight&) = default;
  CLight& operator=(const CLight&) = default;
  CLight(CLight&&) noexcept = default;
  CLight& operator=(CLight&&) noexcept = default;

  // The 'lght' record. Read: kStatusBadParameter for another tag; kStatusOk with nothing changed
  // when the stream ends after the size; kStatusReadWrite for a chunk that runs past the record or
  // the stream, or is too short for its value; kStatusBadParameter for a value that is not finite;
  // else the stream's status. What was read before a failure stays applied. The ambient chunks go
  // to the process-wide ambient values.
  virtual gCStatus Read(gCStream* stream);
  // The chunks drct, colr, dfst, phst, phsz, phwt, metl, actv, amcl, amst, size patched.
  virtual gCStatus Write(gCStream* stream) const;

  // Normalised (a zero vector is kept as it is); the half and diffuse vectors follow.
  gCStatus SetDirection(const float* xyz);
  gCStatus SetDiffuseStrength(float value);
  void SetColour(uint32_t colour);
  gCStatus SetSpecularStrength(float value);
  gCStatus SetSharpness(float value);
  void SetSpecularWeight(float value) { specularWeight_ = value; }
  void SetMetallic(uint32_t flag) { metallic_ = flag; }
  void SetActive(uint32_t flag) { active_ = flag; }
  // Every field, through the setters.
  void Assign(const CLight& other);

  const float* Direction() const { return direction_; }
  uint32_t GetColour() const { return colour_; }
  float GetDiffuseStrength() const { return diffuse_; }
  float GetSpecularStrength() const { return specular_; }
  float GetSharpness() const { return sharpness_; }
  float GetSpecularWeight() const { return specularWeight_; }
  uint32_t GetMetallic() const { return metallic_; }
  uint32_t GetActive() const { return active_; }
  const int32_t* HalfVector() const { return half_; }
  int32_t SpecularFactor() const { return specularFactor_; }
  int32_t SpecularExponent() const { return specularExponent_; }
  const int32_t* DiffuseVector() const { return diffuseVector_; }
  const uint32_t* PremultipliedColour() const { return premultiplied_; }

 private:
  gCStatus ApplyChunk(gCStream* stream, uint32_t tag, uint64_t size);
  void DeriveVectors();

  float direction_[3] = {};
  uint32_t colour_ = 0xFFFFFFFFu;
  float diffuse_ = 1.0f;
  float specular_ = 0.8f;
  float sharpness_ = 0.4f;
  float specularWeight_ = 0.5f;
  uint32_t metallic_ = 1;
  uint32_t active_ = 1;
  int32_t half_[3] = {};
  int32_t specularFactor_ = 0;
  int32_t specularExponent_ = 0;
  int32_t diffuseVector_[3] = {};
  uint32_t premultiplied_[3] = {};
};

// The lights every shiny widget is lit by: CreateDefaultLights fills them at start-up (a white
// light from the upper left and a bluish one from the lower right); main thread only.
gCArray<CLight>& DefaultLights();
// kStatusOk, or kStatusNoMemory when a light cannot be added (the first one stays).
gCStatus CreateDefaultLights();
void FreeDefaultLights();

// The ambient colour (0xFFFFFFFF) and strength (0.2), and the three per-channel integers the
// shading starts from: Round(channel x (alpha + 1) x strength), 13056 each by default.
uint32_t GetAmbientColour();
float GetAmbientStrength();
const uint32_t* AmbientIntegers();
void SetAmbientColour(uint32_t colour);
// kStatusBadParameter for a value that is not finite (kept).
gCStatus SetAmbientStrength(float value);
