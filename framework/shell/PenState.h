#pragma once
#include <cstdint>

// One pen sample. x and y are pixels in the main window's client coordinates; pressure runs 0
// to 1 after the response curve; tilt is 1.0 upright; azimuth and twist are turns; state is 1
// for a pen sample and 0 for a mouse one; tangent pressure is the airbrush wheel, 1.0 without;
// button is 1 while a pen button other than the tip is held (a mouse sample never has it).
struct PenState {
  float x = 0.0f;
  float y = 0.0f;
  float pressure = 0.0f;
  float tilt = 1.0f;
  float azimuth = 0.0f;
  uint32_t state = 0;
  float twist = 0.0f;
  float tangentPressure = 1.0f;
  uint32_t button = 0;
};

// Markers of the tablet manager's own sample: nothing read yet, and flushed (or out of
// proximity), after which the next poll takes the cursor.
constexpr float kPenNoSample = -1000.0f;
constexpr float kPenFlushed = -2000.0f;

// Process-wide pen values, read and written on the main thread.
struct PenProcessValues {
  float curveBias = 0.5f;
  float curveShape = 0.5f;
  uint32_t cursorPosition = 1;  // 1: positions from the system cursor, 0: from the tablet
  uint32_t windowsPen = 1;      // the stylus paths
  uint32_t wintab = 1;          // the tablet context path
  uint32_t touch = 1;           // touch input and gestures
  uint32_t orientationSupported = 0;
  uint32_t twistSupported = 0;
  uint32_t tangentSupported = 0;
  float lastWheel = -1.0f;
  uint32_t eraserEnd = 0;
  // The outline cursor's nominal pressure, kept where the pen settings keep theirs.
  float sharedPressure = 0.0f;
};
PenProcessValues& PenValues();

void SetCurveBias(float bias);
void SetCurveShape(float shape);

// The curve parameter p from the bias A and the shape B: A / ((1/B - 2)(1 - A) + 1), both
// taken into 0..1 first. Where the formula divides by zero its limit is used: shape 0 gives 0
// (1 for bias 1), shape 1 with bias 0 gives 1, as every other bias does with shape 1.
float PressureCurveParameter(float bias, float shape);
// A value through the weight curve of the process's curve bias and shape, with w the curve
// parameter: (1.2w + 0.05) x value below w = 0.5, else ((2w - 1) x 0.35 + 0.65) x value held to
// at most 1.
float ApplyCurveBias(float value);
// The response of a raw pressure: gain 2p from p = 0.5 upwards (limited to 1), else
// 1.5p + 0.25, never below 0. A raw value that is not a number gives 0.
float PressureResponse(float raw, float p);
