// The EEPROM update under the faults a real bus has: the camera unplugged after each request of
// the run in turn, each request of the run lost in turn, requests lost at random, and bytes
// read back with flipped bits. Whatever happens, a run never says "completed" for an EEPROM that
// is not exactly the image with the camera's own identity block, the identity block is never
// altered, and a second run on a sound bus leaves the camera byte-exact.
#include <cstdio>
#include <functional>
#include <ostream>

#include "UpdateFixture.h"

namespace camfw::test {
namespace {

constexpr std::size_t kIdentityStart = 100;
constexpr std::size_t kVerifiedStart = 356;
constexpr std::size_t kImageLength = 1000;   // a last piece of 8 bytes, so both piece sizes are seen
constexpr std::size_t kSampleLength = 8192;  // as long as the sample catalogue's EEPROM image
constexpr std::size_t kEepromSize = 64 * 1024;

struct Campaign {
  const char* name;
  // The simulated camera's fault options for run `i` (1-based), given the requests a clean run takes.
  std::function<std::string(int i)> fault;
  int runs;  // 0: one run per request of a clean run, and one that the unplugging never reaches
  // The runs that must complete in one go, in percent, and the image they write.
  int mustComplete = 0;
  std::size_t imageLength = kImageLength;
  friend void PrintTo(const Campaign& c, std::ostream* os) { *os << c.name; }
};

// How one run ended.
struct RunEnd {
  bool ended = false;  // false: the guard stopped waiting for it
  bool completed = false;
  std::uint32_t retries = 0;
};

class EepromReliabilityTest : public UpdateTest, public ::testing::WithParamInterface<Campaign> {
 protected:
  // The one place that reaches into the updater. One run as the command line makes it: open
  // the camera, read its version and product, then the EEPROM pipeline to its end.
  RunEnd runOnce(const std::shared_ptr<sim::SimCamera>& camera) {
    delegate->outcomes.clear();
    delegate->myHardware = std::make_shared<kvHardwareLib>();
    if (!delegate->myHardware->initDevice(camera->vid(), camera->pid(), usb::kUSBAnyValue)) return {true, false};
    delegate->myHardware->GetFirmwareVersion();
    delegate->myHardware->GetProductString();
    useImages(*delegate, {"eeprom-camera.bin"}, {image_});
    delegate->binIndex = 0;
    delegate->deviceEstablished = true;
    delegate->execute();
    const UpdateOutcome outcome = waitForOutcome();
    return {!delegate->outcomes.empty(), outcome.completed, outcome.retries};
  }

  void SetUp() override {
    UpdateTest::SetUp();
    SyntheticEepromSpec oldSpec;
    oldSpec.product = "Old Camera";
    oldSpec.length = 4096;
    oldSpec.seed = 5;
    old_ = makeSyntheticEepromImage(oldSpec);
    SyntheticEepromSpec newSpec;
    newSpec.product = "New Camera";
    newSpec.firmwareVersion = 0x00020000;
    newSpec.length = GetParam().imageLength;
    newSpec.seed = 9;
    image_ = makeSyntheticEepromImage(newSpec);
    // The image begins with the finishing header itself, which goes on only at the end.
    std::copy(eeprom::kImageHeader.begin(), eeprom::kImageHeader.end(), image_.begin());
    // Zeros at the start of the verified zone: a read that failed and left its buffer zero
    // would pass as equal there.
    std::fill_n(image_.begin() + kVerifiedStart, 40, std::uint8_t{0});
    expected_.assign(kEepromSize, 0xFF);  // an erased EEPROM, then the old image
    std::copy(old_.begin(), old_.end(), expected_.begin());
    std::copy(image_.begin(), image_.end(), expected_.begin());
    std::copy(old_.begin() + kIdentityStart, old_.begin() + kVerifiedStart, expected_.begin() + kIdentityStart);
    const Bytes header = {0x26, 0x00, 0x03, 0x00};
    std::copy(header.begin(), header.end(), expected_.begin());
  }

  std::shared_ptr<sim::SimCamera> plugOld(const std::string& options) {
    writeBytes(file("eeprom.bin"), old_);
    return plug("eeprom,eeprom=" + file("eeprom.bin").string() + (options.empty() ? "" : "," + options));
  }

  bool identityKept(const Bytes& memory) const {
    return std::equal(old_.begin() + kIdentityStart, old_.begin() + kVerifiedStart, memory.begin() + kIdentityStart);
  }

