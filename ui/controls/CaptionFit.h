#pragma once
#include <cstdint>

class CTxWidget;

// The shared caption rule: while the label is wider than `room`, its font shrinks by 1 point,
// at most 6 times and not below 9 points. True when the label was too wide (it was fitted).
bool ShrinkCaptionToFit(CTxWidget* label, int32_t room);

// The per-language vertical nudge of captions and labels: string 294 read as a whole number,
// 0 when it is missing ("%..."), not a number or 0.
int32_t CaptionLanguageOffset();

// Whether a string-table text is a missing entry ("%%...").
bool IsMissingText(const char16_t* text);
