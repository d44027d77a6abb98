#pragma once
#include <cstdint>
#include <vector>

#include "framework/core/gCString.h"

// The choice of a start's language from the saved code, the system's language and the
// language folders there are.

// Two language codes name one folder: equal but for the case of ASCII letters.
bool SameLanguageCode(const gCString& a, const gCString& b);
// The folder code of the program's language index ("EN" for 0 ... "KO" for 15); empty for an
// index without one.
gCString LanguageCodeOfIndex(uint32_t index);
// The code a start uses: the saved code when a folder has it (kept as saved, whatever its case);
// "??" or nothing saved takes the system language's code, else "EN"; a code without a folder
// falls back to "ES" for "ESLA", else "EN", else the first folder's name in upper case.
// `folders` is not empty.
gCString ChooseLanguageCode(const gCString& saved, uint32_t systemIndex,
                            const std::vector<gCString>& folders);
