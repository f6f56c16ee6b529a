#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <numeric>
#include <ostream>

#include "SimFixture.h"
#include "sflash/Spi.h"
#include "sim/SpiFlashModel.h"

namespace camfw::test {
namespace {

// A flash whose every byte is known: byte i holds (i * 7 + 3) mod 256.
std::vector<std::uint8_t> patternFlash(std::size_t size = 64 * 1024) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
  return bytes;
}

class SpiTest : public SimTest {
 protected:
  std::shared_ptr<sim::SimCamera> plugPattern(const std::string& extra = "") {
    flash_ = patternFlash();
    auto path = writeFile("flash.bin", flash_);
    auto camera = plug("hxm4,chip=0xb3,jedec=c22010,vid=0x1234,pid=0x5678,flash=" + path.string() + extra);
    hold(camera);
    return camera;
  }
  std::vector<std::uint8_t> flash_;
};

std::vector<std::uint8_t> frame(std::uint8_t id, std::vector<std::uint8_t> payload, std::size_t size) {
  payload.resize(size, 0);
  payload.insert(payload.begin(), id);
  return payload;
}

TEST_F(SpiTest, StatusReadIsFourReportsByteForByte) {
  auto camera = plugPattern();
  std::uint8_t status = 0xFF;
  ASSERT_TRUE(spi_readStatus(&status));

  const auto r = camera->requests();
  ASSERT_EQ(r.size(), 4u);
  EXPECT_EQ(r[0].bmRequestType, 0x21);
  EXPECT_EQ(r[0].data, frame(0x87, {0x0B, 0x00, 0x00, 0x00}, 4));
  EXPECT_EQ(r[1].bmRequestType, 0x21);
  EXPECT_EQ(r[1].wValue, 0x0393);
  EXPECT_EQ(r[1].data, frame(0x93, {0x00, 0x01, 0x00, 0x05}, 40));
  EXPECT_EQ(r[2].data, frame(0x87, {0x0A, 0x00, 0x01, 0x01}, 4));
  EXPECT_EQ(r[3].bmRequestType, 0xA1);
  EXPECT_EQ(r[3].wValue, 0x0393);
  EXPECT_EQ(r[3].wLength, 41);
  ASSERT_FALSE(r[3].data.empty());
  EXPECT_EQ(status, r[3].data[0]);
  EXPECT_EQ(status & 0x03, 0x00);  // an idle flash: not busy, latch clear
}

struct Piece {
  bool write;
  std::uint8_t end;
  std::size_t size;
};

struct ReadCase {
  const char* name;
  friend std::ostream& operator<<(std::ostream& os, const ReadCase& c) { return os << c.name; }
  std::uint32_t address;
  std::uint32_t length;
  std::vector<Piece> pieces;
};

class SpiReadFraming : public SpiTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(SpiReadFraming, SendsTheHeaderThenPiecesWithTheEndFlagOnTheLast) {
  const ReadCase& c = GetParam();
  auto camera = plugPattern();
  std::vector<std::uint8_t> out(c.length, 0xEE);
  ASSERT_TRUE(spi_readData(c.address, c.length, out.data()));

