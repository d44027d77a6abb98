#pragma once
// The players of the commands a recording names with their own fields. Each takes the whole
// command text (name and fields) and returns the command's status: 0 done, 2 a data block
// follows, 4 nothing to act on (no canvas, no layers), anything else ends playback with the
// script error report. The named-command table points at them.
#include "framework/core/gCStatus.h"
#include "framework/core/gCString.h"

class CScriptManager;

// Layers, paper, canvas view, tool presets and the painting (ScriptPlayLayers.cpp,
// ScriptPlayPainting.cpp).
gCStatus PlayLayerXForm(CScriptManager& manager, const gCString& text);
gCStatus PlayLayerName(CScriptManager& manager, const gCString& text);
gCStatus PlayLayerAdjustment(CScriptManager& manager, const gCString& text);
gCStatus PlayPaperChange(CScriptManager& manager, const gCString& text);
gCStatus PlayCanvasXForm(CScriptManager& manager, const gCString& text);
gCStatus PlayToolPreset(CScriptManager& manager, const gCString& text);
gCStatus PlayExportLayer(CScriptManager& manager, const gCString& text);
gCStatus PlayImportLayer(CScriptManager& manager, const gCString& text);
gCStatus PlayPaintingResize(CScriptManager& manager, const gCString& text);
gCStatus PlayPaintingRotate90(CScriptManager& manager, const gCString& text);
gCStatus PlayPaintingRotate180(CScriptManager& manager, const gCString& text);

// Stickers, the tracing image, reference images and the cloner's source (ScriptPlayContent.cpp).
gCStatus PlayStickerAdded(CScriptManager& manager, const gCString& text);
gCStatus PlayStickerXForm(CScriptManager& manager, const gCString& text);
gCStatus PlayStickerDelete(CScriptManager& manager, const gCString& text);
gCStatus PlayLoadTraceImage(CScriptManager& manager, const gCString& text);
gCStatus PlayTracingXForm(CScriptManager& manager, const gCString& text);
gCStatus PlayLoadReferenceImage(CScriptManager& manager, const gCString& text);
gCStatus PlayDeleteReferenceImage(CScriptManager& manager, const gCString& text);
gCStatus PlayShowReferenceImage(CScriptManager& manager, const gCString& text);
gCStatus PlayReferenceImageXForm(CScriptManager& manager, const gCString& text);
gCStatus PlayCloneSourceChange(CScriptManager& manager, const gCString& text);

// Stencils (ScriptPlayStencils.cpp).
gCStatus PlayFrisketLoaded(CScriptManager& manager, const gCString& text);
gCStatus PlayShowFrisket(CScriptManager& manager, const gCString& text);
gCStatus PlayDeleteFrisket(CScriptManager& manager, const gCString& text);
gCStatus PlayFrisketXForm(CScriptManager& manager, const gCString& text);

// Selections, text layers, the gradient, the fill texture, tool effects and symmetry
// (ScriptPlaySelection.cpp, ScriptPlayText.cpp).
gCStatus PlaySelectionQuad(CScriptManager& manager, const gCString& text);
gCStatus PlaySelectionEllipse(CScriptManager& manager, const gCString& text);
gCStatus PlaySelectionPolygon(CScriptManager& manager, const gCString& text);
gCStatus PlaySelectionMagicWand(CScriptManager& manager, const gCString& text);
gCStatus PlaySelectionPan(CScriptManager& manager, const gCString& text);
gCStatus PlayTextLayerAutoAdded(CScriptManager& manager, const gCString& text);
gCStatus PlayTextLayer(CScriptManager& manager, const gCString& text);
gCStatus PlayCurrentGradient(CScriptManager& manager, const gCString& text);
gCStatus PlayCurrentFillTexture(CScriptManager& manager, const gCString& text);
gCStatus PlayToolSettingEffect(CScriptManager& manager, const gCString& text);
gCStatus PlaySymmetryChange(CScriptManager& manager, const gCString& text);
