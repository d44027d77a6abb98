#pragma once
#include <cstdint>
#include <vector>

#include "framework/core/gCStatus.h"
#include "framework/core/gCString.h"

// One line of the news text as the server marked it up: what the pane shows and what a click
// on it does. Only the text after the markup is ever shown.
struct NewsLine {
  gCString text;
  gCString link;
  gCString command;
  uint32_t textColour = 0xFF000000u;
  uint32_t backColour = 0xFFFFFFFFu;
  bool badge = false;
};

// "RGB-r,g,b" (the alpha byte kept) or "GREY-v" / "GRAY-v" (opaque), any case; each number's low
// 8 bits. kStatusBadParameter (6), the colour unchanged, for anything else.
gCStatus ParseNewsColour(const gCString& text, uint32_t& colour);

// The lines of a news text, split at "_", in order, skipping those without a text: at most
// news_ids::kMostLines, each text cut to news_ids::kMostLineText units.
std::vector<NewsLine> ParseNewsLines(const gCString& news);

// Whether a link may be handed to the desktop opener: a web address, by its scheme in any case,
// with no blank or control character in it.
bool IsWebAddress(const gCString& link);
