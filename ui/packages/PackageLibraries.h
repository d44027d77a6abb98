#pragma once
#include <cstdint>

class CKV3ResourceCollection;

// The library whose items a package creator group of a kind offers in its add menu. Kinds 0
// (languages), 5 (size presets) and 9 (scripts) have none and answer false; for the others the
// answer is true and `*library` the collection, or null while its manager is missing.
bool FindPackageLibrary(uint32_t kind, uint32_t toolCommand, CKV3ResourceCollection** library);
