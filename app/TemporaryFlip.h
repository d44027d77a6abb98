#pragma once
#include <cstdint>

#include "framework/core/gCStatus.h"

class CKV3ShortcutManager;
class CKV3UIManager;

// "Canvas Temporary H Flip" (0xB2DFA099) and "Canvas Temporary V Flip": the canvas shows
// flipped while the command's shortcut key is held, and flips back when it is let go, when the
// main window loses the keyboard or goes, or when the program quits. A second one while the
// first runs does nothing; a command without a shortcut does nothing. Always 0.
gCStatus TemporaryFlip(CKV3UIManager& manager, const CKV3ShortcutManager* shortcuts,
                       uint32_t command);

// The virtual key that gives a key code (letters, digits, the named keys); 0 for none.
uint32_t VirtualKeyOf(int32_t key);
