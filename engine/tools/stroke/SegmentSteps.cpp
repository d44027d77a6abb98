#include <cmath>

#include "engine/tools/base/CToolBase.h"
#include "engine/tools/base/ToolIds.h"

namespace {
constexpr double kSegmentStepsTwoPi = 6.283185307179586;
// |Np + N|^2 for turns of the normal of 20 and 30 degrees.
constexpr float kTurnUnder20 = 3.8793852f;
constexpr float kTurnUnder30 = 3.7320509f;

struct Axis {
  float x, y;
};

// unit(a + b). Opposite axes (a fixed head whose azimuth jumped half a turn) have no
// half-way axis: the newer one, b, stands in rather than a NaN edge.
Axis HalfWay(const Axis& a, const Axis& b) {
  const float x = a.x + b.x, y = a.y + b.y;
  const float len = static_cast<float>(std::hypot(static_cast<double>(x), static_cast<double>(y)));
  if (len == 0.0f) return b;
  return {x / len, y / len};
}

void SetEdge(float* corners, float cx, float cy, const Axis& n, float r) {
  corners[0] = cx - n.x * r;
  corners[1] = cy - n.y * r;
  corners[2] = cx + n.x * r;
  corners[3] = cy + n.y * r;
}

uint32_t Rounded(float v) { return static_cast<uint32_t>(RoundHalfAway(v)); }
}  // namespace

gCStatus CToolBase::PaintQuad(StrokeTarget* target, IRect* dirty, bool first) {
  ApplyDab(target);
  IRect rect;
  const gCStatus status = LayDabs(target, &rect);
  if (dirty) *dirty = first ? rect : RectUnion(*dirty, rect);
  return status;
}

gCStatus CToolBase::StepSegmentStart(StrokeTarget* target, IRect* dirty) {
  StrokeSample& h = currentState_.head;
  StrokeSample& hp = previousState_.head;
  const float r = GetHeadRadius(h), rp = GetHeadRadius(hp), m = (r + rp) / 2.0f;
  const Axis n{currentState_.normal[0], currentState_.normal[1]};
  SetEdge(currentState_.corners, h.pen.x, h.pen.y, n, r);
  // The first quad starts behind the first head position, by the tool's start factor.
  const float back = m * GetStartSegmentFactor();
  hp.pen.x = h.pen.x - currentState_.direction[0] * back;
  hp.pen.y = h.pen.y - currentState_.direction[1] * back;
  hp.corner = 0;
  SetEdge(previousState_.corners, hp.pen.x, hp.pen.y, n, rp);
  segmentPhase_ = kPhaseStart;
  const gCStatus status = PaintQuad(target, dirty, true);
  if (status == kStatusOk) travelDistance_ += Rounded(m + 5.5f);
  return status;
}

gCStatus CToolBase::StepSegment(StrokeTarget* target, IRect* dirty) {
  const StrokeSample& h = currentState_.head;
  const StrokeSample& hp = previousState_.head;
  const float r = GetHeadRadius(h);
  float* e = currentState_.corners;
  float* p = previousState_.corners;
  float* dirField = currentState_.direction;
  float* normField = currentState_.normal;
  const Axis d{dirField[0], dirField[1]}, n{normField[0], normField[1]};
  const Axis dp{previousState_.direction[0], previousState_.direction[1]};
  const Axis np{previousState_.normal[0], previousState_.normal[1]};
  const float q = (np.x + n.x) * (np.x + n.x) + (np.y + n.y) * (np.y + n.y);
  segmentPhase_ = kPhaseMiddle;
  gCStatus status = kStatusOk;

  if (h.corner != 0) {
    // The last quad left the current edge on the previous step's: carry it on along the old
    // direction to close that segment, then open the new one from behind the head.
    segmentPhase_ = kPhaseCornerClose;
    const float forward = r * GetSegmentFactor();
    for (int32_t k = 0; k < 4; k += 2) {
      e[k] += dp.x * forward;
      e[k + 1] += dp.y * forward;
    }
    status = PaintQuad(target, dirty, true);
    if (status != kStatusOk) return status;
    segmentPhase_ = kPhaseCornerOpen;
    alternate_ ^= 1u;
    SetEdge(e, h.pen.x, h.pen.y, n, r);
    for (int32_t k = 0; k < 4; k += 2) {
      p[k] = e[k] - d.x * forward;
      p[k + 1] = e[k + 1] - d.y * forward;
    }
    status = PaintQuad(target, dirty, false);
  } else if (q >= kTurnUnder20) {
    SetEdge(e, h.pen.x, h.pen.y, n, r);
    status = PaintQuad(target, dirty, true);
  } else if (q < kTurnUnder30) {
    // A sharp turn of the head: four quads turning a quarter of the way each.
    const Axis mn = HalfWay(np, n), md = HalfWay(dp, d);
    const Axis normals[4] = {HalfWay(np, mn), mn, HalfWay(mn, n), n};
    const Axis directions[4] = {HalfWay(dp, md), md, HalfWay(md, d), d};
    for (int32_t k = 0; k < 4 && status == kStatusOk; ++k) {
      normField[0] = normals[k].x;
      normField[1] = normals[k].y;
      dirField[0] = directions[k].x;
      dirField[1] = directions[k].y;
      const float f = static_cast<float>(k + 1) / 4.0f;
      SetEdge(e, hp.pen.x + (h.pen.x - hp.pen.x) * f, hp.pen.y + (h.pen.y - hp.pen.y) * f,
              normals[k], r);
      status = PaintQuad(target, dirty, k == 0);
    }
    normField[0] = n.x;
    normField[1] = n.y;
    dirField[0] = d.x;
    dirField[1] = d.y;
  } else {
    // Between 20 and 30 degrees two quads, through the half-way axis at the middle.
    const float root = static_cast<float>(std::sqrt(static_cast<double>(q)));
    const Axis mn{(n.x + np.x) / root, (n.y + np.y) / root};
    const Axis md = HalfWay(dp, d);
    const Axis threeQuarter = HalfWay(n, mn);
    const Axis dirThreeQuarter = HalfWay(d, md);
    dirField[0] = dirThreeQuarter.x;
    dirField[1] = dirThreeQuarter.y;
    normField[0] = threeQuarter.x;
    normField[1] = threeQuarter.y;
    SetEdge(e, (h.pen.x + hp.pen.x) / 2.0f, (h.pen.y + hp.pen.y) / 2.0f, mn, r);
    status = PaintQuad(target, dirty, true);
    if (status == kStatusOk) {
      SetEdge(e, h.pen.x, h.pen.y, threeQuarter, r);
      dirField[0] = d.x;
      dirField[1] = d.y;
      normField[0] = n.x;
      normField[1] = n.y;
      status = PaintQuad(target, dirty, false);
    }
  }
  if (status == kStatusOk) travelDistance_ += Rounded(h.pen.pressure * 20.0f + 5.5f);
  return status;
}

