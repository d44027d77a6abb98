// The painting document in the engine: its slots answered by the engine's members, and its
// rows of the dispatcher.
#include "engine/backbone/detail/BackboneDocument.h"

#include "engine/backbone/core/CDWXBackbone.h"
#include "engine/backbone/core/EngineHost.h"
#include "engine/backbone/core/EngineMessages.h"
#include "engine/backbone/core/ReferenceContainerWriter.h"
#include "engine/backbone/core/StencilBlockWriter.h"
#include "engine/backbone/document/DocumentMessages.h"
#include "engine/backbone/document/TextLayerFileHost.h"
#include "engine/backbone/gradients/CGradientManager.h"
#include "engine/backbone/gradients/CTextureFillManager.h"
#include "engine/backbone/gradients/GradientRecords.h"
#include "engine/backbone/tracing/CTracingManager.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/render/CKV3Renderer.h"
#include "engine/tools/base/CToolBase.h"
#include "framework/core/ErrorReporter.h"
#include "framework/core/gCFPath.h"
#include "framework/core/gCFolderRef.h"
#include "framework/shell/CAppBase.h"
#include "framework/widgets/CBackdrop.h"
#include "framework/widgets/CWidget.h"

using namespace engine_msg;

namespace {

// The file dialogs' modes.
constexpr uint32_t kSaveDialog = 0;
constexpr uint32_t kOpenDialog = 1;
// Where painting files are opened: the dialog's own last folder (saves name theirs).
constexpr uint32_t kPaintingLocation = 0;

}  // namespace

// These three hand out the engine's own objects, so a write through a returned pointer changes the
// engine at once and sends no message. The canvas may be null.
CCanvas* BackboneDocument::GetCanvas() { return engine_->GetCanvas(); }
CProjectInfo* BackboneDocument::GetProjectInfo() { return &engine_->GetProjectInfo(); }
ColourState* BackboneDocument::GetColourState() { return &engine_->GetColourState(); }

int64_t BackboneDocument::EngineMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) {
  return engine_->HandleMessage(id, a, b, flag);
}

// The flag only picks the forward and is not itself sent on. The count and lookup questions in
// this class pass 0 and get their answer through the address in b; the messages that carry a
// stream to load pass 1.
int64_t BackboneDocument::UIMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) {
  return flag != 0 ? engine_->ForwardToUI(id, a, b) : engine_->ForwardToUINoFlag(id, a, b);
}

// The result is empty both without an app and for an id the table lacks. No real text may begin
// with the two percent signs, or it would be dropped as missing.
gCString BackboneDocument::GetText(uint32_t id) {
  CAppBase* app = GetApp();
  if (app == nullptr) return gCString();
  gCString text;
  app->GetStringTable().GetWholeString(&text, id);
  // The table's missing-entry text starts with "%%".
  if (text.Left(2) == u"%%") return gCString();
  return text;
}

void BackboneDocument::ReportError(gCStatus status, const gCString& detail) {
  ::ReportError(status, detail);
}

int32_t BackboneDocument::GetToolCount() { return engine_->GetToolList().Count(); }

// An index outside the list gives null instead of an error. GetPresetChoice leans on this: its
// unsigned 0xFFFFFFFF arrives here as -1 and is turned away.
CToolBase* BackboneDocument::GetTool(int32_t index) {
  const gCArray<CToolBase*>& tools = engine_->GetToolList();
  return index >= 0 && index < tools.Count() ? tools[index] : nullptr;
}

CToolBase* BackboneDocument::GetCurrentTool() { return engine_->GetCurrentTool(); }
CToolBase* BackboneDocument::FindTool(int32_t toolId) { return engine_->FindTool(toolId, 0); }

// Returns the hold that was in force, so a caller can put it back by passing the result in again.
// Without a renderer there is nothing to hold and the answer is 0.
uint32_t BackboneDocument::SetRendererSuspended(uint32_t suspended) {
  CKV3Renderer* renderer = engine_->GetRenderer();
  if (renderer == nullptr) return 0;
  const uint32_t previous = renderer->GetRenderHold();
  renderer->SetRenderHold(suspended);
  return previous;
}

