#pragma once
#include <cstdint>

#include "framework/core/gCArray.h"
#include "framework/core/gCBaseObject.h"
#include "framework/core/gCString.h"

class CKV3ResourceCollection;

// Asks the add-to-category dialog for a category and a name of a new item.
inline constexpr uint32_t kShowAddItemToCategory = 0xB2DFA1A8u;

// The parameter block of the add-to-category dialog; the dialog copies what it needs, so the
// block may live on the caller's stack.
class CKV4AddToCategorySetup : public gCBaseObject {
 public:
  CKV4AddToCategorySetup() = default;
  virtual ~CKV4AddToCategorySetup() = default;
  CKV4AddToCategorySetup(const CKV4AddToCategorySetup&) = delete;
  CKV4AddToCategorySetup& operator=(const CKV4AddToCategorySetup&) = delete;

  // Whose categories are offered; the dialog does not open without it.
  CKV3ResourceCollection* collection = nullptr;
  // The owner's value, handed back unchanged.
  uint32_t value = 0xFFFFFFFFu;
  gCString title;
  // Empty: the dialog's own prompt (string 3000000594).
  gCString prompt;
  // Appended to the typed name; the file goes to the chosen category's user folder.
  gCString extension;
  // Offered first; empty: the collection's current category.
  gCString category;
  uint32_t flag = 1;
  gCArray<uint32_t> excludedCategories;
  gCArray<gCString> texts;
};
