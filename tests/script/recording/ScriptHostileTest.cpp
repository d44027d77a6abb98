// Scripts a person did not write, made by the program's own recorder and saver and played as
// the player plays them: each ends within its limit with the status and the words its failure
// box needs, the box fits the screen, the values' memory stays within the script budget, and
// the strip's Stop ends what would never end by itself.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>

#include "script/language/ScriptMemory.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KV_HEAP_HOOKS 1
#include <sanitizer/allocator_interface.h>
#endif
#endif
#ifndef KV_HEAP_HOOKS
#define KV_HEAP_HOOKS 0
#endif
#include "tests/script/recording/RecordingTestSupport.h"

namespace kvrec {
namespace hostile {
namespace {

// The budget the table plays under: small enough that a runaway reaches it at once.
constexpr uint32_t kBudgetMB = 96;
// What playing may hold beyond the budget: the copies an operation makes of its largest value
// (a 16M-unit text is 32 MB) before the result is charged, the line being read, the runtime.
constexpr uint64_t kPeakSlackMB = 160;

#if KV_HEAP_HOOKS
// Under the sanitizer, freed blocks wait in its quarantine and stay resident: the heap's own
// count of live bytes is what the script holds.
std::atomic<int64_t> gLive{0};
std::atomic<int64_t> gPeak{0};
std::atomic<bool> gCounting{false};

void OnMalloc(const volatile void*, size_t size) {
  if (!gCounting.load(std::memory_order_relaxed)) return;
  const int64_t now = gLive.fetch_add(static_cast<int64_t>(size)) + static_cast<int64_t>(size);
  int64_t peak = gPeak.load();
  while (now > peak && !gPeak.compare_exchange_weak(peak, now)) {
  }
}
void OnFree(const volatile void* block) {
  if (!gCounting.load(std::memory_order_relaxed) || block == nullptr) return;
  gLive.fetch_sub(static_cast<int64_t>(__sanitizer_get_allocated_size(const_cast<void*>(block))));
}
#else
uint64_t StatusKiB(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const std::string key = std::string(field) + ":";
  while (std::getline(in, line))
    if (line.rfind(key, 0) == 0) return std::stoull(line.substr(key.size()));
  return 0;
}
#endif

// The most memory that playing added, from the moment this is made.
class PeakMemory {
 public:
  PeakMemory() {
#if KV_HEAP_HOOKS
    static const bool installed = __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree) != 0;
    EXPECT_TRUE(installed);
    gLive = 0;
    gPeak = 0;
    gCounting = true;
#else
    // The process's peak resident memory starts again from what it holds now.
    std::ofstream("/proc/self/clear_refs") << "5";
    before_ = StatusKiB("VmRSS") << 10;
#endif
  }
  ~PeakMemory() { Stop(); }
  uint64_t Stop() {
#if KV_HEAP_HOOKS
    if (gCounting.exchange(false)) added_ = static_cast<uint64_t>(gPeak.load());
#else
    if (!stopped_) {
      const uint64_t peak = StatusKiB("VmHWM") << 10;
      added_ = peak > before_ ? peak - before_ : 0;
    }
    stopped_ = true;
#endif
    return added_;
  }

