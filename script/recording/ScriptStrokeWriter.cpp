#include "engine/backbone/gradients/GradientRecords.h"
#include "engine/tools/base/CToolBase.h"
#include "engine/tools/base/ToolIds.h"
#include "framework/shell/CAppBase.h"
#include "script/language/ScriptBlockTags.h"
#include "script/recording/CScriptManager.h"
#include "script/recording/ScriptManagerMessages.h"
#include "script/recording/ScriptRealText.h"

namespace {

constexpr uint32_t kTagStrokeEvent = 8;
constexpr uint32_t kTagStrokeHeader = 9;
constexpr uint32_t kTagSmooth = 10;
constexpr uint32_t kTagPrevA = 11;
constexpr uint32_t kTagPrevB = 12;
constexpr uint32_t kTagOldHead = 13;
constexpr uint32_t kTagNewHead = 14;
constexpr uint32_t kTagEventPoint = 15;
constexpr uint32_t kTagRecorded = 16;
constexpr uint32_t kTagRandSeed = 17;
// Recorded strokes carry the tool's three; more than twelve are not a smoothing window.
constexpr int32_t kMostWrittenSmoothing = 12;

gCString Tabs(const char16_t* tabs, uint32_t tag, bool closing) {
  return gCString(tabs).Concat(WriteBlockTag(tag, closing));
}

const char16_t* YesNo(uint32_t flag) { return flag != 0 ? u"YES" : u"NO"; }

gCString RealPair(float x, float y) {
  return FormatScriptReal(x).Concat(gCString(u", ")).Concat(FormatScriptReal(y));
}

// A head's sample, then its direction and head vector.
gCString HeadLine(uint32_t tag, const StrokeState& head) {
  gCString line = Tabs(u"\t\t", tag, false);
  CScriptManager::FormatStrokePoint(line, head.head.pen);
  return line.Concat(gCString(u"\tDr: ("))
      .Concat(RealPair(head.direction[0], head.direction[1]))
      .Concat(gCString(u")\tHd: ("))
      .Concat(RealPair(head.normal[0], head.normal[1]))
      .Concat(gCString(u")\t"))
      .Concat(WriteBlockTag(tag, true));
}

gCString SampleLine(uint32_t tag, const PenState& sample) {
  gCString line = Tabs(u"\t\t", tag, false);
  CScriptManager::FormatStrokePoint(line, sample);
  return line.Concat(gCString(u"\t")).Concat(WriteBlockTag(tag, true));
}

// The stroke's start beyond its heads, each field only where the record holds it, after the
// mark that every sample the tool took follows at the time it was taken (so the player neither
// tests nor repeats them).
gCString StartFields(const StrokeStartState& start) {
  gCString fields(u"\tTk: YES");
  const struct {
    const char16_t* key;
    uint32_t value;
    bool flag;
  } parts[] = {{u"\tAl: ", start.alternate, true},
               {u"\tHv: ", start.hoverPrimed, true},
               {u"\tDt: ", start.travel, false},
               {u"\tLs: ", start.sinceStep, false}};
  for (const auto& part : parts) {
    if (part.value == kStrokeStartUnset) continue;
    fields = fields.Concat(gCString(part.key))
                 .Concat(part.flag ? gCString(YesNo(part.value)) : gCString::FromUInt(part.value));
  }
  return fields;
}

// When the tool took the sample (milliseconds after the pen down), and the steps it made since
// the sample before when that stepping had not run out.
gCString TimingFields(const CToolBase* tool) {
  if (!tool) return gCString();
  gCString fields = gCString(u"\tTm: ").Concat(gCString::FromUInt(tool->GetStrokeTime()));
  const int32_t undrained = tool->GetUndrainedSteps();
  if (undrained >= 0)
    fields = fields.Concat(gCString(u"\tSb: ")).Concat(gCString::FromInt(undrained));
  return fields;
}

bool AltKeyDown() {
  CAppBase* app = GetApp();
  return app && app->IsAltDown() != 0;
}

}  // namespace

void CScriptManager::FormatStrokePoint(gCString& line, const PenState& sample) {
  line = line.Concat(gCString(u"\tLoc: ("))
             .Concat(RealPair(sample.x, sample.y))
             .Concat(gCString(u")\tPr: "))
             .Concat(FormatScriptReal(sample.pressure))
             .Concat(gCString(u"\tTi: "))
             .Concat(FormatScriptReal(sample.tilt))
             .Concat(gCString(u"\tRo: "))
             .Concat(FormatScriptReal(sample.azimuth))
             .Concat(gCString(u"\tFw: "))
             .Concat(FormatScriptReal(sample.tangentPressure))
             .Concat(gCString(u"\tBt: "))
             .Concat(FormatScriptReal(sample.twist));
}

void CScriptManager::WriteCloseStrokeBlock() {
  if (strokeBlockClosed_ || !StrokeOut()) return;
  // The pen is still down: closing the event now would lose the rest of the stroke, so the
  // event that asked waits for the pen up. Without a place to hold it the stroke ends here.
  if (HoldEvents() == kStatusOk) return;
  CloseOpenStroke();
}

void CScriptManager::CloseOpenStroke() {
  if (!strokeBlockClosed_ && StrokeOut()) {
    // Closed even when the line is lost: the failure is kept, and the next event must not
    // reopen what the file may already have ended.
    (void)WriteStrokeLine(
        WriteBlockTag(kTagStrokeEvent, true).Concat(gCString(u"\t\t// Close stroke block")));
    strokeBlockClosed_ = 1;
  }
  WriteHeldEvents();
}

