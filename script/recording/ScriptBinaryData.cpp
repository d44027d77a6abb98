#include "engine/backbone/core/CDWXBackbone.h"
#include "engine/backbone/core/EngineMessages.h"
#include "engine/backbone/document/ProjectFileReader.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/project/CProjectInfo.h"
#include "engine/tools/base/CToolBase.h"
#include "framework/core/gCMemFile.h"
#include "framework/image/codecs/ImageFiles.h"
#include "framework/shell/gCProgress.h"
#include "script/language/ScriptFieldReaders.h"
#include "script/recording/CScriptManager.h"
#include "script/recording/ScriptInterfaceHost.h"
#include "script/recording/ScriptManagerMessages.h"

namespace {

constexpr uint32_t kFirstStreamCommand = 0xB2DFA1D9;
constexpr uint32_t kLastStreamCommand = 0xB2DFA1DF;

}  // namespace

gCStatus CScriptManager::ApplyToolData() {
  CToolBase* tool = nullptr;
  (void)CScriptRuntime::ForwardToEngineNoFlag(engine_msg::kCurrentTool, 0, scriptmsg::Param(&tool));
  if (!tool) return kStatusBadParameter;
  gCStatus status = tool->ResetToDefaults();
  if (status != kStatusOk) return status;
  const float noted = tool->GetScaledSize();
  // The record holds a size when its common block (length after the tool id) reaches it.
  const unsigned char* bytes = binaryData.GetData();
  const bool hasSize =
      binaryData.GetSize() >= 8 &&
      (static_cast<uint32_t>(bytes[4]) | static_cast<uint32_t>(bytes[5]) << 8 |
       static_cast<uint32_t>(bytes[6]) << 16 | static_cast<uint32_t>(bytes[7]) << 24) >= 8;
  gCMemFile stream(&binaryData);
  status = tool->ReadSettings(&stream, 1);
  if (status != kStatusOk) return status;
  if (hasSize)
    tool->SetScaledSize(
        tool->GetScaledSize(),
        ScriptPlaybackScaleSize(scriptState.transform, playbackScaleX, playbackScaleY));
  else
    tool->SetScaledSize(noted, 1.0f);
  (void)CScriptRuntime::ForwardToEngine(scriptmsg::kToolChanged, 0, 0);
  (void)CScriptRuntime::ForwardToUI(scriptmsg::kToolSettingsShown, 0, 0);
  return kStatusOk;
}

gCStatus CScriptManager::ReadBinaryData() {
  delete progress;
  progress = nullptr;
  gCStatus status = kStatusOk;
  if (binaryKind == u"Audio Annotation") {
    status = annotations.PlayAudioData(&binaryData);
    if (status != kStatusOk) return status;
  } else if (binaryKind == u"Preview Image") {
    auto image = std::unique_ptr<CImage>(new CImage());
    if (!image) return kStatusNoMemory;
    status = LoadImageFromMemory(&binaryData, image.get());
    if (status != kStatusOk) return status;
    header.previewImage = std::move(image);
  } else if (binaryKind == u"Script Startup Features") {
    auto* engine = dynamic_cast<CDWXBackbone*>(GetEngineCommandTarget());
    CCanvas* canvas = nullptr;
    CProjectInfo* info = nullptr;
    (void)CScriptRuntime::ForwardToEngineNoFlag(kMsgGetCanvas, 0, scriptmsg::Param(&canvas));
    (void)CScriptRuntime::ForwardToEngineNoFlag(scriptmsg::kPaintingInfo, 0,
                                                scriptmsg::Param(&info));
    if (!engine || !canvas || !info) return kStatusBadParameter;
    float scale = (playbackScaleX + playbackScaleY) / 2.0f;
    if (scale == 0.0f) scale = 1.0f;
    gCMemFile stream(&binaryData);
    ScriptInterfaceHost* host = GetScriptInterfaceHost();
    host->LockRootUpdates();
    status = LoadProjectIntoCanvas(engine->GetDocument(), &stream,
                                   static_cast<int64_t>(binaryData.GetSize()), scale, info, canvas);
    host->UnlockRootUpdates();
    if (status != kStatusOk) return status;
    context.eventsStart = static_cast<uint64_t>(TellCurrentFile());
  } else if (binaryKind == u"Tool Data") {
    status = ApplyToolData();
    if (status != kStatusOk) return status;
  } else if (binaryKind == u"Tracing Image") {
    gCMemFile stream(&binaryData);
    status = GetScriptInterfaceHost()->LoadTracingImage(&stream);
    if (status != kStatusOk) return status;
  } else {
    ScriptInterfaceHost* host = GetScriptInterfaceHost();
    const uint32_t command = host->FindCommandByName(binaryKind);
    if (command >= kFirstStreamCommand && command <= kLastStreamCommand) {
      gCMemFile stream(&binaryData);
      status = host->HandleStreamCommand(command, &stream);
      if (status != kStatusOk) return status;
    }
  }
  FreeBlockData();
  return EndBlock();
}
