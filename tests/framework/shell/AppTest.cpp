// The application object's own services: entry, command line, language, platform set-up,
// resource files, jobs, the crash hook and the font engine.
#include <atomic>
#include <fstream>
#include <limits>

#include "ShellFixture.h"
#include "framework/core/WorkerJob.h"
#include "framework/shell/AppEntry.h"
#include "framework/shell/CTabletManager.h"
#include "framework/shell/FontEngine.h"
#include "framework/shell/UserLanguage.h"
#include "platform/Process.h"
#include "support/ScopedAllocFailure.h"

namespace shelltest {
namespace {

// The fixture is for tests that build a FakeApp or look at the application-wide pointers; the
// command line, language table and font engine tests need none of that and use plain TEST.
class AppTest : public ShellTest {};

// BuildCommandLine skips the program's name, trims white space from both ends of each argument,
// quotes it and joins the results with one space. An argument of white space alone stays as an
// empty pair of quotes, so " \r\n" and "x" give "" "x" and the position of later arguments is
// kept. Input is UTF-8: the bytes C3 A9 come out as the single unit 00E9.
TEST(CommandLine, EveryArgumentTrimmedAndQuoted) {
  struct Case {
    std::vector<const char*> argv;
    std::u16string expected;
  };
  const Case cases[] = {
      {{"kolvane"}, u""},
      {{"kolvane", "one two", "three\t"}, u"\"one two\" \"three\""},
      {{"kolvane", "-rm"}, u"\"-rm\""},
      {{"kolvane", " \r\n", "x"}, u"\"\" \"x\""},
      {{"kolvane", "caf\xC3\xA9.ptg"}, u"\"caf\u00E9.ptg\""},
  };
  for (const Case& c : cases) {
    gCString out;
    ASSERT_EQ(BuildCommandLine(static_cast<int>(c.argv.size()), c.argv.data(), out), 0u);
    EXPECT_EQ(std::u16string(out.Text()), c.expected);
  }
}

// Unlike the command line, the vector neither trims nor quotes. Inner quotes, leading spaces, a
// trailing line feed and an empty argument all survive, so a file whose name really has them can
// still be opened.
TEST(CommandLine, TheArgumentVectorKeepsEveryNameAsItCame) {
  struct Case {
    std::vector<const char*> argv;
    std::vector<std::u16string> expected;
  };
  const Case cases[] = {
      {{"kolvane"}, {}},
      {{"kolvane", "-rm"}, {u"-rm"}},
      {{"kolvane", "say \"hi\".ptg", "  lead.png", "trail\n", ""},
       {u"say \"hi\".ptg", u"  lead.png", u"trail\n", u""}},
      {{"kolvane", "caf\xC3\xA9.ptg"}, {u"caf\u00E9.ptg"}},
  };
  for (const Case& c : cases) {
    // The list starts with an entry in it, so the count check proves that BuildArguments replaces
    // the old contents. With the program's name alone the list must end up empty.
    gCArray<gCString> out;
    (void)out.Add(gCString(u"stale"));
    ASSERT_EQ(BuildArguments(static_cast<int>(c.argv.size()), c.argv.data(), &out), 0u);
    ASSERT_EQ(out.Count(), static_cast<int32_t>(c.expected.size()));
    for (int32_t i = 0; i < out.Count(); ++i)
      EXPECT_EQ(std::u16string(out[i].Text()), c.expected[static_cast<size_t>(i)]);
  }
  EXPECT_EQ(BuildArguments(1, cases[0].argv.data(), nullptr), kStatusBadParameter);
}

// No FakeApp exists here, so AppMain finds no application to run and answers -1.
TEST_F(AppTest, EntryWithoutApplicationReturnsAllOnes) {
  char name[] = "kolvane";
  char* argv[] = {name, nullptr};
  EXPECT_EQ(AppMain(1, argv), -1);
}

TEST_F(AppTest, EntryRunsTheApplicationOnTheActiveBackend) {
  FakeApp app;
  app.exitResult = 4;
  // The close request goes in as soon as the main window exists, so the run has an end and AppMain
  // can hand back exitResult, 4. The lambda returns the status of CreateMainWindow, so a failed
  // creation isn't hidden.
  app.onProcessCommandLine = [&](FakeApp& a) {
    const gCStatus s = a.CreateMainWindow(nullptr, -1, 100, 100, nullptr, 0);
    Backend().InjectCloseRequest(dynamic_cast<CWinWindow*>(GetMainWindow())->GetHandle());
    return s;
  };
  char name[] = "kolvane", file[] = " my painting.ptg ";
  char* argv[] = {name, file, nullptr};
  EXPECT_EQ(AppMain(2, argv), 4);
  EXPECT_EQ(app.commandLine, u"\"my painting.ptg\"");
  ASSERT_EQ(app.GetArguments().Count(), 1) << "the vector reaches the application too";
  EXPECT_EQ(std::u16string(app.GetArguments()[0].Text()), u" my painting.ptg ");
  EXPECT_EQ(app.GetShowCommand(), 1);
  // The crash hook must be gone once AppMain returns, as the application it reports to does not
  // outlive the test.
  EXPECT_EQ(plat::InstalledCrashHook(), nullptr);
}

// Records the calls an application makes on its tablet. The log and the answer of Open are static
// because the factories are lambdas without captures and the application creates the object
// itself. Set log before any tablet is made: the methods write through it without a null check.
// ProcessPending answers 11, a number that is easy to recognise when it is passed on.
class FakeTablet : public CTabletManager {
 public:
  static inline std::vector<std::string>* log = nullptr;
  static inline gCStatus openAnswer = 0;
  gCStatus Open() override {
    log->push_back("open");
    return openAnswer;
  }
  void Close() override { log->push_back("close"); }
  void Update() override { log->push_back("update"); }
  gCStatus ProcessPending() override { return 11; }
};

// After the filter has run the tablet has been closed exactly once and the application no longer
// holds it. OnEndSession with 0 must be the last call the application saw.
TEST_F(AppTest, CrashFilterClosesPenInputFirstThenTellsTheApplication) {
  std::vector<std::string> log;
  FakeApp app;
  FakeTablet::log = &log;
  SetTabletManagerFactory([]() -> CTabletManager* { return new FakeTablet(); });
  ASSERT_EQ(app.InitPlatform(), 0u);
  // The factory is process-wide, so it is taken out as soon as InitPlatform has used it; otherwise
  // applications in later tests would get a FakeTablet too.
  SetTabletManagerFactory(nullptr);
  EXPECT_EQ(CrashReportFilter(), 0u);
  EXPECT_EQ(log, (std::vector<std::string>{"open", "close"}));
  EXPECT_EQ(app.GetTabletManager(), nullptr);
  EXPECT_EQ(app.calls.back(), "OnEndSession 0");
}

// InitPlatform takes one worker for each processor but at least one, so a processor count of 0
// still gives 1 worker. The second half follows one application through a failing factory, a
// failing Open and a repeated call.
TEST_F(AppTest, InitPlatformSetsWorkersAndOpensTheTablet) {
  std::vector<std::string> log;  // outlives the applications, whose tablets write to it
  FakeTablet::log = &log;
  struct Case {
    uint32_t processors;
    int32_t workers;
  };
  for (const Case c : {Case{0, 1}, Case{1, 1}, Case{2, 2}, Case{6, 6}}) {
    FakeApp app;
    app.processors = c.processors;
    EXPECT_EQ(app.InitPlatform(), 0u);
    EXPECT_EQ(WorkerJob::WorkerCount(), c.workers);
    EXPECT_EQ(app.GetTabletManager(), nullptr);  // no pen input installed: the mouse alone
  }
  FakeApp app;
  // A factory that yields null gives 5, the status RunJobSimple also gives when memory runs out.
  // Nothing is kept, so the next call asks the factory again.
  SetTabletManagerFactory([]() -> CTabletManager* { return nullptr; });
  EXPECT_EQ(app.InitPlatform(), 5u);
  SetTabletManagerFactory([]() -> CTabletManager* { return new FakeTablet(); });
  // A failing Open passes its status up, but the tablet stays with the application. The next
  // InitPlatform therefore finds it, answers 0 and does not open it again, which is why the log
  // has a single "open".
  FakeTablet::openAnswer = 24;
  EXPECT_EQ(app.InitPlatform(), 24u);
  FakeTablet::openAnswer = 0;
  ASSERT_NE(app.GetTabletManager(), nullptr);
  // Made once.
  EXPECT_EQ(app.InitPlatform(), 0u);
  EXPECT_EQ(std::count(log.begin(), log.end(), "open"), 1);
  SetTabletManagerFactory(nullptr);
  // Ticks update it; pending pen work goes to it unless quitting.
  (void)app.Tick();  // with idle work off a tick answers kStatusHandled
  EXPECT_EQ(log.back(), "update");
  EXPECT_EQ(app.ProcessPendingPen(), 11u);
  // The qualified call runs the Quit of CAppBase itself, past any override in FakeApp. From then
  // on ProcessPendingPen answers 1 without the tablet's 11.
  app.CAppBase::Quit();
  EXPECT_EQ(app.ProcessPendingPen(), 1u);
}

// For some languages the region part of the id decides. Spanish 0x040A gives 4 while 0x0C0A and
// 0x080A give 14, Portuguese 0x0816 gives 12 and 0x0416 gives 13, and Chinese splits into 7 and 8.
// An id without an index gives 0xFFFFFFFF.
TEST(UserLanguage, LanguageIdsMapToTheProgramsIndexes) {
  struct Case {
    uint16_t langId;
    uint32_t code;
  };
  const Case cases[] = {
      {0x0409, 0},          {0x040C, 1},          {0x0407, 2},          {0x0410, 3},
      {0x040A, 4},          {0x0C0A, 14},         {0x080A, 14},         {0x0413, 5},
      {0x0419, 6},          {0x0804, 7},          {0x1004, 7},          {0x0404, 8},
      {0x0C04, 8},          {0x1404, 8},          {0x0411, 9},          {0x0408, 10},
      {0x041F, 11},         {0x0816, 12},         {0x0416, 13},         {0x0412, 15},
      {0x0401, 0xFFFFFFFF}, {0x0000, 0xFFFFFFFF}, {0x0003, 0xFFFFFFFF}, {0x0420, 0xFFFFFFFF},
  };
  for (const Case& c : cases) EXPECT_EQ(LanguageCodeFromLangId(c.langId), c.code) << c.langId;
}

// Each locale goes through both steps, first to a language id and then to an index. An encoding
// after the dot or a modifier after the @ has no effect. Without a region a default is taken: "es"
// counts as es_ES, "zh" as zh_CN and "pt" as pt_PT.
TEST(UserLanguage, LocalesGiveTheSystemsIds) {
  struct Case {
    const char* locale;
    uint32_t code;
  };
  const Case cases[] = {
      {"en_GB.UTF-8", 0},    {"fr_CA", 1},     {"de_DE@euro", 2},     {"it", 3},
      {"es_ES.UTF-8", 4},    {"es", 4},        {"es_MX", 14},         {"nl_BE", 5},
      {"ru_RU", 6},          {"zh_CN", 7},     {"zh_SG", 7},          {"zh", 7},
      {"zh_TW", 8},          {"zh_HK", 8},     {"zh_MO", 8},          {"ja_JP", 9},
      {"el_GR", 10},         {"tr_TR", 11},    {"pt_PT", 12},         {"pt", 12},
      {"pt_BR.UTF-8", 13},   {"ko_KR", 15},    {"ar_EG", 0xFFFFFFFF}, {"C", 0xFFFFFFFF},
      {"POSIX", 0xFFFFFFFF}, {"", 0xFFFFFFFF},
  };
  for (const Case& c : cases)
    EXPECT_EQ(LanguageCodeFromLangId(LangIdFromLocale(c.locale)), c.code) << c.locale;
}

TEST_F(AppTest, UserLanguageComesFromTheLocale) {
  FakeApp app;
  const char* old = std::getenv("LC_ALL");
  // The value is copied before the first setenv, which may make the pointer from getenv stale.
  // After that the pointer serves only to tell whether the variable was set at all, so that an
  // unset LC_ALL is unset again rather than left empty.
  const std::string saved = old ? old : "";
  setenv("LC_ALL", "pt_BR.UTF-8", 1);
  EXPECT_EQ(app.GetUserLanguage(), 13u);
  setenv("LC_ALL", "ar_EG.UTF-8", 1);
  EXPECT_EQ(app.GetUserLanguage(), 0xFFFFFFFFu);
  if (old)
    setenv("LC_ALL", saved.c_str(), 1);
  else
    unsetenv("LC_ALL");
}

// Missing resource files are no error: InitInstance still answers 0 and leaves both files closed.
// The qualified call makes sure that the code of CApp runs and not an override in FakeApp.
TEST_F(AppTest, InitInstanceRunsWithoutResourceFiles) {
  FakeApp app;
  EXPECT_EQ(app.CApp::InitInstance(), 0u);
  EXPECT_FALSE(app.HasSystemResourceFile());
  EXPECT_FALSE(app.HasSecondResourceFile());
  EXPECT_TRUE(app.SecondResourceFileName().IsEmpty());
  gCString folder;
  app.GetWorkingFolder(folder);
  std::string path = plat::ExecutablePath();
  // The + 1 keeps the slash, so a working folder always ends in one and a name can be appended
  // directly. The support folder is the same folder here.
  EXPECT_EQ(std::string(folder.ToUtf8().CStr()), path.substr(0, path.rfind('/') + 1));
  app.GetSupportFolder(folder);
  EXPECT_EQ(std::string(folder.ToUtf8().CStr()), path.substr(0, path.rfind('/') + 1));
  EXPECT_EQ(app.GetAppCode(), 0x3F3F3F3Fu);
}

// With no second name given, the system file is opened a second time and its name is filled in as
// the second name.
TEST_F(AppTest, InitInstanceOpensTheResourceFileTwiceWithoutASecondName) {
  FakeApp app;
  // A resource folder of the test's own beside the program.
  EXPECT_EQ(kStatusOk, app.ResourceFolderName().AssignAnsi("ShellTestResources"));
  gCString folder;
  app.GetWorkingFolder(folder);
  const std::string dir = std::string(folder.ToUtf8().CStr()) + "ShellTestResources";
  std::filesystem::create_directories(dir);
  // The temporary stream closes at the end of this statement, so the byte is on disk before
  // InitInstance looks for the file.
  std::ofstream(dir + "/system.brf") << "x";
  EXPECT_EQ(app.CApp::InitInstance(), 0u);
  EXPECT_TRUE(app.HasSystemResourceFile());
  EXPECT_TRUE(app.HasSecondResourceFile());
  EXPECT_EQ(app.SecondResourceFileName(), u"system.brf");
  // A name that would leave the folder is not opened.
  FakeApp other;
  // The parent folder exists, so only a check of the name itself can keep it from being used.
  // Refusing it is not a failure of InitInstance, which still answers 0.
  EXPECT_EQ(kStatusOk, other.ResourceFolderName().AssignAnsi(".."));
  EXPECT_EQ(other.CApp::InitInstance(), 0u);
  EXPECT_FALSE(other.HasSystemResourceFile());
  std::filesystem::remove_all(dir);
}

// Atomic because jobs add to it from worker threads, and at namespace scope because the job
// lambdas capture nothing.
std::atomic<int> gJobSum{0};

// Nothing waits for the jobs explicitly: leaving the inner block destroys the application, and
// that must finish every queued job before the sum is read. Each i adds 2i through RunJob and i
// through RunJobSimple, so 1 to 100 give 3 * 5050 = 15150.
TEST_F(AppTest, JobsRunAndFinishBeforeTheApplicationGoes) {
  gJobSum = 0;
  {
    FakeApp app;
    for (int i = 1; i <= 100; ++i) {
      ASSERT_EQ(app.RunJob([](uint64_t a, uint64_t b) { gJobSum += static_cast<int>(a * b); },
                           static_cast<uint64_t>(i), 2),
                0u);
      ASSERT_EQ(app.RunJobSimple([](uint64_t a) { gJobSum += static_cast<int>(a); },
                                 static_cast<uint64_t>(i)),
                0u);
    }
  }
  EXPECT_EQ(gJobSum.load(), 3 * 5050);
}

TEST_F(AppTest, JobsWithThreadingOffRunAtOnceAndNoMemoryRunsNothing) {
  FakeApp app;
  gJobSum = 0;
  // With threading off the job has run by the time RunJob returns, so the sum can be read at once.
  WorkerJob::SetThreading(0);
  EXPECT_EQ(app.RunJob([](uint64_t a, uint64_t b) { gJobSum += static_cast<int>(a + b); }, 2, 3),
            0u);
  EXPECT_EQ(gJobSum.load(), 5);
  WorkerJob::SetThreading(1);
  {
    // If the job ran in spite of the failed allocation, the sum would become 100; it has to stay
    // at the 5 from before.
    ScopedAllocFailure fail(1);
    EXPECT_EQ(app.RunJobSimple([](uint64_t) { gJobSum = 100; }, 0), 5u);
  }
  EXPECT_EQ(gJobSum.load(), 5);
}

TEST(FontEngine, StartsOnceStopsAndSetsTheGammaTables) {
  // The engine is process-wide and an earlier test may have left it running, so it is stopped
  // first. The double calls below show that a second start keeps the same library and that a stop
  // with nothing running does no harm.
  ShutdownFontEngine();
  EXPECT_EQ(GetFontLibrary(), nullptr);
  EXPECT_EQ(InitFontEngine(), 0u);
  FT_LibraryRec_* library = GetFontLibrary();
  ASSERT_NE(library, nullptr);
  EXPECT_EQ(InitFontEngine(), 0u);
  EXPECT_EQ(GetFontLibrary(), library);
  ShutdownFontEngine();
  EXPECT_EQ(GetFontLibrary(), nullptr);
  ShutdownFontEngine();

  SetTextGamma(1.0f);
  for (int i = 0; i < 256; ++i) {
    EXPECT_EQ(GetTextGammaTable()[i], i);
    EXPECT_EQ(GetTextInverseGammaTable()[i], i);
  }
  // An entry is 255 * (i / 255) ^ gamma rounded to the nearest whole number, and the inverse table
  // uses 1 / gamma. For 128 and gamma 2 that is 255 * 0.50196 squared = 64.25, and 255 * 0.70849 =
  // 180.66.
  SetTextGamma(2.0f);
  EXPECT_EQ(GetTextGammaTable()[128], 64);          // 64.25
  EXPECT_EQ(GetTextInverseGammaTable()[128], 181);  // 180.66
  EXPECT_EQ(GetTextGammaTable()[255], 255);
  EXPECT_EQ(GetTextGammaTable()[0], 0);
  EXPECT_EQ(GetTextGammaTable()[1], 0);
  // A gamma that is not a number is ignored and both tables keep the values for 2.
  SetTextGamma(std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(GetTextGammaTable()[128], 64);
  EXPECT_EQ(GetTextInverseGammaTable()[128], 181);
  // The tables are shared by the whole process, so they go back to the identity for whatever draws
  // text next.
  SetTextGamma(1.0f);
}

// Constructing the application is enough to start the font engine; neither InitPlatform nor
// InitInstance is called. Its destruction clears the application-wide pointers, so nothing is left
// pointing at a dead object.
TEST_F(AppTest, ApplicationStartsTheFontEngineAndGoesWithIt) {
  {
    FakeApp app;
    EXPECT_NE(GetFontLibrary(), nullptr);
    EXPECT_EQ(GetApp(), &app);
  }
  EXPECT_EQ(GetFontLibrary(), nullptr);
  EXPECT_EQ(GetApp(), nullptr);
  EXPECT_EQ(GetMainWindow(), nullptr);
}

}  // namespace
}  // namespace shelltest
