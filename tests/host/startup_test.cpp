/*
 * Follows a document from the command line into the program. At the first launch
 * select_document_argument picks an argument, run_command_line_intake reads it into the store, and
 * take_initial_document hands the result over once. A later launch goes through
 * handle_second_instance, which queues the outcome until mark_frontend_ready is called and sends
 * it as an event from then on. The Launch helper records events and window calls in one list, so
 * their order can be compared.
 */
#include "host/startup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host_test_support.h"

namespace varno {
namespace {

using testing::TempDir;
using testing::write_file;

// The first argument with the extension "bpmn" in any case wins, and a relative one is joined to
// the working folder. "/w/" with "b.bpmn" gives "/w/b.bpmn", without a doubled separator.
TEST(Startup, SelectsTheFirstBpmnArgument) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string cwd;
    std::optional<std::string> chosen;
  };
  const Case cases[] = {
      {"upper-case extension is taken, xml passed over", {"plan.xml", "Plan.BPMN"}, "/w", "/w/Plan.BPMN"},
      {"only the first of two", {"/a/one.bpmn", "/a/two.bpmn"}, "/w", "/a/one.bpmn"},
      {"options and other files passed over", {"--flag", "notes.txt", "b.bpmn"}, "/w/", "/w/b.bpmn"},
      {"not valid Unicode passed over", {"caf\xE9.bpmn", "ok.bpmn"}, "/w", "/w/ok.bpmn"},
      {"a name whose only dot starts it has no extension", {".bpmn"}, "/w", std::nullopt},
      {"relative stays relative without a working folder", {"a.bpmn"}, "", "a.bpmn"},
      {"nothing to take", {}, "/w", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(select_document_argument(c.args, c.cwd, posix_path_syntax()), c.chosen);
  }
  // The syntax passed in decides the separator, so the Windows form can be checked on any host.
  EXPECT_EQ(select_document_argument({"Plan.bpmn"}, R"(C:\work)", windows_path_syntax()),
            R"(C:\work\Plan.bpmn)");
}

TEST(Startup, CommandLineIntakeStoresTheDocument) {
  TempDir dir;
  write_file(dir.file("Plan.BPMN"), "<x/>");
  write_file(dir.file("plan.xml"), "<x/>");
  DocumentStore store;
  // "plan.xml" exists and could be read, and "other.bpmn" does not exist. Choosing either would
  // show up below as another name or as an error.
  run_command_line_intake(store, {"plan.xml", "Plan.BPMN", "other.bpmn"}, dir.path().string());
  auto first = take_initial_document(store);
  ASSERT_TRUE(first) << first.error();
  ASSERT_TRUE(first->has_value());
  EXPECT_EQ((*first)->displayName, "Plan.BPMN");
  // Taking the document empties the slot: the second call succeeds but holds nothing.
  EXPECT_FALSE(take_initial_document(store)->has_value());
}

TEST(Startup, FailedCommandLineReadIsReportedOnce) {
  struct Case {
    std::vector<std::string> args;
    std::string cwd;
    const char* error;
  };
  TempDir dir;
  // Without a working folder "a.bpmn" stays relative, and the read then refuses it for its path.
  const Case cases[] = {
      {{"missing.bpmn"}, dir.path().string(), "Tệp BPMN không tồn tại."},
      {{"a.bpmn"}, "", "Đường dẫn tệp không được phép."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    DocumentStore store;
    run_command_line_intake(store, c.args, c.cwd);
    auto first = take_initial_document(store);
    ASSERT_FALSE(first);
    EXPECT_EQ(first.error(), c.error);
    // The error is used up by the first call as well. The second is a success without a document,
    // not the same error again.
    auto second = take_initial_document(store);
    ASSERT_TRUE(second);
    EXPECT_FALSE(second->has_value());
  }
}

TEST(Startup, IntakeIntoBrokenPartsDropsTheValue) {
  TempDir dir;
  write_file(dir.file("a.bpmn"), "<x/>");
  DocumentStore store;
  // An exception inside with() makes the slot unusable. The intake has to get through this without
  // throwing, and the failure comes out only when the document is taken.
  store.initial_document.with([](auto&) { throw 1; });
  run_command_line_intake(store, {dir.file("a.bpmn")}, "");
  auto result = take_initial_document(store);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "Không thể đọc tài liệu khởi động.");
}

// What a later launch causes, in the order it happens.
struct Launch {
  std::vector<std::string> happened;
  // The callbacks keep a pointer to this object, so it must outlive them.
  HostEvents events() {
    return {[this](const DocumentPayload& p) { happened.push_back("request " + p.displayName); },
            [this](const std::string& m) { happened.push_back("error " + m); }};
  }
  std::function<void()> front() {
    return [this] { happened.push_back("front"); };
  }
};

TEST(SecondInstance, HandsOverAndComesToTheFront) {
  TempDir dir;
  write_file(dir.file("a.bpmn"), "<x/>");
  write_file(dir.file("bad.bpmn"), "caf\xE9");
  DocumentStore store;
  Launch launch;

  // Before the editor is ready: queued.
  handle_second_instance(store, launch.events(), {"a.bpmn"}, dir.path().string(), launch.front());
  handle_second_instance(store, launch.events(), {"bad.bpmn"}, dir.path().string(), launch.front());
  // Neither the document nor the error has been sent yet. Only the window calls have taken place.
  EXPECT_EQ(launch.happened, (std::vector<std::string>{"front", "front"}));
  // Hands over what was queued and switches later launches to direct events.
  auto batch = mark_frontend_ready(store);
  ASSERT_TRUE(batch);
  ASSERT_EQ(batch->documents.size(), 1u);
  EXPECT_EQ(batch->documents[0].displayName, "a.bpmn");
  EXPECT_EQ(batch->errors, std::vector<std::string>{"Không thể mở tệp BPMN được chọn."});

  // After: sent at once, the fixed message instead of the cause, the window always to the front.
  launch.happened.clear();
  handle_second_instance(store, launch.events(), {dir.file("a.bpmn")}, "", launch.front());
  handle_second_instance(store, launch.events(), {"bad.bpmn"}, dir.path().string(), launch.front());
  handle_second_instance(store, launch.events(), {"--new-window", "notes.xml"}, dir.path().string(),
                         launch.front());
  EXPECT_EQ(launch.happened,
            (std::vector<std::string>{"request a.bpmn", "front", "error Không thể mở tệp BPMN được chọn.",
                                      "front", "front"}));
}

TEST(SecondInstance, FullQueueLosesTheHandoverSilently) {
  TempDir dir;
  write_file(dir.file("a.bpmn"), "<x/>");
  DocumentStore store;
  Launch launch;
  // Nine launches before the editor is ready, one more than the eight documents the queue holds.
  for (int i = 0; i < 9; ++i) {
    handle_second_instance(store, launch.events(), {"a.bpmn"}, dir.path().string(), launch.front());
  }
  EXPECT_EQ(store.next_grant.load(), 9u);  // the dropped document's grant stays
  auto batch = mark_frontend_ready(store);
  ASSERT_TRUE(batch);
  EXPECT_EQ(batch->documents.size(), 8u);
  // One entry per launch: the window came forward nine times, which leaves no room for an error
  // about the dropped document.
  EXPECT_EQ(launch.happened.size(), 9u);
}

TEST(ExitApplication, EndsTheEventLoopWithCodeZero) {
  std::vector<int> codes;
  // The comparison below requires both the code 0 and a single call.
  exit_application([&](int code) { codes.push_back(code); });
  EXPECT_EQ(codes, std::vector<int>{0});
}

}  // namespace
}  // namespace varno
