// The messages the UI manager answers itself before the walk: hiding panels under the pointer,
// the save prompt's outcomes, values typed into prompts that commands opened, the adjustment
// panes, the interface values and the answers to its own questions.
#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <string_view>
#include <vector>

#include "app/CDWXApp.h"
#include "app/CKV3UIManager.h"
#include "app/detail/UiManagerParts.h"
#include "engine/backbone/core/EngineHost.h"
#include "engine/backbone/document/RestartPainting.h"
#include "engine/backbone/uihost/CommandTable.h"
#include "engine/layers/canvas/CanvasResizeRequest.h"
#include "engine/layers/commands/LayerMessages.h"
#include "engine/layers/project/CProjectInfo.h"
#include "framework/core/ErrorReporter.h"
#include "framework/core/gCFolderRef.h"
#include "framework/shell/CAppBase.h"
#include "framework/shell/CWindowBase.h"
#include "framework/widgets/CBackdrop.h"
#include "framework/widgets/xform/CXFormWidget.h"
#include "ui/panes/CKV3Pane.h"
#include "ui/panes/CKV3YesNoDialog.h"

namespace {

using uim::AppText;
using uim::kMsgModifiedFlag;
using uim::kScriptShowYesNo;
using uim::Param;
using uim::Ptr;

constexpr uint32_t kMsgStrokePoint = 0xFF00000Fu;
constexpr uint32_t kMsgShowHiddenPanes = 0xFF000011u;
constexpr uint32_t kMsgSaveThenAct = 0xFF00001Cu;
constexpr uint32_t kMsgActWithoutSaving = 0xFF00001Du;
constexpr uint32_t kMsgCloseCancelled = 0xFF00001Eu;
constexpr uint32_t kMsgTypedValue = 0xFF00105Fu;
constexpr uint32_t kMsgPointValue = 0xFF001065u;
constexpr uint32_t kMsgStylusInput = 0xFF001078u;
constexpr uint32_t kMsgWintabInput = 0xFF001079u;
constexpr uint32_t kMsgColourAdjust = 0xFF001108u;
constexpr uint32_t kMsgBlurAdjust = 0xFF00110Au;
constexpr uint32_t kMsgNoiseAdjust = 0xFF00110Bu;
constexpr uint32_t kMsgAdjustRequest = 0xFF00110Cu;
constexpr uint32_t kMsgSwatchDisplay = 0xFF001110u;
constexpr uint32_t kMsgPassToEngine = 0xFF001111u;
constexpr uint32_t kMsgPassedOn = 0xFF001174u;
constexpr uint32_t kMsgAccentColour = 0xFF001122u;
constexpr uint32_t kMsgExchangedValue = 0xFF001123u;
constexpr uint32_t kMsgStylePage = 0xFF001124u;
constexpr uint32_t kMsgPaneAnswered = 0xFF00112Eu;
constexpr uint32_t kMsgAskConvertLayer = 0xFF00113Bu;
constexpr uint32_t kMsgPaintingInfo = 0xFF000005u;
constexpr uint32_t kMsgResizePainting = 0xFF00107Cu;
constexpr uint32_t kMsgResolution = 0xFF00107Du;
constexpr uint32_t kMsgResolutionUnit = 0xFF00107Eu;
constexpr uint32_t kMsgSymmetryCentre = 0xFF00116Eu;
constexpr uint32_t kMsgRestartExists = 0xFF001158u;
constexpr uint32_t kMsgRestartAnswer = 0xFF001159u;
constexpr uint32_t kMsgStickerSheetSaved = 0xFF0010FFu;
constexpr uint32_t kMsgOpenStickerImporter = 0xFF0010EDu;

constexpr PaneId kColourAdjustPane = 122121;
constexpr PaneId kBlurPane = 122120;
constexpr PaneId kNoisePane = 122122;
constexpr PaneId kScriptPlayerPane = 129800;

constexpr uint32_t kUiNotificationsCommandFileOpen = 0xB2DFA043u;
constexpr uint32_t kCommandFileSave = 0xB2DFA044u;
constexpr uint32_t kUiNotificationsCommandFileImport = 0xB2DFA046u;
constexpr uint32_t kCommandShowNews = 0xB2DFA0C2u;
constexpr uint32_t kScriptSetSymmetryAngle = 0xB2DFA1CBu;
constexpr uint32_t kScriptSetSymmetryAxes = 0xB2DFA1CCu;

constexpr uint32_t kLayerValueFailure = 3000000249u;
constexpr uint32_t kQuestionConvert = 3000000474u;
constexpr uint32_t kQuestionRestart = 3000000480u;
constexpr uint32_t kQuestionNews = 3000000738u;
constexpr uint32_t kConvertText = 3000000475u;
constexpr uint32_t kRestartText = 3000000481u;
constexpr uint32_t kConvertButtons[3] = {3000000476u, 3000000016u, 3000000014u};

// Limits in pixels for each side of a resized painting. A typed 20 becomes 50 and a typed 40000
// becomes 32000.
constexpr float kMinResize = 50.0f;
constexpr float kMaxResize = 32000.0f;

// The u32 at b read (flag 0) or written (flag 1).
void GetOrSet(uint32_t* field, uint64_t b, int32_t flag) {
  // A null address is ignored in both directions. Any flag other than 0 writes the field, not just
  // 1.
  auto* value = Param<uint32_t>(b);
  if (value == nullptr) return;
  if (flag == 0)
    *value = *field;
  else
    *field = *value;
}

// Half away from zero; a value that is no number, or beyond an int32, has no pixel.
bool RoundToPixel(float value, int32_t* out) {
  // Converting a float outside the range of int32 is undefined in C++. Near 2^31 floats lie 128
  // apart, and 2147483520 is the last one below it; that value is refused as well. On failure the
  // output is left as it was.
  if (!std::isfinite(value) || std::fabs(value) >= 2147483520.0f) return false;
  *out = static_cast<int32_t>(std::round(value));
  return true;
}

bool UiNotificationsContains(const IRect& r, IPoint p) {
  // All four edges belong to the area, so a point at x = 100 is inside an area that runs from 0 to
  // 100.
  return p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom;
}

// The command id stored sign-extended in a prompt's items; 0 without one.
uint32_t OriginCommand(CKV3Pane* pane) {
  const CKV4DialogCustomData* item = pane->FindCommandParam(kDialogKeyCommand);
  // The cast keeps the low 32 bits and so removes the sign extension: 0xFFFFFFFFB2DFA153 becomes
  // 0xB2DFA153 again. Callers must pass a pane that is not null.
  return item != nullptr ? static_cast<uint32_t>(item->value) : 0u;
}

// An integer as the prompts' entry fields take it: optional sign and digits; the rest ignored.
int64_t ReadNoticeInteger(const gCString& text) {
  // Reading stops at the first character that does not fit: "75%" gives 75, " -12px" gives -12 and
  // "1.5" gives 1. Text without leading digits, empty text included, gives 0.
  const std::u16string_view v(text.Text(), static_cast<size_t>(text.GetLength()));
  size_t i = 0;
  while (i < v.size() && (v[i] == u' ' || v[i] == u'\t')) ++i;
  bool negative = false;
  if (i < v.size() && (v[i] == u'-' || v[i] == u'+')) negative = v[i++] == u'-';
  int64_t value = 0;
  // The cap of 2^40 is applied after each digit, so the next multiplication by 10 cannot overflow
  // however long the text is. The callers clamp to far smaller ranges, where a capped number lands
  // on the limit.
  for (; i < v.size() && v[i] >= u'0' && v[i] <= u'9'; ++i)
    value = std::min<int64_t>(value * 10 + (v[i] - u'0'), int64_t{1} << 40);
  return negative ? -value : value;
}

// The nine commands whose prompt names a new category of a library.
constexpr uint32_t kCategoryCommands[] = {0xB2DFA096u, 0xB2DFA097u, 0xB2DFA0CEu,
                                          0xB2DFA0E0u, 0xB2DFA107u, 0xB2DFA109u,
                                          0xB2DFA10Du, 0xB2DFA163u, 0xB2DFA165u};
// Also the size of the adder table: the position of a command in the list is the index of its
// adder, so the two grow together.
constexpr size_t kCategoryCount = std::size(kCategoryCommands);

std::array<CategoryAdder, kCategoryCount>& CategoryAdders() {
  // Made on the first call, so an adder can be set at any time during start-up without relying on
  // the order in which files initialise their globals.
  static std::array<CategoryAdder, kCategoryCount> adders;
  return adders;
}

int32_t CategoryIndex(uint32_t command) {
  for (size_t i = 0; i < kCategoryCount; ++i)
    if (kCategoryCommands[i] == command) return static_cast<int32_t>(i);
  // -1 marks a command that names no category; both callers test for it before they use the index.
  return -1;
}

}  // namespace

