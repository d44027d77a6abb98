/*
 * Stores a rich-text document and keeps its parts consistent: the text, the style runs and
 * paragraph records laid over it, and the font table. Runs and records carry only a start, so both
 * go through the same templates for lookup, merging, ordered insertion and clean-up. Lookup by
 * position bisects and therefore needs ascending starts; insertion by index checks that order,
 * while appending relies on the caller for it. Runs name fonts by id until RenumberFonts turns ids
 * into table indices, which is also the last step of removing unused fonts.
 */
#include "framework/richtext/CRichText.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "framework/core/AllocHooks.h"

namespace {

// Bisection over elements ordered by start: the last one whose start <= position, or -1.
template <typename T>
int32_t FindByStart(const T* data, int32_t count, int32_t position) {
  if (count <= 0) return -1;
  if (count == 1) return position < data[0].start ? -1 : 0;
  if (position >= data[count - 1].start) return count - 1;
  if (position < data[0].start) return -1;
  int32_t low = 0;
  // The early returns establish this bracket and each halving keeps it, so low is the answer once
  // the two are neighbours. With starts 0, 5, 9 and position 6, mid is 1, 5 <= 6 moves low to 1,
  // and the loop ends with 1.
  int32_t high = count - 1;  // data[low].start <= position < data[high].start
  while (high - low > 1) {
    const int32_t mid = low + (high - low) / 2;
    if (data[mid].start <= position)
      low = mid;
    else
      high = mid;
  }
  return low;
}

// One pass that gives what removing, at each element in turn, the equal elements after it
// and the element itself when the next shares its start would give.
template <typename T>
void NormaliseArray(gCArray<T>& array) {
  T* data = array.Data();
  const int32_t count = array.Count();
  int32_t kept = 0;
  for (int32_t i = 0; i < count; ++i) {
    if (kept > 0) {
      T& last = data[kept - 1];
      // Compares with the last element kept, not with data[i - 1], which may already have been
      // dropped or moved from. A at 0, A at 4, B at 6, C at 6 becomes A at 0, C at 6: the second A
      // adds nothing and C takes the place of B.
      if (data[i].SameAttributes(last)) continue;
      if (data[i].start == last.start) {
        last = std::move(data[i]);
        continue;
      }
    }
    // Skipped while nothing has been dropped yet, so an element is not moved onto itself.
    if (kept != i) data[kept] = std::move(data[i]);
    ++kept;
  }
  array.RemoveAt(kept, count - kept);
}

// Checks only the two neighbours, which is enough when the array is already strictly ascending. An
// equal start is refused on either side: between starts 0 and 8, index 1 accepts 1 to 7.
template <typename T>
gCStatus InsertOrdered(gCArray<T>& array, const T& element, int32_t index) {
  const int32_t count = array.Count();
  if (index < 0 || index > count) return kStatusBadParameter;
  if (index > 0 && array[index - 1].start >= element.start) return kStatusBadParameter;
  if (index < count && array[index].start <= element.start) return kStatusBadParameter;
  return array.InsertAt(index, element);
}

// Does not check order: a start below the last one is appended as it is, and FindByStart would
// then miss elements. An equal start is tested first, so the newer formatting wins at that
// position. An element with the attributes of the last one can be left out because the last one
// already reaches that far.
template <typename T>
gCStatus AppendMerged(gCArray<T>& array, const T& element, uint32_t merge) {
  if (merge && array.Count() > 0) {
    T& last = array[array.Count() - 1];
    if (last.start == element.start) {
      last = element;
      return 0;
    }
    if (element.SameAttributes(last)) return 0;
  }
  return array.Add(element);
}

// Font ids sorted for lookup, each with the index of the first entry that has it: runs name
// fonts by id, and a table of many entries must not be searched once per run.
class FontIdIndex {
 public:
  struct Pair {
    uint32_t id;
    int32_t index;
  };

  ~FontIdIndex() { gCFree(pairs_); }

  // Find may be used only after this answered true, since count_ is set before the allocation is
  // checked. An empty table still allocates one pair, so null means nothing but lack of memory.
  // The sort has to be stable: entries sharing an id stay in table order, and lower_bound then
  // lands on the first of them.
  bool Build(const gCArray<RichTextFontEntry>& fonts) {
    count_ = fonts.Count();
    pairs_ = static_cast<Pair*>(gCAlloc(sizeof(Pair) * static_cast<uint64_t>(count_ ? count_ : 1)));
    if (!pairs_) return false;
    for (int32_t i = 0; i < count_; ++i) pairs_[i] = {fonts[i].id, i};
    std::stable_sort(pairs_, pairs_ + count_,
                     [](const Pair& a, const Pair& b) { return a.id < b.id; });
    return true;
  }

