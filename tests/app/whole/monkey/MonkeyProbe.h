#pragma once
// A harmless question the program answers while its event loop runs: the window manager's ping,
// sent to its main window and answered through the root window. A program that answers none
// within the limit hangs. A connection of its own, so that the answers wait for no one else's
// events.
#include <chrono>

namespace monkey {

class Probe {
 public:
  Probe() = default;
  ~Probe();
  Probe(const Probe&) = delete;
  Probe& operator=(const Probe&) = delete;

  bool Open();
  // Whether the window offers to answer pings.
  bool Answers(unsigned long window);
  // Pings the window; true once its answer came within the limit.
  bool Ping(unsigned long window, std::chrono::milliseconds limit);
  // Gives the window the keyboard, as a window manager does when a person clicks its frame.
  void Focus(unsigned long window);
  int ScreenWidth() const;
  int ScreenHeight() const;

 private:
  void* display_ = nullptr;
  long serial_ = 1;
};

}  // namespace monkey
