// The fleet as the window and the command line drive it: the cameras attached at start and those
// plugged in later each get one worker, removals reach the worker of that camera alone, and a
// worker's percentage follows its run without any window object.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <memory>
#include <vector>

#include "UpdateFixture.h"
#include "fleet/CameraFleet.h"

namespace camfw::test {
namespace {

class CameraFleetTest : public UpdateTest {
 protected:
  void SetUp() override {
    UpdateTest::SetUp();
    addFlashImage("QT40615_fw.bin", 0x0200);
    CatalogueOptions options;
    options.resourceDir = resources();
    std::string error;
    settings_.catalogue = fleet::loadSharedCatalogue(options, &error);
    ASSERT_TRUE(settings_.catalogue) << error;
    settings_.stateFolder = resources() / "state";
  }

  // Runs the main loop until `done` (a guard stops a hung run).
  template <typename F>
  static void runUntil(F done) {
    QDeadlineTimer guard(std::chrono::seconds(120));
    while (!done() && !guard.hasExpired()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    drainMainQueue();
  }

  fleet::WorkerSettings settings_;
};

TEST_F(CameraFleetTest, EachAttachmentGetsOneWorkerAndARemovalReachesOnlyItsOwn) {
  auto first = plugFlashCamera("port=1-1");
  fleet::CameraFleet fleet(settings_);
  std::vector<usb::DeviceInfo> arrivals, removals;
  int judged = 0, finished = 0;
  fleet.arrived = [&](const usb::DeviceInfo& device) { arrivals.push_back(device); };
  fleet.onRemoved = [&](const usb::DeviceInfo& device) { removals.push_back(device); };
  fleet.onJudged = [&](fleet::CameraWorker&) { ++judged; };
  fleet.onFinished = [&](fleet::CameraWorker&) { ++finished; };
  std::vector<usb::DeviceInfo> attached;
  ASSERT_TRUE(fleet.watch(&attached));
  ASSERT_EQ(attached.size(), 1u);
  fleet::CameraWorker* a = fleet.add(attached.front());
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(fleet.add(attached.front()), nullptr) << "an attachment is judged once";
  EXPECT_EQ(fleet.find(attached.front().id), a);

  // A camera plugged in later is told as an arrival; the fleet adds it when asked to.
  auto second = plugFlashCamera("port=1-2");
  runUntil([&] { return !arrivals.empty(); });
  ASSERT_EQ(arrivals.size(), 1u);
  fleet::CameraWorker* b = fleet.add(arrivals.front());
  ASSERT_NE(b, nullptr);
  runUntil([&] { return judged == 2; });
  ASSERT_TRUE(a->wantsWrite());
  ASSERT_TRUE(b->wantsWrite());

  a->write();
  EXPECT_EQ(fleet.writing(), 1u);
  runUntil([&] { return a->result() != fleet::WorkerResult::Pending; });
  EXPECT_EQ(a->result(), fleet::WorkerResult::Completed);
  EXPECT_EQ(a->percent(), 100.0) << "the ring's value, with no ring to show it";
  EXPECT_EQ(a->view().statusText, a->outcome()->text) << "the completion, as a window would show it";
  EXPECT_EQ(b->percent(), 0.0);

  // The idle second camera goes away: its worker hears it, the first's does not.
  host_->unplug(second);
  runUntil([&] { return !removals.empty(); });
  ASSERT_EQ(removals.size(), 1u);
  EXPECT_EQ(removals.front().id, b->device().id);
  EXPECT_EQ(a->result(), fleet::WorkerResult::Completed);
  fleet.forget(*b);
  ASSERT_EQ(fleet.workers().size(), 1u);
  EXPECT_EQ(fleet.workers().front().get(), a);
  EXPECT_EQ(fleet.find(removals.front().id), nullptr);

  fleet.stopWatching();
  EXPECT_FALSE(fleet.watching());
  EXPECT_EQ(finished, 1);
}

}  // namespace
}  // namespace camfw::test