  // The first entry with this id, or -1.
  int32_t Find(uint32_t id) const {
    const Pair* first = pairs_;
    const Pair* end = pairs_ + count_;
    const Pair* it =
        std::lower_bound(first, end, id, [](const Pair& p, uint32_t v) { return p.id < v; });
    return it != end && it->id == id ? it->index : -1;
  }

 private:
  Pair* pairs_ = nullptr;
  int32_t count_ = 0;
};

}  // namespace

// The face goes last because it is the only step that can fail; the target's other fields are
// already overwritten by then.
gCStatus gCArrayCopyElement(RichTextFontEntry& target, const RichTextFontEntry& source) {
  target.id = source.id;
  target.family = source.family;
  target.charset = source.charset;
  return target.face.Assign(source.face);
}

// Without memory for five letters the default face stays empty; GetFont then names no face.
CRichText::CRichText() { (void)defaultFace_.Assign(u"Arial"); }

gCStatus CRichText::SetDefaultFace(const char16_t* face) {
  if (face == nullptr || face[0] == 0) {
    defaultFace_ = gCString();
    return kStatusOk;
  }
  // Copied aside first, so running out of memory returns before defaultFace_ is touched.
  gCString copy;
  if (copy.Assign(face) != 0) return kStatusNoMemory;
  defaultFace_ = copy;
  return kStatusOk;
}

// A copy that runs out of memory is left empty (Assign reports it).
CRichText::CRichText(const CRichText& other) : CRichText() { (void)Assign(other); }

CRichText& CRichText::operator=(const CRichText& other) {
  (void)Assign(other);  // as for the copy: empty when memory runs out
  return *this;
}

CRichText::~CRichText() = default;

gCStatus CRichText::Assign(const CRichText& other) {
  // Without this test Clear would empty the source as well.
  if (&other == this) return 0;
  Clear();
  // Each copy runs only while the earlier ones succeeded, and a failure clears what was copied so
  // far, so no runs are left without their text or fonts.
  gCStatus status = styles_.Copy(other.styles_);
  if (status == 0) status = paragraphs_.Copy(other.paragraphs_);
  if (status == 0) status = aux_.Copy(other.aux_);
  if (status == 0) status = fonts_.Copy(other.fonts_);
  if (status == 0) status = text_.Assign(other.text_);
  if (status == 0) status = defaultFace_.Assign(other.defaultFace_);
  if (status != 0) {
    Clear();
    return status;
  }
  std::memcpy(settings_, other.settings_, sizeof(settings_));
  extraValue_ = other.extraValue_;
  return 0;
}

void CRichText::Clear() {
  // Emptying an array always answers kStatusOk.
  (void)styles_.RemoveAll();
  (void)paragraphs_.RemoveAll();
  (void)aux_.RemoveAll();
  (void)fonts_.RemoveAll();
  std::memset(settings_, 0, sizeof(settings_));
  extraValue_ = 0;
  text_.Free();
}

RichTextStyle* CRichText::GetStyle(int32_t index) {
  if (styles_.Count() == 0 && styles_.Add(RichTextStyle()) != 0) return nullptr;
  if (index >= styles_.Count()) return nullptr;
  return &styles_[index];
}

RichTextParagraph* CRichText::GetParagraph(int32_t index) {
  if (paragraphs_.Count() == 0 && paragraphs_.Add(RichTextParagraph()) != 0) return nullptr;
  if (index >= paragraphs_.Count()) return nullptr;
  return &paragraphs_[index];
}

// The entry made for an empty table has id 0, the font a default style names. The pointer leads
// into the array, so don't hold it across calls that add or remove fonts.
RichTextFontEntry* CRichText::GetFont(int32_t index) {
  if (fonts_.Count() == 0) {
    RichTextFontEntry entry;
    if (entry.face.Assign(defaultFace_) != 0 || fonts_.Add(entry) != 0) return nullptr;
  }
  if (index > fonts_.Count() - 1) return nullptr;
  return &fonts_[index];
}

int32_t CRichText::FindStyleRun(int32_t position) {
  // The default run starts at 0 and is reported as run 0 whatever the position.
  if (styles_.Count() == 0) return styles_.Add(RichTextStyle()) == 0 ? 0 : -1;
  return FindByStart(styles_.Data(), styles_.Count(), position);
}

int32_t CRichText::FindParagraph(int32_t position) const {
  return FindByStart(paragraphs_.Data(), paragraphs_.Count(), position);
}

gCStatus CRichText::AppendText(const gCString& text) {
  if (text.IsEmpty()) return 0;
  return text_.Insert(text, text_.GetLength());
}

gCStatus CRichText::AppendCodeUnit(char16_t unit) {
  const int64_t length = text_.GetLength();
  if (text_.Reserve(length + 1) != 0) return kStatusNoMemory;
  // Buffer is asked for after Reserve, which may have moved the text.
  text_.Buffer()[length] = unit;
  text_.SetLength(length + 1);
  return 0;
}

