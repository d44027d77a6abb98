/*
 * Evaluates expressions that call the script's built-in functions and checks their values. Results
 * and failing statuses are turned into one text form so that tables can hold both; where the exact
 * float matters, the value is read directly. Functions about the painting send messages to an
 * engine target that the test registers, while file functions put their question to the test
 * runtime, which answers from a list filled beforehand. The noise seed and the engine target live
 * outside the fixture, so they have to be set before the expressions that use them.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "ScriptTestSupport.h"
#include "engine/layers/base/CLayerBase.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/project/CProjectInfo.h"
#include "framework/image/ops/HashNoise.h"
#include "framework/image/ops/NoiseGenerators.h"

namespace {

struct BuiltinCase {
  std::u16string expression;
  std::string value;  // "fails" for status 6
};

// The caller owns the value that Eval hands out, so it is deleted here after being described. On
// failure it is not looked at, and deleting a null pointer does nothing.
std::string Evaluate(ScriptFixture& f, const std::u16string& text) {
  CScriptVarDef::CVariable* value = nullptr;
  const gCStatus status = f.Eval(text, &value);
  const std::string out = status == kStatusOk ? Describe(value) : "fails " + std::to_string(status);
  delete value;
  return out;
}

TEST(ScriptBuiltins, Mathematics) {
  // abs also drops the fraction, which fabs keeps. mod cuts both operands to whole numbers first:
  // 7.9 and 3.9 become 7 and 3, leaving 1, while 0.5 becomes 0 and gives nan. The result takes the
  // dividend's sign. The lowest int by -1 must be answered with 0, as that division overflows in
  // C++.
  const BuiltinCase cases[] = {
      {u"abs(-2.7)", "real 2"},
      {u"fabs(-2.7)", "real 2.7"},
      {u"mod(7, 3)", "real 1"},
      {u"mod(-7, 3)", "real -1"},
      {u"mod(7.9, 3.9)", "real 1"},
      {u"mod(5, 0.5)", "real nan"},
      {u"mod(-2147483648, -1)", "real 0"},
      {u"fmod(7.5, 2)", "real 1.5"},
      {u"sqrt(4)", "real 2"},
      {u"pow(2, 10)", "real 1024"},
      {u"atan2(1, 1) * 4", "real 3.14159"},
      {u"sin(s)", "fails 6"},
      {u"sqrt 4", "fails 6"},
      {u"pow(2 3)", "fails 6"},
      {u"cos(0", "fails 6"},
  };
  ScriptFixture f;
  // Needed by the sin(s) row, which shows that a text argument fails.
  ASSERT_EQ(f.Declare(ScriptVarKind::kString, u"s = \"x\""), 0u);
  for (const BuiltinCase& c : cases) {
    EXPECT_EQ(Evaluate(f, c.expression), c.value) << Narrow(c.expression);
  }
  // A built-in name is never found as a variable: the function is tried first.
  ASSERT_EQ(f.Declare(ScriptVarKind::kInt, u"sqrt = 9"), 0u);
  EXPECT_EQ(Evaluate(f, u"sqrt(16)"), "real 4");
}

TEST(ScriptBuiltins, RandomStartsFromZeroAndKeepsItsRanges) {
  ScriptFixture f;
  // The first step from z = w = 0, worked by hand: z = 214013, w = 0x9E3779B9,
  // x = z ^ w, r = ((x << 16) ^ x) & 0x0FFFFFFF.
  const uint32_t z = 214013u, w = 0x9E3779B9u, x = z ^ w;
  // The mask keeps 28 bits and the factor is about 2^-28, so the result lies between 0 and 1. Here
  // x is 0x9E343A44 and r is 0x04703A44, or 74463812, which gives about 0.277.
  const float first = static_cast<float>(((x << 16) ^ x) & 0x0FFFFFFFu) * 3.7252903e-9f;
  CScriptVarDef::CVariable* value = nullptr;
  // Has to be the first draw, as each call moves the generator on.
  ASSERT_EQ(f.Eval(u"Random()", &value), 0u);
  EXPECT_EQ(static_cast<CScriptVarDef::CRealVariable*>(value)->Value(), first);
  delete value;
  // One argument sets the upper end, two set both ends; the upper end itself must not come up.
  for (int i = 0; i < 200; ++i) {
    for (const auto& [text, low, high] :
         {std::tuple{u"Random(10)", 0.0f, 10.0f}, std::tuple{u"Random(5, 6)", 5.0f, 6.0f}}) {
      ASSERT_EQ(f.Eval(text, &value), 0u);
      const float v = static_cast<CScriptVarDef::CRealVariable*>(value)->Value();
      EXPECT_GE(v, low);
      EXPECT_LT(v, high);
      delete value;
    }
  }
  // Another runtime has its own generator, from zero again.
  ScriptFixture other;
  ASSERT_EQ(other.Eval(u"Random()", &value), 0u);
  // The first fixture has drawn 401 numbers by now, so equality shows that the two share no state.
  EXPECT_EQ(static_cast<CScriptVarDef::CRealVariable*>(value)->Value(), first);
  delete value;
}

TEST(ScriptBuiltins, NoiseAndCloud) {
  // The built-ins and the direct hash calls below read the same seed, so fixing it makes them
  // comparable.
  SetNoiseSeedWords(0, 0);
  ScriptFixture f;
  EXPECT_EQ(Evaluate(f, u"Noise(0.5)"), "real 0");
  EXPECT_EQ(Evaluate(f, u"Cloud(0.5)"), "real 0");
  CScriptVarDef::CVariable* value = nullptr;
  const struct {
    std::u16string args;
    float x, y;
  } points[] = {{u"(0.25, 0.75)", 0.25f, 0.75f}, {u"(100.5, -3)", 100.5f, -3.0f}};
  for (const auto& p : points) {
    ASSERT_EQ(f.Eval(u"Noise" + p.args, &value), 0u);
    EXPECT_EQ(static_cast<CScriptVarDef::CRealVariable*>(value)->Value(),
              static_cast<float>(HashValueNoise2D(p.x, p.y)) / 65535.0f);
    delete value;
    const float x = p.x, y = p.y;
    // Five octaves, each at double the frequency and half the weight of the one before. The
    // weights add up to 31 but the shift divides by 32, so with every octave at 65535 the sum
    // gives 63487, a little under full scale.
    const uint32_t octaves = 16u * HashValueNoise2D(x, y) + 8u * HashValueNoise2D(2 * x, 2 * y) +
                             4u * HashValueNoise2D(4 * x, 4 * y) +
                             2u * HashValueNoise2D(8 * x, 8 * y) + HashValueNoise2D(16 * x, 16 * y);
    // The hash function is checked by itself first, so a failure tells whether it or the built-in
    // is wrong.
    EXPECT_EQ(HashCloudNoise2D(x, y), octaves >> 5);
    ASSERT_EQ(f.Eval(u"Cloud" + p.args, &value), 0u);
    EXPECT_EQ(static_cast<CScriptVarDef::CRealVariable*>(value)->Value(),
              static_cast<float>(octaves >> 5) / 65535.0f);
    delete value;
  }
}

TEST(ScriptBuiltins, HashValueNoiseAtLatticePoints) {
  SetNoiseSeedWords(0, 0);
  // At a lattice point both fractions are 0: the corner's dot product is 0, the smooth
  // weights are 0, and the value is the middle, 32767, whatever the corner's gradient.
  for (const auto& [x, y] : {std::pair{0.0f, 0.0f}, std::pair{32768.0f / 204.0f, 0.0f},
                             std::pair{0.0f, -65536.0f / 204.0f}}) {
    EXPECT_EQ(HashValueNoise2D(x, y), 32767u) << x << ", " << y;
  }
  // Off the lattice the corners' gradients take part.
  int differing = 0;
  // At least 16 of the 19 points must differ, which leaves room for a few that hit the middle
  // value by chance.
  for (int i = 1; i < 20; ++i)
    differing += HashValueNoise2D(static_cast<float>(i) * 0.37f, 0.2f) != 32767u;
  EXPECT_GT(differing, 15);
}

// Answers the engine messages from its own canvas and painting info. It hands out addresses of its
// members, so it must outlive its time as the command target.
class LayerEngine : public gCCmdTarget {
 public:
  LayerEngine() {
    EXPECT_EQ(canvas.Init(), kStatusOk);
    CProjectInfo painting;
    painting.width = 64;
    painting.height = 48;
    EXPECT_EQ(canvas.SetUp(&painting), kStatusOk);
    // SetUp leaves a layer at index 0, so three insertions make four.
    for (int32_t i = 1; i < 4; ++i)
      EXPECT_EQ(canvas.GetLayerManager().InsertLayer(i, 0), kStatusOk);
    // The properties depend on the index, so reading the wrong layer shows: layer 2 has name 22,
    // opacity 0.5 and is the only hidden one.
    for (int32_t i = 0; i < 4; ++i) {
      CLayerBase* layer = canvas.GetLayer(i);
      (void)layer->SetName(gCString::FromInt(i * 11));
      layer->SetOpacity(0.25f * static_cast<float>(i));
      layer->SetVisible(i != 2 ? 1u : 0u);
      layer->SetBlendMode(static_cast<uint32_t>(i));
      layer->SetLockAll(i == 3 ? 1u : 0u);
      layer->SetPaintLocked(i == 1 ? 1u : 0u);
    }
  }
  // b carries the address of the caller's variable, whose type depends on the id. 2 reports the
  // message as handled; 0 leaves the variable untouched.
  int64_t HandleMessage(uint32_t id, uint64_t, uint64_t b, int32_t flag) override {
    if (flag != 0) return 0;
    if (id == 0xFF001135) {
      *reinterpret_cast<CCanvas**>(b) = &canvas;
      return 2;
    }
    if (id == 0xFF000005) {
      *reinterpret_cast<CProjectInfo**>(b) = &info;
      return 2;
    }
    // The first id asks for the layer count, 4, the other for the current layer's index, 2.
    if (id == 0xFF001002 || id == 0xFF001004) {
      *reinterpret_cast<int32_t*>(b) = id == 0xFF001002 ? 4 : 2;
      return 2;
    }
    return 0;
  }
  CCanvas canvas;
  CProjectInfo info;
};

TEST(ScriptBuiltins, LayersAndTheEnginesState) {
  LayerEngine engine;
  // Unlike the canvas, which is 64 x 48, so the painting's size must come from this info. The
  // resolution of 150.7 shows that the DPI is cut, not rounded.
  engine.info.width = 800;
  engine.info.height = 600;
  engine.info.resolution = 150.7f;
  SetEngineCommandTarget(&engine);
  ScriptFixture f;
  // Values other than zero, so an unset field cannot pass for the right answer.
  f.runtime.scriptState.transform.scaleX = 2.0f;
  f.runtime.scriptState.colour.red = 0.5f;
  f.runtime.pointerSample.pressure = 0.75f;
  f.runtime.pointerSample.eventType = 3;
  const BuiltinCase cases[] = {
      {u"LayerName(1)", "string 11"},
      {u"LayerOpacity(2)", "real 0.5"},
      {u"LayerVisible(2)", "flag 0"},
      {u"LayerBlendMode(3)", "int 3"},
      {u"LayerPropLockAll(3)", "flag 1"},
      {u"LayerPropPreservePixels(1)", "flag 1"},
      {u"LayerName(-1)", "fails 6"},
      {u"LayerName(4)", "fails 6"},
      {u"PaintingWidth()", "int 800"},
      {u"PaintingHeight()", "int 600"},
      {u"PaintingDPI()", "int 150"},
      {u"TransScaleX()", "real 2"},
      {u"ColourR()", "real 0.5"},
      {u"MousePressure()", "real 0.75"},
      {u"MouseEventType()", "int 3"},
      {u"LayerCount()", "int 4"},
      {u"CurrentLayerIndex()", "int 2"},
      {u"CurrentToolID()", "int 0"},
      {u"CurrentToolSetting()", "real 0"},
      // Without a current tool the argument is not read: it stands before the ")".
      {u"CurrentToolSetting(3000000060)", "fails 6"},
      {u"KeyShiftIsDown()", "flag 0"},
      {u"TransScaleX", "fails 6"},
  };
  for (const BuiltinCase& c : cases) {
    EXPECT_EQ(Evaluate(f, c.expression), c.value) << Narrow(c.expression);
  }
  std::vector<std::u16string> boxes = f.TakeBoxes();
  // Only the two indices outside 0 to 3 bring up a box. The other failing rows end with status 6
  // alone.
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0], u"Bad parameter has been passed.\nLayer index out of range:  -1");
  EXPECT_EQ(boxes[1], u"Bad parameter has been passed.\nLayer index out of range:  4");
  SetEngineCommandTarget(nullptr);
  // Index 0 was valid while the engine was registered, so this failure comes from the lack of a
  // target.
  EXPECT_EQ(Evaluate(f, u"LayerName(0)"), "fails 6");
  EXPECT_EQ(Evaluate(f, u"PaintingWidth()"), "fails 6");
}

class FileFolder {
 public:
  // The process id in the name keeps test processes that run at the same time out of each other's
  // folder.
  FileFolder() {
    folder_ =
        std::filesystem::temp_directory_path() / ("kv-script-files-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder_);
  }
  ~FileFolder() { std::filesystem::remove_all(folder_); }
  std::string Write(const std::string& name, const std::string& bytes) {
    // The stream is a temporary that closes at the end of this statement, so the bytes are in the
    // file before its path is returned.
    std::ofstream(folder_ / name, std::ios::binary) << bytes;
    return Path(name);
  }
  std::string Path(const std::string& name) const { return (folder_ / name).string(); }
  // A missing file reads as an empty text, just like an empty one, so the tests ask for existence
  // separately.
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 private:
  std::filesystem::path folder_;
};

// Each byte becomes one UTF-16 unit and nothing is escaped, so the path has to be ASCII without
// quotes.
std::u16string Quoted(const std::string& path) {
  return u"\"" + std::u16string(path.begin(), path.end()) + u"\"";
}

TEST(ScriptBuiltins, FilesAskBeforeTheyChangeAnything) {
  FileFolder folder;
  const std::string a = folder.Write("a.txt", "from a");
  const std::string b = folder.Write("b.txt", "kept b");
  // Only a name so far; the file does not exist until the copy makes it.
  const std::string c = folder.Path("c.txt");
  {
    ScriptFixture f;
    EXPECT_EQ(Evaluate(f, u"FileExists(" + Quoted(a) + u")"), "flag 1");
    EXPECT_EQ(Evaluate(f, u"FileExists(" + Quoted(c) + u")"), "flag 0");
    // Onto an existing file, even when allowed, a copy is refused and the target kept.
    f.runtime.fileChangeAnswers = {true};
    EXPECT_EQ(Evaluate(f, u"FileCopy(" + Quoted(a) + u", " + Quoted(b) + u")"), "flag 0");
    EXPECT_EQ(FileFolder::Read(b), "kept b");
    EXPECT_EQ(Evaluate(f, u"FileCopy(" + Quoted(a) + u", " + Quoted(c) + u")"), "flag 1");
    EXPECT_EQ(FileFolder::Read(c), "from a");
    // The script was allowed once: it deletes without a second question.
    EXPECT_EQ(Evaluate(f, u"FileDelete(" + Quoted(c) + u")"), "flag 1");
    EXPECT_FALSE(std::filesystem::exists(c));
    // Two copies and one deletion, but a single question: the permission is kept for the script's
    // runtime.
    EXPECT_EQ(f.runtime.questions.size(), 1u);
    EXPECT_EQ(Evaluate(f, u"FileDelete(" + Quoted(c) + u")"), "flag 1");  // already gone
  }
  {
    // A new runtime, so the permission given above does not carry over.
    ScriptFixture f;
    f.runtime.fileChangeAnswers = {false};
    // A refusal is an ordinary result of 0, not a failing status, so a script can test it and go
    // on.
    EXPECT_EQ(Evaluate(f, u"FileMove(" + Quoted(a) + u", " + Quoted(c) + u")"), "flag 0");
    EXPECT_TRUE(std::filesystem::exists(a));
    EXPECT_EQ(Evaluate(f, u"FileDelete(" + Quoted(b) + u")"), "flag 0");
    EXPECT_EQ(FileFolder::Read(b), "kept b");
  }
  // As a statement, the value dropped.
  PlayedScript script({u"FileRename(" + Quoted(a) + u", " + Quoted(c) + u");", u"int after = 1;"});
  // Set before playing, because the question comes up while the statement runs.
  script.runtime.fileChangeAnswers = {true};
  script.Play();
  EXPECT_FALSE(script.Reported());
  // The line after the rename has run, so dropping the value did not stop the script.
  EXPECT_EQ(script.Value(u"after"), "int 1");
  // The name was free again for the rename, since the first block deleted its copy.
  EXPECT_TRUE(std::filesystem::exists(c));
  EXPECT_FALSE(std::filesystem::exists(a));
}

}  // namespace
