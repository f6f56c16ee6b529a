// The EEPROM update end to end on a simulated EEPROM camera: the camera keeps its identity
// block, the first four bytes are written last, the retries after a failed verification are
// bounded, and every failure ends with the failure text.
#include <algorithm>

#include "UpdateFixture.h"
#include "sflash/Retry.h"
#include "update/Presenter.h"

namespace camfw::test {
namespace {

constexpr std::size_t kIdentityStart = 100;
constexpr std::size_t kVerifiedStart = 356;
constexpr std::uint8_t kVendorOut = 0x40;
constexpr std::uint8_t kVendorIn = 0xC0;
constexpr std::uint8_t kI2cStop = 0x02;
constexpr std::uint8_t kI2cNoStop = 0x03;

const QString kRetryText = QStringLiteral("Verification failed. Re-trying update.");
const QString kPipelineDone = QStringLiteral("Firmware update completed. Please reconnect your device. ");
const QString kFinalizingDone = QStringLiteral("Firmware update completed. please reconnect your device.");

QString failureText(const char* stageKey) {
  const auto L = [](const char* key) { return ui::localizedStringForKey(QString::fromLatin1(key), QString()); };
  return L("Status_Msg_Update_Failed").arg(L(stageKey));
}

Bytes eepromImage(std::size_t length, const std::string& product, std::uint32_t seed) {
  SyntheticEepromSpec params;
  params.length = length;
  params.product = product;
  params.serial = "S";
  params.serial += std::to_string(seed);  // "S" + string trips GCC 12's false -Wrestrict at -O3
  params.firmwareVersion = 0x00020000u + seed;
  params.seed = seed;
  Bytes image = makeSyntheticEepromImage(params);
  // Not yet the finished header, so that its closing write shows.
  std::fill_n(image.begin(), std::min<std::size_t>(4, image.size()), std::uint8_t{0xFF});
  return image;
}

// The index of the first request that carries an I2C write of exactly `bytes`.
std::size_t findWrite(const std::vector<sim::RecordedRequest>& requests, std::size_t from, std::uint8_t bRequest,
                      const Bytes& bytes) {
  for (std::size_t i = from; i < requests.size(); ++i) {
    if (requests[i].bmRequestType == kVendorOut && requests[i].bRequest == bRequest && requests[i].data == bytes)
      return i;
  }
  return requests.size();
}

// Gaps of at least two seconds between requests: the pauses before the retries.
std::size_t retryPauses(const std::vector<sim::RecordedRequest>& requests) {
  std::size_t n = 0;
  for (std::size_t i = 1; i < requests.size(); ++i) {
    if (requests[i].atNs - requests[i - 1].atNs >= 2'000'000'000ull) ++n;
  }
  return n;
}

class EepromUpdateTest : public UpdateTest {
 protected:
  // An EEPROM camera holding `old`, opened as the command line opens it, with `image`
  // selected. Returns the requests the preparation took.
  std::size_t prepare(const std::string& options, const Bytes& old, const Bytes& image) {
    writeBytes(file("eeprom.bin"), old);
    camera = plug("eeprom,eeprom=" + file("eeprom.bin").string() + (options.empty() ? "" : "," + options));
    if (!camera) return 0;
    delegate->myHardware = std::make_shared<kvHardwareLib>();
    EXPECT_TRUE(delegate->myHardware->initDevice(camera->vid(), camera->pid(), usb::kUSBAnyValue));
    EXPECT_FALSE(delegate->myHardware->isHXM4Hardware());
    delegate->myHardware->GetEeprom256Bytes();  // the identity block, read once per camera
    useImages(*delegate, {"eeprom-camera.bin"}, {image});
    delegate->binIndex = 0;
    delegate->deviceEstablished = true;
    ctl->button.setHidden(false);
    ctl->button.setEnabled(true);
    ctl->journal.entries.clear();
    return camera->requests().size();
  }

  UpdateOutcome runEeprom() {
    delegate->execute();
    return waitForOutcome();
  }

  // The requests a clean update of `image` over `old` takes, on a camera that is then put away.
  std::vector<sim::RecordedRequest> referenceRun(const Bytes& old, const Bytes& image, std::size_t* preparation) {
    *preparation = prepare("", old, image);
    EXPECT_TRUE(runEeprom().completed);
    std::vector<sim::RecordedRequest> requests = camera->requests();
    TearDown();
    SetUp();
    return requests;
  }

  std::shared_ptr<sim::SimCamera> camera;
};

struct LengthCase {
  const char* name;
  std::size_t length;
};

class EepromLengthTest : public EepromUpdateTest, public ::testing::WithParamInterface<LengthCase> {};

TEST_P(EepromLengthTest, WritesTheImageKeepsTheIdentityBlockAndFinishesWithTheHeader) {
  const std::size_t length = GetParam().length;
  const Bytes old = eepromImage(16384, "Old Camera", 5);
  const Bytes image = eepromImage(length, "New Camera", 9);
  const std::size_t preparation = prepare("", old, image);
  ctl->journal.progress.clear();

  const UpdateOutcome outcome = runEeprom();
  ASSERT_TRUE(outcome.completed) << outcome.text.toStdString();
  EXPECT_TRUE(outcome.eeprom);

  const Bytes memory = camera->eeprom()->memory();
  EXPECT_EQ(Bytes(memory.begin(), memory.begin() + 4), (Bytes{0x26, 0x00, 0x03, 0x00}));
  EXPECT_TRUE(std::equal(image.begin() + 4, image.begin() + kIdentityStart, memory.begin() + 4));
  EXPECT_TRUE(std::equal(old.begin() + kIdentityStart, old.begin() + kVerifiedStart, memory.begin() + kIdentityStart))
      << "the camera keeps its own identity block";
  EXPECT_TRUE(std::equal(image.begin() + kVerifiedStart, image.end(), memory.begin() + kVerifiedStart));
  EXPECT_TRUE(std::equal(old.begin() + static_cast<std::ptrdiff_t>(length), old.end(),
                         memory.begin() + static_cast<std::ptrdiff_t>(length)))
      << "nothing written past the image";

  // The button goes and the window is large before the first EEPROM request.
  const std::vector<Journal::Entry>& e = ctl->journal.entries;
  ASSERT_GE(e.size(), 3u);
  EXPECT_EQ(e[0].what, "button disabled");
  EXPECT_EQ(e[1].what, "button hidden");
  EXPECT_EQ(e[2].what, "window 300");
  EXPECT_EQ(e[2].requests, preparation);

  // The last piece holds length mod 32 bytes; when that is 0 only the address goes out.
  const std::vector<sim::RecordedRequest> requests = camera->requests();
  const std::size_t rest = length % 32;
  const auto address = static_cast<std::uint16_t>(length - rest);
  Bytes lastPiece{static_cast<std::uint8_t>(address >> 8), static_cast<std::uint8_t>(address)};
  Bytes written = image;  // what went out: the image with the camera's identity block
  std::copy(old.begin() + kIdentityStart, old.begin() + kVerifiedStart, written.begin() + kIdentityStart);
  lastPiece.insert(lastPiece.end(), written.end() - static_cast<std::ptrdiff_t>(rest), written.end());
  EXPECT_LT(findWrite(requests, preparation, kI2cStop, lastPiece), requests.size());

  ASSERT_FALSE(ctl->journal.progress.empty());
  EXPECT_FLOAT_EQ(ctl->journal.progress.front(), 0.0f) << "the first report comes before the first piece";
  EXPECT_FLOAT_EQ(ctl->progress.progress(), 100.0f);
  EXPECT_EQ(ctl->text.stringValue(), kPipelineDone);
  const std::vector<QString>& texts = ctl->journal.texts;
  for (const QString& t : {QStringLiteral("process completed"),
                           QStringLiteral("Firmware update completed. please reconnect your device.")}) {
    EXPECT_NE(std::find(texts.begin(), texts.end(), t), texts.end()) << t.toStdString();
  }
  EXPECT_EQ(std::count(texts.begin(), texts.end(), kRetryText), 0);
  EXPECT_EQ(delegate->downloadCompleted, 1);
  EXPECT_EQ(delegate->downloadInProgress, 0);
}

INSTANTIATE_TEST_SUITE_P(Lengths, EepromLengthTest,
                         ::testing::Values(LengthCase{"MultipleOf32", 8192}, LengthCase{"WithARest", 8200},
                                           LengthCase{"Exactly356", 356}),
                         [](const ::testing::TestParamInfo<LengthCase>& p) { return std::string(p.param.name); });

// A piece whose request is lost is written again at once, in place: no pause, no second
// writing of the whole image, one retry in the run's count.
TEST_F(EepromUpdateTest, LostPieceIsWrittenAgainAtOnce) {
  const Bytes old = eepromImage(16384, "Old Camera", 5);
  const Bytes image = eepromImage(8192, "New Camera", 9);
  std::size_t preparation = 0;
  referenceRun(old, image, &preparation);

  prepare("fail=" + std::to_string(preparation + 21), old, image);
  const UpdateOutcome outcome = runEeprom();
  ASSERT_TRUE(outcome.completed) << outcome.text.toStdString();
  EXPECT_EQ(outcome.retries, 1u);
  const std::vector<QString>& texts = ctl->journal.texts;
  EXPECT_EQ(std::count(texts.begin(), texts.end(), kRetryText), 0);
  EXPECT_EQ(retryPauses(camera->requests()), 0u);
  EXPECT_EQ(delegate->stages, (std::vector<UpdateStage>{UpdateStage::EepromWrite, UpdateStage::EepromVerify}));
  const std::vector<sim::RecordedRequest> requests = camera->requests();
  EXPECT_EQ(requests[preparation + 20].data, requests[preparation + 21].data) << "the same piece once more";
  EXPECT_EQ(requests[preparation + 20].status, usb::kIOReturnNotResponding);
  const std::vector<std::string> lines = systemLines();
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) {
                            return l.find("retrying the EEPROM piece at 0x000280") != std::string::npos;
                          }),
            1);
  const Bytes memory = camera->eeprom()->memory();
  EXPECT_TRUE(std::equal(image.begin() + kVerifiedStart, image.end(), memory.begin() + kVerifiedStart));
  EXPECT_EQ(ctl->text.stringValue(), kPipelineDone);
}

