#pragma once
#include <cstdint>

class CKV3Pane;
class gCCmdTarget;

// Every live pane, so that an owner or dock host that goes can be forgotten by the panes that
// name it: they keep plain pointers, and a dialog still up when its owner is destroyed would
// otherwise answer into freed memory. The UI manager calls ForgetPaneOwner for every UI object
// that leaves it; tests call it from their hosts. Main thread only.
void RegisterLivePane(CKV3Pane* pane);
void UnregisterLivePane(CKV3Pane* pane);
void ForgetPaneOwner(const gCCmdTarget* gone);
int32_t LivePaneCount();
// The live pane at `index` (0 to LivePaneCount() - 1), else null.
CKV3Pane* LivePaneAt(int32_t index);

// The modal panes on screen. Above 0, the cursor manager chooses no painting cursor. Each pane
// gives back only what it took, so the count cannot drift below its start.
int32_t GetModalPaneCount();
void AddModalPane();
void RemoveModalPane();

// The cursor scope of modal panes: the application's modal section is entered with the first
// scope and left with the last, since the application's own sections do not nest.
void BeginModalCursorScope();
void EndModalCursorScope();
int32_t GetModalCursorScopes();

// Palette windows cannot place themselves on this display (native Wayland): the log says so
// once, and the moves do nothing. Answers how many times it was asked.
int32_t NoteWindowPlacementUnavailable();

// How a pane shows its title-bar menu: the menu manager installs the answer when it is built;
// until then no menu appears. `marked` lists the ids shown marked, `count` of them.
using PaneMenuShower = void (*)(uint32_t menuId, const uint32_t* marked, int32_t count,
                                gCCmdTarget* target);
void SetPaneMenuShower(PaneMenuShower shower);
PaneMenuShower GetPaneMenuShower();

// The one pop-up pane open now, or null; the pane clears it when its pop-up mode ends and when
// it goes.
void SetOpenPopupPane(CKV3Pane* pane);
CKV3Pane* GetOpenPopupPane();
