#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Backend.h"

namespace plat {

// The printable area of the page being drawn, in the device's own units.
struct PrintPage {
  double dotsPerInchX = 72.0;
  double dotsPerInchY = 72.0;
  int32_t width = 0;
  int32_t height = 0;
  // False for a device that only takes pictures at their own size.
  bool canStretch = true;
};

// The one page of a print, handed to the caller's drawer once the user has said yes.
class PrintCanvas {
 public:
  virtual ~PrintCanvas() = default;
  virtual PrintPage Page() const = 0;
  // Draws the pixels (alpha ignored) into the rectangle, scaled smoothly when its size differs
  // from the picture's. False when nothing could be drawn.
  virtual bool DrawImage(const PixelView& pixels, int32_t x, int32_t y, int32_t width,
                         int32_t height) = 0;
};

using PrintPageDrawer = std::function<void(PrintCanvas& page)>;

enum class PrintOutcome { Printed, Cancelled, Failed };

struct PrintRequest {
  WindowId owner = 0;        // the window the dialog stays above; 0 for none
  std::string documentName;  // UTF-8, the job's name in the printer's queue
};

// The print dialog and one page of output. A session remembers the printer, its settings and the
// page set-up chosen in one print for the next. Main thread only; Run is modal.
class PrintSession {
 public:
  virtual ~PrintSession() = default;
  virtual PrintOutcome Run(const PrintRequest& request, const PrintPageDrawer& draw) = 0;
};

// The active backend's: GTK's print dialog and operation, else the headless one below.
std::unique_ptr<PrintSession> CreatePrintSession();

// Without a screen: each request is recorded and answered from a queue the test fills; with the
// queue empty the user cancels, so nothing ever waits for a dialog.
struct HeadlessPrintAnswer {
  PrintOutcome outcome = PrintOutcome::Printed;
  PrintPage page;
  bool drawFails = false;  // the device draws nothing
};
struct HeadlessPrintedImage {
  int32_t x = 0, y = 0, width = 0, height = 0;
  int32_t sourceWidth = 0, sourceHeight = 0;
  std::vector<uint32_t> pixels;  // the source, row by row
};
class HeadlessPrinting {
 public:
  void QueueAnswer(const HeadlessPrintAnswer& answer) { answers_.push_back(answer); }
  const std::vector<PrintRequest>& Requests() const { return requests_; }
  const std::vector<HeadlessPrintedImage>& Printed() const { return printed_; }
  void Clear();

  PrintOutcome Run(const PrintRequest& request, const PrintPageDrawer& draw);

 private:
  std::deque<HeadlessPrintAnswer> answers_;
  std::vector<PrintRequest> requests_;
  std::vector<HeadlessPrintedImage> printed_;
};
HeadlessPrinting& HeadlessPrinter();
std::unique_ptr<PrintSession> CreateHeadlessPrintSession();

}  // namespace plat
