/*
 * Keeps a growable UTF-16 text in one heap buffer with its length and its capacity, the capacity
 * counting the closing zero unit. Either there is no buffer and both counts are 0, or the length
 * stays below the capacity and a zero follows the text. Growth happens in Grow alone, reached
 * mainly through AssignN, which replaces the whole text, and Splice, which swaps a range inside
 * it. Trimming, case changes and character removal work in place and cannot fail. Byte strings are
 * also converted between zero-ended and length-prefixed form, and an assignment can be held back
 * until it is committed.
 */
#include "framework/core/gCString.h"

#include <cstring>
#include <utility>

#include "framework/core/AllocHooks.h"

namespace {
// Keeps 2 x capacity bytes and index arithmetic far from overflow in both builds.
constexpr int64_t kStringMaxLength = INT64_C(1) << 60;

int64_t Clamp(int64_t v, int64_t lo, int64_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Null counts as an empty text, so callers can pass it on unchecked.
int64_t WideLength(const char16_t* text) {
  int64_t n = 0;
  if (text)
    while (text[n]) ++n;
  return n;
}

// The ranges may overlap, because trimming and splicing shift text within one buffer. A count of 0
// or less touches neither pointer, so both may then be null.
void CopyUnits(char16_t* to, const char16_t* from, int64_t count) {
  if (count > 0) std::memmove(to, from, static_cast<size_t>(count) * sizeof(char16_t));
}
}  // namespace

gCString::gCString(const gCString& other) {
  (void)AssignN(other.buffer_, other.length_);
}  // constructors have no status: the text is empty

// The buffer changes owner; clearing the source keeps two strings from freeing the same memory.
// The source stays usable as an empty string.
gCString::gCString(gCString&& other) noexcept
    : buffer_(other.buffer_), capacity_(other.capacity_), length_(other.length_) {
  other.buffer_ = nullptr;
  other.capacity_ = 0;
  other.length_ = 0;
}

gCString::gCString(const char16_t* text) {
  (void)AssignN(text, -1);
}  // constructors have no status: the text is empty

gCString& gCString::operator=(const gCString& other) {
  if (this != &other) (void)Assign(other);  // operators have no status: the text keeps its value
  return *this;
}

gCString& gCString::operator=(gCString&& other) noexcept {
  // Without this test a self-move would free the text it is about to take over.
  if (this != &other) {
    Free();
    buffer_ = other.buffer_;
    capacity_ = other.capacity_;
    length_ = other.length_;
    other.buffer_ = nullptr;
    other.capacity_ = 0;
    other.length_ = 0;
  }
  return *this;
}

gCString& gCString::operator=(const char16_t* text) {
  (void)AssignN(text, -1);  // operators have no status: the text keeps its value
  return *this;
}

gCStatus gCString::Assign(const gCString& other) {
  if (this == &other) return 0;
  return AssignN(other.buffer_, other.length_);
}

gCStatus gCString::Assign(const char16_t* text) { return AssignN(text, -1); }

// A negative count means a text that ends at its zero unit. Null or empty input empties the string
// but keeps the buffer for later use.
gCStatus gCString::AssignN(const char16_t* text, int64_t count) {
  if (count < 0) count = WideLength(text);
  if (!text || count == 0) {
    Empty();
    return 0;
  }
  // A text inside our own buffer needs no growth; it cannot reach past the buffer's end.
  bool inside = buffer_ && text >= buffer_ && text < buffer_ + capacity_;
  if (inside && count > buffer_ + capacity_ - 1 - text) count = buffer_ + capacity_ - 1 - text;
  // Growing may move the buffer and leave an inside `text` dangling, so that case skips it. On
  // failure nothing has been changed yet and the old text stands.
  if (!inside && !Grow(count)) return 5;
  CopyUnits(buffer_, text, count);
  length_ = count;
  buffer_[length_] = 0;
  return 0;
}

// An index outside the text gives 0, so a scan can run up to the length without a check of its
// own.
char16_t gCString::CharAt(int64_t index) const {
  return (buffer_ && index >= 0 && index < length_) ? buffer_[index] : 0;
}

gCStatus gCString::Reserve(int64_t count) { return Grow(count < 0 ? 0 : count) ? 0 : 5; }

// Never allocates: the count is cut to what the buffer can hold beside its zero. After Reserve(20)
// the capacity is 32, so SetLength(40) gives 31. Units past the old length are taken as they lie
// in the buffer.
void gCString::SetLength(int64_t count) {
  if (!buffer_) return;
  length_ = Clamp(count, 0, capacity_ - 1);
  buffer_[length_] = 0;
}

bool gCString::Grow(int64_t count) {
  if (count < 0 || count > kStringMaxLength) return false;
  if (count + 1 <= capacity_) return true;
  // Rounds to a multiple of 16 with room for the zero: a count of 14 gives 16, a count of 15 gives
  // 32.
  int64_t capacity = (count + 1 + 16) & ~INT64_C(15);
  auto* grown = static_cast<char16_t*>(
      gCRealloc(buffer_, static_cast<uint64_t>(capacity) * sizeof(char16_t)));
  if (!grown) return false;
  // A new buffer holds no text yet; the zero makes it a valid empty string even if the caller only
  // reserves.
  if (!buffer_) grown[0] = 0;
  buffer_ = grown;
  capacity_ = capacity;
  return true;
}

void gCString::Empty() {
  length_ = 0;
  if (buffer_) buffer_[0] = 0;
}

void gCString::Free() {
  if (!buffer_) return;
  gCFree(buffer_);
  buffer_ = nullptr;
  capacity_ = 0;
  length_ = 0;
}

bool gCString::InSet(char16_t unit) const {
  for (int64_t i = 0; i < length_; ++i)
    if (buffer_[i] == unit) return true;
  return false;
}

// Orders by unit value, not by language rules. When one text begins with the other, the shorter
// comes first: "ab" against "abc" gives -1.
int32_t gCString::Compare(const gCString& other) const {
  int64_t n = length_ < other.length_ ? length_ : other.length_;
  for (int64_t i = 0; i < n; ++i)
    if (buffer_[i] != other.buffer_[i]) return buffer_[i] < other.buffer_[i] ? -1 : 1;
  return length_ == other.length_ ? 0 : (length_ < other.length_ ? -1 : 1);
}

int32_t gCString::Compare(const char16_t* text) const {
  if (!text) text = u"";
  int64_t i = 0;
  for (; i < length_ && text[i]; ++i)
    if (buffer_[i] != text[i]) return buffer_[i] < text[i] ? -1 : 1;
  if (i == length_) return text[i] ? -1 : 0;
  return 1;
}

// Replaces `removed` units at `index` with `count` new ones. Callers must pass a range that lies
// inside the text, since nothing is clamped here. With "abcdef", index 1, 2 removed and "XYZ" put
// in, the length becomes 7, "def" moves from 3 to 4 and the result is "aXYZdef".
gCStatus gCString::Splice(int64_t index, int64_t removed, const char16_t* units, int64_t count) {
  int64_t newLength = length_ - removed + count;
  if (!buffer_ && newLength == 0) return 0;
  // Units taken from our own buffer would move under the reallocation: copy them first.
  char16_t* own = nullptr;
  if (count > 0 && buffer_ && units >= buffer_ && units < buffer_ + capacity_) {
    own = static_cast<char16_t*>(gCAlloc(static_cast<uint64_t>(count) * sizeof(char16_t)));
    if (!own) return 5;
    CopyUnits(own, units, count);
    units = own;
  }
  if (!Grow(newLength)) {
    gCFree(own);
    return 5;
  }
  // The tail has to move before the new units are written, or a longer insert would overwrite it.
  // Its size comes from the old length, so `length_` is updated only afterwards.
  CopyUnits(buffer_ + index + count, buffer_ + index + removed, length_ - index - removed);
  CopyUnits(buffer_ + index, units, count);
  length_ = newLength;
  buffer_[length_] = 0;
  gCFree(own);
  return 0;
}

gCString gCString::Concat(const gCString& other) const {
  gCString result(*this);
  if (other.length_ > 0)
    (void)result.Splice(result.length_, 0, other.buffer_,
                        other.length_);  // operators have no status: the result keeps what it had
  return result;
}

gCString gCString::ConcatText(const char16_t* text, const gCString& string) {
  gCString result(text);
  if (string.length_ > 0) (void)result.Splice(result.length_, 0, string.buffer_, string.length_);
  return result;
}

gCString gCString::Left(int64_t count) const {
  gCString result;
  if (buffer_ && count > 0)
    (void)result.AssignN(
        buffer_, count < length_ ? count : length_);  // a part that cannot allocate is empty
  return result;
}

gCString gCString::Right(int64_t count) const {
  gCString result;
  if (buffer_ && count > 0) {
    int64_t n = count < length_ ? count : length_;
    (void)result.AssignN(buffer_ + length_ - n, n);
  }
  return result;
}

gCString gCString::Mid(int64_t start, int64_t count) const {
  gCString result;
  if (start < 0) start = 0;
  if (!buffer_ || count <= 0 || start >= length_) return result;
  // Comparing the remainder with `count` avoids adding `start + count`, which could overflow for a
  // very large count.
  int64_t n = length_ - start < count ? length_ - start : count;
  (void)result.AssignN(buffer_ + start, n);
  return result;
}

gCString gCString::MidToEnd(int64_t start) const {
  return Mid(start, length_ - (start < 0 ? 0 : start));
}

// Both ends are inclusive: 1 to 3 of "abcdef" gives "bcd". Ends outside the text are pulled in,
// and a range wholly outside gives an empty string.
gCString gCString::Substring(int64_t first, int64_t last) const {
  gCString result;
  if (!buffer_ || first > last) return result;
  int64_t from = first < 0 ? 0 : first;
  int64_t to = last < length_ - 1 ? last : length_ - 1;
  if (from <= to) (void)result.AssignN(buffer_ + from, to - from + 1);
  return result;
}

gCString gCString::TrimSetCopy(const gCString& set) const {
  gCString result(*this);
  result.TrimSet(set);
  return result;
}

gCString gCString::TrimLeftSetCopy(const gCString& set) const {
  gCString result(*this);
  result.TrimLeftSet(set);
  return result;
}

int64_t gCString::FindOneOf(const gCString& set) const { return FindFrom(0, set); }

// `set` is a collection of single units, not a sequence to match. An empty set finds nothing and
// gives -1.
int64_t gCString::FindFrom(int64_t start, const gCString& set) const {
  if (!buffer_ || !set.buffer_ || set.length_ == 0) return -1;
  for (int64_t i = start < 0 ? 0 : start; i < length_; ++i)
    if (set.InSet(buffer_[i])) return i;
  return -1;
}

gCStatus gCString::Insert(const gCString& other, int64_t index) {
  if (other.length_ == 0) return 0;
  return Splice(Clamp(index, 0, length_), 0, other.buffer_, other.length_);
}

gCStatus gCString::InsertChar(char16_t unit, int64_t index) {
  return Splice(Clamp(index, 0, length_), 0, &unit, 1);
}

// A negative index is moved to 0 without shortening the count, so Delete(-2, 3) removes the first
// three units.
void gCString::Delete(int64_t index, int64_t count) {
  if (!buffer_ || length_ == 0 || index > length_ || count <= 0) return;
  if (index < 0) index = 0;
  int64_t n = length_ - index < count ? length_ - index : count;
  (void)Splice(index, n, nullptr, 0);  // shrinking never allocates
}

gCStatus gCString::ReplaceAt(int64_t index, int64_t count, const gCString& other) {
  index = Clamp(index, 0, length_);
  // The limit depends on the clamped index, so this comes second: with length 5 and index 3, a
  // count of 10 becomes 2.
  count = Clamp(count, 0, length_ - index);
  return Splice(index, count, other.buffer_, other.length_);
}

// Returns the number of replacements; 0 also stands for running out of memory. Matches are taken
// left to right without overlap: "aa" to "b" in "aaa" gives "ba" and 1.
int64_t gCString::Replace(const gCString& search, const gCString& replacement) {
  if (!buffer_ || !search.buffer_ || search.length_ == 0) return 0;
  // The new text is built aside, so running out of memory leaves this string as it was.
  // Text inserted by a replacement is never searched again.
  gCString built;
  int64_t count = 0;
  int64_t copied = 0;
  const int64_t m = search.length_;
  for (int64_t i = 0; i + m <= length_;) {
    if (std::memcmp(buffer_ + i, search.buffer_, static_cast<size_t>(m) * 2) != 0) {
      ++i;
      continue;
    }
    // `copied` marks the end of the last match, so the untouched run before this match goes in
    // first, then the replacement.
    if (built.Splice(built.length_, 0, buffer_ + copied, i - copied) != 0 ||
        built.Splice(built.length_, 0, replacement.buffer_, replacement.length_) != 0)
      return 0;
    ++count;
    i += m;
    copied = i;
  }
  if (count == 0) return 0;
  if (built.Splice(built.length_, 0, buffer_ + copied, length_ - copied) != 0) return 0;
  // Keep our own buffer when it is large enough: a string never shrinks.
  if (Assign(built) != 0) *this = std::move(built);
  return count;
}

// Returns 0 after a split, 2 when no separator unit is found (all text in `head`, `tail` empty)
// and 1 for an empty string, which leaves both outputs alone.
int32_t gCString::SplitAtFirst(gCString& head, gCString& tail, const gCString& separator,
                               uint32_t dropLast) const {
  if (!buffer_ || length_ == 0) return 1;
  int64_t pos = FindOneOf(separator);
  if (pos < 0) {
    // Copied before `tail` is emptied, because either output may be this very string.
    gCString whole(*this);
    tail.Empty();
    head = std::move(whole);
    return 2;
  }
  int64_t from = pos + separator.length_;
  int64_t end = length_ - (dropLast ? 1 : 0);
  gCString t;
  if (from < end)
    (void)t.AssignN(buffer_ + from, end - from);  // a part that cannot allocate is empty
  // Both parts are complete before an output is assigned, so `head` or `tail` may be the string
  // being split.
  gCString h = Left(pos);
  tail = std::move(t);
  head = std::move(h);
  return 0;
}

void gCString::ReplaceChar(char16_t from, char16_t to) {
  for (int64_t i = 0; i < length_; ++i)
    if (buffer_[i] == from) buffer_[i] = to;
}

void gCString::RemoveChars(const gCString& set) {
  if (length_ <= 0) {
    Empty();
    return;
  }
  // `kept` never passes `i`, so a unit is read before its place can be overwritten.
  int64_t kept = 0;
  for (int64_t i = 0; i < length_; ++i)
    if (!set.InSet(buffer_[i])) buffer_[kept++] = buffer_[i];
  length_ = kept;
  buffer_[length_] = 0;
}

// A leading blank leaves the string empty; a text without blanks stays whole.
void gCString::CutAtBlank() {
  for (int64_t i = 0; i < length_; ++i) {
    char16_t c = buffer_[i];
    if (c == u'\t' || c == u' ' || c == u'\n' || c == u'\r') {
      length_ = i;
      buffer_[i] = 0;
      return;
    }
  }
}

namespace {
// Keeps [first, last) of the text at the front, with its zero.
template <typename Pred>
void TrimRange(char16_t* buffer, int64_t& length, Pred remove, bool left, bool right) {
  // The right scan stops at `first`, so a text made up entirely of removable units ends with
  // length 0.
  int64_t first = 0;
  int64_t last = length;
  if (left)
    while (first < last && remove(buffer[first])) ++first;
  if (right)
    while (last > first && remove(buffer[last - 1])) --last;
  // Both scans are done before units move, so the set being tested may be the string itself.
  CopyUnits(buffer, buffer + first, last - first);
  length = last - first;
  buffer[length] = 0;
}
}  // namespace

void gCString::TrimSet(const gCString& set) {
  if (!buffer_ || set.length_ == 0) return;
  TrimRange(
      buffer_, length_, [&](char16_t c) { return set.InSet(c); }, true, true);
}

void gCString::TrimLeftSet(const gCString& set) {
  if (!buffer_ || set.length_ == 0) return;
  TrimRange(
      buffer_, length_, [&](char16_t c) { return set.InSet(c); }, true, false);
}

void gCString::TrimRightSet(const gCString& set) {
  if (!buffer_ || set.length_ == 0) return;
  TrimRange(
      buffer_, length_, [&](char16_t c) { return set.InSet(c); }, false, true);
}

void gCString::TrimChar(char16_t unit) {
  if (!buffer_) return;
  TrimRange(
      buffer_, length_, [&](char16_t c) { return c == unit; }, true, true);
}

void gCString::TrimLeftChar(char16_t unit) {
  if (!buffer_) return;
  TrimRange(
      buffer_, length_, [&](char16_t c) { return c == unit; }, true, false);
}

// Changes only A to Z, whose lower-case forms lie 32 higher; accented and other letters stay as
// they are.
void gCString::MakeLower() {
  for (int64_t i = 0; i < length_; ++i)
    if (buffer_[i] >= u'A' && buffer_[i] <= u'Z') buffer_[i] += 32;
}

void gCString::MakeUpper() {
  for (int64_t i = 0; i < length_; ++i)
    if (buffer_[i] >= u'a' && buffer_[i] <= u'z') buffer_[i] -= 32;
}

// Works in place without extra room: the text shifts by one byte over its closing zero, so "abc"
// becomes 3, a, b, c with no zero after it. An empty string needs no change, as its zero already
// reads as length 0.
char* CToPascalString(char* buffer) {
  if (!buffer) return nullptr;
  size_t n = std::strlen(buffer);
  if (n == 0) return buffer;
  // One length byte cannot say more than 255; the bytes past that stay where they were.
  if (n > 255) n = 255;
  std::memmove(buffer + 1, buffer, n);
  buffer[0] = static_cast<char>(n);
  return buffer;
}

char* PascalToCString(char* buffer) {
  if (!buffer) return nullptr;
  // The cast keeps lengths above 127 from turning negative where char is signed.
  size_t n = static_cast<unsigned char>(buffer[0]);
  if (n == 0) return buffer;
  std::memmove(buffer, buffer + 1, n);
  // The shift frees the text's last byte, so the zero fits in the space the length byte gave up.
  buffer[n] = 0;
  return buffer;
}

// The target must still exist at this point. Clearing the pointer makes a second call do nothing,
// whether or not the first one assigned.
void DeferredStringAssign::Commit() {
  if (flag_ && target_) (void)target_->Assign(held_);  // the target keeps its value
  target_ = nullptr;
}
