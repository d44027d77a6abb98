#pragma once
#include <cstdint>

#include "framework/core/PointRect.h"
#include "framework/core/gCArray.h"
#include "framework/core/gCBaseObject.h"
#include "framework/core/gCStatus.h"
#include "framework/richtext/CRichText.h"

class CImNav;
class CImage;
class CImageBase;
class gCFont;
namespace richtext {
class RichTextFaces;
class SizedFace;
struct PixelSurface;
}  // namespace richtext

// Device geometry of the layout: 96 dots per inch, so 15 twips (1/1440 inch) a pixel. Lengths
// inside the layout are twips, y growing downwards; what callers see is pixels. Both
// conversions round half away from zero and saturate.
inline constexpr int32_t kTwipsPerPixel = 15;
int32_t PixelsToTwips(double pixels);
int32_t TwipsToPixels(double twips);

// A run's font as the layout uses it: the file's face, the em in whole device pixels and how
// it is rasterised. The face belongs to the renderer that made it.
struct RichTextRunFont {
  gCFont* font = nullptr;
  int32_t em = 0;
  int32_t heightTwips = 0;  // the logical character height asked for
  uint32_t quality = 4;     // 4 normal hinting, 5 light; both greyscale
  bool embolden = false;
  bool oblique = false;
  bool underline = false;
};

// Twips.
struct RichTextExtent {
  float width = 0.0f;
  float height = 0.0f;
};
struct RichTextLineMetrics {
  float width = 0.0f;
  float height = 0.0f;
  float ascent = 0.0f;
};

// The run and paragraph record in force, carried from segment to segment and from line to
// line so the records are walked forward, never searched. Start a walk with the defaults (the
// first run and record); a document without runs or records uses the default style and
// paragraph (null pointers).
struct RichTextWalk {
  const RichTextParagraph* paragraph = nullptr;
  const RichTextStyle* run = nullptr;
  int32_t paragraphIndex = 0;
  int32_t runIndex = 0;
};

// Measures, breaks and draws a rich-text document with FreeType faces that fontconfig matches
// for its runs. Text is broken into segments (one run, one paragraph record, no line break
// inside); lines into as many characters as fit, breaking after a blank, a control character
// or punctuation. Drawing puts each segment's glyphs black on white into a scratch image and
// blends the coverage found there into the target in the run's colour. Main thread only.
class CRichTextRenderer : public gCBaseObject {
 public:
  CRichTextRenderer();
  virtual ~CRichTextRenderer();
  CRichTextRenderer(const CRichTextRenderer&) = delete;
  CRichTextRenderer& operator=(const CRichTextRenderer&) = delete;

  // The font of a run (null: the default style): the font-table entry's face ("Calibri" for
  // none or an empty one), bold and italic, the entry's family as the generic fallback; the
  // em is the size in whole pixels; sizes up to 16 consult the face's 'gasp' table for the
  // hinting. kStatusOk, or the font source's status, or kStatusCreateFailed when the matched
  // file cannot be opened.
  gCStatus CreateRunFont(const RichTextStyle* run, const CRichText& doc, RichTextRunFont* font);

  // How many of `count` characters from start fit in `available` twips, and where the line
  // breaks (break index: -1 on entry). A trailing CR or LF is not measured; a stretch starting
  // with one ends the line there. The extent is that of the characters kept.
  RichTextExtent FitRun(const RichTextRunFont& font, float available, const CRichText& doc,
                        int32_t start, int32_t* count, int32_t* breakIndex, bool* lineEnded);

  // The last character of the segment starting at `position`, no further than `bound`; the
  // walk moves to the run and record in force at the position.
  static int32_t NextSegmentEnd(const CRichText& doc, int32_t position, int32_t bound,
                                RichTextWalk* walk);

  // One line from start within maxWidth pixels, the walk standing where the line starts (it
  // is not moved: drawing the line moves it). *lineEnd comes in as the last character allowed
  // and goes out as the line's last character when the line broke; a line takes at least one
  // character, even one that does not fit. The width carries a quarter of the line height more
  // than its characters. A start past the text measures 0.
  gCStatus MeasureLine(int32_t maxWidth, const CRichText& doc, int32_t start, int32_t* lineEnd,
                       const RichTextWalk& walk, RichTextLineMetrics* metrics);

  // The whole text's size in pixels wrapped at maxWidth: the widest line + 1 by the sum of the
  // line heights. A text ending with a line break has one more (empty) line.
  gCStatus MeasureText(const CRichText& doc, int32_t maxWidth, IPoint* size);

  // The left edge of each character of the line from lineStart, in pixels with the left offset
  // added and moved for centred or right-aligned paragraphs. `positions` is sized by the
  // caller: one entry per character of a line ending with a break (the last then marks the
  // visible end), one more for the text's last line. Equal positions are spread evenly.
  gCStatus GetCaretPositions(const CRichText& doc, int32_t lineStart, gCArray<int32_t>* positions,
                             int32_t leftOffset, int32_t available, int32_t* lineHeight,
                             RichTextWalk* walk);

  // Every line, left-aligned from the image's top left and wrapped at its width. The secondary
  // image, when it has the target's size, is cleared and receives the runs' custom colours.
  // Runs below one pixel and segments of implausible size are passed over. Always 0.
  virtual gCStatus DrawDocument(const CRichText& doc, CImageBase* target, CImageBase* secondary);
  // Characters first to last as one line whose x = 0 is the target's origin and whose baseline
  // lies baselineY twips below it.
  virtual gCStatus DrawLine(const CRichText& doc, CImageBase* target, int32_t first, int32_t last,
                            RichTextWalk* walk, float baselineY, CImageBase* secondary);
  // The same into a navigator's rectangle: x = 0 is its left edge, the baseline is measured
  // from its top, and the secondary image (of the navigator's image size) receives the same
  // rectangle.
  virtual gCStatus DrawLine(const CRichText& doc, CImNav* target, int32_t first, int32_t last,
                            RichTextWalk* walk, float baselineY, CImageBase* secondary);

  // Blends a black-on-white scratch into the target as coverage of `colour` (and into the
  // secondary image as coverage of `secondaryColour`): `rect` places the scratch in target
  // pixels and is clipped to the target.
  static void CompositeCoverage(const IRect& rect, CImageBase* scratch, CImageBase* target,
                                CImageBase* secondary, uint32_t colour, uint32_t secondaryColour);

  // How many font files the renderer holds open.
  int32_t OpenFontFileCount() const;

 private:
  richtext::SizedFace* Select(const RichTextRunFont& font);
  gCStatus DrawLineOn(const CRichText& doc, const richtext::PixelSurface& target,
                      const IPoint& origin, const richtext::PixelSurface* secondary, int32_t first,
                      int32_t last, RichTextWalk* walk, float baselineY);
  // Draws `count` units from `start` of one run at x twips into a white scratch of `height`
  // rows whose top left (before x) is the target pixel `at` and whose baseline lies `baseline`
  // rows below its top, then blends it into the target. False when the segment is implausibly
  // small or large and must not move the pen; a scratch that cannot be made skips the segment
  // alone.
  bool DrawSegment(const CRichText& doc, const RichTextStyle& run, const RichTextRunFont& font,
                   int32_t start, int32_t count, const RichTextExtent& extent, double x,
                   const IPoint& at, int32_t height, int32_t baseline, bool kerning,
                   const richtext::PixelSurface& target, const richtext::PixelSurface* secondary);

  richtext::RichTextFaces* faces_;
  // Kept white between segments, so a segment costs no allocation and no clearing.
  CImage* scratch_;
};
