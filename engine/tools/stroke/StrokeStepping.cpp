#include <cmath>

#include "engine/cells/PenStateMath.h"
#include "engine/tools/base/CToolBase.h"
#include "engine/tools/base/StrokeClock.h"
#include "engine/tools/base/ToolEngineHost.h"
#include "engine/tools/base/ToolIds.h"

namespace {
constexpr double kStrokeSteppingTwoPi = 6.283185307179586;

FPoint Position(const StrokeSample& s) { return {s.pen.x, s.pen.y}; }

// In double, so a far-off sample gives a huge length rather than infinity, and both builds
// agree on the last bit.
float StrokeLength(float x, float y) {
  return static_cast<float>(std::hypot(static_cast<double>(x), static_cast<double>(y)));
}

bool IsFinite(const PenState& p) {
  return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.pressure) &&
         std::isfinite(p.tilt) && std::isfinite(p.azimuth) && std::isfinite(p.twist) &&
         std::isfinite(p.tangentPressure);
}

// a + (a - b): the neighbour mirrored through a, so the curve leaves a along the chord.
StrokeSample Mirrored(const StrokeSample& a, const StrokeSample& b) {
  StrokeSample out;
  PenStateSubtract(out.pen, a.pen, b.pen);
  PenStateAdd(out.pen, a.pen, out.pen);
  out.corner = 0;
  return out;
}

StrokeSample Midpoint(const StrokeSample& a, const StrokeSample& b) {
  StrokeSample out;
  PenStateAdd(out.pen, a.pen, b.pen);
  PenStateDivide(out.pen, out.pen, 2.0f);
  out.corner = 0;
  return out;
}

float StrokeSteppingClamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

// The step sample both walks build: pressure and tilt along B..C at u, the rest from C.
StrokeSample StepSample(const FPoint& at, const StrokeSample& b, const StrokeSample& c, float u,
                        uint32_t state) {
  StrokeSample s;
  const float pressure = b.pen.pressure + (c.pen.pressure - b.pen.pressure) * u;
  s.pen = {at.x,
           at.y,
           pressure < 0.0f ? 0.0f : pressure,
           StrokeSteppingClamp01(b.pen.tilt + (c.pen.tilt - b.pen.tilt) * u),
           c.pen.azimuth,
           state,
           c.pen.twist,
           c.pen.tangentPressure};
  s.corner = 0;
  return s;
}
}  // namespace

void CToolBase::StartStepping(const StrokeSample& first) {
  (void)pendingSamples_.RemoveAll();  // always kStatusOk
  ForgetSamplesForCopies();
  StrokeSample s = first;
  s.corner = 0;
  // An empty array's first slot comes from its initial growth, which cannot fail here: a
  // failed append leaves the walk empty, and StepStroke then never steps.
  (void)pendingSamples_.Add(s);
  for (StrokeSample& w : stepWindow_) w = s;
  stepPosition_ = 0.0f;
  stepDistance_ = 0.0f;
  penMoveCount_ = 0;
  segmentCount_ = 0;
  stencilWalk_ = 0;
  peakPressure_ = -10000.0f;
  strokeLength_ = 0.0f;
  stepsSinceSample_ = 0;
  stepsDrained_ = true;
}

gCStatus CToolBase::QueueStepSample(const StrokeSample& sample) {
  if (!IsFinite(sample.pen)) return kStatusBadParameter;
  const gCStatus status = pendingSamples_.Add(sample);
  if (status == kStatusOk) strokeClock_ = StrokeClockNow();
  return status;
}

float CToolBase::GetHeadRadius(const StrokeSample& sample) {
  StrokeSample held = sample;
  held.pen.pressure = StrokeSteppingClamp01(held.pen.pressure);
  return GetSizeForSample(held) / 2.0f;
}

