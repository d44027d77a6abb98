#pragma once
// The monkey's events: made from its seed alone, never from what the screen shows, so that a
// seed and an event count give the same events again.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "../WholeSession.h"

namespace monkey {

using whole::Box;
using whole::Point;

// A generator of the monkey's own, so that a seed gives the same numbers with every compiler
// and standard library (splitmix64).
class Dice {
 public:
  explicit Dice(uint64_t seed) : state_(seed) {}
  uint64_t Next();
  // 0 <= result < n, for n > 0.
  int Below(int n);
  int Between(int low, int high);  // inclusive
  Point In(const Box& box);

 private:
  uint64_t state_;
};

// Where the monkey aims, in screen coordinates.
struct Targets {
  Box screen;
  Box canvas;
  std::vector<Box> controls;    // drawn controls of the corner pop-ups and the menu bar
  std::vector<Box> menuTitles;  // the menu bar's titles
  size_t chords = 0;            // how many key chords it may press
};

enum class Act { kClick, kRightClick, kDrag, kChord, kEscape, kEnter };

struct Event {
  Act act = Act::kClick;
  std::vector<Point> path;  // a click's point, or a drag's press, moves and release
  int holdMillis = 0;       // how long a click's button stays down
  size_t chord = 0;
};

Event NextEvent(Dice& dice, const Targets& targets);

// What the event was, for a person reading a failure.
const char* ActName(Act act);

}  // namespace monkey
