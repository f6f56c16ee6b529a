// One full serial-flash update of a 64 KiB image through the same pipeline as the window, on a
// simulated camera with 256-byte and with 32-byte flash pages. Prints the control requests
// issued against the minimum the protocol needs for that image, the host CPU time per request,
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
#include "usb/Clock.h"
#include "usb/UsbHost.h"
#include "discovery/HeadlessToolkit.h"
#include "package/SyntheticImage.h"
#include "sim/SimCamera.h"
#include "sim/SimHost.h"
#include "update/UpdateDelegate.h"

namespace {

using namespace camfw;

constexpr std::uint64_t kRequestUs = 1000;  // the bus model
constexpr std::uint64_t kEraseMs = 45;      // the simulated chip's sector erase time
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

// The fewest requests that can carry this update over the report transport: a write transfer
// is a command report and a data report (2 requests), a read transfer a command report and the
// data report fetched (2), and a status read sends its opcode first (4). Each sector erased
// once: write enable, one status read for the latch, the erase, one status read once it is done.
// Each page: write enable, one status read, the header and data packed into full transfers, one
// status read, write disable. Then the identification and the read-back in one transaction.
std::uint64_t protocolMinimum(std::uint64_t imageLength, std::uint64_t pageSize) {
  const std::uint64_t count = imageLength - 4;
  const std::uint64_t sectors = imageLength / kSector + 1;
  const std::uint64_t pages = ceilDiv(count, pageSize);
  const std::uint64_t perSector = 2 + 4 + 2 + 4;
  const std::uint64_t perPage = 2 + 4 + 2 * ceilDiv(4 + pageSize, kMaxTransfer) + 4 + 2;
  const std::uint64_t identify = 4;
  const std::uint64_t readBack = 2 + 2 * ceilDiv(count, kMaxRead);
  return sectors * perSector + pages * perPage + identify + readBack;
}

struct Figures {
  std::uint64_t requests = 0;
  double cpu = 0;
  double virtualSeconds = 0;  // on the manual clock: the modelled time
  double realSeconds = 0;     // wall time from the confirmation to the outcome
  bool completed = false;
  double longestStallMs = 0;  // the longest the main thread's event loop went without a turn
};

// One update, on the manual clock (instant, virtual time) or on the system clock (the camera
// sleeps its bus time for real).
Figures runOnce(const char* jedec, const std::filesystem::path& dir, bool systemClock, std::uint64_t eraseMs = kEraseMs) {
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
  auto camera = sim::SimCamera::fromSpec(std::string("hxm4,chip=0xb3,record=0,request-us=") + std::to_string(kRequestUs) +
                                             ",erase-ms=" + std::to_string(eraseMs) + ",jedec=" + jedec + ",image=" + (dir / "old.bin").string(),
                                         &error);
  if (!camera) {
    std::fprintf(stderr, "camera: %s\n", error.c_str());
    std::exit(1);
  }
  host->plug(camera);

  ui::HeadlessWindow window;
  ui::HeadlessTextField text;
  ui::HeadlessButton button;
  ui::HeadlessProgress progress;
  ui::RecordingAlertFactory alerts;
  Figures f;
  {
    BenchEvents events;
    UpdateDelegate delegate;
    delegate.events = &events;
    delegate.setWindow(&window);
    delegate.button_update = &button;
    delegate.progressText = &text;
    delegate.myProgressView = &progress;
    delegate.alerts = &alerts;
    delegate.launchOptions.catalogue.resourceDir = dir;
    delegate.applicationDidFinishLaunching();
    QCoreApplication::processEvents();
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
    const std::uint64_t minimum = protocolMinimum(imageLength, chip.pageSize);
    const std::uint64_t sectors = imageLength / kSector + 1;
    const double lowerBound = static_cast<double>(minimum) * static_cast<double>(kRequestUs) / 1e6 +
                              static_cast<double>(sectors * kEraseMs) / 1e3;
    std::printf("%u-byte pages (jedec %s):\n", static_cast<unsigned>(chip.pageSize), chip.jedec);
    std::printf("  control requests   %8llu   protocol minimum %8llu   ratio %.2f\n",
                static_cast<unsigned long long>(f.requests), static_cast<unsigned long long>(minimum),
                static_cast<double>(f.requests) / static_cast<double>(minimum));
    std::printf("  host CPU           %8.3f s   %.2f us per request\n", f.cpu, f.cpu * 1e6 / static_cast<double>(f.requests));
    std::printf("  time on the bus model %8.2f s   lower bound %8.2f s   ratio %.2f\n", f.virtualSeconds, lowerBound,
                f.virtualSeconds / lowerBound);
    if (chip.pageSize == 256) {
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