gCStatus CScriptManager::RecordStroke(const CStrokeRecord& record) {
  CloseOpenStroke();
  CToolBase* tool = record.tool;
  // The clone brush's Alt-click picks its source; it is not a stroke.
  if (tool && tool->GetToolId() == kToolCloneBrush && AltKeyDown()) return kStatusOk;
  (void)RecordToolSettingsOnce(tool);
  if (fillTextureRecorded == 0 && tool && tool->GetToolId() == kToolFill && tool->GetMode() == 2) {
    fillTextureRecorded = 1;
    TextureFillDef* texture = nullptr;
    (void)CScriptRuntime::ForwardToEngineNoFlag(kMsgFillTexture, 0, scriptmsg::Param(&texture));
    if (texture) (void)RecordCurrentFillTexture(*texture);
  }
  strokeBlockClosed_ = 0;

  gCString point =
      Tabs(u"\t\t", kTagEventPoint, false).Concat(gCString(u"\t")).Concat(StrokeWaitText());
  FormatStrokePoint(point, record.down.pen);
  point = point.Concat(gCString(u"\tRv: NO\tIv: "))
              .Concat(gCString(YesNo(record.inverted)))
              .Concat(StartFields(record.start))
              .Concat(gCString(u"\t"))
              .Concat(WriteBlockTag(kTagEventPoint, true));
  gCStatus status = kStatusOk;
  auto line = [&](const gCString& text) {
    if (status == kStatusOk) status = WriteLine(text);
  };
  line(WriteBlockTag(kTagStrokeEvent, false));
  line(Tabs(u"\t", kTagStrokeHeader, false));
  line(point);
  line(Tabs(u"\t\t", kTagRecorded, false)
           .Concat(gCString(u"\tYes\t"))
           .Concat(WriteBlockTag(kTagRecorded, true)));
  line(Tabs(u"\t\t", kTagRandSeed, false)
           .Concat(gCString(u"\t"))
           .Concat(gCString::FromHex(record.random[0]))
           .Concat(gCString(u", "))
           .Concat(gCString::FromHex(record.random[1]))
           .Concat(gCString(u"\t"))
           .Concat(WriteBlockTag(kTagRandSeed, true)));
  const int32_t smoothing = record.stepWindow.Count();
  if (smoothing >= 1 && smoothing <= kMostWrittenSmoothing) {
    line(Tabs(u"\t\t", kTagSmooth, false)
             .Concat(gCString(u"\tCount:\t"))
             .Concat(gCString::FromInt(smoothing)));
    for (int32_t k = 0; k < smoothing; ++k) {
      gCString sample(u"\t\t\t");
      FormatStrokePoint(sample, record.stepWindow[k].pen);
      line(sample);
    }
    line(Tabs(u"\t\t", kTagSmooth, true));
  }
  line(SampleLine(kTagPrevA, record.newest.pen));
  line(SampleLine(kTagPrevB, record.previous.pen));
  line(HeadLine(kTagOldHead, record.previousState));
  line(HeadLine(kTagNewHead, record.currentState));
  line(Tabs(u"\t", kTagStrokeHeader, true));
  // The first point line's wait is measured from the end of the header.
  stampValid_ = 0;
  return status;
}

gCStatus CScriptManager::RecordStrokeHeader(const PenState& sample, uint32_t marker,
                                            CToolBase* tool) {
  return WritePointLine(sample, marker, tool, gCString());
}

gCStatus CScriptManager::WritePointLine(const PenState& sample, uint32_t marker, CToolBase* tool,
                                        const gCString& more) {
  if (strokeBlockClosed_) return kStatusOk;
  // Every sample the tool took is a line, a resting pen's too: each is a step of the stroke,
  // and a tilt or turn alone changes where a spray goes.
  gCString line = gCString(u"\t").Concat(StrokeWaitText());
  FormatStrokePoint(line, sample);
  line = line.Concat(gCString(u"\tRv: "))
             .Concat(gCString(YesNo(marker)))
             .Concat(gCString(u"\tIv: "))
             .Concat(gCString(YesNo(sample.button)))
             .Concat(TimingFields(tool))
             .Concat(more);
  return WriteStrokeLine(line);
}

gCStatus CScriptManager::EndStrokeAtPenUp(const PenState& last, CToolBase* tool) {
  // The pen moves the stroke heard and its firmest press: the tool hears more moves than it
  // takes samples, and a tap's size and the last steps follow them.
  gCString ending;
  if (tool)
    ending = gCString(u"\tMv: ")
                 .Concat(gCString::FromUInt(tool->GetPenMoveCount()))
                 .Concat(gCString(u"\tPk: "))
                 .Concat(FormatScriptReal(tool->GetPeakPressure()));
  gCStatus status = WritePointLine(last, 0, tool, ending);
  if (!strokeBlockClosed_) {
    const gCStatus closed = WriteStrokeLine(WriteBlockTag(kTagStrokeEvent, true));
    if (status == kStatusOk) status = closed;
  }
  strokeBlockClosed_ = 1;
  // What was recorded while the pen was down follows the whole stroke.
  WriteHeldEvents();
  return status;
}
