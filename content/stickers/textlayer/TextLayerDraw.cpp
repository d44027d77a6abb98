// The selection highlight and caret of the text being edited, drawn straight into the view
// image after the layers: pixels inside the selected spans are inverted, with the frame's turn
// and the view's zoom walked in 16.16 so that the highlight's edges are antialiased.
#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include "content/stickers/textlayer/CTextLayer.h"
#include "engine/layers/canvas/CCanvas.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"

namespace {

// Runs only while the text is being edited and changes view pixels, not the layer's cells. It
// bounds the turned frame in the view, works out an inverted x span for the selected lines or for
// the caret, and then walks the box while a text-local position advances in fixed steps. At each
// pixel inside the frame, four neighbouring text samples are taken plain or inverted and blended
// by the fractions of that position. The spans must be complete before the walk starts.
constexpr double kDrawTwoPi = 6.283185307179586;

// A highlighted x range on one line, in text-local pixels. The default 0 to -1 contains no x, so
// unselected lines need no flag.
struct Span {
  int32_t start = 0;
  int32_t end = -1;  // inclusive; below start: no span
};

// Blends the four bytes separately, with f in 1/256 steps. Negative differences are shifted as
// positive ones, so both directions round alike: 0 towards 255 at 128 moves by 127, and so does
// 255 towards 0. Equal inputs come back unchanged.
uint32_t BlendBytes(uint32_t a, uint32_t b, uint32_t f) {
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const int32_t x = int32_t((a >> shift) & 0xFF), y = int32_t((b >> shift) & 0xFF);
    const int32_t d = y - x;
    const int32_t step = d >= 0 ? (d * int32_t(f) + 127) >> 8 : -((-d * int32_t(f) + 127) >> 8);
    out |= uint32_t(std::clamp(x + step, 0, 255)) << shift;
  }
  return out;
}

}  // namespace

