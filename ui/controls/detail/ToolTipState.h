#pragma once

class CKV2Control;

// The tool-tip tracker's one state, shared by every control: the control whose tip showed last
// and the one being watched. A control being destroyed leaves it.
void ForgetToolTipControl(const CKV2Control* control);
