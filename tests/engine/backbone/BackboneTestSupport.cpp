/*
 * Builds a headless application around a fresh engine and gathers what the interface, the fake
 * tools and the recording members receive into one log, in order of arrival. SetUp installs the
 * global backend, fonts, host and command targets, and TearDown takes them out again after the
 * engine is gone. A test that needs a canvas calls StartEngine, and fake tool makers have to exist
 * before that call so the engine can find them.
 */
#include "BackboneTestSupport.h"

#include "engine/backbone/gradients/CGradientManager.h"
#include "engine/backbone/gradients/CTextureFillManager.h"
#include "framework/core/gCArray.h"

namespace backbonetest {

// Static because makers are plain functions without arguments and cannot hand a log to the tools
// they create. It is null outside a running test, hence the checks before each use.
Log* FakeTool::log = nullptr;

int64_t RecordingUi::HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) {
  log_->push_back({"ui", id, a, b, flag});
  // Here b carries an address as an integer. The state is copied during the call, so the test can
  // read it later without keeping the sender's pointer.
  if (id == engine_msg::kColourAnnounce && b != 0)
    colours = *reinterpret_cast<ColourState*>(static_cast<uintptr_t>(b));
  if (id == engine_msg::kMetallic && b != 0)
    metallic = *reinterpret_cast<float*>(static_cast<uintptr_t>(b));
  return answer;
}

gCStatus FakeTool::Deactivate() {
  // The entry is written even when the tool then refuses, so a test can see the attempt.
  if (log) log->push_back({"deselect", GetToolId(), 0, 0, 0});
  return refuse;
}

int64_t FakeTool::HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) {
  // The id is part of the name, so Count("tool 4900", id) counts the messages of that one tool.
  if (log) log->push_back({"tool " + std::to_string(GetToolId()), id, a, b, flag});
  return 0;
}

namespace {

// A maker is a bare function pointer with no room for an id, so each id gets its own instance of
// this function.
template <uint32_t Id>
CToolBase* MakeFake() {
  return new FakeTool(Id);
}

using Maker = CToolBase* (*)();
template <uint32_t... Ids>
constexpr std::array<std::pair<uint32_t, Maker>, sizeof...(Ids)> MakerTable() {
  // The pack expands to one pair for each id, for example 4900 with &MakeFake<4900>.
  return {std::pair<uint32_t, Maker>{Ids, &MakeFake<Ids>}...};
}
constexpr auto kFakeMakers =
    MakerTable<4900, 4901, 4902, 4904, 4905, 4906, 4908, 4909, 4910, 4911, 4912, 4913, 4914, 4915,
               4916, 4917, 4918, 4919, 4920, 4921, 4922, 4923>();

}  // namespace

FakeToolMakers::FakeToolMakers() {
  for (const auto& [id, maker] : kFakeMakers) {
    // Real tools keep their makers, and only ids added here are noted for removal.
    if (IsToolRegistered(id)) continue;
    EXPECT_EQ(RegisterTool(id, maker), kStatusOk);
    faked_.push_back(id);
  }
}

// Unlike the default constructor, this replaces real makers too. An id that is not in the table is
// passed over silently.
FakeToolMakers::FakeToolMakers(std::initializer_list<uint32_t> ids) {
  for (const uint32_t id : ids) {
    for (const auto& [fakeId, maker] : kFakeMakers) {
      if (fakeId != id) continue;
      EXPECT_EQ(RegisterTool(id, maker), kStatusOk);
      faked_.push_back(id);
    }
  }
}

FakeToolMakers::~FakeToolMakers() {
  // A null maker removes the registration. The real brush tools must be registered after this
  // loop, or it would remove them again.
  for (const uint32_t id : faked_) (void)RegisterTool(id, nullptr);  // in range: cannot fail
  RegisterBrushTools();
}

void RecordingEngineHost::ShowErrorMessage(gCStatus code, const gCString& text) {
  shown.emplace_back(code, std::string(text.ToUtf8().CStr()));
}

std::unique_ptr<EngineStickers> RecordingEngineHost::MakeStickerManager() {
  // Without a log the host supplies no manager; the start-up test still expects the engine to have
  // one.
  if (stickerLog == nullptr) return nullptr;
  return std::make_unique<RecordingStickers>(stickerLog, "stickers");
}

void BackboneStand::SetUp() {
  plat::SetActiveBackend(&backend);
  app = std::make_unique<CApp>();
  fonts = SystemFontSource::CreateFromFiles(gCArray<gCString>());
  SetSystemFontSource(fonts);
  SetEngineHost(&host);
  SetUICommandTarget(&ui);
  RegisterBrushTools();
  FakeTool::log = &log;
  // Comes last so that the engine is constructed with all the globals above in place.
  Remake();
}

void BackboneStand::Remake() {
  // The target is cleared first so that it never points to an engine being destroyed. The log is
  // emptied at the end, so messages sent during the exchange are not counted.
  SetEngineCommandTarget(nullptr);
  engine.reset();
  engine = std::make_unique<CDWXBackbone>();
  SetEngineCommandTarget(engine.get());
  log.clear();
}

void BackboneStand::TearDown() {
  SetEngineCommandTarget(nullptr);
  // The engine goes while the log, host and fonts are still installed, since its destruction may
  // use them.
  engine.reset();
  FakeTool::log = nullptr;
  SetUICommandTarget(nullptr);
  SetEngineHost(nullptr);
  SetSystemFontSource(nullptr);
  // The stand owns the font source, and deletes it only once it is no longer the global one.
  delete fonts;
  app.reset();
  plat::SetActiveBackend(nullptr);
}

void BackboneStand::StartEngine() {
  ASSERT_EQ(engine->Initialise(), kStatusOk);
  (void)view.SetSize(400, 300, 0);  // a plain widget takes any size
  // The canvas exists only after Initialise has succeeded, so the view is attached last.
  ASSERT_EQ(engine->GetCanvas()->AttachView(&view), kStatusOk);
}

bool BackboneStand::UiSaw(uint32_t id) const { return Count("ui", id) > 0; }

int32_t BackboneStand::Count(const std::string& who, uint32_t id) const {
  int32_t n = 0;
  for (const Seen& s : log)
    if (s.who == who && s.id == id) ++n;
  return n;
}

CGradientManager& BackboneStand::Gradients() {
  // The engine hands out a base type, so the cast also checks that its own manager is in place and
  // not a fake.
  auto* manager = dynamic_cast<CGradientManager*>(&engine->GetGradients());
  EXPECT_NE(manager, nullptr);
  return *manager;
}

CTextureFillManager& BackboneStand::Texture() {
  auto* manager = dynamic_cast<CTextureFillManager*>(&engine->GetTextureFill());
  EXPECT_NE(manager, nullptr);
  return *manager;
}

}  // namespace backbonetest
