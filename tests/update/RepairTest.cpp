// An update cut short must be repairable: the record kept while the camera is written, the
// repair verdict on its next arrival, the record gone once a run verified, and no other camera
// judged (and so connected) while a run still writes through the connection.
#include <algorithm>
#include <fstream>

#include "UpdateFixture.h"
#include "discovery/RepairRecords.h"

namespace camfw::test {
namespace {

class RepairTest : public UpdateTest {
 protected:
  RepairStore store() const { return RepairStore(resources() / "state"); }

  // A full run on a camera like the one under test, to learn its request count.
  std::uint64_t requestsOfAFullRun(const std::string& extra) {
    addFlashImage("QT40615_v2.bin", 0x0200);
    auto reference = plugFlashCamera(extra);
    launch();
    const std::uint64_t arrival = reference->requestCount();
    EXPECT_TRUE(update().completed);
    const std::uint64_t total = reference->requestCount();
    TearDown();
    SetUp();
    return (total + arrival) / 2;  // about half-way through the writing
  }

  void expectVerdict(VerdictKind kind) {
    ASSERT_TRUE(delegate->lastVerdict);
    EXPECT_EQ(static_cast<int>(delegate->lastVerdict->kind), static_cast<int>(kind));
  }
};

TEST_F(RepairTest, AnInterruptedRunIsRecordedAndRepairedOnItsOwnPort) {
  const std::uint64_t halfWay = requestsOfAFullRun("port=1-4");
  addFlashImage("QT40615_v2.bin", 0x0200);
  auto camera = plugFlashCamera("port=1-4,unplug-after=" + std::to_string(halfWay));
  launch();
  EXPECT_TRUE(store().all().empty()) << "nothing is recorded before the camera is written";
  EXPECT_FALSE(update().completed);

  const std::vector<RepairRecord> records = store().all();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].family, "hxm4");
  EXPECT_EQ(records[0].vid, 0x1234);
  EXPECT_EQ(records[0].pid, 0x5678);
  EXPECT_EQ(records[0].chipId, std::optional<std::uint8_t>(0xB3));
  EXPECT_EQ(records[0].port, "1-4");
  EXPECT_EQ(records[0].image, "QT40615_v2.bin");
  EXPECT_EQ(records[0].version, 0x0200u);
  EXPECT_FALSE(records[0].time.empty());

  // Plugged in again on the same port: whatever its header says, it is written again.
  delegate->outcomes.clear();
  host_->plug(camera);
  drainMainQueue();
  expectVerdict(VerdictKind::Repair);
  EXPECT_TRUE(delegate->deviceEstablished);
  EXPECT_EQ(
      ctl->text.stringValue(),
      ui::localizedStringForKey(QStringLiteral("Status_Msg_Repair_Needed"), QString()).arg(QStringLiteral("000200")));
  ASSERT_TRUE(update().completed);
  EXPECT_TRUE(store().all().empty()) << "a verified run removes its record";
  const Bytes image = selectedCatalogueImage();
  const Bytes flash = camera->flash()->memory();
  EXPECT_TRUE(std::equal(image.begin() + 4, image.end(), flash.begin()));
}

// A record of an earlier run on this camera model, on port 9-9.
RepairRecord recordOnPortNine() {
  RepairRecord record;
  record.family = "hxm4";
  record.vid = 0x1234;
  record.pid = 0x5678;
  record.chipId = 0xB3;
  record.port = "9-9";
  record.image = "QT40615_v2.bin";
  record.version = 0x0200;
  return record;
}

TEST_F(RepairTest, ARecordOfAnotherPortOrChipDecidesNothing) {
  addFlashImage("QT40615_v2.bin", 0x0200);
  const RepairRecord record = recordOnPortNine();
  ASSERT_TRUE(store().save(record, nullptr));
  RepairRecord otherChip = record;
  otherChip.chipId = 0xB0;
  otherChip.port = "1-4";
  ASSERT_TRUE(store().save(otherChip, nullptr));

  plugFlashCamera("port=1-4");
  launch();
  expectVerdict(VerdictKind::Offered);  // images from Opt are always offered
  EXPECT_EQ(store().all().size(), 2u);
}

TEST_F(RepairTest, RepairOnAnyPortAcceptsTheRecordOfTheCamerasIdsAndChip) {
  addFlashImage("QT40615_v2.bin", 0x0200);
  ASSERT_TRUE(store().save(recordOnPortNine(), nullptr));

  delegate->launchOptions.repairAnyPort = true;
  plugFlashCamera("port=1-4");
  launch();
  expectVerdict(VerdictKind::Repair);
  ASSERT_TRUE(update().completed);
  EXPECT_TRUE(store().all().empty()) << "both the new record and the repaired one are gone";
}

