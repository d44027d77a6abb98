#pragma once
#include <functional>

class CCanvas;
class CCanvasHighlightOverlayManager;
class CScriptManager;
class CWidget;

// What the note boxes and the highlight editor ask of the program: the script manager that
// records and plays, the engine's canvas with its highlight overlay, and the main window's root
// widget that notes and the overlay are placed in. Before a source is set each answers from
// the engine command target when it is the engine object, and from the main window; tests set
// their own. Main thread only.
struct ScriptPaneSources {
  std::function<CScriptManager*()> scriptManager;
  std::function<CCanvas*()> canvas;
  std::function<CCanvasHighlightOverlayManager*()> highlight;
  std::function<CWidget*()> mainRoot;
};
// An empty member keeps the engine's or the main window's answer.
void SetScriptPaneSources(ScriptPaneSources sources);
const ScriptPaneSources& GetScriptPaneSources();

CScriptManager* NoteScriptManager();
CCanvas* NoteCanvas();
CCanvasHighlightOverlayManager* NoteHighlightOverlay();
CWidget* NoteMainRoot();