// A bus that loses a fifth of its requests: the run's retries stop at the cap, the run fails in
// bounded time, and nothing it did passes for a completion.
TEST_F(EepromUpdateTest, BusThatLosesTooMuchFailsWithinTheRunsRetries) {
  const Bytes old = eepromImage(16384, "Old Camera", 5);
  const Bytes image = eepromImage(16384, "New Camera", 9);
  prepare("fail-rate=0.2,seed=3", old, image);
  ASSERT_TRUE(delegate->myHardware->CopyEeprom256Bytes(Bytes(256).data())) << "the identity block was read";
  const UpdateOutcome outcome = runEeprom();
  EXPECT_FALSE(outcome.completed);
  EXPECT_EQ(outcome.retries, kRunRetryCap);
  const std::vector<std::string> lines = systemLines();
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.find("no retry left") != std::string::npos; }),
            1);
  EXPECT_EQ(std::count(ctl->journal.texts.begin(), ctl->journal.texts.end(), kPipelineDone), 0);
}

// A difference that the read-back finds (a byte that changed after it was written) makes the
// whole image be written again after two seconds, and then the run passes.
TEST_F(EepromUpdateTest, DifferenceIsRewrittenAfterTwoSecondsAndThenPasses) {
  const Bytes old = eepromImage(16384, "Old Camera", 5);
  const Bytes image = eepromImage(8192, "New Camera", 9);
  std::size_t preparation = 0;
  const std::vector<sim::RecordedRequest> reference = referenceRun(old, image, &preparation);
  const std::size_t firstRead = findWrite(reference, preparation, kI2cNoStop, Bytes{0x01, 0x64});
  ASSERT_LT(firstRead, reference.size());

  prepare("", old, image);
  std::size_t seen = 0;
  sim::EepromModel* eeprom = camera->eeprom();
  const std::uint8_t wrong = static_cast<std::uint8_t>(image[0x200] ^ 0x10);
  camera->setRequestGate([&seen, eeprom, wrong, firstRead, preparation] {
    if (preparation + seen++ == firstRead) eeprom->setMemory(0x200, {wrong});  // once, as the read-back begins
  });
  const UpdateOutcome outcome = runEeprom();
  camera->setRequestGate({});
  ASSERT_TRUE(outcome.completed) << outcome.text.toStdString();
  const std::vector<QString>& texts = ctl->journal.texts;
  EXPECT_EQ(std::count(texts.begin(), texts.end(), kRetryText), 1);
  EXPECT_EQ(retryPauses(camera->requests()), 1u);
  EXPECT_EQ(delegate->stages, (std::vector<UpdateStage>{UpdateStage::EepromWrite, UpdateStage::EepromVerify,
                                                        UpdateStage::EepromWrite, UpdateStage::EepromVerify}));
  const Bytes memory = camera->eeprom()->memory();
  EXPECT_TRUE(std::equal(image.begin() + kVerifiedStart, image.end(), memory.begin() + kVerifiedStart));
  EXPECT_EQ(ctl->text.stringValue(), kPipelineDone);
}

