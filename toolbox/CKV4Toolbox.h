#pragma once
#include <cstdint>

#include "engine/backbone/uihost/CKV3UIBaseObject.h"
#include "framework/core/gCArray.h"
#include "framework/core/gCStatus.h"
#include "framework/core/gCString.h"
#include "toolbox/ToolboxIds.h"

class CKV4ToolboxObject;
class CKV4ToolboxObjectHolder;
class CKV4ToolboxPreset;
class gCStream;

// The one toolbox: the objects the user collected (grouped by kind in holders), the subset
// pinned to the workbench in workbench order, the swatch ids pinned there and the workbench
// size. The UI manager makes it after the persistency manager and keeps it for the program's
// life; the panel and the workbench follow its notifications 0xFF00119C to 0xFF0011A7.
//
// Invariant: the object at index i of the pinned list has workbench position i; every other
// object has -1.
class CKV4Toolbox final : public CKV3UIBaseObject {
 public:
  // Reads the stored workbench size through the toolbox host.
  CKV4Toolbox();
  // Destroys the holders, last to first, without a notification.
  ~CKV4Toolbox() override;

  // The live toolbox; null while there is none.
  static CKV4Toolbox* Get();

  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override;

  // ---- Holders and objects ----
  CKV4ToolboxObjectHolder* GetHolder(uint32_t kind, bool create);
  // Takes the object over in every case. kStatusBadParameter for none or one that cannot be
  // stored (destroyed); an equal object already held: destroyed, kStatusOk, nothing sent.
  gCStatus AddObject(CKV4ToolboxObject* object, uint32_t quiet);
  gCStatus AddLayer(uint32_t layerIndex);
  gCStatus AddReference(uint32_t referenceId);
  gCStatus AddStencil(uint32_t stencilId);
  gCStatus AddTracing();
  gCStatus RemoveObject(uint32_t objectId, uint32_t notify);
  // Null for every reference object; else the first match from the end.
  gCStatus RemoveReferenceEntries(const uint32_t* referenceId);
  gCStatus RemoveStencilEntries(uint32_t stencilId);
  gCStatus RemoveAllObjects();
  gCStatus Clear();
  CKV4ToolboxObject* FindObject(uint32_t objectId);
  CKV4ToolboxPreset* FindPreset(uint32_t toolCommand, const gCString& category,
                                const gCString& path);
  uint32_t GetObjectCount() const;
  bool HasContents();
  gCStatus CollectObjects(gCArray<CKV4ToolboxObject*>& out) const;
  gCStatus PromptForName(CKV4ToolboxObject* object);

  // ---- Pinned objects ----
  gCStatus PinObject(CKV4ToolboxObject* object);
  gCStatus UnpinObject(CKV4ToolboxObject* object);
  bool IsObjectPinned(uint32_t objectId) const;
  gCStatus MovePinnedObject(CKV4ToolboxObject* object, int32_t index);
  gCStatus RebuildPinnedObjects();
  gCStatus ValidateLayerEntries();
  const gCArray<CKV4ToolboxObject*>& PinnedObjects() const { return pinnedObjects_; }

  // ---- Pinned swatches ----
  gCStatus Pin(uint32_t swatchId);
  gCStatus Unpin(uint32_t swatchId);
  bool IsPinned(uint32_t swatchId) const;
  gCStatus MovePinned(uint32_t swatchId, int32_t index);
  const gCArray<uint32_t>& PinnedSwatches() const { return pinnedSwatches_; }

  uint32_t GetWorkbenchSize() const { return workbenchSize_; }
  void SetWorkbenchSize(uint32_t size) { workbenchSize_ = size; }

  // ---- The toolbox block and toolbox files ----
  // Leave-out 1 (toolbox files) skips layers, stencils and references.
  gCStatus WriteObjects(gCStream* target, uint32_t leaveOut);
  // Replaces the objects and the local swatches with the block's.
  gCStatus ReadObjects(gCStream* block);
  gCStatus ReadObjectEntry(gCStream* entry);
  gCStatus ReadSwatches(gCStream* block, int32_t* reserved, gCArray<int32_t>* ids);
  // An empty object of the kind, filled from the record when there is one; null for kinds
  // that are never made and for a record that does not read.
  CKV4ToolboxObject* CreateObject(uint32_t kind, gCStream* record);
  static bool IsToolboxFile(gCStream* file);
  gCStatus Save();
  gCStatus Load();
  // The toolbox file's records, header first.
  gCStatus WriteToolboxFile(gCStream* file);
  // Every toolbox block of an open toolbox file in turn: kStatusOk at its end, kStatusHandled
  // for a header cut short, a read's failure otherwise.
  gCStatus ReadToolboxFile(gCStream* file);

 private:
  void Broadcast(uint32_t id, uint64_t value);
  void MarkModified();
  void RenumberPinned();
  int32_t IndexOfPinned(const CKV4ToolboxObject* object) const;
  // The name prompt's answer: the object it names, or null when the sender is no such prompt.
  CKV4ToolboxObject* PromptedObject(uint64_t sender);
  gCStatus WriteEntry(CKV4ToolboxObject* object, gCStream* block);
  gCStatus WriteSwatchBlock(gCStream* block);

  gCArray<CKV4ToolboxObjectHolder*> holders_;
  gCArray<CKV4ToolboxObject*> pinnedObjects_;
  gCArray<uint32_t> pinnedSwatches_;
  uint32_t workbenchSize_ = tbx::kDefaultWorkbenchSize;
};
