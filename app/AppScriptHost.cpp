/*
 * Passes what a playing or recording script asks of the interface on to the objects that can do
 * it. Calls about stencils, references, panes and the backdrop look up the UI manager afresh from
 * the UI host each time, so no manager pointer is kept here. Selection, sticker and text calls
 * instead cast the tool or layer they are given, and the image import works through the engine's
 * canvas. A target that is missing or of another class ends in a plain answer such as 0, null,
 * kStatusOk or an error status. Only the update lock has state between calls: a depth and a
 * backdrop hold.
 */
#include "app/AppScriptHost.h"

#include <cstddef>

#include "app/CDWXBackdrop.h"
#include "app/CKV3UIManager.h"
#include "content/stencils/CFrisketWidget.h"
#include "content/stencils/CKV3FrisketManager.h"
#include "content/stencils/StencilRequest.h"
#include "content/stickers/selection/SelectionOffset.h"
#include "content/stickers/selection/SelectionShapes.h"
#include "content/stickers/selection/SelectionTool.h"
#include "content/stickers/stickers/CStickerLayer.h"
#include "content/stickers/stickers/StickerEditMath.h"
#include "content/stickers/stickers/StickerScriptRecorder.h"
#include "content/stickers/textlayer/CTextLayer.h"
#include "engine/backbone/core/CDWXBackbone.h"
#include "engine/backbone/uihost/CommandTable.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/commands/LayerCommandHosts.h"
#include "engine/layers/manager/CLayerManager.h"
#include "framework/core/gCFPath.h"
#include "framework/image/CImage.h"
#include "framework/shell/CWindowBase.h"
#include "framework/widgets/CWidget.h"
#include "script/recording/CScriptManager.h"
#include "ui/data/CKV3FileLocationManager.h"
#include "ui/data/FileLocationIds.h"
#include "ui/data/UiDataManagers.h"
#include "ui/floating/references/CKV2Reference.h"
#include "ui/floating/references/CKV3ReferenceManager.h"
#include "ui/panes/script/CKV3BubbleAnnotationEditor.h"
#include "ui/panes/script/CKV3SpotlightAnnotationEditor.h"
#include "ui/panes/script/ScriptStripParts.h"

namespace {

// HandleStreamCommand picks these two out: the first needs its stream wrapped in a request, the
// second is refused. Other commands pass through with the bare stream.
constexpr uint32_t kScriptHostStencilFromStream = 0xB2DFA1DDu;
constexpr uint32_t kScriptHostFileImportFromStream = 0xB2DFA1DFu;

// Null without a UI host and also when the host is of another class, so callers test the result
// before use.
CKV3UIManager* ScriptHostUiManager() { return dynamic_cast<CKV3UIManager*>(GetUiHost()); }

// Null before there is a main window or when its root is no CWidget. GetRootWidgetSize then
// answers 0 by 0, and LockRootUpdates passes the null on to the hold.
CWidget* ScriptHostRootWidget() {
  CWindowBase* window = GetMainWindow();
  return window != nullptr ? dynamic_cast<CWidget*>(window->GetRootWidget()) : nullptr;
}

}  // namespace

AppScriptInterfaceHost::AppScriptInterfaceHost() = default;
AppScriptInterfaceHost::~AppScriptInterfaceHost() = default;

// The lookup is static, so names resolve even without a UI manager. The table's kNoCommand becomes
// 0 here, and callers have to test for 0.
uint32_t AppScriptInterfaceHost::FindCommandByName(const gCString& name) {
  const uint32_t id = CKV3UIManager::FindCommandByName(name);
  return id == kNoCommand ? 0 : id;
}

// Without a UI manager the command is not run and the answer is 0.
uint32_t AppScriptInterfaceHost::RunScriptCommand(uint32_t command,
                                                  const ScriptParameter& parameter) {
  auto* manager = dynamic_cast<CKV3UIManager*>(GetUiHost());
  return manager != nullptr ? manager->ExecuteScriptCommand(command, parameter) : 0;
}

void AppScriptInterfaceHost::ShowBubbleAnnotation(const CKV3BubbleAnnotationData& record) {
  if (auto* manager = dynamic_cast<CKV3UIManager*>(GetUiHost()))
    (void)manager->ShowBubbleAnnotation(&record);  // failures are shown there
}

