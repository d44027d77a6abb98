/*
 * Turns packed list entries into the labels a menu shows, judges whether a label reads properly,
 * finds menu rows and bar titles in captured pixels, and asks the X server about windows. The list
 * and pixel functions keep no state, and the walk joins their results by index: item i of
 * ShownItems is taken to be row i of MenuLines, so both must leave separators out. The WindowFacts
 * methods share one connection and pass it to Xlib unchecked, so a caller tests Open() first.
 */
#include "app/whole/menuwalk/MenuWalk.h"

#include <algorithm>
#include <array>

#include "app/CKV3ShortcutManager.h"
// The X headers last: their macros (None, Bool, Status) break what is included after them.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace whole {

namespace {

constexpr char16_t kSeparator[] = u"-";
// Text darker than this is an entry's own; greyed text is lighter but still marks the face.
constexpr int kEntryInk = 110;
// Must stay above kEntryInk: a row whose darkest label pixel falls from 110 to 199 is the one
// reported as greyed.
constexpr int kAnyInk = 200;
// The bar's titles are light on the bar's dark face; a gap this wide parts two of them.
constexpr int kTitleInk = 150;
constexpr int kTitleGap = 8;
// Words a title-cased label keeps in lower case.
constexpr std::array<std::u16string_view, 15> kJoiningWords = {
    u"a",  u"an", u"and", u"as", u"at",  u"by", u"for", u"from",
    u"in", u"of", u"on",  u"or", u"the", u"to", u"with"};

// The weights 3, 6 and 1 add up to ten, so the result stays within 0 to 255; pure green gives 1530
// / 10 = 153. The top byte is ignored.
int Luminance(uint32_t p) {
  return static_cast<int>(((p >> 16) & 0xFF) * 3 + ((p >> 8) & 0xFF) * 6 + (p & 0xFF)) / 10;
}

bool IsLower(char16_t c) { return c >= u'a' && c <= u'z'; }
bool IsUpper(char16_t c) { return c >= u'A' && c <= u'Z'; }

// Runs of spaces yield no empty word, which lets LabelFault read the first character of each word
// unchecked.
std::vector<std::u16string> Words(const std::u16string& text) {
  std::vector<std::u16string> words;
  std::u16string word;
  for (char16_t c : text) {
    if (c == u' ') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(word);
  return words;
}

bool AllLetters(const std::u16string& word) {
  return std::all_of(word.begin(), word.end(), [](char16_t c) { return IsLower(c) || IsUpper(c); });
}

Display* FactsDisplay(void* display) { return static_cast<Display*>(display); }

}  // namespace

std::vector<MenuItem> ShownItems(const Layout& layout, uint32_t list, const std::u16string& name) {
  std::vector<MenuItem> items;
  for (const Layout::ListEntry& entry : layout.ListEntries(list, name)) {
    if (entry.text == kSeparator || !IsCommandListable(entry.value)) continue;
    MenuItem item;
    item.value = entry.value;
    item.label = entry.text;
    if (!item.label.empty() && (item.label[0] == u'*' || item.label[0] == u'+'))
      item.label.erase(0, 1);
    // "Filters>FilterList" becomes the label "Filters" and the list name "FilterList". The name is
    // copied before the erase cuts it off. With nothing after the arrow, subList stays empty and
    // the entry counts as a plain one.
    const size_t arrow = item.label.find(u'>');
    if (arrow != std::u16string::npos) {
      item.subList = item.label.substr(arrow + 1);
      item.label.erase(arrow);
    }
    items.push_back(std::move(item));
  }
  return items;
}

std::string LabelFault(const std::u16string& label) {
  if (label.empty()) return "an empty label";
  if (label.rfind(u"%%", 0) == 0) return "a missing string";
  const std::vector<std::u16string> words = Words(label);
  for (const std::u16string& word : words)
    for (size_t i = 1; i < word.size(); ++i)
      if (IsLower(word[i - 1]) && IsUpper(word[i])) return "joined words";
  // A lower-case word between two capitalised ones is a command's name where a label belongs
  // ("Canvas reset Scale"); a label that ends in lower case is written as a sentence.
  for (size_t i = 1; i + 1 < words.size(); ++i) {
    // In "Canvas reset Scale", "reset" stands between C and S and is reported. The loop bounds
    // leave out the first and last words, so a label of fewer than three words passes here.
    const std::u16string& word = words[i];
    if (!AllLetters(word) || !IsLower(word[0])) continue;
    if (std::find(kJoiningWords.begin(), kJoiningWords.end(), word) != kJoiningWords.end())
      continue;
    if (IsUpper(words[i - 1][0]) && IsUpper(words[i + 1][0])) return "a raw name's lower-case word";
  }
  return {};
}

std::vector<MenuLine> MenuLines(const Shot& menu) {
  std::vector<MenuLine> lines;
  int start = -1, lastInk = -1, darkest = 255;
  for (int y = 0; y <= menu.height; ++y) {
    bool ink = false;
    for (int x = 8; y < menu.height && x < menu.width - 8; ++x) {
      const int lum = Luminance(menu.At(x, y));
      if (lum >= kAnyInk) continue;
      ink = true;
      // The label's own stretch: a check mark stands left of it and an arrow or keys right.
      if (x >= 26 && x < menu.width * 2 / 3) darkest = std::min(darkest, lum);
    }
    if (ink) {
      if (start < 0) start = y;
      lastInk = y;
    } else if (start >= 0 && y - lastInk > 2) {
      // A band needs five pixel rows, so a thin rule is dropped, and up to two blank rows do not
      // split a label. Ink from 10 to 18 closes at y = 21 with a box from 10 to 19, the bottom
      // being exclusive. A band with no ink in the label's stretch keeps darkest at 255 and reads
      // as greyed.
      if (lastInk - start >= 4)
        lines.push_back({{0, start, menu.width, lastInk + 1}, darkest >= kEntryInk});
      start = -1;
      darkest = 255;
    }
  }
  return lines;
}

std::vector<Point> MenuBarTitles(const Shot& main, Point firstTitle, size_t count) {
  std::vector<Point> titles;
  // Keeps the eleven rows read around the title's centre inside the picture.
  if (main.Empty() || firstTitle.y < 6 || firstTitle.y + 6 >= main.height) return titles;
  int start = -1, last = -1;
  for (int x = std::max(0, firstTitle.x - 14); x < main.width && titles.size() < count; ++x) {
    bool ink = false;
    for (int y = firstTitle.y - 5; y <= firstTitle.y + 5 && !ink; ++y)
      ink = Luminance(main.At(x, y)) > kTitleInk;
    if (ink) {
      if (start < 0) start = x;
      last = x;
    } else if (start >= 0 && x - last >= kTitleGap) {
      // A title counts only once its gap is seen: ink from 40 to 71 closes at x = 79 with its
      // centre at 55. Fewer titles than asked for may come back, which FindTitles takes as a
      // hidden bar.
      titles.push_back({(start + last) / 2, firstTitle.y});
      start = -1;
    }
  }
  return titles;
}

WindowFacts::WindowFacts() : display_(XOpenDisplay(nullptr)) {}

WindowFacts::~WindowFacts() {
  if (display_ != nullptr) XCloseDisplay(FactsDisplay(display_));
}

bool WindowFacts::IsPopup(const Window& window) {
  XWindowAttributes attributes;
  if (XGetWindowAttributes(FactsDisplay(display_), window.id, &attributes) == 0) return false;
  return attributes.override_redirect != 0;
}

bool WindowFacts::Exists(const Window& window) {
  XWindowAttributes attributes;
  // An unmapped window counts as gone, even though the server still knows it.
  return XGetWindowAttributes(FactsDisplay(display_), window.id, &attributes) != 0 &&
         attributes.map_state == IsViewable;
}

void WindowFacts::AskToClose(const Window& window) {
  Display* d = FactsDisplay(display_);
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window.id;
  event.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the server delivers the event to the client that created the window.
  XSendEvent(d, window.id, False, NoEventMask, &event);
  // Waits for the server to take the request, not for the program to close the window; the caller
  // waits for that itself.
  XSync(d, False);
}

bool WindowFacts::IsBeneath(const Window& window, const Window& other) {
  Display* d = FactsDisplay(display_);
  ::Window root = 0, parent = 0;
  ::Window* children = nullptr;
  unsigned count = 0;
  if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count) == 0) return false;
  // Bottom first.
  int at = -1, otherAt = -1;
  for (unsigned i = 0; i < count; ++i) {
    if (children[i] == window.id) at = static_cast<int>(i);
    if (children[i] == other.id) otherAt = static_cast<int>(i);
  }
  if (children != nullptr) XFree(children);
  // Only direct children of the root are searched, so a window not found among them gives false.
  return at >= 0 && otherAt >= 0 && at < otherAt;
}

void WindowFacts::Raise(const Window& window) {
  XRaiseWindow(FactsDisplay(display_), window.id);
  // The session captures over another connection, and the server keeps no order between two
  // connections; the sync has the restacking done before the caller goes on.
  XSync(FactsDisplay(display_), False);
}

}  // namespace whole
