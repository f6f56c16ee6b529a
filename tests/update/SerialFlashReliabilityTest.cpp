// The serial-flash update under the faults a real bus has: the camera unplugged after each
// request of the run in turn, one request lost at each place of the run, requests lost at
// random, and bytes read back with flipped bits. Whatever happens, a run never says "completed"
// unless the flash holds exactly the image (and, unplugged, only when every request went
// through); plugged in again, the camera is offered the update again and a second run leaves it
// byte-exact.
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <set>

#include "UpdateFixture.h"

namespace camfw::test {
namespace {

constexpr const char* kImageName = "QT40615_v2.bin";
constexpr const char* kPort = "port=1-4";
// No bus time and no flash busy time: a camera that is gone ends every wait at once.
constexpr const char* kNoTime = "request-us=0,erase-ms=0,program-us=0,wrsr-ms=0";
// The simulated bus and flash times on the test clock: what a lost request leaves waiting gives
// up after the flash's time-outs, which only time passing on the bus brings.
constexpr const char* kBusTime = "request-us=1000";

// A camera's arrival and the update it was offered, run to its end.
struct Attempt {
  std::optional<VerdictKind> verdict;  // none: no camera was judged
  std::uint32_t cameraVersion = 0;     // the version the camera reported
  bool offered = false;
  bool ended = false;  // the run came to its end (false: the guard stopped waiting)
  bool completed = false;
  UpdateStage failedStage = UpdateStage::None;
};

class SerialFlashCampaignTest : public UpdateTest {
 protected:
  // The one place that reaches into the updater: forgets the last verdict and outcome, lets a
  // camera arrive, and when its arrival offers the update, confirms it and waits for its end.
  Attempt arriveAndUpdate(const std::function<void()>& arrive) {
    delegate->lastVerdict.reset();
    delegate->outcomes.clear();
    arrive();
    Attempt a;
    if (delegate->lastVerdict) {
      a.verdict = delegate->lastVerdict->kind;
      a.cameraVersion = delegate->lastVerdict->deviceVersion;
      a.offered = delegate->lastVerdict->offered();
    }
    if (!a.offered) return a;
    const UpdateOutcome outcome = update();
    a.ended = !delegate->outcomes.empty();
    a.completed = a.ended && outcome.completed;
    a.failedStage = outcome.failedStage;
    return a;
  }

  // A new program start with an empty record folder and the catalogue image.
  void freshStart(std::size_t flashLength = 16384) {
    TearDown();
    SetUp();
    std::filesystem::remove_all(resources() / "state");
    addFlashImage(kImageName, 0x0200, flashLength);
  }

  // The camera plugged in again on its port, on a sound bus, its flash as the first run left it.
  std::shared_ptr<sim::SimCamera> plugInAgain(const std::shared_ptr<sim::SimCamera>& camera,
                                              const std::string& timing) {
    if (!camera->plugged()) {
      host_->plug(camera);  // power back; the unplugging is spent
      drainMainQueue();
      return camera;
    }
    // The faults stay with that camera: its flash goes to one on a sound bus.
    host_->unplug(camera);
    drainMainQueue();
    writeBytes(file("cut.bin"), camera->flash()->memory());
    std::shared_ptr<sim::SimCamera> again = plug("hxm4,chip=0xb3,flash=" + file("cut.bin").string() + "," + timing);
    drainMainQueue();
    return again;
  }
};

// A camera's flash as the campaigns judge it.
enum class FlashState { Untouched, Exact, Other };

struct Campaign {
  const char* name;
  // The simulated camera's bus and flash timing.
  const char* timing;
  // The fault options of case `i`, given the camera's requests at arrival.
  std::function<std::string(std::uint64_t i, std::uint64_t arrival)> fault;
  // The cases, given the requests a clean run takes after the arrival.
  std::function<std::vector<std::uint64_t>(std::uint64_t runRequests)> cases;
  // The share of cases, in percent, whose camera is offered at its first arrival and completes
  // in that first run.
  int minInOneGo = 0;
  std::size_t flashLength = 16384;  // the image's flash content
  friend void PrintTo(const Campaign& c, std::ostream* os) { *os << c.name; }
};

class SerialFlashReliabilityTest : public SerialFlashCampaignTest, public ::testing::WithParamInterface<Campaign> {
 protected:
  FlashState judge(const Bytes& flash) const {
    if (flash == expected_) return FlashState::Exact;
    if (flash == untouched_) return FlashState::Untouched;
    return FlashState::Other;
  }

