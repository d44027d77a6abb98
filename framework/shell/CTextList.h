#pragma once
#include <cstdint>

#include "framework/core/gCArray.h"
#include "framework/core/gCResourceObject.h"
#include "framework/core/gCStatus.h"
#include "framework/core/gCString.h"

class ResourceIndex;
struct ResourceSource;
class gCStream;
class gCStringTable;

// An ordered list of texts with 32-bit values, read from a 'txlt' resource: the entries of popup
// lists and menus. Its texts are stored directly or as string ids, by the file's layout version.
class CTextList : public gCResourceObject {
 public:
  CTextList();
  ~CTextList() override = default;

  // Reads the list from a resource file: a null file, or the application's system resource
  // file, means that file with its index. String ids (layout 3) are looked up in `strings`, or
  // in the application's table when it is null. kStatusOk; kStatusBadParameter without a file;
  // the block loaders' codes; a failed read of the exclusivity or the count is also reported with
  // kStatusResourceRead; entries read before a failure stay.
  virtual gCStatus LoadByName(const gCString& name, gCStream* file, ResourceIndex* index,
                              gCStringTable* strings);
  virtual gCStatus LoadById(uint32_t id, gCStream* file, ResourceIndex* index,
                            gCStringTable* strings);

  // The payload at the file's position, in the layout of `version` (1 when unknown). The list
  // is emptied first.
  gCStatus ReadPayload(gCStream* file, uint32_t version, gCStringTable* strings);

  // New lists; null when loading fails.
  static CTextList* CreateFromResource(uint32_t id, gCStream* file, ResourceIndex* index,
                                       gCStringTable* strings);
  static CTextList* CreateFromResourceByName(const gCString& name, gCStream* file,
                                             ResourceIndex* index, gCStringTable* strings);
  // The shared list in the application's pool 0, loaded and added there when absent; null when
  // loading or adding fails. The pool keeps it.
  static CTextList* Get(uint32_t id, gCStream* file, ResourceIndex* index, gCStringTable* strings);
  static CTextList* GetByName(const gCString& name, gCStream* file, ResourceIndex* index,
                              gCStringTable* strings);

  // kStatusOk (or kStatusNoMemory when memory runs out, nothing added).
  gCStatus AddEntry(const gCString& text, uint32_t value);
  // At the index by the array's insertion rules; kStatusOk, kStatusNoMemory or
  // kStatusBadParameter.
  gCStatus InsertEntry(int32_t index, const gCString& text, uint32_t value);
  // Removes the text and, when the entry has one, its value. kStatusBadParameter out of range.
  gCStatus RemoveEntry(int32_t index);
  gCStatus Clear();

  int32_t Count() const { return texts_.Count(); }
  // A copy of the entry's text; empty out of range.
  void GetEntryText(gCString* out, int32_t index) const;
  // Makes the index current and gives its text; out of range changes nothing and gives empty.
  void SelectString(gCString* out, int32_t index);
  int32_t GetCurrentIndex() const { return current_; }
  // 0xFFFFFFFF out of range or without values; an entry past the last value has the last value.
  uint32_t GetValue(int32_t index) const;

 private:
  // The payload after a block was located (a located status other than kStatusOk is returned as
  // is); the layout is the index's version, 1 without an index.
  gCStatus ReadLocated(const ResourceSource& source, gCStatus located, gCStringTable* strings);
  gCStatus ReadHeadAndEntries(gCStream* file, uint32_t version, gCStringTable* strings);

  int32_t current_ = 0;
  gCArray<gCString> texts_;
  gCArray<uint32_t> values_;
};
