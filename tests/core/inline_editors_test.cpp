// The rename field and the link editor as the editor holds them: opening, and what closing them
// stores.

#include <gtest/gtest.h>

#include "editor/core/modeling.h"
#include "tests/core/editor_test_support.h"

namespace varno {
namespace {

using testing::addElement;
using testing::addFlow;
using testing::clientAt;
using testing::EventRecorder;
using testing::PointerFixture;

const std::vector<std::string> kInlineEvents = {"history.changed",
                                                "rename.start",
                                                "element.properties.changed",
                                                "element.renamed",
                                                "connection.properties.changed",
                                                "endEvent.linked"};

std::string reasonOf(const EventRecorder::Entry& entry) {
  const std::string* reason = entry.payload.get<std::string>("reason");
  return reason ? *reason : std::string();
}

// Names of the undo steps recorded while the recorder listened.
std::vector<std::string> undoSteps(const EventRecorder& events) {
  std::vector<std::string> out;
  for (const auto& entry : events.entries)
    if (entry.name == "history.changed" && !reasonOf(entry).empty()) out.push_back(reasonOf(entry));
  return out;
}

std::vector<std::string> namesWithout(const EventRecorder& events, const std::string& skipped) {
  std::vector<std::string> out;
  for (const std::string& name : events.names())
    if (name != skipped) out.push_back(name);
  return out;
}

struct InlineFixture : PointerFixture {
  InlineFixture() : PointerFixture(testing::smallProcess()) {
    start = model().elements[0].id;
    task = model().elements[1].id;
    end = model().elements[2].id;
    flow = model().flows[0].id;
    model().element(task)->name = "Check order";
    model().flow(flow)->name = "go";
    removeListener = editor->onDrawingChanged([this] { ++changes; });
  }
  ~InlineFixture() { removeListener(); }
  std::string start, task, end, flow;
  int changes = 0;
  std::function<void()> removeListener;
};

TEST(RenameEditor, RenamingAnElementIsOneUndoStepWithItsEvents) {
  InlineFixture f;
  EventRecorder events(f.editor->eventBus(), kInlineEvents);
  ASSERT_TRUE(f.editor->openRenameEditor(f.task, Point{40, 50}));
  EXPECT_EQ(f.editor->renameEditor()->anchor, (Point{40, 50}));
  EXPECT_FALSE(f.editor->renameEditor()->isFlow);
  EXPECT_GT(f.changes, 0);

  f.changes = 0;
  f.editor->closeRenameEditor(true, "  Duyệt đơn hàng \t");
  EXPECT_FALSE(f.editor->renameEditor());
  EXPECT_GT(f.changes, 0);
  EXPECT_EQ(f.model().element(f.task)->name, "Duyệt đơn hàng");
  EXPECT_EQ(undoSteps(events), std::vector<std::string>{"element.properties"});
  EXPECT_EQ(namesWithout(events, "history.changed"),
            (std::vector<std::string>{"rename.start", "element.properties.changed", "element.renamed"}));
  const EventPayload& renamed = events.entries.back().payload;
  EXPECT_EQ(*renamed.get<std::string>("name"), "Duyệt đơn hàng");
  EXPECT_EQ((*renamed.get<const ElementRecord*>("element"))->id, f.task);

  ASSERT_TRUE(f.editor->undo());
  EXPECT_EQ(f.model().element(f.task)->name, "Check order");
}

TEST(RenameEditor, RenamingAFlowIsOneUndoStepAndSelectsIt) {
  InlineFixture f;
  f.editor->setSelection({f.start, f.task});
  f.editor->resetHistory();
  EventRecorder events(f.editor->eventBus(), kInlineEvents);
  ASSERT_TRUE(f.editor->openRenameEditor(f.flow));
  EXPECT_TRUE(f.editor->renameEditor()->isFlow);
  f.editor->closeRenameEditor(true, "approved");

  const FlowRecord* flow = f.model().flow(f.flow);
  EXPECT_EQ(flow->name, "approved");
  EXPECT_EQ(flow->attrs.get("name"), "approved");
  EXPECT_EQ(flow->businessObject().name, "approved");
  EXPECT_EQ(f.model().selectedId, f.flow);
  EXPECT_TRUE(f.model().selectedIds.empty());
  EXPECT_EQ(undoSteps(events), std::vector<std::string>{"connection.rename"});
  EXPECT_EQ(namesWithout(events, "history.changed"),
            (std::vector<std::string>{"rename.start", "connection.properties.changed"}));
  const EventPayload& changed = events.entries.back().payload;
  EXPECT_EQ((*changed.get<const FlowRecord*>("flow"))->id, f.flow);
  EXPECT_EQ(changed.get<ElementProperties>("properties")->name, "approved");

  ASSERT_TRUE(f.editor->undo());
  EXPECT_EQ(f.model().flow(f.flow)->name, "go");
}

TEST(RenameEditor, ClosingStoresOnlyAChangedNameOfAnExistingTarget) {
  struct Case {
    const char* reason;
    bool flow;
    bool apply;
    bool removeFirst;
    const char* text;
    const char* expectedName;
    bool stored;
  };
  const Case cases[] = {
      {"unchanged element name", false, true, false, "  Check order ", "Check order", false},
      {"unchanged flow name", true, true, false, "go", "go", false},
      {"empty text clears an element name", false, true, false, "   ", "", true},
      {"empty text clears a flow name", true, true, false, "", "", true},
      {"closing without applying", false, false, false, "Other", "Check order", false},
      {"element removed meanwhile", false, true, true, "Other", nullptr, false},
      {"flow removed meanwhile", true, true, true, "Other", nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    InlineFixture f;
    const std::string id = c.flow ? f.flow : f.task;
    ASSERT_TRUE(f.editor->openRenameEditor(id));
    if (c.removeFirst) {
      if (c.flow) {
        f.editor->modeling().removeConnection(id);
      } else {
        f.editor->modeling().removeShape(id);
      }
    }
    const std::size_t stepsBefore = f.editor->history().size();
    EventRecorder events(f.editor->eventBus(), kInlineEvents);
    f.editor->closeRenameEditor(c.apply, c.text);
    EXPECT_FALSE(f.editor->renameEditor());
    EXPECT_EQ(f.editor->history().size(), stepsBefore + (c.stored ? 1 : 0));
    if (!c.stored) {
      EXPECT_TRUE(events.entries.empty());
    }
    if (c.expectedName) {
      EXPECT_EQ(c.flow ? f.model().flow(id)->name : f.model().element(id)->name, c.expectedName);
    } else {
      EXPECT_FALSE(f.model().flow(id) || f.model().element(id));
    }
  }
}

TEST(RenameEditor, OpeningAnotherClosesThePreviousWithoutApplying) {
  InlineFixture f;
  EventRecorder events(f.editor->eventBus(), {"rename.start"});
  ASSERT_TRUE(f.editor->openRenameEditor(f.task));
  ASSERT_TRUE(f.editor->openRenameEditor(f.end));
  EXPECT_EQ(f.editor->renameEditor()->id, f.end);
  EXPECT_EQ(f.model().element(f.task)->name, "Check order");
  EXPECT_TRUE(f.editor->history().empty());
  EXPECT_EQ(events.names(), (std::vector<std::string>{"rename.start", "rename.start"}));
  EXPECT_EQ(*events.entries.back().payload.get<std::string>("id"), f.end);
  // An unknown target opens nothing and leaves no field behind.
  EXPECT_FALSE(f.editor->openRenameEditor("nothing_here"));
  EXPECT_FALSE(f.editor->renameEditor());
}

TEST(RenameEditor, ViewModeOpensNeitherEditor) {
  PointerFixture f(testing::smallProcess(), /*edit=*/false);
  const std::string task = f.model().elements[1].id;
  const std::string end = f.model().elements[2].id;
  EXPECT_FALSE(f.editor->openRenameEditor(task));
  EXPECT_FALSE(f.editor->renameEditor());
  EXPECT_FALSE(f.editor->openLinkEditor(end));
  EXPECT_FALSE(f.editor->linkEditor());
}

TEST(RenameEditor, TheFieldIsCentredNearTheTopLeftOfTheDrawnShape) {
  auto model = testing::smallProcess();
  const std::string pool = addElement(*model, "participant", {100, 300, 600, 250});
  PointerFixture f(std::move(model));
  const std::string task = f.model().elements[1].id;  // {200, 80, 100, 80}
  const std::string flow = f.model().flows[0].id;
  const auto expectAt = [&](const std::string& id, Point diagram) {
    SCOPED_TRACE(id);
    const PointerInput at = clientAt(*f.editor, diagram);
    const std::optional<Point> point = f.editor->clientPointForTarget(id);
    ASSERT_TRUE(point);
    EXPECT_NEAR(point->x, at.clientX, 1e-9);
    EXPECT_NEAR(point->y, at.clientY, 1e-9);
  };
  expectAt(task, {250, 120});  // the centre of a small shape
  expectAt(pool, {220, 342});  // 120 right of and 42 below the corner of a large one
  const Waypoints& path = f.model().flow(flow)->waypoints;
  expectAt(flow, {(path.front().x + path.back().x) / 2, (path.front().y + path.back().y) / 2});
  EXPECT_FALSE(f.editor->clientPointForTarget("nothing_here"));

  // Without a pointer the field is centred on that point; the view's zoom is followed.
  f.editor->canvas().zoom(2.0);
  const PointerInput zoomed = clientAt(*f.editor, {250, 120});
  ASSERT_TRUE(f.editor->openRenameEditor(task));
  EXPECT_NEAR(f.editor->renameEditor()->anchor.x, zoomed.clientX, 1e-9);
  EXPECT_NEAR(f.editor->renameEditor()->anchor.y, zoomed.clientY, 1e-9);
}

TEST(RenameEditor, ADoubleClickOpensTheFieldAtThePointer) {
  InlineFixture f;
  const PointerInput at = clientAt(*f.editor, {230, 100});
  EXPECT_EQ(f.editor->pointerDoubleClick(at).renameId, f.task);
  ASSERT_TRUE(f.editor->renameEditor());
  EXPECT_EQ(f.editor->renameEditor()->id, f.task);
  EXPECT_EQ(f.editor->renameEditor()->anchor, (Point{at.clientX, at.clientY}));
}

// ---- link editor

TEST(LinkEditor, OnlyHttpAndHttpsAddressesAreStoredNormalised) {
  struct Case {
    const char* text;
    const char* stored;  // null: refused
  };
  const Case cases[] = {
      {"ftp://example.org/file", nullptr},
      {"example.org/next", nullptr},
      {"/next/step", nullptr},
      {"javascript:alert(1)", nullptr},
      {"mailto:team@example.org", nullptr},
      {"https://", nullptr},
      {"http://:8080/x", nullptr},
      {"https://user:secret@example.org/", nullptr},
      {"https://example.org:99999/", nullptr},
      {"https://exa mple.org/", nullptr},
      {"  HTTPS://Example.ORG  ", "https://example.org/"},
      {"http://Example.org:80/a b/../c?q=1 2#part two", "http://example.org/c?q=1%202#part%20two"},
      {"https://example.org:443/x", "https://example.org/x"},
      {"https://example.org:8443", "https://example.org:8443/"},
      {"https://example.org/đơn?x=y#", "https://example.org/%C4%91%C6%A1n?x=y#"},
      {"https://ví-dụ.vn/", "https://xn--v-d-rma6749a.vn/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    InlineFixture f;
    ASSERT_TRUE(f.editor->openLinkEditor(f.end));
    EventRecorder events(f.editor->eventBus(), kInlineEvents);
    const LinkEditorClose result = f.editor->closeLinkEditor(true, c.text);
    const ElementRecord* end = f.model().element(f.end);
    if (!c.stored) {
      EXPECT_FALSE(result.closed);
      EXPECT_EQ(result.error, "Use a valid HTTP or HTTPS URL.");
      ASSERT_TRUE(f.editor->linkEditor());
      EXPECT_EQ(f.editor->linkEditor()->id, f.end);
      EXPECT_FALSE(end->linkUrl);
      EXPECT_TRUE(events.entries.empty());
    } else {
      EXPECT_TRUE(result.closed);
      EXPECT_EQ(result.error, "");
      EXPECT_FALSE(f.editor->linkEditor());
      EXPECT_EQ(end->linkUrl.value_or("(none)"), c.stored);
      EXPECT_EQ(undoSteps(events), std::vector<std::string>{"endEvent.link"});
    }
  }
}

TEST(LinkEditor, AnEmptyFieldRemovesTheLinkAndCancelStoresNothing) {
  InlineFixture f;
  ASSERT_TRUE(f.editor->openLinkEditor(f.end));
  ASSERT_TRUE(f.editor->closeLinkEditor(true, "https://example.org/next").closed);
  ASSERT_EQ(f.model().element(f.end)->linkUrl.value_or(""), "https://example.org/next");

  ASSERT_TRUE(f.editor->openLinkEditor(f.end));
  EXPECT_TRUE(f.editor->closeLinkEditor(false, "https://example.org/other").closed);
  EXPECT_EQ(f.model().element(f.end)->linkUrl.value_or(""), "https://example.org/next");

  ASSERT_TRUE(f.editor->openLinkEditor(f.end));
  EXPECT_TRUE(f.editor->closeLinkEditor(true, "  ").closed);
  EXPECT_EQ(f.model().element(f.end)->linkUrl.value_or(""), "");
  EXPECT_EQ(f.editor->history().size(), 2u);

  // Nothing open: nothing closes.
  EXPECT_FALSE(f.editor->closeLinkEditor(true, "https://example.org/").closed);
}

TEST(LinkEditor, OpensForEndEventsOnly) {
  InlineFixture f;
  EXPECT_FALSE(f.editor->openLinkEditor(f.task));
  EXPECT_FALSE(f.editor->openLinkEditor(f.flow));
  EXPECT_FALSE(f.editor->linkEditor());
  f.changes = 0;
  EXPECT_TRUE(f.editor->openLinkEditor(f.end));
  EXPECT_GT(f.changes, 0);
}

TEST(LinkEditor, EscapeClosesTheLinkEditorAndTheCreateFlyoutWithoutApplying) {
  InlineFixture f;
  f.editor->openCreateFlyout("task");
  ASSERT_TRUE(f.editor->openLinkEditor(f.end));
  KeyInput escape;
  escape.key = "Escape";
  EXPECT_TRUE(f.editor->handleKeyboardShortcut(escape));
  EXPECT_FALSE(f.editor->linkEditor());
  EXPECT_EQ(f.editor->createFlyout(), "");
  EXPECT_FALSE(f.model().element(f.end)->linkUrl);
  EXPECT_TRUE(f.editor->history().empty());
}

TEST(InlineEditors, DestroyClosesBothWithoutApplying) {
  InlineFixture f;
  ASSERT_TRUE(f.editor->openLinkEditor(f.end));
  ASSERT_TRUE(f.editor->openRenameEditor(f.task));
  f.editor->destroy();
  EXPECT_FALSE(f.editor->renameEditor());
  EXPECT_FALSE(f.editor->linkEditor());
  EXPECT_EQ(f.model().element(f.task)->name, "Check order");
  EXPECT_TRUE(f.editor->history().empty());
}

}  // namespace
}  // namespace varno