gCStatus SetCategoryAdder(uint32_t command, CategoryAdder adder) {
  const int32_t index = CategoryIndex(command);
  if (index < 0) return kStatusOutOfRange;
  // A later call for the same command replaces the adder set before.
  CategoryAdders()[static_cast<size_t>(index)] = std::move(adder);
  return kStatusOk;
}

bool CKV3UIManager::AddCategoryNamed(uint32_t command, const gCString& name) {
  const int32_t index = CategoryIndex(command);
  // False means only that the command names no category. For a listed command the answer is true
  // even when no adder was set or the adder failed, so the message counts as answered.
  if (index < 0) return false;
  const CategoryAdder& adder = CategoryAdders()[static_cast<size_t>(index)];
  if (adder) {
    const gCStatus status = adder(name);
    // A failure is reported here and goes no further, since the caller learns only that the
    // command was a category one.
    if (status != kStatusOk) ReportError(status, gCString());
  }
  return true;
}

void CKV3UIManager::ReadResizeMeasure(CKV3Pane* pane, float* resolution, int32_t* unit) {
  // The XY measure (control 150700) is built with the point input pane's controls; without it
  // the painting keeps its resolution and unit.
  (void)pane;
  *resolution = -1.0f;
  *unit = -1;
}

bool CKV3UIManager::AnswerMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag,
                                  int64_t* result) {
  *result = 0;
  // Returning true ends the message here with the value in result. Returning false lets it go on,
  // and many cases do so after doing their own part. A new case has to choose: true keeps the
  // message from the others, false leaves the result to them.
  switch (id) {
    case kMsgStrokePoint:
      HidePanesUnder(b);
      return false;
    case kMsgShowHiddenPanes:
      ShowHiddenPanes();
      return false;
    case kMsgSaveThenAct: {
      // The save comes first and must give 0 before the waiting action runs. A failed save becomes
      // the result and the action is dropped, so the painting is not closed or replaced with its
      // changes unsaved.
      const uint32_t saved = HandleUserCommand(kCommandFileSave, this);
      *result = saved != 0 ? static_cast<int64_t>(saved) : RunPendingAction(b);
      return true;
    }
    case kMsgActWithoutSaving:
      // Action 0 quits the program. Only for that one is the engine asked first, and a query that
      // fails becomes the result and stops the quit.
      if (b == 0) {
        uint32_t changed = 0;
        const int64_t asked = ForwardToEngineNoFlag(kMsgModifiedFlag, Ptr(this), Ptr(&changed));
        if (asked != 0) {
          *result = asked;
          return true;
        }
      }
      *result = RunPendingAction(b);
      return true;
    case kMsgCloseCancelled:
      settingsSaved = 0;
      return true;
    case kMsgTypedValue:
      // Answered only when the sender is a prompt that a known command opened; otherwise the
      // message goes on to the others.
      return AnswerTypedValue(Param<gCCmdTarget>(a), Param<const gCString>(b));
    case kMsgPointValue:
      // The message goes on even when the value was used here, unlike a typed value.
      AnswerPointValue(Param<gCCmdTarget>(a), Param<const IPoint>(b));
      return false;
    case kMsgStylusInput:
      GetOrSet(&settings_.stylusInput, b, flag);
      return false;
    case kMsgWintabInput:
      GetOrSet(&settings_.wintabInput, b, flag);
      return false;
    case kMsgColourAdjust:
    case kMsgBlurAdjust:
    case kMsgNoiseAdjust:
    case kMsgAdjustRequest: {
      // Only a write with both parameters present brings up a pane; other forms of these messages
      // pass through untouched.
      if (flag != 1 || a == 0 || b == 0) return false;
      // For kMsgAdjustRequest this first choice is the noise pane and is replaced below, once the
      // request's kind is known.
      PaneId pane = id == kMsgColourAdjust ? kColourAdjustPane
                    : id == kMsgBlurAdjust ? kBlurPane
                                           : kNoisePane;
      if (id == kMsgAdjustRequest) {
        // The kind is the second 32-bit value at a: 0 is colour, 2 is blur and 3 is noise. Kind 1
        // and anything above 3 open nothing.
        const uint32_t kind = Param<const uint32_t>(a)[1];
        if (kind == 1 || kind > 3) return false;
        pane = kind == 0 ? kColourAdjustPane : kind == 2 ? kBlurPane : kNoisePane;
      }
      (void)GetPanel(pane, this, 1, nullptr);
      return false;
    }
    case kMsgSwatchDisplay:
      GetOrSet(&settings_.swatchDisplayMode, b, flag);
      return false;
    case kMsgPassToEngine:
      // Passed on under another id, and only when the message names this manager as its object.
      if (ParamIsObject(a, this)) (void)ForwardToEngine(kMsgPassedOn, Ptr(this), b);  // a notice
      return false;
    case kMsgAccentColour: {
      auto* value = Param<uint32_t>(b);
      if (value == nullptr) return false;
      // A read is fully answered here. A write is stored and then goes on, so that others can
      // learn of the new colour.
      if (flag == 0) {
        *value = settings_.accentColour;
        return true;
      }
      // The top byte is forced to full, so a colour given as 0x00336699 is kept as 0xFF336699.
      settings_.accentColour = *value | 0xFF000000u;
      return false;
    }
    case kMsgExchangedValue:
      GetOrSet(&settings_.exchangedValue, b, flag);
      return false;
    case kMsgStylePage:
      GetOrSet(&settings_.stylePage, b, flag);
      return false;
    case kMsgPaneAnswered:
      return AnswerQuestion(Param<gCCmdTarget>(a), b);
    case kMsgAskConvertLayer: {
      CKV3YesNoDialogSetup setup;
      setup.questionId = kQuestionConvert;
      setup.questionText = AppText(kConvertText);
      // The stored text marks its line breaks with @, and each becomes a real one before the
      // question is shown.
      setup.questionText.ReplaceChar(u'@', u'\n');
      for (int32_t i = 0; i < 3; ++i) setup.buttonTextIds[i] = kConvertButtons[i];
      (void)HandleCommand(kScriptShowYesNo, &setup, this);
      // True says that the question was put, not what was chosen. The choice comes later as
      // kMsgPaneAnswered and is handled in AnswerQuestion under the same question id.
      return true;
    }
    case kMsgStickerSheetSaved:
      // The engine passes it on: the creator saved the sheet with this id.
      (void)ReopenStickerSheet(Param<const uint8_t>(b));
      return true;
    case kMsgOpenStickerImporter:
      *result = OpenStickerImporter(a, b, flag);
      return true;
    default:
      return false;
  }
}

