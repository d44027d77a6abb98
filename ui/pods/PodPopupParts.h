#pragma once
#include <cstdint>

#include "framework/core/gCStatus.h"

class CKV3Pane;
class CKV3PodManager;
struct WidgetLayout;

// What the three pod pop-ups (the menu bar, the tool picker and the colour picker) do alike
// with their handle and their place in the pod area.

// The pod manager a docked pop-up sits in: its dock host, else its owner; null for none.
CKV3PodManager* PodManagerOf(const CKV3Pane& pane);
// A docked pop-up lays its corner's pod group out again (room is made for it) and updates the
// pod container; a floating one does nothing. Always 0.
gCStatus RelayoutPodGroup(CKV3Pane& pane, uint32_t group);
// The handle's right click: the title-bar menu, marked with "reset" while the pop-up keeps its
// default scale and rotation, and with the docked or the floating entries.
void ShowPodHandleMenu(CKV3Pane& pane);
// The placement of a pop-up opened at the pointer, shifted by the given halves of its
// transform widget's width and height (-1, 0 or 1 each); area mode 0. Answers 2.
gCStatus PlaceAtPointer(CKV3Pane& pane, WidgetLayout& layout, uint32_t& areaMode, int32_t xHalves,
                        int32_t yHalves);
