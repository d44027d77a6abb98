#pragma once

// The stencil manager's row of the UI manager's creation table, and the menu commands that show,
// hide and remove every stencil, and the script commands they run.
void RegisterStencilCommands();

class CFrisketWidget;
class CKV3UIManager;
class EngineScriptManager;

// CID_SetStencilsVisibility: every stencil shown (1) or hidden (0).
uint32_t SetStencilsVisibility(CKV3UIManager& manager, const uint32_t* visible);
// CID_RemoveSpecificStencil: the stencil, or every stencil when null, removed; recorded as
// "DeleteFrisket" with its id (0 for all) while `script` records.
uint32_t RemoveSpecificStencil(CKV3UIManager& manager, CFrisketWidget* stencil,
                               EngineScriptManager* script);
// The engine's recorder as it is at each use (null without an engine): the stencil manager
// asks it for every recording.
EngineScriptManager* CurrentEngineScriptManager();