namespace {
// Kept once for the program and null until SetStencilBlockWriter is called. Until then CountOwned
// reports no stencils and WriteOwned writes none, so the writer has to be set before a save that
// should contain them.
StencilBlockWriter gStencilBlockWriter = nullptr;
constexpr uint32_t kMsgStencilCount = 0xFF0010A6;
constexpr uint32_t kMsgStencilAt = 0xFF0010A7;
constexpr uint32_t kMsgStencilRecords = 0xFF0010AB;
}  // namespace

void SetStencilBlockWriter(StencilBlockWriter writer) { gStencilBlockWriter = writer; }
StencilBlockWriter GetStencilBlockWriter() { return gStencilBlockWriter; }

namespace {
// Works as the stencil writer does: while it is null, references are counted as 0 and a write of
// one succeeds without touching the stream.
ReferenceContainerWriter gReferenceWriter = nullptr;
constexpr uint32_t kMsgReferenceCount = 0xFF0010B4;
constexpr uint32_t kMsgReferenceAt = 0xFF0010B7;
constexpr uint32_t kReferenceCountLimit = 0x10000;
}  // namespace

void SetReferenceContainerWriter(ReferenceContainerWriter writer) { gReferenceWriter = writer; }
ReferenceContainerWriter GetReferenceContainerWriter() { return gReferenceWriter; }

// Only references and stencils are counted here; every other owner gives 0. Both counters start at
// 0, so a question that nothing in the interface answers reads as none.
uint32_t BackboneDocument::CountOwned(PaintingOwner owner) {
  if (owner == PaintingOwner::kReferences) {
    if (gReferenceWriter == nullptr) return 0;
    uint32_t references = 0;
    (void)UIMessage(kMsgReferenceCount, 0, reinterpret_cast<uint64_t>(&references), 0);
    // A count of 0x10000 or more is not cut down to the limit but taken as no references at all:
    // 65535 is returned as it is, 65536 becomes 0.
    return references >= kReferenceCountLimit ? 0 : references;
  }
  if (owner != PaintingOwner::kStencils || gStencilBlockWriter == nullptr) return 0;
  uint32_t count = 0;
  (void)UIMessage(kMsgStencilCount, 0, reinterpret_cast<uint64_t>(&count), 0);  // an answer
  return count;
}

bool BackboneDocument::HasOwner(PaintingOwner owner) {
  // The toolbox lives in the interface: only a program with one writes and reads its block.
  return owner == PaintingOwner::kToolbox && GetEngineHost()->HasToolbox();
}

// The index picks one reference or one stencil, and the other owners ignore it. An owner without a
// case here writes nothing and still gives kStatusOk, so success does not prove that bytes were
// written.
gCStatus BackboneDocument::WriteOwned(PaintingOwner owner, uint32_t index, gCStream* stream) {
  if (owner == PaintingOwner::kToolbox) return GetEngineHost()->WriteToolboxObjects(stream);
  if (owner == PaintingOwner::kReferences) {
    if (gReferenceWriter == nullptr) return kStatusOk;
    void* pane = nullptr;
    // The lookup carries the address of the local pointer, and the interface answers by writing
    // through it. If it stays null, the index matched no pane and the write fails before a byte
    // goes out.
    ReferenceLookup lookup{static_cast<int32_t>(index), &pane};
    (void)UIMessage(kMsgReferenceAt, 0, reinterpret_cast<uint64_t>(&lookup), 0);  // an answer
    if (pane == nullptr) return kStatusBadParameter;
    return gReferenceWriter(pane, stream);
  }
  if (owner == PaintingOwner::kStencils) {
    if (gStencilBlockWriter == nullptr) return kStatusOk;
    // Unlike the reference lookup, this one holds the stencil pointer itself, so the answer is
    // read from the struct after the call.
    FrisketLookup lookup{static_cast<int32_t>(index), nullptr};
    (void)UIMessage(kMsgStencilAt, 0, reinterpret_cast<uint64_t>(&lookup), 0);  // an answer
    // A stencil gone since it was counted leaves a block the reader would refuse.
    if (lookup.stencil == nullptr) return kStatusBadParameter;
    return gStencilBlockWriter(lookup.stencil, stream);
  }
  switch (owner) {
    case PaintingOwner::kSymmetry:
      return engine_->GetSymmetry().WriteState(stream, 0);
    case PaintingOwner::kScript:
      return engine_->GetScriptManager().SaveToPainting(stream);
    case PaintingOwner::kStickers:
      // The sticker manager may be absent; the painting then simply has no sticker block from
      // here, and that is no error.
      if (EngineStickers* stickers = engine_->GetStickerManager())
        return stickers->SaveToPainting(stream);
      return kStatusOk;
    default:
      return kStatusOk;
  }
}

