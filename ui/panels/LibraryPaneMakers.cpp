/*
 * Registers a maker for each library pane under its content id, so the pane object is created when
 * that maker is called.
 */
#include "engine/backbone/uihost/UiHost.h"
#include "ui/panels/LibraryCanvasPane.h"
#include "ui/panels/LibraryChooserPanes.h"
#include "ui/panels/LibraryImagePanes.h"
#include "ui/panels/LibraryStencilPane.h"
#include "ui/panels/LibraryStickerPane.h"
#include "ui/panels/PanelPaneMakers.h"

namespace {
// The class is fixed by the template argument, so the id passed in is not needed. The caller gets
// a new object.
template <typename Pane>
CKV3UIBaseObject* LibraryPaneMake(PaneId) {
  return new Pane();
}

struct LibraryMaker {
  uint32_t id;
  PaneMaker maker;
};
constexpr LibraryMaker kLibraryMakers[] = {
    {library_ids::kGrainPane, &LibraryPaneMake<CKV3GrainPane>},
    {library_ids::kPatternPane, &LibraryPaneMake<CKV4PatternPane>},
    {library_ids::kPickerPane, &LibraryPaneMake<CKV3CustomPickerPane>},
    {library_ids::kGradientPane, &LibraryPaneMake<CKV4GradientCollectionPane>},
    {library_ids::kSamplePane, &LibraryPaneMake<CKV4SampleCollectionPane>},
    {library_ids::kStickerPane, &LibraryPaneMake<CKV3StickerPane>},
    {library_ids::kStencilPane, &LibraryPaneMake<CKV3FrisketPane>},
    {library_ids::kCanvasPane, &LibraryPaneMake<CKV3CanvasPane>},
};
}  // namespace

// Stops at the first maker that is refused and returns its status; makers registered before it are
// not withdrawn.
gCStatus RegisterLibraryPaneMakers() {
  for (const LibraryMaker& m : kLibraryMakers)
    if (const gCStatus status = RegisterPaneMaker(static_cast<PaneId>(m.id), m.maker))
      return status;
  return kStatusOk;
}
