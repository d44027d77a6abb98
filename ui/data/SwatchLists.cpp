// The two swatch lists: adding, removing, renaming, moving, lookups and sorting.
#include <algorithm>

#include "framework/core/ColourSpace.h"
#include "framework/core/TextParts.h"
#include "ui/data/CKV3SwatchManager.h"
#include "ui/data/SwatchToolboxHost.h"

namespace {

// An empty name sorts before any other, and two empty names are equal. Case is ignored for ASCII
// letters only: "Red" equals "red", and "Red" comes before "Redder" because a shorter name
// precedes its own extension.
int32_t CompareNames(const gCString& a, const gCString& b) {
  if (a.IsEmpty() || b.IsEmpty()) return a.IsEmpty() == b.IsEmpty() ? 0 : (a.IsEmpty() ? -1 : 1);
  const std::u16string_view x = TextView(a), y = TextView(b);
  const size_t n = std::min(x.size(), y.size());
  for (size_t i = 0; i < n; ++i) {
    const char16_t p = LowerAscii(x[i]), q = LowerAscii(y[i]);
    if (p != q) return p < q ? -1 : 1;
  }
  return x.size() == y.size() ? 0 : (x.size() < y.size() ? -1 : 1);
}

// Hue, lightness and saturation of a colour, in that order.
void Hls(uint32_t colour, float out[3]) {
  // The colour is packed as 0xRRGGBB and the top byte is ignored: 0xFF8000 gives 1.0, about 0.5
  // and 0.0.
  const float r = static_cast<float>((colour >> 16) & 0xFF) / 255.0f;
  const float g = static_cast<float>((colour >> 8) & 0xFF) / 255.0f;
  const float b = static_cast<float>(colour & 0xFF) / 255.0f;
  RgbToHsl(r, g, b, out[0], out[1], out[2]);
}

template <typename T>
int32_t Order(T a, T b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

}  // namespace

CKV3SwatchManager::CKV3SwatchManager() = default;

CKV3SwatchManager::~CKV3SwatchManager() = default;

// List 0 is the global one and list 1 the local one. Other numbers give null, which callers use as
// their check for a bad list number.
SwatchList* CKV3SwatchManager::GetList(uint32_t list) {
  return list == 0 ? &globalSwatches_ : list == 1 ? &localSwatches_ : nullptr;
}

void CKV3SwatchManager::Changed() {
  (void)ForwardToEngine(kMsgPaintingChanged, reinterpret_cast<uint64_t>(this), 0);
}

void CKV3SwatchManager::ListChanged(uint32_t list) {
  (void)ForwardToUI(kMsgSwatchListChanged, reinterpret_cast<uint64_t>(this), list);
}

// Appends to the end of the list; MoveSwatchInfo relies on that to find the new swatch at the
// back. Pinning for list 1 happens whether or not notify is set.
gCStatus CKV3SwatchManager::AddSwatchInfo(uint32_t list, uint32_t colour, const gCString& name,
                                          uint32_t notify, uint32_t* id) {
  SwatchList* target = GetList(list);
  if (target == nullptr) return kStatusBadParameter;
  auto swatch = std::make_unique<CKV3SwatchInfo>(list);
  swatch->colour = colour;
  swatch->name = name;
  // The id is saved now because the move below leaves swatch null.
  const uint32_t newId = swatch->id;
  target->push_back(std::move(swatch));
  if (id) *id = newId;
  if (list == 1) GetSwatchToolboxHost()->Pin(newId);
  if (notify) {
    if (list == 1) Changed();
    (void)ForwardToUI(kMsgSwatchAdded, reinterpret_cast<uint64_t>(this), newId);
  }
  return kStatusOk;
}

// Works in two ways. With list 0xFFFFFFFF it removes the single swatch with this id; with 0 or 1
// it empties that list and ignores the id. An unknown id or list returns kStatusOk without a
// message.
gCStatus CKV3SwatchManager::RemoveSwatchInfo(uint32_t id, uint32_t list, uint32_t notify) {
  // The field that does not apply stays 0xFFFFFFFF, which tells the receiver whether one swatch or
  // a whole list went.
  SwatchRemoval removal{0xFFFFFFFFu, 0xFFFFFFFFu};
  if (list == 0xFFFFFFFFu) {
    int32_t index = -1;
    SwatchList* holder = FindSwatchInfo(id, &index);
    if (holder == nullptr) return kStatusOk;
    holder->erase(holder->begin() + index);
    removal.id = id;
  } else if (SwatchList* whole = GetList(list)) {
    SwatchList().swap(*whole);  // the storage goes too
    removal.list = list;
  } else {
    return kStatusOk;
  }
  if (notify)
    (void)ForwardToUI(kMsgSwatchRemoved, reinterpret_cast<uint64_t>(this),
                      reinterpret_cast<uint64_t>(&removal));
  return kStatusOk;
}

gCStatus CKV3SwatchManager::RenameSwatchInfo(uint32_t id, const gCString& name) {
  int32_t index = -1;
  SwatchList* holder = FindSwatchInfo(id, &index);
  if (holder == nullptr) return kStatusBadParameter;
  // An empty name keeps the old one and is not an error, but an unknown id has already been
  // refused above.
  if (name.IsEmpty()) return kStatusOk;
  (*holder)[static_cast<size_t>(index)]->name = name;
  if (holder == &localSwatches_) Changed();
  return kStatusOk;
}

// The list owns the result. Sorting or moving within a list keeps the pointer valid, since only
// the unique_ptrs change places; removing the swatch or moving it to the other list destroys the
// object.
CKV3SwatchInfo* CKV3SwatchManager::GetSwatchInfo(uint32_t id) {
  int32_t index = -1;
  SwatchList* holder = FindSwatchInfo(id, &index);
  return holder ? (*holder)[static_cast<size_t>(index)].get() : nullptr;
}

// Searches the global list first, then the local one. The index may be null, and is set to -1 when
// nothing is found.
SwatchList* CKV3SwatchManager::FindSwatchInfo(uint32_t id, int32_t* index) {
  for (SwatchList* list : {&globalSwatches_, &localSwatches_})
    for (size_t i = 0; i < list->size(); ++i)
      if ((*list)[i]->id == id) {
        if (index) *index = static_cast<int32_t>(i);
        return list;
      }
  if (index) *index = -1;
  return nullptr;
}

uint32_t CKV3SwatchManager::GetSwatchList(uint32_t id) {
  SwatchList* holder = FindSwatchInfo(id, nullptr);
  return holder == &globalSwatches_ ? 0 : holder == &localSwatches_ ? 1 : 0xFFFFFFFFu;
}

// An index may equal the target's size, meaning the end. A request that cannot be met returns
// kStatusHandled and changes nothing.
gCStatus CKV3SwatchManager::MoveSwatchInfo(uint32_t id, int32_t index, uint32_t list) {
  int32_t from = -1;
  SwatchList* source = FindSwatchInfo(id, &from);
  SwatchList* target = GetList(list);
  if (source == nullptr || target == nullptr || index < 0 ||
      static_cast<size_t>(index) > target->size())
    return kStatusHandled;
  if (source == target) {
    if (index == from) return kStatusHandled;
    auto swatch = std::move((*source)[static_cast<size_t>(from)]);
    source->erase(source->begin() + from);
    // The index counts positions after the swatch has been taken out. Moving A in A B C D to 2
    // gives B C A D; index 4 is cut to 3, the new end.
    const size_t at = std::min(static_cast<size_t>(index), source->size());
    source->insert(source->begin() + static_cast<std::ptrdiff_t>(at), std::move(swatch));
  } else {
    // Copied first because the erase destroys the original. The swatch arrives in the other list
    // under a new id, so an id held by a caller no longer finds it.
    const CKV3SwatchInfo copy(*(*source)[static_cast<size_t>(from)]);
    source->erase(source->begin() + from);
    uint32_t newId = 0;
    if (const gCStatus status = AddSwatchInfo(list, copy.colour, copy.name, 0, &newId))
      return status;
    // AddSwatchInfo put the new swatch at the back. It is taken off again and inserted at the
    // requested place, keeping its new id.
    auto moved = std::move(target->back());
    target->pop_back();
    const size_t at = std::min(static_cast<size_t>(index), target->size());
    target->insert(target->begin() + static_cast<std::ptrdiff_t>(at), std::move(moved));
  }
  // A hand-made order no longer follows any sort key. The last criterion and direction are kept,
  // so sorting by the same criterion again still reverses.
  globalSortKeys_.clear();
  localSortKeys_.clear();
  // 3 stands for both lists, since a move between them changes each.
  ListChanged(source == target ? list : 3);
  return kStatusOk;
}

// The first key that tells the swatches apart decides. Outside a sort, sortingList_ is 2 and any
// two swatches compare as equal.
int32_t CKV3SwatchManager::CompareSwatches(const CKV3SwatchInfo& a, const CKV3SwatchInfo& b) const {
  if (sortingList_ > 1) return 0;
  for (const SwatchSortKey& key : SortKeys(sortingList_)) {
    int32_t order = 0;
    switch (key.criterion) {
      case 1:
        order = CompareNames(a.name, b.name);
        break;
      case 2:
      case 3:
      case 4: {
        // Criterion 2 shifts by 16 for red, 3 by 8 for green and 4 by 0 for blue.
        const uint32_t shift = 8u * (4u - key.criterion);
        order = Order((a.colour >> shift) & 0xFFu, (b.colour >> shift) & 0xFFu);
        break;
      }
      default: {
        float x[3], y[3];
        Hls(a.colour, x);
        Hls(b.colour, y);
        const size_t part = key.criterion == 5 ? 0 : key.criterion == 6 ? 1 : 2;
        order = Order(x[part], y[part]);
        break;
      }
    }
    if (order != 0) return key.ascending ? order : -order;
  }
  return 0;
}

// A new criterion sorts ascending, and repeating the last one flips the direction. Each list
// remembers its own: sorting list 0 by 1 twice gives ascending, then descending, while list 1 is
// unaffected.
gCStatus CKV3SwatchManager::SortSwatches(uint32_t criterion, uint32_t list) {
  criterion = std::clamp(criterion, 1u, 7u);
  if (SwatchList* target = GetList(list)) {
    uint32_t& lastCriterion = list == 0 ? globalLastCriterion_ : localLastCriterion_;
    uint32_t& lastAscending = list == 0 ? globalLastAscending_ : localLastAscending_;
    const uint32_t ascending = criterion == lastCriterion ? (lastAscending ? 0u : 1u) : 1u;
    std::vector<SwatchSortKey>& keys = list == 0 ? globalSortKeys_ : localSortKeys_;
    keys.assign(1, SwatchSortKey{criterion, ascending, 0});
    // CompareSwatches finds its keys through this member, so it must be set before the sort and
    // put back to 2 afterwards.
    sortingList_ = list;
    // An introsort: equal keys (a list of unnamed swatches sorted by name) cost no deep
    // recursion; equal swatches may change their order.
    std::sort(
        target->begin(), target->end(),
        [this](const std::unique_ptr<CKV3SwatchInfo>& x, const std::unique_ptr<CKV3SwatchInfo>& y) {
          return CompareSwatches(*x, *y) < 0;
        });
    sortingList_ = 2;
    lastCriterion = criterion;
    lastAscending = ascending;
  }
  ListChanged(list);
  return kStatusOk;
}
