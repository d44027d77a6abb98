#pragma once
#include <cstdint>

#include "framework/core/FileTypes.h"
#include "framework/core/gCBaseObject.h"
#include "framework/core/gCStatus.h"
#include "framework/image/ops/CGradient.h"
#include "framework/image/ops/NoiseGenerators.h"

class gCStream;

// The 'nois' record and its children.
inline constexpr uint32_t kNoiseRecordTag = FourCharCode("nois");
inline constexpr uint32_t kNoiseScaleTag = FourCharCode("scal");
inline constexpr uint32_t kNoiseAngleTag = FourCharCode("angl");
inline constexpr uint32_t kNoiseActiveTag = FourCharCode("actv");
inline constexpr uint32_t kNoisePanTag = FourCharCode("pann");
inline constexpr uint32_t kNoiseAmountTag = FourCharCode("blam");
inline constexpr uint32_t kNoiseTypeTag = FourCharCode("type");
inline constexpr uint32_t kNoiseBlendTag = FourCharCode("blnd");
inline constexpr uint32_t kNoiseGradientTag = FourCharCode("grad");
inline constexpr uint32_t kNoiseSeedTag = FourCharCode("seed");

// A set of noise settings: which generator, how its values combine, scales, angle, pan, seed
// and a gradient. Every setter marks the settings changed; nothing here clears the mark.
class CNoise : public gCBaseObject {
 public:
  // Type 4, blend mode 0 at amount 1, scales 0.1, active, a black-to-white gradient. The first
  // one made fills the shared gradient table.
  CNoise();
  virtual ~CNoise() = default;
  CNoise(const CNoise&) = delete;
  CNoise& operator=(const CNoise&) = delete;

  // The 'nois' record. kStatusBadParameter for another tag; kStatusOk with nothing changed at the
  // stream's end; kStatusInvalidFile for a child whose size runs past the record or the stream; the
  // first failing read's status (what was read before stays).
  virtual gCStatus Read(gCStream* stream);
  // The children scal, angl, actv, pann, blam, type, blnd, grad, seed, sizes patched.
  virtual gCStatus Write(gCStream* stream);

  // The generator of the type; a type above 37 leaves none.
  void SetType(uint32_t type);
  // The combine function of the mode; mode 11 also draws a random second generator, which
  // advances the program-wide seed (and so changes every generator's values).
  void SetBlendMode(uint32_t mode);
  // Sets one scale and keeps the other within a factor of 30 of it.
  void SetScaleX(float value);
  void SetScaleY(float value);
  void SetAngle(float angle) {
    angle_ = angle;
    changed_ = 1;
  }
  void SetSeed(uint64_t seed) {
    seed_ = seed;
    changed_ = 1;
  }
  void SetActive(int32_t active) {
    active_ = active;
    changed_ = 1;
  }
  void SetPan(float x, float y) {
    panX_ = x;
    panY_ = y;
    changed_ = 1;
  }
  void SetBlendAmount(float amount) {
    blendAmount_ = amount;
    changed_ = 1;
  }

  float GetScaleX() const { return scaleX_; }
  float GetScaleY() const { return scaleY_; }
  float GetAngle() const { return angle_; }
  uint64_t GetSeed() const { return seed_; }
  int32_t GetActive() const { return active_; }
  float GetPanX() const { return panX_; }
  float GetPanY() const { return panY_; }
  float GetBlendAmount() const { return blendAmount_; }
  uint32_t GetType() const { return type_; }
  uint32_t GetSecondType() const { return secondType_; }
  uint32_t GetBlendMode() const { return blendMode_; }
  uint32_t IsChanged() const { return changed_; }
  NoiseGenerator Generator() const { return generator_; }
  NoiseGenerator SecondGenerator() const { return secondGenerator_; }
  NoiseCombineFunction Combine() const { return combine_; }
  CGradient& Gradient() { return gradient_; }

 private:
  gCStatus ReadChild(gCStream* stream, uint32_t tag, int64_t size);

  float scaleX_ = 0.1f;
  float scaleY_ = 0.1f;
  float angle_ = 0.0f;
  uint64_t seed_ = 0;
  int32_t active_ = 1;
  float panX_ = 0.0f;
  float panY_ = 0.0f;
  CGradient gradient_;
  float blendAmount_ = 1.0f;
  uint32_t type_ = 4;
  uint32_t secondType_ = 0;
  uint32_t blendMode_ = 0;
  uint32_t changed_ = 1;
  NoiseGenerator generator_ = nullptr;
  NoiseCombineFunction combine_ = nullptr;
  NoiseGenerator secondGenerator_ = nullptr;
};
