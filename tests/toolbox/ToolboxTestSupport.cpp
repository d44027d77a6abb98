/*
 * Builds and tears down the toolbox's stand and gives tests short ways to question the engine and
 * the toolbox. The constructor registers the hosts, brings up the engine with its painting and
 * creates the toolbox near the end, gathering failures of the checked steps in ok. The destructor
 * takes this apart with the toolbox first. The layer helpers ask the engine directly, so their
 * messages leave no trace in the tap, while the prompt helpers send to the toolbox.
 */
#include "tests/toolbox/ToolboxTestSupport.h"

#include <atomic>
#include <cstring>

#include "framework/core/ImageCodecs.h"
#include "framework/shell/ResourceWriter.h"
#include "framework/shell/gCStringTable.h"

namespace tbxtest {

namespace {

// Numbers the stands within one process, so that no two share a scratch folder.
std::atomic<int> gStandNumber{0};

constexpr struct {
  uint32_t id;
  const char16_t* text;
} kStandStrings[] = {
    {3000000247u, u"The action could not be completed."},
    {3000000530u, u"Untitled"},
    {3000000690u, u"Name in the toolbox:"},
    {3000000696u, u"No tracing image to add: |no tracing image is open."},
    {3000000697u, u"The tracing image is missing: |it names no file."},
    {3000000698u, u"Could not load "},
    {3000000236u, u"The preset could not be read."},
    {3000000237u, u"The tool has no presets."},
    {3000000239u, u"No file chosen."},
    {3000000240u, u"The file could not be made."},
    {3000000241u, u"Not a toolbox file."},
    {3000000242u, u"The file could not be read."},
    {3000000243u, u"The file could not be written."},
};

}  // namespace

// Paints diagonal stripes four pixels wide: at y 0, x 0 to 3 take the reference's colour and 4 to
// 7 white, and each row down shifts them one pixel left. An unknown id or an image without pixels
// gives false and draws nothing.
bool FakeToolboxHost::DrawReference(uint32_t id, CImage& target) {
  auto it = references.find(id);
  if (it == references.end() || target.GetPixels() == nullptr) return false;
  for (int32_t y = 0; y < target.GetHeight(); ++y) {
    auto* row = reinterpret_cast<uint32_t*>(target.GetPixels() +
                                            static_cast<size_t>(y) *
                                                static_cast<size_t>(target.GetPixelsPerRow()) * 4);
    for (int32_t x = 0; x < target.GetWidth(); ++x)
      row[x] = (x + y) % 8 < 4 ? it->second.colour : 0xFFFFFFFFu;
  }
  return true;
}

ToolboxStand::ToolboxStand() {
  plat::SetActiveBackend(&backend);
  app = std::make_unique<CApp>();
  fonts = SystemFontSource::CreateFromFiles(gCArray<gCString>());
  SetSystemFontSource(fonts);
  RegisterBrushTools();
  SetMessageBoxHost(&boxes);
  // The program builds the codec tables at start-up; the thumbnails are PNG.
  if (EncoderTypes().Count() == 0) (void)EnumerateImageCodecs();  // checked by the PNG tests
  // The records are written to memory and read back, so the rewind must come before the load.
  gCMemFile strings;
  bool written = true;
  for (const auto& s : kStandStrings)
    written = written && WriteStringRecord(&strings, s.id, gCString(), gCString(s.text)) == 0;
  ok = written && strings.Rewind() == kStatusOk &&
       app->GetStringTable().Load(&strings, 1) == kStatusOk;
  engine = std::make_unique<CDWXBackbone>();
  SetEngineCommandTarget(engine.get());
  ok = ok && engine->Initialise() == kStatusOk;
  (void)view.SetSize(80, 60, 0);
  ok = ok && engine->GetCanvas() && engine->GetCanvas()->AttachView(&view) == kStatusOk;
  CProjectInfo painting(80, 60, gCString(u"stand"), gCString(), nullptr);
  ok = ok && engine->HandleMessage(engine_msg::kNewPainting, 0, P(&painting), 1) == 0;
  // Two adds must bring the new painting to the three layers counted further down.
  for (int i = 0; i < 2 && ok; ++i)
    (void)engine->HandleMessage(kMsgAddLayer, 0, static_cast<uint64_t>(-1), 1);
  const char16_t* names[] = {u"Sky", u"Hills", u"Road"};
  for (int32_t i = 0; i < 3 && ok; ++i) {
    LayerLookup lookup;
    lookup.index = i;
    (void)engine->HandleMessage(kMsgFindLayer, 0, P(&lookup), 0);
    ok = lookup.layer != nullptr && lookup.layer->SetName(gCString(names[i])) == kStatusOk;
  }
  int32_t first = 0;
  (void)engine->HandleMessage(kMsgCurrentLayer, 0, P(&first), 1);
  // The tap takes the engine's place only now, so the setup messages above are not recorded.
  tap.engine = engine.get();
  SetEngineCommandTarget(&tap);
  SetUICommandTarget(&ui);
  SetUiHost(&uiHost);
  host.ui = &ui;
  SetToolboxHost(&host);
  toolbox = std::make_unique<CKV4Toolbox>();
  ok = ok && LayerCount() == 3;
  folder_ =
      std::filesystem::temp_directory_path() / ("kolvane-toolbox-" + std::to_string(::getpid()) +
                                                "-" + std::to_string(gStandNumber.fetch_add(1)));
  std::filesystem::create_directories(folder_);
}

ToolboxStand::~ToolboxStand() {
  // The toolbox goes while the engine and hosts it reaches are still registered; after that the
  // pointers are cleared before their owners die.
  toolbox.reset();
  SetToolboxHost(nullptr);
  SetUiHost(nullptr);
  SetUICommandTarget(nullptr);
  SetEngineCommandTarget(nullptr);
  engine.reset();
  SetMessageBoxHost(nullptr);
  SetSystemFontSource(nullptr);
  delete fonts;
  app.reset();
  plat::SetActiveBackend(nullptr);
  // Given an error code, remove_all reports a failed delete there instead of throwing from the
  // destructor.
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

uint32_t ToolboxStand::LayerId(int32_t index) {
  LayerLookup lookup;
  lookup.index = index;
  (void)engine->HandleMessage(kMsgIdOfIndex, 0, P(&lookup), 0);
  return lookup.id;
}

// Counts up from index 0 until an id reads 0.
int32_t ToolboxStand::LayerCount() {
  int32_t count = 0;
  while (LayerId(count) != 0) ++count;
  return count;
}

int32_t ToolboxStand::CurrentLayer() {
  int32_t current = -1;
  (void)engine->HandleMessage(kMsgCurrentLayer, 0, P(&current), 0);
  return current;
}

std::vector<std::string> ToolboxStand::Errors() const {
  std::vector<std::string> texts;
  for (const auto& box : boxes.Shown()) {
    gCString text;
    (void)text.AssignN(box.text.data(), static_cast<int64_t>(box.text.size()));
    texts.push_back(Utf8(text));
  }
  return texts;
}

// The prompt's address is its identity: AnswerPrompt and CancelPrompt send it, and the host's
// FindPromptData matches it. The stand owns the prompt until it is destroyed.
FakePrompt* ToolboxStand::PromptFor(const CKV4ToolboxObject& object) {
  auto prompt = std::make_unique<FakePrompt>();
  prompt->data[3001000429u] = 3000000690;
  prompt->data[3001000473u] = object.GetId();
  prompts_.push_back(std::move(prompt));
  host.prompts.push_back(prompts_.back().get());
  return prompts_.back().get();
}

void ToolboxStand::AnswerPrompt(FakePrompt* prompt, const char16_t* text) {
  gCString typed(text);
  (void)toolbox->HandleMessage(0xFF00105Fu, P(prompt), P(&typed), 1);
}

// Sends an empty text, under a different message id than an answer.
void ToolboxStand::CancelPrompt(FakePrompt* prompt) {
  gCString typed;
  (void)toolbox->HandleMessage(0xFF001060u, P(prompt), P(&typed), 1);
}

}  // namespace tbxtest
