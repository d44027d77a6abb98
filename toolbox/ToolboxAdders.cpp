// The adders the commands and menus call: a layer, a reference, a stencil, the tracing image.
#include "engine/backbone/tracing/CTracingImageDef.h"
#include "engine/layers/commands/LayerMessages.h"
#include "framework/core/ErrorReporter.h"
#include "framework/core/FileSystem.h"
#include "framework/core/gCFPath.h"
#include "toolbox/CKV4Toolbox.h"
#include "toolbox/ToolboxIdObjects.h"
#include "toolbox/ToolboxTracing.h"

namespace {

void ReportCannotAdd() {
  ReportError(kStatusCreateFailed, ToolboxWholeString(tbx::kTextCannotAdd));
}

// An object made by an adder: a null one could not be made.
void AddMadeObject(CKV4Toolbox& toolbox, CKV4ToolboxObject* object) {
  if (object == nullptr)
    ReportCannotAdd();
  else
    (void)toolbox.AddObject(object, 0);  // what it does not keep it destroys
}

}  // namespace

gCStatus CKV4Toolbox::AddLayer(uint32_t layerIndex) {
  LayerLookup lookup;
  lookup.index = static_cast<int32_t>(layerIndex);
  (void)ForwardToEngineNoFlag(kMsgFindLayer, ToolboxPtr(this), ToolboxPtr(&lookup));  // a query
  if (lookup.layer == nullptr) {
    ReportCannotAdd();
    return kStatusOk;
  }
  AddMadeObject(*this, new CKV4ToolboxLayer(lookup.layer->GetUniqueId()));
  return kStatusOk;
}

gCStatus CKV4Toolbox::AddReference(uint32_t referenceId) {
  AddMadeObject(*this, new CKV4ToolboxRef(referenceId));
  return kStatusOk;
}

gCStatus CKV4Toolbox::AddStencil(uint32_t stencilId) {
  AddMadeObject(*this, new CKV4ToolboxStencil(stencilId));
  return kStatusOk;
}

gCStatus CKV4Toolbox::AddTracing() {
  auto* object = new CKV4ToolboxTracing();
  if (object == nullptr || !object->IsWhole()) {
    delete object;
    ReportCannotAdd();
    return kStatusOk;
  }
  CTracingImageDef* definition = object->GetDefinition();
  (void)ForwardToEngineNoFlag(tbx::kMsgTracingImage, ToolboxPtr(this), ToolboxPtr(definition));
  const gCString path = definition->path.Copy();
  if (path.IsEmpty()) {
    delete object;
    ReportError(
        kStatusFileNotFound,
        ToolboxString(tbx::kTextNoTracing, 0).Concat(ToolboxString(tbx::kTextNoTracing, 1)));
    return kStatusOk;
  }
  const gCFRef file(path);
  if (!FileExists(file)) {
    delete object;
    ReportError(kStatusFileNotFound, ToolboxString(tbx::kTextNoTracing, 0).Concat(path));
    return kStatusOk;
  }
  if (object->SetFileRef(path) != kStatusOk) {
    delete object;
    ReportCannotAdd();
    return kStatusOk;
  }
  (void)object->SetFile(object->GetFileRef());  // a file that does not load gives no thumbnail
  (void)AddObject(object, 0);                   // what it does not keep it destroys
  return kStatusOk;
}
