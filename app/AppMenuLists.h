#pragma once
#include <cstdint>

class CTextList;
class gCString;

// The menus whose entries follow the program's state, filled each time a menu shows them.

// The recent files by name (values 268 + index), a separator when there are any, then "Clear
// Recent File list". The number of recent files; 0 for a null list.
int32_t FillRecentFileList(CTextList* list);
// One entry per filter category that shows a filter, each naming its sub-list (kept in the
// application's text-list pool and refilled in place), a separator, then the redo entry with
// the last filter's name. Texts from plug-ins are cleaned of what the menu code reads. The
// number of categories; 0 without a filter plug-in manager.
int32_t FillFilterMenuList(CTextList* list, bool hasFilterPlugins);

// A plug-in's text as a menu may show it: ">" a blank, "*" an "o", "+" a "-".
void CleanMenuText(gCString* text);
// A plug-in's name as long as a menu keeps it on the screen: beyond kMenuTextUnits its end is
// left out for an ellipsis.
inline constexpr int64_t kMenuTextUnits = 40;
void ShortenMenuText(gCString* text);
