// The serial-flash update end to end on simulated cameras: what ends up in the flash, the
// progress reports, the completion text, the order of the window's changes against the camera
// traffic, and every failure ending with the failure text and never with a false success.
#include <algorithm>
#include <atomic>
#include <stdexcept>

#include "UpdateFixture.h"

namespace camfw::test {
namespace {

constexpr std::uint32_t kSector = 4096;

QString L(const char* key) { return ui::localizedStringForKey(QString::fromLatin1(key), QString()); }
// The failure text with the camera still attached (Try again is offered) or gone.
QString failureText(const char* stageKey, bool attached = true) {
  return L(attached ? "Status_Msg_Update_Failed_Try_Again" : "Status_Msg_Update_Failed").arg(L(stageKey));
}

// The flash address of every page program, in the order the camera received them, with the
// request number (0-based) of its header. A page of more than 32 bytes starts with a data report
// that carries only the 4 header bytes, without the end flag.
struct ProgramHeader {
  std::uint32_t address;
  std::size_t request;
};
std::vector<ProgramHeader> pagePrograms(const std::vector<sim::RecordedRequest>& requests) {
  std::vector<ProgramHeader> out;
  for (std::size_t i = 0; i < requests.size(); ++i) {
    const sim::RecordedRequest& r = requests[i];
    // A page program's header alone (4 bytes, more to follow), or a whole program of 32 bytes in
    // one transfer (36 bytes, end of transaction).
    const bool headerOnly = r.data.size() >= 8 && r.data[2] == 4 && r.data[3] == 0;
    const bool wholeInOne = r.data.size() >= 8 && r.data[2] == 36 && r.data[3] == 1;
    if (r.bmRequestType == 0x21 && (r.wValue & 0xFF) == 0x93 && (headerOnly || wholeInOne) && r.data[4] == 0x02) {
      out.push_back({static_cast<std::uint32_t>(r.data[5] << 16 | r.data[6] << 8 | r.data[7]), i});
    }
  }
  return out;
}

// The request number (0-based, in recording order) of the first page program's header.
std::size_t firstPageProgram(const std::vector<sim::RecordedRequest>& requests) {
  for (std::size_t i = 0; i < requests.size(); ++i) {
    const sim::RecordedRequest& r = requests[i];
    // A data report sent to the camera: id, count, end flag, then the SPI bytes.
    if (r.bmRequestType == 0x21 && (r.wValue & 0xFF) == 0x93 && r.data.size() >= 8 && r.data[2] >= 4 &&
        r.data[4] == 0x02) {
      return i;
    }
  }
  return requests.size();
}

// Takes the place of the connection's interface and counts the interface opens, one per request.
class CountingInterface final : public usb::UsbInterface {
 public:
  explicit CountingInterface(std::shared_ptr<usb::UsbInterface> inner) : inner_(std::move(inner)) {}
  usb::IOReturn USBInterfaceOpen() override {
    ++opens;
    return inner_->USBInterfaceOpen();
  }
  usb::IOReturn USBInterfaceClose() override { return inner_->USBInterfaceClose(); }
  usb::IOReturn ControlRequestTO(std::uint8_t pipeRef, usb::IOUSBDevRequestTO* request) override {
    return inner_->ControlRequestTO(pipeRef, request);
  }
  usb::InterfaceDesc descriptor() const override { return inner_->descriptor(); }
  std::atomic<std::uint64_t> opens{0};

