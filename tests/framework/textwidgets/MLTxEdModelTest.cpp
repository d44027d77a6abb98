// The multi-line edit against a reference model of its text, caret and selection, driven by
// random typing, deletions, movement keys with Shift and Control, clicks, copies and pastes,
// and compared after every step. The edit is wide and monospaced so that lines break only at
// CR and LF and a caret keeps its column from line to line.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "TableTestSupport.h"
#include "framework/shell/AppClipboard.h"
#include "framework/textwidgets/CMLTxEdWidget.h"

namespace tabletest {
namespace {

// The eight values run without a gap from -256 to -249, so the test can draw a movement key as
// kLeft + pick(8): a draw of 4 gives -252, which is kHome.
constexpr int32_t kLeft = -256;
constexpr int32_t kRight = -255;
constexpr int32_t kUp = -254;
constexpr int32_t kDown = -253;
constexpr int32_t kHome = -252;
constexpr int32_t kEnd = -251;
constexpr int32_t kPageUp = -250;
constexpr int32_t kPageDown = -249;
constexpr int32_t kPageLines = 5;  // 100 pixels of 16-pixel rows, less one

// What the edit should hold, written from the rules alone.
struct EditModel {
  std::u16string text;
  int32_t caret = 0;
  int32_t anchor = 0;
  std::u16string clipboard;

  static bool IsBreak(char16_t c) { return c == u'\r' || c == u'\n'; }
  // Holds 0 and then the index after each break, so there is always at least one line. "ab\rc"
  // gives {0, 3}; "ab\r" gives {0, 3} too, its last line being empty.
  std::vector<int32_t> Starts() const {
    std::vector<int32_t> s{0};
    for (size_t i = 0; i < text.size(); ++i) {
      if (IsBreak(text[i])) s.push_back(static_cast<int32_t>(i + 1));
    }
    return s;
  }
  int32_t Lines() const { return static_cast<int32_t>(Starts().size()); }
  int32_t LineOf(int32_t index) const {
    const std::vector<int32_t> s = Starts();
    int32_t line = 0;
    for (int32_t i = 0; i < static_cast<int32_t>(s.size()); ++i) {
      if (s[i] <= index) line = i;
    }
    return line;
  }
  int32_t Start(int32_t line) const { return Starts()[line]; }
  // The break is not counted, hence the 1 taken off between two starts; the last line has no break
  // and runs to the end of the text.
  int32_t Length(int32_t line) const {
    const std::vector<int32_t> s = Starts();
    if (line + 1 >= static_cast<int32_t>(s.size())) {
      return static_cast<int32_t>(text.size()) - s[line];
    }
    return s[line + 1] - s[line] - 1;
  }
  int32_t Column(int32_t index) const { return index - Start(LineOf(index)); }
  int32_t At(int32_t line, int32_t column) const { return Start(line) + column; }
  bool Selection() const { return caret != anchor; }

  void RemoveSelection() {
    const int32_t a = std::min(caret, anchor);
    const int32_t b = std::max(caret, anchor);
    text.erase(static_cast<size_t>(a), static_cast<size_t>(b - a));
    caret = anchor = a;
  }
  // The selection goes even when s is empty, so a paste that normalises to nothing still deletes
  // what was selected.
  void Insert(const std::u16string& s) {
    RemoveSelection();
    text.insert(static_cast<size_t>(caret), s);
    caret = anchor = caret + static_cast<int32_t>(s.size());
  }
  void Backspace() {
    if (Selection()) {
      RemoveSelection();
    } else if (caret > 0) {
      text.erase(static_cast<size_t>(caret - 1), 1);
      anchor = --caret;
    }
  }
  void Delete() {
    if (Selection()) {
      RemoveSelection();
    } else if (caret < static_cast<int32_t>(text.size())) {
      text.erase(static_cast<size_t>(caret), 1);
    }
    anchor = caret;
  }
  std::u16string Selected() const {
    const int32_t a = std::min(caret, anchor);
    const int32_t b = std::max(caret, anchor);
    return text.substr(static_cast<size_t>(a), static_cast<size_t>(b - a));
  }
  // Folds pairs first and trims afterwards: "r\n\rs t " becomes "r\rs t", and "\r\n" becomes a CR
  // that is then trimmed away to nothing. A break without a partner keeps its kind, so "p\nq" is
  // unchanged.
  static std::u16string Normalised(const std::u16string& in) {
    std::u16string out;
    for (size_t i = 0; i < in.size(); ++i) {
      const char16_t next = i + 1 < in.size() ? in[i + 1] : u'\0';
      if ((in[i] == u'\r' && next == u'\n') || (in[i] == u'\n' && next == u'\r')) {
        out += u'\r';
        ++i;
      } else {
        out += in[i];
      }
    }
    const std::u16string trim = u"\t \n\r";
    const size_t first = out.find_first_not_of(trim);
    if (first == std::u16string::npos) return u"";
    return out.substr(first, out.find_last_not_of(trim) - first + 1);
  }