// A release that changes only bytes below the verified zone (the version at 0x60, settings
// before it): the camera already holds everything from 356 on, so a piece below 356 that fails
// to write is a difference no read-back can show. It must still be written before "completed".
struct UnseenPieceCase {
  const char* name;
  std::size_t piece;  // index of the 32-byte piece of the first writing that the camera refuses
};

class EepromUnseenPieceTest : public EepromUpdateTest, public ::testing::WithParamInterface<UnseenPieceCase> {};

TEST_P(EepromUnseenPieceTest, FailedPieceBelowTheVerifiedZoneIsWrittenAgain) {
  Bytes old = eepromImage(4096, "Old Camera", 5);
  const Bytes image = eepromImage(4096, "New Camera", 9);
  std::copy(image.begin() + kVerifiedStart, image.end(), old.begin() + kVerifiedStart);
  ASSERT_FALSE(std::equal(image.begin() + 4, image.begin() + kIdentityStart, old.begin() + 4));
  std::size_t preparation = 0;
  referenceRun(old, image, &preparation);

  // Each piece is one request, the first one right after the preparation.
  prepare("fail=" + std::to_string(preparation + 1 + GetParam().piece), old, image);
  const UpdateOutcome outcome = runEeprom();
  const Bytes memory = camera->eeprom()->memory();
  const bool whole =
      std::equal(image.begin() + 4, image.begin() + kIdentityStart, memory.begin() + 4) &&
      std::equal(old.begin() + kIdentityStart, old.begin() + kVerifiedStart, memory.begin() + kIdentityStart);
  if (outcome.completed) {
    EXPECT_TRUE(whole) << "completed, but the EEPROM keeps bytes of the old image below 356";
  }
  EXPECT_TRUE(outcome.completed) << "one refused piece is written again";
  EXPECT_EQ(outcome.retries, 1u);
}