int64_t CKV3UIManager::RunPendingAction(uint64_t action) {
  // Reached after a successful save or after "Don't save". The codes are 0 quit, 1 open, 2 new
  // painting, 3 import and 5 play a script; any other code does nothing and gives 0.
  switch (action) {
    case 0:
      // The prompt was answered: asking again would show it again after "don't save".
      if (auto* program = dynamic_cast<CDWXApp*>(GetApp()))
        program->QuitAnswered();
      else if (CAppBase* app = GetApp())
        app->Quit();
      return 0;
    case 1:
    case 3: {
      // After "Don't save" the painting still has its changes: without the flag the command
      // would ask again while this prompt closes, and nothing would come up at all.
      const bool was = promptAnswered_;
      // The earlier value is put back afterwards rather than cleared, so a call made while the
      // flag is already set leaves it set.
      promptAnswered_ = true;
      const uint32_t done = HandleUserCommand(
          action == 1 ? kUiNotificationsCommandFileOpen : kUiNotificationsCommandFileImport, this);
      promptAnswered_ = was;
      return done;
    }
    case 2:
      return ShowNewFilePane(1);
    case 5:
      return PlayScript(nullptr, 0, 0);
    default:
      return 0;
  }
}

void CKV3UIManager::HidePanesUnder(uint64_t b) {
  // The parameter points at two floats, x then y, in the coordinates that the records' areas use.
  const float* xy = Param<const float>(b);
  if (xy == nullptr) return;
  IPoint point{};
  // A damaged pen sample has no place on the screen: nothing is under it.
  if (!RoundToPixel(xy[0], &point.x) || !RoundToPixel(xy[1], &point.y)) return;
  if (auto* pods = dynamic_cast<PodHiding*>(GetManager(UiManagerSlot::kPod)))
    pods->HidePodAt(point);
  // Walking from the end keeps the remaining indices right when a record is removed.
  for (int32_t i = hideRecords_.Count() - 1; i >= 0; --i) {
    if (i >= hideRecords_.Count()) continue;  // a hidden pane's notices may drop records
    CKV3PanelHideData* record = hideRecords_[i];
    auto* pane = dynamic_cast<CKV3Pane*>(record->pane);
    if (pane == nullptr || !UiNotificationsContains(record->area, point)) continue;
    // The record leaves the list before its pane is hidden. Hiding can send notices that drop
    // records, and one still listed would be deleted there and again at the end of this loop.
    hideRecords_.RemoveAt(i);
    // A pane with a window of its own is hidden through that window, and one drawn inside another
    // through its transform widget. ShowHiddenPanes makes the same choice in reverse.
    if (CWindowBase* window = pane->GetPaneWindow())
      (void)window->Show(0);
    else if (CXFormWidget* transform = pane->GetTransformWidget())
      transform->SetVisible(0, 1);
    (void)hiddenPanes_.Add(pane);
    // Off the list, the record belongs to this loop alone and is freed once its pane has been
    // noted as hidden.
    delete record;
  }
}

