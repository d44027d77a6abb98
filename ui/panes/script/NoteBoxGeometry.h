#pragma once
#include <cstdint>

#include "framework/core/PointRect.h"

// The arithmetic of note boxes and the highlight editor, apart from their widgets: where a
// tail handle may stand, which tail picture a side and place take, how wide a note may be and
// where the button rows go. Pixels in the note's frame (or the overlay) unless said.
namespace notebox {

enum TailSide : uint32_t { kTop = 0, kLeft = 1, kBottom = 2, kRight = 3 };

// Button-row corners, as the row's user data keeps them.
enum RowCorner : uint32_t { kTopLeft = 2, kTopRight = 3, kBottomLeft = 6, kBottomRight = 7 };

inline constexpr int32_t kMinNoteWidth = 210;
inline constexpr int32_t kMaxNoteWidth = 700;
inline constexpr int32_t kMaxTextHeight = 500;
// Below this a note is too low for a tail on its left or right edge.
inline constexpr int32_t kMinSideTailHeight = 130;
// The corner squares and the margin a tail handle keeps.
inline constexpr int32_t kTailMargin = 50;
// The pane height over the text: a plain note, and a waiting note with its label.
inline constexpr int32_t kPlainRoom = 110;
inline constexpr int32_t kWaitingRoom = 132;
// A frame narrower than this keeps its buttons on the other edge from the tail.
inline constexpr int32_t kNarrowFrame = 330;

// Where a handle wanted at `wanted` (its top-left) may go on a frame of `size`: false when the
// place is refused (a corner square, the inside of the bubble, a side edge of a low note);
// otherwise the side and the snapped top-left.
bool SnapTailHandle(IPoint wanted, IPoint size, uint32_t* side, IPoint* snapped);

// The tail picture (0 to 7) for a handle whose centre is `centre` on `side`.
uint32_t TailFrameForHandle(uint32_t side, IPoint centre, IPoint size);
// The tail picture for a recorded side and place along it.
uint32_t TailFrameForPosition(uint32_t side, float position);
// Where the editor puts the tail picture (top-left) for a handle rectangle.
IPoint TailImagePlace(uint32_t frame, const IRect& handle, IPoint size);

// The place along its edge a handle's centre marks, 0 to 1.
float TailPosition(uint32_t side, IPoint centre, IPoint size);

int32_t ClampNoteWidth(int32_t width);
// Lines times the line height, at least one line, at most kMaxTextHeight.
int32_t NoteTextHeight(int32_t lines, int32_t lineHeight);
// The editor's pane height over a text height.
int32_t EditorHeight(int32_t textHeight, bool waiting);

// The corner the button row moves to after a tail drag, or `corner` when it stays: only a
// tail on the row's own edge moves it, to the other edge of a narrow frame, else off the
// corner the tail picture points into.
uint32_t NextRowCorner(uint32_t tailSide, uint32_t corner, uint32_t tailFrame, int32_t width);
// The row's top-left in a corner.
IPoint RowCornerPlace(uint32_t corner, IPoint frame, IPoint row);

// ---- the highlight editor ----
// Whether a centre handle at `topLeft` keeps its centre inside the overlay.
bool CentreHandleInside(IPoint topLeft, IPoint handle, IPoint overlay);
// Canvas units between two handle centres at a zoom.
float RadiusBetween(FPoint a, FPoint b, float zoom);
inline constexpr float kMinHighlightRadius = 50.0f;
// The button row's top on side 0 (above the circle) or 1 (below), and the side adjusted so
// the row stays inside the overlay's height.
int32_t RowTopForSide(uint32_t side, int32_t centreY, int32_t radius, int32_t rowHeight);
uint32_t AdjustRowSide(uint32_t side, int32_t centreY, int32_t radius, int32_t rowHeight,
                       int32_t overlayHeight);

}  // namespace notebox