INSTANTIATE_TEST_SUITE_P(Pieces, EepromUnseenPieceTest,
                         ::testing::Values(UnseenPieceCase{"First", 0}, UnseenPieceCase{"Second", 1},
                                           UnseenPieceCase{"TheVersion", 3}, UnseenPieceCase{"InTheIdentityBlock", 5},
                                           UnseenPieceCase{"AcrossTheZoneStart", 11}),
                         [](const ::testing::TestParamInfo<UnseenPieceCase>& p) { return std::string(p.param.name); });

TEST_F(EepromUpdateTest, ThreeFailedVerificationsGiveUp) {
  const Bytes old = eepromImage(16384, "Old Camera", 5);
  const Bytes image = eepromImage(4096, "New Camera", 9);
  prepare("", old, image);
  camera->eeprom()->setFlipRead(1.0, 1);  // from now on every byte read back differs

  const UpdateOutcome outcome = runEeprom();
  EXPECT_FALSE(outcome.completed);
  EXPECT_EQ(outcome.failedStage, UpdateStage::EepromVerify);
  EXPECT_EQ(delegate->stages,
            (std::vector<UpdateStage>{UpdateStage::EepromWrite, UpdateStage::EepromVerify, UpdateStage::EepromWrite,
                                      UpdateStage::EepromVerify, UpdateStage::EepromWrite, UpdateStage::EepromVerify}))
      << "three attempts in all";
  const std::vector<QString>& texts = ctl->journal.texts;
  EXPECT_EQ(std::count(texts.begin(), texts.end(), kRetryText), 2);
  EXPECT_EQ(retryPauses(camera->requests()), 2u);
  EXPECT_EQ(ctl->text.stringValue(), failureText("Update_Stage_EEPROM_Verify"));
  EXPECT_EQ(std::count(texts.begin(), texts.end(), kPipelineDone), 0);
  EXPECT_EQ(delegate->downloadCompleted, 0);
  EXPECT_EQ(delegate->downloadInProgress, 0);
}