void CKV3UIManager::ShowHiddenPanes() {
  for (CKV3UIBaseObject* object : hiddenPanes_) {
    auto* pane = dynamic_cast<CKV3Pane*>(object);
    if (pane == nullptr) continue;
    if (CWindowBase* window = pane->GetPaneWindow()) {
      // A window that has come back by some other way in the meantime is not shown a second time.
      if (window->IsVisible() == 0) (void)window->Show(1);
    } else if (CXFormWidget* transform = pane->GetTransformWidget()) {
      transform->SetVisible(1, 1);
    }
  }
  if (auto* pods = dynamic_cast<PodHiding*>(GetManager(UiManagerSlot::kPod)))
    pods->ShowHiddenPods();
  (void)hiddenPanes_.RemoveAll();
  // Records whose panes were never reached by the pointer go too. The list holds plain pointers,
  // so each is deleted before the list is emptied, and a pane needs a new record before it can be
  // hidden again.
  for (CKV3PanelHideData* record : hideRecords_) delete record;
  (void)hideRecords_.RemoveAll();
  if (CBackdrop* backdrop = GetBackdrop()) backdrop->Update();
}

gCStatus CKV3UIManager::AddHideRecord(CKV3PanelHideData* record) {
  // Ownership passes to this method: the record is either kept in the list or deleted, and the
  // caller must not touch it afterwards. The status is kStatusOk in both cases, so it does not
  // tell which happened.
  if (record == nullptr) return kStatusOk;
  CBackdrop* backdrop = GetBackdrop();
  if (record->pane == nullptr || backdrop == nullptr) {
    delete record;
    return kStatusOk;
  }
  const IRect area{0, 0, backdrop->GetWidth(), backdrop->GetHeight()};
  IRect& r = record->area;
  // The area is cut to the backdrop: one that runs from 50 to 200 on a backdrop 100 wide is kept
  // as 50 to 100.
  r.left = std::max(r.left, area.left);
  r.top = std::max(r.top, area.top);
  r.right = std::min(r.right, area.right);
  r.bottom = std::min(r.bottom, area.bottom);
  if (r.right == r.left || r.bottom == r.top || hideRecords_.Add(record) != kStatusOk)
    delete record;
  return kStatusOk;
}

