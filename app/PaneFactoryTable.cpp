/*
 * Holds the fixed options for each pane the factory can make and finds them by id or by position.
 * The rows are compile-time constants in rising id order, and the binary search depends on that
 * order. Two static assertions stop the build when the row count or the order is broken, so
 * nothing is checked at run time. Callers get pointers into the table itself, which stay valid for
 * the whole run and must not be freed. A separate test names the panes that must live inside the
 * backdrop; it does not consult the table.
 */
#include "app/PaneFactoryTable.h"

#include <algorithm>
#include <iterator>

namespace {

// Id, class, modal, delete when closed, no frame, fixed, title, panel-state tag; in id order.
constexpr PaneFactoryRow kRows[] = {
    {1000, "CSavePrompt", 1, 1, 0, 0, 3000000431u, 0},
    {2000, "CKV3NewFile", 1, 1, 0, 0, 0xFFFFFFFFu, 0},
    {101000, "CStringPrompt", 1, 0, 0, 0, 0xFFFFFFFFu, 0},
    {102000, "CKV2ResizePane", 1, 1, 0, 0, 0xFFFFFFFFu, 0},
    {104000, "CKV2CustomColour", 1, 0, 1, 0, 0xFFFFFFFFu, 0},
    {106000, "CKV2Busy", 0, 0, 0, 0, 0xFFFFFFFFu, 0},
    {106500, "CKV2Progress", 0, 0, 0, 0, 0xFFFFFFFFu, 0},
    {109100, "CKV3PodMenuBar", 0, 0, 1, 1, 0xFFFFFFFFu, 0xFF003E8Bu},
    {109200, "CKV3PodToolPicker", 0, 0, 1, 1, 0xFFFFFFFFu, 0xFF003E87u},
    {112160, "CKV3ToolPresetsPane", 0, 0, 0, 0, 0xFFFFFFFFu, 0xFF003E84u},
    {112181, "CKV3PreciseColourPane", 1, 1, 0, 0, 0xFFFFFFFFu, 0},
    {113001, "CKV3LayerPane", 0, 0, 0, 0, 0xFFFFFFFFu, 0xFF003E92u},
    {118601, "CKV3TracingPane", 0, 0, 0, 0, 0xFFFFFFFFu, 0xFF003E8Eu},
    {119001, "CKV3SwatchPane", 0, 0, 0, 0, 0xFFFFFFFFu, 0xFF003E93u},
    {122000, "CKV3SprayVariantPanel", 0, 0, 0, 0, 122000u, 0},
    {122120, "CBlurDlg", 1, 1, 0, 0, 122120u, 0},
    {122121, "CContrastDlg", 1, 1, 0, 0, 122121u, 0},
    {122122, "CSimpleNoiseDialog", 1, 1, 0, 0, 122122u, 0},
    {122200, "CKV3FloatingColourPicker", 0, 0, 1, 0, 0xFFFFFFFFu, 0},
    {122300, "CKV3PodColourPicker", 0, 0, 1, 1, 0xFFFFFFFFu, 0xFF003E85u},
    {124000, "CKV3FrisketPane", 0, 0, 0, 0, 0xFFFFFFFFu, 0xFF003E94u},
    {124100, "CKV3StickerPane", 0, 0, 0, 0, 0xFFFFFFFFu, 0xFF003E95u},
    {124200, "CKV3RefsPane", 0, 0, 0, 0, 0xFFFFFFFFu, 0xFF003E8Fu},
    {124300, "CKV3CustomPickerPane", 0, 0, 0, 0, 0xFFFFFFFFu, 0xFF003E96u},
    {124400, "CKV3CanvasPane", 0, 0, 0, 0, 0xFFFFFFFFu, 0xFF003E91u},
    {124500, "CKV3GrainPane", 1, 1, 0, 0, 0xFFFFFFFFu, 0},
    {124700, "CKV3KeyboardShortcutsPane", 1, 1, 0, 0, 0xFFFFFFFFu, 0},
    {124800, "CKV3YesNoDialog", 1, 0, 0, 0, 0xFFFFFFFFu, 0},
    {124820, "CKV3AssignShortcutDialog", 1, 1, 0, 0, 0xFFFFFFFFu, 0},
    {124850, "CKV3ShadowEditPane", 1, 1, 0, 0, 0xFFFFFFFFu, 0},
    {124900, "CKV3PreferencesPane", 1, 1, 0, 0, 0xFFFFFFFFu, 0},
    {127500, "CKV3About", 1, 1, 0, 0, 127500u, 0},
    {128000, "CKV3CanvasMoverPane", 0, 0, 0, 0, 0xFFFFFFFFu, 0xFF003E9Au},
    {128100, "CKV3News", 1, 1, 0, 0, 128100u, 0},
    {128200, "CKV3AddPresetDialog", 1, 1, 0, 0, 128200u, 0},
    {128300, "CKV3CustomPresetIconCreator", 1, 0, 1, 0, 0xFFFFFFFFu, 0},
    {128500, "CKV3DropDialog", 1, 1, 0, 0, 3000000517u, 0},
    {128600, "CKV3StickerCreatorDialog", 1, 1, 0, 0, 3000000490u, 0},
    {128800, "CKV3PSBrushImportPane", 1, 1, 0, 0, 0xFFFFFFFFu, 0xFF003E9Bu},
    {129000, "CKV3PackageInstaller", 1, 1, 0, 0, 129000u, 0},
    {129100, "CKV3PackageCreator", 1, 1, 0, 0, 129100u, 0},
    {129300, "CKV3InstalledPackages", 1, 1, 0, 0, 129300u, 0},
    {129500, "CMLStringPrompt", 1, 0, 0, 0, 0xFFFFFFFFu, 0},
    {129700, "CKV3ScriptRecordControls", 0, 1, 0, 0, 129700u, 0xFF003E9Cu},
    {129750, "CKV3ScriptRecorder", 1, 1, 0, 0, 129750u, 0},
    {129800, "CKV3ScriptPlayer", 1, 1, 0, 0, 129800u, 0},
    {129850, "CKV3PlaybackControls", 1, 1, 0, 0, 129800u, 0xFF003E9Du},
    {129900, "CKV3ScriptSaver", 1, 1, 0, 0, 129900u, 0},
    {140250, "CKV3FloatingPreciseColourPane", 0, 0, 0, 0, 112181u, 0xFF003E9Eu},
    {140300, "CKV3ScriptInputPane", 1, 1, 0, 0, 0xFFFFFFFFu, 0},
    {150200, "CKV3ToolSettingsPane", 0, 0, 0, 0, 0xFFFFFFFFu, 0xFF003E86u},
    {150250, "CKV4GradientPane", 1, 1, 0, 0, 0xFFFFFFFFu, 0},
    {150550, "CKV4ToolboxPanel", 0, 0, 0, 0, 0xFFFFFFFFu, 0xFF003EA1u},
    {150800, "CKV4PointInputPane", 1, 1, 0, 0, 0xFFFFFFFFu, 0},
    {150850, "CKV4CanvasControls", 0, 1, 0, 0, 0xFFFFFFFFu, 0xFF003EA2u},
    {150900, "CKV4AddToCategoryDialog", 1, 1, 0, 0, 150900u, 0},
    {150950, "CKV4PatternPane", 1, 0, 0, 0, 0xFFFFFFFFu, 0},
    {151000, "CKV4PSGradientImportPane", 1, 1, 0, 0, 0xFFFFFFFFu, 0},
    {151010, "CKV4GradientCollectionPane", 1, 0, 0, 0, 0xFFFFFFFFu, 0},
    {151100, "CKV4StylusPropertyPane", 1, 1, 0, 0, 151100u, 0},
    {151150, "CKV4StylusControlPane", 0, 1, 0, 0, 151150u, 0xFF003EA3u},
    {151200, "CKV4LayerCanvasControls", 1, 1, 0, 0, 0xFFFFFFFFu, 0},
    {151250, "CKV4SymmetryPuck", 0, 0, 0, 0, 0xFFFFFFFFu, 0},
    {151350, "CKV4SampleCollectionPane", 1, 1, 0, 0, 0xFFFFFFFFu, 0},
    {151400, "CKV4GridSettingsPane", 0, 1, 0, 0, 151400u, 0xFF003EA4u},
    {151600, "CKV4FontPicker", 1, 0, 0, 0, 0xFFFFFFFFu, 0},
    {151800, "CEULAPrompt", 1, 0, 1, 0, 0xFFFFFFFFu, 0},
};
// The header's count is what callers and PaneFactoryRowAt use as the limit, so adding or removing
// a row means changing kPaneFactoryRowCount too.
static_assert(std::size(kRows) == kPaneFactoryRowCount);

// The comparison is strict, so a duplicate id fails as well as one out of order. With two equal
// ids the search would reach just the first row, and the second would be dead.
constexpr bool Sorted() {
  for (size_t i = 1; i < std::size(kRows); ++i)
    if (kRows[i - 1].id >= kRows[i].id) return false;
  return true;
}
static_assert(Sorted(), "the lookup halves the table");

}  // namespace

// lower_bound gives the first row whose id is not less than the one asked for, after about seven
// comparisons for 67 rows.
const PaneFactoryRow* FindPaneFactoryRow(PaneId id) {
  const auto* row = std::lower_bound(std::begin(kRows), std::end(kRows), id,
                                     [](const PaneFactoryRow& r, PaneId v) { return r.id < v; });
  // The row found may belong to a larger id: 128400 lands on the row of 128500 and gives null. An
  // id above 151800 lands on the end, which must be tested before the row is read.
  return row != std::end(kRows) && row->id == id ? row : nullptr;
}

// A negative index also gives null, so a caller can walk up from 0 until it gets null without
// knowing the count.
const PaneFactoryRow* PaneFactoryRowAt(int32_t index) {
  return index >= 0 && index < kPaneFactoryRowCount ? &kRows[index] : nullptr;
}

// The same two ids are opened by the script commands with the main backdrop as parent (mode 3 in
// that table); a pane added here needs that mode there as well if a script command opens it.
bool IsBackdropEmbeddedPane(PaneId id) { return id == 128300 || id == 104000; }