// Zeros in the verified zone: a failed read leaves the buffer zero, which must never pass as
// equal. One lost read is read again within the verification; reads that keep failing are a
// difference.
TEST_F(EepromUpdateTest, ReadThatFailsIsReadAgainAndNeverTakenAsEqual) {
  const Bytes old = eepromImage(16384, "Old Camera", 5);
  Bytes image = eepromImage(4096, "New Camera", 9);
  std::fill(image.begin() + kVerifiedStart, image.begin() + kVerifiedStart + 64, std::uint8_t{0});
  std::size_t preparation = 0;
  const std::vector<sim::RecordedRequest> reference = referenceRun(old, image, &preparation);
  // The address phase of the first verification read, then its read request.
  const std::size_t address = findWrite(reference, preparation, kI2cNoStop, Bytes{0x01, 0x64});
  ASSERT_LT(address + 1, reference.size());
  ASSERT_EQ(reference[address + 1].bmRequestType, kVendorIn);

  struct Case {
    const char* name;
    std::string fault;
    bool completed;
  };
  for (const Case& c : {Case{"OneLostRead", "fail=" + std::to_string(address + 2), true},
                        Case{"CameraGoneAtTheFirstRead", "unplug-after=" + std::to_string(address), false}}) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    prepare(c.fault, old, image);
    const UpdateOutcome outcome = runEeprom();
    EXPECT_EQ(outcome.completed, c.completed);
    if (!c.completed) {
      // Gone right after the last piece: its transfer already finds the camera gone.
      EXPECT_TRUE(outcome.removed);
      continue;
    }
    const std::vector<QString>& texts = ctl->journal.texts;
    EXPECT_EQ(std::count(texts.begin(), texts.end(), kRetryText), 0) << "read again, not written again";
    const std::vector<sim::RecordedRequest> requests = camera->requests();
    EXPECT_LT(findWrite(requests, address + 1, kI2cNoStop, Bytes{0x01, 0x64}), requests.size())
        << "the unread piece was read again";
  }
}

