/*
 * Connects a running filter to the platform's colour chooser and to a replaceable display for the
 * pictures it composes. ShowFilterPixels passes a picture to whichever display was installed;
 * PresentFilterPixels checks the picture itself and draws it through the active backend. The
 * custom colours and the installed display are state of the whole process.
 */
#include "plugins/host/FilterColours.h"

#include "framework/shell/CWinWindow.h"
#include "platform/Dialogs.h"

namespace {

std::array<uint32_t, 16> gFilterCustomColours{};
// Built on first use, so a display can be installed even during another file's static
// initialisation.
FilterPixelDisplay& PixelDisplay() {
  static FilterPixelDisplay display;
  return display;
}

}  // namespace

uint32_t ChooseFilterColour(uint32_t rgb) {
  plat::ColourRequest request;
  request.owner = MainWindowHandle();
  request.initial = rgb & 0xFFFFFFu;
  request.custom = gFilterCustomColours;
  const plat::ColourAnswer answer = plat::ActiveDialogs().ChooseColour(request);
  // The custom colours are taken back even when the chooser was cancelled.
  for (size_t i = 0; i < gFilterCustomColours.size(); ++i)
    gFilterCustomColours[i] = answer.custom[i] & 0xFFFFFFu;
  return answer.chosen ? answer.colour & 0xFFFFFFu : request.initial;
}

const std::array<uint32_t, 16>& FilterCustomColours() { return gFilterCustomColours; }
void SetFilterCustomColours(const std::array<uint32_t, 16>& colours) {
  gFilterCustomColours = colours;
}

void SetFilterPixelDisplay(FilterPixelDisplay display) { PixelDisplay() = std::move(display); }

const FilterPixelDisplay& GetFilterPixelDisplay() { return PixelDisplay(); }

plat::SystemPresent PresentFilterPixels(const FilterPixelPicture& picture) {
  plat::Backend* backend = plat::ActiveBackend();
  if (!backend) return plat::SystemPresent::kNoDisplay;
  // Dividing cannot overflow as width times height could, and the width test before it rules out a
  // zero divisor. With 10 pixels and width 4 there are 2 whole rows, so height 3 is kEmpty.
  if (picture.width < 1 || picture.height < 1 ||
      picture.pixels.size() / static_cast<size_t>(picture.width) <
          static_cast<size_t>(picture.height))
    return plat::SystemPresent::kEmpty;
  if (picture.window == 0) return plat::SystemPresent::kNoWindow;
  const plat::PixelView view{picture.pixels.data(), picture.width, picture.height, picture.width};
  return backend->PresentToSystemWindow(picture.window, view, picture.column, picture.row);
}

plat::SystemPresent ShowFilterPixels(const FilterPixelPicture& picture) {
  return PixelDisplay() ? PixelDisplay()(picture) : plat::SystemPresent::kNoDisplay;
}
