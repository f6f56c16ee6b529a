#include <gtest/gtest.h>

#include <ostream>

#include "SimFixture.h"
#include "sflash/SflashChip.h"
#include "sflash/Spi.h"
#include "sim/SpiFlashModel.h"

namespace camfw::test {
namespace {

class SflashChipTest : public SimTest {
 protected:
  std::shared_ptr<sim::SimCamera> plugChip(const std::string& jedec, const std::string& extra = "") {
    auto camera = plug("hxm4,chip=0xb3,jedec=" + jedec + ",vid=0x1234,pid=0x5678" + extra);
    hold(camera);
    return camera;
  }
};

struct ChipCase {
  const char* jedec;
  friend std::ostream& operator<<(std::ostream& os, const ChipCase& c) { return os << c.jedec; }
  std::uint32_t pageSize;
  std::uint32_t size;
  std::uint64_t capacity;  // what the chip holds, whatever the Size column says
};

class SflashIdentify : public SflashChipTest, public ::testing::WithParamInterface<ChipCase> {};

TEST_P(SflashIdentify, GivesThePageSizeAndSizeOfTheMatchingRow) {
  auto camera = plugChip(GetParam().jedec);
  SFLASH_PARAM_t result{0xDEAD, 0xBEEF};
  ASSERT_TRUE(spi_identifyChip(&result));
  EXPECT_EQ(result.PageSize, GetParam().pageSize);
  EXPECT_EQ(result.Size, GetParam().size);

  const auto transfers = spiTransfers(camera->requests());
  ASSERT_EQ(transfers.size(), 2u);
  EXPECT_EQ(transfers[0].bytes, std::vector<std::uint8_t>{0x9F});
  EXPECT_EQ(transfers[1].end, 1);
  EXPECT_EQ(transfers[1].bytes.size(), 3u);

  const SFLASH_CHIP_INFO_t* row = nullptr;
  std::array<std::uint8_t, 3> jedec{};
  ASSERT_EQ(spi_identifyChipRow(&row, &jedec), ChipIdentity::Known);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(sflashCapacity(*row), GetParam().capacity);
}

// Every row of the chip table, as the cameras' flash chips answer the JEDEC query.
INSTANTIATE_TEST_SUITE_P(
    Rows, SflashIdentify,
    ::testing::Values(ChipCase{"c22010", 256, 65536, 65536}, ChipCase{"c22210", 32, 65536, 65536},
                      ChipCase{"c22211", 256, 131072, 131072}, ChipCase{"c22011", 256, 131072, 131072},
                      // 0x7F is the continuation code: no capacity byte came.
                      ChipCase{"7f9d20", 256, 65536, 65536}, ChipCase{"ef3011", 256, 65536, 131072},
                      ChipCase{"ef3012", 256, 131072, 262144}, ChipCase{"ef3013", 256, 131072, 524288},
                      ChipCase{"ef3014", 256, 131072, 1048576}),
    [](const auto& p) { return std::string(p.param.jedec); });

TEST_F(SflashChipTest, UnknownChipIsAskedForAboutOneSecondAndLeavesTheResult) {
  auto camera = plugChip("c22012");
  SFLASH_PARAM_t result{0xDEAD, 0xBEEF};
  const std::uint64_t start = nowMs();
  EXPECT_FALSE(spi_identifyChip(&result));
  const std::uint64_t elapsed = nowMs() - start;
  EXPECT_GT(elapsed, 999u);
  EXPECT_LT(elapsed, 1100u);
  EXPECT_GT(countWrites(spiTransfers(camera->requests()), 0x9F), 1u);
  EXPECT_EQ(result.Size, 0xDEADu);
  EXPECT_EQ(result.PageSize, 0xBEEFu);

  std::array<std::uint8_t, 3> jedec{};
  EXPECT_EQ(spi_identifyChipRow(nullptr, &jedec), ChipIdentity::Unknown);
  EXPECT_EQ(jedec, (std::array<std::uint8_t, 3>{0xC2, 0x20, 0x12}));
}

TEST_F(SflashChipTest, SilentChipFailsAtOnce) {
  // The second request, the JEDEC query's data report, fails: the read transfer fails.
  auto camera = plugChip("c22010", ",fail=4");
  SFLASH_PARAM_t result{0xDEAD, 0xBEEF};
  EXPECT_FALSE(spi_identifyChip(&result));
  EXPECT_EQ(countWrites(spiTransfers(camera->requests()), 0x9F), 1u);
  EXPECT_EQ(result.Size, 0xDEADu);
  host_->unplug(camera);

  plugChip("c22010", ",fail=4");
  EXPECT_EQ(spi_identifyChipRow(nullptr, nullptr), ChipIdentity::Silent);
}

struct ProgramCase {
  const char* name;
  friend std::ostream& operator<<(std::ostream& os, const ProgramCase& c) { return os << c.name; }
  std::uint32_t address;
  std::uint32_t length;
  std::vector<std::pair<std::size_t, std::uint8_t>> pieces;  // (SPI bytes, end flag) from the header on
};

class SflashPageProgram : public SflashChipTest, public ::testing::WithParamInterface<ProgramCase> {};

TEST_P(SflashPageProgram, FramesThePageAsOneTransaction) {
  const ProgramCase& c = GetParam();
  auto camera = plugChip("c22010");
  ASSERT_TRUE(spi_sectorErase(c.address & ~0xFFFu));
  std::vector<std::uint8_t> data(c.length);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(0xA0 ^ i);
  camera->clearRequests();

  ASSERT_TRUE(spi_pageProgram(c.address, c.length, data.data()));

  const auto transfers = spiTransfers(camera->requests());
  // The write enable and its polls come first; the header is the first transfer with 0x02.
  std::size_t first = 0;
  while (first < transfers.size() && !(transfers[first].write && transfers[first].bytes[0] == 0x02)) ++first;
  ASSERT_LE(first + c.pieces.size(), transfers.size());
  const std::vector<std::uint8_t> header{0x02, static_cast<std::uint8_t>(c.address >> 16),
                                         static_cast<std::uint8_t>(c.address >> 8),
                                         static_cast<std::uint8_t>(c.address)};
  EXPECT_EQ(std::vector<std::uint8_t>(transfers[first].bytes.begin(), transfers[first].bytes.begin() + 4), header);
  std::vector<std::uint8_t> sentData;
  for (std::size_t i = 0; i < c.pieces.size(); ++i) {
    SCOPED_TRACE("piece " + std::to_string(i));
    const SpiTransfer& t = transfers[first + i];
    EXPECT_TRUE(t.write);
    EXPECT_EQ(t.bytes.size(), c.pieces[i].first);
    EXPECT_EQ(t.end, c.pieces[i].second);
    sentData.insert(sentData.end(), t.bytes.begin() + (i == 0 ? 4 : 0), t.bytes.end());
  }
  EXPECT_EQ(sentData, data);

  // Nothing else goes out inside the transaction: the poll for the program's end follows.
  ASSERT_LT(first + c.pieces.size(), transfers.size());
  EXPECT_EQ(transfers[first + c.pieces.size()].bytes, std::vector<std::uint8_t>{0x05});

  std::vector<std::uint8_t> back(c.length);
  ASSERT_TRUE(spi_readDataChecked(c.address, c.length, back.data()));
  EXPECT_EQ(back, data);
}

INSTANTIATE_TEST_SUITE_P(
    Lengths, SflashPageProgram,
    ::testing::Values(ProgramCase{"Page256",
                                  0x000100,
                                  256,
                                  {{4, 0}, {32, 0}, {32, 0}, {32, 0}, {32, 0}, {32, 0}, {32, 0}, {32, 0}, {32, 1}}},
                      ProgramCase{"ThirtyThree", 0x002000, 33, {{4, 0}, {32, 0}, {1, 1}}},
                      ProgramCase{"ThirtyTwo", 0x003020, 32, {{36, 1}}}),
    [](const auto& p) { return std::string(p.param.name); });

// A transfer of the page lost on the way: the page program says so, and the page's transaction
// ends there. Without its header no piece follows (a piece would reach the flash as a command
// while the latch is set); after a lost piece none follows either (it would be programmed
// shifted into the lost one's place). What arrived is programmed at its own addresses, the
// rest of the page stays as it was, and the flash is left neither busy nor latched.
struct LostTransferCase {
  const char* name;
  friend std::ostream& operator<<(std::ostream& os, const LostTransferCase& c) { return os << c.name; }
  std::size_t lostTransfer;  // from the header on: 0 the header, n the n-th piece
};

class SflashPageProgramLost : public SflashChipTest, public ::testing::WithParamInterface<LostTransferCase> {};

TEST_P(SflashPageProgramLost, FailsAndEndsTheTransactionAtTheLostTransfer) {
  const LostTransferCase& c = GetParam();
  std::vector<std::uint8_t> data(256);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 7);
  // Where the transfer's data report lies in a clean page program (1-based, as fail= counts).
  auto reference = plugChip("c22010");
  ASSERT_TRUE(spi_pageProgram(0x100, 256, data.data()));
  const std::vector<sim::RecordedRequest> clean = reference->requests();
  std::size_t header = 0;
  // A data report: id, an unused byte, count, end flag, then the SPI bytes.
  while (header < clean.size() && !(clean[header].data.size() > 5 && clean[header].data[0] == 0x93 &&
                                    clean[header].data[2] == 4 && clean[header].data[4] == spi_op::kPageProgram)) {
    ++header;
  }
  ASSERT_LT(header, clean.size());
  host_->unplug(reference);

