#pragma once
#include <cstdint>

#include "framework/core/gCArray.h"

// What a manipulation reports, cumulatively from its start. Positions and translations are in
// hundredths of a pixel; rotation is in radians, anticlockwise positive on the screen's y-down
// axes as the processor measures it.
struct ManipulationValues {
  float translationX = 0.0f, translationY = 0.0f;
  float scale = 1.0f;
  float expansion = 0.0f;
  float rotation = 0.0f;
};

// Receives the processor's manipulations; x and y are the pivot, the contacts' centroid.
class ManipulationEvents {
 public:
  virtual ~ManipulationEvents() = default;
  virtual void ManipulationStarted(float x, float y) = 0;
  virtual void ManipulationDelta(float x, float y, const ManipulationValues& delta,
                                 const ManipulationValues& cumulative) = 0;
  virtual void ManipulationCompleted(float x, float y, const ManipulationValues& cumulative) = 0;
};

// Turns touch contacts into manipulations: the centroid's travel, and the mean radius and angle
// of the contacts about it once they spread beyond the minimum radius. A contact arriving or
// leaving rebases the measures so the cumulative values do not jump.
class CManipulationProcessor {
 public:
  static constexpr uint32_t kTranslateX = 0x1, kTranslateY = 0x2, kScale = 0x4, kRotate = 0x8;

  void SetSupportedManipulations(uint32_t mask) { supported_ = mask; }
  // In hundredths of a pixel; a negative or non-finite radius counts as 0.
  void SetMinimumScaleRotateRadius(float radius);
  void SetSink(ManipulationEvents* sink) { sink_ = sink; }

  void ProcessDown(uint32_t id, float x, float y);
  void ProcessMove(uint32_t id, float x, float y);
  void ProcessUp(uint32_t id, float x, float y);
  // Ends a manipulation under way without waiting for the contacts.
  void CompleteManipulation();
  int32_t ContactCount() const { return contacts_.Count(); }

 private:
  struct Contact {
    uint32_t id;
    float x, y;
  };
  int32_t Find(uint32_t id) const;
  void Measure(float& cx, float& cy, float& radius, float& angle) const;
  void Rebase();
  void Step();

  ManipulationEvents* sink_ = nullptr;
  uint32_t supported_ = 0xF;
  float minRadius_ = 0.0f;
  gCArray<Contact> contacts_;
  bool active_ = false;
  ManipulationValues cumulative_;
  // The measures at the last rebase and the cumulative values then.
  float baseX_ = 0, baseY_ = 0, baseRadius_ = 0, baseAngle_ = 0;
  // The last pivot, which the completion reports once every contact has gone.
  float pivotX_ = 0, pivotY_ = 0;
  ManipulationValues atBase_;
};
