/*
 * Builds the stand the transform overlay's tests run on and notes what the overlay does to its
 * surroundings. SetUp replaces the base stand's application and engine, stacks the view and
 * overlay widgets in a backdrop and opens a painting. Owners then log their phases in one shared
 * list, while the interface and host fakes keep the messages and menus they get. Tests read these
 * logs after driving the overlay through Begin and Drag.
 */
#include "XFormTestSupport.h"

#include "engine/layers/project/CProjectInfo.h"

namespace xform60test {

// Owners are told apart by name alone, so a test reusing a name must clear the shared list first.
std::vector<int32_t> Owner::Phases() const {
  std::vector<int32_t> out;
  for (const Call& c : *calls_)
    if (c.who == name_) out.push_back(c.phase);
  return out;
}

// Notes every message before answering. For the accent query b is the address to write to, and a
// zero b is left alone.
int64_t AccentUi::HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) {
  seen.push_back({"ui", id, a, b, flag});
  if (id == 0xFF001122 && b != 0) *reinterpret_cast<uint32_t*>(static_cast<uintptr_t>(b)) = accent;
  return 0;
}

// Copies the values out, as the request is only borrowed for the call. A request without a list
// gives a menu without items.
gCStatus MenuHost::ShowListMenu(const EngineMenuRequest& request) {
  ShownMenu menu;
  menu.menuId = request.menuId;
  for (int32_t i = 0; request.list != nullptr && i < request.list->Count(); ++i)
    menu.items.push_back(request.list->GetValue(i));
  for (int32_t i = 0; i < request.checked.Count(); ++i) menu.checked.push_back(request.checked[i]);
  for (int32_t i = 0; i < request.disabled.Count(); ++i)
    menu.disabled.push_back(request.disabled[i]);
  menu.owner = Ptr(request.owner);
  menus.push_back(menu);
  return kStatusOk;
}

void XFormStand::SetUp() {
  BackboneStand::SetUp();
  engine.reset();
  app.reset();
  auto owned = std::make_unique<symmetrytest::ScriptedApp>();
  // The application is owned by app; this plain pointer only lets tests script it.
  scripted = owned.get();
  app = std::move(owned);
  SetEngineHost(&menuHost);
  SetUICommandTarget(&accentUi);
  fakes = std::make_unique<backbonetest::FakeToolMakers>();
  Remake();
  StartEngine();
  backdrop = std::make_unique<CBackdrop>();
  (void)backdrop->SetSize(400, 300, 0);
  viewWidget = new CWidget();
  (void)viewWidget->SetSize(400, 300, 0);
  overlay = new CCoWidget();
  (void)overlay->SetSize(400, 300, 0);
  overlay->SetVisible(1, 0);
  ASSERT_EQ(backdrop->AddChild(viewWidget, 0), kStatusOk);
  ASSERT_EQ(backdrop->AddChild(overlay, 0), kStatusOk);
  ASSERT_EQ(Canvas().AttachView(viewWidget), kStatusOk);
  xf = dynamic_cast<CXFormOverlayManager*>(&engine->GetTransformOverlay());
  ASSERT_NE(xf, nullptr);
  xf->AttachBackdrop(overlay);
  CProjectInfo painting(200, 100, gCString(u"p"), gCString(), nullptr);
  ASSERT_EQ(Send(engine_msg::kNewPainting, Ptr(&painting)), 0);
  ASSERT_EQ(Canvas().GetWidth(), 200);
  ASSERT_EQ(Xf().GetCanvas(), &Canvas());
  ASSERT_EQ(Send(engine_msg::kSelectTool, 4900), 0);
  // Forgets what the setup itself caused, so that tests count from nothing.
  calls.clear();
  accentUi.seen.clear();
}

void XFormStand::TearDown() {
  // The overlay lets its widget go before the backdrop does.
  engine.reset();
  backdrop.reset();
  fakes.reset();
  BackboneStand::TearDown();
}

CXFormParams XFormStand::Rect(uint32_t flags) {
  CXFormParams r;
  r.flags = flags;
  r.bounds = {50.0f, 25.0f, 150.0f, 75.0f};
  return r;
}

// A failed ASSERT leaves only this helper, not the test that called it.
void XFormStand::Begin(Owner& owner, const CXFormParams& record) {
  ASSERT_EQ(Xf().BeginTransform(record, &Owner::Callback, &owner, 7), kStatusOk);
  ASSERT_TRUE(Xf().IsActive());
}

// The last argument is the step: 0 grabs, 1 moves, 2 releases. The release is given the grab
// point, not the last move's.
void XFormStand::Drag(IPoint from, std::initializer_list<IPoint> moves) {
  CWidget* handled = nullptr;
  ASSERT_EQ(Xf().DragPart(overlay, handled, from, 0), kStatusOk);
  for (const IPoint& p : moves) ASSERT_EQ(Xf().DragPart(overlay, handled, p, 1), kStatusOk);
  ASSERT_EQ(Xf().DragPart(overlay, handled, from, 2), kStatusOk);
}

// Looks through everything heard since the log was last cleared, whatever its first value and
// flag.
bool XFormStand::UiHeard(uint32_t id, uint64_t b) const {
  for (const auto& s : accentUi.seen)
    if (s.id == id && s.b == b) return true;
  return false;
}

}  // namespace xform60test
