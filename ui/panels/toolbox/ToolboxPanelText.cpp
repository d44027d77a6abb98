/*
 * Supplies section titles in upper case, orders titles without regard to ASCII case and fits a
 * text into a width by lowering its point size. The functions share no state, and only the
 * shrinking one changes the widget it is given.
 */
#include "ui/panels/toolbox/ToolboxPanelText.h"

#include <cmath>

#include "framework/shell/AppResources.h"
#include "framework/widgets/classes/CTxWidget.h"

namespace {

// Indexed by section kind, so the order of the entries must match the kinds.
constexpr uint32_t kToolboxTitleIds[] = {112160u, 3000000699u, 113001u,     124000u,
                                         124200u, 2011u,       3000000531u, 124400u};

char16_t FoldAscii(char16_t c) {
  return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c;
}

}  // namespace

gCString ToolboxSectionTitle(uint32_t kind) {
  gCString text;
  if (kind >= sizeof(kToolboxTitleIds) / sizeof(kToolboxTitleIds[0])) return text;
  GetAppString(&text, kToolboxTitleIds[kind], 0);
  text.MakeUpper();
  return text;
}

int32_t CompareToolboxTitles(const gCString& a, const gCString& b) {
  const int64_t la = a.GetLength();
  const int64_t lb = b.GetLength();
  const int64_t n = la < lb ? la : lb;
  const char16_t* x = a.Text();
  const char16_t* y = b.Text();
  for (int64_t i = 0; i < n; ++i) {
    const char16_t p = FoldAscii(x[i]);
    const char16_t q = FoldAscii(y[i]);
    if (p != q) return p < q ? -1 : 1;
  }
  // When one title begins the other, the shorter comes first: INK before Inks.
  return la == lb ? 0 : (la < lb ? -1 : 1);
}

bool ShrinkToolboxText(CTxWidget* text, int32_t room, int32_t* points) {
  if (text == nullptr) return false;
  bool shrank = false;
  for (int32_t step = 0; step < 6; ++step) {
    // Tested before each step, so 10 points can still drop to 9, where it stops.
    if (text->GetWidth() <= room || text->GetPointSize() < 10.0f) break;
    (void)text->SetPointSize(text->GetPointSize() - 1.0f, 1, 0);
    shrank = true;
  }
  // Written even when nothing shrank, but not for a null text.
  if (points != nullptr) *points = static_cast<int32_t>(std::lround(text->GetPointSize()));
  return shrank;
}