void CTextLayer::DrawOnCanvas(CCanvas& canvas, const IRect& viewRect, CImage& viewImage) {
  if (!editor.editing) return;
  const bool selection = !editor.SelectionEmpty();
  // Level 0 is the phase in which the caret shows; at other levels there is nothing to draw
  // without a selection.
  if (!selection && editor.CaretLevel() != 0) return;
  const int32_t lineCount = int32_t(editor.GetLineCount());
  if (lineCount == 0) return;
  const IPoint size = FrameSize();
  const int32_t W = size.x, H = size.y;

  FPoint corners[4] = {{0, 0}, {float(W), 0}, {float(W), float(H)}, {0, float(H)}};
  float minX = 1e30f, minY = 1e30f, maxX = -1e30f, maxY = -1e30f;
  for (FPoint& c : corners) {
    TextToViewF(c);
    minX = std::min(minX, c.x);
    minY = std::min(minY, c.y);
    maxX = std::max(maxX, c.x);
    maxY = std::max(maxY, c.y);
  }
  // Right and bottom are exclusive, and the added half makes them cover a partly touched pixel:
  // 10.2 becomes 10.7 and rounds to 11.
  IRect box{TruncToInt32(minX), TruncToInt32(minY), RoundHalfAway(maxX + 0.5f),
            RoundHalfAway(maxY + 0.5f)};
  box = {std::max(box.left, viewRect.left), std::max(box.top, viewRect.top),
         std::min(box.right, viewRect.right), std::min(box.bottom, viewRect.bottom)};
  box = {std::max(box.left, 0), std::max(box.top, 0), std::min(box.right, viewImage.GetWidth()),
         std::min(box.bottom, viewImage.GetHeight())};
  if (box.right <= box.left || box.bottom <= box.top) return;
  CImNav nav(&viewImage);
  if (!nav.IsLocked()) return;

  // The view may be turned too, so only the difference between the two turns counts.
  const double psi = kDrawTwoPi * (double(editor.rotation) - double(canvas.GetRotation()));
  const double z = canvas.GetZoom() > 0.0f ? double(canvas.GetZoom()) : 1.0;
  const double cp = std::cos(psi), sp = std::sin(psi);
  auto fixed = [](double v) { return int32_t(std::lround(v * 65536.0)); };
  // Text-local steps for one view pixel to the right, then for one down. At zoom 2 without a turn,
  // colX is 32768, half a text pixel.
  const int32_t colX = fixed(cp / z), colY = fixed(sp / z);
  const int32_t rowX = fixed(-sp / z), rowY = fixed(cp / z);
  FPoint centre{float(W / 2), float(H / 2)};
  TextToViewF(centre);
  const double ex = (double(centre.x) - box.left) / z, ey = (double(centre.y) - box.top) / z;
  // Text-local position of the box's top-left pixel, found by going back from the frame's centre.
  // Without turn or zoom, W 100, a centre at 250 and a box starting at 200 give 50 - 50 = 0.
  const int32_t OX = fixed(double(W / 2) - (ex * cp - ey * sp));
  const int32_t OY = fixed(double(H / 2) - (ey * cp + ex * sp));

  // Selection spans by line.
  std::vector<Span> spans(static_cast<size_t>(lineCount));
  const TextPosition caret = editor.Caret(), anchor = editor.Anchor();
  const auto& caretX = editor.CaretBoundaries();
  const auto& anchorX = editor.AnchorBoundaries();
  // Valid only for positions on the caret's or the anchor's line, as boundaries are at hand for
  // those two alone.
  auto columnX = [&](const TextPosition& at) {
    const auto& xs = at.line == caret.line ? caretX : anchorX;
    if (xs.Count() == 0) return 0;
    return xs[std::clamp(at.column, 0, xs.Count() - 1)];
  };
  if (selection) {
    const bool caretFirst =
        caret.line < anchor.line || (caret.line == anchor.line && caret.column < anchor.column);
    const TextPosition first = caretFirst ? caret : anchor;
    const TextPosition last = caretFirst ? anchor : caret;
    for (int32_t i = std::max(first.line, 0); i <= std::min(last.line, lineCount - 1); ++i) {
      Span& s = spans[size_t(i)];
      if (first.line == last.line) {
        // Minimum and maximum keep start at or below end, whichever column lies further right.
        s = {std::min(columnX(first), columnX(last)), std::max(columnX(first), columnX(last))};
      } else if (i == first.line) {
        s = {columnX(first), W};
      } else if (i == last.line) {
        s = {0, columnX(last)};
      } else {
        s = {0, W};
      }
    }
  } else if (caret.line >= 0 && caret.line < lineCount) {
    IRect r;
    editor.GetCaretRect(r);
    // The caret is drawn as a narrow selection, with its right column included.
    spans[size_t(caret.line)] = {r.left, r.right};
  }
  auto lineOf = [&](int32_t y) -> int32_t {
    if (y < 0 || y >= H) return -1;
    const int32_t line = editor.LineAtY(y);
    return line >= 0 && line < lineCount ? line : -1;
  };
  auto inSpan = [&](int32_t line, int32_t x) {
    if (line < 0) return false;
    const Span& s = spans[size_t(line)];
    return x >= s.start && x <= s.end;
  };

  const int32_t cw = canvas.GetWidth(), ch = canvas.GetHeight();
  for (int32_t j = 0; j < box.bottom - box.top; ++j) {
    const int32_t vy = box.top + j;
    uint32_t* row = nav.Row(vy);
    // Unsigned arithmetic lets the fixed-point values wrap without signed overflow.
    int32_t u = int32_t(uint32_t(OX) + uint32_t(j) * uint32_t(rowX));
    int32_t v = int32_t(uint32_t(OY) + uint32_t(j) * uint32_t(rowY));
    // The view-to-canvas mapping is affine: stepped along the row from its first two pixels.
    const FPoint c0 = canvas.ViewToCanvas(FPoint{float(box.left), float(vy)});
    const FPoint c1 = canvas.ViewToCanvas(FPoint{float(box.left + 1), float(vy)});
    const double cdx = double(c1.x) - c0.x, cdy = double(c1.y) - c0.y;
    // No 16-bit row number can equal INT32_MIN, so the first pixel that gets this far looks its
    // lines up.
    int32_t keptY = INT32_MIN, lineA = -1, lineB = -1;
    for (int32_t vx = box.left; vx < box.right; ++vx) {
      // The shift rounds down, also below zero: -0.25 gives X -1 with fraction 192, so column 0
      // gets three quarters of the weight.
      const int32_t X = u >> 16, Y = v >> 16;
      const uint32_t fx = (uint32_t(u) >> 8) & 0xFF, fy = (uint32_t(v) >> 8) & 0xFF;
      // Stepped before the skips below, so a skipped pixel still advances the position.
      u = int32_t(uint32_t(u) + uint32_t(colX));
      v = int32_t(uint32_t(v) + uint32_t(colY));
      // From -1 to W - 1, at least one of the columns X and X + 1 lies in the frame; this gives
      // the side edges their soft rim.
      if (X < -1 || X > W - 1) continue;
      const double i = double(vx - box.left);
      const double cx = c0.x + cdx * i, cy = c0.y + cdy * i;
      if (cx < 0 || cy < 0 || cx >= double(cw) || cy >= double(ch)) continue;
      if (Y != keptY) {
        keptY = Y;
        lineA = lineOf(Y);
        // Just above the frame only the lower samples can hit, and they belong to the first line.
        lineB = Y == -1 ? 0 : lineOf(Y + 1);
      }
      if (lineA < 0 && lineB < 0) continue;
      const uint32_t P = row[vx];
      // Flips the three low bytes and leaves the top byte alone, so the blends below keep it as
      // well.
      const uint32_t I = P ^ 0x00FFFFFFu;
      const uint32_t s00 = X >= 0 && inSpan(lineA, X) ? I : P;
      const uint32_t s10 = X + 1 < W && inSpan(lineA, X + 1) ? I : P;
      const uint32_t s01 = X >= 0 && inSpan(lineB, X) ? I : P;
      const uint32_t s11 = X + 1 < W && inSpan(lineB, X + 1) ? I : P;
      const uint32_t top = BlendBytes(s00, s10, fx);
      const uint32_t bottom = BlendBytes(s01, s11, fx);
      row[vx] = BlendBytes(top, bottom, fy);
    }
  }
}
