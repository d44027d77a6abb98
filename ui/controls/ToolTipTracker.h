#pragma once

class CKV2Control;

// What the tool-tip tracker holds, for tests and for code that must start it afresh (a new
// main window): no tip shown last, no control watched.
void ResetToolTipTracker();
const CKV2Control* GetToolTipShownControl();
const CKV2Control* GetToolTipWatchedControl();
