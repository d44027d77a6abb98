#include "engine/tools/proxy/PreviewToolHost.h"

#include <typeinfo>

#include "engine/layers/hosts/CanvasTool.h"
#include "engine/tools/base/CToolBase.h"
#include "engine/tools/base/ToolFactory.h"
#include "framework/core/gCMemFile.h"

PreviewToolHost::PreviewToolHost(ToolEngineHost* engine, uint32_t colour) : engine_(engine) {
  colour_.SetRGB(static_cast<float>((colour >> 16) & 255u) / 255.0f,
                 static_cast<float>((colour >> 8) & 255u) / 255.0f,
                 static_cast<float>(colour & 255u) / 255.0f);
  colour_.alpha = 1.0f;
}

ToolHostScope::ToolHostScope(ToolEngineHost* host) : before_(GetToolEngineHost()) {
  SetToolEngineHost(host);
}

ToolHostScope::~ToolHostScope() { SetToolEngineHost(before_); }

std::unique_ptr<CToolBase> CopyToolForPreview(CanvasTool* tool) {
  auto* original = dynamic_cast<CToolBase*>(tool);
  if (!original) return nullptr;
  CToolBase* made = nullptr;
  if (MakeTool(original->GetToolId(), &made) != kStatusOk || !made) return nullptr;
  std::unique_ptr<CToolBase> copy(made);
  // Only a tool of the class the factory makes for its id has its settings read back whole.
  const CToolBase& fresh = *copy;
  if (typeid(fresh) != typeid(*original)) return nullptr;
  gCMemFile settings;
  if (original->WriteSettings(&settings) != kStatusOk || settings.Rewind() != kStatusOk ||
      copy->ReadSettings(&settings, 1) != kStatusOk)
    return nullptr;
  // The size as the tool holds it, whatever scale a settings record reads it at.
  copy->SetScaledSize(original->GetScaledSize(), 1.0f);
  copy->Random() = original->Random();
  return copy;
}
