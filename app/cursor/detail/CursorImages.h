#pragma once
#include <cstdint>

// The program's three image cursors, by the foreign cursor kind that names them: 6 the
// circular arrow (image 144, hotspot 16, 15), 5 the magnifier with a plus (146; 20, 11), -1 the
// crosshair with an open centre (147; 15, 15). False for another kind or a missing picture.
bool ShowImageCursor(int32_t kind);

struct ImageCursorSpec {
  uint32_t imageId = 0;
  int32_t hotX = 0;
  int32_t hotY = 0;
};
// The picture and hotspot of a kind; imageId 0 for a kind without one.
ImageCursorSpec ImageCursorFor(int32_t kind);
