/*
 * Turns a stream of pseudo-random numbers into mouse and keyboard events, one per call. NextEvent
 * draws once to choose a kind by weight, then again for whatever that kind needs: a place, a hold
 * time, a path or a chord. Only the state inside Dice carries over between calls, so adding,
 * removing or reordering a draw changes the events that follow for a given seed.
 */
#include "MonkeyEvents.h"

#include <algorithm>

namespace monkey {

namespace {

// How often each kind of event comes, out of the sum.
constexpr int kControlClicks = 30;
constexpr int kScreenClicks = 8;
constexpr int kRightClicks = 6;
constexpr int kCanvasDrags = 16;
constexpr int kPaneDrags = 8;
constexpr int kChords = 16;
constexpr int kEscapes = 6;
constexpr int kEnters = 4;
constexpr int kMenuTitles = 6;
constexpr int kLongestHold = 300;

// Boxes are half-open, so the last pixel inside is right - 1, bottom - 1. The box must not be
// empty: std::clamp needs its low bound no higher than its high one.
Point Clamped(Point p, const Box& box) {
  return {std::clamp(p.x, box.left, box.right - 1), std::clamp(p.y, box.top, box.bottom - 1)};
}

// A press and many moves wandering from `start`, each at most `step` pixels, kept on the screen.
std::vector<Point> Wander(Dice& dice, Point start, int moves, int step, const Box& screen) {
  std::vector<Point> path{start};
  Point at = start;
  int dx = dice.Between(-step, step), dy = dice.Between(-step, step);
  for (int i = 0; i < moves; ++i) {
    // The hand keeps its heading for a while and turns now and then.
    if (dice.Below(6) == 0) {
      dx = dice.Between(-step, step);
      dy = dice.Between(-step, step);
    }
    // At an edge the heading stays, so the point may rest there or slide along it until the next
    // turn.
    at = Clamped({at.x + dx, at.y + dy}, screen);
    path.push_back(at);
  }
  return path;
}

// An empty list costs no draw, so the targets shape the sequence as well as the seed.
const Box& AnyOf(Dice& dice, const std::vector<Box>& boxes, const Box& otherwise) {
  if (boxes.empty()) return otherwise;
  return boxes[static_cast<size_t>(dice.Below(static_cast<int>(boxes.size())))];
}

}  // namespace

uint64_t Dice::Next() {
  uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// n = 0 would divide by zero, so callers check for empty lists first.
int Dice::Below(int n) { return static_cast<int>(Next() % static_cast<uint64_t>(n)); }

// Between(-24, 24) takes Below(49), 0 to 48, and shifts it to -24 to 24.
int Dice::Between(int low, int high) { return low + Below(high - low + 1); }

Point Dice::In(const Box& box) {
  return {Between(box.left, box.right - 1), Between(box.top, box.bottom - 1)};
}

Event NextEvent(Dice& dice, const Targets& targets) {
  constexpr int kSum = kControlClicks + kScreenClicks + kRightClicks + kCanvasDrags + kPaneDrags +
                       kChords + kEscapes + kEnters + kMenuTitles;
  int roll = dice.Below(kSum);
  Event event;
  // Each call takes its weight off the roll, and the first to go below zero wins: 40 becomes 10,
  // 2, then -4, a right click. The order of the branches therefore matters.
  const auto next = [&roll](int weight) {
    roll -= weight;
    return roll < 0;
  };
  if (next(kControlClicks)) {
    event.path = {dice.In(AnyOf(dice, targets.controls, targets.screen))};
    event.holdMillis = dice.Between(0, kLongestHold);
  } else if (next(kScreenClicks)) {
    event.path = {dice.In(targets.screen)};
    event.holdMillis = dice.Between(0, kLongestHold);
  } else if (next(kRightClicks)) {
    event.act = Act::kRightClick;
    const bool onControl = dice.Below(2) == 0;
    event.path = {
        dice.In(onControl ? AnyOf(dice, targets.controls, targets.screen) : targets.screen)};
    event.holdMillis = dice.Between(0, kLongestHold);
  } else if (next(kCanvasDrags)) {
    event.act = Act::kDrag;
    // The press lands on the canvas, but the moves may leave it for the rest of the screen.
    event.path = Wander(dice, dice.In(targets.canvas), dice.Between(8, 60), 24, targets.screen);
  } else if (next(kPaneDrags)) {
    event.act = Act::kDrag;
    const Point start = dice.In(AnyOf(dice, targets.controls, targets.screen));
    event.path = Wander(dice, start, dice.Between(8, 40), 30, targets.screen);
  } else if (next(kChords)) {
    event.act = Act::kChord;
    event.chord =
        targets.chords == 0 ? 0 : static_cast<size_t>(dice.Below(static_cast<int>(targets.chords)));
    // With no chords index 0 would name nothing, so the event becomes Escape.
    if (targets.chords == 0) event.act = Act::kEscape;
  } else if (next(kEscapes)) {
    event.act = Act::kEscape;
  } else if (next(kEnters)) {
    event.act = Act::kEnter;
  } else {
    event.path = {dice.In(AnyOf(dice, targets.menuTitles, targets.screen))};
    event.holdMillis = dice.Between(0, kLongestHold);
  }
  return event;
}

const char* ActName(Act act) {
  switch (act) {
    case Act::kClick:
      return "click";
    case Act::kRightClick:
      return "right click";
    case Act::kDrag:
      return "drag";
    case Act::kChord:
      return "key chord";
    case Act::kEscape:
      return "Escape";
    case Act::kEnter:
      return "Enter";
  }
  return "event";
}

}  // namespace monkey
