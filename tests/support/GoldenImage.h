#pragma once
// Golden images: a test's picture compared exactly with a reviewed PNG kept beside the test.
// Images go through our own PNG writer and reader. When the picture differs, or no golden
// exists yet, the picture is written beside the golden as <name>.actual.png for a person to
// look at; a golden is only ever made by renaming such a file after looking at it.
#include <gtest/gtest.h>

#include <string>

// A program keeps its goldens in testpaths::kGoldenDir.
#include "support/TestPaths.h"

class CImageBase;

namespace golden {

// An 8-bit or 32-bit image against the golden PNG at `path` (read back at the same depth):
// size and every pixel must match.
::testing::AssertionResult MatchesGolden(CImageBase& image, const std::string& path);

// Where a mismatch is written: `path` with ".png" replaced by ".actual.png".
std::string ActualPath(const std::string& path);

}  // namespace golden
