#pragma once
#include <cstdint>

#include "framework/core/CColourValue.h"
#include "framework/widgets/HeldPress.h"
#include "ui/panes/CKV3FloatingColourPicker.h"

class CKV2Control;
class gCCmdTarget;

// Commands a colour button runs: a click opens the precise colour pane for the colour, a press
// held longer than kColourHoldMs the floating colour picker; both answer the sender.
inline constexpr uint32_t kCmdShowPreciseColourForItem = 0xB2DFA1A0u;
inline constexpr uint32_t kCmdTriggerFloatingColour = 0xB2DFA1B0u;
inline constexpr uint32_t kColourHoldMs = 500u;

// What a colour button press did.
enum class ColourHold : uint32_t {
  kReleased = 0,  // let go first: the click follows
  kFloating = 1,  // held past the time: the floating picker was asked for
  kGone = 2,      // the control went, or the program quits: touch nothing
};

// The colour a button shows, as the pickers take it: its bytes / 255, alpha 1.
CColourValue ColourOfButton(uint32_t packed);

// Holds the press of `control` on `entry` while the primary button is down; once more than
// kColourHoldMs pass, the entry comes off and "CID_TriggerFloatingColour" runs with `packed`'s
// colour and `sender`.
ColourHold HoldColourButton(CKV2Control* control, HeldPressEntry entry, uint32_t packed,
                            gCCmdTarget* sender);