void CKV3UIManager::DropHideRecords(const CKV3UIBaseObject* pane) {
  for (int32_t i = hideRecords_.Count() - 1; i >= 0; --i) {
    // The pane is only compared by address, and every record that names it is removed, not just
    // the first.
    if (hideRecords_[i]->pane != pane) continue;
    delete hideRecords_[i];
    hideRecords_.RemoveAt(i);
  }
}

bool CKV3UIManager::AnswerTypedValue(gCCmdTarget* sender, const gCString* text) {
  auto* prompt = dynamic_cast<CKV3Pane*>(sender);
  if (prompt == nullptr || text == nullptr) return false;
  // The prompt does not say what its value is for; the command that opened it does. A prompt
  // without an origin is left to others.
  const uint32_t command = OriginCommand(prompt);
  if (command == 0) return false;
  // The branches below compare the command's name, so a name changed in the command table must be
  // changed here as well, or its answers fall through to the category lookup.
  const gCString name = GetCommandName(command);
  auto layerIndex = [&]() {
    // A layer stored in the prompt wins over the current one, which may have changed while the
    // prompt was open. If neither is known the index is -1.
    if (const CKV4DialogCustomData* item = prompt->FindCommandParam(kDialogKeyLayer))
      return static_cast<int32_t>(item->value);
    int32_t layer = -1;
    (void)ForwardToEngineNoFlag(kMsgCurrentLayer, Ptr(this), Ptr(&layer));  // a property read
    return layer;
  };
  if (name == gCString(u"Set Layer Opacity") || name == gCString(u"Set Layer Name")) {
    const bool opacity = name == gCString(u"Set Layer Opacity");
    LayerProp prop;
    prop.index = layerIndex();
    // The request holds a pointer to this copy, which therefore has to live until the engine has
    // answered.
    gCString typed(*text);
    if (opacity)
      prop.number = std::clamp(static_cast<float>(ReadNoticeInteger(*text)) / 100.0f, 0.0f, 1.0f);
    else
      prop.text = &typed;
    // Opacity is typed in percent: 75 is sent as 0.75 and 250 as 1. A failure is shown to the user
    // and the message still counts as answered; only an opacity that the engine accepted is
    // recorded.
    const auto status = static_cast<uint32_t>(
        ForwardToEngine(opacity ? kMsgLayerOpacity : kMsgLayerName, Ptr(this), Ptr(&prop)));
    if (status != 0)
      ReportError(status, AppText(kLayerValueFailure));
    else if (opacity)
      RecordLayerOpacity(prop.index, prop.number);
    return true;
  }
  if (name == gCString(u"Set Symmetry Angle")) {
    // Degrees are held to 0 to 360 and sent as a fraction of a turn: 90 becomes 0.25, 400 becomes
    // 1 and -20 becomes 0.
    float angle =
        static_cast<float>(std::clamp<int64_t>(ReadNoticeInteger(*text), 0, 360)) / 360.0f;
    (void)HandleScriptCommand(kScriptSetSymmetryAngle, &angle, this);
    return true;
  }
  if (name == gCString(u"Set Symmetry Axes")) {
    // A typed 1, or text without a number, becomes 2, and 20 becomes 12.
    auto axes = static_cast<uint32_t>(std::clamp<int64_t>(ReadNoticeInteger(*text), 2, 12));
    (void)HandleScriptCommand(kScriptSetSymmetryAxes, &axes, this);
    return true;
  }
  // What is left can only be the name of a new category. A command not listed there gives false,
  // and the message goes on.
  return AddCategoryNamed(command, *text);
}