int32_t CToolBase::StepStroke(float zoom) {
  if (penMoveCount_ <= 3 && pendingSamples_.Count() <= 3) {
    stepsDrained_ = true;
    return 0;
  }
  const bool fine = PaintsWhenStill() != 0;
  int32_t produced = 0;
  while (produced == 0) {
    const int32_t count = pendingSamples_.Count();
    if (count < 4) break;
    const float pos = stepPosition_;
    const int32_t i = static_cast<int32_t>(pos);
    const float t = pos - static_cast<float>(i);
    const int32_t last = count - 1;
    if (pos < static_cast<float>(last)) {
      auto at = [&](int32_t k) { return pendingSamples_[k < 0 ? 0 : (k > last ? last : k)]; };
      StrokeSample a = at(i - 1);
      const StrokeSample b = at(i);
      const StrokeSample c = at(i + 1);
      StrokeSample e = at(i + 2);
      if (c.corner != 0 || stencilWalk_ != 0) a = Mirrored(b, c);
      if (e.corner != 0 || stencilWalk_ != 0) e = Mirrored(c, b);

      const float d = StrokeLength(c.pen.x - b.pen.x, c.pen.y - b.pen.y);
      // Neighbours one chord away, so unevenly spaced samples do not overshoot the curve.
      if (a.pen.x != b.pen.x || a.pen.y != b.pen.y) {
        const float ax = b.pen.x - a.pen.x, ay = b.pen.y - a.pen.y, len = StrokeLength(ax, ay);
        a.pen.x = b.pen.x - ax / len * d;
        a.pen.y = b.pen.y - ay / len * d;
        a.corner = 0;
      }
      if (e.pen.x != c.pen.x || e.pen.y != c.pen.y) {
        const float ex = e.pen.x - c.pen.x, ey = e.pen.y - c.pen.y, len = StrokeLength(ex, ey);
        e.pen.x = c.pen.x + ex / len * d;
        e.pen.y = c.pen.y + ey / len * d;
        e.corner = 0;
      }
      const FPoint pa = Position(a), pb = Position(b), pc = Position(c), pe = Position(e);

      StrokeSample sized = c;
      sized.pen.pressure =
          StrokeSteppingClamp01(c.pen.pressure + (b.pen.pressure - c.pen.pressure) * t);
      float spacing = GetDabSpacing(GetSizeForSample(sized));
      float& carried = stepDistance_;

      if (!fine) {
        if (zoom > 1.0f) {
          spacing /= zoom;
          const float least =
              (toolId_ == kToolOilPaint || toolId_ == kToolPaletteKnife) ? 1.1f : 0.5f;
          if (spacing < least) spacing = least;
        }
        const float x = (spacing - carried) + t * d;
        // A chord so long that one spacing is below the precision of u cannot be stepped
        // along: the position would never move on.
        const bool tooFine = d > 0.0f && !(1.0f + spacing / d > 1.0f);
        if (carried + d < spacing || d <= 0.0f || x >= d || tooFine) {
          carried += (1.0f - t) * d;
          stepPosition_ = static_cast<float>(i + 1);
        } else {
          float u = x / d;
          if (u < 0.0f) u = 0.0f;
          carried = 0.0f;
          stepPosition_ = static_cast<float>(i) + u;
          const uint32_t state = (b.pen.state != 0 || c.pen.state != 0) ? 1u : 0u;
          PushStep(StepSample(CatmullRomPoint(pa, pb, pc, pe, u), b, c, u, state), false);
          produced = 1;
        }
      } else {
        const float z1 = zoom < 1.0f ? 1.0f : zoom;
        const float dt0 = 1.0f / (10000.0f / z1);
        const FPoint m0 = CatmullRomPoint(pa, pb, pc, pe, 0.375f);
        const FPoint m1 = CatmullRomPoint(pa, pb, pc, pe, 0.375f + dt0);
        const float l = StrokeLength(m1.x - m0.x, m1.y - m0.y);
        float dt = l == 0.0f ? 1000000.0f : dt0 / l;
        dt /= zoom * 40.0f;
        float u = t;
        if (StrokeLength(b.pen.x - c.pen.x, b.pen.y - c.pen.y) < 0.0002f) {
          u = 1.0f - 0.9f * dt;
          if (u < 0.0f) u = 0.0f;
        }
        FPoint prev = CatmullRomPoint(pa, pb, pc, pe, u);
        bool found = false;
        FPoint cur = prev;
        while (u < 1.0f) {
          cur = CatmullRomPoint(pa, pb, pc, pe, u);
          carried += StrokeLength(cur.x - prev.x, cur.y - prev.y);
          prev = cur;
          if (carried >= spacing) {
            found = true;
            break;
          }
          // A far-off sample makes dt vanish against u: the walk ends where u stops growing,
          // or where a step of dt could never carry it to the segment's end.
          const float next = u + dt;
          if (!(next > u) || !(1.0f + dt > 1.0f)) break;
          u = next;
        }
        if (found) {
          stepPosition_ = static_cast<float>(i) + u;
          PushStep(StepSample(cur, b, c, u, 0u), true);
          produced = 1;
        } else {
          stepPosition_ = static_cast<float>(i + 1);
          // The time is the newest sample's, not the moment's: how long the steps before took
          // (the machine, a played script's pace) does not make more of them.
          if (SuppressStillSteps() == 0 && stencilWalk_ == 0 && strokeClock_ - stepStamp_ > 3u) {
            ToolEngineHost* host = GetToolEngineHost();
            // A host that counts no copies still has this one.
            const int32_t copies = host->SymmetryCopyCount() < 1 ? 1 : host->SymmetryCopyCount();
            const int32_t turn = host->SymmetryStillStepTurn();
            if (static_cast<int64_t>(cloneIndex_) != turn) {
              stepsDrained_ = true;
              return 0;
            }
            PushStep(c, false);
            produced = 1;
            host->SetSymmetryStillStepTurn((turn + 1) % copies);
          }
        }
      }
    }
    if (stepPosition_ >= 2.0f) {
      if (pendingSamples_.Count() > 0) pendingSamples_.RemoveAt(0);
      stepPosition_ -= 1.0f;
    }
  }
  if (produced != 0) {
    stepStamp_ = strokeClock_;
    ++stepsSinceSample_;
  }
  // Also a step after the stepping had once run out (another copy's still step let this one's
  // turn come) leaves it counted, not run out.
  stepsDrained_ = produced == 0;
  return produced;
}

