/*
 * Appends to, copies and splices lists of pen samples; a null list is refused, and the insert
 * builds its result in a separate list so that a failed allocation costs the caller nothing.
 */
#include "engine/tools/base/PenSampleList.h"

#include <utility>

#include "engine/tools/base/StrokeSample.h"

gCStatus PenSampleListAdd(gCArray<PenState>* list, const PenState& sample) {
  return list ? list->Add(sample) : kStatusBadParameter;
}

gCStatus PenSampleListCopy(gCArray<PenState>* list, const gCArray<PenState>& source) {
  return list ? list->Copy(source) : kStatusBadParameter;
}

gCStatus PenSampleListInsertAt(gCArray<PenState>* list, int32_t index,
                               const gCArray<PenState>& source) {
  if (!list || index < 0) return kStatusBadParameter;
  const int32_t count = list->Count();
  const int32_t before = index < count ? index : count;
  // Summed in 64 bits, since an index near INT32_MAX plus the source's count would overflow. With
  // 3 samples, index 5 and 2 to insert, the total is 5 + 2 = 7.
  const int64_t total = int64_t{index < count ? count : index} + source.Count();
  if (total > INT32_MAX) return kStatusNoMemory;
  // Built aside (the source may be the list itself) and swapped in only when whole.
  gCArray<PenState> staged;
  staged.SetGrowStep(list->GrowStepField());
  if (staged.Reserve(static_cast<int32_t>(total)) != 0) return kStatusNoMemory;
  // Reserved above: none of these appends can fail.
  for (int32_t i = 0; i < before; ++i) (void)staged.Add((*list)[i]);
  // Runs only for an index past the end: 3 samples and index 5 pad places 3 and 4.
  for (int32_t i = count; i < index; ++i) (void)staged.Add(kDefaultPenSample);
  for (int32_t i = 0; i < source.Count(); ++i) (void)staged.Add(source[i]);
  for (int32_t i = before; i < count; ++i) (void)staged.Add((*list)[i]);
  *list = std::move(staged);
  return 0;
}
