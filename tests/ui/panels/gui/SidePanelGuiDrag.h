#pragma once
// The side panels' window tests: a held press at the X server that moves a step a tick.
#include <gtest/gtest.h>

#include "ui/panes/gui/PackedPaneGuiWorld.h"

namespace sidepanelgui {

class SidePanelGui : public panegui::PackedPaneGui {
 protected:
  // A held press at `from` that moves by `step` a tick, `moves` times, then lets go; the
  // program's own loop runs the ticks.
  void HeldDrag(IPoint from, IPoint step, int moves) {
    x_.MoveTo(from.x, from.y);
    plat::SleepMs(50);
    (void)PumpUntil([] { return false; }, 100'000);
    IPoint at = from;
    int done = 0;
    bool released = false;
    app_->onTick = [&](int) {
      if (released) return;
      if (done < moves) {
        at = {at.x + step.x, at.y + step.y};
        x_.MoveTo(at.x, at.y);
        ++done;
        plat::SleepMs(15);
      } else {
        x_.Button(1, false);
        released = true;
      }
    };
    x_.Button(1, true);
    ASSERT_TRUE(PumpUntil([&] { return released; }, 10'000'000)) << "the drag never ran";
    (void)PumpUntil([] { return false; }, 200'000);
    app_->onTick = nullptr;
  }
};

}  // namespace sidepanelgui
