#include "plugins/runner/RunnerServices.h"

#include <algorithm>
#include <vector>

#include "plugins/abi/RunnerProtocol.h"
#include "plugins/runner/RunnerChannel.h"
#include "plugins/runner/tables/SuiteServices.h"

namespace runner {
namespace {

uint32_t AskForColour(uint32_t rgb) {
  runnerproto::Record r;
  r.kind = runnerproto::kChooseColour;
  r.values[0] = rgb & 0xFFFFFFu;
  const runnerproto::Record answer = Ask(r);
  return answer.Signed(0) == 0 ? answer.values[1] & 0xFFFFFFu : rgb;
}

// The program takes what fits one payload; a taller picture is cut at the rows that fit.
void ShowThroughProgram(const uint32_t* pixels, int32_t width, int32_t height, int32_t column,
                        int32_t row) {
  const uint64_t rowBytes = uint64_t{static_cast<uint32_t>(width)} * 4;
  if (width < 1 || height < 1 || rowBytes > runnerproto::kMaxPayload) return;
  const uint64_t rows =
      std::min<uint64_t>(static_cast<uint64_t>(height), runnerproto::kMaxPayload / rowBytes);
  std::vector<uint8_t> bytes(static_cast<size_t>(rows * rowBytes));
  for (size_t i = 0; i < bytes.size() / 4; ++i) runnerproto::Put32(bytes.data() + 4 * i, pixels[i]);
  runnerproto::Record r;
  r.kind = runnerproto::kShowPixels;
  r.SetSigned(runnerproto::kShowWidth, width);
  r.SetSigned(runnerproto::kShowHeight, static_cast<int32_t>(rows));
  r.SetSigned(runnerproto::kShowColumn, column);
  r.SetSigned(runnerproto::kShowRow, row);
  Send(r, bytes.data(), static_cast<uint32_t>(bytes.size()));
}

}  // namespace

void InstallRunnerServices() {
  SuiteServices s{};
  s.chooseColour = &AskForColour;
  s.showPixels = &ShowThroughProgram;
  SetSuiteServices(s);
}

}  // namespace runner
