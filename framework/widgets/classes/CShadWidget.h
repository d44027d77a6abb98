#pragma once
#include <cstdint>

#include "framework/core/CMemBlockT.h"
#include "framework/widgets/CCoWidget.h"

inline constexpr WidgetTypeTag kShadWidgetTypeTag = WidgetTag("shwg");

extern const WidgetChunkTable kShadWidgetChunkTable;

// A soft shadow: the widget colour at an alpha that falls off with a Gaussian profile towards
// the chosen edges. Placed beside or under a panel it makes the panel's drop shadow. The
// weight tables are rebuilt lazily, at the first drawing after a change.
class CShadWidget : public CCoWidget {
 public:
  // Side flags.
  static constexpr uint32_t kTop = 1;
  static constexpr uint32_t kBottom = 2;
  static constexpr uint32_t kLeft = 4;
  static constexpr uint32_t kRight = 8;

  CShadWidget();
  ~CShadWidget() override;

  static CShadWidget* CreateByName(const gCString& name, gCStream* file, ResourceIndex* index);
  gCStatus LoadDataBlock(gCStream* stream, uint64_t recordEnd) override;
  gCStatus ReadDataChunk(uint32_t tag, gCMemFile& block, CWidgetDataHolder& holder);

  // Only the colour's red, green and blue and the opacity count.
  gCStatus DrawContent(const IRect& local, CImage* image, uint32_t opacity,
                       BlendContext& blend) override;
  gCStatus PrepareImage() override;

  virtual uint32_t GetSides() const { return sides_; }
  virtual gCStatus SetSides(uint32_t flags, uint32_t redraw);
  virtual gCStatus AddSides(uint32_t bits, uint32_t redraw);
  virtual gCStatus RemoveSides(uint32_t bits, uint32_t redraw);
  virtual float GetRadius() const { return radius_; }
  // kStatusBadParameter for a radius that is not a finite number (the table sizes come from it); it
  // is kept.
  virtual gCStatus SetRadius(float radius, uint32_t redraw);
  // kStatusNoMemory when a table cannot be sized; nothing changes for an empty widget.
  virtual gCStatus BuildShadow();

  const CMemBlockT<float>& ColumnWeights() const { return columns_; }
  const CMemBlockT<float>& RowWeights() const { return rows_; }
  uint32_t IsDirty() const { return dirty_; }

 private:
  gCStatus Changed(uint32_t redraw);

  uint32_t sides_ = kBottom;
  CMemBlockT<float> columns_;
  CMemBlockT<float> rows_;
  uint32_t dirty_ = 1;
  float radius_ = -1.0f;
};