void CToolBase::PushStep(const StrokeSample& sample, bool fine) {
  StrokeSample* w = stepWindow_;
  w[0] = w[1];
  w[1] = w[2];
  w[2] = sample;

  auto dist2 = [](const StrokeSample& p, const StrokeSample& q) {
    const float dx = p.pen.x - q.pen.x, dy = p.pen.y - q.pen.y;
    return dx * dx + dy * dy;
  };
  const float a = dist2(w[2], w[1]), b = dist2(w[1], w[0]), c = dist2(w[2], w[0]);
  if (fine ? (a + b > c && segmentCount_ > 0) : (a > 0.0001f && b > 0.0001f && a + b > c))
    w[2].corner = 1;
  const bool corner = w[0].corner != 0 || w[1].corner != 0 || w[2].corner != 0;
  if (!corner && stencilWalk_ == 0) w[1] = Midpoint(w[0], w[2]);

  float* dir = currentState_.direction;
  float* dirPrev = previousState_.direction;
  dirPrev[0] = dir[0];
  dirPrev[1] = dir[1];
  const StrokeSample& head = currentState_.head;
  if (corner) {
    dir[0] = w[0].pen.x - head.pen.x;
    dir[1] = w[0].pen.y - head.pen.y;
  }
  if (!corner || fine) {
    if (segmentCount_ == 0) {
      w[0] = w[1];
      w[1] = Midpoint(w[0], w[2]);
      dir[0] = w[2].pen.x - w[0].pen.x;
      dir[1] = w[2].pen.y - w[0].pen.y;
      dirPrev[0] = dir[0];
      dirPrev[1] = dir[1];
    } else {
      const float inertia = GetDirectionInertia();
      dir[0] = (w[0].pen.x - head.pen.x) + dirPrev[0] * inertia;
      dir[1] = (w[0].pen.y - head.pen.y) + dirPrev[1] * inertia;
    }
  }
  const float len = StrokeLength(dir[0], dir[1]);
  if (len != 0.0f) {
    dir[0] /= len;
    dir[1] /= len;
  }
  if (dirPrev[0] == 0.0f && dirPrev[1] == 0.0f) {
    dirPrev[0] = dir[0];
    dirPrev[1] = dir[1];
  }

  float* n = currentState_.normal;
  float* np = previousState_.normal;
  if (fixedHeadAngle_ != 0) {
    np[0] = n[0];
    np[1] = n[1];
    const double angle =
        (static_cast<double>(GetMirroredValue()) + (1.75 - static_cast<double>(head.pen.azimuth))) *
        kStrokeSteppingTwoPi;
    n[0] = static_cast<float>(std::sin(angle));
    n[1] = static_cast<float>(std::cos(angle));
  } else {
    np[0] = -dirPrev[1];
    np[1] = dirPrev[0];
    n[0] = -dir[1];
    n[1] = dir[0];
  }
  stepDistance_ = 0.0f;
}

gCStatus CToolBase::StepHead(StrokeTarget* target, IRect* dirty) {
  previousState_.head = currentState_.head;
  currentState_.head = stepWindow_[0];
  ApplyModifiers();
  const gCStatus status =
      segmentCount_ == 0 ? StepSegmentStart(target, dirty) : StepSegment(target, dirty);
  if (status != kStatusOk && status != kStatusHandled) return status;
  ++segmentCount_;
  return status;
}
