#pragma once
#include <cstdint>

#include "framework/core/gCStatus.h"

template <typename T>
class gCArray;
struct IPoint;
struct FPoint;
struct FRect;

// An owned, zero-terminated 8-bit text (Windows-1252 or UTF-8), allocated through the hooks.
// Returned by value so no caller ever reads a buffer that a later conversion overwrote.
class gCByteString {
 public:
  gCByteString() = default;
  gCByteString(gCByteString&& other) noexcept;
  gCByteString& operator=(gCByteString&& other) noexcept;
  gCByteString(const gCByteString&) = delete;
  gCByteString& operator=(const gCByteString&) = delete;
  ~gCByteString();

  // Never null: "" when empty or when the allocation failed.
  const char* CStr() const { return data_ ? data_ : ""; }
  // Bytes before the terminating zero.
  uint64_t Size() const { return size_; }
  // True when the text could not be allocated (CStr() is then "").
  bool Failed() const { return failed_; }

  // Takes ownership of a hook-allocated buffer holding `size` bytes and a zero after them.
  static gCByteString Adopt(char* data, uint64_t size);
  static gCByteString Failure();

 private:
  char* data_ = nullptr;
  uint64_t size_ = 0;
  bool failed_ = false;
};

// The framework's UTF-16 string. Capacity and length are in code units; the buffer grows in
// steps of 16 and never shrinks, so appends reallocate only when a step is crossed.
class gCString {
 public:
  gCString() = default;
  gCString(const gCString& other);
  gCString(gCString&& other) noexcept;
  explicit gCString(const char16_t* text);
  ~gCString() { Free(); }

  // Assignment keeps the target's buffer when it is large enough; on exhaustion the target is
  // left as it was (use Assign for the status).
  gCString& operator=(const gCString& other);
  gCString& operator=(gCString&& other) noexcept;
  gCString& operator=(const char16_t* text);

  gCStatus Assign(const gCString& other);
  gCStatus Assign(const char16_t* text);
  // `count` code units of `text`; -1 means zero-terminated.
  gCStatus AssignN(const char16_t* text, int64_t count);
  gCString Copy() const { return gCString(*this); }

  // 8-bit text in Windows-1252; `count` -1 means zero-terminated. kStatusOk or
  // kStatusNoMemory.
  gCStatus AssignAnsi(const char* text);
  gCStatus AssignAnsiN(const char* text, int64_t count);
  // The text in Windows-1252; characters outside it become '?'.
  gCByteString ToAnsi() const;

  // UTF-8 for the OS boundary. Bytes that are not valid UTF-8 decode to U+DC80 + byte and encode
  // back to the same byte, so any file name survives a round trip. kStatusOk or kStatusNoMemory.
  gCStatus AssignUtf8(const char* text, int64_t count = -1);
  gCByteString ToUtf8() const;
  // ToUtf8 of a text that names a file or folder. A text holding a NUL fails as well: the system
  // would read the name only up to it, and so act on another file.
  gCByteString ToFileName() const;
  bool HasNul() const;

  // Access. Text() is never null ("" without a buffer).
  const char16_t* Text() const { return buffer_ ? buffer_ : u""; }
  char16_t* Buffer() { return buffer_; }
  int64_t GetLength() const { return length_; }
  int64_t GetCapacity() const { return capacity_; }
  bool IsEmpty() const { return length_ == 0; }
  bool HasBuffer() const { return buffer_ != nullptr; }
  // The code unit at index, or 0 outside the text.
  char16_t CharAt(int64_t index) const;

  // Makes room for `count` code units and the zero by the growth rule; contents kept. kStatusOk
  // or kStatusNoMemory.
  gCStatus Reserve(int64_t count);
  // Sets the length (clamped into 0 .. capacity - 1) and writes the zero after it.
  void SetLength(int64_t count);

  // Code-unit comparison: negative, 0 or positive as this text sorts before, with or after.
  int32_t Compare(const gCString& other) const;
  int32_t Compare(const char16_t* text) const;
  bool operator==(const gCString& other) const { return Compare(other) == 0; }
  bool operator==(const char16_t* text) const { return Compare(text) == 0; }

