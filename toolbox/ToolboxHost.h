#pragma once
#include <cstdint>

#include "framework/core/gCArray.h"
#include "framework/core/gCFPath.h"
#include "framework/core/gCStatus.h"
#include "framework/core/gCString.h"

class CFrisketWidget;
class CImage;
class CKV4ToolboxObject;
class gCMemFile;

// One local swatch as the swatch manager keeps it.
struct ToolboxSwatch {
  uint32_t id = 0;
  uint32_t colour = 0;  // 0x00RRGGBB
  gCString name;
};

// Which step of a preset click went wrong, in the order the click takes them.
enum class PresetApplyResult : uint32_t {
  kNoManager = 0,     // no preset manager: the click does nothing
  kNoCollection = 1,  // the tool has no preset collection
  kNoItem = 2,        // the category or the preset is not in it
  kUnreadable = 3,    // the preset file does not read
  kApplied = 4,
};

// What the toolbox asks of the parts above it: the UI data managers (settings, swatches, tool
// presets, the custom picker library, file dialogs), the reference panes, the stencils the
// interface shows, the prompt panes' custom data and the workbench. They live above this
// folder, so the application installs an answer in InstallHooks(); tests install fakes. The
// default is a program without them: nothing is read or found, no swatch exists, every lookup
// misses and no workbench is there to tell.
class ToolboxHost {
 public:
  virtual ~ToolboxHost() = default;

  // ---- Settings ----
  // A persisted record's bytes; the persistency manager's status (non-zero: none).
  virtual gCStatus ReadBlob(uint32_t tag, gCMemFile* out);

  // ---- Local swatches (the swatch manager's list 1) ----
  virtual bool HasSwatchManager() { return false; }
  virtual int32_t LocalSwatchCount() { return 0; }
  // kStatusOutOfRange out of range; kStatusNoMemory when the name cannot be copied.
  virtual gCStatus LocalSwatchAt(int32_t index, ToolboxSwatch* out) {
    (void)index, (void)out;
    return kStatusOutOfRange;
  }
  // Destroys every local swatch; `notify` has the swatch manager broadcast 0xFF00114C with
  // {-1, 1} as it does for an emptied list.
  virtual void ClearLocalSwatches(bool notify) { (void)notify; }
  // Adds a local swatch (the manager pins it through its own hook); the new id in `id`.
  virtual gCStatus AddLocalSwatch(uint32_t colour, const gCString& name, uint32_t* id) {
    (void)colour, (void)name, (void)id;
    return kStatusCreateFailed;
  }

  // ---- Tool presets ----
  virtual bool HasPresetManager() { return false; }
  // Makes the tool command's preset collection current on that category's item and applies
  // the preset read from its file; the answer says how far it came.
  virtual PresetApplyResult ApplyPreset(uint32_t toolCommand, const gCString& category,
                                        const gCString& path) {
    (void)toolCommand, (void)category, (void)path;
    return PresetApplyResult::kNoManager;
  }

  // ---- Custom picker library ----
  virtual bool HasPickerLibrary() { return false; }
  // The picker file of the library's item (category made when missing); false when the
  // category or the item is not there.
  virtual bool FindPickerFile(const gCString& category, const gCString& path, gCFRef* file) {
    (void)category, (void)path, (void)file;
    return false;
  }

  // ---- File dialogs ----
  // The file location's open or save dialog: kStatusOk with the path, kStatusHandled when
  // cancelled, else the failure.
  virtual gCStatus ShowFileDialog(uint32_t location, bool save, gCFRef* path) {
    (void)location, (void)save, (void)path;
    return kStatusHandled;
  }

  // ---- Prompt answers ----
  // The value of a custom-data key that the answering prompt pane carries; false without it.
  virtual bool FindPromptData(uint64_t sender, uint32_t key, int64_t* value) {
    (void)sender, (void)key, (void)value;
    return false;
  }

  // ---- Stencils shown over the canvas ----
  virtual CFrisketWidget* FindStencil(uint32_t id) {
    (void)id;
    return nullptr;
  }
  // The id of the shown stencil that a notice's parameter names; false for any other value.
  virtual bool StencilIdOfParam(uint64_t param, uint32_t* id) {
    (void)param, (void)id;
    return false;
  }
  // The present id of the stencil read with that saved id; 0 when none.
  virtual uint32_t StencilIdForSavedId(uint32_t savedId) {
    (void)savedId;
    return 0;
  }

  // ---- Reference panes ----
  virtual bool ReferenceExists(uint32_t id) {
    (void)id;
    return false;
  }
  // The pane's text; empty when there is none.
  virtual gCString GetReferenceText(uint32_t id) {
    (void)id;
    return gCString();
  }
  // Draws the reference's image into the target; false when nothing was drawn.
  virtual bool DrawReference(uint32_t id, CImage& target) {
    (void)id, (void)target;
    return false;
  }
  // Shows a hidden image, hides a shown one; the pane tells the interface (0xFF0010BC).
  virtual void ToggleReferenceImage(uint32_t id) { (void)id; }
  virtual bool IsReferenceImageShown(uint32_t id) {
    (void)id;
    return false;
  }
  // The menu list the reference names (100905 for plain references); 0 when none.
  virtual uint32_t GetReferenceMenuId(uint32_t id) {
    (void)id;
    return 0;
  }
  virtual uint32_t ReferenceIdForSavedId(uint32_t savedId) {
    (void)savedId;
    return 0;
  }
  // The id of the reference pane a close notice names; false when the parameter is none.
  virtual bool ReferenceIdOfPane(uint64_t pane, uint32_t* id) {
    (void)pane, (void)id;
    return false;
  }

  // ---- The workbench (made on first use) ----
  // The index of the workbench item that shows the swatch; -1 for none.
  virtual int32_t IndexOfSwatchItem(uint32_t swatchId) {
    (void)swatchId;
    return -1;
  }
  virtual void RemoveAllItems() {}
  // The pinned objects by their positions and the pinned swatch ids in workbench order.
  virtual void LoadItems(const gCArray<CKV4ToolboxObject*>& objects,
                         const gCArray<uint32_t>& swatches) {
    (void)objects, (void)swatches;
  }
};

// Main thread only. Null puts the default back.
void SetToolboxHost(ToolboxHost* host);
// Never null.
ToolboxHost* GetToolboxHost();
