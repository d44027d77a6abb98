#pragma once
#include <cstdint>

#include "framework/core/gCBaseObject.h"
#include "framework/core/gCStatus.h"
#include "framework/core/gCString.h"

class CImageBase;
class gCFont;
struct FT_FaceRec_;
namespace textrender {
class GlyphRenderMemo;
}

// Measures, breaks and draws single-style text with FreeType into 8-bit masks and 32-bit ARGB
// images. A plain value: owners write the settings directly, and every operation resolves the
// face by name again, so a changed setting counts from the next call. Geometry is 26.6 fixed
// point; sizes are pixels, or points at 72 dots per inch (a point is a pixel). One glyph per
// UTF-16 unit: callers index position arrays by unit.
//
// Measured widths are whole pixels plus one ((w + 96) >> 6), so a text measured at exactly
// 10 pixels reports 11. Main thread only: glyph caches are shared by every renderer of a face.
class CTextRenderer : public gCBaseObject {
 public:
  enum Justification : uint32_t { kLeft = 0, kRight = 1, kCentre = 2, kFull = 3 };

  CTextRenderer();
  virtual ~CTextRenderer() = default;
  CTextRenderer(const CTextRenderer& other) = delete;
  // Copies the face, sizes, colour, justification, styles, wrap, scales and offsets; line
  // spacing, the fractional flags, line height, light colour and letter spacing stay.
  CTextRenderer& operator=(const CTextRenderer& other);

  // An empty name empties the face name. Nothing is loaded until the next operation.
  void SetFontName(const gCString& name);

  // Block drawing: clears the image (fit 0 or empty text) or refits it to the text, then
  // draws every line. kStatusOk, or the first failing status of the face, the resize or a line.
  virtual gCStatus DrawTextBlock(const gCString& text, CImageBase* image, uint32_t fit);
  // The same lines into the image as it is.
  virtual gCStatus DrawTextInto(const gCString& text, CImageBase* image);
  // One line at a position, blended onto the image; nothing with word wrap set.
  virtual gCStatus DrawString(const gCString& text, CImageBase* image, const float position[2],
                              int32_t justifyWidth);
  // The left edge of every unit and the end of the last: `positions` needs one entry more than
  // the text has units.
  virtual gCStatus GetPositions(const gCString& text, int32_t* positions, int32_t justifyWidth);
  // Width of the widest line; 0 when the face cannot be loaded.
  virtual int32_t Measure(const gCString& text);
  // Height of the text at a width; the face load's status in place of the height on failure.
  virtual int32_t GetHeight(const gCString& text, int32_t width);
  // How many units of a line start fit before width - 2, breaking after the last of the
  // characters " .,:;()_-+={[}]`~!@#$%^&*|\<>/?" when there is one. 0 on failure.
  virtual int32_t FindWordBreak(const gCString& text, int32_t width);

  // The same on a face already loaded, with NUL-ended text.
  virtual int32_t MeasureHeight(FT_FaceRec_* face, const char16_t* text, int32_t width);
  // `max` > 0 counts only the first max units.
  virtual int32_t MeasureText(FT_FaceRec_* face, const char16_t* text, int32_t max);
  virtual gCStatus GetCharPositions(FT_FaceRec_* face, const char16_t* text, int32_t* positions,
                                    int32_t justifyWidth);
  // At most `count` units (0 or less: all) as one line whose top is y. Blend 0 keeps the
  // larger coverage (masks, text images made from nothing); blend 1 blends the colour onto the
  // pixels. kStatusNoMemory when the image cannot be locked; images other than 8 and 32 bits get
  // nothing.
  virtual gCStatus DrawText(FT_FaceRec_* face, const char16_t* text, CImageBase* image, float x,
                            float y, int64_t count, uint32_t blend, int32_t justifyWidth);
  // Finds and sizes the face by name (+ " Bold", + " Italic"), computes the line height and
  // selects a character map. kStatusOk, or the font lookup's or sizing's status.
  virtual gCStatus LoadFace(FT_FaceRec_** face);

  gCString faceName;
  gCFont* font = nullptr;  // the font pool's, never freed here
  uint32_t pixelSize = 0;  // 0: use pointSize
  float pointSize = 16.0f;
  float widthScale = 1.0f;
  float advanceScale = 1.0f;
  float lineSpacing = 1.0f;
  uint32_t bold = 0;
  uint32_t italic = 0;
  uint32_t underline = 0;
  uint32_t wordWrap = 0;
  uint32_t fractionalAdvances = 0;
  uint32_t fractionalVertical = 0;
  uint32_t colour = 0xFF000000u;
  uint32_t justification = kLeft;
  float lineHeight = 0.0f;
  uint32_t lightColour = 0;
  int32_t letterSpacing = 0;
  float xOffset = 0.0f;
  float yOffset = 0.0f;

 private:
  // The operations on units [text, text + length) rather than NUL-ended text.
  int32_t MeasureUnits(FT_FaceRec_* face, const char16_t* text, int64_t length);
  gCStatus PositionUnits(FT_FaceRec_* face, const char16_t* text, int64_t length,
                         int32_t* positions, int32_t justifyWidth);
  int32_t BreakUnits(FT_FaceRec_* face, const char16_t* text, int32_t width);
  int32_t CountWrappedLines(FT_FaceRec_* face, const char16_t* text, int32_t width);
  // The extra pixels each blank of the text gets under full justification; 0 without blanks.
  float FullJustifyShare(FT_FaceRec_* face, const char16_t* text, int64_t length,
                         int32_t justifyWidth);
  // The word-wrapped lines of DrawTextBlock and DrawTextInto; `centreOthers` makes every
  // justification but left and right centre (DrawTextInto), else full justification stretches
  // all but the last line of a paragraph.
  gCStatus DrawWrapped(FT_FaceRec_* face, const char16_t* text, CImageBase* image,
                       bool centreOthers);

  // The advances of the operation under way, for faces without the glyph cache; null between
  // operations.
  int32_t* advanceMemo_ = nullptr;
  // The renderings of the block operation under way, for the same faces; null between them.
  textrender::GlyphRenderMemo* renderMemo_ = nullptr;
};