gCStatus CToolBase::StepSegmentEnd(StrokeTarget* target, IRect* dirty) {
  StrokeSample& h = currentState_.head;
  float* e = currentState_.corners;
  float* p = previousState_.corners;
  if (segmentCount_ == 0) {
    strokeLength_ = 10000.0f;
    h.pen.pressure = peakPressure_;
    previousState_.head.pen.pressure = peakPressure_;
    StrokeSample held = h;
    held.pen.pressure =
        held.pen.pressure < 0.0f ? 0.0f : (held.pen.pressure > 1.0f ? 1.0f : held.pen.pressure);
    const float r = GetTapSize(held) / 2.0f;
    double a = GetDabAngle(h);
    if (fixedHeadAngle_ != 0) {
      previousState_.normal[0] = currentState_.normal[0];
      previousState_.normal[1] = currentState_.normal[1];
      a = (static_cast<double>(GetMirroredValue()) + (1.5 - static_cast<double>(h.pen.azimuth))) *
          kSegmentStepsTwoPi;
      currentState_.normal[0] = static_cast<float>(std::cos(a));
      currentState_.normal[1] = static_cast<float>(-std::sin(a));
    }
    const float s = static_cast<float>(std::sin(a)), c = static_cast<float>(std::cos(a));
    segmentPhase_ = kPhaseTap;
    SetEdge(e, h.pen.x, h.pen.y, {c, -s}, r);
    // A quad of the tap's length centred on the head.
    const float length = r * GetTapLengthFactor();
    const float vx = s * length, vy = c * length;
    for (int32_t k = 0; k < 4; k += 2) {
      e[k] += vx;
      e[k + 1] += vy;
      p[k] = e[k] - 2.0f * vx;
      p[k + 1] = e[k + 1] - 2.0f * vy;
    }
    // The tap's dab runs once on its own and once with the quad.
    ApplyDab(target);
  } else {
    const float r = GetHeadRadius(h);
    const float* dp = previousState_.direction;
    const float* n = currentState_.normal;
    if (toolId_ == kToolOilPaint && KeepsStrokeEndWidth() == 0) {
      // The oil brush's end narrows to 0.7 of the width and reaches 0.7 r ahead.
      const float k = r * 0.7f;
      e[0] = h.pen.x + (dp[0] - n[0]) * k;
      e[1] = h.pen.y + (dp[1] - n[1]) * k;
      e[2] = h.pen.x + (dp[0] + n[0]) * k;
      e[3] = h.pen.y + (dp[1] + n[1]) * k;
    } else {
      const float forward = r * GetEndSegmentFactor();
      for (int32_t k = 0; k < 4; k += 2) {
        e[k] += dp[0] * forward;
        e[k + 1] += dp[1] * forward;
      }
    }
    segmentPhase_ = kPhaseEnd;
  }
  const gCStatus status = PaintQuad(target, dirty, true);
  if (status == kStatusOk) travelDistance_ += 500u;
  return status;
}
