#pragma once
#include <cstdint>

class CBackdrop;
class CImNav8;
class CKV3Renderer;
class CPaintSymmetryManager;
class CWidget;

// What the cursor manager reads of the program around it, in one place: keys, buttons and the
// pen, the modal state, the main backdrop and the engine's symmetry and lighting.
namespace cursor_inputs {

// The tablet manager's pen-down state; false without a tablet manager.
bool PenDown();
// The pen's eraser end is in use.
bool PenInverted();
bool ShiftDown();
bool AltDown();
bool RightDown();
// Above 0 while a modal dialog of the application is open.
int32_t ModalCount();
// The main window's root backdrop, or the UI manager's before the window opens.
CBackdrop* MainBackdrop();
// The footprint animation of the backdrop that holds the view is running.
bool FootprintRunning(CWidget* view);
// A widget other than the view holds the toolkit's capture.
bool CapturedElsewhere(CWidget* view);
// The engine's symmetry manager; null without an engine.
CPaintSymmetryManager* Symmetry();
// The engine's renderer (its lights and light map); null without an engine.
const CKV3Renderer* Renderer();
// The shared curve bias of the pen settings.
float CurveBias();
// The shared pressure value beside it.
void SetSharedPressure(float pressure);

}  // namespace cursor_inputs
