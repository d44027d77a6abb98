/*
 * Prints into memory: HeadlessPrinting takes one queued answer per request and, when it says
 * Printed, runs the caller's drawer on a HeadlessPage, which stores copies of the images drawn.
 * Sessions hold no state and pass each job to the one shared printer, where a test finds them
 * together.
 */
#include "platform/Printing.h"

namespace plat {
namespace {

class HeadlessPage final : public PrintCanvas {
 public:
  HeadlessPage(const HeadlessPrintAnswer& answer, std::vector<HeadlessPrintedImage>& printed)
      : answer_(answer), printed_(printed) {}

  PrintPage Page() const override { return answer_.page; }

  bool DrawImage(const PixelView& view, int32_t x, int32_t y, int32_t width,
                 int32_t height) override {
    // A scripted failure or an empty view records nothing.
    if (answer_.drawFails || view.pixels == nullptr || view.width <= 0 || view.height <= 0) {
      return false;
    }
    HeadlessPrintedImage image{x, y, width, height, view.width, view.height, {}};
    image.pixels.reserve(static_cast<size_t>(view.width) * static_cast<size_t>(view.height));
    for (int row = 0; row < view.height; ++row) {
      // Rows are stride pixels apart but stored without the gap: at width 3 and stride 4, row 2
      // starts at pixel 8 and three pixels are kept.
      const uint32_t* line = view.pixels + static_cast<ptrdiff_t>(row) * view.stride;
      image.pixels.insert(image.pixels.end(), line, line + view.width);
    }
    printed_.push_back(std::move(image));
    return true;
  }

 private:
  // Refers to the local answer in Run, so a page must not outlive the draw call.
  const HeadlessPrintAnswer& answer_;
  std::vector<HeadlessPrintedImage>& printed_;
};

class HeadlessPrintSession final : public PrintSession {
 public:
  PrintOutcome Run(const PrintRequest& request, const PrintPageDrawer& draw) override {
    return HeadlessPrinter().Run(request, draw);
  }
};

}  // namespace

void HeadlessPrinting::Clear() {
  answers_.clear();
  requests_.clear();
  printed_.clear();
}

PrintOutcome HeadlessPrinting::Run(const PrintRequest& request, const PrintPageDrawer& draw) {
  requests_.push_back(request);
  if (answers_.empty()) return PrintOutcome::Cancelled;
  // Copied, because pop_front destroys the queued one while the page still needs it.
  const HeadlessPrintAnswer answer = answers_.front();
  answers_.pop_front();
  if (answer.outcome == PrintOutcome::Printed && draw) {
    HeadlessPage page(answer, printed_);
    draw(page);
  }
  return answer.outcome;
}

HeadlessPrinting& HeadlessPrinter() {
  static HeadlessPrinting printer;
  return printer;
}

std::unique_ptr<PrintSession> CreateHeadlessPrintSession() {
  return std::make_unique<HeadlessPrintSession>();
}

}  // namespace plat
