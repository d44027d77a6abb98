#pragma once
#include <cstdint>
#include <memory>

#include "toolbox/CKV4ToolboxObject.h"

class CImage;

// Objects that name an item of a resource collection by its category and path: a tool preset
// of its tool's collection, a picker of the custom picker library.
class CKV4ToolboxCollectionObject : public CKV4ToolboxObject {
 public:
  // Final: IsSameAs compares item paths as the names they are.
  gCString GetName() final { return itemPath_.Copy(); }
  // The item's own name, as its library shows it: the file's name without folder or extension.
  gCString GetDefaultName() override;
  uint32_t IsSameAs(CKV4ToolboxObject& other) override;
  // Takes its arguments and keeps nothing: the kinds set their fields themselves.
  virtual void SetItem(const gCString& category, const gCString& path);

  gCString GetCategory() const { return category_.Copy(); }
  const gCString& GetItemPath() const { return itemPath_; }
  // What the tool presets panel gives when it renames the category or the preset.
  void SetNames(const gCString& category, const gCString& path);

 protected:
  explicit CKV4ToolboxCollectionObject(uint32_t kind) : CKV4ToolboxObject(kind) {}

  uint64_t ComputeSameKey() override;

  gCString category_;
  gCString itemPath_;
};

class CKV4ToolboxPreset final : public CKV4ToolboxCollectionObject {
 public:
  CKV4ToolboxPreset();
  ~CKV4ToolboxPreset() override;

  gCStatus DrawThumbnail(CImWidget* widget, uint32_t redraw) override;
  uint32_t CanRename() override { return 0; }
  gCStatus Activate() override;
  uint32_t IsSameAs(CKV4ToolboxObject& other) override;
  gCStatus Write(gCStream* stream) override;
  gCStatus Read(uint32_t tag, int64_t size, gCStream* stream) override;

  // The category, the preset file's path and a copy of its icon (none: no thumbnail), with the
  // command that selects its tool. kStatusNoMemory leaves the object without a thumbnail.
  gCStatus SetPreset(const gCString& category, const gCString& path, CImage* icon,
                     uint32_t toolCommand);
  uint32_t GetToolCommand() const { return toolCommand_; }
  CImage* GetThumbnail() const { return thumbnail_.get(); }

 private:
  uint64_t ComputeSameKey() override;

  uint32_t toolCommand_ = 0xFFFFFFFFu;
  std::unique_ptr<CImage> thumbnail_;
};

class CKV4ToolboxPicker final : public CKV4ToolboxCollectionObject {
 public:
  CKV4ToolboxPicker();
  CKV4ToolboxPicker(const gCString& category, const gCString& path);

  gCStatus DrawThumbnail(CImWidget* widget, uint32_t redraw) override;
  uint32_t CanRename() override { return 0; }
  gCStatus Activate() override;
  gCStatus Write(gCStream* stream) override;
  gCStatus Read(uint32_t tag, int64_t size, gCStream* stream) override;
};

// Reads a text field of `size` bytes and trims tab, space, CR and LF from both ends.
gCStatus ReadToolboxText(gCStream* stream, int64_t size, gCString* text);
