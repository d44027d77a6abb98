/*
 * Builds the engine stand the symmetry tests run on and reads script fields for it. SetUp puts a
 * scripted application, an event-noting tool and a line-keeping script manager in place before the
 * engine starts, then opens the painting; SwitchOn follows when a test wants strokes routed. The
 * field readers share FieldText, which cuts out a value, and FieldIs, which makes the one field
 * named in failOn fail. The noted events are static, so SetUp clears them for each test.
 */
#include "SymmetryTestSupport.h"

#include <charconv>
#include <cmath>
#include <string_view>

#include "engine/layers/project/CProjectInfo.h"

namespace symmetrytest {

std::vector<PenEvent> NotingTool::events;
int64_t NotingTool::failEnd = -1;

namespace {

CToolBase* MakeNotingTool() { return new NotingTool(); }

// The text of a field's value, from the index to the next tab.
std::string FieldText(const gCString& text, int64_t index) {
  std::string out;
  for (int64_t i = index; i < text.GetLength() && text.CharAt(i) != u'\t'; ++i)
    out.push_back(static_cast<char>(text.CharAt(i)));
  const size_t first = out.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : out.substr(first);
}

// Looks back from the index, where the value starts, for the name just before it: in "\tWait: 4"
// with index 6, "Wait:" is units 1 to 5. The length check keeps the subtraction from wrapping, and
// an empty name matches nothing.
bool FieldIs(const gCString& text, int64_t index, const std::u16string& name) {
  const std::u16string_view all(text.Text(), static_cast<size_t>(text.GetLength()));
  return !name.empty() && index >= static_cast<int64_t>(name.size()) &&
         all.substr(static_cast<size_t>(index) - name.size(), name.size()) == name;
}

// Stops at the first character that is not part of the number, so "12abc" gives 12. Leading spaces
// fail, which is why callers strip them.
bool ParseDouble(const std::string& s, double* out) {
  const auto r = std::from_chars(s.data(), s.data() + s.size(), *out);
  return r.ec == std::errc();
}

}  // namespace

gCStatus LineScript::ReadUIntField(const gCString& text, int64_t index, uint32_t* value) {
  if (FieldIs(text, index, failOn)) return kStatusReadWrite;
  // Read as a real, so "2.9" gives 2 and "-1" gives 0xFFFFFFFF.
  double v = 0.0;
  if (!ParseDouble(FieldText(text, index), &v)) return kStatusReadWrite;
  // As an unsigned expression: a negative value wraps.
  *value = static_cast<uint32_t>(static_cast<int64_t>(v));
  return kStatusOk;
}

gCStatus LineScript::ReadFlagField(const gCString& text, int64_t index, uint32_t* value) {
  if (FieldIs(text, index, failOn)) return kStatusReadWrite;
  const std::string s = FieldText(text, index);
  if (s.rfind("YES", 0) == 0) {
    *value = 1;
  } else if (s.rfind("NO", 0) == 0) {
    *value = 0;
  } else {
    return kStatusReadWrite;
  }
  return kStatusOk;
}

gCStatus LineScript::ReadRealField(const gCString& text, int64_t index, float* value) {
  if (FieldIs(text, index, failOn)) return kStatusReadWrite;
  double v = 0.0;
  if (!ParseDouble(FieldText(text, index), &v)) return kStatusReadWrite;
  *value = static_cast<float>(v);
  return kStatusOk;
}

gCStatus LineScript::ReadRealPoint2D(const gCString& text, int64_t index, float* x, float* y) {
  if (FieldIs(text, index, failOn)) return kStatusReadWrite;
  std::string s = FieldText(text, index);
  const size_t open = s.find('('), comma = s.find(','), close = s.find(')');
  if (open == std::string::npos || comma == std::string::npos || close == std::string::npos)
    return kStatusReadWrite;
  // For "(0.5, 0.25)" the marks are at 0, 4 and 10, so a is "0.5" and b is " 0.25" until its space
  // goes.
  std::string a = s.substr(open + 1, comma - open - 1), b = s.substr(comma + 1, close - comma - 1);
  b.erase(0, b.find_first_not_of(' '));
  double vx = 0.0, vy = 0.0;
  // Both parts are parsed before either output is written, so a bad point leaves x and y as they
  // were.
  if (!ParseDouble(a, &vx) || !ParseDouble(b, &vy)) return kStatusReadWrite;
  *x = static_cast<float>(vx);
  *y = static_cast<float>(vy);
  return kStatusOk;
}

std::u16string LineScript::Written() {
  std::u16string all;
  const unsigned char* data = out.GetData();
  for (int64_t i = 0; i + 1 < out.GetSize(); i += 2) {
    // Low byte first: 0x41 0x00 is u'A'.
    const char16_t unit = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
    if (unit != 0) all.push_back(unit);
  }
  return all;
}

void SymmetryStand::SetUp() {
  BackboneStand::SetUp();
  engine.reset();
  app.reset();
  auto owned = std::make_unique<ScriptedApp>();
  scripted = owned.get();
  app = std::move(owned);
  ASSERT_EQ(RegisterTool(4900, &MakeNotingTool), kStatusOk);
  NotingTool::events.clear();
  NotingTool::failEnd = -1;
  Remake();
  auto lines = std::make_unique<LineScript>();
  script = lines.get();
  engine->SetScriptManager(std::move(lines));
  SetSymmetryUndoRecorder(&recorder);
  StartEngine();
  backdrop = std::make_unique<CBackdrop>();
  (void)backdrop->SetSize(400, 300, 0);
  viewWidget = new CWidget();
  (void)viewWidget->SetSize(400, 300, 0);
  guide = new CCoWidget();
  (void)guide->SetSize(400, 300, 0);
  ASSERT_EQ(backdrop->AddChild(viewWidget, 0), kStatusOk);
  ASSERT_EQ(backdrop->AddChild(guide, 0), kStatusOk);
  ASSERT_EQ(Canvas().AttachView(viewWidget), kStatusOk);
  sym = dynamic_cast<CPaintSymmetryManager*>(&engine->GetSymmetry());
  ASSERT_NE(sym, nullptr);
  sym->AttachBackdrop(guide);
  CProjectInfo painting(200, 100, gCString(u"p"), gCString(), nullptr);
  ASSERT_EQ(Send(engine_msg::kNewPainting, Ptr(&painting)), 0);
  ASSERT_EQ(Canvas().GetWidth(), 200);
  // Zeroed last, so a test counts none of the records made during set-up.
  recorder.records = 0;
}

void SymmetryStand::TearDown() {
  // The recorder is a member of this fixture, so the global pointer to it must go before the
  // fixture does.
  SetSymmetryUndoRecorder(nullptr);
  backdrop.reset();
  BackboneStand::TearDown();
  (void)RegisterTool(4900, nullptr);  // in range: cannot fail
  RegisterBrushTools();
}

void SymmetryStand::SwitchOn() {
  ASSERT_EQ(Send(engine_msg::kSelectTool, 4900), 0);
  ASSERT_EQ(SetU32(0xFF00116A, 1), 0);
  // As the canvas does before it routes a stroke.
  Canvas().SetStrokeTool(engine->GetCurrentTool());
  recorder.records = 0;
}

IPoint SymmetryStand::CentrePixel() {
  // The centre is a fraction of the painting: 0.5, 0.5 is canvas point 100, 50 before the view's
  // mapping.
  FPoint c{Sym().GetCentre().x * 200.0f, Sym().GetCentre().y * 100.0f};
  Canvas().CanvasToView(&c);
  return {static_cast<int32_t>(std::trunc(c.x)), static_cast<int32_t>(std::trunc(c.y))};
}

}  // namespace symmetrytest
