/*
 * Carries out the steps that copy the painting's paper, save a preset and take a pattern off. They
 * work on two targets: the live painting, reached by messages to the engine, and a local preset,
 * whose contents are replaced as a whole through SetData. Paper and pattern travel as a pair of
 * PaperSettings and CanvasImageRecord. Messages carry the addresses of local variables as
 * integers, so a receiver must be done with them when the call returns.
 */
#include "ui/floating/paper/PaperPresetSteps.h"

#include "engine/backbone/uihost/UiHost.h"
#include "engine/layers/canvasimage/CanvasImageRecord.h"
#include "engine/layers/project/PaperSettings.h"
#include "framework/core/AtomicSave.h"
#include "framework/core/ErrorReporter.h"
#include "framework/core/gCFPath.h"
#include "framework/image/CImage.h"
#include "framework/shell/AppResources.h"
#include "ui/data/CKV3CanvasPreset.h"
#include "ui/data/CKV3CanvasPresetManager.h"
#include "ui/data/CKV3ResourceCollection.h"
#include "ui/data/UiDataManagers.h"
#include "ui/floating/paper/PaperIds.h"

gCString CanvasControlsPresetText(uint32_t id) {
  gCString text;
  GetAppString(&text, id, 0);
  return text;
}

gCStatus CopyPaintingPaper(gCCmdTarget* asker, CKV3CanvasPreset* out) {
  if (asker == nullptr || out == nullptr) return kStatusBadParameter;
  PaperSettings paper;
  CanvasImageRecord pattern;
  (void)asker->ForwardToEngineNoFlag(paper_ids::kMsgPaper, static_cast<uint64_t>(int64_t{-1}),
                                     reinterpret_cast<uint64_t>(&paper));
  (void)asker->ForwardToEngineNoFlag(paper_ids::kMsgPattern, reinterpret_cast<uint64_t>(asker),
                                     reinterpret_cast<uint64_t>(&pattern));
  // The pattern reaches the preset through its own record, so the image pointer that came with the
  // paper is cleared and not passed on.
  paper.canvasImage = nullptr;
  return out->SetData(&paper, &pattern);
}

void ForgetCopiedCanvasPreset(CKV3CanvasPresetManager* presets) {
  if (presets != nullptr) (void)presets->SetCurrentPreset(nullptr);  // always 0 for none
}

gCStatus StoreLocalPreset(CKV3CanvasPreset* preset, uint32_t category, const gCFPath& file) {
  if (preset == nullptr || !file.IsSet()) return kStatusBadParameter;
  preset->Relink();
  gCString target;
  file.GetPath(&target);
  const gCStatus status = SaveFileAtomically(target, [preset](gCStream& out) {
    return CKV3CanvasPreset::WriteFile(&out, preset->GetPaper(), preset->GetCanvasValues());
  });
  // The user is shown the general read/write error, while the caller gets the status of the save
  // itself. Returning here also skips the scan and the message about an added preset.
  if (status != kStatusOk) {
    GetUiHost()->ShowErrorMessage(kStatusReadWrite,
                                  CanvasControlsPresetText(kCanvasPresetNotStored));
    return status;
  }
  if (CKV3CanvasPresetManager* presets = GetUiDataManagers().GetCanvasPresets()) {
    if (CKV3ResourceCollection* collection = presets->GetPresets())
      if (CKV3ResourceCategory* shelf = collection->GetCategoryById(category))
        (void)shelf->Scan(0);  // always 0
    (void)presets->ForwardToUI(kMsgCanvasPresetAdded, reinterpret_cast<uint64_t>(presets),
                               category);
  }
  return kStatusOk;
}

void RemovePattern(gCCmdTarget* asker, CKV3CanvasPreset* local) {
  if (local != nullptr) {
    // The preset owns its pattern image: it is made again without one, never freed behind it.
    if (local->GetPaper() == nullptr || local->GetCanvasValues() == nullptr) return;
    local->Relink();
    // Both parts are copied first, because SetData replaces the contents of the preset they are
    // read from.
    const PaperSettings paper(*local->GetPaper());
    CanvasImageRecord record = *local->GetCanvasValues();
    record.image = nullptr;
    (void)local->SetData(&paper, &record);  // a preset that cannot be made again stays as it was
    return;
  }
  CKV3CanvasPresetManager* presets = GetUiDataManagers().GetCanvasPresets();
  gCCmdTarget* sender = presets != nullptr ? static_cast<gCCmdTarget*>(presets) : asker;
  if (sender == nullptr) return;
  // The message carries the address of this null pointer, so the receiver gets a valid address
  // that holds no image.
  CImageBase* none = nullptr;
  (void)sender->ForwardToEngine(paper_ids::kMsgPatternChanged, reinterpret_cast<uint64_t>(sender),
                                reinterpret_cast<uint64_t>(&none));
}

bool IsPaneOf(uint64_t sender, uint32_t paneId) {
  if (sender == 0) return false;
  CKV3UIBaseObject* pane = GetUiHost()->GetPanel(static_cast<PaneId>(paneId), nullptr, 0, nullptr);
  // The cast matters: the pane's gCCmdTarget part can lie at another address than the pane itself.
  return pane != nullptr && ParamIsObject(sender, static_cast<gCCmdTarget*>(pane));
}
