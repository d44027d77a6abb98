#pragma once
#include <cstdint>

#include "framework/core/gCStatus.h"
#include "framework/core/gCString.h"
#include "framework/widgets/CWidget.h"
#include "framework/widgets/WidgetChunks.h"

class gCMemFile;
class gCStream;
class ResourceIndex;

// The reports of one class's block container; `rewind` is null where an empty block simply
// fails at its first tag.
struct WidgetBlockTexts {
  const char16_t* size;
  const char16_t* memfile;
  const char16_t* block;
  const char16_t* rewind;
  const char16_t* tag;
  const char16_t* parse;
  const char16_t* hierarchy;
};
extern const WidgetBlockTexts kWidgetBlockTexts;

// One class's chunk reader, which passes the tags it does not know to its base class's.
using WidgetChunkReader = gCStatus (*)(CWidget& widget, uint32_t tag, gCMemFile& block,
                                       CWidget::CWidgetDataHolder& holder);

// Runs between a block's chunks and its children, for classes that finish their own state
// first; a failure stops the load with its status (reported by the step itself).
using WidgetChunksDone = gCStatus (*)(CWidget& widget, CWidget::CWidgetDataHolder& holder,
                                      gCStream* stream);
// The container every class shares: the u32 size (bounded by the bytes left before
// `recordEnd`), the block read into memory, each chunk through `reader`, `done` when given,
// then the children. Each failure is reported with the class's text and returned; what was
// applied stays.
gCStatus ReadWidgetDataBlock(CWidget& widget, gCStream* stream, uint64_t recordEnd,
                             CWidget::CWidgetDataHolder& holder, WidgetChunkReader reader,
                             const WidgetBlockTexts& texts, WidgetChunksDone done = nullptr);

// The container with class W's own chunk reader.
template <typename W>
gCStatus ReadDataBlockAs(W& widget, gCStream* stream, uint64_t recordEnd,
                         CWidget::CWidgetDataHolder& holder, const WidgetBlockTexts& texts,
                         WidgetChunksDone done = nullptr) {
  return ReadWidgetDataBlock(
      widget, stream, recordEnd, holder,
      [](CWidget& w, uint32_t tag, gCMemFile& block, CWidget::CWidgetDataHolder& h) {
        return static_cast<W&>(w).ReadDataChunk(tag, block, h);
      },
      texts, done);
}

// A chunk payload of a fixed kind, as read.
struct WidgetChunkValue {
  uint32_t word = 0;
  float real = 0.0f;
  gCString text;
};
// Reads the payload the spec names (u32, i32, float or text); a failure reports the spec's
// text with kStatusResourceRead and returns the stream's status.
gCStatus ReadChunkValue(const WidgetChunkSpec& spec, gCMemFile& block, WidgetChunkValue& value);

// Creates a widget of class W and loads it by name or id; on a failure it is deleted with all
// it built, and the result is null.
template <typename W>
W* CreateLoadedByName(const gCString& name, gCStream* file, ResourceIndex* index) {
  W* widget = new W();
  if (widget == nullptr) return nullptr;
  if (widget->LoadByName(name, file, index) != 0) {
    delete widget;
    return nullptr;
  }
  return widget;
}
template <typename W>
W* CreateLoadedById(uint32_t id, gCStream* file, ResourceIndex* index) {
  W* widget = new W();
  if (widget == nullptr) return nullptr;
  if (widget->LoadById(id, file, index) != 0) {
    delete widget;
    return nullptr;
  }
  return widget;
}

// Trees nest no deeper than this.
inline constexpr int32_t kMaxWidgetTreeDepth = 64;
