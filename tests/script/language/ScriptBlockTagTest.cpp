/*
 * Drives the block tag reader with script lines and checks the scopes, block id, plain text and
 * errors that result. A small reader takes the parser's place: it makes each line current and
 * hands what is left of it to the skipping of unknown blocks, to the tag reader or to a text list
 * until the line is used up. The open scopes live in the runtime's frame, so they carry over from
 * line to line and from one feeding to the next. Tests that need a clean start therefore make a
 * new reader.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "ScriptTestSupport.h"
#include "script/language/ScriptBlockTags.h"

namespace {

// Feeds lines through the tag reader the way the parser meets them; plain text is collected.
struct TagReader {
  TagReader() {
    runtime.context.frame.current.blockId = 0;
    // The stroke player lets the reading go on after a stroke's pen up.
    runtime.strokeStatus = kStatusHandled;
  }
  // Returns at the first status other than kStatusHandled and leaves the remaining input unread.
  // Each pass must shorten lineRest or return such a status, or the inner loop would not end.
  gCStatus Feed(const std::vector<std::u16string>& lines) {
    for (const auto& l : lines) {
      runtime.SetCurrentLine(gCString(l.c_str()));
      while (!runtime.lineRest.IsEmpty()) {
        gCStatus status = kStatusHandled;
        // Asked before looking for a tag: inside an unknown block even a known tag such as
        // <StrokeHeader> is skipped and must not open a scope.
        if (runtime.context.frame.current.blockId == -1) {
          status = runtime.SkipUnknownBlockLine();
        } else if (runtime.lineRest.Front() == u'<' && runtime.lineRest.Length() >= 2) {
          status = runtime.ReadBlockTag();
        } else {
          // Plain text takes the whole rest of the line, including a tag that follows it. A lone
          // "<" lands here as well, being too short for a tag.
          text.emplace_back(runtime.lineRest.Data(),
                            static_cast<size_t>(runtime.lineRest.Length()));
          runtime.lineRest.Clear();
        }
        if (status != kStatusHandled) return status;
      }
    }
    return kStatusHandled;
  }
  // The scope names from the outermost to the current one.
  std::vector<std::u16string> Scopes() {
    // The saved scopes do not include the current one, so it is added last and the list always has
    // an entry.
    std::vector<std::u16string> names;
    CScriptFrame& frame = runtime.context.frame;
    for (int32_t i = 0; i < frame.savedScopes.Count(); ++i)
      names.emplace_back(frame.savedScopes[i].name.Text());
    names.emplace_back(frame.current.name.Text());
    return names;
  }
  int Count(const char* call) {
    return static_cast<int>(std::count(runtime.calls.begin(), runtime.calls.end(), call));
  }
  TestScriptRuntime runtime;
  std::vector<std::u16string> text;
};

TEST(ScriptBlockTags, TableRowsAndTags) {
  // The bound is inclusive because an end row with an empty name follows the blocks. With each id
  // equal to its row number, the table can be indexed by id.
  for (int32_t id = 0; id <= kScriptBlockCount; ++id)
    EXPECT_EQ(ScriptBlockTable[id].id, static_cast<uint32_t>(id));
  EXPECT_EQ(std::u16string(ScriptBlockTable[kScriptBlockCount].name), u"");
  EXPECT_EQ(std::u16string(WriteBlockTag(9, false).Text()), u"<StrokeHeader>");
  EXPECT_EQ(std::u16string(WriteBlockTag(4, true).Text()), u"</Events>");
  // Parents are ids too: block 15 belongs in 9, the stroke header, and block 5 in 4, the events.
  EXPECT_EQ(ScriptBlockTable[15].parent, 9u);
  EXPECT_EQ(ScriptBlockTable[5].parent, 4u);
}

TEST(ScriptBlockTags, BlocksNestAsTheTableAllows) {
  // Status 2 means that all lines were handled; 4 comes with an error text and leaves the scopes
  // as they were before the bad tag. An unknown name opens a scope with id -1, and "</Foo>" with
  // nothing to close counts as one, named "/Foo".
  const struct {
    const char* what;
    std::vector<std::u16string> lines;
    gCStatus status;
    std::vector<std::u16string> scopes;
    int32_t blockId;
    std::vector<std::u16string> text;
    std::u16string error;
  } cases[] = {
      {"a stroke's blocks",
       {u"<Events>", u"<StrokeEvent> <StrokeHeader>", u"<Smooth>", u"</Smooth> </StrokeHeader>",
        u"</StrokeEvent> left"},
       2,
       {u"", u"Events"},
       4,
       {u"left"},
       u""},
      {"a stroke header straight in the events",
       {u"<Events>", u"<StrokeHeader>"},
       4,
       {u"", u"Events"},
       4,
       {},
       u"Line: 0  String: \r\nBlock cant be nested here."},
      {"an unknown block is stepped over",
       {u"<Events>", u"<Mystery> a", u"<StrokeHeader> { x", u"y </Mystery> after"},
       2,
       {u"", u"Events"},
       4,
       {u"after"},
       u""},
      {"a stray closing tag of no block opens one",
       {u"</Foo> text"},
       2,
       {u"", u"/Foo"},
       -1,
       {},
       u""},
      {"a closing tag that does not match",
       {u"<Events>", u"</Header>"},
       4,
       {u"", u"Events"},
       4,
       {},
       u"Line: 0  String: \r\nWrong close block. Expected: </Events> but found: </Header>"},
      {"a tag without its >",
       {u"<Events"},
       4,
       {u""},
       0,
       {},
       u"Line: 0  String: \r\nI have no idea what to do with this, sorry."},
  };
  for (const auto& c : cases) {
    TagReader reader;
    EXPECT_EQ(reader.Feed(c.lines), c.status) << c.what;
    EXPECT_EQ(reader.Scopes(), c.scopes) << c.what;
    EXPECT_EQ(reader.runtime.context.frame.current.blockId, c.blockId) << c.what;
    EXPECT_EQ(reader.text, c.text) << c.what;
    // The whole list is compared, so an unexpected second error fails the row too.
    const std::vector<std::u16string> errors =
        c.error.empty() ? std::vector<std::u16string>{} : std::vector<std::u16string>{c.error};
    EXPECT_EQ(reader.runtime.errorTexts, errors) << c.what;
  }
}

TEST(ScriptBlockTags, ClosingTagClosesTheCurrentScopeAfterItsHook) {
  TagReader reader;
  ASSERT_EQ(reader.Feed({u"<Events>", u"<StrokeEvent>"}), kStatusHandled);
  EXPECT_EQ(reader.Count("OnBlockOpened"), 2);
  // A brace scope inside the events keeps their block id; their closing tag closes it.
  CScriptFrame& frame = reader.runtime.context.frame;
  ASSERT_EQ(reader.Feed({u"</StrokeEvent>"}), kStatusHandled);
  // Opened by hand, as the reader here does not handle braces. It is given the events' id next so
  // that </Events> matches the current scope.
  ASSERT_EQ(frame.PushScope(gCString(u"{")), 0u);
  frame.current.blockId = 4;
  // Cleared so that the first call recorded below belongs to the closing tag.
  reader.runtime.calls.clear();
  ASSERT_EQ(reader.Feed({u"</Events>"}), kStatusHandled);
  EXPECT_EQ(reader.runtime.calls.front(), "OnBlockClosing");
  // Only the brace scope has gone: one closing tag closes one scope, and the events' own stays
  // open.
  EXPECT_EQ(reader.Scopes(), (std::vector<std::u16string>{u"", u"Events"}));
}

}  // namespace