  // The switch moves the caret alone; the anchor follows at the end unless Shift holds it back.
  // This happens even when the key cannot move the caret, so an unshifted Right at the end of the
  // text still leaves no selection.
  void Navigate(int32_t key, bool shift, bool control) {
    // Leaving here skips the anchor as well, so a selection outlasts these keys even without
    // Shift.
    if (control && (key == kPageUp || key == kPageDown)) return;  // not the edit's
    const int32_t line = LineOf(caret);
    const int32_t column = Column(caret);
    const int32_t length = Length(line);
    const int32_t last = Lines() - 1;
    // The column is the one the caret has now; no earlier, wider column is remembered. From column
    // 4, one Down onto a line of length 1 and a second onto a longer line end at column 1. Lines
    // past either end are clamped, so a page move near the end stops on the last line.
    auto toLine = [&](int32_t target) {
      target = std::clamp(target, 0, last);
      caret = At(target, std::min(column, Length(target)));
    };
    switch (key) {
      case kLeft:
        if (!control) {
          // Without Shift, a selection only collapses to the end on the key's side: with 2 to 5
          // selected, Left gives 2 and Right gives 5, not 1 or 6.
          if (Selection() && !shift) {
            caret = std::min(caret, anchor);
          } else if (caret > 0) {
            --caret;
          }
        } else if (column < 2) {
          // Column 1 is treated like column 0 and goes to the end of the line before; on the first
          // line the caret stays where it is.
          if (line > 0) caret = At(line - 1, Length(line - 1));
        } else {
          // Starting two back steps over a space just before the caret. In "one two", column 7
          // looks from 5 down to the space at 3 and lands on 4; column 4 looks from 2, finds no
          // space and lands on 0.
          int32_t i = column - 2;
          while (i >= 0 && text[static_cast<size_t>(Start(line) + i)] != u' ') --i;
          caret = At(line, i + 1);
        }
        break;
      case kRight:
        if (!control) {
          if (Selection() && !shift) {
            caret = std::max(caret, anchor);
          } else if (caret < static_cast<int32_t>(text.size())) {
            ++caret;
          }
        } else if (column < length) {
          // The character at the caret is passed over unseen, then the caret goes just after the
          // next space. In "ab cd", column 0 finds the space at 2 and lands on 3; from 3 there is
          // no space left, so it takes the next line's start, or this line's end on the last line.
          int32_t i = column + 1;
          while (i < length && text[static_cast<size_t>(Start(line) + i)] != u' ') ++i;
          if (i < length) {
            caret = At(line, i + 1);
          } else if (line < last) {
            caret = At(line + 1, 0);
          } else {
            caret = At(line, length);
          }
        } else if (line < last) {
          caret = At(line + 1, 0);
        }
        break;
      case kUp:
        toLine(line - 1);
        break;
      case kDown:
        toLine(line + 1);
        break;
      case kHome:
        caret = control ? 0 : At(line, 0);
        break;
      case kEnd:
        caret = control ? At(last, Length(last)) : At(line, length);
        break;
      case kPageUp:
        toLine(line - kPageLines);
        break;
      case kPageDown:
        toLine(line + kPageLines);
        break;
      default:
        break;
    }
    if (!shift) anchor = caret;
  }
};

class EditModelTest : public TableWorld {};

TEST_F(EditModelTest, RandomEditingMatchesTheModel) {
  // Each seed gets a new edit and model. The seeds are fixed and the draws use a plain remainder,
  // so a failing step comes back at the same place; one draw more or less changes every later step
  // of that seed.
  for (uint32_t seed : {11u, 12u, 13u}) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    auto* edit = Place<CMLTxEdWidget>(0, 0, 1400, 100);
    CTextRenderer mono;
    UseFont(mono, 10, 0xFF000000u, true);
    ASSERT_EQ(edit->SetFont(mono, 0), 0u);
    ASSERT_EQ(edit->SetText(u"", 0), 0u);
    edit->SetFocus(0);
    // Where a column's caret stands on any line: the monospaced positions.
    std::vector<int32_t> x(200);
    ASSERT_EQ(mono.GetPositions(gCString(std::u16string(199, u'm').c_str()), x.data(), 0), 0u);

    EditModel model;
    ASSERT_EQ(SetClipboardText(gCString(u"")), 0u);  // nothing left from an earlier run
    std::mt19937 random(seed);
    auto pick = [&](int32_t n) {
      return static_cast<int32_t>(random() % static_cast<uint32_t>(n));
    };
    const std::u16string alphabet = u"ab c.d,ef gh";
    const std::u16string pastes[] = {u"  xy\r\nz\t", u"p\nq", u"\r\n", u"r\n\rs t ", u"uv"};
    for (int32_t step = 0; step < 600; ++step) {
      plat::AdvanceManualClock(1000000);  // no two clicks count as one multiple click
      const bool shift = pick(3) == 0;
      const bool control = pick(4) == 0;
      app_->shift = shift ? 1 : 0;
      app_->control = 0;
      std::string what;
      CWidget* handledBy = nullptr;
      // Stops growth: from 150 characters on, typing, Enter and paste do nothing, though a paste
      // begun below that may end above it. The comparison after the switch still runs for such a
      // step.
      const bool room = model.text.size() < 150;
      switch (pick(10)) {
        case 0:
        case 1: {
          const char16_t c = alphabet[static_cast<size_t>(pick(int32_t(alphabet.size())))];
          what = "type";
          if (!room) break;
          ASSERT_EQ(edit->OnKeyDown(handledBy, c), 0u);
          model.Insert(std::u16string(1, c));
          break;
        }
        case 2:
          what = "enter";
          if (!room) break;
          ASSERT_EQ(edit->OnKeyDown(handledBy, 13), 0u);
          model.Insert(u"\r");
          break;
        case 3:
          what = pick(2) ? "backspace" : "delete";
          if (what == "backspace") {
            ASSERT_EQ(edit->OnKeyDown(handledBy, 8), 0u);
            model.Backspace();
          } else {
            ASSERT_EQ(edit->OnKeyDown(handledBy, 127), 0u);
            model.Delete();
          }
          break;
        case 4:
        case 5:
        case 6: {
          const int32_t key = kLeft + pick(8);
          what = "navigate " + std::to_string(key) + (control ? " with control" : "") +
                 (shift ? " with shift" : "");
          app_->control = control ? 1 : 0;
          ASSERT_EQ(edit->OnKeyDown(handledBy, static_cast<uint32_t>(key)), 0u);
          model.Navigate(key, shift, control);
          break;
        }
        case 7: {
          const int32_t line = pick(model.Lines() + 1);
          const int32_t column = pick(45);
          what = "click at " + std::to_string(line) + "," + std::to_string(column);
          const IPoint at{8 + x[static_cast<size_t>(column)], edit->GetRowTop(line) + 3};
          ASSERT_EQ(edit->OnLeftButtonDown(handledBy, at), 0u);
          const int32_t l = std::min(line, model.Lines() - 1);
          model.caret = model.At(l, std::min(column, model.Length(l)));
          if (!shift) model.anchor = model.caret;
          break;
        }
        case 8: {
          app_->control = 1;
          app_->shift = 0;
          if (pick(2) != 0) {
            what = "copy";
            ASSERT_EQ(edit->OnKeyDown(handledBy, 3), 0u);
            // With nothing selected the clipboard keeps its earlier text, which a later paste step
            // would show if the edit overwrote it.
            if (model.Selection()) model.clipboard = model.Selected();
          } else {
            what = "cut";
            ASSERT_EQ(edit->OnKeyDown(handledBy, 24), 0u);
            if (model.Selection()) {
              model.clipboard = model.Selected();
              model.RemoveSelection();
            }
          }
          break;
        }
        default: {
          what = "paste";
          if (!room) break;
          // Half the pastes bring new text; the others use what an earlier copy, cut or paste
          // left. The model keeps that text raw and normalises it only on insertion, so a copied
          // selection loses its outer spaces when pasted.
          if (pick(2) != 0) {
            model.clipboard = pastes[pick(5)];
            ASSERT_EQ(SetClipboardText(gCString(model.clipboard.c_str())), 0u);
          }
          app_->control = 1;
          app_->shift = 0;
          ASSERT_EQ(edit->OnKeyDown(handledBy, 22), 0u);
          model.Insert(EditModel::Normalised(model.clipboard));
          break;
        }
      }
      // Set after the action, so it names the step for the comparisons below but not for the
      // status checks inside the switch.
      SCOPED_TRACE(testing::Message() << what << " at step " << step);
      ASSERT_EQ(std::u16string(edit->GetTextString().Text()), model.text);
      ASSERT_EQ(edit->GetCaretIndex(), model.caret);
      CMLTxEdWidget::TextPosition anchor;
      edit->GetAnchorPosition(anchor);
      ASSERT_EQ(edit->PositionToIndex(anchor), model.anchor);
      CMLTxEdWidget::TextPosition caret;
      edit->GetCaretPosition(caret);
      ASSERT_EQ(caret.line, uint32_t(model.LineOf(model.caret)));
      ASSERT_EQ(caret.column, uint32_t(model.Column(model.caret)));
      const std::vector<int32_t> starts = model.Starts();
      ASSERT_EQ(edit->GetRowCount(), int32_t(starts.size()));
      for (int32_t i = 0; i < edit->GetRowCount(); ++i) {
        ASSERT_EQ(edit->GetRowId(i), uint32_t(starts[size_t(i)])) << "line " << i;
      }
      // The box shows only a few rows, so this holds only if the edit has scrolled along with the
      // caret.
      ASSERT_TRUE(edit->IsRowVisible(int32_t(caret.line)));
    }
    ASSERT_EQ(root_->DeleteChild(edit, 0), 0u);
  }
}

}  // namespace
}  // namespace tabletest
