// The settings records of the engine's side, written and read through the engine itself.
#include <cstdint>

#include "app/SettingsRecordOwners.h"
#include "engine/backbone/core/CDWXBackbone.h"
#include "engine/backbone/core/EngineMessages.h"
#include "engine/backbone/gradients/CGradientManager.h"
#include "engine/backbone/gradients/CTextureFillManager.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/canvas/CanvasGridSettings.h"
#include "engine/tools/base/CToolBase.h"
#include "framework/core/ChunkHeader.h"
#include "framework/core/gCArray.h"
#include "framework/core/gCCmdTarget.h"
#include "framework/core/gCStream.h"

namespace {

// Every tool's record carries this same tag; which tool a record belongs to is settled by the tool
// id handed to ReadToolSettings.
constexpr uint32_t kToolSettingsRecord = 0xFF003082u;

template <class T>
uint64_t EngineSettingsOwnersPtr(T* p) {
  // Message parameters travel as 64-bit integers, so a pointer goes through uintptr_t first, which
  // keeps the widening well defined where pointers are 32 bits wide.
  return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p));
}

class EngineSettingsOwners final : public SettingsRecordOwners {
 public:
  EngineSettingsOwners(gCCmdTarget& sender, CDWXBackbone* engine)
      : sender_(sender), engine_(engine) {}

  gCStatus WriteToolSettings(gCStream& out) override {
    const gCArray<CToolBase*>* tools = ToolList();
    if (tools == nullptr) return kStatusOk;
    // Writes one record per tool in list order and stops at the first failure, so records of
    // earlier tools are already in the stream when an error comes back.
    for (CToolBase* tool : *tools) {
      if (tool == nullptr) continue;
      // The patch carries what BeginChunk noted over to EndChunk, so each tool needs a fresh one,
      // and the chunk is closed only after the tool has written its settings successfully.
      ChunkSizePatch patch;
      gCStatus status = BeginChunk(&out, kToolSettingsRecord, &patch);
      if (status == kStatusOk) status = tool->WriteSettings(&out);
      if (status == kStatusOk) status = EndChunk(&out, patch);
      if (status != kStatusOk) return status;
    }
    return kStatusOk;
  }

  gCStatus WriteStylusStates(gCStream& out) override {
    return engine_ != nullptr ? engine_->WriteStylusStates(out) : kStatusOk;
  }

  gCStatus WriteGrid(gCStream& out) override {
    CCanvas* canvas = Canvas();
    return canvas != nullptr ? WriteGridSettings(canvas->GetGridSettings(), &out) : kStatusOk;
  }

  // Unlike writing, which counts a missing tool list as nothing to do, reading reports
  // kStatusKeyNotFound both without a list and when no tool has the id. The first tool that
  // matches takes the payload.
  gCStatus ReadToolSettings(uint32_t toolId, gCStream& payload) override {
    const gCArray<CToolBase*>* tools = ToolList();
    if (tools == nullptr) return kStatusKeyNotFound;
    for (CToolBase* tool : *tools) {
      if (tool == nullptr || tool->GetToolId() != toolId) continue;
      return tool->ReadSettings(&payload, 1, payload.GetLength());
    }
    return kStatusKeyNotFound;
  }

  gCStatus ReadStylusStates(gCStream& payload) override {
    // Restored quietly: the stylus panel is not open yet.
    return engine_ != nullptr ? engine_->ReadStylusStates(payload, 0, payload.GetLength())
                              : kStatusOk;
  }

  gCStatus ReadGrid(gCStream& record) override {
    CCanvas* canvas = Canvas();
    return canvas != nullptr ? ReadGridSettings(&canvas->GetGridSettings(), &record) : kStatusOk;
  }

  gCStatus ReadGradientList(gCStream& payload, int64_t size) override {
    CGradientManager* gradients = Gradients();
    return gradients != nullptr ? gradients->ReadGradientList(&payload, size, 1) : kStatusOk;
  }

  gCStatus ReadCurrentGradient(gCStream& payload, int64_t size) override {
    CGradientManager* gradients = Gradients();
    return gradients != nullptr ? gradients->ReadCurrentGradient(&payload, size) : kStatusOk;
  }

  gCStatus ReadFillTexture(gCStream& payload, int64_t size) override {
    // The cast gives null when the engine's texture fill is of another class, which then counts
    // like having no engine: the payload is left unread and the status is still OK.
    auto* texture = engine_ != nullptr
                        ? dynamic_cast<CTextureFillManager*>(&engine_->GetTextureFill())
                        : nullptr;
    return texture != nullptr ? texture->ReadCurrentTexture(&payload, size) : kStatusOk;
  }

 private:
  const gCArray<CToolBase*>* ToolList() {
    // The engine answers by writing through the address of this local. The forwarding status is
    // dropped, so a pointer that is still null is the one sign callers get that nobody answered.
    gCArray<CToolBase*>* tools = nullptr;
    (void)sender_.ForwardToEngineNoFlag(engine_msg::kToolList, EngineSettingsOwnersPtr(&sender_),
                                        EngineSettingsOwnersPtr(&tools));
    return tools;
  }

  CCanvas* Canvas() {
    CCanvas* canvas = nullptr;
    (void)sender_.ForwardToEngineNoFlag(kMsgGetCanvas, EngineSettingsOwnersPtr(&sender_),
                                        EngineSettingsOwnersPtr(&canvas));
    return canvas;
  }

  CGradientManager* Gradients() {
    return engine_ != nullptr ? dynamic_cast<CGradientManager*>(&engine_->GetGradients()) : nullptr;
  }

  // Neither object is owned, so both must outlive this one. The tool list and canvas are asked for
  // through the sender and can be found even when engine_ is null.
  gCCmdTarget& sender_;
  CDWXBackbone* engine_;
};

}  // namespace

std::unique_ptr<SettingsRecordOwners> MakeEngineSettingsOwners(gCCmdTarget& sender,
                                                               CDWXBackbone* engine) {
  return std::unique_ptr<SettingsRecordOwners>(new EngineSettingsOwners(sender, engine));
}
