/*
 * Moves the selection by an offset given in view pixels. OffsetSelection turns the offset into
 * canvas units, flips the mask from protection to selected amount, lets ShiftSelected resample it
 * in place and flip it back, then updates the active flag, the outline and the backdrop. Nudges
 * that follow each other closely share one undo record, which depends on the time kept in the
 * shared display state.
 */
#include "content/stickers/selection/SelectionOffset.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "content/stickers/selection/SelectionMask.h"
#include "content/stickers/selection/SelectionOutline.h"
#include "content/stickers/selection/SelectionState.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/journal/UndoJournal.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/widgets/CBackdrop.h"
#include "framework/widgets/CWidget.h"
#include "platform/Clock.h"

namespace {

constexpr uint32_t kMsgSnapMovesToPixels = 0xFF00113F;
constexpr uint32_t kNudgeJoinMs = 3000;

void UpdateBackdrop(CCanvas* canvas) {
  CWidget* view = canvas->GetViewWidget();
  // A canvas with no view, or with a backdrop of another kind, is passed over.
  if (auto* backdrop = view ? dynamic_cast<CBackdrop*>(view->GetBackdrop()) : nullptr)
    backdrop->Update();
}

// 16.16 position of a canvas coordinate, rounded to nearest.
int32_t Fixed(double v) { return static_cast<int32_t>(std::lround(v * 65536.0)); }

// Each pixel takes the selected amount at (x - dx, y - dy). Rows go into two buffers and back
// two rows later, running away from the rows the samples read, so that no sample reads a row
// already rewritten.
void ShiftSelected(CImNav16& nav, double dx, double dy, uint8_t* buffers) {
  const int32_t w = nav.GetWidth(), h = nav.GetHeight();
  const bool down = dy <= 0.0;  // samples come from below: rewrite from the top
  const int32_t first = down ? 0 : h - 1, step = down ? 1 : -1;
  // Turns the selected amount back into protection and keeps the row's lower byte. The row
  // number's lowest bit picks the buffer.
  auto writeBack = [&](int32_t y) {
    const uint8_t* from = buffers + static_cast<size_t>(y & 1) * static_cast<size_t>(w);
    uint16_t* row = nav.Row(y);
    for (int32_t x = 0; x < w; ++x)
      row[x] = static_cast<uint16_t>((row[x] & 0xFFu) | (255u - from[x]) << 8);
  };
  for (int32_t n = 0, y = first; n < h; ++n, y += step) {
    // Rows two apart share a buffer, so the older one must be written back before the next line
    // fills it again. With five rows from the top, row 0 goes back just before row 2 is sampled.
    if (n >= 2) writeBack(y - 2 * step);
    uint8_t* into = buffers + static_cast<size_t>(y & 1) * static_cast<size_t>(w);
    const int32_t sy = Fixed(y - dy);
    for (int32_t x = 0; x < w; ++x) into[x] = nav.SampleBilinearByte(Fixed(x - dx), sy, true);
  }
  // The last two rows are still in the buffers when the loop ends.
  for (int32_t n = std::max(0, h - 2); n < h; ++n) writeBack(first + n * step);
}

}  // namespace

gCStatus OffsetSelection(CCanvas* canvas, FPoint offset, uint32_t nudge) {
  if (!canvas) return kStatusOk;
  if ((offset.x == 0.0f && offset.y == 0.0f) || !canvas->GetSelectionOn()) {
    UpdateBackdrop(canvas);
    return kStatusOk;
  }
  SelectionDisplayState& shown = GetSelectionDisplayState();
  const uint32_t now = plat::MilliClock();
  // A nudge joins when the newest undo record is itself a nudge and the last offset ran under 3
  // seconds ago. The unsigned difference stays right when the clock wraps, and offsetEverRun keeps
  // the time's starting value from counting.
  const bool joins = nudge && GetUndoJournal()->NewestRecordType() == kUndoSelectionMaskAlt &&
                     shown.offsetEverRun && now - shown.lastOffsetTime < kNudgeJoinMs;
  // Set on each call that gets this far, so a run of nudges may last longer than 3 seconds as long
  // as no single gap does.
  shown.lastOffsetTime = now;
  shown.offsetEverRun = 1;

  // The rotation is in turns and is undone here, as is the zoom below. At a quarter turn and zoom
  // 2 an offset of (10, 0) becomes (0, -5) on the canvas.
  const double theta = static_cast<double>(canvas->GetRotation()) * -2.0 * M_PI;
  const double c = std::cos(theta), s = std::sin(theta);
  const double zoom = canvas->GetZoom() > 0.0f ? canvas->GetZoom() : 1.0;
  double dx = (c * offset.x - s * offset.y) / zoom;
  double dy = (s * offset.x + c * offset.y) / zoom;
  // Starts at 1, so the offset is rounded to whole pixels unless the engine writes another value.
  uint32_t whole = 1;
  (void)canvas->ForwardToEngineNoFlag(kMsgSnapMovesToPixels, reinterpret_cast<uint64_t>(canvas),
                                      reinterpret_cast<uint64_t>(&whole));
  if (whole == 1) {
    dx = std::round(dx);  // halves away from zero
    dy = std::round(dy);
  }

  CImage16* mask = canvas->GetSelectionMask();
  if (!mask) return kStatusNoMemory;
  CImNav16 nav(mask);
  if (!nav.IsLocked()) return kStatusNoMemory;
  // The size check and the buffers come before the undo record, so leaving early records nothing.
  if (nav.GetHeight() < 3) return kStatusOk;
  std::vector<uint8_t> buffers;
  try {
    buffers.assign(static_cast<size_t>(nav.GetWidth()) * 2, 0);
  } catch (...) {
    return kStatusNoMemory;
  }
  // A joining nudge saves nothing: the record made by the first nudge already holds the mask from
  // before the run.
  if (!joins) {
    (void)canvas->UndoBeginTileRecord(nudge ? kUndoSelectionMaskAlt : kUndoSelectionMask);
    (void)canvas->UndoSaveTilesInRect(nullptr, IRect{0, 0, nav.GetWidth(), nav.GetHeight()});
  }
  // The samples must read selected amounts, so m = 255 becomes 0 first. ShiftSelected writes each
  // row back once as protection, so no second flip follows.
  for (int32_t y = 0; y < nav.GetHeight(); ++y) {
    uint16_t* row = nav.Row(y);
    for (int32_t x = 0; x < nav.GetWidth(); ++x) row[x] ^= 0xFF00u;
  }
  ShiftSelected(nav, dx, dy, buffers.data());
  uint16_t any = 0;
  for (int32_t y = 0; y < nav.GetHeight(); ++y) {
    const uint16_t* row = nav.Row(y);
    for (int32_t x = 0; x < nav.GetWidth(); ++x) any |= row[x];
  }
  nav.Release();

  // The mask itself holds the shift now, so the display offset goes back to zero before the
  // outline is drawn again.
  shown.dragOffset = IPoint{0, 0};
  if (CWidget* view = canvas->GetViewWidget()) view->InvalidateContent(0);
  // The flag stays on while some pixel has m above 0; a mask of zeros, everything selected, turns
  // it off.
  SetSelectionActive(canvas, (any & 0xFF00u) ? 1 : 0);
  const gCStatus status = RedrawSelectionOutline(canvas);
  if (status == 0) UpdateBackdrop(canvas);
  if (!joins) (void)canvas->UndoFlushRecord();
  return status;
}
