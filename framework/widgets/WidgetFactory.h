#pragma once
#include <cstdint>

#include "framework/core/gCStatus.h"
#include "framework/widgets/WidgetChunks.h"
#include "framework/widgets/WidgetTypes.h"

class CWidget;
class ResourceIndex;
class gCStream;
class gCString;

// A class's by-name creator: a new widget loaded from the named record, or null.
using WidgetCreator = CWidget* (*)(const gCString& name, gCStream* file, ResourceIndex* index);

// One kind the factory builds: its creator, the detail shown when the creator fails, and the
// chunks its reader knows (which the resource packer checks sources against).
struct WidgetKind {
  WidgetTypeTag tag = 0;
  WidgetCreator create = nullptr;
  const char16_t* failText = u"";
  const WidgetChunkTable* chunks = nullptr;
};

// The toolkit's own kinds ('wdgt', 'cowg', 'imwg', 'mkwg', 'rrwg', 'fmwg', 'shwg', 'txwg', 'bkdp')
// are always known; libraries above register theirs at start-up. A kind registered again replaces
// the entry. kStatusOk, kStatusBadParameter for a null creator or tag, kStatusNoMemory when the
// table is full.
gCStatus RegisterWidgetKind(const WidgetKind& kind);
// Takes a registered kind back out (the toolkit's own stay); for tests and shut-down.
void UnregisterWidgetKind(WidgetTypeTag tag);
// The kind's entry, or null when the factory does not build it.
const WidgetKind* FindWidgetKind(WidgetTypeTag tag);
// Every kind the factory builds, own kinds first.
int32_t WidgetKindCount();
const WidgetKind* WidgetKindAt(int32_t index);

// The factory: creates the named widget of that kind from the file (null: the application's)
// and adds it to the front of the parent's children when there is a parent. Every failure is
// reported and gives null, with nothing left behind.
CWidget* ConstructWidget(const gCString& name, WidgetTypeTag kind, CWidget* parent, gCStream* file);
// Finds the first record of that name in the file (null: the application's), skipping the
// others by their size, and builds a widget of the record's type from it.
CWidget* ConstructWidgetFromRes(const gCString& name, gCStream* file);