// Bits flipped on the way back are not differences: a correct EEPROM is rarely written again (a
// piece is rewritten only when three reads in a row came back flipped) and the update completes.
TEST_F(EepromUpdateTest, FlippedBitsInTheReadBackAreReadAgainNotRewritten) {
  const Bytes old = eepromImage(16384, "Old Camera", 5);
  const Bytes image = eepromImage(8192, "New Camera", 9);
  int completed = 0;
  int rewritten = 0;
  for (int seed = 1; seed <= 20; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    TearDown();
    SetUp();
    prepare("", old, image);  // the identity block is read before the bus turns noisy
    camera->eeprom()->setFlipRead(0.001, static_cast<std::uint64_t>(seed));
    const UpdateOutcome outcome = runEeprom();
    completed += outcome.completed ? 1 : 0;
    const std::vector<QString>& texts = ctl->journal.texts;
    rewritten += std::count(texts.begin(), texts.end(), kRetryText) > 0 ? 1 : 0;
    const Bytes memory = camera->eeprom()->memory();
    EXPECT_TRUE(std::equal(image.begin() + kVerifiedStart, image.end(), memory.begin() + kVerifiedStart));
  }
  EXPECT_EQ(completed, 20);
  EXPECT_LE(rewritten, 4);
  std::printf("flip-read=0.001 on the read-back: %d of 20 completed, %d written again\n", completed, rewritten);
}

// The finishing header is the last write and is read back: a header write that was lost goes
// again; one whose write cycle the power cut is no success and shows no completion.
TEST_F(EepromUpdateTest, LostFinishingHeaderGoesAgainAndATornOneIsNoSuccess) {
  const Bytes old = eepromImage(16384, "Old Camera", 5);
  const Bytes image = eepromImage(4096, "New Camera", 9);
  std::size_t preparation = 0;
  const std::vector<sim::RecordedRequest> reference = referenceRun(old, image, &preparation);
  const Bytes headerWrite = {0x00, 0x00, 0x26, 0x00, 0x03, 0x00};
  const std::size_t header = findWrite(reference, preparation, kI2cStop, headerWrite);
  ASSERT_EQ(header + 3, reference.size()) << "the header is the last write, then it is read back";

  {
    SCOPED_TRACE("Lost");
    prepare("fail=" + std::to_string(header + 1), old, image);
    const UpdateOutcome outcome = runEeprom();
    EXPECT_TRUE(outcome.completed);
    EXPECT_EQ(outcome.retries, 1u);
    const Bytes memory = camera->eeprom()->memory();
    EXPECT_EQ(Bytes(memory.begin(), memory.begin() + 4), (Bytes{0x26, 0x00, 0x03, 0x00}));
  }
  {
    SCOPED_TRACE("TornByAnUnplug");
    TearDown();
    SetUp();
    prepare("torn=2,unplug-after=" + std::to_string(header + 1), old, image);
    const UpdateOutcome outcome = runEeprom();
    EXPECT_FALSE(outcome.completed);
    EXPECT_EQ(outcome.failedStage, UpdateStage::EepromWrite);
    EXPECT_TRUE(outcome.removed);
    EXPECT_EQ(ctl->text.stringValue(), failureText("Update_Stage_EEPROM_Write"));
    const std::vector<QString>& texts = ctl->journal.texts;
    EXPECT_EQ(std::count(texts.begin(), texts.end(), kFinalizingDone), 0)
        << "no completion shown for a header that was not written";
    const Bytes memory = camera->eeprom()->memory();
    EXPECT_NE(Bytes(memory.begin(), memory.begin() + 4), (Bytes{0x26, 0x00, 0x03, 0x00}));
  }
}

// The sample image begins with the finishing bytes themselves: they still go on only at the end,
// so a camera cut off part-way reads as unfinished.
TEST_F(EepromUpdateTest, UpdateCutShortNeverCarriesTheFinishingHeader) {
  const Bytes old = eepromImage(16384, "Old Camera", 5);
  Bytes image = eepromImage(4096, "New Camera", 9);
  std::copy(eeprom::kImageHeader.begin(), eeprom::kImageHeader.end(), image.begin());
  const std::size_t preparation = prepare("unplug-after=" + std::to_string(60), old, image);
  ASSERT_LT(preparation, 60u);
  const UpdateOutcome outcome = runEeprom();
  EXPECT_FALSE(outcome.completed);
  const Bytes memory = camera->eeprom()->memory();
  EXPECT_EQ(Bytes(memory.begin(), memory.begin() + 4), Bytes(4, 0xFF));
  EXPECT_TRUE(std::equal(image.begin() + 4, image.begin() + kIdentityStart, memory.begin() + 4))
      << "the rest of the first pieces is the image";
  const std::vector<sim::RecordedRequest> requests = camera->requests();
  EXPECT_LT(findWrite(requests, preparation, kI2cStop,
                      [&] {
                        Bytes first = {0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF};
                        first.insert(first.end(), image.begin() + 4, image.begin() + 32);
                        return first;
                      }()),
            requests.size());
}

