#pragma once
#include <cstdint>

#include "framework/widgets/WidgetTypes.h"

// A data block stores no size per chunk: the tag alone says how long its payload is. Each
// widget class keeps its tags in one table, which its chunk reader reads payloads by and the
// resource packer checks sources against, so the two cannot disagree.

enum class WidgetChunkPayload : uint8_t {
  kU32,
  kI32,
  kFloat,
  // UTF-16 units up to a NUL unit; the unit before the NUL is dropped on reading.
  kText,
  // u32 count, then count entries of {text name, u32 kind}.
  kHierarchy,
  // An effect record of the tag's layout (WidgetEffectRecordLayout).
  kEffectRecord,
};

struct WidgetChunkSpec {
  uint32_t tag;
  WidgetChunkPayload payload;
  // Shown with kStatusResourceRead when the payload cannot be read; null: the chunk is read and
  // ignored, and so is a failed read.
  const char16_t* failText;
};

// One class's tags, and the table of the class it derives from (null for the plain widget).
struct WidgetChunkTable {
  const WidgetChunkSpec* chunks;
  int32_t count;
  const WidgetChunkTable* base;
};

// The tag's entry in this table alone, or null.
const WidgetChunkSpec* FindOwnChunk(const WidgetChunkTable& table, uint32_t tag);
// The tag's entry in this table or the tables it derives from, or null.
const WidgetChunkSpec* FindChunk(const WidgetChunkTable* table, uint32_t tag);

// The chunks every widget reads.
extern const WidgetChunkTable kWidgetChunkTable;

// Effect records: fixed fields, except that a gradient record holds a counted point list.
enum class EffectFieldType : uint8_t {
  kU32,
  kI32,
  kFloat,
  // i32 count, then count pairs of {u32 colour, float location}.
  kPointList,
};

struct EffectFieldSpec {
  const char* name;
  EffectFieldType type;
};

struct WidgetEffectRecordLayout {
  uint32_t tag;
  const EffectFieldSpec* fields;
  int32_t count;
};

// The layout of an effect chunk's record; null for a tag that holds none.
const WidgetEffectRecordLayout* FindEffectRecordLayout(uint32_t tag);
