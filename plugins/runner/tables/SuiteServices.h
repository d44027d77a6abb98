#pragma once
// What the callback tables need of the process they run in: memory, and the program's colour
// chooser and pixel display. The runner answers the last two through its protocol; tests
// calling the tables in process install their own, to fail an allocation or record a display.
// Before anything is installed: the C allocator, a chooser that keeps the colour, and a
// display that shows nothing.
#include <cstdint>

namespace runner {

struct SuiteServices {
  void* (*allocate)(uint64_t size);
  void (*free)(void* block);
  void* (*reallocate)(void* block, uint64_t size);
  // The usable bytes of a block the allocator made.
  uint64_t (*usableSize)(void* block);
  uint64_t (*availableMemory)();
  // 0x00RRGGBB in; the colour the user left the chooser on out (the same one on cancel).
  uint32_t (*chooseColour)(uint32_t rgb);
  // A composed picture, rows of `width` 0xAARRGGBB pixels, to stand at (column, row).
  void (*showPixels)(const uint32_t* pixels, int32_t width, int32_t height, int32_t column,
                     int32_t row);
};

SuiteServices& Services();
// Installing one with a null member puts that member's default back.
void SetSuiteServices(const SuiteServices& services);
SuiteServices DefaultSuiteServices();

// The available memory capped at 0x7FFFFFFF.
int32_t AvailableSpace();

}  // namespace runner
