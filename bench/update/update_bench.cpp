// One full serial-flash update of a 64 KiB image through the same pipeline as the window, on a
// simulated camera with 256-byte and with 32-byte flash pages. Prints the control requests
// issued against two minimums: the one the procedure's described request costs give with every
// poll met at once, and the one of the procedure this program runs with its polls and rereads on
// this camera; the same for the camera's arrival against one read of it; the host CPU time per request,
// and the time under a bus model of 1 ms per request (virtual time on the test clock) against
// that model's lower bound. The update of the 256-byte-page chip then runs once more on the
// system clock, where the simulated camera really sleeps its bus time, and its real duration
// is set against the modelled (virtual) time of the same update.
#include <time.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "device/ConsoleLog.h"
#include "package/SyntheticImage.h"
#include "sim/SimCamera.h"
#include "sim/SimHost.h"
#include "update/HeadlessToolkit.h"
#include "update/UpdateDelegate.h"
#include "usb/Clock.h"
#include "usb/UsbHost.h"

namespace {

using namespace camfw;

constexpr std::uint64_t kRequestUs = 1000;   // the bus model
constexpr std::uint64_t kEraseMs = 45;       // the simulated chip's sector erase time
constexpr std::uint64_t kProgramUs = 700;    // its page program time
constexpr std::uint64_t kStatusWriteMs = 5;  // its status register write time
constexpr std::size_t kFlashContent = 64 * 1024;
constexpr std::uint64_t kSector = 4096;
constexpr std::uint64_t kMaxTransfer = 37;  // SPI bytes in one write transfer
constexpr std::uint64_t kMaxRead = 32;      // bytes in one read transfer

class BenchEvents final : public DelegateEvents {
 public:
  std::optional<UpdateOutcome> outcome;
  void onUpdateFinished(const UpdateOutcome& o) override { outcome = o; }
};

double cpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

std::uint64_t ceilDiv(std::uint64_t a, std::uint64_t b) { return (a + b - 1) / b; }

// Control requests of the report transport: a write transfer is a command report and a data
// report (2), a read transfer a command report and the data report fetched (2), and a status
// read sends its opcode first (4).
constexpr std::uint64_t kWriteTransfer = 2;
constexpr std::uint64_t kReadTransfer = 2;
constexpr std::uint64_t kStatusRead = kWriteTransfer + kReadTransfer;
constexpr std::uint64_t kReadPiece = 32;      // bytes of one read transfer
constexpr std::uint64_t kProgramPiece = 32;   // data bytes of one page-program transfer
constexpr std::uint64_t kReadBackPart = 256;  // the verification reads in parts of at most this
constexpr std::uint64_t kAgreePiece = 256;    // arrival reads in pieces of this, each until two reads agree
constexpr std::uint64_t kBootHeader = 16;     // the boot configuration at flash address 0

// A read of `length` bytes from the flash in one transaction: the read header, then the reads.
std::uint64_t readRequests(std::uint64_t length) {
  return kWriteTransfer + kReadTransfer * ceilDiv(length, kReadPiece);
}

// The requests of one update as the serial-flash procedure is described, counted by its own
// request costs, with every status poll met on its first read: each sector erased twice (write
// enable, unprotect with protection clear, the erase, its poll, write disable), the chip
// identified, each page programmed (write enable, the header and 32-byte pieces, the poll,
// write disable), protection set again, and 65536 bytes read back in one transaction.
std::uint64_t describedMinimum(std::uint64_t imageLength, std::uint64_t pageSize) {
  const std::uint64_t count = imageLength - 4;
  const std::uint64_t sectors = imageLength / kSector + 1;
  const std::uint64_t writeEnable = kWriteTransfer + kStatusRead;
  const std::uint64_t writeDisable = kWriteTransfer + kStatusRead;
  const std::uint64_t unprotect = kStatusRead + writeEnable;
  const std::uint64_t erasePass = writeEnable + unprotect + kWriteTransfer + kStatusRead + writeDisable;
  const std::uint64_t identify = kStatusRead;  // the JEDEC opcode and its 3-byte answer
  std::uint64_t pages = 0;
  for (std::uint64_t at = 0; at < count; at += pageSize) {
    const std::uint64_t n = std::min(pageSize, count - at);
    const std::uint64_t transfers = n <= kProgramPiece ? 1 : 1 + ceilDiv(n, kProgramPiece);
    pages += writeEnable + kWriteTransfer * transfers + kStatusRead + writeDisable;
  }
  const std::uint64_t protect = kStatusRead + kWriteTransfer + kStatusRead;
  const std::uint64_t protectAgain = writeEnable + (writeEnable + protect + writeDisable) + writeDisable;
  return sectors * 2 * erasePass + identify + pages + protectAgain + readRequests(65536);
}

// The flash's busy times in the simulated camera, and the status reads a poll then takes: the
// camera answers a status read at its fourth request, so after an operation that keeps the
// flash busy for `busyUs`, the poll reads until 4 requests' time has covered it.
struct BusyTimes {
  std::uint64_t eraseUs;
  std::uint64_t programUs;
  std::uint64_t statusWriteUs;
};
std::uint64_t pollReads(std::uint64_t busyUs) { return std::max<std::uint64_t>(1, ceilDiv(busyUs, 4 * kRequestUs)); }

// The requests of the update this program runs, on a camera whose flash is busy for `busy` and
// reads back clean, with the bus model's request time: as described, and besides that the chip
// identified before the first erase (to refuse an image the chip cannot take) and again before
// the verification, every poll as long as the flash stays busy, the boot page split so that the
// boot header goes last in a transfer of its own, and the read-back page by page in parts of at
// most 256 bytes, each read once.
std::uint64_t procedureMinimum(std::uint64_t imageLength, std::uint64_t pageSize, const BusyTimes& busy) {
  const std::uint64_t count = imageLength - 4;
  const std::uint64_t sectors = imageLength / kSector + 1;
  const std::uint64_t writeEnable = kWriteTransfer + kStatusRead;
  const std::uint64_t writeDisable = kWriteTransfer + kStatusRead;
  const std::uint64_t unprotect = kStatusRead + writeEnable;
  const std::uint64_t erasePass =
      writeEnable + unprotect + kWriteTransfer + kStatusRead * pollReads(busy.eraseUs) + writeDisable;
  const std::uint64_t identify = kStatusRead;
  std::uint64_t pages = 0;
  std::uint64_t readBack = 0;
  const auto page = [&](std::uint64_t n) {
    const std::uint64_t transfers = n <= kProgramPiece ? 1 : 1 + ceilDiv(n, kProgramPiece);
    pages += writeEnable + kWriteTransfer * transfers + kStatusRead * pollReads(busy.programUs) + writeDisable;
    for (std::uint64_t at = 0; at < n; at += kReadBackPart) readBack += readRequests(std::min(kReadBackPart, n - at));
  };
  for (std::uint64_t at = 0; at < count; at += pageSize) {
    const std::uint64_t n = std::min(pageSize, count - at);
    if (at == 0 && n > kProgramPiece) {
      page(n - kProgramPiece);
      page(kProgramPiece);
    } else {
      page(n);
    }
  }
  const std::uint64_t protect = kStatusRead + kWriteTransfer + kStatusRead * pollReads(busy.statusWriteUs);
  const std::uint64_t protectAgain = writeEnable + (writeEnable + protect + writeDisable) + writeDisable;
  return 3 * identify + sectors * 2 * erasePass + pages + protectAgain + readBack;
}

// Arrival of a serial-flash camera read once: the chip-id exchange of the opening and the chip-id
// query (2 each), the boot header, and the sector with the user-space block and its strings.
std::uint64_t arrivalOneRead() { return 2 + 2 + readRequests(kBootHeader) + readRequests(kSector); }

// Arrival as this program reads it: the header and the sector in pieces of 256 bytes, each read
// until two reads agree, so that a lost request or a flipped bit never becomes the camera's
// version, name or verdict; on a clean bus every piece is read twice.
std::uint64_t arrivalAgreedReads() {
  std::uint64_t sector = 0;
  for (std::uint64_t at = 0; at < kSector; at += kAgreePiece)
    sector += 2 * readRequests(std::min(kAgreePiece, kSector - at));
  return 2 + 2 + 2 * readRequests(kBootHeader) + sector;
}

struct Figures {
  std::uint64_t requests = 0;
  std::uint64_t arrivalRequests = 0;  // the camera's evaluation at start-up
  double cpu = 0;
  double virtualSeconds = 0;  // on the manual clock: the modelled time
  double realSeconds = 0;     // wall time from the confirmation to the outcome
  bool completed = false;
  double longestStallMs = 0;  // the longest the main thread's event loop went without a turn
};

// One update, on the manual clock (instant, virtual time) or on the system clock (the camera
// sleeps its bus time for real).
Figures runOnce(const char* jedec, const std::filesystem::path& dir, bool systemClock, std::uint64_t eraseMs = kEraseMs,
                const std::string& faults = "") {
  std::shared_ptr<Clock> clock;
  if (systemClock) {
    clock = std::make_shared<SystemClock>();
  } else {
    clock = std::make_shared<ManualClock>();
  }
  setClock(clock);
  auto host = std::make_shared<sim::SimHost>();
  usb::setHost(host);

  SyntheticImageSpec params;
  params.flashLength = kFlashContent;
  params.firmwareVersion = 0x0200;
  params.seed = 7;
  const std::vector<std::uint8_t> image = makeSyntheticImage(params);
  std::filesystem::create_directories(dir / "Opt");
  {
    std::ofstream out(dir / "Opt" / "QT40615_bench.bin", std::ios::binary);
    out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
  }
  params.firmwareVersion = 0x0100;
  params.seed = 3;
  const std::vector<std::uint8_t> old = makeSyntheticImage(params);
  {
    std::ofstream out(dir / "old.bin", std::ios::binary);
    out.write(reinterpret_cast<const char*>(old.data()), static_cast<std::streamsize>(old.size()));
  }
  std::string error;
  auto camera = sim::SimCamera::fromSpec(
      std::string("hxm4,chip=0xb3,record=0,request-us=") + std::to_string(kRequestUs) +
          ",erase-ms=" + std::to_string(eraseMs) + ",program-us=" + std::to_string(kProgramUs) + ",wrsr-ms=" +
          std::to_string(kStatusWriteMs) + ",jedec=" + jedec + ",image=" + (dir / "old.bin").string() + faults,
      &error);
  if (!camera) {
    std::fprintf(stderr, "camera: %s\n", error.c_str());
    std::exit(1);
  }
  host->plug(camera);

  ui::RecordingAlertFactory alerts;  // the confirmation, answered below; no window is needed
  Figures f;
  {
    BenchEvents events;
    UpdateDelegate delegate;
    delegate.events = &events;
    delegate.alerts = &alerts;
    delegate.launchOptions.catalogue.resourceDir = dir;
    const std::uint64_t beforeArrival = camera->requestCount();
    delegate.applicationDidFinishLaunching();
    QCoreApplication::processEvents();
    f.arrivalRequests = camera->requestCount() - beforeArrival;
    if (!delegate.deviceEstablished) {
      std::fprintf(stderr, "the update was not offered\n");
      std::exit(1);
    }
    const std::uint64_t requestsBefore = camera->requestCount();
    const std::uint64_t nsBefore = clock->nowNs();
    const double cpuBefore = cpuSeconds();
    const auto realBefore = std::chrono::steady_clock::now();
    delegate.Patch_Firmware(nullptr);
    alerts.answer(alerts.shown().size() - 1, ui::kAlertFirstButtonReturn);
    // A timer that fires every millisecond shows how long the event loop ever went without a
    // turn: the window answers only when the loop turns.
    QTimer beat;
    auto lastBeat = std::chrono::steady_clock::now();
    QObject::connect(&beat, &QTimer::timeout, [&] {
      const auto now = std::chrono::steady_clock::now();
      f.longestStallMs = std::max(f.longestStallMs, std::chrono::duration<double, std::milli>(now - lastBeat).count());
      lastBeat = now;
    });
    beat.start(1);
    QDeadlineTimer guard(std::chrono::minutes(5));
    while (!events.outcome && !guard.hasExpired()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    beat.stop();
    QCoreApplication::processEvents();
    f.realSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - realBefore).count();
    f.cpu = cpuSeconds() - cpuBefore;
    f.requests = camera->requestCount() - requestsBefore;
    f.virtualSeconds = static_cast<double>(clock->nowNs() - nsBefore) / 1e9;
    f.completed = events.outcome && events.outcome->completed;
  }
  usb::setHost(nullptr);
  setClock(nullptr);
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QTemporaryDir dir;
  device::setConsoleLogStream(stderr);
  ui::setStringsLanguage(QStringLiteral("en"));
  struct Chip {
    const char* jedec;
    std::uint64_t pageSize;
  };
  std::printf("full update of a %zu-byte image (%zu bytes of flash content), bus model %llu us per request\n",
              kFlashContent + 4, kFlashContent, static_cast<unsigned long long>(kRequestUs));
  int status = 0;
  for (const Chip& chip : {Chip{"c22010", 256}, Chip{"c22210", 32}}) {
    const std::filesystem::path where = std::filesystem::path(dir.path().toStdString()) / chip.jedec;
    const Figures f = runOnce(chip.jedec, where, false);
    if (!f.completed) {
      std::fprintf(stderr, "%s: the update did not complete\n", chip.jedec);
      status = 1;
      continue;
    }
    const std::uint64_t imageLength = kFlashContent + 4;
    const std::uint64_t described = describedMinimum(imageLength, chip.pageSize);
    const std::uint64_t procedure =
        procedureMinimum(imageLength, chip.pageSize, {kEraseMs * 1000, kProgramUs, kStatusWriteMs * 1000});
    const std::uint64_t sectors = imageLength / kSector + 1;
    const double lowerBound = static_cast<double>(described) * static_cast<double>(kRequestUs) / 1e6 +
                              static_cast<double>(2 * sectors * kEraseMs) / 1e3;
    const auto ratio = [](std::uint64_t a, std::uint64_t b) { return static_cast<double>(a) / static_cast<double>(b); };
    std::printf("%u-byte pages (jedec %s):\n", static_cast<unsigned>(chip.pageSize), chip.jedec);
    std::printf("  control requests   %8llu\n", static_cast<unsigned long long>(f.requests));
    std::printf("    described minimum, polls met at once      %8llu   ratio %.2f\n",
                static_cast<unsigned long long>(described), ratio(f.requests, described));
    std::printf("    this procedure, its polls and rereads     %8llu   ratio %.2f\n",
                static_cast<unsigned long long>(procedure), ratio(f.requests, procedure));
    std::printf("  arrival requests   %8llu\n", static_cast<unsigned long long>(f.arrivalRequests));
    std::printf("    one read of chip id, header and strings   %8llu   ratio %.2f\n",
                static_cast<unsigned long long>(arrivalOneRead()), ratio(f.arrivalRequests, arrivalOneRead()));
    std::printf("    every piece until two reads agree         %8llu   ratio %.2f\n",
                static_cast<unsigned long long>(arrivalAgreedReads()), ratio(f.arrivalRequests, arrivalAgreedReads()));
    std::printf("  host CPU           %8.3f s   %.2f us per request\n", f.cpu,
                f.cpu * 1e6 / static_cast<double>(f.requests));
    std::printf("  time on the bus model %8.2f s   lower bound %8.2f s   ratio %.2f\n", f.virtualSeconds, lowerBound,
                f.virtualSeconds / lowerBound);
    if (chip.pageSize == 256) {
      std::printf(
          "  The procedure's own requests beyond the described ones: the chip identified before the first erase and\n"
          "  before the verification as well, the boot page split so that the boot header goes last, the read-back\n"
          "  page by page in parts of at most 256 bytes (which a lost request costs less to read again), and the\n"
          "  busy polls (a %llu ms erase takes %llu status reads at 4 requests each). Arrival reads every\n"
          "  piece until two reads agree, which `camfw list` does as well: the second read is what keeps a lost\n"
          "  request or a flipped bit from becoming the camera's version or name.\n",
          static_cast<unsigned long long>(kEraseMs), static_cast<unsigned long long>(pollReads(kEraseMs * 1000)));
    }
    if (chip.pageSize == 256) {
      // A bus that loses one request in a hundred: each lost request is repeated at its unit (a
      // page, a sector erase, a read-back part), on the same bus model, time-outs included.
      constexpr int kLossyRuns = 20;
      int lossyCompleted = 0;
      double lossySum = 0, lossyMax = 0;
      for (int seed = 1; seed <= kLossyRuns; ++seed) {
        const Figures lossy = runOnce(chip.jedec, where.string() + "-lossy-" + std::to_string(seed), false, kEraseMs,
                                      ",fail-rate=0.01,seed=" + std::to_string(seed));
        if (!lossy.completed) continue;
        ++lossyCompleted;
        const double r = lossy.virtualSeconds / f.virtualSeconds;
        lossySum += r;
        lossyMax = std::max(lossyMax, r);
      }
      std::printf(
          "  at 1 %% lost requests: %d of %d runs completed, time against a clean run: mean %.3f, longest %.3f\n",
          lossyCompleted, kLossyRuns, lossyCompleted ? lossySum / lossyCompleted : 0.0, lossyMax);
      if (lossyCompleted < kLossyRuns || lossyMax > 1.5) status = 1;
      const Figures real = runOnce(chip.jedec, where.string() + "-real", true);
      if (!real.completed) {
        std::fprintf(stderr, "%s: the update on the system clock did not complete\n", chip.jedec);
        status = 1;
        continue;
      }
      std::printf("  on the system clock   %8.2f s   modelled     %8.2f s   ratio real/modelled %.3f\n",
                  real.realSeconds, f.virtualSeconds, real.realSeconds / f.virtualSeconds);
      std::printf("  longest event-loop stall %6.1f ms\n", real.longestStallMs);
      // A slow but realistic sector erase: the window must keep answering through it.
      const Figures slow = runOnce(chip.jedec, where.string() + "-slow-erase", true, 200);
      if (!slow.completed) {
        std::fprintf(stderr, "%s: the update with 200 ms erases did not complete\n", chip.jedec);
        status = 1;
        continue;
      }
      std::printf("  with erase-ms=200      %8.2f s   longest event-loop stall %6.1f ms (goal: under 50 ms)\n",
                  slow.realSeconds, slow.longestStallMs);
    }
  }
  return status;
}
