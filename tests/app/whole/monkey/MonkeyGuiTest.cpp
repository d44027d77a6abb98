// The monkey: seeded random input to the real sanitized program on an X server of its own, as a
// careless person gives it. Clicks of random length weighted towards the drawn controls, right
// clicks, drags over the canvas and the panes, the shortcut file's key chords, Escape, Enter and
// the menu bar. It fails on a crash, a sanitizer report, a hang, a pane off the screen, or a
// painting that changed with no undo step to take it back; each failure names its seed and event
// number, and KOLVANE_MONKEY_SEED with KOLVANE_MONKEY_EVENTS replay it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "../WholeWorld.h"
#include "MonkeyEvents.h"
#include "MonkeyProbe.h"
#include "MonkeyShortcuts.h"
#include "framework/shell/gui/XTestInput.h"

namespace monkey {

namespace {

using whole::Clock;
using whole::Millis;
using whole::Shot;
using whole::Window;

// The seeds CI runs, and the events of each.
constexpr uint64_t kFixedSeeds[] = {7, 99};
constexpr int kDefaultEvents = 1500;
// The corner pop-ups and the menu bar the first run shows, whose controls draw the clicks.
constexpr uint32_t kToolPicker = 109200;
constexpr uint32_t kColourPicker = 122300;
constexpr uint32_t kMenuBar = 109100;
constexpr uint32_t kMenuTitle = 109105;
constexpr int kSmallestControl = 8;
constexpr int kSmallestPane = 16;
// Windows this large may be a prompt or dialog that holds the keys; how often they are closed.
constexpr int kSmallestPrompt = 60;
constexpr int kClosingRounds = 4;
// How much of a pane must stay on the screen for a person to take hold of it.
constexpr int kHold = 32;
// A program that neither answers nor draws for this long hangs.
constexpr Millis kHangLimit{10000};
// Events between two looks at the painting: few enough that the undo journal holds them all.
constexpr int kSegment = 150;
// A drag's moves come this far apart, as a quick hand's do.
constexpr Millis kMoveGap{1};
// How often the painting is looked at while it settles, and how long it holds still for it.
constexpr Millis kStillGap{30};
constexpr int kStillPings = 2;
constexpr Millis kStillQuiet{100};
constexpr Millis kStillLimit{10000};
// The commands the monkey's looks at the painting use, by the shortcut file's names.
constexpr char kUndoCommand[] = "Undo";
constexpr char kRedoCommand[] = "Redo";
constexpr char kLightingCommand[] = "Canvas Toggle Lighting";
constexpr char kResetViewCommand[] = "Canvas Reset All";
constexpr char kDeselectCommand[] = "Deselect All";
constexpr char kQuitCommand[] = "Close Application";
constexpr int kQuitAttempts = 3;
constexpr Millis kQuitAnswer{5000};
// What the sanitizers print when they find something.
const char* const kSanitizerMarks[] = {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer",
                                       "runtime error:", "SUMMARY: UndefinedBehaviorSanitizer"};

std::vector<uint64_t> MonkeySeeds() {
  std::vector<uint64_t> seeds;
  if (const char* given = std::getenv("KOLVANE_MONKEY_SEED"); given != nullptr && *given != 0) {
    const std::string text(given);
    size_t at = 0;
    while (at <= text.size()) {
      size_t end = text.find(',', at);
      if (end == std::string::npos) end = text.size();
      if (end > at) seeds.push_back(std::strtoull(text.substr(at, end - at).c_str(), nullptr, 10));
      at = end + 1;
    }
  }
  if (seeds.empty()) seeds.assign(std::begin(kFixedSeeds), std::end(kFixedSeeds));
  return seeds;
}

int MonkeyEventCount() {
  const char* given = std::getenv("KOLVANE_MONKEY_EVENTS");
  const int n = given != nullptr ? std::atoi(given) : 0;
  return n > 0 ? n : kDefaultEvents;
}

whole::Box Offset(const whole::Box& box, whole::Point by) {
  return {box.left + by.x, box.top + by.y, box.right + by.x, box.bottom + by.y};
}

// The painting as the screen shows it, with what stood over it then.
struct Look {
  Shot shot;
  Window main;
  std::vector<whole::Box> covered;  // other windows of the program, in main-window coordinates
  // The pods drawn inside the main window, one flag a pixel of the shot; empty when not known.
  std::vector<uint8_t> pods;
};

bool Covered(const Look& look, int x, int y) {
  if (!look.pods.empty() && look.pods[static_cast<size_t>(y) * look.shot.width + x] != 0)
    return true;
  for (const whole::Box& box : look.covered)
    if (box.Holds({x, y})) return true;
  return false;
}

// Where the pods stand, from two shots a lighting toggle apart. The lighting changes the paper's
// grain under nearly every pixel of the painting and nothing a pod draws: a pixel whose
// neighbourhood stayed the same nearly everywhere belongs to a pod. The pods' soft edges and
// shadows lie beyond such pixels, within kPodMargin.
constexpr int kPodWindow = 3;      // the neighbourhood's half width
constexpr int kPodSameShare = 95;  // per cent of it unchanged for a pod's pixel
constexpr int kPodMargin = 8;
// A look that sees less than one pixel of the painting in this many saw none of it.
constexpr size_t kBlindShare = 100;

std::vector<uint8_t> PodsBetween(const Shot& lit, const Shot& unlit) {
  const int w = lit.width, h = lit.height;
  std::vector<uint8_t> pods;
  if (w != unlit.width || h != unlit.height || w == 0 || h == 0) return pods;
  // Sums of unchanged pixels over rectangles, by an integral image.
  std::vector<int> sums(static_cast<size_t>(w + 1) * (h + 1), 0);
  const auto at = [&](int x, int y) -> int& { return sums[static_cast<size_t>(y) * (w + 1) + x]; };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      at(x + 1, y + 1) =
          (lit.At(x, y) == unlit.At(x, y) ? 1 : 0) + at(x, y + 1) + at(x + 1, y) - at(x, y);
  const auto same = [&](int l, int t, int r, int b) {
    l = std::max(l, 0), t = std::max(t, 0), r = std::min(r, w), b = std::min(b, h);
    return std::pair<int, int>(at(r, b) - at(l, b) - at(r, t) + at(l, t), (r - l) * (b - t));
  };
  std::vector<uint8_t> core(static_cast<size_t>(w) * h, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const auto [n, of] =
          same(x - kPodWindow, y - kPodWindow, x + kPodWindow + 1, y + kPodWindow + 1);
      core[static_cast<size_t>(y) * w + x] = n * 100 >= of * kPodSameShare ? 1 : 0;
    }
  // Grown by the margin, again by an integral image, of the core this time.
  std::fill(sums.begin(), sums.end(), 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      at(x + 1, y + 1) =
          core[static_cast<size_t>(y) * w + x] + at(x, y + 1) + at(x + 1, y) - at(x, y);
  pods.assign(static_cast<size_t>(w) * h, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      pods[static_cast<size_t>(y) * w + x] =
          same(x - kPodMargin, y - kPodMargin, x + kPodMargin + 1, y + kPodMargin + 1).first > 0
              ? 1
              : 0;
  return pods;
}

// Pixels of the painting that differ between two looks where neither had a window over them,
// and their bounds.
size_t PaintingDifferences(const Look& a, const Look& b, whole::Box* bounds = nullptr) {
  if (a.main.width != b.main.width || a.main.height != b.main.height ||
      a.shot.width != b.shot.width || a.shot.height != b.shot.height)
    return SIZE_MAX;
  const whole::Box canvas = whole::CanvasRegion(a.main);
  whole::Box found{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  size_t n = 0;
  for (int y = std::max(canvas.top, 0); y < std::min(canvas.bottom, a.shot.height); ++y)
    for (int x = std::max(canvas.left, 0); x < std::min(canvas.right, a.shot.width); ++x)
      if (a.shot.At(x, y) != b.shot.At(x, y) && !Covered(a, x, y) && !Covered(b, x, y)) {
        ++n;
        found = {std::min(found.left, x), std::min(found.top, y), std::max(found.right, x + 1),
                 std::max(found.bottom, y + 1)};
      }
  if (bounds != nullptr) *bounds = found;
  return n;
}

// The second look with the pixels that differ from the first in red, for a person to find them.
Shot DifferenceShot(const Look& a, const Look& b) {
  Shot out = b.shot;
  if (a.shot.width != b.shot.width || a.shot.height != b.shot.height) return out;
  for (size_t i = 0; i < out.pixels.size(); ++i)
    out.pixels[i] =
        a.shot.pixels[i] != b.shot.pixels[i] ? 0xFF0000u : (out.pixels[i] >> 1) & 0x7F7F7Fu;
  return out;
}

std::string Described(const whole::Box& box) {
  return std::to_string(box.left) + ", " + std::to_string(box.top) + " to " +
         std::to_string(box.right) + ", " + std::to_string(box.bottom);
}

}  // namespace

class MonkeyGui : public whole::WholeWorld, public ::testing::WithParamInterface<uint64_t> {
 protected:
  void Fail(int event, const std::string& what);
  bool Begin(const char* shotName);
  void Perform(const Event& event);
  // Crash, sanitizer report, hang and panes off the screen after an event; false once failed.
  bool Healthy(int event);
  bool SanitizerSpoke();
  Look LookAtPainting();
  // Menus, prompts and dialogs the monkey left open would take the keys the looks press: each
  // is given the keyboard and Escape, and the main window has it after.
  void CloseWhatTakesTheKeys();
  // The painting since the last look is back by undo, and forward again by redo.
  void CheckUndo(int event);
  // The painting rendered whole, in the lighting `like` shows when given.
  Look LookRenderedAgain(const Look* like);
  bool KeysOf(const char* command, std::vector<std::string>* keys) const;
  void Press(const std::vector<std::string>& keys);
  void Quit();

  uint64_t seed_ = 0;
  int events_ = 0;
  bool failed_ = false;
  int quits_ = 0;
  std::vector<Chord> chords_;
  Targets targets_;
  XTestInput hand_;
  std::unique_ptr<Probe> probe_;
  Look baseline_;
  Look fresh_;  // a new painting, as the program starts with one
  int newPaintings_ = 0;
  int blindLooks_ = 0;
  int ran_ = 0;
  int sinceBaseline_ = 0;
  std::string lastEvent_;
  std::vector<std::string> undoKeys_, redoKeys_, lightingKeys_, resetViewKeys_, deselectKeys_;
};

void MonkeyGui::Fail(int event, const std::string& what) {
  failed_ = true;
  const std::string text = "monkey failure: seed " + std::to_string(seed_) + ", event " +
                           std::to_string(event) + " of " + std::to_string(events_) + ": " + what +
                           " (last event: " + lastEvent_ +
                           "; replay with KOLVANE_MONKEY_SEED=" + std::to_string(seed_) +
                           " KOLVANE_MONKEY_EVENTS=" + std::to_string(event) + ")";
  std::fprintf(stderr, "%s\n", text.c_str());
  ADD_FAILURE() << text << "\n" << (session_ ? session_->ProgramStderr() : std::string());
  if (session_ && session_->Running()) Keep(session_->Capture(), "failure");
}

bool MonkeyGui::Begin(const char* shotName) {
  Start(shotName);
  if (HasFatalFailure()) return false;
  const Window& main = session_->Main();
  probe_ = std::make_unique<Probe>();
  if (!probe_->Open() || !probe_->Answers(main.id)) {
    ADD_FAILURE() << "the main window offers no ping to answer";
    return false;
  }
  const whole::Point origin = main.origin;
  targets_ = Targets{};
  targets_.screen = {0, 0, probe_->ScreenWidth(), probe_->ScreenHeight()};
  targets_.canvas = Offset(whole::CanvasRegion(main), origin);
  const std::pair<uint32_t, whole::Point> trees[] = {
      {kToolPicker, layout_.ToolPickerOrigin(main)},
      {kColourPicker, layout_.ColourPickerOrigin(main)},
      {kMenuBar, layout_.MenuBarOrigin()}};
  for (const auto& [tree, at] : trees)
    for (const whole::Box& box : layout_.ControlBoxes(tree, kSmallestControl))
      targets_.controls.push_back(Offset(Offset(box, at), origin));
  for (const whole::Box& box : layout_.ControlBoxes(kMenuBar, kSmallestControl)) {
    int titleW = 0, titleH = 0;
    // The titles are the bar's children of a title's size.
    if (layout_.TreeSize(kMenuTitle, &titleW, &titleH) && box.bottom - box.top == titleH)
      targets_.menuTitles.push_back(Offset(Offset(box, layout_.MenuBarOrigin()), origin));
  }
  targets_.chords = chords_.size();
  baseline_ = LookRenderedAgain(nullptr);
  fresh_ = baseline_;
  sinceBaseline_ = 0;
  return true;
}

void MonkeyGui::Press(const std::vector<std::string>& keys) {
  for (const std::string& key : keys) hand_.Key(key.c_str(), true);
  for (auto it = keys.rbegin(); it != keys.rend(); ++it) hand_.Key(it->c_str(), false);
  hand_.Sync();
}

void MonkeyGui::Perform(const Event& event) {
  switch (event.act) {
    case Act::kClick:
    case Act::kRightClick: {
      const unsigned button = event.act == Act::kClick ? 1 : 3;
      hand_.MoveTo(event.path.front().x, event.path.front().y);
      hand_.Button(button, true);
      hand_.Sync();
      std::this_thread::sleep_for(Millis(event.holdMillis));
      hand_.Button(button, false);
      break;
    }
    case Act::kDrag:
      hand_.MoveTo(event.path.front().x, event.path.front().y);
      hand_.Button(1, true);
      for (size_t i = 1; i < event.path.size(); ++i) {
        hand_.Sync();
        std::this_thread::sleep_for(kMoveGap);
        hand_.MoveTo(event.path[i].x, event.path[i].y);
      }
      hand_.Button(1, false);
      break;
    case Act::kChord:
      Press(chords_[event.chord].keys);
      break;
    case Act::kEscape:
      Press({"Escape"});
      break;
    case Act::kEnter:
      Press({"Return"});
      break;
  }
  hand_.Sync();
}

bool MonkeyGui::SanitizerSpoke() {
  const std::string text = session_->ProgramStderr();
  for (const char* mark : kSanitizerMarks)
    if (text.find(mark) != std::string::npos) return true;
  return false;
}

bool MonkeyGui::Healthy(int event) {
  if (!session_->Running()) {
    const int status = session_->WaitForExit(whole::kStepLimit);
    if (SanitizerSpoke()) {
      Fail(event, "a sanitizer report");
      return false;
    }
    if (status != 0) {
      Fail(event, "the program crashed (exit status " + std::to_string(status) + ", signal " +
                      std::to_string(session_->EndSignal()) + ")");
      return false;
    }
    // The monkey found the way out and said No to saving: a person's way too. It starts the
    // program again with the same home.
    ++quits_;
    std::fprintf(stderr, "monkey: seed %" PRIu64 ", event %d: the program quit; started again\n",
                 seed_, event);
    if (!Begin("restarted")) {
      Fail(event, "the program did not start again after it quit");
      return false;
    }
    return true;
  }
  if (!probe_->Ping(session_->Main().id, kHangLimit)) {
    if (!session_->Running()) return Healthy(event);
    Fail(event, "a hang: no answer to a ping within 10 s");
    return false;
  }
  for (const Window& pane : session_->OtherWindows()) {
    const whole::Box box = pane.OnScreen();
    // The toolkit keeps tiny windows of its own off the screen for the clipboard and drags.
    if (pane.width < kSmallestPane || pane.height < kSmallestPane) continue;
    // A pane pushed partly over the edge is still a person's to take back; one with too little
    // left on the screen to take hold of is lost.
    const int onW = std::min(box.right, targets_.screen.right) - std::max(box.left, 0);
    const int onH = std::min(box.bottom, targets_.screen.bottom) - std::max(box.top, 0);
    if (onW < std::min(pane.width, kHold) || onH < std::min(pane.height, kHold)) {
      Fail(event, "a window of " + std::to_string(pane.width) + " x " +
                      std::to_string(pane.height) + " at " + std::to_string(box.left) + ", " +
                      std::to_string(box.top) + " is off the screen");
      return false;
    }
  }
  return true;
}

void MonkeyGui::CloseWhatTakesTheKeys() {
  Press({"Escape"});
  for (int round = 0; round < kClosingRounds; ++round) {
    bool any = false;
    for (const Window& other : session_->OtherWindows()) {
      if (other.width < kSmallestPrompt || other.height < kSmallestPrompt) continue;
      any = true;
      probe_->Focus(other.id);
      Press({"Escape"});
    }
    (void)probe_->Ping(session_->Main().id, kHangLimit);
    if (!any) break;
  }
  probe_->Focus(session_->Main().id);
}

Look MonkeyGui::LookAtPainting() {
  const Window& main = session_->Main();
  // Off the painting, where no brush outline or hover shows over it: beyond the main window
  // where the screen has room, else on its edge. A brush outline follows the pointer over the
  // whole window and a large brush's reaches into the painting; a pointer that left the
  // painting for a pane left the outline where it went.
  const std::vector<Window> others = session_->OtherWindows();
  const whole::Box screen = targets_.screen;
  const whole::Point beyond[] = {{screen.right - 4, screen.bottom - 4},
                                 {screen.right - 4, screen.top + 4},
                                 {screen.left + 4, screen.bottom - 4}};
  const whole::Point edge[] = {{main.origin.x + main.width - 30, main.origin.y + main.height / 3},
                               {main.origin.x + 60, main.origin.y + main.height / 3}};
  const auto clear = [&](whole::Point spot) {
    return std::none_of(others.begin(), others.end(),
                        [&](const Window& w) { return w.OnScreen().Grown(8).Holds(spot); });
  };
  whole::Point park = edge[0];
  bool parked = false;
  for (const whole::Point& spot : beyond)
    if (!parked && !main.OnScreen().Holds(spot) && clear(spot)) {
      park = spot;
      parked = true;
    }
  for (const whole::Point& spot : edge)
    if (!parked && clear(spot)) {
      park = spot;
      parked = true;
    }
  hand_.MoveTo(park.x, park.y);
  hand_.Sync();
  const auto take = [&]() {
    Look l;
    l.main = main;
    for (const Window& other : session_->OtherWindows())
      l.covered.push_back(Offset(other.OnScreen(), {-main.origin.x, -main.origin.y}).Grown(8));
    l.shot = session_->Capture();
    return l;
  };
  // The program answers a ping between two of its messages, never while it renders: pixels
  // that stay the same over a few answered pings are what it has drawn. Two equal shots alone
  // came while a loaded program was still working on the step before.
  Look look = take();
  int same = 0;
  auto since = Clock::now();
  for (const auto end = since + kStillLimit; Clock::now() < end;) {
    std::this_thread::sleep_for(kStillGap);
    (void)probe_->Ping(main.id, kHangLimit);
    Look next = take();
    if (PaintingDifferences(next, look) == 0) {
      ++same;
    } else {
      same = 0;
      since = Clock::now();
    }
    look = std::move(next);
    if (same >= kStillPings && Clock::now() - since >= kStillQuiet) break;
  }
  return look;
}

bool MonkeyGui::KeysOf(const char* command, std::vector<std::string>* keys) const {
  for (const Chord& chord : chords_)
    if (chord.command == command) {
      *keys = chord.keys;
      return true;
    }
  return false;
}

Look MonkeyGui::LookRenderedAgain(const Look* like) {
  // The view as it starts: a zoom or a turn the monkey gave is no change to the painting.
  Press(resetViewKeys_);
  // The lighting off and on again renders the whole painting from its cells: a stroke's own
  // drawing as it went can leave pixels a whole rendering gives otherwise.
  Press(lightingKeys_);
  Look toggled = LookAtPainting();
  Press(lightingKeys_);
  Look look = LookAtPainting();
  // Both looks stand with the pods where the monkey left them.
  look.pods = PodsBetween(look.shot, toggled.shot);
  toggled.pods = look.pods;
  // The monkey's own chords may have turned the lighting: the look before is matched in its
  // lighting, which stays on for the next.
  if (like != nullptr && PaintingDifferences(toggled, *like) < PaintingDifferences(look, *like)) {
    Press(lightingKeys_);
    Look again = LookAtPainting();
    again.pods = look.pods;
    return again;
  }
  return look;
}

void MonkeyGui::CheckUndo(int event) {
  CloseWhatTakesTheKeys();
  // A selection's outline moves on its own: the painting is looked at without one. Its undo
  // step is one more the count below allows for.
  Press(deselectKeys_);
  const Look now = LookRenderedAgain(&baseline_);
  if (now.main.width != baseline_.main.width || now.main.height != baseline_.main.height) {
    // The window took another size: the painting stands elsewhere, a new start to compare with.
    baseline_ = now;
    sinceBaseline_ = 0;
    return;
  }
  // A lighting toggle that changed nothing reached no painting: something the monkey left holds
  // the keys, and the undo keys would reach no painting either. The look before stays the one
  // to compare with, and the next look undoes the events of both.
  const whole::Box canvas = whole::CanvasRegion(now.main);
  size_t seen = 0, area = 0;
  for (int y = std::max(canvas.top, 0); y < std::min(canvas.bottom, now.shot.height); ++y)
    for (int x = std::max(canvas.left, 0); x < std::min(canvas.right, now.shot.width); ++x, ++area)
      seen += Covered(now, x, y) ? 0 : 1;
  std::fprintf(stderr, "monkey: seed %" PRIu64 ", event %d: %zu of %zu painting pixels seen\n",
               seed_, event, seen, area);
  if (seen * kBlindShare < area) {
    ++blindLooks_;
    return;
  }
  whole::Box where;
  const size_t changed = PaintingDifferences(now, baseline_, &where);
  if (changed == 0) {
    sinceBaseline_ = 0;
    return;
  }
  if (PaintingDifferences(now, fresh_) == 0) {
    // A new painting took the place of the last (File New, answered No to saving): no undo
    // step reaches across it.
    ++newPaintings_;
    baseline_ = now;
    sinceBaseline_ = 0;
    return;
  }
  // Each event made at most one undo step, the look's deselecting one more, and one for good
  // measure. The step that comes nearest the look before is the candidate, looked at again
  // once rendered whole.
  const int most = sinceBaseline_ + 2;
  int nearest = 0;
  size_t nearestDifferences = changed;
  for (int undone = 1; undone <= most && nearestDifferences != 0; ++undone) {
    Press(undoKeys_);
    Look undoneLook = LookAtPainting();
    undoneLook.pods = now.pods;  // an undo moves no pod
    const size_t left = PaintingDifferences(undoneLook, baseline_);
    if (left < nearestDifferences) {
      nearest = undone;
      nearestDifferences = left;
    }
    if (left == 0) break;
  }
  int undone = most;
  if (nearestDifferences != 0) {
    // Back to the nearest step, then the painting rendered whole.
    for (int i = nearest; i < most; ++i) Press(redoKeys_);
    undone = nearest;
    const Look back = LookRenderedAgain(&baseline_);
    nearestDifferences = PaintingDifferences(back, baseline_);
  } else {
    undone = nearest;
  }
  if (nearestDifferences != 0) {
    Keep(now.shot, "painting-changed");
    Keep(baseline_.shot, "painting-before");
    Keep(DifferenceShot(baseline_, now), "painting-difference");
    Fail(event, "the painting changed (" + std::to_string(changed) + " pixels within " +
                    Described(where) +
                    ") with no undo step to take it back: " + std::to_string(nearest) +
                    " undos came nearest, " + std::to_string(nearestDifferences) +
                    " pixels still differing; compared with the look before event " +
                    std::to_string(event - sinceBaseline_ + 1));
    return;
  }
  for (int i = 0; i < undone; ++i) Press(redoKeys_);
  // A redo renders what it brings back whole; rendered again only when it differs.
  Look redone = LookAtPainting();
  redone.pods = now.pods;
  if (PaintingDifferences(redone, now) != 0) redone = LookRenderedAgain(&now);
  whole::Box differing;
  const size_t left = PaintingDifferences(redone, now, &differing);
  if (left != 0) {
    Keep(now.shot, "painting-changed");
    Keep(redone.shot, "painting-redone");
    Keep(DifferenceShot(now, redone), "painting-redone-difference");
    Fail(event, "redoing " + std::to_string(undone) + " undos did not bring the painting back (" +
                    std::to_string(left) + " pixels differ within " + Described(differing) + ")");
    return;
  }
  baseline_ = redone;
  sinceBaseline_ = 0;
}

void MonkeyGui::Quit() {
  std::vector<std::string> quitKeys;
  ASSERT_TRUE(KeysOf(kQuitCommand, &quitKeys)) << "the shortcut file binds no key to quitting";
  // A few times: a key the monkey left a field holding, or a prompt it left open, takes the
  // first.
  for (int attempt = 0; attempt < kQuitAttempts && session_->Running(); ++attempt) {
    CloseWhatTakesTheKeys();
    hand_.MoveTo(session_->Main().origin.x + session_->Main().width / 2,
                 session_->Main().origin.y + session_->Main().height / 2);
    const std::vector<Window> before = session_->OtherWindows();
    Press(quitKeys);
    // A changed painting asks whether to save it first; No.
    Window question;
    if (session_->WaitForNewWindow(before, kQuitAnswer, &question, 100)) {
      Keep(session_->Capture(), "quit-question");
      hand_.MoveTo(question.origin.x + question.width / 2, question.origin.y + question.height / 2);
      hand_.Sync();
      Press({"n"});
    }
    if (session_->WaitForExit(kQuitAnswer) >= 0 || !session_->Running()) break;
  }
  const int status = session_->WaitForExit(whole::kStepLimit);
  if (SanitizerSpoke()) Fail(events_, "a sanitizer report at the end");
  if (status != 0) Keep(session_->Capture(), "quit-failed");
  EXPECT_EQ(status, 0) << "monkey: seed " << seed_ << ": the program's exit status at the end\n"
                       << session_->ProgramStderr();
}

TEST_P(MonkeyGui, SurvivesSeededRandomInput) {
  seed_ = GetParam();
  events_ = MonkeyEventCount();
  std::string error;
  ASSERT_TRUE(ReadShortcutChords(
      std::filesystem::path(program_).parent_path().string() + "/Resources/defaultshortcuts.sck",
      &chords_, &error))
      << error;
  ASSERT_TRUE(KeysOf(kUndoCommand, &undoKeys_) && KeysOf(kRedoCommand, &redoKeys_) &&
              KeysOf(kLightingCommand, &lightingKeys_) &&
              KeysOf(kResetViewCommand, &resetViewKeys_) &&
              KeysOf(kDeselectCommand, &deselectKeys_))
      << "the shortcut file binds no keys to undo, redo, the lighting, the view's reset or "
         "deselecting";
  ASSERT_TRUE(hand_.Open()) << "no display connection or X test extension";
  ASSERT_TRUE(Begin("00-started"));
  ASSERT_FALSE(targets_.controls.empty()) << "no drawn controls found in the layout";
  ASSERT_FALSE(targets_.menuTitles.empty()) << "no menu titles found in the layout";
  Dice dice(seed_);
  const auto started = Clock::now();
  Clock::duration inChecks{};
  for (int n = 1; n <= events_ && !failed_; ++n) {
    const Event event = NextEvent(dice, targets_);
    lastEvent_ = std::string(ActName(event.act)) +
                 (event.act == Act::kChord ? " " + chords_[event.chord].command : std::string()) +
                 (event.path.empty() ? std::string()
                                     : " at " + std::to_string(event.path.front().x) + ", " +
                                           std::to_string(event.path.front().y));
    Perform(event);
    ran_ = n;
    ++sinceBaseline_;
    if (!Healthy(n)) break;
    if (n % kSegment == 0 || n == events_) {
      const auto checking = Clock::now();
      CheckUndo(n);
      if (!failed_ && SanitizerSpoke()) Fail(n, "a sanitizer report");
      inChecks += Clock::now() - checking;
    }
  }
  std::fprintf(
      stderr,
      "monkey: seed %" PRIu64
      ": %d of %d events in %.0f s (%.0f s of it looking at "
      "the painting), %d quits and restarts, %d new paintings, %d looks that saw no painting%s\n",
      seed_, ran_, events_, std::chrono::duration<double>(Clock::now() - started).count(),
      std::chrono::duration<double>(inChecks).count(), quits_, newPaintings_, blindLooks_,
      failed_ ? ", failed" : "");
  if (failed_) {
    session_.reset();  // ends the program where the failure left it
    return;
  }
  Quit();
}

INSTANTIATE_TEST_SUITE_P(Seeds, MonkeyGui, ::testing::ValuesIn(MonkeySeeds()),
                         [](const ::testing::TestParamInfo<uint64_t>& info) {
                           return "Seed" + std::to_string(info.param);
                         });

}  // namespace monkey