// The path is written only after the dialog reports kStatusOk; a cancel or an error leaves the
// caller's string untouched.
gCStatus AppScriptInterfaceHost::AskScriptFile(bool save, const gCString& proposed,
                                               gCString* path) {
  if (path == nullptr) return kStatusBadParameter;
  CKV3FileLocationManager* locations = GetUiDataManagers().GetFileLocations();
  if (locations == nullptr) return kStatusCancelled;
  gCFPath chosen;
  // The dialog's second argument is 0 for saving and 1 for opening, the reverse of the save flag.
  const gCStatus shown =
      locations->ShowFileDialog(kLocationScripts, save ? 0 : 1, &chosen, proposed, 0);
  // The dialog's cancel (2) is the script manager's: the recording stays unsaved in state 2.
  if (shown == kStatusHandled) return kStatusCancelled;
  if (shown != kStatusOk) return shown;
  chosen.GetFullPath(path);
  // An empty path counts as a cancel, so kStatusOk tells the caller that the path has text in it.
  return path->IsEmpty() ? kStatusCancelled : kStatusOk;
}

gCStatus AppScriptInterfaceHost::HandleStreamCommand(uint32_t command, gCStream* stream) {
  CKV3UIManager* manager = ScriptHostUiManager();
  // A missing manager or stream is reported as kStatusOk, so the caller cannot tell from the
  // status that nothing was run.
  if (manager == nullptr || stream == nullptr) return kStatusOk;
  if (command == kScriptHostStencilFromStream) {
    // The request lives on this stack frame and only borrows the stream, so its address is good
    // just until the call returns.
    StencilRequest request;
    request.stream = stream;
    return manager->HandleStreamCommand(command, &request);
  }
  // The file import takes a path to a file, which a block of bytes is not.
  if (command == kScriptHostFileImportFromStream) return kStatusBadParameter;
  return manager->HandleStreamCommand(command, stream);
}

gCStatus AppScriptInterfaceHost::LoadTracingImage(gCStream* stream) {
  CKV3UIManager* manager = ScriptHostUiManager();
  if (manager == nullptr || stream == nullptr) return kStatusOk;
  return manager->LoadTracingImage(stream);
}

void AppScriptInterfaceHost::ShowToolTip(const gCString& text) {
  if (UiHost* host = GetUiHost())
    (void)host->ShowToolTip(text);  // a tip that cannot be made is only not shown
}

// Both pointers must be valid, as they are written without a test.
void AppScriptInterfaceHost::GetRootWidgetSize(int32_t* width, int32_t* height) {
  CWidget* root = ScriptHostRootWidget();
  *width = root != nullptr ? root->GetWidth() : 0;
  *height = root != nullptr ? root->GetHeight() : 0;
}

// The answer is -1 for a null pane and when there is no reference manager; ReferencePaneAt turns
// that -1 back into null.
int32_t AppScriptInterfaceHost::ReferencePaneIndex(const CKV2Reference* pane) {
  CKV3UIManager* manager = ScriptHostUiManager();
  auto* references =
      manager != nullptr
          ? dynamic_cast<CKV3ReferenceManager*>(manager->GetManager(UiManagerSlot::kReference))
          : nullptr;
  return references != nullptr && pane != nullptr ? references->IndexOf(pane) : -1;
}

// Only the step from 0 to 1 makes the hold. Two locks and two unlocks take the depth through 1, 2,
// 1, 0: the hold starts at the first lock, survives the first unlock and ends at the second. The
// root widget is looked up by the outermost lock alone.
void AppScriptInterfaceHost::LockRootUpdates() {
  // Counted whether or not a window held: every lock is paired with its unlock.
  if (lockDepth_++ == 0) hold_.emplace(ScriptHostRootWidget());
}

void AppScriptInterfaceHost::UnlockRootUpdates() {
  // The depth is unsigned: lowering it from 0 would wrap to 4294967295, and the next lock would
  // then not see 0 and would make no hold.
  if (lockDepth_ == 0) return;
  if (--lockDepth_ == 0) hold_.reset();  // the hold's end lowers the backdrop's count
}

// ---- the named commands' players ----
// "LoadReferenceImage" hands the reference manager its pending record as the manager's own.
static_assert(sizeof(ScriptPendingReference) == sizeof(ReferenceStreamBlock));
// The checks cover the size and these two offsets only. A change to another field has to be made
// in both structs by hand, since a swap of equal-sized fields could still compile.
static_assert(offsetof(ScriptPendingReference, stream) == offsetof(ReferenceStreamBlock, stream));
static_assert(offsetof(ScriptPendingReference, placementH) ==
              offsetof(ReferenceStreamBlock, placementH));

