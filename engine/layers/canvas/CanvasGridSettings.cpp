#include "engine/layers/canvas/CanvasGridSettings.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/layers/canvas/GridCanvasView.h"
#include "engine/layers/detail/GridValues.h"
#include "engine/layers/hosts/CanvasViewHosts.h"

void CanvasGridSettings::SetCanvas(GridCanvasView* view) {
  canvas = view;
  if (divisions.x != 1 || divisions.y != 1) return;
  if (!view) {
    divisions = {16, 16};
    return;
  }
  // One cell per 20 canvas pixels as a first guess, within what the grid dialog offers.
  divisions.x = ClampGridCount(std::lround(view->GetCanvasWidth() / 20.0));
  divisions.y = ClampGridCount(std::lround(view->GetCanvasHeight() / 20.0));
}

int64_t CanvasGridSettings::HandleMessage(uint32_t id, uint64_t, uint64_t value, int32_t set) {
  if (id == kMsgGridSnapOff) {
    snap = 0;
    return 0;
  }
  // Every message of the canvas's chain comes here, many with a small number rather than a
  // pointer: only the grid's own read their parameter.
  if (id < kMsgGridVisible || id > kMsgGridDivisions) return 0;
  auto* word = reinterpret_cast<uint32_t*>(static_cast<uintptr_t>(value));
  if (!word) return 0;
  int32_t signedWord = 0;
  std::memcpy(&signedWord, word, sizeof signedWord);
  switch (id) {
    case kMsgGridVisible:
      if (!set) {
        *word = visible;
        break;
      }
      visible = *word;
      OnChanged();
      // Switched off: the lines already on the screen must go too.
      if (!visible && canvas) canvas->RepaintView();
      break;
    case kMsgGridCellSize:
      if (!set) {
        std::memcpy(word, &cellSize, sizeof cellSize);
        break;
      }
      cellSize = signedWord > 199 ? 200 : (signedWord < 5 ? 4 : signedWord);
      OnChanged();
      break;
    case kMsgGridOpacity: {
      if (!set) {
        float stored = ClampGridOpacity(opacity);
        std::memcpy(word, &stored, sizeof stored);
        break;
      }
      float given = 0.0f;
      std::memcpy(&given, word, sizeof given);
      // Clamped here, as the record does: the line alpha is opacity x 200 in one byte.
      opacity = ClampGridOpacity(given);
      OnChanged();
      break;
    }
    case kMsgGridColour:
      if (!set) {
        *word = colour;
        break;
      }
      colour = *word;
      OnChanged();
      break;
    case kMsgGridSnap:
      if (set)
        snap = *word;
      else
        *word = snap;
      break;
    case kMsgGridCentred:
      if (!set) {
        *word = centred;
        break;
      }
      centred = *word;
      OnChanged();
      break;
    case kMsgGridMode:
      if (!set) {
        *word = mode;
        break;
      }
      mode = ClampGridMode(signedWord);
      OnChanged();
      break;
    case kMsgGridDivisions: {
      int32_t pair[2];
      if (!set) {
        pair[0] = divisions.x;
        pair[1] = divisions.y;
        std::memcpy(word, pair, sizeof pair);
        break;
      }
      std::memcpy(pair, word, sizeof pair);
      divisions = {ClampGridCount(pair[0]), ClampGridCount(pair[1])};
      OnChanged();
      break;
    }
    default:
      break;
  }
  return 0;
}

void CanvasGridSettings::OnChanged() {
  if (canvas) {
    if (canvas->GetCanvasKind() == 0) {
      IRect whole{0, 0, canvas->GetCanvasWidth(), canvas->GetCanvasHeight()};
      // A reference view that fails to redraw keeps its old picture; the grid has changed anyway.
      (void)GetCanvasReferenceNotices()->NotifyCanvasDirty(canvas->GetGridCanvas(), whole, 1);
    }
    if (visible) canvas->RepaintView();
    canvas->UpdateView();
  } else if (reference) {
    reference->RedrawGridPicture();
  }
}

void SnapPointToGrid(const CanvasGridSettings& grid, FPoint* point) {
  if (!grid.snap || !point) return;
  GridGeometry g = GridGeometryOf(grid, GridCanvasSize(grid));
  auto snapAxis = [](double p, double o, double c) {
    return static_cast<float>(o + std::round(std::round((p - o) / c) * c));
  };
  if (g.cell.x > 0.0) point->x = snapAxis(point->x, g.origin.x, g.cell.x);
  if (g.cell.y > 0.0) point->y = snapAxis(point->y, g.origin.y, g.cell.y);
}
