#pragma once
#include <cstdint>

#include "toolbox/CKV4ToolboxObject.h"

class CFrisketWidget;

// Objects that stand for a thing of the painting by its id: a layer, a stencil, a reference
// image. They do not follow the thing's life; a lookup that misses draws nothing, names the
// default text and does nothing on a click.

class CKV4ToolboxLayer final : public CKV4ToolboxObject {
 public:
  explicit CKV4ToolboxLayer(uint32_t layerId = 0);

  gCStatus DrawThumbnail(CImWidget* widget, uint32_t redraw) override;
  gCStatus PrepareThumbnail(CImWidget* widget, const IRect* box) override;
  gCString GetName() override;
  gCStatus Activate() override;
  gCStatus BuildMenu(CTextList* menu, gCArray<uint32_t>* ticked,
                     gCArray<uint32_t>* disabled) override;
  uint32_t IsSameAs(CKV4ToolboxObject& other) override;
  gCStatus Write(gCStream* stream) override;
  gCStatus Read(uint32_t tag, int64_t size, gCStream* stream) override;

  uint32_t GetLayerId() const { return layerId_; }
  // The layer's present index; -1 when it is gone.
  int32_t FindLayerIndex();

 private:
  uint64_t ComputeSameKey() override { return layerId_; }

  uint32_t layerId_ = 0;
};

class CKV4ToolboxStencil final : public CKV4ToolboxObject {
 public:
  explicit CKV4ToolboxStencil(uint32_t stencilId = 0);

  gCStatus DrawThumbnail(CImWidget* widget, uint32_t redraw) override;
  gCString GetName() override;
  gCStatus Activate() override;
  gCStatus BuildMenu(CTextList* menu, gCArray<uint32_t>* ticked,
                     gCArray<uint32_t>* disabled) override;
  gCStatus GetMenuStates(gCArray<uint32_t>* ticked, gCArray<uint32_t>* disabled,
                         gCCmdTarget* target) override;
  uint32_t IsSameAs(CKV4ToolboxObject& other) override;
  gCStatus Write(gCStream* stream) override;
  gCStatus Read(uint32_t tag, int64_t size, gCStream* stream) override;

  uint32_t GetStencilId() const { return stencilId_; }

 private:
  CFrisketWidget* Find() const;

  uint64_t ComputeSameKey() override { return stencilId_; }

  uint32_t stencilId_ = 0;
};

class CKV4ToolboxRef final : public CKV4ToolboxObject {
 public:
  explicit CKV4ToolboxRef(uint32_t referenceId = 0);

  gCStatus DrawThumbnail(CImWidget* widget, uint32_t redraw) override;
  gCString GetName() override;
  gCStatus Activate() override;
  gCStatus BuildMenu(CTextList* menu, gCArray<uint32_t>* ticked,
                     gCArray<uint32_t>* disabled) override;
  gCStatus GetMenuStates(gCArray<uint32_t>* ticked, gCArray<uint32_t>* disabled,
                         gCCmdTarget* target) override;
  uint32_t IsSameAs(CKV4ToolboxObject& other) override;
  gCStatus Write(gCStream* stream) override;
  gCStatus Read(uint32_t tag, int64_t size, gCStream* stream) override;

  uint32_t GetReferenceId() const { return referenceId_; }

 private:
  uint64_t ComputeSameKey() override { return referenceId_; }

  uint32_t referenceId_ = 0;
};

// Appends the entries of a menu-list resource; kStatusResourceNotFound without it.
gCStatus AppendToolboxMenuList(CTextList* menu, uint32_t listId);
// The stencil item ids ticked and disabled for the stencil's state.
gCStatus StencilMenuStates(CFrisketWidget& stencil, gCArray<uint32_t>* ticked,
                           gCArray<uint32_t>* disabled);