// The tag matters for references only, where it selects the load message. The size is not handed
// to the toolbox or swatch readers, so those must find the end of their data from the payload
// itself.
gCStatus BackboneDocument::ReadOwned(PaintingOwner owner, uint32_t tag, gCStream* payload,
                                     int64_t size) {
  switch (owner) {
    case PaintingOwner::kToolbox:
      return GetEngineHost()->ReadToolboxObjects(payload);
    case PaintingOwner::kReferences: {
      // Each container becomes a pane on the UI side; one it cannot read is dropped there.
      const uint32_t load =
          tag == 0xFF003580u ? 0xFF0010BEu : (tag == 0xFF0035D0u ? 0xFF0010BFu : 0xFF0010B8u);
      (void)UIMessage(load, reinterpret_cast<uint64_t>(payload), static_cast<uint64_t>(size), 1);
      // The interface's answer is not looked at, so a container that was dropped does not reach
      // the caller as an error. Stencils below are treated the same way.
      return kStatusOk;
    }
    case PaintingOwner::kStencils:
      // Each block becomes a stencil on the UI side; a block it cannot read is dropped there.
      (void)UIMessage(kMsgStencilRecords, reinterpret_cast<uint64_t>(payload),
                      static_cast<uint64_t>(size), 1);
      return kStatusOk;
    case PaintingOwner::kSymmetry:
      return engine_->GetSymmetry().ReadState(payload, size);
    case PaintingOwner::kScript:
      return engine_->GetScriptManager().ReadFromPainting(payload, size);
    case PaintingOwner::kStickers:
      if (EngineStickers* stickers = engine_->GetStickerManager())
        return stickers->LoadFromPainting(payload, size);
      return kStatusOk;
    case PaintingOwner::kSwatches: {
      EngineHost* host = GetEngineHost();
      // The clear comes first so that the painting's swatches replace the present ones instead of
      // joining them. It is not undone when the read then fails.
      host->ClearSwatches();
      return host->ReadSwatches(payload);
    }
    case PaintingOwner::kGradientList:
    case PaintingOwner::kCurrentGradient: {
      // A member put in the manager's place (a test's) reads no records.
      auto* gradients = dynamic_cast<CGradientManager*>(&engine_->GetGradients());
      if (gradients == nullptr) return kStatusOk;
      // The list returns straight away; only the current gradient goes on to the announcement
      // below.
      if (owner == PaintingOwner::kGradientList)
        return gradients->ReadGradientList(payload, size, 0);
      const gCStatus status = gradients->ReadCurrentGradient(payload, size);
      // Told either way: a damaged record may have changed part of it.
      gradients->AnnounceCurrentGradient(0);
      // The read's status is held across the announcement, so the caller still learns of a damaged
      // record.
      return status;
    }
    case PaintingOwner::kFillTexture: {
      auto* texture = dynamic_cast<CTextureFillManager*>(&engine_->GetTextureFill());
      if (texture == nullptr) return kStatusOk;
      // Kept in a local because the notice must go out before returning, and the notice's own
      // result is ignored.
      const gCStatus status = texture->ReadCurrentTexture(payload, size);
      // Told either way: a record that failed leaves no texture behind.
      (void)engine_->ForwardToEngine(kMsgFillTextureChanged, reinterpret_cast<uint64_t>(texture),
                                     reinterpret_cast<uint64_t>(&texture->GetTexture()));
      return status;
    }
    default:
      return kStatusOk;
  }
}

// The interface keeps one preset collection per tool, found again by the tool's id.
uint32_t BackboneDocument::CountPresetCollections() {
  // This counts tools, not collections: a tool that has no collection still takes an index, and
  // GetPresetChoice returns empty names for it.
  return static_cast<uint32_t>(engine_->GetToolList().Count());
}

