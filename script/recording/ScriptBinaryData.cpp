/*
 * Applies a block of binary data from a script once its bytes are in binaryData. ReadBinaryData
 * picks the branch by the text in binaryKind, and the longer cases have Apply methods of their
 * own. Some kinds need details held in pending members, such as the paper record, the import index
 * and name, or the texture name, so these must be filled in before the block is applied. Most
 * branches wrap binaryData in a short-lived memory stream or decode it as an image. After a
 * success the data is freed and the block is closed.
 */
#include "engine/backbone/core/CDWXBackbone.h"
#include "engine/backbone/core/EngineMessages.h"
#include "engine/backbone/document/ProjectFileReader.h"
#include "engine/backbone/gradients/CTextureFillManager.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/project/CProjectInfo.h"
#include "engine/tools/base/CToolBase.h"
#include "framework/core/gCMemFile.h"
#include "framework/image/CImage.h"
#include "framework/image/codecs/ImageFiles.h"
#include "framework/shell/gCProgress.h"
#include "script/language/ScriptFieldReaders.h"
#include "script/recording/CScriptManager.h"
#include "script/recording/ScriptInterfaceHost.h"
#include "script/recording/ScriptManagerMessages.h"
#include "script/recording/detail/ScriptPlayFields.h"

namespace {

// Both ends belong to the range of commands that take a stream. The layer import command below
// lies inside it, but is also sent directly by ApplyImportImage.
constexpr uint32_t kFirstStreamCommand = 0xB2DFA1D9;
constexpr uint32_t kLastStreamCommand = 0xB2DFA1DF;
constexpr uint32_t kLayerImportStreamCommand = 0xB2DFA1DE;
constexpr uint32_t kMsgPaperSettingsSet = 0xFF001006;
constexpr uint32_t kMsgSelectLayerForImport = 0xFF001004;
constexpr uint32_t kMsgReferenceFromStream = 0xFF0010BA;
constexpr uint32_t kMsgFillTextureSet = 0xFF001182;

// Message parameters are 64-bit integers. Going through uintptr_t keeps the pointer's value on
// platforms with narrower pointers too.
uint64_t BinaryParam(const void* pointer) {
  return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(pointer));
}

}  // namespace

