#pragma once
#include <cstdint>
#include <memory>

#include "framework/core/gCCmdTarget.h"
#include "framework/core/gCStatus.h"
#include "framework/core/gCString.h"
#include "platform/Message.h"

class CImage;
namespace plat {
class PrintSession;
}

// The engine's print command.
inline constexpr uint32_t kMsgPrint = 0xFF000009u;
// The text shown when the copy for a printer that cannot scale cannot be made.
inline constexpr uint32_t kTextNotEnoughMemory = 1010005u;

// What printing needs of the engine and the application, which sit above it: the canvas's display
// image and its renderings, the painting's name and resolution, the modal state, the main window
// and the error box. The engine installs its own when it makes its print manager; tests install
// fakes.
class PrintEngine {
 public:
  virtual ~PrintEngine() = default;
  // Null without a canvas or display image.
  virtual CImage* DisplayImage() = 0;
  // Renders the whole display image: layer -2 for printing, -1 for the screen.
  virtual gCStatus RenderDisplay(int32_t layer) = 0;
  virtual gCString PaintingName() = 0;
  virtual float PaintingResolution() = 0;
  // Raises the application's modal counter and enters its modal state; LeaveModal undoes both.
  virtual void EnterModal() = 0;
  virtual void LeaveModal() = 0;
  virtual plat::WindowId MainWindow() = 0;
  virtual void ShowErrorMessage(gCStatus code, const gCString& text) = 0;
};

// Where the picture lands on the printable area, in device units: the scale factors, the corner
// and the size.
struct PrintPlacement {
  double factorX = 0.0;
  double factorY = 0.0;
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
};

// A painting pixel covers dotsPerInch / resolution device units, so the print has the painting's
// own physical size; a picture wider than 90% of the page, or then higher than 90% of it, is
// reduced to that with its aspect kept; the result is centred. Empty for an empty picture or
// page, or a resolution that is not positive.
PrintPlacement PlacePrintedImage(int32_t imageWidth, int32_t imageHeight, double resolution,
                                 double dotsPerInchX, double dotsPerInchY, int32_t pageWidth,
                                 int32_t pageHeight);

// Paper is white: transparent pixels become white and partly covered ones are laid over white.
void FlattenOverWhite(CImage& image);

// Prints the painting on one page of a printer chosen in the system's print dialog. The printer
// and settings chosen once stay chosen for the rest of the run.
class CDWXPrintManager : public gCCmdTarget {
 public:
  explicit CDWXPrintManager(PrintEngine& engine);
  ~CDWXPrintManager() override;

  // A fresh printer set-up for the run.
  gCStatus Initialise();
  // Shows the dialog and prints the image. kStatusOk when printed or cancelled; kStatusReadWrite
  // when the printing system failed.
  gCStatus Print(const gCString& name, CImage& image);

  float GetPrintingResolution() const { return resolution_; }
  void SetPrintingResolution(float dotsPerInch) { resolution_ = dotsPerInch; }

 private:
  PrintEngine& engine_;
  std::unique_ptr<plat::PrintSession> session_;
  float resolution_ = 75.0f;
};

// The print command: renders the painting for printing into a copy, puts the screen's rendering
// back at once, lays the copy over white and prints it at the painting's resolution (held to 10
// to 3000). The first failing step's status.
gCStatus PrintPainting(PrintEngine& engine, CDWXPrintManager& printer);

// The print row of the engine's dispatcher (0xFF000009). Answers the result; `passOn` says
// whether the message then goes on into the engine's chain. Other ids pass on with 0.
uint32_t HandlePrintMessage(PrintEngine& engine, CDWXPrintManager& printer, uint32_t id, uint64_t a,
                            uint64_t b, int32_t flag, bool* passOn);
