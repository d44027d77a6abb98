/*
 * Finds the script manager, canvas, highlight overlay and main root for the script panes. Each
 * lookup tries its source in NoteSources first and falls back to the engine or main window only
 * when that source is empty; a set source that returns null is final. Results are not cached here,
 * so callers must be ready for null on each call.
 */
#include "ui/panes/script/ScriptPaneHooks.h"

#include <utility>

#include "engine/backbone/core/CDWXBackbone.h"
#include "engine/backbone/overlay/CXFormOverlayManager.h"
#include "framework/core/gCCmdTarget.h"
#include "framework/shell/CBackdropSurface.h"
#include "framework/shell/CWindowBase.h"
#include "framework/widgets/CWidget.h"
#include "script/recording/CScriptManager.h"

namespace {

ScriptPaneSources& NoteSources() {
  static ScriptPaneSources sources;
  return sources;
}

// Null when the command target is missing or is not a CDWXBackbone.
CDWXBackbone* NoteEngine() { return dynamic_cast<CDWXBackbone*>(GetEngineCommandTarget()); }

}  // namespace

// Replaces the whole set: members left empty drop any source set before.
void SetScriptPaneSources(ScriptPaneSources sources) { NoteSources() = std::move(sources); }
const ScriptPaneSources& GetScriptPaneSources() { return NoteSources(); }

CScriptManager* NoteScriptManager() {
  if (NoteSources().scriptManager) return NoteSources().scriptManager();
  CDWXBackbone* engine = NoteEngine();
  // The cast is on a pointer, so another type gives null where a reference cast would throw.
  return engine != nullptr ? dynamic_cast<CScriptManager*>(&engine->GetScriptManager()) : nullptr;
}

CCanvas* NoteCanvas() {
  if (NoteSources().canvas) return NoteSources().canvas();
  CDWXBackbone* engine = NoteEngine();
  return engine != nullptr ? engine->GetCanvas() : nullptr;
}

CCanvasHighlightOverlayManager* NoteHighlightOverlay() {
  if (NoteSources().highlight) return NoteSources().highlight();
  CDWXBackbone* engine = NoteEngine();
  auto* overlay = engine != nullptr
                      ? dynamic_cast<CXFormOverlayManager*>(&engine->GetTransformOverlay())
                      : nullptr;
  return overlay != nullptr ? &overlay->Highlight() : nullptr;
}

CWidget* NoteMainRoot() {
  if (NoteSources().mainRoot) return NoteSources().mainRoot();
  CWindowBase* main = GetMainWindow();
  return main != nullptr ? dynamic_cast<CWidget*>(main->GetRootWidget()) : nullptr;
}
