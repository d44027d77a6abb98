#include "app/AppScriptHost.h"

#include <cstddef>

#include "app/CDWXBackdrop.h"
#include "app/CKV3UIManager.h"
#include "content/stencils/CFrisketWidget.h"
#include "content/stencils/CKV3FrisketManager.h"
#include "content/stickers/selection/SelectionOffset.h"
#include "content/stickers/selection/SelectionShapes.h"
#include "content/stickers/selection/SelectionTool.h"
#include "content/stickers/stickers/CStickerLayer.h"
#include "content/stickers/stickers/StickerEditMath.h"
#include "content/stickers/stickers/StickerScriptRecorder.h"
#include "engine/backbone/uihost/CommandTable.h"
#include "engine/layers/commands/LayerCommandHosts.h"
#include "framework/core/gCFPath.h"
#include "ui/floating/references/CKV2Reference.h"
#include "ui/floating/references/CKV3ReferenceManager.h"

uint32_t AppScriptInterfaceHost::FindCommandByName(const gCString& name) {
  const uint32_t id = CKV3UIManager::FindCommandByName(name);
  return id == kNoCommand ? 0 : id;
}

uint32_t AppScriptInterfaceHost::RunScriptCommand(uint32_t command,
                                                  const ScriptParameter& parameter) {
  auto* manager = dynamic_cast<CKV3UIManager*>(GetUiHost());
  return manager != nullptr ? manager->ExecuteScriptCommand(command, parameter) : 0;
}

void AppScriptInterfaceHost::ShowBubbleAnnotation(const CKV3BubbleAnnotationData& record) {
  if (auto* manager = dynamic_cast<CKV3UIManager*>(GetUiHost()))
    (void)manager->ShowBubbleAnnotation(&record);  // failures are shown there
}

// ---- the named commands' players ----
// "LoadReferenceImage" hands the reference manager its pending record as the manager's own.
static_assert(sizeof(ScriptPendingReference) == sizeof(ReferenceStreamBlock));
static_assert(offsetof(ScriptPendingReference, stream) == offsetof(ReferenceStreamBlock, stream));
static_assert(offsetof(ScriptPendingReference, placementH) ==
              offsetof(ReferenceStreamBlock, placementH));

namespace {

CKV3FrisketManager* PlayedStencils() {
  auto* ui = dynamic_cast<CKV3UIManager*>(GetUiHost());
  return ui ? dynamic_cast<CKV3FrisketManager*>(ui->GetManager(UiManagerSlot::kStencil)) : nullptr;
}

CKV3ReferenceManager* PlayedReferences() {
  auto* ui = dynamic_cast<CKV3UIManager*>(GetUiHost());
  return ui ? dynamic_cast<CKV3ReferenceManager*>(ui->GetManager(UiManagerSlot::kReference))
            : nullptr;
}

}  // namespace

bool AppScriptInterfaceHost::HasFrisketManager() { return PlayedStencils() != nullptr; }

CFrisketWidget* AppScriptInterfaceHost::FrisketAt(uint32_t index) {
  CKV3FrisketManager* stencils = PlayedStencils();
  return stencils ? stencils->GetFrisketAt(static_cast<int32_t>(index)) : nullptr;
}

gCStatus AppScriptInterfaceHost::AddFrisketFromScript(const ScriptPendingFrisket& stencil,
                                                      gCStream* image) {
  CKV3FrisketManager* stencils = PlayedStencils();
  if (!stencils) return kStatusBadParameter;
  return stencils->AddFrisketFromScript(
      static_cast<uint32_t>(stencil.index), static_cast<int32_t>(stencil.type), stencil.mode,
      stencil.location, stencil.scale, stencil.rotation, stencil.pin, image);
}

void AppScriptInterfaceHost::ShowFrisket(CFrisketWidget* stencil, uint32_t visible) {
  if (stencil) (void)stencil->Show(visible, 0, 1);  // a failed redraw leaves it as it is
}

void AppScriptInterfaceHost::SetFrisketTransform(CFrisketWidget* stencil,
                                                 const ScriptFrisketTransform& t) {
  if (!stencil) return;
  (void)stencil->ApplyTransform(t.mode, t.location, t.scale, t.rotation, t.aspect, t.mirrorH,
                                t.mirrorV, t.invert, t.length, t.unitA, t.unitB, t.pin);
}

