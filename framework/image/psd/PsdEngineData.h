#pragma once
#include <cstdint>

#include "framework/core/gCArray.h"
#include "framework/core/gCStatus.h"
#include "framework/core/gCString.h"
#include "framework/richtext/CRichText.h"

class gCStream;
struct PsdTextLayerData;

// Limits on outside engine data: the deepest nesting of dictionaries and the longest token in
// code units (a whole document's text is one token). Beyond them the parse fails with
// kStatusInvalidFile.
inline constexpr int32_t kEngineDataMaxDepth = 256;
inline constexpr int64_t kEngineDataMaxToken = 1 << 20;

// The parse context of text-layer engine data: a text of nested dictionaries read through a
// window of 1024 bytes, with a stack of parser states and the style, paragraph and font
// record being built.
struct EngineDataParser {
  enum class Mode : uint8_t { k8Bit, kBigEndian, kLittleEndian };

  uint8_t window[1024];
  int32_t position = 0;
  int32_t fill = 0;
  gCArray<uint32_t> stack;
  uint32_t state = 0;
  RichTextStyle style;
  RichTextParagraph paragraph;
  RichTextFontEntry font;

  // Where the window's first byte lies in the stream, and where the data ends.
  uint64_t windowStart = 0;
  uint64_t end = 0;
  Mode mode = Mode::k8Bit;
  bool pendingReturn = false;
};

// Rebuilds the text's rich text from `length` bytes of engine data at the stream's position
// (below 1: to the end of the stream). kStatusBadParameter for ">>" without an open dictionary,
// kStatusInvalidFile beyond the limits; stream failures as they come.
gCStatus ParseEngineData(EngineDataParser* parser, gCStream* stream, PsdTextLayerData* text,
                         int64_t length);