  // New strings; this one is unchanged.
  gCString Concat(const gCString& other) const;
  static gCString ConcatText(const char16_t* text, const gCString& string);
  gCString Left(int64_t count) const;
  gCString Right(int64_t count) const;
  gCString Mid(int64_t start, int64_t count) const;
  gCString MidToEnd(int64_t start) const;
  gCString Substring(int64_t first, int64_t last) const;
  gCString TrimSetCopy(const gCString& set) const;
  gCString TrimLeftSetCopy(const gCString& set) const;

  // Queries.
  int64_t FindOneOf(const gCString& set) const;
  int64_t FindFrom(int64_t start, const gCString& set) const;
  int32_t ToInt() const;
  bool IsNumber() const;
  bool IsReal() const;

  // In-place changes.
  gCStatus Insert(const gCString& other, int64_t index);
  gCStatus InsertChar(char16_t unit, int64_t index);
  void Delete(int64_t index, int64_t count);
  gCStatus ReplaceAt(int64_t index, int64_t count, const gCString& other);
  int64_t Replace(const gCString& search, const gCString& replacement);
  // 0 split, 1 this string is empty, 2 no separator found.
  int32_t SplitAtFirst(gCString& head, gCString& tail, const gCString& separator,
                       uint32_t dropLast) const;
  void ReplaceChar(char16_t from, char16_t to);
  void RemoveChars(const gCString& set);
  void CutAtBlank();
  void TrimSet(const gCString& set);
  void TrimLeftSet(const gCString& set);
  void TrimRightSet(const gCString& set);
  void TrimChar(char16_t unit);
  void TrimLeftChar(char16_t unit);
  void MakeLower();
  void MakeUpper();
  // Append the fields to `out` and return its count.
  int32_t Tokenize(gCArray<gCString>& out, const gCString& separators) const;
  int32_t Split(gCArray<gCString>& out, char16_t separator) const;
  // "%.<decimals>f", or "%g" for decimals 0xFFFFFFFF; always kStatusOk.
  gCStatus FromFloat(float value, uint32_t decimals);
  void Free();

  // Number texts, locale-free: they are stored in files and scripts.
  static gCString FromInt(int32_t value);
  static gCString FromUInt(uint32_t value);
  static gCString FromReal(float value);
  static gCString FromHex(uint32_t value);
  static gCString FromIPoint(const IPoint& point);
  static gCString FromFPoint(const FPoint& point);
  static gCString FromReal3(float a, float b, float c);
  static gCString FromFRect(const FRect& rect);
  gCString ConcatUInt(uint32_t value) const;
  gCString ConcatReal(float value) const;

 private:
  // Grows (never shrinks) so that `count` code units and the zero fit.
  bool Grow(int64_t count);
  // Replaces [index, index + removed) by `count` units of `units`; kStatusOk, or kStatusNoMemory
  // with the text unchanged.
  gCStatus Splice(int64_t index, int64_t removed, const char16_t* units, int64_t count);
  void Empty();
  bool InSet(char16_t unit) const;

  char16_t* buffer_ = nullptr;
  int64_t capacity_ = 0;
  int64_t length_ = 0;
};

// The Windows-1252 character of one byte (the bytes the code page leaves undefined give the C1
// control of the same value).
char16_t Windows1252ToUnit(uint8_t byte);

// Length-prefixed 8-bit strings in place; both return `buffer` (null for null).
// Texts longer than 255 bytes store 255 and keep the rest beyond the prefixed text.
char* CToPascalString(char* buffer);
char* PascalToCString(char* buffer);

// Hands a result string to a caller's string when a scope ends.
class DeferredStringAssign {
 public:
  DeferredStringAssign(gCString* target, uint32_t flag) : target_(target), flag_(flag) {}
  ~DeferredStringAssign() { Commit(); }
  DeferredStringAssign(const DeferredStringAssign&) = delete;
  DeferredStringAssign& operator=(const DeferredStringAssign&) = delete;

  gCString& Held() { return held_; }
  void SetFlag(uint32_t flag) { flag_ = flag; }
  // Copies the held text into the target once; later commits do nothing.
  void Commit();

 private:
  gCString held_;
  gCString* target_;
  uint32_t flag_;
};