 private:
  uint64_t added_ = 0;
#if !KV_HEAP_HOOKS
  uint64_t before_ = 0;
  bool stopped_ = false;
#endif
};

std::u16string U16(const std::string& text) { return std::u16string(text.begin(), text.end()); }

std::string Narrow16(const std::u16string& text) {
  gCString copy;
  (void)copy.AssignN(text.data(), static_cast<int64_t>(text.size()));
  return std::string(copy.ToUtf8().CStr());
}

struct Hostile {
  const char* name;
  // The lines after the recorder's "<Events>"; made once the case's folder exists.
  std::function<std::vector<std::u16string>(RecordingFixture&)> lines;
  // The status of the failure (kStatusOk: none, stopped or ended quietly).
  gCStatus status;
  // Words the failure box must hold; empty for no box.
  std::u16string says;
  // The strip's Stop after this many turns of the interface or ticks; 0 for none.
  int stopAfter = 0;
};

// A statement that doubles `s` from one character to 2^n.
std::vector<std::u16string> Doubled(int n) {
  return {u"string s = \"x\";", u"int i;",
          u"for (i = 0; i < " + U16(std::to_string(n)) + u"; i++) { s = s + s; }"};
}

std::vector<std::u16string> Join(std::vector<std::u16string> a,
                                 const std::vector<std::u16string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::u16string Include(const std::string& path) { return u"ScriptFile(\"" + U16(path) + u"\");"; }

const Hostile kHostile[] = {
    {"an endless loop at the top level",
     [](RecordingFixture&) {
       return std::vector<std::u16string>{u"int i = 0;", u"while (1) { i = i + 1; }"};
     },
     kStatusOk, u"", 3},
    {"an endless loop inside a function run for its value",
     [](RecordingFixture&) {
       return std::vector<std::u16string>{u"int spin() {", u"  while (1) { }", u"  return 1;", u"}",
                                          u"int r = spin();"};
     },
     kStatusOk, u"", 3},
    {"endless recursion",
     [](RecordingFixture&) {
       return std::vector<std::u16string>{u"int f(int n) {", u"  return f(n + 1);", u"}",
                                          u"int r = f(0);"};
     },
     kStatusBadParameter, u"deep"},
    {"a string doubled 40 times", [](RecordingFixture&) { return Doubled(40); }, kStatusNoMemory,
     u"A text may hold at most 16777216 characters; this one would hold 33554432."},
    {"a 1 GiB array",
     [](RecordingFixture&) {
       return std::vector<std::u16string>{u"intarray a;", u"a.SetSize(268435456);"};
     },
     kStatusNoMemory,
     u"The array \"a\" cannot hold 268435456 elements: an array holds at most 16777216."},
    {"the largest size an array can be asked for",
     [](RecordingFixture&) {
       return std::vector<std::u16string>{u"intarray a;", u"a.SetSize(2147483647);"};
     },
     kStatusNoMemory, u"cannot hold 2147483647 elements"},
    {"100,000 strings of 16M units",
     [](RecordingFixture&) {
       return Join(Doubled(24),
                   {u"stringarray a;", u"int k;", u"for (k = 0; k < 100000; k++) { a.Add(s); }"});
     },
     kStatusNoMemory, u"The script's values would need more than the 96 MB they may hold"},
    {"a script that includes itself",
     [](RecordingFixture& fx) {
       const std::string loop = fx.Path("loop.ksc");
       WriteWhole(loop, ScriptBytes({Include(loop)}));
       return std::vector<std::u16string>{Include(loop)};
     },
     kStatusReadWrite, u"Script files include one another more than 11 deep."},
    {"a pipe included",
     [](RecordingFixture& fx) {
       const std::string pipe = fx.Path("pipe.ksc");
       EXPECT_EQ(mkfifo(pipe.c_str(), 0600), 0);
       return std::vector<std::u16string>{Include(pipe)};
     },
     kStatusReadWrite, u"pipe.ksc\" cannot be included: it is a pipe, not a file."},
    {"/dev/zero included",
     [](RecordingFixture&) { return std::vector<std::u16string>{Include("/dev/zero")}; },
     kStatusReadWrite, u"\"/dev/zero\" cannot be included: it is a device, not a file."},
    {"a folder included",
     [](RecordingFixture& fx) {
       std::filesystem::create_directory(fx.Path("inside"));
       return std::vector<std::u16string>{Include(fx.Path("inside"))};
     },
     kStatusReadWrite, u"inside\" cannot be included: it is a folder."},
    {"an include larger than a script may be",
     [](RecordingFixture& fx) {
       const std::string big = fx.Path("big.ksc");
       WriteWhole(big, ScriptBytes({u"int a = 1;"}));
       std::filesystem::resize_file(big, (uint64_t{64} << 20) + 2);  // sparse: no memory
       return std::vector<std::u16string>{Include(big)};
     },
     kStatusNoMemory, u"it is larger than the 64 MB a script file may be."},
    {"a real out of range",
     [](RecordingFixture&) { return std::vector<std::u16string>{u"real b = 1.5e99999;"}; },
     kStatusBadParameter,
     u"\"1.5e99999\" is out of range: a real lies between -3.4e38 and 3.4e38."},
    {"an exponent without its point",
     [](RecordingFixture&) { return std::vector<std::u16string>{u"real b = 1e99999;"}; },
     kStatusBadParameter, u"\"1e99999\" is not a number the script can read"},
    {"a wait out of range",
     [](RecordingFixture&) { return std::vector<std::u16string>{u"Wait: (1.5e99)"}; },
     kStatusBadParameter, u"\"1.5e99\" is out of range"},
    {"a number the script cannot read",
     [](RecordingFixture&) { return std::vector<std::u16string>{u"int c = 12abc;"}; },
     kStatusBadParameter, u"abc"},
    {"an 800 kB line that fails",
     [](RecordingFixture&) {
       return std::vector<std::u16string>{u"bogus" + std::u16string(400'000, u'y') + u";"};
     },
     kStatusBadParameter, u"the script language knows."},
    // Past the limit within the block that ends the line, and far past it.
    {"a line just longer than any text",
     [](RecordingFixture&) {
       return std::vector<std::u16string>{u"int a = 1;",
                                          u"// " + std::u16string(size_t{1} << 24, u'z')};
     },
     kStatusNoMemory, u"A line of the script is longer than the 16777216 characters"},
    {"a line far longer than any text",
     [](RecordingFixture&) {
       return std::vector<std::u16string>{u"int a = 1;",
                                          u"// " + std::u16string(size_t{3} << 23, u'z')};
     },
     kStatusNoMemory, u"A line of the script is longer than the 16777216 characters"},
    // The player's reader ends a line at a NUL; an included file's keeps it in the line.
    {"a line holding a NUL",
     [](RecordingFixture& fx) {
       const std::string nul = fx.Path("nul.ksc");
       WriteWhole(nul, ScriptBytes({u"zz" + std::u16string(1, u'\0') + u"yy;"}));
       return std::vector<std::u16string>{Include(nul)};
     },
     kStatusBadParameter, u"String: zz\u2400yy;"},
};

class ScriptHostile : public ::testing::TestWithParam<Hostile> {};

// Writes the case's lines with the recorder and the saver, as a recorded script is made.
void MakeScript(RecordingFixture& fx, const std::vector<std::u16string>& lines,
                const std::string& path) {
  CScriptManager& m = *fx.manager;
  ASSERT_EQ(m.WriteScriptHeader(0), kStatusOk);
  for (const std::u16string& line : lines) {
    gCString text;
    ASSERT_EQ(text.AssignN(line.data(), static_cast<int64_t>(line.size())), 0u);
    ASSERT_EQ(m.GetOutputStream()->WriteString(text, 1), kStatusOk);
  }
  fx.host.answers.push_back({kStatusOk, path});
  ASSERT_EQ(m.Stop(), kStatusOk);
  ASSERT_TRUE(std::filesystem::exists(path));
}

TEST_P(ScriptHostile, EndsWithinItsLimitAndSaysWhy) {
  const Hostile& c = GetParam();
  RecordingFixture fx;
  ScriptMemory::SetBudgetMB(kBudgetMB);
  const std::string path = fx.Path("hostile.ksr");
  MakeScript(fx, c.lines(fx), path);
  if (HasFatalFailure()) return;
  CScriptManager& m = *fx.manager;
  const gCString text = PathOf(path);
  ASSERT_EQ(m.OpenForPlayback(&text), kStatusOk);
  // Steps give way on the wall clock.
  plat::SetManualClock(false);
  HeadlessMessageBoxes().Clear();
  PeakMemory memory;
  ASSERT_EQ(m.StartPlayback(0), kStatusOk);
  int turns = 0;
  fx.host.onInterface = [&](int) {
    if (c.stopAfter > 0 && ++turns == c.stopAfter) {
      EXPECT_EQ(m.Stop(), kStatusOk);
    }
    return true;
  };
  int ticks = 0;
  for (; ticks < 200 && m.GetState() == kScriptPlaying; ++ticks) {
    EXPECT_EQ(m.Tick(), kStatusOk);
    // A top-level step gives way by itself: the strip's Stop comes between two ticks.
    if (c.stopAfter > 0 && fx.host.interfaceRuns == 0 && ticks + 1 == c.stopAfter) {
      EXPECT_EQ(m.Stop(), kStatusOk);
    }
  }
  const uint64_t peak = memory.Stop();
  EXPECT_EQ(m.GetState(), kScriptLoaded) << "after " << ticks << " ticks";
  EXPECT_FALSE(m.IsBusy());
  EXPECT_EQ(m.context.frames.Count(), 0);
  EXPECT_EQ(m.includeStack.Count(), 0);
  const std::vector<std::u16string> boxes = fx.BoxTexts();
  if (c.says.empty()) {
    EXPECT_TRUE(boxes.empty()) << Narrow16(boxes.empty() ? u"" : boxes.back());
  } else {
    ASSERT_FALSE(boxes.empty());
    const std::u16string& box = boxes.back();
    EXPECT_NE(box.find(c.says), std::u16string::npos) << Narrow16(box);
    EXPECT_EQ(m.FailureStatus(), c.status) << Narrow16(box);
    // Every row fits the screen: a long statement or path is cut with an ellipsis.
    size_t row = 0;
    for (size_t at = 0; at <= box.size();) {
      size_t end = box.find(u"\r\n", at);
      if (end == std::u16string::npos) end = box.size();
      row = std::max(row, end - at);
      at = end + 2;
    }
    EXPECT_LE(row, 400u) << Narrow16(box.substr(0, 600));
  }
  EXPECT_LE(peak, uint64_t{kBudgetMB + kPeakSlackMB} << 20) << "peak " << (peak >> 20) << " MB";
  // Closed, the script's values hold nothing of the budget.
  EXPECT_EQ(m.CloseScript(), kStatusOk);
  EXPECT_EQ(ScriptMemory::InUse(), 0u);
  ScriptMemory::SetBudgetMB(0);
}

std::string CaseName(const ::testing::TestParamInfo<Hostile>& info) {
  std::string name;
  for (const char* p = info.param.name; *p; ++p)
    if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
  return name;
}

INSTANTIATE_TEST_SUITE_P(Table, ScriptHostile, ::testing::ValuesIn(kHostile), CaseName);

}  // namespace
}  // namespace hostile
}  // namespace kvrec

namespace kvrec {
namespace hostile {
namespace {

// Plays the saved script to its end with ticks.
void PlayToEnd(RecordingFixture& fx, const std::string& path) {
  CScriptManager& m = *fx.manager;
  const gCString text = PathOf(path);
  ASSERT_EQ(m.OpenForPlayback(&text), kStatusOk);
  ASSERT_EQ(m.StartPlayback(0), kStatusOk);
  for (int i = 0; i < 100 && m.GetState() == kScriptPlaying; ++i) {
    plat::AdvanceManualClock(1000);
    EXPECT_EQ(m.Tick(), kStatusOk);
  }
  EXPECT_EQ(m.GetState(), kScriptLoaded);
}

TEST(ScriptFileQuestion, ThePersonIsAskedOncePerRunNamingTheFileAndTheChange) {
  RecordingFixture fx;
  const std::string from = fx.Path("from.txt");
  const std::string copy1 = fx.Path("copy1.txt"), copy2 = fx.Path("copy2.txt");
  const std::string path = fx.Path("files.ksr");
  MakeScript(fx,
             {u"FileCopy(\"" + U16(from) + u"\", \"/dev/null\");",
              u"FileCopy(\"" + U16(from) + u"\", \"" + U16(copy1) + u"\");",
              u"FileCopy(\"" + U16(from) + u"\", \"" + U16(copy2) + u"\");",
              u"FileDelete(\"" + U16(from) + u"\");"},
             path);
  if (HasFatalFailure()) return;
  CScriptManager& m = *fx.manager;
  const auto reset = [&] {
    WriteWhole(from, "painted");
    std::filesystem::remove(copy1);
    std::filesystem::remove(copy2);
    fx.host.questions.clear();
  };

  // Refused: nothing changes, and the script goes on to its end without a box.
  reset();
  fx.host.fileAnswers = {false};
  PlayToEnd(fx, path);
  ASSERT_EQ(fx.host.questions.size(), 1u);
  EXPECT_TRUE(fx.BoxTexts().empty());
  EXPECT_EQ(ReadWhole(from), "painted");
  EXPECT_FALSE(std::filesystem::exists(copy1));
  EXPECT_FALSE(std::filesystem::exists(copy2));

  // Allowed: one question, before the first change, naming it; a device as the target was
  // refused before anything was asked. While it is up the script's tick plays nothing.
  reset();
  fx.host.fileAnswers = {true};
  bool busy = false;
  uint32_t lineBefore = 0, lineAfter = 0;
  fx.host.onQuestion = [&] {
    busy = m.IsBusy();
    lineBefore = m.currentLine;
    EXPECT_EQ(m.Tick(), kStatusOk);
    lineAfter = m.currentLine;
  };
  PlayToEnd(fx, path);
  ASSERT_EQ(fx.host.questions.size(), 1u);
  EXPECT_EQ(fx.host.questions[0].change, CScriptRuntime::FileChange::kCopy);
  EXPECT_EQ(fx.host.questions[0].path, U16(from));
  EXPECT_EQ(fx.host.questions[0].target, U16(copy1));
  EXPECT_TRUE(busy);
  EXPECT_EQ(lineAfter, lineBefore);
  EXPECT_EQ(ReadWhole(copy1), "painted");
  EXPECT_EQ(ReadWhole(copy2), "painted");
  EXPECT_FALSE(std::filesystem::exists(from));
  EXPECT_TRUE(fx.BoxTexts().empty());

  // A new run of the same script is asked again.
  reset();
  fx.host.onQuestion = nullptr;
  fx.host.fileAnswers = {false};
  PlayToEnd(fx, path);
  EXPECT_EQ(fx.host.questions.size(), 1u);
  EXPECT_TRUE(std::filesystem::exists(from));
  EXPECT_FALSE(std::filesystem::exists(copy1));
}

}  // namespace
}  // namespace hostile
}  // namespace kvrec