  const auto transfers = spiTransfers(camera->requests());
  ASSERT_EQ(transfers.size(), c.pieces.size());
  for (std::size_t i = 0; i < transfers.size(); ++i) {
    SCOPED_TRACE("transfer " + std::to_string(i));
    EXPECT_EQ(transfers[i].write, c.pieces[i].write);
    EXPECT_EQ(transfers[i].end, c.pieces[i].end);
    EXPECT_EQ(transfers[i].bytes.size(), c.pieces[i].size);
  }
  EXPECT_EQ(transfers[0].bytes, (std::vector<std::uint8_t>{0x03, static_cast<std::uint8_t>(c.address >> 16),
                                                           static_cast<std::uint8_t>(c.address >> 8),
                                                           static_cast<std::uint8_t>(c.address)}));
  EXPECT_EQ(out, std::vector<std::uint8_t>(flash_.begin() + c.address, flash_.begin() + c.address + c.length));
}

INSTANTIATE_TEST_SUITE_P(
    Lengths, SpiReadFraming,
    ::testing::Values(ReadCase{"One", 0x10, 1, {{true, 0, 4}, {false, 1, 1}}},
                      ReadCase{"ThirtyTwo", 0x100, 32, {{true, 0, 4}, {false, 1, 32}}},
                      ReadCase{"ThirtyThree", 0x100, 33, {{true, 0, 4}, {false, 0, 32}, {false, 1, 1}}},
                      ReadCase{"Hundred",
                               0x1234,
                               100,
                               {{true, 0, 4}, {false, 0, 32}, {false, 0, 32}, {false, 0, 32}, {false, 1, 4}}}),
    [](const auto& p) { return std::string(p.param.name); });

struct AddressCase {
  std::uint32_t address;
  friend std::ostream& operator<<(std::ostream& os, const AddressCase& c) { return os << std::hex << c.address; }
  std::array<std::uint8_t, 3> sent;
};

class SpiAddressBytes : public SpiTest, public ::testing::WithParamInterface<AddressCase> {};

TEST_P(SpiAddressBytes, GoMostSignificantFirstWithoutBitsAbove23) {
  auto camera = plugPattern();
  std::uint8_t byte = 0;
  spi_readData(GetParam().address, 1, &byte);
  const auto transfers = spiTransfers(camera->requests());
  ASSERT_FALSE(transfers.empty());
  const auto& sent = GetParam().sent;
  EXPECT_EQ(transfers[0].bytes, (std::vector<std::uint8_t>{0x03, sent[0], sent[1], sent[2]}));
}

INSTANTIATE_TEST_SUITE_P(Addresses, SpiAddressBytes,
                         ::testing::Values(AddressCase{4096, {0x00, 0x10, 0x00}},
                                           AddressCase{0x00FEDC, {0x00, 0xFE, 0xDC}},
                                           AddressCase{0x01001000, {0x00, 0x10, 0x00}}),
                         [](const ::testing::TestParamInfo<AddressCase>& p) {
                           char name[16];
                           std::snprintf(name, sizeof name, "At%06X", static_cast<unsigned>(p.param.address));
                           return std::string(name);
                         });

TEST_F(SpiTest, FailedReadPiecesKeepTheBufferAndOnlyTheCheckedReadSaysSo) {
  // Requests of a 64-byte read: header (2), first piece (2), second piece (2). The sixth, the
  // second piece's data report, fails.
  for (bool checked : {false, true}) {
    SCOPED_TRACE(checked ? "checked" : "plain");
    auto camera = plugPattern(",fail=6");
    std::vector<std::uint8_t> out(64, 0xEE);
    const bool ok = checked ? spi_readDataChecked(0x200, 64, out.data()) : spi_readData(0x200, 64, out.data());
    EXPECT_EQ(ok, !checked);
    EXPECT_EQ(std::vector<std::uint8_t>(out.begin(), out.begin() + 32),
              std::vector<std::uint8_t>(flash_.begin() + 0x200, flash_.begin() + 0x220));
    EXPECT_EQ(std::vector<std::uint8_t>(out.begin() + 32, out.end()), std::vector<std::uint8_t>(32, 0xEE));
    host_->unplug(camera);
  }
}

// The read for backups and comparisons: every byte as two reads gave it, or a failure that
// leaves the buffer alone.
struct StableCase {
  const char* name;
  const char* faults;
  bool ok;
  std::size_t reads;  // whole reads of the stretch that reached the camera
};

class SpiStableRead : public SpiTest, public ::testing::WithParamInterface<StableCase> {};

TEST_P(SpiStableRead, GivesTheFlashContentOrFails) {
  const StableCase& c = GetParam();
  auto camera = plugPattern(c.faults);
  constexpr std::uint32_t kAddress = 0x1000;
  constexpr std::uint32_t kLength = 4096;
  std::vector<std::uint8_t> out(kLength, 0xEE);
  EXPECT_EQ(spi_readDataStable(kAddress, kLength, out.data()), c.ok);
  if (c.ok) {
    EXPECT_EQ(out, std::vector<std::uint8_t>(flash_.begin() + kAddress, flash_.begin() + kAddress + kLength));
  } else {
    EXPECT_EQ(out, std::vector<std::uint8_t>(kLength, 0xEE));
  }
  std::size_t headers = 0;
  for (const SpiTransfer& t : spiTransfers(camera->requests())) headers += (t.write && t.bytes[0] == 0x03) ? 1u : 0u;
  EXPECT_EQ(headers, c.reads);
}

INSTANTIATE_TEST_SUITE_P(Faults, SpiStableRead,
                         ::testing::Values(StableCase{"Clean", "", true, 2},
                                           StableCase{"RareFlips", ",flip-read=0.001,seed=5", true, 3},
                                           // The first read's header is lost: the other two decide.
                                           StableCase{"FirstReadLost", ",fail=1", true, 2},
                                           StableCase{"NeverAgree", ",flip-read=0.5,seed=1", false, 3}),
                         [](const auto& p) { return std::string(p.param.name); });

// A read whose header (opcode and address) never reached the flash reads the idle line, not
// the flash: the checked read must say so whatever its length, also a short last piece of a
// read-back.
struct LostHeaderCase {
  const char* name;
  std::uint32_t length;
  int failedRequest;  // 1: the header's command report, 2: its data report
};

class SpiLostHeader : public SpiTest, public ::testing::WithParamInterface<LostHeaderCase> {};

TEST_P(SpiLostHeader, FailsTheCheckedRead) {
  auto camera = plugPattern(",fail=" + std::to_string(GetParam().failedRequest));
  std::vector<std::uint8_t> out(GetParam().length, 0x00);
  EXPECT_FALSE(spi_readDataChecked(0x200, GetParam().length, out.data()));
  host_->unplug(camera);
}

INSTANTIATE_TEST_SUITE_P(
    Lengths, SpiLostHeader,
    ::testing::Values(LostHeaderCase{"OneByteCommandLost", 1, 1}, LostHeaderCase{"OneByteDataLost", 1, 2},
                      LostHeaderCase{"FourBytesDataLost", 4, 2}, LostHeaderCase{"FullPieceCommandLost", 32, 1},
                      LostHeaderCase{"FullPieceDataLost", 32, 2}, LostHeaderCase{"TwoPiecesDataLost", 64, 2}),
    [](const ::testing::TestParamInfo<LostHeaderCase>& p) { return std::string(p.param.name); });

// A read whose end did not come back may leave the flash in its transaction, reading on. The
// next read's header would then be clocked into that one and the flash would answer from where
// the old read stopped: bytes of another address, taken as this one's. The SPI layer ends such a
// transaction before the next one begins.
struct OpenTransactionCase {
  const char* name;
  int failedRequest;  // of the first read: header (1, 2), first piece (3, 4), second piece (5, 6)
};

class SpiOpenTransaction : public SpiTest, public ::testing::WithParamInterface<OpenTransactionCase> {};

TEST_P(SpiOpenTransaction, IsEndedBeforeTheNextRead) {
  auto camera = plugPattern(",fail=" + std::to_string(GetParam().failedRequest));
  std::vector<std::uint8_t> out(64, 0xEE);
  EXPECT_FALSE(spi_readDataChecked(0x200, 64, out.data()));
  std::vector<std::uint8_t> next(64, 0xEE);
  ASSERT_TRUE(spi_readDataChecked(0x1000, 64, next.data()));
  EXPECT_EQ(next, std::vector<std::uint8_t>(flash_.begin() + 0x1000, flash_.begin() + 0x1040));
  EXPECT_FALSE(camera->flash()->selected());
  host_->unplug(camera);
}

INSTANTIATE_TEST_SUITE_P(Faults, SpiOpenTransaction,
                         ::testing::Values(OpenTransactionCase{"LastCommandLost", 5},
                                           OpenTransactionCase{"LastAnswerLost", 6},
                                           OpenTransactionCase{"FirstAnswerLost", 4}),
                         [](const ::testing::TestParamInfo<OpenTransactionCase>& p) {
                           return std::string(p.param.name);
                         });

TEST_F(SpiTest, StatusReadWhoseOpcodeWasLostFails) {
  // Without the 0x05 the flash answers with the idle line, which would read as busy, latched and
  // protected.
  for (int failed : {1, 2}) {
    SCOPED_TRACE(failed);
    auto camera = plugPattern(",fail=" + std::to_string(failed));
    std::uint8_t status = 0x5A;
    EXPECT_FALSE(spi_readStatus(&status));
    EXPECT_EQ(status, 0x5A);
    EXPECT_FALSE(camera->flash()->selected()) << "the read's end flag closed the transaction";
    host_->unplug(camera);
  }
}

TEST_F(SpiTest, SectorEraseRunsTwoPassesOnTheSameSector) {
  auto camera = plugPattern();
  ASSERT_TRUE(spi_sectorErase(4096));

  const auto transfers = spiTransfers(camera->requests());
  std::vector<std::vector<std::uint8_t>> erases;
  for (const auto& t : transfers) {
    if (t.write && !t.bytes.empty() && t.bytes[0] == 0x20) erases.push_back(t.bytes);
  }
  const std::vector<std::uint8_t> expected{0x20, 0x00, 0x10, 0x00};
  EXPECT_EQ(erases, (std::vector<std::vector<std::uint8_t>>{expected, expected}));
  // Each pass: its own write enable, and the second one after the (skipped) protection change.
  EXPECT_EQ(countWrites(transfers, 0x06), 4u);
  EXPECT_EQ(countWrites(transfers, 0x01), 0u);  // nothing was protected: no status write

  std::vector<std::uint8_t> back(8192);
  ASSERT_TRUE(spi_readDataChecked(0, 8192, back.data()));
  EXPECT_EQ(std::vector<std::uint8_t>(back.begin(), back.begin() + 4096),
            std::vector<std::uint8_t>(flash_.begin(), flash_.begin() + 4096));
  EXPECT_EQ(std::vector<std::uint8_t>(back.begin() + 4096, back.end()), std::vector<std::uint8_t>(4096, 0xFF));
}

TEST_F(SpiTest, ProtectionIsSetOnceThenClearedByTheErase) {
  auto camera = plugPattern();

  ASSERT_TRUE(spi_setProtection(1));
  auto transfers = spiTransfers(camera->requests());
  ASSERT_EQ(countWrites(transfers, 0x01), 1u);
  std::uint8_t status = 0;
  ASSERT_TRUE(spi_readStatus(&status));
  EXPECT_EQ(status & 0x0C, 0x0C);

  // Both bits set: spi_protect reads the status and sends nothing else.
  camera->clearRequests();
  EXPECT_TRUE(spi_protect());
  transfers = spiTransfers(camera->requests());
  ASSERT_EQ(transfers.size(), 2u);
  EXPECT_EQ(transfers[0].bytes, std::vector<std::uint8_t>{0x05});
  EXPECT_FALSE(transfers[1].write);

  // The erase clears the protection with a status write of the read value AND 0xF3.
  camera->clearRequests();
  ASSERT_TRUE(spi_sectorErase(0));
  transfers = spiTransfers(camera->requests());
  std::size_t statusWrites = 0;
  for (std::size_t i = 1; i < transfers.size(); ++i) {
    if (!transfers[i].write || transfers[i].bytes.empty() || transfers[i].bytes[0] != 0x01) continue;
    ++statusWrites;
    // The transfer before is the status read the routine based its value on.
    ASSERT_FALSE(transfers[i - 1].write);
    ASSERT_EQ(transfers[i].bytes.size(), 2u);
    EXPECT_EQ(transfers[i - 1].bytes[0] & 0x0C, 0x0C);
    EXPECT_EQ(transfers[i].bytes[1], transfers[i - 1].bytes[0] & 0xF3);
  }
  EXPECT_EQ(statusWrites, 1u);  // the second pass finds the bits clear
  ASSERT_TRUE(spi_readStatus(&status));
  EXPECT_EQ(status & 0x0C, 0x00);
}

// The write enable after a status write must wait for the end of the flash's write cycle: a busy
// flash ignores it, and the next attempt would come only after a 3000 ms window. Protection bits
// that read clear at once (the status write changed nothing, after a lost status read made the
// routine assume protection) must not hide the busy flash either.
struct StatusWriteCase {
  const char* name;
  std::uint8_t presetStatus;
  const char* fault;
};

class SpiStatusWrite : public SpiTest, public ::testing::WithParamInterface<StatusWriteCase> {};

TEST_P(SpiStatusWrite, IsFollowedByOneWriteEnableThatTakes) {
  const StatusWriteCase& c = GetParam();
  // A status write cycle of 15 ms, longer than the few requests of the poll that follows it.
  auto camera = plugPattern(std::string(",wrsr-ms=15") + c.fault);
  camera->flash()->setStatus(c.presetStatus);
  const std::uint64_t start = nowMs();
  ASSERT_TRUE(spi_setProtection(0));
  const std::uint64_t elapsed = nowMs() - start;

  const auto transfers = spiTransfers(camera->requests());
  EXPECT_EQ(countWrites(transfers, 0x01), 1u);
  EXPECT_EQ(countWrites(transfers, 0x06), 2u) << "one before the status write, one after it, none re-sent";
  EXPECT_EQ(camera->flash()->counters().ignoredWhileBusy, 0u) << "nothing was sent to the busy flash";
  EXPECT_LT(elapsed, 100u) << "no 3000 ms window ran out";
  EXPECT_EQ(camera->flash()->status() & 0x0C, 0x00);
}

INSTANTIATE_TEST_SUITE_P(Flashes, SpiStatusWrite,
                         ::testing::Values(StatusWriteCase{"Protected", 0x0C, ""},
                                           // Requests 1-6 are the first write enable; the 7th
                                           // begins the status read of the unprotect.
                                           StatusWriteCase{"UnprotectedStatusReadLost", 0x00, ",fail=7"}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(SpiTest, LatchThatNeverSetsGivesUpAfterFiveWindows) {
  auto camera = plugPattern(",no-latch");
  const std::uint64_t start = nowMs();
  EXPECT_FALSE(spi_writeEnable());
  const std::uint64_t elapsed = nowMs() - start;
  EXPECT_EQ(countWrites(spiTransfers(camera->requests()), 0x06), 5u);
  EXPECT_GE(elapsed, 15000u);
  EXPECT_LT(elapsed, 15500u);
}

// A camera that goes away while a poll waits for it: the poll stops at the first request that
// finds it gone instead of knocking until its time-outs, and the system log gets one line.
struct GoneCase {
  const char* name;
  const char* options;
  bool (*operation)();
};

class SpiCameraGone : public SpiTest, public ::testing::WithParamInterface<GoneCase> {};

TEST_P(SpiCameraGone, StopsThePollWithinOneRequest) {
  const GoneCase& c = GetParam();
  auto camera = plugPattern(c.options);
  auto tap = tapHeldInterface();
  std::atomic<std::uint64_t> opensAtUnplug{0};
  camera->setUnplugListener([&] { opensAtUnplug = tap->opens.load(); });
  const std::uint64_t start = nowMs();

  EXPECT_FALSE(c.operation());
  ASSERT_FALSE(camera->plugged());
  EXPECT_LE(tap->opens - opensAtUnplug, 1u) << "requests after the unplug";
  EXPECT_LT(nowMs() - start, 1000u) << "no time-out was waited for";
  EXPECT_EQ(systemLines().size(), 1u);
  EXPECT_TRUE(usb::cameraGone());

  // Whatever comes next is refused at once, without a request or a line.
  const std::uint64_t opens = tap->opens;
  std::uint8_t status = 0;
  EXPECT_FALSE(spi_readStatus(&status));
  EXPECT_FALSE(spi_writeEnable());
  EXPECT_EQ(tap->opens, opens);
  EXPECT_EQ(systemLines().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Polls, SpiCameraGone,
    ::testing::Values(GoneCase{"BusyPoll", ",stuck-busy,unplug-after=60", [] { return spi_sectorErase(0); }},
                      GoneCase{"WriteEnableWindows", ",no-latch,unplug-after=60", [] { return spi_writeEnable(); }},
                      GoneCase{"AlreadyGone", ",unplug-after=1",
                               [] {
                                 std::uint8_t status = 0;
                                 (void)spi_readStatus(&status);  // the unplugging request
                                 return spi_writeEnable();
                               }}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(SpiTest, EraseOnAFlashThatStaysBusyGivesUpAfterThreeSeconds) {
  auto camera = plugPattern(",stuck-busy");
  const std::uint64_t start = nowMs();
  EXPECT_FALSE(spi_sectorErase(0));
  const std::uint64_t elapsed = nowMs() - start;
  EXPECT_GE(elapsed, 3000u);
  EXPECT_LT(elapsed, 3100u);
  // The first pass stopped at its wait: one erase opcode, no second pass.
  EXPECT_EQ(countWrites(spiTransfers(camera->requests()), 0x20), 1u);
}

// A clock that jumps back once, by `backNs`, the first time it reads `atNs` or later; the
// simulated camera's bus time keeps moving it forward as before.
class SteppingClock final : public Clock {
 public:
  SteppingClock(std::shared_ptr<ManualClock> inner, std::uint64_t atNs, std::uint64_t backNs)
      : inner_(std::move(inner)), atNs_(atNs), backNs_(backNs) {}
  std::uint64_t nowNs() override {
    const std::uint64_t t = inner_->nowNs();
    if (!stepped_ && t >= atNs_) {
      stepped_ = true;
      steppedTo_ = t - backNs_;
      inner_->setNs(steppedTo_);
      return steppedTo_;
    }
    return t;
  }
  void sleepNs(std::uint64_t ns) override { inner_->sleepNs(ns); }
  std::uint64_t steppedTo() const { return steppedTo_; }

 private:
  std::shared_ptr<ManualClock> inner_;
  std::uint64_t atNs_;
  std::uint64_t backNs_;
  bool stepped_ = false;
  std::uint64_t steppedTo_ = 0;
};

TEST_F(SpiTest, ClockSteppingBackRestartsThePollFromTheNewReading) {
  auto camera = plugPattern(",stuck-busy");
  (void)spi_sectorErase(0);  // from here on the flash stays busy, so this erase cannot end well
  const std::uint64_t startNs = clock_->nowNs();
  // One second into the poll the clock goes back two seconds, to before the poll's start.
  auto stepping = std::make_shared<SteppingClock>(clock_, startNs + 1'000'000'000ull, 2'000'000'000ull);
  setClock(stepping);

  EXPECT_FALSE(spi_pollStatus(0x01, 0x00));
  ASSERT_NE(stepping->steppedTo(), 0u);
  // The window is measured again from the stepped-back reading: a full 3000 ms from there,
  // neither cut short by the jump nor stretched beyond it.
  const std::uint64_t endMs = clock_->nowMs();
  const std::uint64_t fromStepMs = endMs - stepping->steppedTo() / 1'000'000ull;
  EXPECT_GE(fromStepMs, 3000u);
  EXPECT_LT(fromStepMs, 3100u);
}

}  // namespace
}  // namespace camfw::test
