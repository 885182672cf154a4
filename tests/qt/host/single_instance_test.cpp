#include "host/qt/single_instance.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

namespace varno {
namespace {

QString uniqueKey() { return "varno-test-" + QUuid::createUuid().toString(QUuid::WithoutBraces); }

TEST(LaunchRequest, EncodingKeepsEveryByteAndRefusesBrokenData) {
  const LaunchRequest request{.args = {"a.bpmn", std::string("b\xff\xfe.bpmn"), ""}, .workingDirectory = "/home/u"};
  const QByteArray bytes = encodeLaunchRequest(request);
  EXPECT_EQ(decodeLaunchRequest(bytes), request);

  EXPECT_FALSE(decodeLaunchRequest(bytes.left(bytes.size() - 1)));  // cut short
  EXPECT_FALSE(decodeLaunchRequest(bytes + "x"));                    // trailing junk
  EXPECT_FALSE(decodeLaunchRequest(QByteArray("hello world")));       // not ours
  EXPECT_FALSE(decodeLaunchRequest(QByteArray()));
}

TEST(SingleInstanceGuard, LaterLaunchHandsItsRequestToTheRunningOne) {
  const QString key = uniqueKey();
  SingleInstanceGuard first(key);
  ASSERT_EQ(first.claim(), SingleInstanceGuard::Role::Primary);
  std::vector<LaunchRequest> received;
  first.setHandler([&](const LaunchRequest& request) { received.push_back(request); });

  SingleInstanceGuard second(key);
  ASSERT_EQ(second.claim(), SingleInstanceGuard::Role::Secondary);
  const LaunchRequest request{.args = {"--flag", "x.bpmn"}, .workingDirectory = "/tmp/work"};
  ASSERT_TRUE(second.handOver(request));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !received.empty(); }, 10000));
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received.front(), request);

  // A channel without a running instance answers false within the wait.
  SingleInstanceGuard lonely(uniqueKey());
  EXPECT_FALSE(lonely.handOver(request, 200));
}

TEST(SingleInstanceGuard, TheNextInstanceTakesOverOnceTheFirstIsGone) {
  const QString key = uniqueKey();
  {
    SingleInstanceGuard first(key);
    ASSERT_EQ(first.claim(), SingleInstanceGuard::Role::Primary);
  }
  SingleInstanceGuard next(key);
  EXPECT_EQ(next.claim(), SingleInstanceGuard::Role::Primary);
}

}  // namespace
}  // namespace varno