 private:
  std::shared_ptr<usb::UsbInterface> inner_;
};

class SerialFlashUpdateTest : public UpdateTest {};

struct ProgramCase {
  const char* name;
  const char* jedec;
  std::size_t imageLength;  // L, prefix included
  std::uint32_t sectors;
  std::uint64_t pages;
  float firstReport;
};

class SerialFlashProgramTest : public SerialFlashUpdateTest, public ::testing::WithParamInterface<ProgramCase> {};

TEST_P(SerialFlashProgramTest, FlashHoldsTheImageFromOffsetFourAndIsBlankToTheEndOfTheErasedRange) {
  const ProgramCase& c = GetParam();
  addFlashImage("QT40615_v2.bin", 0x0200);
  const std::size_t oldLength = 60000;  // the camera's old content runs past the erased range
  auto camera = plugFlashCamera(std::string("jedec=") + c.jedec, oldLength);
  const Bytes before = camera->flash()->memory();
  launch();
  ASSERT_TRUE(delegate->deviceEstablished);
  const Bytes image = useImage(c.imageLength);
  ctl->journal.progress.clear();

  const UpdateOutcome outcome = update();
  ASSERT_TRUE(outcome.completed) << outcome.text.toStdString();

  const Bytes flash = camera->flash()->memory();
  const std::size_t count = c.imageLength - 4;
  EXPECT_TRUE(std::equal(image.begin() + 4, image.end(), flash.begin())) << "flash address a holds image byte a + 4";
  const std::size_t erasedEnd = std::min<std::size_t>(std::size_t{c.sectors} * kSector, flash.size());
  EXPECT_TRUE(std::all_of(flash.begin() + static_cast<std::ptrdiff_t>(count),
                          flash.begin() + static_cast<std::ptrdiff_t>(erasedEnd),
                          [](std::uint8_t b) { return b == 0xFF; }))
      << "blank from the end of the image to the end of the erased range";
  EXPECT_TRUE(std::equal(flash.begin() + static_cast<std::ptrdiff_t>(erasedEnd), flash.end(),
                         before.begin() + static_cast<std::ptrdiff_t>(erasedEnd)))
      << "nothing erased past " << erasedEnd;

  const sim::SpiFlashModel::Counters counters = camera->flash()->counters();
  EXPECT_EQ(counters.erases, 2u * c.sectors) << "every sector of the range is erased twice";
  // Every page once; on pages larger than one transfer, the boot header's first 32 bytes are a
  // page program of their own, the last.
  const bool bootSplit = std::string(c.jedec) != "c22210";
  EXPECT_EQ(counters.programs, c.pages + (bootSplit ? 1 : 0));
  // One ring over the whole run: a report per sector, page and read-back piece, then the
  // completion's, the only one at 100.
  const std::vector<float>& progress = ctl->journal.progress;
  ASSERT_GE(progress.size(), c.sectors + c.pages + 2);
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
  EXPECT_FLOAT_EQ(progress.back(), 100.0f);
  EXPECT_LT(progress[progress.size() - 2], 100.0f);
  // The label is given the stage's text once, as the stage begins; the pages move only the ring.
  EXPECT_EQ(countTexts(ctl->journal, Presenter::stageText(UpdateStage::Program)), 1u);
  EXPECT_EQ(std::adjacent_find(ctl->journal.texts.begin(), ctl->journal.texts.end()), ctl->journal.texts.end())
      << "the label is never given the text it already shows";
  EXPECT_EQ(delegate->stages,
            (std::vector<UpdateStage>{UpdateStage::Erase, UpdateStage::Program, UpdateStage::Verify}));
}

INSTANTIATE_TEST_SUITE_P(Images, SerialFlashProgramTest,
                         ::testing::Values(
                             // 8196 bytes: 3 sectors (0, 4096, 8192), 8192 bytes in 32 pages.
                             ProgramCase{"L8196", "c22010", 8196, 3, 32, 256.0f / 8192.0f * 100.0f},
                             // 8192 bytes: still 3 sectors; 8188 bytes in 31 full pages and one of 252.
                             ProgramCase{"L8192", "c22010", 8192, 3, 32, 256.0f / 8188.0f * 100.0f},
                             // 65536 bytes of flash content on 256-byte pages: 256 reports, the first 0.390625.
                             ProgramCase{"L65540Page256", "c22010", 65540, 17, 256, 0.390625f},
                             // The same on a chip with 32-byte pages: 2048 programs and 2048 reports.
                             ProgramCase{"L65540Page32", "c22210", 65540, 17, 2048, 32.0f / 65536.0f * 100.0f}),
                         [](const ::testing::TestParamInfo<ProgramCase>& p) { return std::string(p.param.name); });

TEST_F(SerialFlashUpdateTest, CompletionNamesTheVersionWithAtLeastSixHexDigits) {
  struct Case {
    std::uint32_t version;
    const char* shown;
  };
  for (const Case& c : {Case{0x1721, "001721"}, Case{0x1234567, "1234567"}}) {
    SCOPED_TRACE(c.shown);
    TearDown();
    SetUp();
    addFlashImage("QT40615_v2.bin", 0x0200);
    plugFlashCamera("");
    launch();
    ASSERT_TRUE(delegate->deviceEstablished);
    delegate->binVersion = c.version;

    const UpdateOutcome outcome = update();
    ASSERT_TRUE(outcome.completed);
    const QString expected = L("Status_Msg_Update_Completed").arg(QString::fromLatin1(c.shown));
    EXPECT_TRUE(expected.contains(QString::fromLatin1(c.shown)));
    EXPECT_EQ(ctl->text.stringValue(), expected);
    EXPECT_EQ(outcome.text, expected);
    EXPECT_FLOAT_EQ(ctl->progress.progress(), 100.0f);
    EXPECT_EQ(delegate->downloadCompleted, 1);
    EXPECT_EQ(delegate->downloadInProgress, 0);
    EXPECT_GE(delegate->executionTime, 0.0);
  }
}

TEST_F(SerialFlashUpdateTest, ButtonGoesBeforeAnyCameraRequestAndTheWindowGrowsBeforeTheErase) {
  addFlashImage("QT40615_v2.bin", 0x0200);
  auto camera = plugFlashCamera("");
  launch();
  ASSERT_TRUE(delegate->deviceEstablished);
  ASSERT_FALSE(ctl->button.isHidden());
  const std::size_t atConfirmation = camera->requests().size();
  ctl->journal.entries.clear();

  ASSERT_TRUE(update().completed);
  const std::vector<Journal::Entry>& e = ctl->journal.entries;
  ASSERT_GE(e.size(), 4u);
  EXPECT_EQ(e[0].what, "button disabled");
  EXPECT_EQ(e[1].what, "button hidden");
  EXPECT_EQ(e[0].requests, atConfirmation) << "no camera request before the button is gone";
  EXPECT_EQ(e[1].requests, atConfirmation);
  EXPECT_EQ(e[2].what, "window 300") << "large at once: the ring follows the erase as well";
  EXPECT_EQ(e[3].what, "text y -30");
  EXPECT_EQ(e[2].requests, atConfirmation);
  EXPECT_TRUE(ctl->button.isHidden());
  EXPECT_FALSE(ctl->button.isEnabled());
}

TEST_F(SerialFlashUpdateTest, CancelStartsNothing) {
  addFlashImage("QT40615_v2.bin", 0x0200);
  auto camera = plugFlashCamera("");
  launch();
  const std::size_t before = camera->requests().size();
  const QString offer = ctl->text.stringValue();

  pressUpdate(ui::kAlertSecondButtonReturn);
  drainMainQueue();
  const ui::RecordingAlertFactory::Shown& sheet = ctl->alerts.shown().back();
  EXPECT_EQ(sheet.buttons, (std::vector<QString>{L("Button_OK"), L("Button_Cancel")}));
  EXPECT_EQ(sheet.messageText, L("Status_Msg_Proceed_To_Update"));
  EXPECT_EQ(sheet.informativeText, L("Status_Msg_Proceed_To_Update_Warning"));
  EXPECT_EQ(sheet.style, ui::kAlertStyleQuestion);
  EXPECT_EQ(sheet.window, &ctl->window);

  EXPECT_EQ(delegate->activeRuns(), 0u);
  EXPECT_EQ(camera->requests().size(), before);
  EXPECT_FALSE(ctl->button.isHidden());
  EXPECT_TRUE(ctl->button.isEnabled());
  EXPECT_EQ(ctl->text.stringValue(), offer);
  EXPECT_EQ(delegate->downloadInProgress, 0);
}

TEST_F(SerialFlashUpdateTest, ExceptionWhileTakingTheStartTimeIsLoggedAndStartsNoStep) {
  struct Case {
    const char* name;
    void (UpdateDelegate::*pipeline)();
  };
  for (const Case& c : {Case{"-[AppDelegate execute_hxm4]", &UpdateDelegate::execute_hxm4},
                        Case{"-[AppDelegate execute]", &UpdateDelegate::execute}}) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    addFlashImage("QT40615_v2.bin", 0x0200);
    auto camera = plugFlashCamera("");
    launch();
    const std::size_t before = camera->requests().size();
    delegate->failStartTime = true;
    (delegate.get()->*c.pipeline)();
    drainMainQueue();
    EXPECT_EQ(delegate->activeRuns(), 0u);
    EXPECT_EQ(camera->requests().size(), before);
    EXPECT_FALSE(ctl->button.isHidden()) << "the button stays";
    const std::vector<std::string> lines = systemLines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), std::string(c.name) + " - the wall clock is not available"), 1);
  }
}

