/*
 * Keeps one running byte count for script values and compares it with the budget. Callers ask Fits
 * before growing, then move the count with Recharge, which refuses nothing; Exceeded catches what
 * was charged without asking.
 */
#include "script/language/ScriptMemory.h"

#include "framework/core/gCString.h"
#include "script/language/ScriptFailure.h"

namespace {

uint64_t gBudget = ScriptMemory::kDefaultBudgetMB << 20;
uint64_t gInUse = 0;

void NoteOverBudget() {
  NoteScriptFailure(
      kStatusNoMemory,
      gCString(u"The script's values would need more than the ")
          .Concat(gCString::FromUInt(static_cast<uint32_t>(gBudget >> 20)))
          .Concat(gCString(u" MB they may hold (the script memory budget of the preferences).")));
}

}  // namespace

void ScriptMemory::SetBudgetMB(uint32_t megabytes) {
  gBudget = uint64_t{megabytes != 0 ? megabytes : kDefaultBudgetMB} << 20;
}

uint64_t ScriptMemory::Budget() { return gBudget; }

uint64_t ScriptMemory::InUse() { return gInUse; }

bool ScriptMemory::Fits(uint64_t more) {
  // Subtracting from the budget avoids a sum that could wrap: with 256 MB allowed and 200 in use,
  // 56 more fit.
  if (more <= gBudget && gInUse <= gBudget - more) return true;
  NoteOverBudget();
  return false;
}

void ScriptMemory::Recharge(uint64_t& charged, uint64_t holds) {
  gInUse = gInUse - charged + holds;
  charged = holds;
}

bool ScriptMemory::Exceeded() {
  if (gInUse <= gBudget) return false;
  NoteOverBudget();
  return true;
}
