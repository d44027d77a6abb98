#pragma once
#include <cstdint>

#include "framework/core/gCString.h"

class CKV3ResourceCollection;
class CStickerSheet;

// What the sticker sheet list asks of the sticker manager: its library of sheet files and its
// list of sheets. The engine answers 0xFF0010F9 with the manager's source (b points to the
// pointer to fill) once the sticker manager exists; until then it answers nothing and the list
// opens no menu and shows no sheet.
class StickerSheetSource {
 public:
  virtual ~StickerSheetSource() = default;
  // Null without one.
  virtual CKV3ResourceCollection* GetSheetCollection() = 0;
  virtual int32_t GetSheetCount() = 0;
  // Null for an index past the list.
  virtual CStickerSheet* GetSheet(int32_t index) = 0;
  // The index of the sheet whose name equals `name` without regard to case; -1 for none.
  virtual int32_t FindSheetByName(const gCString& name) = 0;
};