// --- failures -----------------------------------------------------------------------------

struct FailureCase {
  const char* name;
  const char* options;
  UpdateStage stage;
  const char* stageKey;
};

constexpr const char* kUnknownChip = "UnknownChip";
constexpr const char* kLatchNeverSets = "LatchNeverSets";

class SerialFlashFailureTest : public SerialFlashUpdateTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(SerialFlashFailureTest, ShowsTheFailedStageAndNoCompletion) {
  const FailureCase& c = GetParam();
  addFlashImage("QT40615_v2.bin", 0x0200);
  auto camera = plugFlashCamera(c.options);
  const Bytes before = camera->flash()->memory();
  launch();
  ASSERT_TRUE(delegate->deviceEstablished);
  const Bytes image = useImage(8196);

  const UpdateOutcome outcome = update();
  EXPECT_FALSE(outcome.completed);
  EXPECT_EQ(outcome.failedStage, c.stage);
  EXPECT_EQ(ctl->text.stringValue(), failureText(c.stageKey));
  const QString completed = L("Status_Msg_Update_Completed").arg(QStringLiteral("000200"));
  EXPECT_EQ(countTexts(ctl->journal, completed), 0u) << "no completion text";
  EXPECT_EQ(delegate->downloadCompleted, 0);
  EXPECT_EQ(delegate->downloadInProgress, 0) << "a failed run no longer counts as running";
  EXPECT_EQ(delegate->executionTime, 0.0);