void CKV3UIManager::AnswerPointValue(gCCmdTarget* sender, const IPoint* point) {
  auto* pane = dynamic_cast<CKV3Pane*>(sender);
  if (pane == nullptr || point == nullptr) return;
  const uint32_t command = OriginCommand(pane);
  if (command == 0) return;
  const gCString name = GetCommandName(command);
  const bool resize = name == gCString(u"Show PaintingResize Panel");
  // Two commands open a point prompt that is answered here; a value from any other is ignored.
  if (!resize && name != gCString(u"Set Symmetry Center")) return;
  CProjectInfo* info = nullptr;
  (void)ForwardToEngineNoFlag(kMsgPaintingInfo, Ptr(this), Ptr(&info));  // a property read
  if (info == nullptr) return;
  if (!resize) {
    // Pixels go back to fractions of the painting: 960 of 1920 is 0.5. A side of 0 gives 0 instead
    // of a division by zero, and a point beyond the edge is held to 1.
    float centre[2] = {
        info->width > 0
            ? std::clamp(static_cast<float>(point->x) / static_cast<float>(info->width), 0.0f, 1.0f)
            : 0.0f,
        info->height > 0
            ? std::clamp(static_cast<float>(point->y) / static_cast<float>(info->height), 0.0f,
                         1.0f)
            : 0.0f};
    (void)ForwardToEngine(kMsgSymmetryCentre, Ptr(this), Ptr(centre));
    return;
  }
  float resolution = -1.0f;
  int32_t unit = -1;
  ReadResizeMeasure(pane, &resolution, &unit);
  // With the size unchanged there is nothing to resize. Resolution and unit are then sent one by
  // one, each only when a value was given and differs from the painting's own.
  if (point->x == static_cast<int32_t>(info->width) &&
      point->y == static_cast<int32_t>(info->height)) {
    if (resolution >= 0.0f && resolution != info->resolution)
      (void)ForwardToEngine(kMsgResolution, Ptr(this), Ptr(&resolution));
    if (unit >= 0 && static_cast<uint32_t>(unit) != info->units) {
      auto value = static_cast<uint32_t>(unit);
      (void)ForwardToEngine(kMsgResolutionUnit, Ptr(this), Ptr(&value));
    }
    return;
  }
  CanvasResizeRequest request;
  // Each side is limited separately, so a size beyond the limits can change the proportions: 64000
  // by 1000 becomes 32000 by 1000.
  request.width =
      static_cast<int32_t>(std::clamp(static_cast<float>(point->x), kMinResize, kMaxResize));
  request.height =
      static_cast<int32_t>(std::clamp(static_cast<float>(point->y), kMinResize, kMaxResize));
  // Without the measure's values the painting keeps its own: the engine takes the request's
  // resolution over, and -1 is none.
  request.resolution = resolution >= 0.0f ? resolution : info->resolution;
  // As with the resolution, a negative unit means none was given and the painting's own is sent.
  request.unit = unit >= 0 ? static_cast<uint32_t>(unit) : info->units;
  request.mode = 1;
  request.offset = {0, 0};
  request.linear = 1;
  (void)ForwardToEngine(kMsgResizePainting, Ptr(this), Ptr(&request));
  if (CBackdrop* backdrop = GetBackdrop()) backdrop->Update();
}

