#include <memory>

#include "engine/tools/base/TextureFillDef.h"
#include "engine/tools/base/ToolEngineHost.h"
#include "engine/tools/base/ToolUiHooks.h"
#include "engine/tools/brushes/FillTool.h"
#include "framework/core/ErrorReporter.h"
#include "framework/core/gCFile.h"
#include "framework/image/codecs/ImageFiles.h"
#include "framework/shell/AppResources.h"

namespace {

void ReportTextureError(gCStatus code, uint32_t textId) {
  gCString text;
  GetAppString(&text, textId, 0);
  ReportError(code, text);
}

}  // namespace

int64_t CFillTool::HandleToolMessage(uint32_t id, uint64_t sender, uint64_t data, int32_t isSet) {
  if (id == kMsgPopupCommand && sender == kTextureMenuList) {
    // The copies of a symmetry paint with the tool's texture; only the tool loads one.
    if (cloneIndex_ != 0) return 0;
    return OnTextureMenu(static_cast<uint32_t>(data));
  }
  if (id == kMsgLoadTextureFile) {
    if (cloneIndex_ != 0) return 0;
    const gCFRef* file = reinterpret_cast<const gCFRef*>(static_cast<uintptr_t>(data));
    if (!file) return kStatusBadParameter;
    bool shown = false;
    return LoadTextureFile(*file, &shown);
  }
  return CToolBase::HandleToolMessage(id, sender, data, isSet);
}

gCStatus CFillTool::OnTextureMenu(uint32_t choice) {
  ToolUiHooks* ui = GetToolUiHooks();
  switch (choice) {
    case kChoiceTextureFile: {
      gCFRef chosen;
      const gCStatus dialog = ui->ShowFileDialog(kTextureFileLocation, &chosen);
      if (dialog == kStatusHandled) return kStatusHandled;
      if (dialog != kStatusOk) {
        ReportTextureError(kStatusReadWrite, kTextFileDialogFailed);
        return kStatusHandled;
      }
      bool shown = false;
      const gCStatus status = LoadTextureFile(chosen, &shown);
      return status == kStatusOk || shown ? kStatusHandled : status;
    }
    case kChoicePatternPane:
      // What the pane does is the interface's business; the menu is answered either way.
      (void)ui->HandleCommand(kCommandPatternPane, 0, this);
      return kStatusHandled;
    case kChoiceGrainPicker:
      (void)ui->HandleCommand(kCommandGrainPicker, -1, this);
      return kStatusHandled;
    default:
      return kStatusHandled;
  }
}

gCStatus CFillTool::LoadTextureFile(const gCFRef& file, bool* shown) {
  *shown = false;
  gCFile stream;
  gCStatus status = stream.Open(&file, FileAccessMode::kRead);
  if (status != kStatusOk) return status;
  if (!IsKnownImageFormat(&stream)) {
    ReportTextureError(kStatusBadParameter, kTextNotAnImage);
    *shown = true;
    return kStatusBadParameter;
  }
  ToolEngineHost* host = GetToolEngineHost();
  // Whatever the engine does not take, the temporary copy above all, goes with the def.
  TextureFillDef def;
  status = host->SetFillTexture(&def, &stream);
  // A file that would not decode must not replace the texture in use.
  if (status == kStatusOk && !def.image) status = kStatusInvalidFile;
  if (status != kStatusOk) {
    ReportTextureError(status, kTextNotAnImage);
    *shown = true;
    return status;
  }
  file.GetName(&def.name);
  status = host->TakeFillTexture(this, &def);
  if (status != kStatusOk) {
    ReportTextureError(status, kTextNotAnImage);
    *shown = true;
  }
  return status;
}
