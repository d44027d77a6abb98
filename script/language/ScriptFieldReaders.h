#pragma once
#include <cstdint>

#include "framework/core/CColourValue.h"
#include "framework/core/PointRect.h"
#include "framework/core/gCStatus.h"
#include "framework/core/gCString.h"

// How recorded canvas positions are moved onto the canvas a script plays on.
struct ScriptPlaybackTransform {
  float centreX = 0.0f;
  float centreY = 0.0f;
  float scaleX = 1.0f;
  float scaleY = 1.0f;
  float offsetX = 0.0f;
  float offsetY = 0.0f;
  // Radians, counter-clockwise in a y-up frame.
  float rotation = 0.0f;
};

// What a script saves and restores as a whole.
struct ScriptStateRecord {
  ScriptPlaybackTransform transform;
  CColourValue colour;
  float metallic = 0.0f;
};

// A point-mapping factor held to 0.01..100.
float ClampScriptScale(float factor);
// Scales and rotates about the centre, moves by the offset, then scales the whole by the
// playback factors (current canvas size over the recorded one). All in f32, in place.
void ApplyScriptPlaybackTransform(const ScriptPlaybackTransform& transform, float playbackScaleX,
                                  float playbackScaleY, FPoint& point);
// The factor for lengths: the mean scale field times the mean playback factor, held to
// 0.001..1000; the fields count as stored, without the point clamp.
float ScriptPlaybackScaleSize(const ScriptPlaybackTransform& transform, float playbackScaleX,
                              float playbackScaleY);
