// Several cameras written side by side in one process, each on its own connection and queue.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "UpdateFixture.h"
#include "discovery/RepairRecords.h"
#include "fleet/CameraWorker.h"

namespace camfw::test {
namespace {

class CountingListener final : public fleet::WorkerListener {
 public:
  void judged(fleet::CameraWorker&) override { ++judged_; }
  void finished(fleet::CameraWorker& worker) override { finishedOrder.push_back(&worker); }
  std::vector<fleet::CameraWorker*> finishedOrder;
  int judged_ = 0;
};

class CameraWorkerTest : public UpdateTest {
 protected:
  // Five cameras of the same ids on five ports, each holding old firmware; the catalogue has a
  // newer image for their chip.
  void SetUp() override {
    UpdateTest::SetUp();
    image_ = addFlashImage("QT40615_fw.bin", 0x0200);
    CatalogueOptions options;
    options.resourceDir = resources();
    catalogue_ = std::make_shared<const Catalogue>(loadCatalogue(options));
    ASSERT_EQ(catalogue_->UnzippedBinFileNames.size(), 1u);
  }

  std::vector<std::unique_ptr<fleet::CameraWorker>> workersFor(const std::vector<std::string>& extras,
                                                               CountingListener& listener) {
    for (std::size_t i = 0; i < extras.size(); ++i) {
      const std::string port = "port=1-" + std::to_string(i + 1);
      cameras_.push_back(plugFlashCamera(extras[i].empty() ? port : port + "," + extras[i]));
    }
    fleet::WorkerSettings settings;
    settings.catalogue = catalogue_;
    settings.stateFolder = resources() / "state";
    std::vector<std::unique_ptr<fleet::CameraWorker>> workers;
    for (const usb::DeviceInfo& device : host_->attachedDevices()) {
      workers.push_back(std::make_unique<fleet::CameraWorker>(device, settings, listener));
    }
    return workers;
  }

