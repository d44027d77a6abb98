#pragma once
#include <cstdint>

class CLifeAnchor;
class CWidget;

// The one wait for a held button that every press, drag, hold and slide uses: it ticks the
// application while the primary button (or the pen) is down. A tick may delete the widget or
// the control or pane behind it (a command, script playback, shutdown), and a release may
// never come when another client breaks the pointer grab (the backends report that as the
// release); the loop ends in every such case and always takes off what it put on.

// What the loop puts on while it waits.
enum class HeldPressEntry : uint32_t {
  kNone = 0,
  kCapture = 1,      // CBackdrop::PushCapture
  kEditCapture = 2,  // CBackdrop::PushEditCapture
  kModal = 3,        // CBackdrop::PushModalWidget
  kModalKeepHeartbeat = 4,
};

// Why it ended.
enum class HeldPressEnd : uint32_t {
  kReleased = 0,  // the button is up and everything the loop holds is alive
  kGone = 1,      // the widget or its owner was destroyed during a tick
  kQuit = 2,      // the application is quitting
  kStopped = 3,   // the step asked to stop
};

struct HeldPress {
  // Pushed as `entry`, watched, and its window holds the pointer grab while the loop runs.
  CWidget* widget = nullptr;
  HeldPressEntry entry = HeldPressEntry::kCapture;
  // The control or pane behind the widget, when there is one.
  const CLifeAnchor* owner = nullptr;
  // Runs after every tick while everything lives; false ends the loop.
  bool (*step)(void* context) = nullptr;
  void* context = nullptr;
  // The secondary button is the one held (a right-button drag) instead of the primary.
  bool secondary = false;
};

// Without an application there is nothing to tick: kReleased at once.
HeldPressEnd RunHeldPress(const HeldPress& press);