// The index runs over the tool list, but the choice carries the tool's id. An index without a tool
// gives a choice as its type first makes it, with neither id nor names filled in.
PresetChoice BackboneDocument::GetPresetChoice(uint32_t index) {
  PresetChoice choice;
  CToolBase* tool = GetTool(static_cast<int32_t>(index));
  if (tool == nullptr) return choice;
  choice.collectionId = static_cast<int32_t>(tool->GetToolId());
  // Without a collection both names stay empty and nothing is written.
  (void)GetEngineHost()->GetToolPreset(tool->GetToolId(), &choice.category, &choice.item);
  return choice;
}

// The collection id is the tool id that GetPresetChoice stored. Going back by id and not by list
// position keeps a saved choice with its tool even if the order of the tools changes.
gCStatus BackboneDocument::SelectPreset(const PresetChoice& choice) {
  GetEngineHost()->SetToolPreset(static_cast<uint32_t>(choice.collectionId), choice.category,
                                 choice.item);
  return kStatusOk;
}

void BackboneDocument::ClearToolPreset(int32_t toolId) {
  GetEngineHost()->ClearToolPreset(static_cast<uint32_t>(toolId), 0);
}

// ResizeOrTurn records its command in the script only while this state is 1.
uint32_t BackboneDocument::GetScriptState() { return engine_->GetScriptManager().GetState(); }
void BackboneDocument::ResetScript() { engine_->GetScriptManager().DiscardRecording(); }
gCStatus BackboneDocument::ResumeScriptRecording() {
  return engine_->GetScriptManager().ResumeRecording();
}

// Writes the field directly and tells nobody; a caller that wants the interface to know has to
// send its own message.
void BackboneDocument::SetModified(uint32_t modified) {
  engine_->GetProjectInfo().modified = modified;
}

// The 0xFF0010C2 notice the save sends next puts the path on the list; adding it here too
// would only tell the interface twice.
void BackboneDocument::AddRecentFile(const gCString&) {}

void BackboneDocument::DiscardPenMessages() {
  if (CAppBase* app = GetApp()) app->FlushMouseMessages();
}

// Two results count as a cancel: kStatusHandled from the dialog, and a choice whose full path is
// empty. With kStatusOk the path is therefore not empty. When the dialog itself cancels or fails,
// the caller's string is left untouched.
gCStatus BackboneDocument::AskPath(uint32_t location, uint32_t mode, gCString* path) {
  if (path == nullptr) return kStatusBadParameter;
  gCFRef chosen;
  const gCStatus status = GetEngineHost()->ShowFileDialog(location, mode, &chosen, gCString());
  if (status == kStatusHandled) return kStatusCancelled;
  if (status != kStatusOk) return status;
  chosen.GetFullPath(path);
  return path->IsEmpty() ? kStatusCancelled : kStatusOk;
}

gCStatus BackboneDocument::AskSavePath(uint32_t location, gCString* path) {
  return AskPath(location, kSaveDialog, path);
}

// Opening has a fixed location, while AskSavePath takes one from its caller.
gCStatus BackboneDocument::AskOpenPath(gCString* path) {
  return AskPath(kPaintingLocation, kOpenDialog, path);
}

uint32_t BackboneDocument::GetGenerationCount() { return engine_->GetBackupGenerations(); }

// An empty string means the host could give no folder, so callers must test for it before they
// build a path on it.
gCString BackboneDocument::GetUserDataFolder() {
  gCFolderRef folder;
  if (GetEngineHost()->GetUserDataFolder(&folder) != kStatusOk) return gCString();
  gCString text;
  folder.GetPath(&text);
  return text;
}

gCString BackboneDocument::GetLanguageName() { return GetEngineHost()->GetLanguageName(); }

// Mode 1 is also what CommandMessage tests before it stops a running check, so the two must keep
// the same meaning of it.
uint32_t BackboneDocument::IsUpdateChecking() {
  return engine_->GetUpdateClient().GetMode() == 1 ? 1u : 0u;
}

void BackboneDocument::SetUpdatePolling(uint32_t on) { engine_->SetUpdatePolling(on); }

gCStatus BackboneDocument::StartUpdateCheck(const gCString& request) {
  return engine_->GetUpdateClient().StartUpdateCheck(request);
}

