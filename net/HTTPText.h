#pragma once
#include <cstdint>

#include "framework/core/CMemBlockT.h"
#include "framework/core/gCStatus.h"
#include "framework/core/gCString.h"

// Small text helpers the two halves of the HTTP session share.
namespace httptext {

// False when the text holds a control character, which would break the request's lines.
bool IsRequestSafe(const gCString& text);
// The text as Windows-1252 bytes in `out` (sized to them); 6 when a character has no byte
// there, 5 when memory runs out.
gCStatus EncodeExact(const gCString& text, CMemBlockT<unsigned char>& out);
// Index of the first CR LF at or after `from`, or -1.
int64_t FindCrLf(const gCString& text, int64_t from);
// Cuts at the first `separator`: false (head the whole text, tail empty) when there is none.
bool SplitAt(const gCString& text, char16_t separator, gCString& head, gCString& tail);
// Index of the first `count` bytes `pattern` in data[from, end), or -1.
int64_t FindBytes(const unsigned char* data, uint64_t from, uint64_t end, const char* pattern,
                  uint64_t count);
// Up to eight hexadecimal digits after an optional "0x"; 0 when there are none.
uint32_t ParseHex8(const gCString& text);

}  // namespace httptext
