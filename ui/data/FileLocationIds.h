/*
 * Numbers the kinds of content whose folders and dialog file types the program keeps, and fixes
 * their range. The ids run without a gap from 0xFF004101, and FindLocationRow in
 * FileLocationTable.cpp turns an id into a table index by subtracting the first one. The same
 * values are written to the settings as entry ids, so a number that changes would attach a saved
 * folder to another kind.
 */
#pragma once
#include <cstdint>

// A kind of content the program reads or writes through a folder or a file dialog.
using FileLocationId = uint32_t;

inline constexpr FileLocationId kLocationPaintings = 0xFF004101u;
inline constexpr FileLocationId kLocationOpenedImages = 0xFF004102u;
inline constexpr FileLocationId kLocationCanvasPresets = 0xFF004103u;
inline constexpr FileLocationId kLocationPaperImages = 0xFF004104u;
inline constexpr FileLocationId kLocationStickerSheets = 0xFF004105u;
inline constexpr FileLocationId kLocationSwatches = 0xFF004106u;
inline constexpr FileLocationId kLocationCustomPickers = 0xFF004107u;
inline constexpr FileLocationId kLocationStencils = 0xFF004108u;
inline constexpr FileLocationId kLocationLooseStencils = 0xFF004109u;
inline constexpr FileLocationId kLocationSizePresets = 0xFF00410Au;
inline constexpr FileLocationId kLocationSizePresetFiles = 0xFF00410Bu;
inline constexpr FileLocationId kLocationExportedImages = 0xFF00410Cu;
inline constexpr FileLocationId kLocationShortcuts = 0xFF00410Du;
inline constexpr FileLocationId kLocationPresetIcons = 0xFF00410Eu;
inline constexpr FileLocationId kLocationToolPresets = 0xFF00410Fu;
inline constexpr FileLocationId kLocationFilterPlugins = 0xFF004110u;
inline constexpr FileLocationId kLocationContentRoot = 0xFF004111u;
inline constexpr FileLocationId kLocationStickerImages = 0xFF004112u;
inline constexpr FileLocationId kLocationBrushFiles = 0xFF004113u;
inline constexpr FileLocationId kLocationInstalledPackages = 0xFF004114u;
inline constexpr FileLocationId kLocationPackageFiles = 0xFF004115u;
inline constexpr FileLocationId kLocationPackageTexts = 0xFF004116u;
inline constexpr FileLocationId kLocationPreviewImages = 0xFF004117u;
inline constexpr FileLocationId kLocationPackageProjects = 0xFF004118u;
inline constexpr FileLocationId kLocationScripts = 0xFF004119u;
inline constexpr FileLocationId kLocationGradients = 0xFF00411Au;
inline constexpr FileLocationId kLocationToolboxFiles = 0xFF00411Bu;
inline constexpr FileLocationId kLocationPatterns = 0xFF00411Cu;
inline constexpr FileLocationId kLocationStylusFiles = 0xFF00411Du;

// The range ends have to follow the list: an id added after the stylus files needs kLastLocation
// moved to it and a row at the same place in kRows, or FindLocationRow answers null for it.
inline constexpr FileLocationId kFirstLocation = kLocationPaintings;
inline constexpr FileLocationId kLastLocation = kLocationStylusFiles;
// Both ends belong to the range, hence the + 1: 0x1D - 0x01 + 1 in the low byte.
inline constexpr uint32_t kLocationCount = kLastLocation - kFirstLocation + 1;  // 29