  static void judgeAll(const std::vector<std::unique_ptr<fleet::CameraWorker>>& workers) {
    for (const auto& w : workers) w->judge();
    QDeadlineTimer guard(std::chrono::seconds(120));
    const auto unjudged = [&] {
      return std::any_of(workers.begin(), workers.end(), [](const auto& w) { return !w->judged(); });
    };
    while (unjudged() && !guard.hasExpired()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  }

  // Runs the main loop until every worker has ended (a guard stops a hung run).
  static void waitForAll(const std::vector<std::unique_ptr<fleet::CameraWorker>>& workers) {
    QDeadlineTimer guard(std::chrono::seconds(120));
    const auto pending = [&] {
      return std::any_of(workers.begin(), workers.end(),
                         [](const auto& w) { return w->result() == fleet::WorkerResult::Pending; });
    };
    while (pending() && !guard.hasExpired()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    drainMainQueue();
  }

  // The flash content an image leaves in the camera: the image without its four-byte prefix.
  Bytes flashImage() const { return Bytes(image_.begin() + 4, image_.end()); }
  static Bytes flashStart(const std::shared_ptr<sim::SimCamera>& camera, std::size_t length) {
    const Bytes memory = camera->flash()->memory();
    return Bytes(memory.begin(), memory.begin() + static_cast<std::ptrdiff_t>(std::min(length, memory.size())));
  }

  Bytes image_;
  std::shared_ptr<const Catalogue> catalogue_;
  std::vector<std::shared_ptr<sim::SimCamera>> cameras_;
};

TEST_F(CameraWorkerTest, FiveCamerasAreWrittenSideBySideAndOneCutOffFailsAlone) {
  CountingListener listener;
  // The third camera goes away in the middle of its run; the others must not notice.
  auto workers = workersFor({"", "", "unplug-after=1500", "", ""}, listener);
  ASSERT_EQ(workers.size(), 5u);
  judgeAll(workers);
  EXPECT_EQ(listener.judged_, 5);
  for (auto& w : workers) {
    ASSERT_TRUE(w->wantsWrite()) << w->device().location;
    EXPECT_EQ(w->verdictName(), QStringLiteral("offered"));
  }
  for (auto& w : workers) w->write();
  // Started together, not one after the other.
  EXPECT_EQ(std::count_if(workers.begin(), workers.end(), [](const auto& w) { return w->writing(); }), 5);
  waitForAll(workers);

  const RepairStore records(resources() / "state");
  for (std::size_t i = 0; i < workers.size(); ++i) {
    const fleet::CameraWorker& w = *workers[i];
    SCOPED_TRACE(w.device().location);
    if (w.device().location == "1-3") {
      EXPECT_EQ(w.result(), fleet::WorkerResult::Failed);
      ASSERT_TRUE(w.outcome());
      EXPECT_FALSE(w.outcome()->completed);
      EXPECT_FALSE(w.versionAfter());
      // Its record stays, so that the next arrival on its port is offered the repair.
      EXPECT_TRUE(records.find(w.device().vid, w.device().pid, 0xB3, "1-3", false));
      continue;
    }
    EXPECT_EQ(w.result(), fleet::WorkerResult::Completed);
    EXPECT_EQ(w.versionAfter(), 0x0200u);
    EXPECT_FALSE(records.find(w.device().vid, w.device().pid, 0xB3, w.device().location, false));
  }
  for (const auto& camera : cameras_) {
    if (camera->options().port == "1-3") continue;
    EXPECT_EQ(flashStart(camera, flashImage().size()), flashImage()) << camera->options().port;
  }
}

TEST_F(CameraWorkerTest, TheArrivingAttachmentIsTheOneJudgedAndWritten) {
  CountingListener listener;
  // Same ids, but the catalogue has no image for the first camera's chip: only the second may
  // be written, and its flash is the one that changes.
  cameras_.push_back(plugFlashCamera("chip=0xb0,port=1-9"));
  auto workers = workersFor({""}, listener);
  ASSERT_EQ(workers.size(), 2u);
  const Bytes before = flashStart(cameras_.front(), flashImage().size());
  judgeAll(workers);
  EXPECT_EQ(workers.front()->result(), fleet::WorkerResult::NoImage);
  EXPECT_FALSE(workers.front()->wantsWrite());
  ASSERT_TRUE(workers.back()->wantsWrite());
  EXPECT_EQ(workers.back()->device().location, "1-1");
  for (auto& w : workers) w->write();
  waitForAll(workers);
  EXPECT_EQ(workers.back()->result(), fleet::WorkerResult::Completed);
  EXPECT_EQ(flashStart(cameras_.back(), flashImage().size()), flashImage());
  EXPECT_EQ(flashStart(cameras_.front(), flashImage().size()), before);
}

// The records' folder is a file here: the camera is written all the same, and its worker says
// that this run has no record (the list's row warns from it), which the other camera's does not.
TEST_F(CameraWorkerTest, ARunThatCouldNotBeRecordedSaysSo) {
  CountingListener listener;
  auto workers = workersFor({"", ""}, listener);
  ASSERT_EQ(workers.size(), 2u);
  judgeAll(workers);
  std::ofstream(resources() / "state") << "a file where the folder of records should be";
  workers.front()->write();
  QDeadlineTimer guard(std::chrono::seconds(120));
  while (workers.front()->result() == fleet::WorkerResult::Pending && !guard.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  }
  std::filesystem::remove(resources() / "state");
  workers.back()->write();
  waitForAll(workers);
  EXPECT_EQ(workers.front()->result(), fleet::WorkerResult::Completed);
  EXPECT_TRUE(workers.front()->runNotRecorded());
  EXPECT_EQ(workers.back()->result(), fleet::WorkerResult::Completed);
  EXPECT_FALSE(workers.back()->runNotRecorded());
}

TEST_F(CameraWorkerTest, ACameraThatIsNoSerialFlashCameraIsLeftAlone) {
  CountingListener listener;
  cameras_.push_back(plug("eeprom"));
  fleet::WorkerSettings settings;
  settings.catalogue = catalogue_;
  settings.stateFolder = resources() / "state";
  std::vector<std::unique_ptr<fleet::CameraWorker>> workers;
  workers.push_back(std::make_unique<fleet::CameraWorker>(host_->attachedDevices().front(), settings, listener));
  fleet::CameraWorker& worker = *workers.front();
  judgeAll(workers);
  EXPECT_FALSE(worker.wantsWrite());
  EXPECT_EQ(worker.result(), fleet::WorkerResult::NotACamera);
  ASSERT_EQ(listener.finishedOrder.size(), 1u);
  worker.write();  // nothing to write: no run starts
  EXPECT_FALSE(worker.written());
}

}  // namespace
}  // namespace camfw::test