  const Bytes flash = camera->flash()->memory();
  switch (c.stage) {
    case UpdateStage::Erase:
      if (std::string(c.name) == kLatchNeverSets) {
        EXPECT_EQ(flash, before) << "a write enable that never takes changes nothing";
      }
      EXPECT_EQ(camera->flash()->counters().programs, 0u);
      if (std::string(c.name) == kUnknownChip) {
        EXPECT_EQ(flash, before) << "refused before anything was erased";
        EXPECT_EQ(camera->flash()->counters().erases, 0u);
        EXPECT_NE(delegate->lastRefusal().find("12 34 56"), std::string::npos) << delegate->lastRefusal();
        // The identification gives up after about one second on the camera's clock.
        const std::vector<sim::RecordedRequest> requests = camera->requests();
        std::uint64_t firstAnswer = 0;
        for (const sim::RecordedRequest& r : requests) {
          // The data report that answers a JEDEC read starts with the three id bytes.
          if (r.bmRequestType == 0xA1 && r.data.size() >= 3 && r.data[0] == 0x12 && r.data[1] == 0x34 &&
              r.data[2] == 0x56) {
            firstAnswer = r.atNs;
            break;
          }
        }
        ASSERT_NE(firstAnswer, 0u);
        const double ms = static_cast<double>(requests.back().atNs - firstAnswer) / 1e6;
        EXPECT_GE(ms, 990.0);
        EXPECT_LE(ms, 1100.0);
      } else {
        EXPECT_TRUE(delegate->lastRefusal().empty()) << delegate->lastRefusal();
      }
      break;
    case UpdateStage::Program:
      EXPECT_EQ(camera->flash()->counters().programs, 1u) << "the first page is still being programmed";
      EXPECT_TRUE(std::all_of(flash.begin(), flash.begin() + kSector, [](std::uint8_t b) { return b == 0xFF; }))
          << "and it is not in the boot sector";
      break;
    default:
      ADD_FAILURE();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, SerialFlashFailureTest,
    ::testing::Values(FailureCase{kLatchNeverSets, "no-latch", UpdateStage::Erase, "Update_Stage_Erase"},
                      FailureCase{"EraseNeverEnds", "stuck-busy", UpdateStage::Erase, "Update_Stage_Erase"},
                      FailureCase{kUnknownChip, "jedec=123456", UpdateStage::Erase, "Update_Stage_Erase"},
                      // A page that stays busy for longer than the 3000 ms a poll waits.
                      FailureCase{"PageProgramTimesOut", "program-us=4000000", UpdateStage::Program,
                                  "Update_Stage_Program"}),
    [](const ::testing::TestParamInfo<FailureCase>& p) { return std::string(p.param.name); });

TEST_F(SerialFlashUpdateTest, APageWithALostPieceIsProgrammedAgainInFull) {
  // A data report lost on the way ends the page's transaction there: the pieces before it sit
  // at their own addresses, none follows shifted into its place, and the page is programmed
  // again from its write enable. The run completes with one retry and one log line for it.
  addFlashImage("QT40615_v2.bin", 0x0200);
  auto reference = plugFlashCamera("");
  launch();
  const std::size_t arrival = reference->requests().size();
  ASSERT_TRUE(update().completed);
  const Bytes expected = reference->flash()->memory();
  const std::size_t firstProgram = firstPageProgram(reference->requests());
  ASSERT_LT(firstProgram, reference->requests().size());
  const std::uint64_t programs = reference->flash()->counters().programs;

  // fail=N counts from 1: the first and the third piece's data reports of the first page.
  for (const std::size_t lost : {firstProgram + 2, firstProgram + 2 + 2 * 3}) {
    SCOPED_TRACE(lost);
    TearDown();
    SetUp();
    addFlashImage("QT40615_v2.bin", 0x0200);
    auto camera = plugFlashCamera("fail=" + std::to_string(lost));
    launch();
    ASSERT_EQ(camera->requests().size(), arrival);
    const std::size_t linesBefore = systemLines().size();
    const UpdateOutcome outcome = update();
    EXPECT_TRUE(outcome.completed) << outcome.text.toStdString();
    EXPECT_EQ(outcome.retries, 1u);
    EXPECT_EQ(camera->flash()->memory(), expected);
    // The page whose header went through programmed what arrived, then the whole page again.
    EXPECT_EQ(camera->flash()->counters().programs, programs + (lost == firstProgram + 2 ? 0u : 1u));
    const std::vector<std::string> lines = systemLines();
    std::size_t retried = 0;
    for (std::size_t i = linesBefore; i < lines.size(); ++i)
      retried += lines[i].find("retrying the page at 0x001000") != std::string::npos;
    EXPECT_EQ(retried, 1u);
  }
}

TEST_F(SerialFlashUpdateTest, AVerificationThatStillDiffersAfterTwoRepairsNamesItsFirstAddress) {
  // Every byte comes back with a bit flipped: no read of the first sector verified matches,
  // however often it is erased and programmed again. The run fails there, at verification, and
  // says that the flash was read and differed, and where first.
  addFlashImage("QT40615_v2.bin", 0x0200);
  auto camera = plugFlashCamera("");
  launch();
  ASSERT_TRUE(delegate->deviceEstablished);
  camera->flash()->setFlipRead(1.0, 3);  // from after the arrival on
  const std::uint64_t erasesBefore = camera->flash()->counters().erases;
  const UpdateOutcome outcome = update();
  EXPECT_FALSE(outcome.completed);
  EXPECT_EQ(outcome.failedStage, UpdateStage::Verify);
  EXPECT_EQ(outcome.readBack, UpdateOutcome::ReadBack::Differed);
  ASSERT_TRUE(outcome.failedAddress);
  EXPECT_EQ(*outcome.failedAddress, 0x1000u) << "the first sector after the boot sector";
  EXPECT_EQ(camera->flash()->counters().erases - erasesBefore, 2u * 5 + 2u * 2) << "5 sectors, then 2 repairs";
  EXPECT_NE(Presenter::failureSummary(outcome).indexOf(
                QStringLiteral("the flash read back differed from the image, first at address 0x001000")),
            -1)
      << Presenter::failureSummary(outcome).toStdString();
}

TEST_F(SerialFlashUpdateTest, FlipReadFaultDoesNotFailACorrectVerification) {
  // One byte in a thousand comes back with a bit flipped: nearly every 4 KiB piece of the
  // read-back differs in its first read, while the flash holds the image exactly.
  for (const char* seed : {"1", "2", "3"}) {
    SCOPED_TRACE(seed);
    TearDown();
    SetUp();
    const Bytes image = addFlashImage("QT40615_v2.bin", 0x0200);
    auto camera = plugFlashCamera(std::string("flip-read=0.001,seed=") + seed);
    launch();
    ASSERT_TRUE(delegate->deviceEstablished);
    const UpdateOutcome outcome = update();
    EXPECT_TRUE(outcome.completed) << outcome.text.toStdString() << " " << static_cast<int>(outcome.failedStage);
    const Bytes flash = camera->flash()->memory();
    EXPECT_TRUE(std::equal(image.begin() + 4, image.end(), flash.begin()));
  }
}

TEST_F(SerialFlashUpdateTest, ProtectedFlashLosesNoWriteEnableToItsStatusWrites) {
  // Every update after the first finds the flash protected: the protection is cleared before the
  // first erase and set again after programming, each a status write of 15 ms here.
  addFlashImage("QT40615_v2.bin", 0x0200);
  auto camera = plugFlashCamera("wrsr-ms=15");
  camera->flash()->setStatus(sim::SpiFlashModel::kStatusProtect);
  launch();
  ASSERT_TRUE(delegate->deviceEstablished);
  ASSERT_TRUE(update().completed);
  EXPECT_EQ(camera->flash()->counters().statusWrites, 2u);
  // A write enable lost to a busy flash would be sent again only after a 3000 ms window.
  EXPECT_EQ(camera->flash()->counters().ignoredWhileBusy, 0u) << "nothing was sent to a busy flash";
  EXPECT_EQ(camera->flash()->status() & sim::SpiFlashModel::kStatusProtect, sim::SpiFlashModel::kStatusProtect);
}

TEST_F(SerialFlashUpdateTest, ImageLargerThanTheChipIsRefusedWithNothingErased) {
  struct Case {
    const char* jedec;
    std::size_t imageLength;  // L, prefix included
  };
  // 64 KiB chips (capacity byte 0x10), with 256- and 32-byte pages; one byte over, and 256 KiB.
  for (const Case& c : {Case{"c22010", 65541}, Case{"c22010", 262148}, Case{"c22210", 65541}}) {
    SCOPED_TRACE(std::string(c.jedec) + " " + std::to_string(c.imageLength));
    TearDown();
    SetUp();
    addFlashImage("QT40615_v2.bin", 0x0200);
    auto camera = plugFlashCamera(std::string("jedec=") + c.jedec);
    const Bytes before = camera->flash()->memory();
    launch();
    ASSERT_TRUE(delegate->deviceEstablished);
    useImage(c.imageLength);
    const UpdateOutcome outcome = update();
    EXPECT_FALSE(outcome.completed);
    EXPECT_EQ(outcome.failedStage, UpdateStage::Erase);
    EXPECT_EQ(camera->flash()->counters().erases, 0u);
    EXPECT_EQ(camera->flash()->counters().programs, 0u);
    EXPECT_EQ(camera->flash()->memory(), before);
    const std::string why = delegate->lastRefusal();
    EXPECT_NE(why.find(std::to_string(c.imageLength - 4)), std::string::npos) << why;
    EXPECT_NE(why.find("65536"), std::string::npos) << why;
  }
}

// The boot header (address 0) and the firmware's header (the sector with the version) are
// programmed last, the boot header's page the very last, so that a camera cut off before them
// reads as one without firmware. The flash ends with the same bytes.
struct HeaderOrderCase {
  const char* name;
  std::uint32_t base;
  bool codeArea;
  std::uint32_t headerSector;
};

class SerialFlashHeaderOrder : public SerialFlashUpdateTest, public ::testing::WithParamInterface<HeaderOrderCase> {};

TEST_P(SerialFlashHeaderOrder, ProgramsEveryOtherPageFirst) {
  const HeaderOrderCase& c = GetParam();
  SyntheticImageSpec params;
  params.firmwareVersion = 0x0200;
  params.flashLength = 40000;
  params.base = c.base;
  params.codeArea = c.codeArea;
  const Bytes image = makeSyntheticImage(params);
  writeBytes(resources() / "Opt" / "QT40615_v2.bin", image);
  auto camera = plugFlashCamera("");
  launch();
  ASSERT_TRUE(delegate->deviceEstablished);
  camera->clearRequests();
  ctl->journal.progress.clear();

  ASSERT_TRUE(update().completed);
  const Bytes flash = camera->flash()->memory();
  EXPECT_TRUE(std::equal(image.begin() + 4, image.end(), flash.begin()));

  std::vector<std::uint32_t> expected;
  for (std::uint32_t a = 0; a < 40000; a += 256) {
    if (a >= kSector && (a < c.headerSector || a >= c.headerSector + kSector)) expected.push_back(a);
  }
  for (std::uint32_t a = c.headerSector; a < c.headerSector + kSector; a += 256) expected.push_back(a);
  for (std::uint32_t a = 256; a < kSector; a += 256) expected.push_back(a);
  expected.push_back(32);  // the rest of the boot page
  expected.push_back(0);   // and its first 32 bytes, the boot header, in one transfer
  std::vector<std::uint32_t> order;
  for (const ProgramHeader& p : pagePrograms(camera->requests())) order.push_back(p.address);
  EXPECT_EQ(order, expected);

  // Progress counts the bytes programmed so far, whatever their place: it never goes back.
  const std::vector<float>& progress = ctl->journal.progress;
  ASSERT_FALSE(progress.empty());
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
  EXPECT_FLOAT_EQ(progress.back(), 100.0f);
}

INSTANTIATE_TEST_SUITE_P(Bases, SerialFlashHeaderOrder,
                         ::testing::Values(HeaderOrderCase{"BootBaseZero", 0, false, 0x2000},
                                           HeaderOrderCase{"CodeBase4000", 0x4000, true, 0x6000}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(SerialFlashUpdateTest, UnplugAnywhereBeforeTheHeadersLeavesBothHeaderSectorsErased) {
  constexpr std::uint32_t kHeaderSector = 0x2000;  // base 0
  addFlashImage("QT40615_v2.bin", 0x0200, 32768);
  auto reference = plugFlashCamera("");
  launch();
  reference->clearRequests();
  const std::size_t arrival = reference->requestCount();
  ASSERT_TRUE(update().completed);
  const std::vector<ProgramHeader> programs = pagePrograms(reference->requests());
  ASSERT_FALSE(programs.empty());
  const auto firstHeaderPage = std::find_if(programs.begin(), programs.end(), [](const ProgramHeader& p) {
    return p.address < kSector || (p.address >= kHeaderSector && p.address < kHeaderSector + kSector);
  });
  ASSERT_NE(firstHeaderPage, programs.end());
  const std::size_t from = programs.front().request;
  const std::size_t to = firstHeaderPage->request;  // the header phase begins here
  ASSERT_LT(from, to);

  constexpr int kPoints = 8;
  for (int k = 0; k < kPoints; ++k) {
    // unplug-after counts from 1, from the camera's first request at arrival.
    const std::size_t unplugAfter = arrival + from + (to - from) * static_cast<std::size_t>(k) / kPoints + 1;
    SCOPED_TRACE("unplug-after=" + std::to_string(unplugAfter));
    TearDown();
    SetUp();
    addFlashImage("QT40615_v2.bin", 0x0200, 32768);
    auto camera = plugFlashCamera("unplug-after=" + std::to_string(unplugAfter));
    launch();
    auto counting = std::make_shared<CountingInterface>(usb::interfaceHandle());
    usb::setInterfaceHandle(counting);
    // One open per request: the opens until the unplug are the requests the camera still took.
    const std::uint64_t opensAtUnplug = unplugAfter - camera->requestCount();
    const std::size_t linesBefore = systemLines().size();  // the log lines of this test so far
    // No time passes beside the bus time, so the requests come exactly as in the reference run;
    // the camera that is gone ends the run without waiting for any time-out.
    const UpdateOutcome outcome = update();
    EXPECT_FALSE(outcome.completed);
    // The headers wait for the rest to program and verify.
    EXPECT_TRUE(outcome.failedStage == UpdateStage::Program || outcome.failedStage == UpdateStage::Verify);
    const Bytes flash = camera->flash()->memory();
    const auto erased = [&flash](std::uint32_t at) {
      return std::all_of(flash.begin() + at, flash.begin() + at + kSector, [](std::uint8_t b) { return b == 0xFF; });
    };
    EXPECT_TRUE(erased(0)) << "the boot sector";
    EXPECT_TRUE(erased(kHeaderSector)) << "the firmware's header sector";
    const std::vector<std::string> lines = systemLines();
    ASSERT_EQ(lines.size(), linesBefore + 2) << "one line for the camera that went, one for the run";
    EXPECT_NE(lines.back().find(std::string("failed at the ") + stageName(outcome.failedStage) +
                                " stage: USB status e00002c0 at address 0x"),
              std::string::npos)
        << lines.back();
    EXPECT_LE(counting->opens - opensAtUnplug, 1u) << "requests after the unplug";
  }
}

TEST_F(SerialFlashUpdateTest, UnplugWhileProgrammingRaisesTheAlertAndNeverCompletes) {
  addFlashImage("QT40615_v2.bin", 0x0200);
  auto reference = plugFlashCamera("");
  launch();
  ASSERT_TRUE(update().completed);
  const std::size_t firstProgram = firstPageProgram(reference->requests());

  TearDown();
  SetUp();
  addFlashImage("QT40615_v2.bin", 0x0200);
  auto camera = plugFlashCamera("unplug-after=" + std::to_string(firstProgram + 300));
  launch();
  const UpdateOutcome outcome = update();
  EXPECT_FALSE(outcome.completed);
  EXPECT_EQ(outcome.failedStage, UpdateStage::Program);
  ASSERT_EQ(ctl->alerts.shown().size(), 2u) << "the confirmation, then the removal alert";
  const ui::RecordingAlertFactory::Shown& alert = ctl->alerts.shown()[1];
  EXPECT_EQ(alert.messageText, L("Alert_Camera_Removed_Message"));
  EXPECT_EQ(alert.informativeText, L("Alert_Camera_Removed_Informative"));
  EXPECT_EQ(ctl->text.stringValue(), failureText("Update_Stage_Program", /*attached=*/false));
  EXPECT_TRUE(ctl->button.isHidden()) << "no Try again for a camera that is gone";
  EXPECT_EQ(delegate->binIndex, -1);
  EXPECT_EQ(delegate->downloadCompleted, 0);
  ctl->alerts.answer(1, ui::kAlertFirstButtonReturn);

  // The program goes on: the same camera plugged in again is offered the repair.
  host_->plug(camera);
  drainMainQueue();
  EXPECT_EQ(ctl->text.stringValue(), L("Status_Msg_Repair_Needed").arg(QStringLiteral("000200")));
  EXPECT_FALSE(ctl->button.isHidden());
}

TEST_F(SerialFlashUpdateTest, UnplugAfterAFailedRunResetsTheWindowWithoutTheAlert) {
  addFlashImage("QT40615_v2.bin", 0x0200);
  auto camera = plugFlashCamera("no-latch");
  launch();
  ASSERT_FALSE(update().completed);
  EXPECT_TRUE(delegate->deviceEstablished);

  host_->unplug(camera);
  drainMainQueue();
  EXPECT_EQ(ctl->alerts.shown().size(), 1u) << "only the confirmation";
  EXPECT_EQ(ctl->text.stringValue(), L("Status_Msg_Please_Connect_Your_Cam"));
  EXPECT_FALSE(delegate->deviceEstablished);
  EXPECT_EQ(ctl->window.frame().height, 160);
}

TEST_F(SerialFlashUpdateTest, ImageWithoutItsPrefixIsRefusedBeforeTheCameraIsTouched) {
  struct Case {
    const char* name;
    Bytes image;
    std::int32_t index;  // -2: keep the selected one
  };
  for (const Case& c : {Case{"ThreeBytes", {1, 2, 3}, -2}, Case{"Empty", {}, -2}, Case{"IndexPastTheEnd", {}, 7}}) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    addFlashImage("QT40615_v2.bin", 0x0200);
    auto camera = plugFlashCamera("");
    launch();
    ASSERT_TRUE(delegate->deviceEstablished);
    if (c.index == -2) {
      useImage(c.image);
    } else {
      delegate->binIndex = c.index;
    }
    const std::size_t before = camera->requests().size();
    const UpdateOutcome outcome = update();
    EXPECT_FALSE(outcome.completed);
    EXPECT_EQ(outcome.failedStage, UpdateStage::Erase);
    EXPECT_EQ(camera->requests().size(), before) << "no request at all";
  }
}

// A plain image is read again for the run and must be the one that was offered: one changed in
// between is refused before the camera is touched.
TEST_F(SerialFlashUpdateTest, ImageFileChangedAfterTheOfferIsNotWritten) {
  addFlashImage("QT40615_v2.bin", 0x0200);
  auto camera = plugFlashCamera("");
  launch();
  ASSERT_TRUE(delegate->deviceEstablished);
  addFlashImage("QT40615_v2.bin", 0x0300);  // same size, another version
  const std::size_t before = camera->requests().size();
  const UpdateOutcome outcome = update();
  EXPECT_FALSE(outcome.completed);
  EXPECT_NE(outcome.refusal.find("changed after the catalogue was read"), std::string::npos) << outcome.refusal;
  EXPECT_EQ(camera->requests().size(), before) << "no request at all";
}

TEST_F(SerialFlashUpdateTest, FourByteImageProgramsNothingAndProtectsTheFlashAgain) {
  addFlashImage("QT40615_v2.bin", 0x0200);
  auto camera = plugFlashCamera("");
  launch();
  useImage({0xDE, 0xAD, 0xBE, 0xEF});
  camera->flash()->setStatus(0);
  const UpdateOutcome outcome = update();
  EXPECT_TRUE(outcome.completed);
  EXPECT_EQ(camera->flash()->counters().programs, 0u);
  EXPECT_EQ(camera->flash()->counters().erases, 2u) << "one sector";
  EXPECT_EQ(camera->flash()->status() & sim::SpiFlashModel::kStatusProtect, sim::SpiFlashModel::kStatusProtect);
}

TEST_F(SerialFlashUpdateTest, DelegateGoingAwayBeforeTheFirstStepCallsTheRunOff) {
  addFlashImage("QT40615_v2.bin", 0x0200);
  auto camera = plugFlashCamera("");
  launch();
  const std::size_t before = camera->requests().size();
  delegate->execute_hxm4();
  delegate.reset();  // its first main step never ran: the queue must not wait for ever
  drainMainQueue();
  EXPECT_EQ(camera->requests().size(), before);
}

}  // namespace
}  // namespace camfw::test
