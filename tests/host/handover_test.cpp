/*
 * Tests the host's document store: grants that tie ids to paths, the queues that hold handed-over
 * documents and errors until the frontend is ready, and the startup document. Each test builds its
 * own DocumentStore, drives it through free functions and checks what comes back. Before
 * mark_frontend_ready, forward_document and forward_error fill queues of eight; that call empties
 * them, and later forwards go straight to the HostEvents callbacks. Error messages are compared
 * word for word, so rewording one in the host breaks tests here.
 */
#include "host/handover.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "host/file_system.h"
#include "host/grants.h"

namespace varno {
namespace {

// Makes an operation fail part-way while holding the part's lock, which breaks the part.
template <class T>
void break_part(Guarded<T>& part) {
  // The throw happens inside with, which turns it into a false result instead of letting the
  // exception reach the test.
  EXPECT_FALSE(part.with([](T&) { throw std::runtime_error("failed part-way"); }));
  EXPECT_TRUE(part.broken());
}

// Everything but the XML and the flag follows from n: payload(3) has path "/d/3.bpmn", name
// "3.bpmn" and grant "g3". A swapped or repeated document therefore shows up in a plain
// comparison. The grant is made up and is not registered in any store.
DocumentPayload payload(int n) {
  return {"<x/>", "/d/" + std::to_string(n) + ".bpmn", std::to_string(n) + ".bpmn", false,
          "g" + std::to_string(n)};
}

// Records the events the host sends.
struct EventLog {
  std::vector<DocumentPayload> requests;
  std::vector<std::string> errors;
  // The callbacks capture this, so the log must stay alive and in place while they are in use.
  // They append without a lock, which suits single-threaded tests only.
  HostEvents events() {
    return {[this](const DocumentPayload& p) { requests.push_back(p); },
            [this](const std::string& m) { errors.push_back(m); }};
  }
};

TEST(Grants, IdsCarryProcessIdAndRisingNumbers) {
  DocumentStore store;
  const std::string pid = std::to_string(current_process_id());
  // Fixed numbers pin the id format without depending on the process running the test.
  EXPECT_EQ(make_grant_id(4812, 1), "document-4812-1");
  auto first = create_grant(store, "/d/a.bpmn");
  // Granting the same path again gives a new id, and both ids stay valid.
  auto second = create_grant(store, "/d/a.bpmn");
  ASSERT_TRUE(first && second);
  EXPECT_EQ(*first, "document-" + pid + "-1");
  EXPECT_EQ(*second, "document-" + pid + "-2");
  // The counter holds the last number given out: 2 after two grants.
  EXPECT_EQ(store.next_grant.load(), 2u);
  EXPECT_EQ(find_grant(store, *first)->value_or(""), "/d/a.bpmn");
  EXPECT_EQ(find_grant(store, *second)->value_or(""), "/d/a.bpmn");
  // An unknown id is a successful lookup with an empty optional; a failed result means the table
  // itself could not be read.
  EXPECT_FALSE(find_grant(store, "document-" + pid + "-3")->has_value());
}

TEST(Grants, BrokenTableRefusesNewAndOldGrants) {
  DocumentStore store;
  break_part(store.grants);
  auto grant = create_grant(store, "/d/a.bpmn");
  ASSERT_FALSE(grant);
  EXPECT_EQ(grant.error(), "Không thể tạo quyền truy cập tài liệu.");
  // This id was never issued, yet the answer is an error and not an empty optional, so a broken
  // table is not mistaken for a missing grant.
  auto found = find_grant(store, "document-1-1");
  ASSERT_FALSE(found);
  EXPECT_EQ(found.error(), "Không thể đọc quyền truy cập tài liệu.");
}

TEST(Handover, QueuesEightDocumentsAndDropsTheNinth) {
  DocumentStore store;
  EventLog log;
  for (int i = 1; i <= 8; ++i) EXPECT_TRUE(forward_document(store, log.events(), payload(i)));
  auto ninth = forward_document(store, log.events(), payload(9));
  ASSERT_FALSE(ninth);
  EXPECT_EQ(ninth.error(), "Hàng đợi mở tệp lúc khởi động đã đầy.");
  // Nothing is sent before the frontend is ready, not even the document the full queue refused.
  EXPECT_TRUE(log.requests.empty());

  auto batch = mark_frontend_ready(store);
  ASSERT_TRUE(batch);
  // The size must be asserted first, since the loop below indexes the batch up to 7.
  ASSERT_EQ(batch->documents.size(), 8u);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(batch->documents[i], payload(i + 1));
  EXPECT_TRUE(batch->errors.empty());

  // The first call took the documents out, so a repeated call succeeds with an empty batch and
  // delivers nothing twice.
  auto again = mark_frontend_ready(store);
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, ForwardedBatch{});
}

TEST(Handover, QueuesEightErrorsAndDropsTheNinth) {
  DocumentStore store;
  EventLog log;
  for (int i = 1; i <= 8; ++i) EXPECT_TRUE(forward_error(store, log.events(), "e" + std::to_string(i)));
  auto ninth = forward_error(store, log.events(), "e9");
  ASSERT_FALSE(ninth);
  EXPECT_EQ(ninth.error(), "Hàng đợi lỗi mở tệp lúc khởi động đã đầy.");
  auto batch = mark_frontend_ready(store);
  ASSERT_TRUE(batch);
  // Errors come back in the order they were forwarded, and "e9" has left no trace.
  EXPECT_EQ(batch->errors, (std::vector<std::string>{"e1", "e2", "e3", "e4", "e5", "e6", "e7", "e8"}));
  EXPECT_TRUE(log.errors.empty());
}

TEST(Handover, AfterReadyEverythingIsSentAtOnceWithoutHoldingTheLock) {
  DocumentStore store;
  ASSERT_TRUE(mark_frontend_ready(store));
  bool lock_was_free = false;
  HostEvents events;
  // The handler calls back into the store. If forward_document still held the queue's lock while
  // sending, this nested call could not take it.
  events.open_file_request = [&](const DocumentPayload&) { lock_was_free = mark_frontend_ready(store).ok(); };
  std::vector<std::string> errors;
  events.open_file_error = [&](const std::string& m) { errors.push_back(m); };

  // Ten is more than the eight a queue holds, so success each time shows the queue is bypassed.
  for (int i = 1; i <= 10; ++i) EXPECT_TRUE(forward_document(store, events, payload(i)));
  EXPECT_TRUE(lock_was_free);
  EXPECT_TRUE(forward_error(store, events, "Không thể mở tệp BPMN được chọn."));
  EXPECT_EQ(errors, std::vector<std::string>{"Không thể mở tệp BPMN được chọn."});
  EXPECT_EQ(*mark_frontend_ready(store), ForwardedBatch{});
}

TEST(Handover, BrokenQueueRefusesEveryOperation) {
  DocumentStore store;
  EventLog log;
  // Both queues and the switch to ready depend on this one part, so breaking it fails all three
  // operations, each with its own message.
  break_part(store.forwarded);
  auto document = forward_document(store, log.events(), payload(1));
  ASSERT_FALSE(document);
  EXPECT_EQ(document.error(), "Không thể đọc hàng đợi tệp được chuyển tới.");
  auto error = forward_error(store, log.events(), "e");
  ASSERT_FALSE(error);
  EXPECT_EQ(error.error(), "Không thể đọc hàng đợi lỗi mở tệp.");
  auto batch = mark_frontend_ready(store);
  ASSERT_FALSE(batch);
  EXPECT_EQ(batch.error(), "Không thể kích hoạt hàng đợi tệp được chuyển tới.");
}

TEST(InitialDocument, ReportedOnceThenNull) {
  DocumentStore store;
  // With neither a document nor an error stored, the call succeeds and holds an empty optional.
  EXPECT_FALSE(take_initial_document(store)->has_value());

  ASSERT_TRUE(store.initial_document.with([](auto& d) { d = payload(1); }));
  auto first = take_initial_document(store);
  ASSERT_TRUE(first && first->has_value());
  EXPECT_EQ(**first, payload(1));
  EXPECT_FALSE(take_initial_document(store)->has_value());

  // A startup error is also reported once: the first call returns it as a failure, and the next
  // finds nothing.
  ASSERT_TRUE(store.startup_error.with([](auto& e) { e = "Tệp BPMN không tồn tại."; }));
  auto failed = take_initial_document(store);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "Tệp BPMN không tồn tại.");
  auto after = take_initial_document(store);
  ASSERT_TRUE(after);
  EXPECT_FALSE(after->has_value());
}

