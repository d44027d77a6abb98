#pragma once
#include <cstdint>

class CTextList;
class gCString;

// The stroke blend mode as the settings pane shows it: a position in its list of blend-mode
// names, which holds fewer modes than there are and in its own order, so a position is matched
// to a mode by name.
inline constexpr uint32_t kPropStrokeBlendMode = 3000000071u;
inline constexpr uint32_t kBlendModeListId = 50144u;
inline constexpr uint32_t kBlendModeIconListId = 50145u;
inline constexpr uint32_t kBlendModeChoices = 23u;
inline constexpr uint32_t kStrokeBlendModeCount = 28u;

// Where the names come from: the application's resources. The application's text list and
// string table answer by default; tests install their own list and names.
class BlendModeTexts {
 public:
  virtual ~BlendModeTexts() = default;
  // The pane's list; null when it cannot be had.
  virtual CTextList* GetList() = 0;
  virtual void GetName(gCString* out, uint32_t stringId) = 0;
};

// Main thread only. Null puts the default back.
void SetBlendModeTexts(BlendModeTexts* texts);
// Never null.
BlendModeTexts* GetBlendModeTexts();

// The string id of a mode's name (0 to 27); modes 26 and 27 have their ids swapped.
uint32_t BlendModeNameId(uint32_t mode);
// The mode whose name is the list's text at round(position); false, and *mode untouched, for a
// position outside the list, a missing list or a text that names no mode.
bool BlendModeFromListPosition(float position, uint32_t* mode);
// The first list position whose text names the mode; 0 when none does or there is no list.
float BlendModeListPosition(uint32_t mode);