// A camera unplugged during the run ends it at once as a removal: no pause, no rewriting, no
// further request, and the failure says that the camera was removed.
TEST_F(EepromUpdateTest, RemovalEndsTheRunAtOnceAsARemoval) {
  const Bytes old = eepromImage(16384, "Old Camera", 5);
  const Bytes image = eepromImage(4096, "New Camera", 9);
  std::size_t preparation = 0;
  const std::vector<sim::RecordedRequest> reference = referenceRun(old, image, &preparation);
  const std::size_t firstRead = findWrite(reference, preparation, kI2cNoStop, Bytes{0x01, 0x64});
  ASSERT_LT(firstRead, reference.size());

  struct Case {
    const char* name;
    std::size_t after;  // requests before the camera goes
    UpdateStage stage;
  };
  for (const Case& c : {Case{"WhileWriting", preparation + 30, UpdateStage::EepromWrite},
                        Case{"WhileVerifying", firstRead + 20, UpdateStage::EepromVerify}}) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    prepare("unplug-after=" + std::to_string(c.after), old, image);
    const UpdateOutcome outcome = runEeprom();
    EXPECT_FALSE(outcome.completed);
    EXPECT_TRUE(outcome.removed);
    EXPECT_EQ(outcome.failedStage, c.stage);
    EXPECT_EQ(outcome.failedStatus, usb::kIOReturnNoDevice);
    const std::vector<sim::RecordedRequest> requests = camera->requests();
    EXPECT_LE(requests.size(), c.after + 1) << "at most the one request that found the camera gone";
    EXPECT_EQ(retryPauses(requests), 0u);
    const std::vector<QString>& texts = ctl->journal.texts;
    EXPECT_EQ(std::count(texts.begin(), texts.end(), kRetryText), 0);
    EXPECT_TRUE(Presenter::failureSummary(outcome).contains(QStringLiteral("the camera was removed during the update")))
        << Presenter::failureSummary(outcome).toStdString();
  }
}

// A failed verification names the first byte found wrong and says whether the EEPROM differed or
// could not be read there.
TEST_F(EepromUpdateTest, FailedVerificationNamesTheFirstWrongByteAndHowItFailed) {
  const Bytes old = eepromImage(16384, "Old Camera", 5);
  const Bytes image = eepromImage(4096, "New Camera", 9);
  prepare("", old, image);
  camera->eeprom()->setFlipRead(1.0, 1);  // every byte read back differs from what was written
  const UpdateOutcome outcome = runEeprom();
  ASSERT_FALSE(outcome.completed);
  EXPECT_EQ(outcome.readBack, UpdateOutcome::ReadBack::Differed);
  EXPECT_EQ(outcome.failedAddress, std::optional<std::uint32_t>(4)) << "the first byte after the header";
  EXPECT_EQ(Presenter::failureContext(outcome),
            QStringLiteral("the EEPROM read back differed from the image, first at address 0x000004"));

  struct Case {
    UpdateOutcome::ReadBack readBack;
    usb::IOReturn status;
    const char* context;
  } cases[] = {
      {UpdateOutcome::ReadBack::Differed, 0, "the EEPROM read back differed from the image, first at address 0x0001a7"},
      {UpdateOutcome::ReadBack::Unreadable, usb::kIOUSBPipeStalled,
       "the EEPROM could not be read back at address 0x0001a7 (a USB request failed: request refused by the "
       "camera (LIBUSB_ERROR_PIPE))"},
  };
  for (const Case& c : cases) {
    UpdateOutcome o;
    o.eeprom = true;
    o.failedStage = UpdateStage::EepromVerify;
    o.readBack = c.readBack;
    o.failedStatus = c.status;
    o.failedAddress = 0x1A7;
    EXPECT_EQ(Presenter::failureContext(o), QString::fromLatin1(c.context));
  }
}