  Bytes old_, image_, expected_;
};

TEST_P(EepromReliabilityTest, NeverAFalseCompletionNeverAnAlteredIdentityAndASecondRunRepairs) {
  const Campaign& campaign = GetParam();
  // A clean run: how many requests the whole run takes.
  std::shared_ptr<sim::SimCamera> reference = plugOld("request-us=0,record=0");
  ASSERT_TRUE(runOnce(reference).completed);
  ASSERT_TRUE(reference->eeprom()->memory() == expected_);
  const auto requests = static_cast<int>(reference->requestCount());
  host_->unplug(reference);

  const int runs = campaign.runs > 0 ? campaign.runs : requests + 1;
  int completed = 0, falseCompletions = 0, hangs = 0, alteredIdentities = 0, unrecovered = 0;
  std::uint32_t retries = 0;
  for (int i = 1; i <= runs; ++i) {
    SCOPED_TRACE(std::string(campaign.name) + " " + campaign.fault(i));
    std::shared_ptr<sim::SimCamera> camera = plugOld("request-us=0,record=0," + campaign.fault(i));
    ASSERT_TRUE(camera);
    const RunEnd first = runOnce(camera);
    if (!first.ended) {
      ++hangs;
      ADD_FAILURE() << "the run did not end";
      host_->unplug(camera);  // a camera that is gone ends every wait of the run
      break;
    }
    const bool done = first.completed;
    retries += first.retries;
    const Bytes memory = camera->eeprom()->memory();
    // Unplugged after request k: only a run whose every request went through may complete.
    const bool everyRequest =
        camera->options().unplugAfter == 0 || camera->options().unplugAfter >= static_cast<std::uint64_t>(requests);
    completed += done ? 1 : 0;
    if (done && (memory != expected_ || !everyRequest)) ++falseCompletions;
    if (!identityKept(memory)) ++alteredIdentities;

    // Plugged in again on a sound bus and updated once more.
    std::shared_ptr<sim::SimCamera> again = camera;
    if (!camera->plugged()) {
      host_->plug(camera);  // the same camera, power back, its EEPROM as the first run left it
    } else {                // the faults stay with that camera: its EEPROM goes to one on a sound bus
      host_->unplug(camera);
      writeBytes(file("eeprom.bin"), memory);
      again = plug("eeprom,request-us=0,record=0,eeprom=" + file("eeprom.bin").string());
    }
    const RunEnd repair = runOnce(again);
    if (!repair.ended) {
      ++hangs;
      ADD_FAILURE() << "the repair run did not end";
      host_->unplug(again);
      break;
    }
    const Bytes after = again->eeprom()->memory();
    if (!repair.completed || after != expected_) ++unrecovered;
    if (!identityKept(after)) ++alteredIdentities;
    host_->unplug(again);
  }
  std::printf(
      "%s: %d runs, %d completed, %d false completions, %d hangs, %d altered identities, "
      "%d unrecovered cameras, %u retries\n",
      campaign.name, runs, completed, falseCompletions, hangs, alteredIdentities, unrecovered, retries);
  EXPECT_EQ(falseCompletions, 0);
  EXPECT_EQ(hangs, 0);
  EXPECT_EQ(alteredIdentities, 0);
  EXPECT_EQ(unrecovered, 0);
  EXPECT_GT(completed, 0) << "the campaign let some runs through";
  EXPECT_GE(completed * 100, campaign.mustComplete * runs) << "runs that finish in one go";
}

INSTANTIATE_TEST_SUITE_P(
    Faults, EepromReliabilityTest,
    ::testing::Values(
        Campaign{"UnpluggedAfterEachRequest", [](int k) { return "unplug-after=" + std::to_string(k); }, 0},
        // The page write that the unplug catches in its write cycle is left part-way.
        Campaign{"UnpluggedAfterEachRequestWithTornWrites",
                 [](int k) { return "unplug-after=" + std::to_string(k) + ",torn=random,seed=" + std::to_string(k); },
                 0},
        // The goals: one lost request anywhere, the last one included, fails no run; at 1 % lost
        // requests at least 95 of 100 runs of the sample image's length finish in one go, at
        // 0.1 % all of them.
        Campaign{"EachRequestLost", [](int n) { return "fail=" + std::to_string(n); }, 0, 99},
        Campaign{"LostRequests", [](int seed) { return "fail-rate=0.01,seed=" + std::to_string(seed); }, 100, 95,
                 kSampleLength},
        Campaign{"RarelyLostRequests", [](int seed) { return "fail-rate=0.001,seed=" + std::to_string(seed); }, 100,
                 100, kSampleLength},
        Campaign{"FlippedReads", [](int seed) { return "flip-read=0.001,seed=" + std::to_string(seed); }, 50}),
    [](const ::testing::TestParamInfo<Campaign>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace camfw::test
