#pragma once
#include <vector>

#include "framework/shell/CBackdropSurface.h"

namespace shelltest {

struct GestureCall {
  IPoint anchor;
  GestureRecord record;
  uint32_t phase;
};

// A window class that keeps every gesture it is given.
template <class Window>
class GestureRecorder : public Window {
 public:
  void OnGesture(IPoint anchor, const GestureRecord& record, uint32_t phase) override {
    calls.push_back(GestureCall{anchor, record, phase});
  }
  std::vector<GestureCall> calls;
};

}  // namespace shelltest
