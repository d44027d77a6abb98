#pragma once
#include <cstdint>

#include "framework/core/gCStatus.h"

class CRTFParser;
class CRichText;
class gCStream;

// Writes characters first .. last of the document as RTF into the stream, through the parser's
// output buffer, and ends with a NUL byte. The header names code page 1252 and every byte is
// ASCII or escaped, so the reader gets back the same characters. last is held to the last
// character; an empty text or first > last writes nothing. kStatusOk, or the first failing status.
gCStatus WriteRichTextAsRtf(CRTFParser* parser, gCStream* stream, const CRichText* doc,
                            int32_t first, int32_t last);