TEST_F(RepairTest, AFailedRunKeepsTheRecord) {
  addFlashImage("QT40615_v2.bin", 0x0200);
  plugFlashCamera("port=1-4,program-us=4000000");  // every page program times out
  launch();
  ASSERT_FALSE(update().completed);
  ASSERT_EQ(store().all().size(), 1u);
}

// The record cannot be written (its folder is a file here): the camera is written all the same,
// and the window says, while it writes and when the run has failed, that this camera will not be
// recognised for a repair here.
TEST_F(RepairTest, ARunWithoutItsRecordGoesOnAndSaysSo) {
  std::ofstream(resources() / "state") << "a file where the folder of records should be";
  const QString notRecorded = ui::localizedStringForKey(QStringLiteral("Status_Msg_Repair_Not_Recorded"), QString());
  ASSERT_FALSE(notRecorded.isEmpty());
  const auto saidWhileWriting = [&] {
    return std::any_of(ctl->journal.texts.begin(), ctl->journal.texts.end(), [&](const QString& text) {
      return text.contains(notRecorded) &&
             text.contains(ui::localizedStringForKey(QStringLiteral("Status_Msg_Update_In_Progress"), QString()));
    });
  };

  addFlashImage("QT40615_v2.bin", 0x0200);
  plugFlashCamera("port=1-4");
  launch();
  const UpdateOutcome done = update();
  EXPECT_TRUE(done.completed) << "the update ran without its record";
  EXPECT_TRUE(done.notRecorded);
  EXPECT_TRUE(saidWhileWriting());
  TearDown();
  SetUp();

  std::ofstream(resources() / "state") << "a file where the folder of records should be";
  addFlashImage("QT40615_v2.bin", 0x0200);
  plugFlashCamera("port=1-4,program-us=4000000");  // every page program times out
  launch();
  ASSERT_FALSE(update().completed);
  EXPECT_TRUE(ctl->text.stringValue().contains(notRecorded)) << ctl->text.stringValue().toStdString();
}

TEST_F(RepairTest, ARunRefusedBeforeTheFirstEraseLeavesNoRecord) {
  addFlashImage("QT40615_v2.bin", 0x0200);
  auto camera = plugFlashCamera("port=1-4,jedec=ef3099");  // a chip nobody knows
  const Bytes before = camera->flash()->memory();
  launch();
  ASSERT_FALSE(update().completed);
  EXPECT_FALSE(delegate->lastRefusal().empty());
  EXPECT_TRUE(store().all().empty());
  EXPECT_EQ(camera->flash()->memory(), before);
}

TEST_F(RepairTest, AnArrivalDuringARunIsJudgedOnlyOnceTheRunHasEnded) {
  auto gate = std::make_shared<GateClock>();
  setClock(gate);
  addFlashImage("QT40615_v2.bin", 0x0200);
  auto first = plugFlashCamera("port=1-1,request-us=1,erase-ms=0");
  launch();
  // Hold the run well inside the programming (the erase takes about a hundred requests), then
  // swap the camera for another one.
  gate->closeAtSleep(600);
  const auto release = std::shared_ptr<void>(nullptr, [gate](void*) { gate->open(); });  // also on a failed check
  pressUpdate();
  QDeadlineTimer guard(std::chrono::seconds(60));
  while (!gate->holding() && !guard.hasExpired()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
  ASSERT_TRUE(gate->holding());
  ASSERT_EQ(std::count(delegate->stages.begin(), delegate->stages.end(), UpdateStage::Program), 1);
  host_->unplug(first);
  auto second = plug("hxm4,chip=0xb3,pid=0x5680,port=1-2,image=" + file("old.bin").string());
  const Bytes secondBefore = second->flash()->memory();
  gate->open();

  const UpdateOutcome outcome = waitForOutcome();
  EXPECT_FALSE(outcome.completed);
  drainMainQueue();
  EXPECT_EQ(second->flash()->memory(), secondBefore) << "no byte of the first camera's run reached it";
  ASSERT_TRUE(delegate->lastVerdict);
  EXPECT_EQ(delegate->lastVerdict->device.pid, 0x5680) << "judged once the run had ended";
  EXPECT_GT(second->requestCount(), 0u);
  setClock(clock_);
}

}  // namespace
}  // namespace camfw::test
