// The document controller with a recovery folder: unsaved work is written there and removed once
// it is saved or discarded on the way out, and work left by a program that ended is offered,
// opened as an unsaved document without a grant, skipped, or set aside when it cannot be read.
#include "shell/recovery_offers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "shell/texts.h"
#include "shell_test_support.h"

namespace varno::testing {
namespace {

namespace fs = std::filesystem;

std::string readAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A folder of its own for each test, removed at the end.
struct ScratchFolder {
  ScratchFolder() {
    std::random_device random;
    path = fs::temp_directory_path() / ("varno-recovery-offers-" + std::to_string(random()));
    fs::create_directories(path);
  }
  ~ScratchFolder() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
  fs::path path;
};

class RecoveryOffersTest : public ::testing::Test, public ControllerFixture {
 protected:
  void SetUp() override {
    folder = std::make_unique<RecoveryFolder>(scratch.path.string(), "this-program");
    ASSERT_TRUE(folder->usable());
    controller.keepRecoveryIn(
        *folder, [this](int, std::function<void()> task) { timers.push_back(std::move(task)); },
        [] { return std::int64_t{1'766'000'000'000}; });
  }
  void TearDown() override {
    offers.reset();
    // The controller's keeper writes into the folder: the keeper goes with the fixture's
    // controller, after the folder would, so stop it here.
    if (RecoveryKeeper* keeper = controller.recoveryKeeper()) keeper->flushForTesting();
  }
  // Runs the keeper's due timers and waits for its writes.
  void letTheKeeperWrite() {
    while (!timers.empty()) {
      std::vector<std::function<void()>> due = std::move(timers);
      timers.clear();
      for (auto& task : due) task();
    }
    controller.recoveryKeeper()->flushForTesting();
  }
  fs::path ownFile() const { return folder->ownFile(); }
  // Leaves a recovery file as a program that has ended would.
  void leaveBehind(const RecoveryDocument& document, const std::string& owner) {
    RecoveryFolder other(scratch.path.string(), owner);
    ASSERT_TRUE(other.write(encodeRecoveryDocument(document)));
  }