bool CKV3UIManager::AnswerQuestion(gCCmdTarget* sender, uint64_t result) {
  auto* pane = dynamic_cast<CKV3Pane*>(sender);
  if (pane == nullptr) return false;
  // A question box keeps its own pane id and carries the question as its title text id.
  const auto* box = dynamic_cast<const CKV3YesNoDialog*>(pane);
  // Several questions share the same kind of box, so its pane id cannot tell them apart. Other
  // panes, such as the script player, are known by their own id.
  const uint32_t question = box != nullptr ? box->GetTitleTextId() : pane->paneId;
  if (question == kQuestionConvert) {
    uint32_t value = 0;
    // The box's result is translated for the engine: 1 stays 1, 0 becomes 2 and 2 becomes 0. Any
    // other result sends nothing, yet the message counts as answered.
    if (result == 1)
      value = 1;
    else if (result == 0)
      value = 2;
    else if (result != 2)
      return true;
    (void)ForwardToEngine(kMsgConvertAnswer, Ptr(this), value);
    return true;
  }
  if (question == kQuestionRestart) {
    // Everything but a clear yes is sent as 0, so closing the box in another way is taken as a
    // refusal. The message then goes on.
    TakeRestartPainting(result == 1 ? 1u : 0u);
    return false;
  }
  if (question == kQuestionNews) {
    if (result != 1) return false;
    (void)HandleCommand(kCommandShowNews, nullptr, this);
    return true;
  }
  if (question == static_cast<uint32_t>(kScriptPlayerPane)) {
    // Result 1 starts the playback; every other result stops it.
    if (result == 1)
      (void)PlayScript(nullptr, 1, 1);
    else
      StopScriptPlayback();
    return false;
  }
  return false;
}

