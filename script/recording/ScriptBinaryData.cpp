#include "engine/backbone/core/CDWXBackbone.h"
#include "engine/backbone/document/ProjectFileReader.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/project/CProjectInfo.h"
#include "framework/core/gCMemFile.h"
#include "framework/image/codecs/ImageFiles.h"
#include "framework/shell/gCProgress.h"
#include "script/recording/CScriptManager.h"
#include "script/recording/ScriptInterfaceHost.h"

namespace {

constexpr uint32_t kMsgPaintingInfo = 0xFF000005;  // b: CProjectInfo**
constexpr uint32_t kFirstStreamCommand = 0xB2DFA1D9;
constexpr uint32_t kLastStreamCommand = 0xB2DFA1DF;

uint64_t Param(const void* pointer) {
  return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(pointer));
}

}  // namespace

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
    (void)CScriptRuntime::ForwardToEngineNoFlag(kMsgGetCanvas, 0, Param(&canvas));
    (void)CScriptRuntime::ForwardToEngineNoFlag(kMsgPaintingInfo, 0, Param(&info));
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
