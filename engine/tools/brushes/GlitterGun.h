#pragma once
#include <cstdint>

#include "engine/tools/base/CToolBase.h"

inline constexpr uint32_t kPropFlakeSize = 3000000060u;
inline constexpr uint32_t kPropFlakeShape = 3000000061u;
inline constexpr uint32_t kPropColourVariation = 3000000062u;

enum GlitterShape : int32_t {
  kFlakeSquare = 0,
  kFlakeRound = 1,
  kFlakeDome = 2,
  kFlakeRoughDome = 3,
  kFlakeAnyShape = 4,  // one of the four at random per flake
};

// The glitter gun: small flat flakes of paint sprayed over the airbrush's footprint, each with
// its own place, turn, tilt, colour and shape, laid straight into the layer's cells. Each flake
// rests on the paint already there, a rigid plate on its highest corner and the opposite one.
// Every draw comes from the tool's generator, so a replayed stroke lays the same flakes.
class CGlitterGun : public CToolBase {
 public:
  CGlitterGun();
  ~CGlitterGun() override;
  static CToolBase* Make();

  gCStatus ResetToDefaults() override;
  gCStatus InstallModifiers() override;
  void ApplyModifiers() override;
  float GetSizeForSample(const StrokeSample& sample) override;
  void ResetPaintLoad() override {}
  gCStatus WriteOwnSettings(gCStream* stream) override;
  gCStatus ReadOwnSettings(gCStream* stream, uint32_t length) override;
  float GetHeadAngle() override;
  void SetUpHead() override {}
  float GetMinSize() override { return 5.0f; }
  float GetMaxSize() override { return 140.0f; }
  float GetDabSpacing(float size) override { return size * 0.0625f + 1.0f; }
  uint32_t PaintsWhenStill() override { return 1; }
  gCStatus StepSegmentStart(StrokeTarget* target, IRect* dirty) override;
  gCStatus StepSegment(StrokeTarget* target, IRect* dirty) override;
  gCStatus StepSegmentEnd(StrokeTarget* target, IRect* dirty) override;
  void Dab(PaintCell*, int32_t, const float*, float, int32_t) override {}
  gCStatus GetPropertyList(gCArray<CToolProperty*>* list) override;
  gCStatus SetProperty(uint32_t id, float value) override;
  float GetProperty(uint32_t id) override;

  float GetWorkingFlakeSize() const { return workingFlakeSize_; }
  float GetWorkingDensity() const { return workingDensity_; }
  float GetWorkingColourVariation() const { return workingColourVariation_; }
  // What the last step drew: candidates over the footprint, and flakes that passed the skip
  // rule.
  struct StepCounts {
    int64_t candidates = 0;
    int64_t flakes = 0;
  };
  StepCounts GetLastStepCounts() const { return lastCounts_; }

 protected:
  // One flake: where it lies, how it is turned, its corner heights and colour.
  struct Flake {
    float x = 0.0f, y = 0.0f;  // centre, from the footprint box's corner
    float sine = 0.0f, cosine = 1.0f;
    int64_t heights[4] = {};
    int64_t topLift = 0;     // the paper's highest lift under a corner
    IRect rect{0, 0, 0, 0};  // canvas cells
    uint32_t colour = 0;
  };
  struct StepFrame;
  // One flake at (x, y) of the footprint box: heights, colour, undo and its pixels. Non-zero
  // when the undo save failed (then nothing of it is laid).
  gCStatus LayFlake(StepFrame& frame, float x, float y);
  // Tilt, support and the plane fit; false when the flake stands too high to be laid.
  bool PlaceFlake(const StepFrame& frame, Flake* flake);
  // The flake's colour after the variation draws.
  virtual uint32_t FlakeColour(const Flake& flake);
  virtual void PaintFlake(StepFrame& frame, const Flake& flake, int32_t shape);
  uint32_t Rand16() { return random_.Next() & 0xFFFFu; }
  float Rand28() {
    const uint32_t v = random_.Next();
    return static_cast<float>(((v << 16) ^ v) & 0x0FFFFFFFu) * (1.0f / 268435456.0f);
  }

 private:
  float reservedValue_ = 0.0f;
  float flakeSize_ = 0.25f;
  float colourVariation_ = 0.0f;
  int32_t flakeShape_ = kFlakeSquare;
  float workingFlakeSize_ = 0.25f;
  float workingColourVariation_ = 0.0f;
  float workingDensity_ = 0.5f;
  StepCounts lastCounts_;
};