gCStatus CRichText::AppendUnits(const char16_t* units, int64_t count) {
  if (count <= 0) return 0;
  const int64_t length = text_.GetLength();
  const int64_t needed = length + count;
  // One unit beyond the text is kept free. With capacity 16 and length 10, 5 more units fit (15 +
  // 1), while 8 more need 18 and ask for 32; if that much is refused, exactly 18 is tried before
  // giving up.
  if (needed + 1 > text_.GetCapacity()) {
    const int64_t doubled = text_.GetCapacity() * 2;
    if (text_.Reserve(doubled > needed ? doubled : needed) != 0 && text_.Reserve(needed) != 0)
      return kStatusNoMemory;
  }
  std::memcpy(text_.Buffer() + length, units, static_cast<size_t>(count) * sizeof(char16_t));
  text_.SetLength(needed);
  return 0;
}

gCStatus CRichText::AppendStyleRun(const RichTextStyle& run, uint32_t merge) {
  return AppendMerged(styles_, run, merge);
}

gCStatus CRichText::AppendParagraph(const RichTextParagraph& record, uint32_t merge) {
  return AppendMerged(paragraphs_, record, merge);
}

gCStatus CRichText::InsertStyleAt(const RichTextStyle& run, int32_t index) {
  return InsertOrdered(styles_, run, index);
}

gCStatus CRichText::InsertParagraphAt(const RichTextParagraph& record, int32_t index) {
  return InsertOrdered(paragraphs_, record, index);
}

gCStatus CRichText::Normalise() {
  NormaliseArray(styles_);
  NormaliseArray(paragraphs_);
  return 0;
}

gCStatus CRichText::RenumberFonts() {
  if (fonts_.Count() == 0) {
    RichTextFontEntry entry;
    if (entry.face.Assign(defaultFace_) != 0 || fonts_.Add(entry) != 0) return kStatusNoMemory;
  }
  // Built before any id changes, because runs are looked up by the old ids; the ids are
  // overwritten only after the last run is done.
  FontIdIndex ids;
  if (!ids.Build(fonts_)) return kStatusNoMemory;
  const int32_t count = fonts_.Count();
  for (RichTextStyle& run : styles_) {
    const uint32_t f = run.font;
    // Saves the search for a run that already names its entry by index. Otherwise, with ids 3 and
    // 7, a run naming 7 gets index 1, and one naming 9, which no entry has, falls back to 0.
    if (f < static_cast<uint32_t>(count) && fonts_[static_cast<int32_t>(f)].id == f) continue;
    const int32_t found = ids.Find(f);
    run.font = found < 0 ? 0 : static_cast<uint32_t>(found);
  }
  for (int32_t i = 0; i < count; ++i) fonts_[i].id = static_cast<uint32_t>(i);
  return 0;
}

gCStatus CRichText::RemoveUnusedFonts() {
  const int32_t count = fonts_.Count();
  if (count == 0) return 0;
  uint8_t* used = static_cast<uint8_t*>(gCAlloc(static_cast<uint64_t>(count)));
  if (!used) return kStatusNoMemory;
  std::memset(used, 0, static_cast<size_t>(count));
  {
    // The block frees this index before RenumberFonts builds its own.
    FontIdIndex ids;
    if (!ids.Build(fonts_)) {
      gCFree(used);
      return kStatusNoMemory;
    }
    for (const RichTextStyle& run : styles_) {
      const int32_t found = ids.Find(run.font);
      if (found >= 0) used[found] = 1;
    }
  }
  RichTextFontEntry* data = fonts_.Data();
  int32_t kept = 0;
  for (int32_t i = 0; i < count; ++i) {
    if (!used[i]) continue;
    // Entries keep their old ids while they move down, so the runs still find them. With ids 0, 1,
    // 2 and runs naming 0 and 2, the entry with id 2 moves to index 1 and RenumberFonts then
    // changes those runs from 2 to 1. If no entry is used the table empties, and RenumberFonts
    // puts in the default face.
    if (kept != i) data[kept] = std::move(data[i]);
    ++kept;
  }
  gCFree(used);
  fonts_.RemoveAt(kept, count - kept);
  return RenumberFonts();
}

gCStatus CRichText::ScaleFontSizes(float factor) {
  for (RichTextStyle& run : styles_) {
    float size = run.size * factor;
    // A negative product also ends at 0.01. A size of 16 scaled by 200 gives 3200 and is held to
    // 2000.
    if (!(size >= 0.01f)) size = 0.01f;  // NaN too
    if (size > 2000.0f) size = 2000.0f;
    run.size = size;
  }
  return 0;
}
