// A person paints a picture: the program this tree built, started on an X server of the walk's
// own with a fresh home, driven only through the X test extension. It picks the oil brush and a
// colour in the corner pop-ups, paints three strokes, undoes and redoes the last by its keys,
// saves through the File menu and the file dialog, quits, starts again and opens the painting,
// exports it, and quits. Each step is checked on the screen's pixels, the files written and the
// exit status, and its shot kept for a person to look at.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>

#include "HeadlessPainting.h"
#include "WholeWorld.h"
#include "engine/backbone/document/RestartPainting.h"
#include "framework/core/gCFPath.h"
#include "framework/core/gCFile.h"
#include "framework/image/codecs/ImageFiles.h"

namespace whole {

namespace {

// The tool picker's first cell holds the oil brush and its second the watercolour brush.
constexpr uint32_t kOilBrushCell = 109261;
constexpr uint32_t kWatercolourCell = 109262;
// The colour picker's well, showing the current colour.
constexpr uint32_t kColourWell = 122310;
// How far the oil brush at its first-run size reaches beside the pen's path at 100%.
constexpr int kBrushReach = 40;

struct Stroke {
  std::vector<Point> path;
  Box Bounds() const {
    Box b{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (const Point& p : path) {
      b.left = std::min(b.left, p.x);
      b.top = std::min(b.top, p.y);
      b.right = std::max(b.right, p.x + 1);
      b.bottom = std::max(b.bottom, p.y + 1);
    }
    return b;
  }
  // Points every few pixels along the path.
  std::vector<Point> Samples() const {
    std::vector<Point> out;
    for (size_t i = 1; i < path.size(); ++i) {
      const Point a = path[i - 1], b = path[i];
      const int n = std::max(1, std::max(std::abs(b.x - a.x), std::abs(b.y - a.y)) / 8);
      for (int s = 0; s < n; ++s)
        out.push_back({a.x + (b.x - a.x) * s / n, a.y + (b.y - a.y) * s / n});
    }
    return out;
  }
};

// A horizontal line, a diagonal and a curve, in the main window's painting area.
std::vector<Stroke> ThreeStrokes(const Window& main) {
  const int W = main.width, H = main.height;
  Stroke line{{{W * 28 / 100, H * 22 / 100}, {W * 62 / 100, H * 22 / 100}}};
  Stroke diagonal{{{W * 32 / 100, H * 36 / 100}, {W * 52 / 100, H * 58 / 100}}};
  Stroke curve;
  for (int i = 0; i <= 24; ++i) {
    const double t = i / 24.0;
    curve.path.push_back({static_cast<int>(W * (0.66 + 0.18 * t)),
                          static_cast<int>(H * (0.55 - 0.25 * std::sin(3.14159265 * t)))});
  }
  return {line, diagonal, curve};
}

int Saturation(uint32_t p) {
  const int r = static_cast<int>((p >> 16) & 0xFF), g = static_cast<int>((p >> 8) & 0xFF),
            b = static_cast<int>(p & 0xFF);
  return std::max({r, g, b}) - std::min({r, g, b});
}

int Distance(uint32_t a, uint32_t b) {
  int d = 0;
  for (int shift : {16, 8, 0})
    d += std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF));
  return d;
}

// The colour the pixels of a box show most.
uint32_t Commonest(const Shot& shot, const Box& box) {
  std::map<uint32_t, int> counts;
  for (int y = box.top; y < box.bottom; ++y)
    for (int x = box.left; x < box.right; ++x) ++counts[shot.At(x, y)];
  uint32_t best = 0;
  int most = -1;
  for (const auto& [colour, n] : counts)
    if (n > most) {
      best = colour;
      most = n;
    }
  return best;
}

bool StartsAsPainting(const std::string& path) {
  gCString name;
  if (name.AssignUtf8(path.c_str()) != 0) return false;
  gCFile file;
  const gCFRef ref(name);
  if (file.OpenExisting(&ref, FileAccessMode::kRead) != 0) return false;
  const bool painting = IsPaintingFileStream(&file);
  (void)file.Close();
  return painting;
}

bool RestartPaintingLeft(const std::string& home) {
  std::error_code ignored;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(home, ignored))
    if (entry.path().filename().u16string() == kRestartFileName) return true;
  return false;
}

}  // namespace