  ScratchFolder scratch;
  std::unique_ptr<RecoveryFolder> folder;
  std::vector<std::function<void()>> timers;
  std::unique_ptr<RecoveryOffers> offers;
};

TEST_F(RecoveryOffersTest, UnsavedWorkIsKeptUntilItIsSavedOrDiscardedOnTheWayOut) {
  start();
  open(payloadFor("a"));
  letTheKeeperWrite();
  EXPECT_FALSE(fs::exists(ownFile())) << "a clean document leaves nothing";

  edit();
  letTheKeeperWrite();
  ASSERT_TRUE(fs::exists(ownFile()));
  Result<RecoveryDocument> kept = decodeRecoveryDocument(readAll(ownFile()));
  ASSERT_TRUE(kept) << kept.error();
  EXPECT_EQ(kept->displayName, "a.bpmn");
  EXPECT_EQ(kept->path, std::optional<std::string>("/docs/a.bpmn"));
  EXPECT_EQ(kept->xml, controller.modeler().saveXML().xml);

  ASSERT_TRUE(controller.runCommand(DocumentCommand::Save));
  letTheKeeperWrite();
  EXPECT_FALSE(fs::exists(ownFile())) << "a clean save removes it";

  edit();
  letTheKeeperWrite();
  ASSERT_TRUE(fs::exists(ownFile()));
  ui.decisions = {DirtyDecision::Cancel};
  EXPECT_FALSE(controller.handleCloseRequest());
  EXPECT_TRUE(fs::exists(ownFile())) << "the window stays open with its work";
  ui.decisions = {DirtyDecision::Discard};
  EXPECT_FALSE(controller.handleCloseRequest());
  EXPECT_TRUE(controller.exitApproved());
  letTheKeeperWrite();
  EXPECT_FALSE(fs::exists(ownFile())) << "discarded on the way out";
}

TEST_F(RecoveryOffersTest, RecoveredWorkOpensUnsavedWithoutAGrant) {
  RecoveryDocument left{"Quy trình.bpmn", "/docs/Quy trình.bpmn", 1'765'000'000'000, bpmnWithTask("Đã khôi phục")};
  leaveBehind(left, "ended-program");
  start();
  offers = std::make_unique<RecoveryOffers>(*folder, controller, ui);
  offers->start();
  ASSERT_TRUE(offers->offered());
  EXPECT_EQ(offers->offered()->displayName, "Quy trình.bpmn");

  ui.click(std::string(ui_id::kRecoverButton));
  EXPECT_EQ(firstTaskName(controller), "Đã khôi phục");
  EXPECT_EQ(controller.state().displayName, "Quy trình.bpmn");
  EXPECT_TRUE(controller.state().dirty);
  EXPECT_FALSE(controller.state().grantId);
  EXPECT_EQ(ui.lastStatus().text, "Đã khôi phục Quy trình.bpmn (chưa lưu)");
  EXPECT_FALSE(offers->offered());
  EXPECT_TRUE(folder->leftBehind().empty()) << "the work moved into this program's own file";
  Result<RecoveryDocument> own = decodeRecoveryDocument(readAll(ownFile()));
  ASSERT_TRUE(own);
  EXPECT_EQ(own->xml, left.xml);

  // Save asks where to write: a file changed on disk since is never overwritten unasked.
  EXPECT_FALSE(controller.runCommand(DocumentCommand::Save));
  ASSERT_EQ(host.saveAsCalls.size(), 1u);
  EXPECT_EQ(host.saveAsCalls[0].first, "Quy trình.bpmn");
  EXPECT_TRUE(host.saves.empty());
  EXPECT_TRUE(controller.state().dirty);
}

TEST_F(RecoveryOffersTest, SkippingDeletesAndUnreadableFilesAreSetAside) {
  leaveBehind({"Một.bpmn", std::nullopt, 1'765'000'000'000, bpmnWithTask("một")}, "ended-one");
  leaveBehind({"Hai.bpmn", std::nullopt, 1'765'000'100'000, bpmnWithTask("hai")}, "ended-two");
  {
    // A third one cut short in the middle of its text.
    RecoveryFolder broken(scratch.path.string(), "ended-three");
    std::string bytes = encodeRecoveryDocument({"Ba.bpmn", std::nullopt, 1'765'000'200'000, bpmnWithTask("ba")});
    ASSERT_TRUE(broken.write(bytes.substr(0, bytes.size() - 40)));
  }
  start();
  edit();
  offers = std::make_unique<RecoveryOffers>(*folder, controller, ui);
  offers->start();
  ASSERT_TRUE(offers->offered());
  EXPECT_EQ(offers->offered()->displayName, "Ba.bpmn") << "the newest first; its header reads";

  // Its text cannot be read: reported, set aside (never deleted), and the next one offered.
  ui.decisions = {DirtyDecision::Discard};
  ui.click(std::string(ui_id::kRecoverButton));
  EXPECT_EQ(ui.lastStatus().text, recovery_text::kCannotReadSetAside);
  EXPECT_EQ(ui.lastStatus().tone, StatusTone::Error);
  EXPECT_EQ(controller.state().displayName, "Chưa đặt tên.bpmn") << "nothing was opened half";
  EXPECT_TRUE(controller.state().dirty);
  std::size_t setAside = 0;
  for (const auto& entry : fs::directory_iterator(scratch.path))
    setAside += entry.path().string().ends_with(".damaged");
  EXPECT_EQ(setAside, 1u);
  ASSERT_TRUE(offers->offered());
  EXPECT_EQ(offers->offered()->displayName, "Hai.bpmn");

  ui.click(std::string(ui_id::kSkipRecoveryButton));
  ASSERT_TRUE(offers->offered());
  EXPECT_EQ(offers->offered()->displayName, "Một.bpmn");

  // Recovering over edited work asks first; cancelling keeps both.
  ui.decisions = {DirtyDecision::Cancel};
  ui.click(std::string(ui_id::kRecoverButton));
  EXPECT_EQ(ui.questions.back().action, "khôi phục tài liệu chưa lưu");
  EXPECT_EQ(controller.state().displayName, "Chưa đặt tên.bpmn");
  ASSERT_TRUE(offers->offered());
  ui.click(std::string(ui_id::kSkipRecoveryButton));
  EXPECT_FALSE(offers->offered());
  EXPECT_TRUE(folder->leftBehind().empty());
}

}  // namespace
}  // namespace varno::testing
