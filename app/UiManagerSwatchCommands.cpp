// The user commands of the Swatch, swatch sorting and Tracing groups: the global (0) and local (1)
// swatch lists of the swatch manager, and the tracing image's state in the engine.
#include "app/detail/UserCaseSteps.h"
#include "framework/core/PointRect.h"
#include "ui/data/CKV3SwatchManager.h"
#include "ui/data/UiDataManagers.h"

namespace {

using End = UserCommandEnd;
using namespace usercase;

constexpr uint32_t kMsgCurrentColourQuery = 0xFF001178u;
constexpr uint32_t kMsgSwatchMade = 0xFF00114Eu;
constexpr uint32_t kMsgSwatchDisplayMode = 0xFF001110u;
constexpr uint32_t kMsgAutoTrace = 0xFF00002Au;
constexpr uint32_t kMsgTraceShown = 0xFF000029u;
constexpr uint32_t kMsgClearTracing = 0xFF00002Cu;
constexpr uint32_t kMsgCurrentLayerIndex = 0xFF001004u;
constexpr uint32_t kMsgTracingToPaint = 0xFF000038u;
constexpr uint32_t kMsgTraceScale = 0xFF00002Fu;
constexpr uint32_t kMsgTraceOffset = 0xFF000031u;

constexpr uint32_t kScriptSwatchDisplay = 0xB2DFA1B2u;
constexpr uint32_t kScriptAutoTrace = 0xB2DFA1B3u;
constexpr uint32_t kScriptTraceVisibility = 0xB2DFA1B4u;
constexpr uint32_t kScriptTraceScaleMode = 0xB2DFA1B5u;

CKV3SwatchManager* Swatches() { return GetUiDataManagers().GetSwatches(); }

// A case that needs the swatch manager; without one it does nothing and gives 0.
void AddListCase(uint32_t id, uint32_t list, uint32_t (*run)(CKV3SwatchManager&, uint32_t)) {
  Add(id, End::kReturnsResult, [list, run](CKV3UIManager&, uint32_t, gCCmdTarget*) -> uint32_t {
    CKV3SwatchManager* swatches = Swatches();
    return swatches != nullptr ? run(*swatches, list) : 0u;
  });
}

bool ListEmpty(CKV3SwatchManager& s, uint32_t list) {
  const SwatchList* held = s.GetList(list);
  return held == nullptr || held->empty();
}

uint32_t AddCurrentColour(CKV3UIManager& m, uint32_t id, gCCmdTarget* sender, uint32_t list) {
  uint32_t colour = 0;
  const int64_t asked = Ask(m, kMsgCurrentColourQuery, &colour);
  if (asked != 0) return static_cast<uint32_t>(asked);
  CKV3SwatchManager* swatches = Swatches();
  if (swatches == nullptr) {
    m.RecordUserCommand(id);
    return 0;
  }
  uint32_t swatchId = 0;
  if (swatches->AddSwatchInfo(list, colour, gCString(u"%%"), 1, &swatchId) != kStatusOk) return 0;
  gCCmdTarget* from = sender != nullptr ? sender : &m;
  (void)m.ForwardToUI(kMsgSwatchMade, Ptr(from), swatchId);  // a notice
  return 0;
}

// The engine answers the tracing image's visibility as the query's result (1 shown, 0 hidden)
// rather than in the storage; any other answer is a failure.
uint32_t ToggleTraceVisibility(CKV3UIManager& m, uint32_t, gCCmdTarget* sender) {
  uint32_t shown = 0;
  const int64_t asked = Ask(m, kMsgTraceShown, &shown);
  if (asked != 0 && asked != 1) return static_cast<uint32_t>(asked);
  uint32_t flag = (asked == 1 || shown != 0) ? 0u : 1u;
  return m.HandleScriptCommand(kScriptTraceVisibility, &flag, sender);
}

uint32_t ToggleAutoTrace(CKV3UIManager& m, uint32_t, gCCmdTarget* sender) {
  int32_t on = 0;
  const int64_t asked = Ask(m, kMsgAutoTrace, &on);
  if (asked != 0) return static_cast<uint32_t>(asked);
  uint32_t flag = on == 0 ? 1u : 0u;
  return m.HandleScriptCommand(kScriptAutoTrace, &flag, sender);
}

}  // namespace