class WholeWalkGui : public WholeWorld {};

TEST_F(WholeWalkGui, APersonPaintsSavesReopensAndExportsAPicture) {
  // 1. The first frame of the canvas: an empty painting.
  ASSERT_NO_FATAL_FAILURE(Start("01-started"));
  const Window main = session_->Main();
  const Box canvas = CanvasRegion(main);
  Shot start = Settled();

  // 2. The oil brush, picked in the tool picker the first run opens in its corner: another
  // brush first, so that the picker's answer shows, then the oil brush.
  const Point oil = layout_.ToolPickerCell(main, kOilBrushCell);
  const Point water = layout_.ToolPickerCell(main, kWatercolourCell);
  ASSERT_GE(oil.x, 0) << "the tool picker's tree has no oil brush cell";
  const Box oilCell{oil.x - 14, oil.y - 14, oil.x + 14, oil.y + 14};
  const Box waterCell{water.x - 14, water.y - 14, water.x + 14, water.y + 14};
  session_->Click(water);
  Shot shot;
  const bool picked = session_->WaitForShot(
      [&](const Shot& s) { return Differences(s, start, waterCell) > 20; }, kStepLimit, &shot);
  Keep(shot, "02a-watercolour-picked");
  ASSERT_TRUE(picked) << "the click on the watercolour cell changed nothing in the picker";
  const Shot watercolourPicked = shot;
  session_->Click(oil);
  // The pointer goes on once the click is taken (the watercolour's cell gives up its look), as a
  // person's hand takes its time: sent at once, a loaded program read the press where the
  // pointer had gone. Resting on the cell it would bring up the cell's tool tip over it.
  const bool taken = session_->WaitForShot(
      [&](const Shot& s) { return Differences(s, watercolourPicked, waterCell) > 20; }, kStepLimit,
      &shot);
  ASSERT_TRUE(taken) << "the click on the oil brush's cell changed nothing in the picker";
  session_->MoveTo(Point{(canvas.left + canvas.right) / 2, (canvas.top + canvas.bottom) / 2});
  // The oil brush's cell looks as it did when the oil brush was the first run's tool.
  const bool back = session_->WaitForShot(
      [&](const Shot& s) { return s.Region(oilCell) == start.Region(oilCell); }, kStepLimit, &shot);
  Keep(shot, "02b-oil-brush-picked");
  ASSERT_TRUE(back) << "the oil brush's cell does not show as the current tool again";

  // 3. A saturated colour far from the paper's, clicked in the ring (a blue hue) and then in
  // the square inside it.
  const Point picker = layout_.ColourPickerOrigin(main);
  Box well;
  int pickerW = 0, pickerH = 0;
  ASSERT_TRUE(layout_.ChildBox(122300, kColourWell, &well));
  ASSERT_TRUE(layout_.TreeSize(122300, &pickerW, &pickerH));
  const Box wellOnScreen{picker.x + well.left + 4, picker.y + well.top + 4,
                         picker.x + well.right - 4, picker.y + well.bottom - 4};
  const uint32_t paper = Commonest(start, {main.width / 2 - 20, main.height / 2 - 20,
                                           main.width / 2 + 20, main.height / 2 + 20});
  const uint32_t firstColour = Commonest(start, wellOnScreen);
  // The ring turns about the picker's bottom-right corner.
  const Point corner{picker.x + pickerW, picker.y + pickerH};
  const double blue = 62.0 * 3.14159265 / 180.0;
  session_->Click({corner.x - static_cast<int>(245 * std::cos(blue)),
                   corner.y - static_cast<int>(245 * std::sin(blue))});
  const bool hue = session_->WaitForShot(
      [&](const Shot& s) { return Commonest(s, wellOnScreen) != firstColour; }, kStepLimit, &shot);
  Keep(shot, "03a-hue-picked");
  ASSERT_TRUE(hue) << "the ring click did not change the colour well";
  const uint32_t hueColour = Commonest(shot, wellOnScreen);
  session_->Click({corner.x - 125, corner.y - 125});
  const bool square = session_->WaitForShot(
      [&](const Shot& s) { return Commonest(s, wellOnScreen) != hueColour; }, kStepLimit, &shot);
  Keep(shot, "03b-colour-picked");
  ASSERT_TRUE(square) << "the square click did not change the colour well";
  const uint32_t colour = Commonest(Settled(), wellOnScreen);
  EXPECT_GT(Saturation(colour), 120) << std::hex << colour;
  EXPECT_GT(Distance(colour, paper), 200) << std::hex << colour << " beside paper " << paper;

  // 4. Three strokes at a steady pace; each changes what it crosses and nothing beyond its
  // bounds and the brush's reach.
  const std::vector<Stroke> strokes = ThreeStrokes(main);
  std::vector<Shot> after;
  Shot before = Settled();
  for (size_t i = 0; i < strokes.size(); ++i) {
    SCOPED_TRACE(i);
    session_->Drag(strokes[i].path);
    Shot painted;
    const bool changed = session_->WaitForShot(
        [&](const Shot& s) { return Differences(s, before, canvas) > 200; }, kStepLimit, &painted);
    // The hand moves off the painting area as soon as the pen is up: the move is no part of
    // the stroke, so nothing changes beyond the stroke's reach.
    painted = MoveOffAfterStroke(painted, strokes[i].path.back());
    Keep(painted, ("04-stroke-" + std::to_string(i + 1)).c_str());
    ASSERT_TRUE(changed) << "the stroke left nothing on the canvas";
    const Box reach = strokes[i].Bounds().Grown(kBrushReach);
    const Box changedBox = ChangedBounds(before, painted, canvas);
    EXPECT_GE(changedBox.left, reach.left);
    EXPECT_GE(changedBox.top, reach.top);
    EXPECT_LE(changedBox.right, reach.right);
    EXPECT_LE(changedBox.bottom, reach.bottom);
    size_t crossed = 0;
    const std::vector<Point> samples = strokes[i].Samples();
    for (const Point& p : samples)
      if (painted.At(p.x, p.y) != before.At(p.x, p.y)) ++crossed;
    EXPECT_GE(crossed * 10, samples.size() * 9) << crossed << " of " << samples.size();
    after.push_back(painted);
    before = painted;
  }

  // 5. Undo by its key takes the third stroke back exactly; redo brings it back exactly.
  session_->Chord({"Control_L", "z"});
  const bool undone = session_->WaitForShot(
      [&](const Shot& s) { return s.Region(canvas) == after[1].Region(canvas); }, kStepLimit,
      &shot);
  Keep(shot, "05a-undone");
  ASSERT_TRUE(undone) << Differences(shot, after[1], canvas) << " pixels differ after undo";
  session_->Chord({"Control_L", "Shift_L", "z"});
  const bool redone = session_->WaitForShot(
      [&](const Shot& s) { return s.Region(canvas) == after[2].Region(canvas); }, kStepLimit,
      &shot);
  Keep(shot, "05b-redone");
  ASSERT_TRUE(redone) << Differences(shot, after[2], canvas) << " pixels differ after redo";
  const Shot painting = Settled();

  // 6. Save through the File menu and the file dialog.
  const std::string saved = home_ + "/pictures/picture.ptg";
  ASSERT_NO_FATAL_FAILURE(FileMenu(u"File Save", "06-save"));
  ASSERT_NO_FATAL_FAILURE(AnswerFileDialog(saved, true, "06-save-dialog"));
  ASSERT_TRUE(session_->WaitForShot([&](const Shot&) { return std::filesystem::exists(saved); },
                                    kStepLimit, &shot));
  Keep(Settled(), "06-saved");
  EXPECT_TRUE(StartsAsPainting(saved)) << "the file does not start as a painting file";

  // 7. Quit through the File menu: nothing is asked, the exit is clean and no restart
  // painting stays behind.
  EXPECT_EQ(QuitThroughMenu("07-quit"), 0) << session_->ProgramStderr();
  EXPECT_FALSE(RestartPaintingLeft(home_));

  // 8. Start again with the same home, open the painting: the same pixels as before saving.
  ASSERT_NO_FATAL_FAILURE(Start("08-started-again"));
  ASSERT_EQ(session_->Main().width, main.width) << "a fresh start with the same settings";
  ASSERT_EQ(session_->Main().height, main.height);
  ASSERT_NO_FATAL_FAILURE(FileMenu(u"File Open", "08-open"));
  ASSERT_NO_FATAL_FAILURE(AnswerFileDialog(saved, false, "08-open-dialog"));
  session_->MoveTo({main.width - 30, main.height / 3});
  const bool reopened = session_->WaitForShot(
      [&](const Shot& s) { return s.Region(canvas) == painting.Region(canvas); }, kStepLimit,
      &shot);
  Keep(shot, "08-opened");
  ASSERT_TRUE(reopened) << Differences(shot, painting, canvas) << " pixels differ after opening";

  // 9. Export as PNG: the file equals the saved painting read and flattened here, and both show
  // the strokes where they were painted.
  const std::string exported = home_ + "/pictures/picture.png";
  ASSERT_NO_FATAL_FAILURE(FileMenu(u"File Export", "09-export"));
  ASSERT_NO_FATAL_FAILURE(AnswerFileDialog(exported, true, "09-export-dialog"));
  ASSERT_TRUE(session_->WaitForShot([&](const Shot&) { return std::filesystem::exists(exported); },
                                    kStepLimit, &shot));
  Keep(Settled(), "09-exported");
  Pixels png, flattened;
  ASSERT_TRUE(ReadPng(exported, &png)) << "the framework's reader cannot read the export";
  ASSERT_TRUE(FlattenedPainting(saved, scratch_.Path(), &flattened));
  ASSERT_EQ(png.width, flattened.width);
  ASSERT_EQ(png.height, flattened.height);
  size_t differing = 0, first = 0;
  for (size_t i = 0; i < png.argb.size(); ++i)
    if (png.argb[i] != flattened.argb[i] && differing++ == 0) first = i;
  EXPECT_EQ(differing, 0u) << "the export differs from the flattened painting, first at " << first
                           << ": " << std::hex << png.argb[first] << " against "
                           << flattened.argb[first];
  // The painting stands centred in the window at 100%.
  const Point offset{(main.width - png.width) / 2, (main.height - png.height) / 2};
  const uint32_t filePaper = png.At(png.width / 2, png.height - 20) & 0xFFFFFFu;
  for (size_t i = 0; i < strokes.size(); ++i) {
    SCOPED_TRACE(i);
    size_t painted = 0;
    const std::vector<Point> samples = strokes[i].Samples();
    for (const Point& p : samples) {
      const int x = p.x - offset.x, y = p.y - offset.y;
      if (x >= 0 && y >= 0 && x < png.width && y < png.height &&
          Distance(png.At(x, y) & 0xFFFFFFu, filePaper) > 120)
        ++painted;
    }
    EXPECT_GE(painted * 10, samples.size() * 9) << painted << " of " << samples.size();
  }
  size_t paperOutside = 0, outside = 0;
  for (int y = 0; y < png.height; y += 7)
    for (int x = 0; x < png.width; x += 7) {
      const Point window{x + offset.x, y + offset.y};
      bool near = false;
      for (const Stroke& s : strokes) near = near || s.Bounds().Grown(kBrushReach).Holds(window);
      if (near) continue;
      ++outside;
      if (Distance(png.At(x, y) & 0xFFFFFFu, filePaper) < 60) ++paperOutside;
    }
  EXPECT_EQ(paperOutside, outside) << "paint beyond the strokes' bounds";

  // 10. Quit; the exit is clean.
  EXPECT_EQ(QuitThroughMenu("10-quit"), 0) << session_->ProgramStderr();
}

}  // namespace whole
