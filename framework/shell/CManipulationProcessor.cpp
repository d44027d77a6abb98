/*
 * Turns a changing set of contacts into translation, scale, expansion and rotation reported to a
 * sink. Rebase records the centroid, mean radius and angle of the current contacts together with
 * the totals so far, and Step measures again and adds the difference to those totals. Each change
 * of the contact set must therefore be followed by Rebase before the next Step. The first contact
 * down starts a manipulation, and the last one up completes it.
 */
#include "framework/shell/CManipulationProcessor.h"

#include <cmath>

namespace {
constexpr float kPi = 3.14159265f;
// Brings an angle difference into (-π, π].
float Wrap(float a) {
  while (a > kPi) a -= 2.0f * kPi;
  while (a <= -kPi) a += 2.0f * kPi;
  return a;
}
}  // namespace

void CManipulationProcessor::SetMinimumScaleRotateRadius(float radius) {
  // The finite test comes first because NaN and infinity would make the radius comparisons in Step
  // useless.
  minRadius_ = std::isfinite(radius) && radius > 0.0f ? radius : 0.0f;
}

int32_t CManipulationProcessor::Find(uint32_t id) const {
  for (int32_t i = 0; i < contacts_.Count(); ++i) {
    if (contacts_[i].id == id) return i;
  }
  return -1;
}

void CManipulationProcessor::Measure(float& cx, float& cy, float& radius, float& angle) const {
  const int32_t n = contacts_.Count();
  cx = cy = radius = angle = 0.0f;
  if (n == 0) return;
  for (const Contact& c : contacts_) cx += c.x, cy += c.y;
  cx /= static_cast<float>(n);
  cy /= static_cast<float>(n);
  // Contacts at (0, 0) and (200, 0) give the centroid (100, 0) and a mean radius of 100.
  for (const Contact& c : contacts_) radius += std::hypot(c.x - cx, c.y - cy);
  radius /= static_cast<float>(n);
  // The angle of the first contact about the centroid stands for the set; with one contact
  // there is no angle.
  if (n > 1) angle = std::atan2(contacts_[0].y - cy, contacts_[0].x - cx);
}

void CManipulationProcessor::Rebase() {
  float r, a;
  Measure(baseX_, baseY_, r, a);
  baseRadius_ = r;
  baseAngle_ = a;
  atBase_ = cumulative_;
}

void CManipulationProcessor::Step() {
  float cx, cy, radius, angle;
  Measure(cx, cy, radius, angle);
  pivotX_ = cx;
  pivotY_ = cy;
  const ManipulationValues before = cumulative_;
  if (supported_ & kTranslateX) cumulative_.translationX = atBase_.translationX + cx - baseX_;
  if (supported_ & kTranslateY) cumulative_.translationY = atBase_.translationY + cy - baseY_;
  // Scale and rotation only between contacts spread far enough to measure them.
  if (contacts_.Count() > 1 && baseRadius_ >= minRadius_ && baseRadius_ > 0.0f &&
      radius >= minRadius_) {
    if (supported_ & kScale) {
      // With a base radius of 100 and a base scale of 2, a radius of 150 gives scale 3 and adds 50
      // to the expansion. The test for a base radius above 0 guards this division when the minimum
      // is 0.
      cumulative_.scale = atBase_.scale * (radius / baseRadius_);
      cumulative_.expansion = atBase_.expansion + (radius - baseRadius_);
    }
    // Without the wrap, a small turn across the ±π seam would look almost full: from 3.0 to -3.0
    // the difference is -6.0, which becomes about 0.28.
    if (supported_ & kRotate) cumulative_.rotation = atBase_.rotation + Wrap(angle - baseAngle_);
  }
  ManipulationValues delta;
  delta.translationX = cumulative_.translationX - before.translationX;
  delta.translationY = cumulative_.translationY - before.translationY;
  // Scale multiplies, so its delta is a ratio where the others are differences. A previous scale
  // of 0, left by contacts that met in one point, gives 1 instead of a division by zero.
  delta.scale = before.scale != 0.0f ? cumulative_.scale / before.scale : 1.0f;
  delta.expansion = cumulative_.expansion - before.expansion;
  delta.rotation = cumulative_.rotation - before.rotation;
  if (sink_ != nullptr) sink_->ManipulationDelta(cx, cy, delta, cumulative_);
}

void CManipulationProcessor::ProcessDown(uint32_t id, float x, float y) {
  if (!std::isfinite(x) || !std::isfinite(y) || Find(id) >= 0) return;
  // A contact that cannot be stored is dropped whole: Find does not know its id, so its later
  // moves and lift are ignored.
  if (contacts_.Add(Contact{id, x, y}) != 0) return;
  if (!active_) {
    active_ = true;
    cumulative_ = ManipulationValues{};
    // Must follow the reset, since Rebase copies the cumulative values as the new starting point.
    Rebase();
    pivotX_ = x;
    pivotY_ = y;
    if (sink_ != nullptr) sink_->ManipulationStarted(x, y);
    return;
  }
  // A second contact at (200, 0) beside one at (0, 0) shifts the centroid by 100; rebasing keeps
  // that shift out of the translation.
  Rebase();
}

void CManipulationProcessor::ProcessMove(uint32_t id, float x, float y) {
  const int32_t i = Find(id);
  if (i < 0 || !active_ || !std::isfinite(x) || !std::isfinite(y)) return;
  if (contacts_[i].x == x && contacts_[i].y == y) return;
  contacts_[i].x = x;
  contacts_[i].y = y;
  Step();
}

void CManipulationProcessor::ProcessUp(uint32_t id, float x, float y) {
  const int32_t i = Find(id);
  if (i < 0) return;
  // Takes in the lift position while the contact still counts. A non-finite position is ignored
  // there, but the contact is removed all the same.
  ProcessMove(id, x, y);
  contacts_.RemoveAt(i);
  if (contacts_.Count() == 0) {
    CompleteManipulation();
    return;
  }
  Rebase();
  // The remaining contacts carry on; the sink learns how many are left at its next delta.
  Step();
}

void CManipulationProcessor::CompleteManipulation() {
  if (!active_) return;
  // Cleared before the sink is told, so a nested call from the sink returns at once.
  active_ = false;
  (void)contacts_.RemoveAll();  // always kStatusOk
  if (sink_ != nullptr) sink_->ManipulationCompleted(pivotX_, pivotY_, cumulative_);
}
