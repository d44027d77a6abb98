#pragma once
// What the plain dialogs and prompts share: texts by id, their push buttons, the tint, the
// centred placement, the interface sound and the cursor and flash after opening.
#include <cstdint>

#include "framework/core/gCArray.h"
#include "framework/core/gCString.h"

class CKV2Control;
class CKV3Pane;
class CKV3PushButton;
class CWidget;
class gCCmdTarget;

namespace dialogs {

inline constexpr uint32_t kOkText = 3000000015u;
inline constexpr uint32_t kCancelText = 3000000014u;
inline constexpr uint32_t kMsgInterfaceSound = 0xFF00001Fu;

// Part `part` of an application string; the table's "%%" text when the id is unknown.
gCString AppText(uint32_t id, uint32_t part = 0);
// A text the string table had no entry for ("%%..."), or none at all.
bool IsMissing(const gCString& text);
// Titles and prompts count any text beginning "%" as missing.
bool BeginsWithPercent(const gCString& text);

// A push button on the tree's widget `id` with the caption of `captionId` (0: the string of the
// widget's own id), owned by `owner`, added to `controls`. Null when the widget is missing or
// the button cannot be set up (it is deleted then).
CKV3PushButton* AddPushButton(CWidget* tree, uint32_t id, uint32_t captionId, gCCmdTarget* owner,
                              gCArray<CKV2Control*>& controls);
// Every control gets the colour; the tree draws again when `redraw` is set.
void TintControls(const gCArray<CKV2Control*>& controls, uint32_t colour, uint32_t redraw,
                  CWidget* tree);
void ResetControls(const gCArray<CKV2Control*>& controls);
void DeleteControls(gCArray<CKV2Control*>& controls);
// The UI manager's current tint colour.
uint32_t TintColour();

// Centred horizontally and vertically in the main window (placement area 4).
void CentreInMainWindow(CKV3Pane& pane, uint32_t update);
// At the pointer (placement area 0).
void PlaceAtPointer(CKV3Pane& pane, uint32_t update);
// Interface sound `n` through the UI manager.
void PlaySound(CKV3Pane& pane, uint32_t n);
// The system cursor shown and drawn again; with `flash` the main window flashes too.
void ShowCursorAfterOpening(bool flash);
// A tree loaded from the resources has its size only once laid out, after the pane base sized
// its frame: the frame takes the tree's size again here.
void FitFrameToTree(CKV3Pane& pane);
// The width of the main window's root widget; 0 without a main window.
int32_t MainRootWidth();

}  // namespace dialogs