// Calls nest, and only the outermost pair acts. For suspend, suspend, resume, resume the count
// goes 1, 2, 1, 0: the app is suspended at the first call and resumed at the last. Both ends use
// the same appState_.
void BackboneDocument::SuspendAppState(uint32_t suspend) {
  if (suspend != 0) {
    // The old count is compared, so only the step from 0 to 1 suspends. On the way back, a resume
    // with the count already at 0 is ignored and cannot drive it negative.
    if (appSuspended_++ == 0) ::SuspendAppState(appState_);
  } else if (appSuspended_ > 0 && --appSuspended_ == 0) {
    ::ResumeAppState(appState_);
  }
}

// No count is kept here, unlike SuspendAppState: each call goes to the root backdrop as it is.
// Either the canvas, its view or the root may be missing, and the rest is still done.
void BackboneDocument::SuspendViewUpdates(uint32_t suspend) {
  CCanvas* canvas = engine_->GetCanvas();
  CWidget* view = canvas != nullptr ? canvas->GetViewWidget() : nullptr;
  // The view is invalidated before the root is suspended, and only on the way in; the resuming
  // call just tells the root.
  if (suspend != 0 && view != nullptr) view->InvalidateContent(1);
  if (CBackdrop* root = GetMainRootBackdrop()) root->SuspendUpdate(suspend);
}

// The image comes from the manager and everything else from its definition. The fields are copied
// one by one, so a new one in TracingSettings keeps its default until it is added here.
TracingSettings BackboneDocument::GetTracing() {
  const CTracingManager& tracing = engine_->GetTracing();
  const CTracingImageDef& d = tracing.GetDefinition();
  TracingSettings t;
  t.visible = d.visible;
  t.autoTrace = d.autoTrace;
  t.scaleMode = d.scaleMode;
  t.opacity = d.opacity;
  t.scale = d.scale;
  t.value4 = d.value4;
  t.offset = d.offset;
  t.image = tracing.GetImage();
  t.path = d.path;
  return t;
}

void BackboneDocument::DropTracingImage() { engine_->GetTracing().ClearImage(); }

// The document works through this raw pointer in nearly every method, so the engine must outlive
// it.
std::unique_ptr<PaintingDocumentEngine> MakeBackboneDocument(CDWXBackbone* engine) {
  return std::make_unique<BackboneDocument>(engine);
}

CDWXBackbone::Row CDWXBackbone::DocumentMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) {
  // Dereferenced before the id is looked at, so document_ must be set before any message arrives,
  // even one that ends as not handled.
  PaintingDocumentEngine& document = *document_;
  // A command that failed ends there; one that did its work lets the chain hear of it.
  auto endOrPassOn = [](uint32_t status) {
    return status != 0 ? Row::Answer(status) : Row::PassOn();
  };
  switch (id) {
    case kSavePainting:
      return endOrPassOn(AnswerSaveMessage(document, id, a, b, flag));
    case kOpenPainting:
      // The open's status is the answer when no member claims the message.
      return Row::PassOn(AnswerOpenMessage(document, id, a, b, flag));
    case kExportPainting:
      return endOrPassOn(AnswerExportMessage(document, id, a, b, flag));
    // The two backup rows answer directly because their result may be a plain value: sent through
    // endOrPassOn, a count of 0 would look like success and be passed down the chain.
    case kKeepBackups:
      return Row::Answer(AnswerBackupMessage(document, id, a, b, flag));
    case kCountBackups:
      return Row::Answer(AnswerCountBackupsMessage(document, id, a, b, flag));
    case kUpdateCheck:
      return endOrPassOn(AnswerUpdateCheckMessage(document, id, a, b, flag));
    case kRestartPaintingExists:
      return endOrPassOn(AnswerFindRestartMessage(document, id, a, b, flag));
    case kRestartPaintingAnswer:
      return endOrPassOn(AnswerCheckRestartMessage(document, id, a, b, flag));
    default:
      return Row::NotHandled();
  }
}

// Text layers are reached only through the file host, here and in GetTextLayerFrame, so this class
// works with CLayerBase and needs no knowledge of the text layer's own type.
gCStatus BackboneDocument::SetTextLayerFromPsd(CLayerBase* layer, const PsdTextLayerData& data) {
  return GetTextLayerFileHost()->SetFromPsd(layer, data);
}

gCStatus BackboneDocument::GetTextLayerFrame(CLayerBase* layer, TextLayerFrame* frame) {
  return GetTextLayerFileHost()->GetFrame(layer, frame);
}