void RegisterSwatchTracingCases() {
  // Swatch commands: even ids work on list 0, odd ones on list 1.
  for (uint32_t list = 0; list < 2; ++list) {
    Add(0xB2DFA0D0u + list, End::kReturnsResult,
        [list](CKV3UIManager& m, uint32_t id, gCCmdTarget* sender) {
          return AddCurrentColour(m, id, sender, list);
        });
    AddListCase(0xB2DFA0D2u + list, list, [](CKV3SwatchManager& s, uint32_t l) {
      return static_cast<uint32_t>(s.LoadSwatchFile(l, nullptr, 1));
    });
    AddListCase(0xB2DFA0D4u + list, list, [](CKV3SwatchManager& s, uint32_t l) {
      return ListEmpty(s, l) ? 0u : static_cast<uint32_t>(s.SaveSwatchFile(l, nullptr));
    });
    AddListCase(0xB2DFA0D6u + list, list, [](CKV3SwatchManager& s, uint32_t l) {
      return static_cast<uint32_t>(s.LoadSwatchFile(l, nullptr, 0));
    });
    AddListCase(0xB2DFA0E1u + list, list, [](CKV3SwatchManager& s, uint32_t l) {
      return ListEmpty(s, l) ? 0u : static_cast<uint32_t>(s.AddToCategory(l));
    });
    // Sorting: the keys the swatch manager compares by (1 name, 2 red, 3 green, 4 blue, 5 hue,
    // 6 lightness, 7 saturation), so that "By B" sorts by blue and "By G" by green although
    // the blue command comes before the green one.
    constexpr uint32_t kKeys[] = {1, 2, 4, 3, 5, 6, 7};
    for (uint32_t i = 0; i < 7; ++i) {
      const uint32_t key = kKeys[i];
      Add((list == 0 ? 0xB2DFA0E4u : 0xB2DFA0ECu) + i, End::kReturnsResult,
          [key, list](CKV3UIManager&, uint32_t, gCCmdTarget*) -> uint32_t {
            CKV3SwatchManager* swatches = Swatches();
            return swatches != nullptr ? static_cast<uint32_t>(swatches->SortSwatches(key, list))
                                       : 0u;
          });
    }
  }
  AddListCase(0xB2DFA0D8u, 0, [](CKV3SwatchManager& s, uint32_t l) {
    return static_cast<uint32_t>(s.RemoveSwatchInfo(0xFFFFFFFFu, l, 1));
  });
  // Clearing the local list tells the panes (-1, 1) even when it was empty.
  Add(0xB2DFA0D9u, End::kReturnsZero, [](CKV3UIManager&, uint32_t, gCCmdTarget*) -> uint32_t {
    if (CKV3SwatchManager* swatches = Swatches())
      (void)swatches->RemoveSwatchInfo(0xFFFFFFFFu, 1, 1);  // always 0
    return 0;
  });
  Add(0xB2DFA0DAu, End::kReturnsResult, [](CKV3UIManager& m, uint32_t, gCCmdTarget*) {
    uint32_t mode = 0;
    (void)m.ForwardToUINoFlag(kMsgSwatchDisplayMode, Ptr(&m), Ptr(&mode));  // a property read
    uint32_t flag = mode == 0 ? 1u : 0u;
    return m.HandleScriptCommand(kScriptSwatchDisplay, &flag, nullptr);
  });
  // The collection requests: the swatch manager keeps the command until a sample is picked in
  // the sample collection pane it opens.
  for (uint32_t id = 0xB2DFA0DCu; id <= 0xB2DFA0DFu; ++id)
    Add(id, End::kReturnsZero, [](CKV3UIManager&, uint32_t command, gCCmdTarget*) -> uint32_t {
      if (CKV3SwatchManager* swatches = Swatches())
        (void)swatches->OnCollectionFileChosen(command, nullptr);  // always 0
      return 0;
    });
  Add(0xB2DFA0E0u, End::kReturnsResult,
      [](CKV3UIManager& m, uint32_t command, gCCmdTarget*) { return AskCategoryName(m, command); });

  // Tracing commands.
  Add(0xB2DFA0F4u, End::kReturnsResult, ToggleAutoTrace);
  Add(0xB2DFA0F5u, End::kReturnsResult, ToggleTraceVisibility);
  Add(0xB2DFA0F6u, End::kReturnsResult,
      [](CKV3UIManager& m, uint32_t, gCCmdTarget*) { return m.LoadTracingImage(nullptr); });
  Add(0xB2DFA0F7u, End::kRecorded, [](CKV3UIManager& m, uint32_t, gCCmdTarget* sender) {
    return static_cast<uint32_t>(m.ForwardToEngine(kMsgClearTracing, Ptr(sender), 0));
  });
  Add(0xB2DFA0F8u, End::kRecorded, [](CKV3UIManager& m, uint32_t, gCCmdTarget* sender) {
    int32_t layer = -1;
    (void)Ask(m, kMsgCurrentLayerIndex, &layer);  // a property read
    return static_cast<uint32_t>(
        m.ForwardToEngine(kMsgTracingToPaint, Ptr(sender), static_cast<uint64_t>(layer)));
  });
  Add(0xB2DFA0F9u, End::kRecorded, [](CKV3UIManager& m, uint32_t, gCCmdTarget*) {
    float scale = 0.5f;
    IPoint offset{0, 0};
    (void)Tell(m, kMsgTraceScale, Ptr(&scale));
    (void)Tell(m, kMsgTraceOffset, Ptr(&offset));
    return 0u;
  });
  // "No", "Fit", "Tile", "Inside Fit" and "Outside Fit" in the table's order.
  constexpr int64_t kScaleModes[] = {3, 0, 4, 1, 2};
  for (uint32_t i = 0; i < 5; ++i) {
    const int64_t mode = kScaleModes[i];
    Add(0xB2DFA0FAu + i, End::kReturnsResult,
        [mode](CKV3UIManager& m, uint32_t, gCCmdTarget* sender) {
          return m.HandleScriptCommand(kScriptTraceScaleMode, AsParameter(mode), sender);
        });
  }
}
