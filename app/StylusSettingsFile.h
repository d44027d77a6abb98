#pragma once
#include <cstdint>

#include "framework/core/gCStatus.h"
#include "framework/core/gCString.h"

class CStylusStateManager;
class gCStream;

// The stylus control pane's files: top-level tagged records, of which every stylus-states
// record is applied in file order and every other one is stepped over.

// The states as one stylus-states record, put in place only once the whole file is written.
gCStatus WriteStylusSettingsFile(CStylusStateManager& states, const gCString& path);

// Reads from the stream's position to its end. A record whose header is cut short, or whose
// size reaches past the end, ends the reading quietly as the end of the file does. A record the
// engine refuses ends it with that status in `*refused` (the states keep what was read before);
// kStatusOk otherwise. Answers how many stylus-states records were applied.
int32_t ReadStylusSettingsFile(CStylusStateManager& states, gCStream& file, gCStatus* refused);