namespace {

// Looked up again for each played command. Null when the UI host is no CKV3UIManager or the slot
// holds no stencil manager.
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

// A missing stencil manager is an error here, unlike the calls that answer kStatusOk when their
// target is absent.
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

// A null stencil is skipped and the status of the transform is dropped, so the caller learns of
// neither.
void AppScriptInterfaceHost::SetFrisketTransform(CFrisketWidget* stencil,
                                                 const ScriptFrisketTransform& t) {
  if (!stencil) return;
  (void)stencil->ApplyTransform(t.mode, t.location, t.scale, t.rotation, t.aspect, t.mirrorH,
                                t.mirrorV, t.invert, t.length, t.unitA, t.unitB, t.pin);
}

bool AppScriptInterfaceHost::HasReferenceManager() { return PlayedReferences() != nullptr; }

// Valid places run from 0 to Count() - 1. With three panes, 0 to 2 give a pane, while -1 and 3
// give null.
CKV2Reference* AppScriptInterfaceHost::ReferencePaneAt(int32_t index) {
  CKV3ReferenceManager* references = PlayedReferences();
  return references && index >= 0 && index < references->Count() ? references->At(index) : nullptr;
}

void AppScriptInterfaceHost::ShowReference(uint32_t index, uint32_t visible) {
  if (CKV3ReferenceManager* references = PlayedReferences())
    (void)references->ShowReference(visible, static_cast<int32_t>(index));
}

// Only the size is rounded to whole numbers; scale, rotation and offset go on as recorded. A null
// pane changes nothing and counts as success.
gCStatus AppScriptInterfaceHost::SetReferenceTransform(CKV2Reference* pane, FPoint size,
                                                       float scale, float rotation, FPoint offset) {
  if (!pane) return kStatusOk;
  // Half away from zero, held to the 32-bit range: a recorded size is any finite real.
  auto round = [](float v) {
    // The sum is done in double because a float has no room for the half in large values: 8388609
    // + 0.5 would become 8388610 in float. Half is added away from zero, so 2.5 gives 3 and -2.5
    // gives -3.
    const double d = static_cast<double>(v);
    return SaturateToInt32(d >= 0.0 ? d + 0.5 : d - 0.5);
  };
  const IPoint whole{round(size.x), round(size.y)};
  return pane->SetTransform(whole, scale, rotation, offset);
}

// The shape calls share one pattern: a tool that is null or no selection tool leaves the selection
// alone and reports kStatusOk. The mode is handed on unchanged, and corners must point to four
// points.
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

gCStatus AppScriptInterfaceHost::SelectPolygon(CToolBase* tool, const gCArray<FPoint>& points,
                                               uint32_t mode) {
  auto* selection = dynamic_cast<CSelectionTool*>(tool);
  return selection ? ReplaySelectionPolygon(selection, points, mode) : kStatusOk;
}

gCStatus AppScriptInterfaceHost::OffsetSelectionMask(CCanvas* canvas, FPoint offset) {
  return canvas ? OffsetSelection(canvas, offset, 0) : kStatusOk;
}

// A layer that is null or of another kind is an error here, where the selection calls would report
// success.
gCStatus AppScriptInterfaceHost::TransformSticker(CLayerBase* layer, uint32_t sticker,
                                                  const ScriptStickerTransform& transform) {
  auto* stickers = dynamic_cast<CStickerLayer*>(layer);
  if (!stickers) return kStatusBadParameter;
  // The recorder wrote the overlay's values of the sticker; they become the overlay's state.
  StickerXFormValues values;
  // The overlay's values have a single scale, and it is taken from scaleX.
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
  // The command's argument is read as a pointer to a path, not to a stream. The object is local,
  // so it lasts only for the call.
  gCFPath file(path);
  return gCStatus(ui->HandleStreamCommand(command, &file));
}

// Without a backdrop there is no work image to size, and that counts as success.
gCStatus AppScriptInterfaceHost::EnsureBackdropWorkImage(int32_t width, int32_t height) {
  auto* ui = dynamic_cast<CKV3UIManager*>(GetUiHost());
  auto* backdrop = ui ? dynamic_cast<CDWXBackdrop*>(ui->GetBackdrop()) : nullptr;
  return backdrop ? backdrop->EnsureWorkImage(width, height, 1) : kStatusOk;
}

// The recording's panes.
void AppScriptInterfaceHost::ShowRecordStrip() {
  auto* manager = dynamic_cast<CKV3UIManager*>(GetUiHost());
  if (manager == nullptr) return;
  auto* strip =
      dynamic_cast<CKV3Pane*>(manager->GetPanel(strip_ids::kRecordStrip, nullptr, 1, nullptr));
  if (strip == nullptr) return;
  // A strip that is already open is left as it is, so repeated calls do not open it again.
  if (strip->open == 0) (void)strip->Open(1, 1, 0, nullptr);
}

// There are two editors to close, the pane found by its id and the highlight editor. Each is
// closed only if the manager has it, and one being absent does not stop the other.
void AppScriptInterfaceHost::CloseAnnotationEditor() {
  auto* manager = dynamic_cast<CKV3UIManager*>(GetUiHost());
  if (manager == nullptr) return;
  if (auto* editor =
          dynamic_cast<CKV3Pane*>(manager->GetPanel(note_ids::kEditorPane, nullptr, 0, nullptr)))
    (void)editor->Close(0, 1, 0);
  if (CKV3SpotlightAnnotationEditor* highlight = manager->GetHighlightEditor()) highlight->Close(0);
}

// Made at the first call and then shared, so all callers count on the same lock depth.
AppScriptInterfaceHost& TheAppScriptInterfaceHost() {
  static AppScriptInterfaceHost host;
  return host;
}

// The cast is done on the manager's address: a pointer cast gives null for another class, where a
// reference cast would throw.
CScriptManager* RunningScriptManager() {
  auto* engine = dynamic_cast<CDWXBackbone*>(GetEngineCommandTarget());
  return engine != nullptr ? dynamic_cast<CScriptManager*>(&engine->GetScriptManager()) : nullptr;
}

// The state is read at the moment of the call, so ask again for each recording step instead of
// keeping the pointer.
CScriptManager* RecordingScriptManager() {
  CScriptManager* script = RunningScriptManager();
  return script != nullptr && script->GetState() == kScriptRecordingOn ? script : nullptr;
}

// ---- the played text layer's text and the played import of an image as a new layer ----
gCStatus AppScriptInterfaceHost::SetTextLayerText(CLayerBase* layer, const uint8_t* rtf,
                                                  uint64_t size, float fontScale, FPoint location,
                                                  float rotation) {
  auto* text = dynamic_cast<CTextLayer*>(layer);
  if (text == nullptr) return kStatusBadParameter;
  return text->SetRtfText(rtf, size, fontScale, location, rotation);
}

// The caller keeps its image; a copy goes to the canvas. The order matters: inputs are tested
// before the copy is made, and the layer count is taken before placing so that the result can be
// judged afterwards.
gCStatus AppScriptInterfaceHost::ImportImageAsLayer(CImage* image, const gCString& name,
                                                    FPoint resolution) {
  // Pixels land one for one, as the interactive import places them: the file's resolution
  // changes nothing in the painting.
  (void)resolution;
  if (image == nullptr || !image->IsAllocated()) return kStatusBadParameter;
  auto* engine = dynamic_cast<CDWXBackbone*>(GetEngineCommandTarget());
  CCanvas* canvas = engine != nullptr ? engine->GetCanvas() : nullptr;
  if (canvas == nullptr) return kStatusCancelled;
  // The layer manager frees what it is given; the block's image stays the script manager's.
  auto* copy = new CImage(*image);  // null when out of memory
  if (copy == nullptr) return kStatusNoMemory;
  // A copy can exist without its pixels. It has not been handed over yet, so it is deleted here.
  if (!copy->IsAllocated()) {
    delete copy;
    return kStatusNoMemory;
  }
  (void)engine->HandleMessage(kMsgPaintingModified, 0, 0, 1);  // a notice
  // Placing can succeed without adding a layer. If the count was 3 and is still 3, the method
  // returns before naming, as the name would otherwise land on the layer that was already current.
  const int32_t before = canvas->GetLayerManager().GetLayerCount();
  const gCStatus placed = canvas->AddImageLayerPlaced(copy);
  // The copy is not deleted on failure, because it was given away by the call.
  if (placed != kStatusOk) return placed;
  CLayerManager& layers = canvas->GetLayerManager();
  if (layers.GetLayerCount() == before) return kStatusOk;  // an empty image adds no layer
  if (CLayerBase* layer = layers.GetCurrentLayer()) {
    const gCStatus named = layer->SetName(name);
    if (named != kStatusOk) return named;
  }
  // The redraw is asked for last, once the new layer is in place and named.
  if (gCCmdTarget* ui = GetUICommandTarget()) (void)ui->HandleMessage(kMsgRenderAgain, 0, 1, 1);
  return kStatusOk;
}