  Bytes untouched_, expected_;
};

const char* verdictName(const std::optional<VerdictKind>& kind) {
  if (!kind) return "none";
  switch (*kind) {
    case VerdictKind::Offered:
      return "offered";
    case VerdictKind::Repair:
      return "repair";
    case VerdictKind::NoFirmware:
      return "no firmware";
    case VerdictKind::Differs:
      return "differs";
    case VerdictKind::UpToDate:
      return "up to date";
    case VerdictKind::NoImage:
      return "no image";
    case VerdictKind::Unreadable:
      return "unreadable";
    case VerdictKind::CatalogueUnavailable:
      return "catalogue unavailable";
  }
  return "?";
}

TEST_P(SerialFlashReliabilityTest, NeverAFalseCompletionAndThePluggedInCameraIsOfferedAndRepaired) {
  const Campaign& campaign = GetParam();
  const std::string timing = std::string(kPort) + "," + campaign.timing;

  // A clean run: the flash before and after it, and how many requests the arrival and the run take.
  freshStart(campaign.flashLength);
  std::shared_ptr<sim::SimCamera> reference = plugFlashCamera(timing);
  untouched_ = reference->flash()->memory();
  std::uint64_t arrival = 0;
  const Attempt clean = arriveAndUpdate([&] {
    launch();
    arrival = reference->requestCount();
  });
  ASSERT_TRUE(clean.completed);
  expected_ = reference->flash()->memory();
  ASSERT_NE(expected_, untouched_);
  const std::uint64_t runRequests = reference->requestCount() - arrival;

  const std::vector<std::uint64_t> cases = campaign.cases(runRequests);
  std::uint64_t torn = 0;  // page programs and sector erases the unplug cut part-way
  int completed = 0, inOneGo = 0, falseCompletions = 0, hangs = 0, notOfferedAgain = 0, unrecovered = 0;
  std::map<std::string, int> failedAt;  // failed first runs by stage
  std::size_t index = 0;
  for (const std::uint64_t i : cases) {
    const std::string fault = campaign.fault(i, arrival);
    SCOPED_TRACE(std::string(campaign.name) + " " + fault);
    freshStart(campaign.flashLength);
    std::shared_ptr<sim::SimCamera> camera = plugFlashCamera(timing + "," + fault);
    ASSERT_TRUE(camera);
    Attempt first = arriveAndUpdate([&] { launch(); });
    const bool offeredAtOnce = first.offered;
    // A request lost while the camera is judged leaves it unjudged: plugged in again, as a user would.
    for (int tries = 0; !first.offered && camera->plugged() && tries < 50; ++tries) {
      first = arriveAndUpdate([&] {
        host_->unplug(camera);
        drainMainQueue();
        host_->plug(camera);
        drainMainQueue();
      });
    }
    ASSERT_TRUE(first.offered) << "arrival: " << verdictName(first.verdict);
    if (!first.ended) {
      ++hangs;
      ADD_FAILURE() << "the run did not end";
      host_->unplug(camera);  // a camera that is gone ends every wait of the run
      break;
    }
    const Bytes cut = camera->flash()->memory();
    torn += camera->flash()->counters().tornOperations;
    const FlashState state = judge(cut);
    // A camera unplugged after request k took every request of the run only when k reached the end.
    const std::uint64_t unplugAfter = camera->options().unplugAfter;
    const bool everyRequest = unplugAfter == 0 || unplugAfter >= arrival + runRequests;
    completed += first.completed ? 1 : 0;
    inOneGo += offeredAtOnce && first.completed ? 1 : 0;
    if (!first.completed) ++failedAt[stageName(first.failedStage)];
    if (first.completed && (state != FlashState::Exact || !everyRequest)) {
      ++falseCompletions;
      ADD_FAILURE() << "completed with the flash " << (state == FlashState::Untouched ? "untouched" : "not the image");
    }

    // Plugged in again on the same port: the update is offered again, and a run of it repairs.
    std::shared_ptr<sim::SimCamera> again;
    // Every other camera comes back to a machine without its record, as to another computer.
    const bool ownRecord = index++ % 2 == 0;
    if (!ownRecord) std::filesystem::remove_all(resources() / "state");
    const Attempt repair = arriveAndUpdate([&] { again = plugInAgain(camera, timing); });
    // A camera left neither as it was nor with the whole image is recognised as such: by its
    // record where the run began, by its headers (written last) anywhere else: no firmware, a
    // last write that is not the image's, or (an erase of its old boot sector torn part-way)
    // its old firmware.
    const bool byItsHeaders = repair.verdict == VerdictKind::NoFirmware || repair.verdict == VerdictKind::Differs ||
                              (repair.verdict == VerdictKind::Offered && repair.cameraVersion < 0x0200);
    const bool offeredRight = repair.offered && (state != FlashState::Other ||
                                                 (ownRecord ? repair.verdict == VerdictKind::Repair : byItsHeaders));
    if (!offeredRight) {
      ++notOfferedAgain;
      ADD_FAILURE() << "plugged in again " << (ownRecord ? "with" : "without")
                    << " its record: " << verdictName(repair.verdict);
    }
    if (repair.offered && !repair.ended) {
      ++hangs;
      ADD_FAILURE() << "the repair run did not end";
      host_->unplug(again);
      break;
    }
    if (!repair.completed || !again || again->flash()->memory() != expected_) {
      ++unrecovered;
      ADD_FAILURE() << "not repaired (plugged in again: " << verdictName(repair.verdict) << ")";
    }
  }
  std::string failures;
  for (const auto& [stage, n] : failedAt) failures += " " + std::to_string(n) + " at " + (stage.empty() ? "?" : stage);
  std::printf(
      "%s: %zu runs of %llu requests, %llu torn writes, %d completed (%d in one go), %d false completions, %d hangs, "
      "%d not offered again, %d unrecovered cameras; failed:%s\n",
      campaign.name, cases.size(), static_cast<unsigned long long>(runRequests), static_cast<unsigned long long>(torn),
      completed, inOneGo, falseCompletions, hangs, notOfferedAgain, unrecovered,
      failures.empty() ? " none" : failures.c_str());
  EXPECT_GE(inOneGo * 100, campaign.minInOneGo * static_cast<int>(cases.size()));
  EXPECT_EQ(falseCompletions, 0);
  EXPECT_EQ(hangs, 0);
  EXPECT_EQ(notOfferedAgain, 0);
  EXPECT_EQ(unrecovered, 0);
}

// The boot page's bytes after the boot header are the last page sent in several transfers. A
// piece of it lost on the way ends its transaction: the page is programmed again in full,
// verified with its sector, and only then does the boot header go on.
TEST_F(SerialFlashCampaignTest, APieceOfTheLastPageLostIsProgrammedAgainBeforeTheBootHeader) {
  const std::string timing = std::string(kPort) + "," + kBusTime;
  freshStart();
  std::shared_ptr<sim::SimCamera> reference = plugFlashCamera(timing);
  ASSERT_TRUE(arriveAndUpdate([&] { launch(); }).completed);
  const Bytes expected = reference->flash()->memory();
  // The data report of the last page program's header sent alone (a page of more than one piece):
  // id, an unused byte, count 4, end flag 0, then opcode 0x02 and the address.
  const std::vector<sim::RecordedRequest> requests = reference->requests();
  std::size_t lastHeader = requests.size();
  for (std::size_t i = 0; i < requests.size(); ++i) {
    const Bytes& d = requests[i].data;
    if (requests[i].bmRequestType == 0x21 && d.size() >= 8 && d[0] == 0x93 && d[2] == 4 && d[4] == 0x02) lastHeader = i;
  }
  ASSERT_LT(lastHeader, requests.size());

  // fail= counts from 1; each piece is a command report and a data report: the third piece's data.
  freshStart();
  std::shared_ptr<sim::SimCamera> camera = plugFlashCamera(timing + ",fail=" + std::to_string(lastHeader + 1 + 2 * 3));
  const Attempt run = arriveAndUpdate([&] { launch(); });
  ASSERT_TRUE(run.ended);
  EXPECT_TRUE(run.completed);
  EXPECT_EQ(delegate->outcomes.back().retries, 1u);
  EXPECT_EQ(camera->flash()->memory(), expected);
}

// Every request number of the first and the last 60 of the run, 100 more spread evenly between
// them, and one past the end that the run never reaches.
std::vector<std::uint64_t> acrossTheRun(std::uint64_t runRequests) {
  std::set<std::uint64_t> ks{runRequests + 1};
  for (std::uint64_t k = 1; k <= std::min<std::uint64_t>(60, runRequests); ++k) ks.insert(k);
  for (std::uint64_t k = runRequests > 60 ? runRequests - 59 : 1; k <= runRequests; ++k) ks.insert(k);
  constexpr std::uint64_t kSpread = 100;
  for (std::uint64_t j = 1; runRequests > 120 && j <= kSpread; ++j)
    ks.insert(60 + (runRequests - 120) * j / (kSpread + 1));
  return {ks.begin(), ks.end()};
}

std::vector<std::uint64_t> seeds(std::uint64_t n) {
  std::vector<std::uint64_t> out;
  for (std::uint64_t s = 1; s <= n; ++s) out.push_back(s);
  return out;
}

INSTANTIATE_TEST_SUITE_P(
    Faults, SerialFlashReliabilityTest,
    ::testing::Values(
        // The unplug cuts the page program or sector erase it falls into part-way, as on a real part.
        Campaign{"UnpluggedAfterRequestK", kNoTime,
                 [](std::uint64_t k, std::uint64_t arrival) {
                   return "unplug-after=" + std::to_string(arrival + k) + ",torn=random,seed=" + std::to_string(k);
                 },
                 acrossTheRun},
        // One request lost anywhere in the run: at least 99 % finish at once.
        Campaign{"RequestNLost", kBusTime,
                 [](std::uint64_t n, std::uint64_t arrival) { return "fail=" + std::to_string(arrival + n); },
                 acrossTheRun, 99},
        // A bus that loses one request in a hundred, and one in a thousand, on a 64 KiB image.
        Campaign{"LostRequests", kBusTime,
                 [](std::uint64_t seed, std::uint64_t) { return "fail-rate=0.01,seed=" + std::to_string(seed); },
                 [](std::uint64_t) { return seeds(100); }, 97, 65536},
        Campaign{"FewLostRequests", kBusTime,
                 [](std::uint64_t seed, std::uint64_t) { return "fail-rate=0.001,seed=" + std::to_string(seed); },
                 [](std::uint64_t) { return seeds(100); }, 100, 65536},
        Campaign{"FlippedReads", kBusTime,
                 [](std::uint64_t seed, std::uint64_t) { return "flip-read=0.001,seed=" + std::to_string(seed); },
                 [](std::uint64_t) { return seeds(50); }, 100}),
    [](const ::testing::TestParamInfo<Campaign>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace camfw::test
