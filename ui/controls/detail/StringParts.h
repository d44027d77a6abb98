#pragma once
#include <cstdint>

#include "framework/core/gCString.h"
#include "framework/shell/AppResources.h"

// Part `part` of an interface string as the table holds it, the missing-entry text included.
inline gCString StringPart(uint32_t id, uint32_t part) {
  gCString text;
  GetAppString(&text, id, part);
  return text;
}

// The same, but empty for a missing entry (its part 0 begins with "%%"), as controls show one.
inline gCString StringPartOrEmpty(uint32_t id, uint32_t part) {
  const gCString head = StringPart(id, 0);
  if (head.GetLength() >= 2 && head.CharAt(0) == u'%' && head.CharAt(1) == u'%') return gCString();
  return part == 0 ? head : StringPart(id, part);
}