TEST_F(EepromUpdateTest, IdentityBlockThatWasNotReadWholeIsReadAgainBeforeItIsKept) {
  const Bytes old = eepromImage(16384, "Old Camera", 5);
  const Bytes image = eepromImage(4096, "New Camera", 9);
  std::size_t preparation = 0;
  referenceRun(old, image, &preparation);
  // The identity block is the last thing the preparation reads: 8 pieces, each read twice as
  // address + data. The first read of the first piece is lost.
  prepare("fail=" + std::to_string(preparation - 32 + 2), old, image);
  const UpdateOutcome outcome = runEeprom();
  ASSERT_TRUE(outcome.completed) << outcome.text.toStdString();
  const Bytes memory = camera->eeprom()->memory();
  EXPECT_TRUE(std::equal(old.begin() + kIdentityStart, old.begin() + kVerifiedStart, memory.begin() + kIdentityStart))
      << "the camera's identity block, not the zeros of a failed read";
}

TEST_F(EepromUpdateTest, IdentityBlockThatCannotBeReadStopsTheUpdateBeforeAnyWrite) {
  const Bytes old = eepromImage(16384, "Old Camera", 5);
  const Bytes image = eepromImage(4096, "New Camera", 9);
  writeBytes(file("eeprom.bin"), old);
  // An EEPROM stuck in its write cycle answers nothing after the first write.
  camera = plug("eeprom,stuck-busy,eeprom=" + file("eeprom.bin").string());
  ASSERT_TRUE(camera);
  delegate->myHardware = std::make_shared<kvHardwareLib>();
  ASSERT_TRUE(delegate->myHardware->initDevice(camera->vid(), camera->pid(), usb::kUSBAnyValue));
  const std::uint8_t one = old[0x2000];
  ASSERT_EQ(delegate->myHardware->fEEPROMWrite(0x2000, 1, &one), 0u);
  useImages(*delegate, {"eeprom-camera.bin"}, {image});
  delegate->binIndex = 0;
  delegate->deviceEstablished = true;
  const std::size_t before = camera->requests().size();

  const UpdateOutcome outcome = runEeprom();
  EXPECT_FALSE(outcome.completed);
  EXPECT_EQ(outcome.failedStage, UpdateStage::EepromWrite);
  EXPECT_EQ(ctl->text.stringValue(), failureText("Update_Stage_EEPROM_Write"));
  const std::vector<sim::RecordedRequest> requests = camera->requests();
  for (std::size_t i = before; i < requests.size(); ++i) {
    EXPECT_FALSE(requests[i].bmRequestType == kVendorOut && requests[i].data.size() > 2) << "a data write at " << i;
  }
}

TEST_F(EepromUpdateTest, ImagesTheEepromCannotTakeAreRefusedBeforeTheCameraIsTouched) {
  struct Case {
    const char* name;
    std::size_t length;
    std::int32_t index;
  };
  for (const Case& c : {Case{"ShorterThanTheIdentityBlockEnd", 355, 0}, Case{"PastSixteenBitAddresses", 65537, 0},
                        Case{"NoImageSelected", 4096, -1}}) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    const Bytes old = eepromImage(16384, "Old Camera", 5);
    Bytes image(c.length, 0x5A);
    const std::size_t preparation = prepare("", old, image);
    delegate->binIndex = c.index;
    const UpdateOutcome outcome = runEeprom();
    EXPECT_FALSE(outcome.completed);
    EXPECT_EQ(outcome.failedStage, UpdateStage::EepromWrite);
    EXPECT_EQ(camera->requests().size(), preparation) << "no request at all";
    const Bytes memory = camera->eeprom()->memory();
    EXPECT_TRUE(std::equal(old.begin(), old.end(), memory.begin()));
  }
}

}  // namespace
}  // namespace camfw::test