  // fail= loses the data report (the command report comes before it). Programming only clears bits.
  auto camera = plugChip("c22010", ",fail=" + std::to_string(header + 1 + 2 * c.lostTransfer));
  const std::vector<std::uint8_t> before = camera->flash()->memory();
  EXPECT_FALSE(spi_pageProgram(0x100, 256, data.data()));
  std::vector<sim::RecordedRequest> wentThrough = camera->requests();
  std::erase_if(wentThrough, [](const sim::RecordedRequest& r) { return r.status != 0; });
  std::size_t programTransfers = 0;
  for (const SpiTransfer& t : spiTransfers(wentThrough)) {
    if (t.write && ((t.bytes.size() == 4 && t.bytes[0] == spi_op::kPageProgram) || t.bytes.size() == 32)) {
      ++programTransfers;
    }
  }
  EXPECT_EQ(programTransfers, c.lostTransfer) << "nothing after the lost transfer";
  EXPECT_FALSE(camera->flash()->selected()) << "the transaction is closed";
  EXPECT_EQ(camera->flash()->status() & 0x03, 0) << "neither busy nor latched";
  const std::vector<std::uint8_t> memory = camera->flash()->memory();
  const std::size_t arrived = c.lostTransfer == 0 ? 0 : (c.lostTransfer - 1) * 32;
  for (std::size_t i = 0; i < 256; ++i) {
    const std::uint8_t was = before[0x100 + i];
    ASSERT_EQ(memory[0x100 + i], i < arrived ? static_cast<std::uint8_t>(was & data[i]) : was) << "byte " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Transfers, SflashPageProgramLost,
                         ::testing::Values(LostTransferCase{"Header", 0}, LostTransferCase{"FirstPiece", 1},
                                           LostTransferCase{"ThirdPiece", 3}, LostTransferCase{"LastPiece", 8}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(SflashChipTest, PageProgramWithoutLatchFailsAndSendsNoData) {
  auto camera = plugChip("c22010", ",no-latch");
  std::vector<std::uint8_t> data(32, 0x11);
  EXPECT_FALSE(spi_pageProgram(0, 32, data.data()));
  EXPECT_EQ(countWrites(spiTransfers(camera->requests()), 0x02), 0u);
}

}  // namespace
}  // namespace camfw::test
