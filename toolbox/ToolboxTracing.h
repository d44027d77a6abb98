#pragma once
#include <cstdint>
#include <memory>

#include "toolbox/CKV4ToolboxObject.h"

class CImage;
class CTracingImageDef;
class gCFRef;

// An object that names a file of its own.
class CKV4ToolboxFileObject : public CKV4ToolboxObject {
 public:
  ~CKV4ToolboxFileObject() override;

  // The reference's path text; empty without one.
  gCString GetName() override;
  uint32_t IsSameAs(CKV4ToolboxObject& other) override;
  // Nothing here; the tracing image takes the file into its definition and thumbnail.
  virtual gCStatus SetFile(const gCFRef* file);
  virtual uint32_t GetFileKind() { return 2; }

  const gCFRef* GetFileRef() const { return file_.get(); }
  // Makes the reference when absent; kStatusNoMemory leaves the object as it was.
  gCStatus SetFileRef(const gCString& path);

 protected:
  explicit CKV4ToolboxFileObject(uint32_t kind);
  // The path alone: the definition is open to change through GetDefinition, so its fields are
  // left to IsSameAs.
  uint64_t ComputeSameKey() override;

  std::unique_ptr<gCFRef> file_;
};

class CKV4ToolboxTracing final : public CKV4ToolboxFileObject {
 public:
  CKV4ToolboxTracing();
  ~CKV4ToolboxTracing() override;

  // False when memory ran out while it was made: it must be deleted unused.
  bool IsWhole() const { return definition_ != nullptr; }

  gCStatus DrawThumbnail(CImWidget* widget, uint32_t redraw) override;
  gCStatus PrepareThumbnail(CImWidget* widget, const IRect* box) override;
  gCStatus Activate() override;
  uint32_t IsSameAs(CKV4ToolboxObject& other) override;
  gCStatus Write(gCStream* stream) override;
  gCStatus Read(uint32_t tag, int64_t size, gCStream* stream) override;
  gCStatus SetFile(const gCFRef* file) override;

  CTracingImageDef* GetDefinition() const { return definition_.get(); }
  CImage* GetThumbnail() const { return thumbnail_.get(); }

 private:
  std::unique_ptr<CTracingImageDef> definition_;
  std::unique_ptr<CImage> thumbnail_;
};

// The tracing thumbnail's box.
inline constexpr int32_t kTracingThumbnailSide = 50;
