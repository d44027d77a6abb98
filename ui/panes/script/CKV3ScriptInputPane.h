#pragma once
#include <cstdint>

#include "framework/core/gCArray.h"
#include "framework/core/gCBaseObject.h"
#include "framework/core/gCString.h"
#include "script/language/ScriptVariable.h"
#include "ui/panes/CKV3ControlPane.h"

class CKV2Control;

namespace input_ids {
inline constexpr uint32_t kPane = 140300;
inline constexpr uint32_t kLabelRow = 140301;
inline constexpr uint32_t kFieldRow = 140305;
inline constexpr uint32_t kField = 140306;
inline constexpr uint32_t kFieldLabel = 140307;
inline constexpr uint32_t kFlagRow = 140310;
inline constexpr uint32_t kCannotAsk = 3000000639u;
inline constexpr int32_t kStringFieldWidth = 120;
inline constexpr int32_t kLabelMaxHeight = 500;
}  // namespace input_ids

// What opens the input pane: the prompt and the variables it names, which stay the script's.
class CKV3ScriptInputPaneData : public gCBaseObject {
 public:
  virtual ~CKV3ScriptInputPaneData() = default;
  gCStatus Assign(const CKV3ScriptInputPaneData& other);

  gCString prompt;
  gCArray<CScriptVarDef::CVariable*> variables;
};

// The pane a running script asks the user for values in: one row per line of its prompt, a
// labelled field or check box for a line that names a variable after "$$", a plain label
// otherwise. OK writes the values back and lets playback go on; Cancel stops it.
class CKV3ScriptInputPane : public CKV3ControlPane {
 public:
  CKV3ScriptInputPane();
  ~CKV3ScriptInputPane() override;

  gCStatus OnOpening(uint32_t zero, uint32_t update, uint64_t openParameter) override;
  gCStatus OnOpened() override;
  int64_t OnPaneMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override;
  gCStatus Dismiss(uint32_t result) override;

  gCStatus ParseInputText(const CKV3ScriptInputPaneData& data);
  gCStatus BuildInputRows();
  void ClearInputRows();
  CScriptVarDef::CVariable* FindVariable(const gCString& name) const;
  static gCStatus OnFieldKeyDown(void* pane, CWidget* edit, CWidget*& handledBy, uint32_t key);

  // The script manager frees the variables: the pane closes at once and writes nothing.
  void Abandon();
  bool IsAbandoned() const { return abandoned_; }

  const gCArray<gCString>& Labels() const { return labels_; }
  const gCArray<gCString>& Names() const { return names_; }
  const gCArray<CKV2Control*>& RowControls() const { return rows_; }
  const gCArray<CWidget*>& FocusList() const { return focus_; }

 private:
  gCStatus AddLabelRow(CWidget* content, const gCString& label, int32_t& y);
  gCStatus AddFieldRow(CWidget* content, int32_t index, CScriptVarDef::CVariable& variable,
                       int32_t& y);
  gCStatus AddFlagRow(CWidget* content, int32_t index, CScriptVarDef::CVariable& variable,
                      int32_t& y);
  void WriteBack();

  gCArray<CKV2Control*> rows_;
  gCArray<CWidget*> focus_;
  CKV3ScriptInputPaneData data_;
  gCArray<gCString> labels_;
  gCArray<gCString> names_;
  bool abandoned_ = false;
};

// The interface's side of "InputBox": the pane made (when missing) and opened over the block;
// when it cannot be, status 24 is reported with its text and returned.
gCStatus ShowScriptInputPane(const gCString& prompt,
                             const gCArray<CScriptVarDef::CVariable*>& variables);
// An open input pane closes without writing or stopping (see Abandon).
void CloseScriptInputPane();