TEST(InitialDocument, BrokenPartsGiveTheirMessages) {
  DocumentStore store;
  break_part(store.initial_document);
  auto document = take_initial_document(store);
  ASSERT_FALSE(document);
  EXPECT_EQ(document.error(), "Không thể đọc tài liệu khởi động.");

  // Both parts are broken now and the message for startup_error wins, so that part takes
  // precedence over the document.
  break_part(store.startup_error);
  auto state = take_initial_document(store);
  ASSERT_FALSE(state);
  EXPECT_EQ(state.error(), "Không thể đọc trạng thái mở tệp.");
}

// Many threads granting and handing over at once, with the editor becoming ready midway: every
// handover is either returned by mark_frontend_ready, sent as an event or refused as full.
TEST(Concurrency, GrantsStayUniqueAndTheQueueNeverExceedsEight) {
  DocumentStore store;
  constexpr int kThreads = 8;
  constexpr int kPerThread = 50;
  // Each worker appends only to its own inner list, and the outer vector keeps its size, so no
  // lock is needed.
  std::vector<std::vector<std::string>> ids(kThreads);
  std::atomic<int> full{0};
  std::atomic<int> sent{0};
  std::atomic<std::size_t> largest_queue{0};
  // A plain variable is enough: one thread writes it, and it is read only after the joins.
  std::size_t returned = 0;
  HostEvents events;
  events.open_file_request = [&](const DocumentPayload&) { ++sent; };

  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kPerThread; ++i) {
        auto grant = create_grant(store, "/d/" + std::to_string(t) + ".bpmn");
        ASSERT_TRUE(grant);
        ids[t].push_back(*grant);
        DocumentPayload p = payload(i);
        p.grantId = *grant;
        if (auto forwarded = forward_document(store, events, std::move(p)); !forwarded) {
          EXPECT_EQ(forwarded.error(), "Hàng đợi mở tệp lúc khởi động đã đầy.");
          ++full;
        }
        store.forwarded.with([&](ForwardedQueues& q) {
          const std::size_t size = q.pending_documents.size();
          std::size_t seen = largest_queue.load();
          // Raises the shared maximum without a lock. A failed exchange reloads seen, so with size
          // 5 and seen 3, another thread storing 6 ends the loop.
          while (size > seen && !largest_queue.compare_exchange_weak(seen, size)) {
          }
        });
      }
    });
  }
  threads.emplace_back([&] {
    // The yields only make it likelier that some documents are queued first; the checks below hold
    // whenever readiness comes.
    for (int i = 0; i < 100; ++i) std::this_thread::yield();
    auto batch = mark_frontend_ready(store);
    ASSERT_TRUE(batch);
    returned = batch->documents.size();
  });
  for (auto& thread : threads) thread.join();

  std::set<std::string> unique;
  for (const auto& list : ids) unique.insert(list.begin(), list.end());
  EXPECT_EQ(unique.size(), static_cast<std::size_t>(kThreads * kPerThread));
  EXPECT_EQ(store.next_grant.load(), static_cast<std::uint64_t>(kThreads * kPerThread));
  store.grants.with([&](auto& grants) { EXPECT_EQ(grants.size(), unique.size()); });
  EXPECT_LE(largest_queue.load(), 8u);
  EXPECT_LE(returned, 8u);
  // All 400 handovers must be accounted for. If readiness came after every worker had finished,
  // that would be 8 returned, 0 sent and 392 refused.
  EXPECT_EQ(returned + static_cast<std::size_t>(sent.load() + full.load()),
            static_cast<std::size_t>(kThreads * kPerThread));
}

}  // namespace
}  // namespace varno
