/*
 * Holds two constant tables: for each location id the rules for its program, user and start
 * folders with its dialog types and text numbers, and for each program file type its numbers and
 * four-character code. Callers reach them through FindLocationRow, with an id, and
 * ProgramFileTypeRow, with an index such as those a location row carries. Both look up by position
 * and do not search, so the order of the rows is part of their meaning.
 */
#include "ui/data/detail/FileLocationTable.h"

#include <iterator>

namespace {

using P = ProgramFolderRule;
using U = UserFolderRule;
using S = StartFolderRule;
using T = DialogTypes;

// The proposed name's text shared by most kinds ("Untitled").
constexpr uint32_t kUntitled = 3000000530u;

// Rows stand in the order of the ids in FileLocationIds.h. In rows with T::kRecords the two
// numbers after it are positions in kTypes, -1 for none: swatches carry 1, and kTypes[1] holds the
// same 211 that ends the swatch row; gradients carry both 12 and 13.
constexpr FileLocationRow kRows[] = {
    {kLocationPaintings, P::kUserFolder, U::kPaintings, 0, S::kUserFolder, T::kRecords, 0, -1,
     false, kUntitled, 210},
    {kLocationOpenedImages, P::kUserFolder, U::kPictures, 0, S::kPictures, T::kImages, -1, -1,
     false, 0, 0},
    {kLocationCanvasPresets, P::kString, U::kContent, 221, S::kDocuments, T::kRecords, 2, -1, false,
     3000000532u, 213},
    {kLocationPaperImages, P::kString, U::kContent, 223, S::kDocuments, T::kImages, -1, -1, false,
     3000000536u, 215},
    {kLocationStickerSheets, P::kString, U::kContent, 233, S::kDocuments, T::kRecords, 4, -1, false,
     3000000495u, 212},
    {kLocationSwatches, P::kString, U::kContent, 227, S::kUserFolder, T::kRecords, 1, -1, false,
     3000000533u, 211},
    {kLocationCustomPickers, P::kString, U::kContent, 220, S::kDocuments, T::kImages, -1, -1, false,
     3000000531u, 216},
    {kLocationStencils, P::kString, U::kContent, 231, S::kDocuments, T::kImages, -1, -1, false,
     3000000534u, 217},
    {kLocationLooseStencils, P::kNone, U::kNone, 0, S::kStencilFolder, T::kImages, -1, -1, false,
     3000000534u, 217},
    {kLocationSizePresets, P::kString, U::kContent, 226, S::kDocuments, T::kRecords, 5, -1, false,
     3000000535u, 214},
    {kLocationSizePresetFiles, P::kString, U::kContent, 226, S::kUserFolder, T::kRecords, 5, -1,
     false, 3000000535u, 214},
    {kLocationExportedImages, P::kUserFolder, U::kPictures, 0, S::kPicturesAnyway, T::kImages, -1,
     -1, false, kUntitled, 0},
    {kLocationShortcuts, P::kString, U::kSettings, 228, S::kUserFolderAnyway, T::kRecords, 6, -1,
     false, 3000000538u, 218},
    {kLocationPresetIcons, P::kUserFolder, U::kDocuments, 0, S::kDocuments, T::kImages, -1, -1,
     false, 0, 0},
    {kLocationToolPresets, P::kNone, U::kContent, 234, S::kDocuments, T::kRecords, 3, -1, false, 0,
     0},
    {kLocationFilterPlugins, P::kString, U::kContent, 286, S::kUserFolder, T::kNone, -1, -1, false,
     0, 0},
    {kLocationContentRoot, P::kNone, U::kContentRoot, 0, S::kDocuments, T::kNone, -1, -1, false, 0,
     0},
    {kLocationStickerImages, P::kNone, U::kNone, 0, S::kPicturesAnyway, T::kImages, -1, -1, false,
     0, 0},
    {kLocationBrushFiles, P::kNone, U::kNone, 0, S::kDocuments, T::kRecords, 7, -1, false, 0, 0},
    {kLocationInstalledPackages, P::kNone, U::kContent, 288, S::kDocuments, T::kNone, -1, -1, false,
     0, 0},
    {kLocationPackageFiles, P::kNone, U::kNone, 0, S::kDocuments, T::kRecords, 8, -1, true,
     kUntitled, 0},
    {kLocationPackageTexts, P::kNone, U::kNone, 0, S::kDocuments, T::kRecords, 9, -1, true, 0, 0},
    {kLocationPreviewImages, P::kNone, U::kNone, 0, S::kDocuments, T::kImages, -1, -1, false, 0, 0},
    {kLocationPackageProjects, P::kNone, U::kNone, 0, S::kDocuments, T::kRecords, 10, -1, true, 0,
     0},
    {kLocationScripts, P::kString, U::kScripts, kScriptFolderString, S::kUserFolder, T::kRecords,
     11, -1, true, kUntitled, 0},
    {kLocationGradients, P::kString, U::kContent, 150156, S::kDocuments, T::kRecords, 12, 13, false,
     kUntitled, 0},
    {kLocationToolboxFiles, P::kUserFolder, U::kContent, 150161, S::kDocuments, T::kRecords, 14, -1,
     false, kUntitled, 0},
    {kLocationPatterns, P::kString, U::kContent, 150165, S::kPictures, T::kImages, -1, -1, false,
     kUntitled, 0},
    {kLocationStylusFiles, P::kUserFolder, U::kSettings, 150169, S::kDocuments, T::kRecords, 15, -1,
     false, kUntitled, 0},
};
// Catches a missing or extra row only. Two swapped rows still compile, and each of the two kinds
// would then get the other's folders and dialog types.
static_assert(std::size(kRows) == kLocationCount);

// The first column is not in order (27, 28, 30, 33, 29), so kRows refers to a row's position and
// not to that number. A row inserted in the middle shifts the indices after it; one appended
// leaves them as they are.
constexpr FileTypeRow kTypes[kProgramFileTypeCount] = {
    {27, 3000000522u, 210, "DWPJ"},    {28, 3000000523u, 211, "DWSW"},
    {30, 3000000525u, 213, "DWCP"},    {33, 3000000529u, 283, "DWSC"},
    {29, 3000000524u, 212, "DWSK"},    {31, 3000000526u, 214, "DWSP"},
    {32, 3000000527u, 218, "DWSC"},    {34, 3000000557u, 287, "8BBR"},
    {35, 3000000558u, 289, "VI3P"},    {36, 3000000559u, 290, "TEXT"},
    {37, 3000000560u, 291, "KVPT"},    {38, 3000000604u, 292, "VI3S"},
    {39, 3000000674u, 150154, "KVGR"}, {40, 3000000675u, 150155, "KVGR"},
    {41, 3000000694u, 150160, "KVTB"}, {42, 3000000761u, 150168, "KVST"},
};

}  // namespace

const FileLocationRow* FindLocationRow(FileLocationId id) {
  // Ids are unsigned, so one below the first would wrap to a huge index without this test. Inside
  // the range the difference is the index: 0xFF004104 - 0xFF004101 = 3, the fourth row, paper
  // images.
  if (id < kFirstLocation || id > kLastLocation) return nullptr;
  return &kRows[id - kFirstLocation];
}

// An index out of range gets row 0, so the reference is valid for any input. The -1 of a location
// row therefore yields the first type, not a sign of absence; a caller that cares has to test for
// -1 itself.
const FileTypeRow& ProgramFileTypeRow(int32_t index) {
  return kTypes[index < 0 || index >= kProgramFileTypeCount ? 0 : index];
}
