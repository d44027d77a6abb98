/*
 * Tells a click on a colour button from a long hold. HoldColourButton runs a held-press loop whose
 * step watches a timer, and once the loop has returned it sends the floating picker command with
 * the colour unpacked to floats.
 */
#include "ui/panes/ColourButtonHold.h"

#include "engine/backbone/uihost/UiHost.h"
#include "framework/shell/CTimer.h"
#include "ui/controls/CKV2Control.h"

CColourValue ColourOfButton(uint32_t packed) {
  CColourValue colour;
  colour.SetRGB(static_cast<float>((packed >> 16) & 0xFFu) / 255.0f,
                static_cast<float>((packed >> 8) & 0xFFu) / 255.0f,
                static_cast<float>(packed & 0xFFu) / 255.0f);
  colour.alpha = 1.0f;
  return colour;
}

ColourHold HoldColourButton(CKV2Control* control, HeldPressEntry entry, uint32_t packed,
                            gCCmdTarget* sender) {
  if (control == nullptr || control->GetWidget() == nullptr) return ColourHold::kReleased;
  struct Wait {
    CTimer timer;
    bool due = false;
  } wait;
  wait.timer.Start();
  HeldPress press;
  press.widget = control->GetWidget();
  press.entry = entry;
  press.owner = &control->Life();
  press.context = &wait;
  press.step = [](void* context) {
    auto& w = *static_cast<Wait*>(context);
    // The comparison is strict: at exactly 500 ms the step still returns true and the hold goes
    // on.
    w.due = w.timer.ElapsedMilliseconds() > kColourHoldMs;
    return !w.due;
  };
  const HeldPressEnd end = RunHeldPress(press);
  // Tested before the due flag, because the control may be gone even when the time has passed.
  if (end == HeldPressEnd::kGone || end == HeldPressEnd::kQuit) return ColourHold::kGone;
  if (!wait.due) return ColourHold::kReleased;
  // The loop has taken its entry off: the picker that opens gets the pointer.
  CColourValue colour = ColourOfButton(packed);
  (void)GetUiHost()->HandleCommand(kCmdTriggerFloatingColour, &colour, sender);
  return ColourHold::kFloating;
}
