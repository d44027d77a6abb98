/*
 * Reads each button's caption by climbing from its widget through the parents until a caption text
 * is found beneath one.
 */
#pragma once
// The captions of a library panel's category buttons, as the panel shows them.
#include <string>
#include <vector>

#include "framework/widgets/CWidget.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "ui/controls/CKV2Button.h"
#include "ui/panels/ResourcePane.h"

namespace panecaptions {

inline std::vector<std::string> CategoryCaptions(const CKV3ResourcePane& pane) {
  std::vector<std::string> names;
  for (CKV2Button* button : pane.CategoryButtons()) {
    CTxWidget* caption = nullptr;
    // A match that is not a CTxWidget casts to null, so the climb goes on.
    for (CWidget* up = button->GetWidget(); up != nullptr && caption == nullptr;
         up = up->GetParent())
      caption = dynamic_cast<CTxWidget*>(up->FindChildById(resource_pane_ids::kListButtonCaption));
    gCString text;
    // Without a caption an entry is still pushed, so names[i] stays with button i.
    if (caption != nullptr) caption->GetText(text);
    names.push_back(text.ToUtf8().CStr());
  }
  return names;
}

}  // namespace panecaptions