void CKV3UIManager::OfferRestartPainting(bool restart) {
  uint32_t waiting = 0;
  (void)ForwardToEngineNoFlag(kMsgRestartExists, Ptr(this), Ptr(&waiting));
  // Nothing is offered unless the engine reports a waiting painting; a query that stores nothing
  // counts as none.
  if (waiting == 0) return;
  // The caller has already decided for the painting, so it is taken up without a question.
  if (restart) {
    TakeRestartPainting(1);
    return;
  }
  CKV3YesNoDialogSetup setup;
  // This id ties the box to its answer: AnswerQuestion looks for it and then calls
  // TakeRestartPainting with the choice.
  setup.questionId = kQuestionRestart;
  setup.titleText = AppText(kQuestionRestart);
  setup.questionText = AppText(kRestartText);
  setup.questionText.ReplaceChar(u'@', u'\n');
  (void)HandleCommand(kScriptShowYesNo, &setup, this);
}

void CKV3UIManager::TakeRestartPainting(uint32_t restore) {
  // The 64-bit answer is cut to its low 32 bits before it is read as a status.
  const auto taken = static_cast<gCStatus>(
      static_cast<uint32_t>(ForwardToEngine(kMsgRestartAnswer, Ptr(this), restore)));
  if (taken == kStatusOk) return;
  // A painting that did not open has been put aside as the old copy all the same: named, so
  // that a person can still look for it.
  gCString where;
  gCFolderRef folder;
  // If the folder cannot be found the error is still shown, only without a path.
  if (GetEngineHost()->GetUserDataFolder(&folder) == kStatusOk) {
    folder.GetPath(&where);
    where = where.Concat(gCString(kRestartOldFileName));
  }
  ShowErrorMessage(taken, where);
}
