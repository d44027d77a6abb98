/*
 * Converts between a stroke blend mode and its position in the settings pane's list by comparing
 * displayed names. Both directions take the list and the names from one replaceable source, so a
 * match needs the same wording in both.
 */
#include "engine/tools/base/BlendModeProperty.h"

#include <cmath>

#include "framework/core/gCString.h"
#include "framework/image/RealToInt.h"
#include "framework/shell/AppResources.h"
#include "framework/shell/CTextList.h"

namespace {

class CAppBlendModeTexts final : public BlendModeTexts {
 public:
  CTextList* GetList() override {
    return CTextList::Get(kBlendModeListId, nullptr, nullptr, nullptr);
  }
  void GetName(gCString* out, uint32_t stringId) override { GetAppString(out, stringId, 0); }
};

CAppBlendModeTexts gAppTexts;
// Not owned: an installed source must stay alive until it is replaced.
BlendModeTexts* gTexts = &gAppTexts;

}  // namespace

void SetBlendModeTexts(BlendModeTexts* texts) { gTexts = texts ? texts : &gAppTexts; }
BlendModeTexts* GetBlendModeTexts() { return gTexts; }

uint32_t BlendModeNameId(uint32_t mode) {
  // The plain offset would give 26 the id 3000000195, which belongs to 27.
  if (mode == 26) return 3000000196u;
  if (mode == 27) return 3000000195u;
  return 3000000169u + mode;
}

bool BlendModeFromListPosition(float position, uint32_t* mode) {
  CTextList* list = gTexts->GetList();
  if (!list || !mode || !std::isfinite(position)) return false;
  const int32_t index = RoundToInt32(static_cast<double>(position));
  if (index < 0 || index >= list->Count()) return false;
  gCString text, name;
  list->GetEntryText(&text, index);
  // Should two modes share a name, the lower one wins.
  for (uint32_t m = 0; m < kStrokeBlendModeCount; ++m) {
    gTexts->GetName(&name, BlendModeNameId(m));
    if (name == text) {
      *mode = m;
      return true;
    }
  }
  return false;
}

float BlendModeListPosition(uint32_t mode) {
  CTextList* list = gTexts->GetList();
  if (!list || mode >= kStrokeBlendModeCount) return 0.0f;
  gCString name, text;
  gTexts->GetName(&name, BlendModeNameId(mode));
  for (int32_t i = 0; i < list->Count(); ++i) {
    list->GetEntryText(&text, i);
    if (text == name) return static_cast<float>(i);
  }
  // 0 is also the first entry's position, so the result alone does not tell a miss from a match.
  return 0.0f;
}