// Resets the current tool, reads its settings from the block and then settles its size, either
// scaled for this playback or put back to the noted one. The engine and the interface are told
// last, when the tool is complete.
gCStatus CScriptManager::ApplyToolData() {
  CToolBase* tool = nullptr;
  (void)CScriptRuntime::ForwardToEngineNoFlag(engine_msg::kCurrentTool, 0, scriptmsg::Param(&tool));
  // The engine answers through the pointer, which stays null when there is no current tool.
  if (!tool) return kStatusBadParameter;
  gCStatus status = tool->ResetToDefaults();
  if (status != kStatusOk) return status;
  // Noted after the reset and before the read, so it is the size that the defaults gave. It is
  // restored when the record has no size of its own.
  const float noted = tool->GetScaledSize();
  // The record holds a size when its common block (length after the tool id) reaches it.
  const unsigned char* bytes = binaryData.GetData();
  // Bytes 4 to 7 are a little-endian length: 08 00 00 00 gives 8, which is just enough. The size
  // test comes first so that a block shorter than 8 bytes is never indexed.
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

gCString CScriptManager::StringText(uint32_t id) { return scriptplay::AppString(id); }

// Decodes the grain and sends it with the pending paper settings. A failed decode returns before
// the engine hears anything.
gCStatus CScriptManager::ApplyGrainImage() {
  auto grain = std::unique_ptr<CImage8>(new CImage8());
  if (!grain) return kStatusNoMemory;
  const gCStatus status = LoadImageFromMemory(&binaryData, grain.get());
  if (status != kStatusOk) return status;
  // The record borrows the pointer while grain keeps ownership. The image is destroyed when this
  // method returns, which is why the pointer is cleared after the message.
  pendingPaper.grainImage = grain.get();
  // The layer manager copies the grain; the record must not point at it afterwards.
  const auto index = static_cast<int32_t>(pendingPaperIndex);
  (void)CScriptRuntime::ForwardToEngine(kMsgPaperSettingsSet,
                                        static_cast<uint64_t>(static_cast<int64_t>(index)),
                                        BinaryParam(&pendingPaper));
  pendingPaper.grainImage = nullptr;
  return kStatusOk;
}

// Has two routes. With a pending layer index, that layer is selected and the raw stream goes to
// the host's layer import command. With an index of -1, the data is decoded here and added as a
// new layer under the pending name.
gCStatus CScriptManager::ApplyImportImage() {
  ScriptInterfaceHost* host = GetScriptInterfaceHost();
  gCMemFile stream(&binaryData);
  if (pendingImportIndex != -1) {
    // The message takes the address of the index, so a local copy is passed rather than the
    // member.
    int32_t index = pendingImportIndex;
    (void)CScriptRuntime::ForwardToEngine(kMsgSelectLayerForImport, 0, BinaryParam(&index));
    return host->HandleStreamCommand(kLayerImportStreamCommand, &stream);
  }
  // A local object, so the progress display lasts until this method returns, on failure as well.
  gCProgress shown(100, StringText(3000000203u), 1);
  auto image = std::unique_ptr<CImage>(new CImage());
  if (!image) return kStatusNoMemory;
  ImageResolution resolution;
  const gCStatus status = LoadImageFromMemory(&binaryData, image.get(), &resolution);
  if (status != kStatusOk) return status;
  // Each axis falls back to 72 on its own: a resolution of 300 by 0 becomes 300 by 72.
  const FPoint dpi{resolution.x > 0 ? static_cast<float>(resolution.x) : 72.0f,
                   resolution.y > 0 ? static_cast<float>(resolution.y) : 72.0f};
  return host->ImportImageAsLayer(image.get(), pendingImportName, dpi);
}

// Needs the engine's texture manager in its concrete type, and gives up with kStatusBadParameter
// when either cast fails. The texture is set from the stream first, and the engine is told only if
// that worked.
gCStatus CScriptManager::ApplyFillTextureImage() {
  auto* engine = dynamic_cast<CDWXBackbone*>(GetEngineCommandTarget());
  auto* textures = engine ? dynamic_cast<CTextureFillManager*>(&engine->GetTextureFill()) : nullptr;
  if (!textures) return kStatusBadParameter;
  TextureFillDef texture;
  if (texture.name.Assign(pendingFillTextureName) != kStatusOk) return kStatusNoMemory;
  gCMemFile stream(&binaryData);
  const gCStatus status = textures->SetTexture(&texture, &stream);
  if (status == kStatusOk)
    (void)CScriptRuntime::ForwardToEngine(kMsgFillTextureSet, SelfParam(), BinaryParam(&texture));
  // The def's destructor deletes its temporary copy whatever the engine took.
  return status;
}

// A failing branch returns at once, so FreeBlockData and EndBlock run only after success.
gCStatus CScriptManager::ReadBinaryData() {
  // The progress display is taken down before the data is applied. Clearing the pointer prevents a
  // second delete later.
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
    // The header takes ownership, and any earlier preview is released.
    header.previewImage = std::move(image);
  } else if (binaryKind == u"Script Startup Features") {
    // Three things are needed to load the project: the engine, the canvas and the painting info.
    // All are checked before root updates are locked.
    auto* engine = dynamic_cast<CDWXBackbone*>(GetEngineCommandTarget());
    CCanvas* canvas = nullptr;
    CProjectInfo* info = nullptr;
    (void)CScriptRuntime::ForwardToEngineNoFlag(kMsgGetCanvas, 0, scriptmsg::Param(&canvas));
    (void)CScriptRuntime::ForwardToEngineNoFlag(scriptmsg::kPaintingInfo, 0,
                                                scriptmsg::Param(&info));
    if (!engine || !canvas || !info) return kStatusBadParameter;
    // The project loads with one scale, the mean of both axes: 0.5 and 1.5 give 1.0. A mean of
    // zero falls back to 1, so the project is not loaded at no size.
    float scale = (playbackScaleX + playbackScaleY) / 2.0f;
    if (scale == 0.0f) scale = 1.0f;
    gCMemFile stream(&binaryData);
    ScriptInterfaceHost* host = GetScriptInterfaceHost();
    host->LockRootUpdates();
    status = LoadProjectIntoCanvas(engine->GetDocument(), &stream,
                                   static_cast<int64_t>(binaryData.GetSize()), scale, info, canvas);
    // Unlocked before the status is checked, so a failed load does not leave root updates locked.
    host->UnlockRootUpdates();
    if (status != kStatusOk) return status;
    // Remembers the file position reached after the startup data as the start of the events.
    context.eventsStart = static_cast<uint64_t>(TellCurrentFile());
  } else if (binaryKind == u"Tool Data") {
    status = ApplyToolData();
    if (status != kStatusOk) return status;
  } else if (binaryKind == u"Tracing Image") {
    gCMemFile stream(&binaryData);
    status = GetScriptInterfaceHost()->LoadTracingImage(&stream);
    if (status != kStatusOk) return status;
  } else if (binaryKind == u"Grain Image") {
    status = ApplyGrainImage();
    if (status != kStatusOk) return status;
  } else if (binaryKind == u"Reference Image") {
    gCMemFile stream(&binaryData);
    // The stream is a local, so the pending record may point at it only during the message. It is
    // cleared straight afterwards.
    pendingReference.stream = &stream;
    (void)CScriptRuntime::ForwardToEngine(kMsgReferenceFromStream, SelfParam(),
                                          BinaryParam(&pendingReference));
    pendingReference.stream = nullptr;
  } else if (binaryKind == u"Frisket Image") {
    ScriptInterfaceHost* host = GetScriptInterfaceHost();
    if (!host->HasFrisketManager()) return kStatusBadParameter;
    gCMemFile stream(&binaryData);
    status = host->AddFrisketFromScript(pendingFrisket, &stream);
    if (status != kStatusOk) return status;
  } else if (binaryKind == u"Layer Import Image") {
    status = ApplyImportImage();
    if (status != kStatusOk) return status;
  } else if (binaryKind == u"FillTexture Image") {
    status = ApplyFillTextureImage();
    if (status != kStatusOk) return status;
  } else {
    // Any other kind is looked up as a command name. It runs only if its id lies in the stream
    // range, ends included. A name outside the range is no error: its data is freed and the block
    // closed as usual.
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