bool AppScriptInterfaceHost::HasReferenceManager() { return PlayedReferences() != nullptr; }

CKV2Reference* AppScriptInterfaceHost::ReferencePaneAt(int32_t index) {
  CKV3ReferenceManager* references = PlayedReferences();
  return references && index >= 0 && index < references->Count() ? references->At(index) : nullptr;
}

void AppScriptInterfaceHost::ShowReference(uint32_t index, uint32_t visible) {
  if (CKV3ReferenceManager* references = PlayedReferences())
    (void)references->ShowReference(visible, static_cast<int32_t>(index));
}

gCStatus AppScriptInterfaceHost::SetReferenceTransform(CKV2Reference* pane, FPoint size,
                                                       float scale, float rotation, FPoint offset) {
  if (!pane) return kStatusOk;
  // Half away from zero, held to the 32-bit range: a recorded size is any finite real.
  auto round = [](float v) {
    const double d = static_cast<double>(v);
    return SaturateToInt32(d >= 0.0 ? d + 0.5 : d - 0.5);
  };
  const IPoint whole{round(size.x), round(size.y)};
  return pane->SetTransform(whole, scale, rotation, offset);
}

gCStatus AppScriptInterfaceHost::SelectQuad(CToolBase* tool, const FPoint corners[4],
                                            uint32_t mode) {
  auto* selection = dynamic_cast<CSelectionTool*>(tool);
  return selection ? ReplaySelectionQuad(selection, corners, mode) : kStatusOk;
}

gCStatus AppScriptInterfaceHost::SelectEllipse(CToolBase* tool, FPoint centre, float longRadius,
                                               float shortRadius, float rotation, uint32_t mode) {
  auto* selection = dynamic_cast<CSelectionTool*>(tool);
  return selection
             ? ReplaySelectionEllipse(selection, centre, longRadius, shortRadius, rotation, mode)
             : kStatusOk;
}

gCStatus AppScriptInterfaceHost::SelectMagicWand(CToolBase* tool, FPoint point, uint32_t mode) {
  auto* selection = dynamic_cast<CSelectionTool*>(tool);
  return selection ? ReplaySelectionMagicWand(selection, point, mode) : kStatusOk;
}

gCStatus AppScriptInterfaceHost::OffsetSelectionMask(CCanvas* canvas, FPoint offset) {
  return canvas ? OffsetSelection(canvas, offset, 0) : kStatusOk;
}

gCStatus AppScriptInterfaceHost::TransformSticker(CLayerBase* layer, uint32_t sticker,
                                                  const ScriptStickerTransform& transform) {
  auto* stickers = dynamic_cast<CStickerLayer*>(layer);
  if (!stickers) return kStatusBadParameter;
  // The recorder wrote the overlay's values of the sticker; they become the overlay's state.
  StickerXFormValues values;
  values.scale = transform.scaleX;
  values.rotation = transform.rotation;
  values.position = transform.offset;
  values.mirrorH = transform.mirrorH;
  values.mirrorV = transform.mirrorV;
  return stickers->ApplyScriptTransform(static_cast<int32_t>(sticker), StickerParamsOf(values));
}

gCStatus AppScriptInterfaceHost::RunImportFromPath(uint32_t command, const gCString& path) {
  auto* ui = dynamic_cast<CKV3UIManager*>(GetUiHost());
  if (!ui) return kStatusOk;
  gCFPath file(path);
  return gCStatus(ui->HandleStreamCommand(command, &file));
}

gCStatus AppScriptInterfaceHost::EnsureBackdropWorkImage(int32_t width, int32_t height) {
  auto* ui = dynamic_cast<CKV3UIManager*>(GetUiHost());
  auto* backdrop = ui ? dynamic_cast<CDWXBackdrop*>(ui->GetBackdrop()) : nullptr;
  return backdrop ? backdrop->EnsureWorkImage(width, height, 1) : kStatusOk;
}

AppScriptInterfaceHost& TheAppScriptInterfaceHost() {
  static AppScriptInterfaceHost host;
  return host;
}
