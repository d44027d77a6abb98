#pragma once
// What the program does for a running filter's colour services and pixel display. The colour
// chooser is the platform's, above the main window, starting on the plug-in's colour and
// offering the 16 custom colours the process keeps from run to run.
#include <array>
#include <cstdint>
#include <functional>
#include <span>

#include "platform/Backend.h"

// 0x00RRGGBB in; the colour the user chose, or `rgb` when the chooser was cancelled.
uint32_t ChooseFilterColour(uint32_t rgb);
const std::array<uint32_t, 16>& FilterCustomColours();
void SetFilterCustomColours(const std::array<uint32_t, 16>& colours);

// A picture a plug-in composed for its own preview: rows of `width` 0xAARRGGBB pixels meant to
// stand at (column, row) of a window it names by its X11 id (0: none named). The program
// presents it there when the window is one of its own (app/InstallHooks.cpp), and the plug-in
// hears of a refusal; tests record the pictures.
struct FilterPixelPicture {
  int32_t width = 0;
  int32_t height = 0;
  int32_t column = 0;
  int32_t row = 0;
  uint32_t window = 0;
  std::span<const uint32_t> pixels;
};
using FilterPixelDisplay = std::function<plat::SystemPresent(const FilterPixelPicture&)>;
void SetFilterPixelDisplay(FilterPixelDisplay display);
const FilterPixelDisplay& GetFilterPixelDisplay();
// kNoDisplay without a display.
plat::SystemPresent ShowFilterPixels(const FilterPixelPicture& picture);
// Copies the picture into the named window through the active backend; without a backend, for
// a window the display does not know or one that is not the program's, nothing is drawn and
// the answer says why.
plat::SystemPresent PresentFilterPixels(const FilterPixelPicture& picture);
