/*
 * Checks how the firmware record is read back from a simulated camera's flash. The fixture writes
 * the wanted content to a file, plugs a camera that starts from it and holds its interface, which
 * the sflash functions then read through. A read first fetches a 16-byte header, derives the block
 * addresses from it, and only then fetches the 4096-byte sector with the user-space block. The
 * tests follow that path to its end, stop it after the header with addresses that are refused, and
 * cut the connection between the two steps.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <ostream>

#include "SimFixture.h"
#include "package/FirmwareInfo.h"
#include "package/SyntheticImage.h"
#include "sflash/SflashHeader.h"

namespace camfw::test {
namespace {

class SflashHeaderTest : public SimTest {
 protected:
  // A camera whose flash holds the given image (its bytes after the 4-byte prefix).
  std::shared_ptr<sim::SimCamera> plugImage(const std::vector<std::uint8_t>& image, const std::string& extra = "") {
    auto path = writeFile("image.bin", image);
    auto camera = plug("hxm4,chip=0xb3,jedec=c22010,vid=0x1234,pid=0x5678,image=" + path.string() + extra);
    hold(camera);
    return camera;
  }
  // A camera whose flash is `flash` byte for byte.
  std::shared_ptr<sim::SimCamera> plugFlash(const std::vector<std::uint8_t>& flash) {
    auto path = writeFile("flash.bin", flash);
    auto camera = plug("hxm4,chip=0xb3,jedec=c22010,vid=0x1234,pid=0x5678,flash=" + path.string());
    hold(camera);
    return camera;
  }
  static std::size_t readTransfers(const std::vector<sim::RecordedRequest>& requests) {
    std::size_t n = 0;
    for (const SpiTransfer& t : spiTransfers(requests)) n += t.write ? 0 : 1;
    return n;
  }
};

struct ImageCase {
  const char* name;
  friend std::ostream& operator<<(std::ostream& os, const ImageCase& c) { return os << c.name; }
  std::uint32_t base;
  bool codeArea;
  std::int32_t chipType;
  std::uint32_t sectorAddr;
};

class SflashHeaderImage : public SflashHeaderTest, public ::testing::WithParamInterface<ImageCase> {};

TEST_P(SflashHeaderImage, CameraHoldingAnImageYieldsTheImagesRecord) {
  const ImageCase& c = GetParam();
  SyntheticImageSpec params;
  params.base = c.base;
  params.codeArea = c.codeArea;
  params.firmwareVersion = 0x0102;
  const std::vector<std::uint8_t> image = makeSyntheticImage(params);
  auto camera = plugImage(image);

  HXM4_FW_INFO fromFlash{};
  ASSERT_TRUE(sflash_readFirmwareInfo(&fromFlash));
  HXM4_FW_INFO fromFile{};
  // Skipping the prefix makes offsets in the file equal those in the flash, so both readers must
  // fill the same record.
  ASSERT_TRUE(binfile_readFirmwareInfo(&fromFile, std::span<const std::uint8_t>(image).subspan(4)));
  EXPECT_EQ(std::memcmp(&fromFlash, &fromFile, sizeof fromFlash), 0);

  EXPECT_EQ(fromFlash.ChipType, c.chipType);
  // With base 0x4000 the free-space block is at 0x5000 and the user-space block at 0x6000, which
  // is also the start of its sector.
  EXPECT_EQ(fromFlash.UserFreeSpaceAddr, c.base + 0x1000);
  EXPECT_EQ(fromFlash.UserSpaceAddr, c.base + 0x2000);
  EXPECT_EQ(fromFlash.SectorAddr, c.sectorAddr);
  EXPECT_EQ(fromFlash.DefaultUVCPropertyAddr, 256u);
  EXPECT_EQ(fromFlash.UserSpaceData.FirmwareVersion, 0x0102);

  // The 16 header bytes, then the sector in 32-byte pieces.
  const auto requests = camera->requests();
  // One transfer for the header and 4096 / 32 = 128 for the sector.
  EXPECT_EQ(readTransfers(requests), 1u + 128u);
  const auto transfers = spiTransfers(requests);
  ASSERT_GE(transfers.size(), 3u);
  // 0x03 is the SPI flash read command, followed by a 24-bit address, high byte first: sector
  // 0x6000 goes out as 03 00 60 00.
  EXPECT_EQ(transfers[0].bytes, (std::vector<std::uint8_t>{0x03, 0x00, 0x00, 0x00}));
  EXPECT_EQ(transfers[1].bytes.size(), 16u);
  EXPECT_EQ(transfers[2].bytes, (std::vector<std::uint8_t>{0x03, static_cast<std::uint8_t>(c.sectorAddr >> 16),
                                                           static_cast<std::uint8_t>(c.sectorAddr >> 8), 0x00}));
}

INSTANTIATE_TEST_SUITE_P(Bases, SflashHeaderImage,
                         ::testing::Values(ImageCase{"BootAtZero", 0, false, 1, 0x2000},
                                           ImageCase{"CodeAt4000", 0x4000, true, 2, 0x6000}),
                         [](const auto& p) { return std::string(p.param.name); });

struct RefusedCase {
  const char* name;
  friend std::ostream& operator<<(std::ostream& os, const RefusedCase& c) { return os << c.name; }
  std::uint32_t base;
  bool codeArea;
};

class SflashHeaderRefused : public SflashHeaderTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(SflashHeaderRefused, ReadsOnlyTheHeader) {
  const RefusedCase& c = GetParam();
  std::vector<std::uint8_t> flash(64 * 1024, 0x5A);
  HXM4_BOOT_CONFIG_t header{};
  // The three address bytes stand together in the header: offsets 2..4 (boot) or 10..12 (code).
  std::uint8_t* address =
      reinterpret_cast<std::uint8_t*>(&header) +
      (c.codeArea ? offsetof(HXM4_BOOT_CONFIG_t, CodeAddressLow) : offsetof(HXM4_BOOT_CONFIG_t, BootAddressLow));
  // Lowest byte first: a base of 0xE000 is stored as 00 E0 00.
  address[0] = static_cast<std::uint8_t>(c.base);
  address[1] = static_cast<std::uint8_t>(c.base >> 8);
  address[2] = static_cast<std::uint8_t>(c.base >> 16);
  if (c.codeArea) header.CodeSizeLow = 1;
  std::memcpy(flash.data(), &header, sizeof header);
  auto camera = plugFlash(flash);

  HXM4_FW_INFO info{};
  // A marker: a version of 0x7777 afterwards shows that the block was not written.
  std::memset(&info.UserSpaceData, 0x77, sizeof info.UserSpaceData);
  EXPECT_FALSE(sflash_readFirmwareInfo(&info));
  // A single read transfer means the refusal came before the sector was asked for, though the
  // header and the derived addresses are already in the record.
  EXPECT_EQ(readTransfers(camera->requests()), 1u);
  EXPECT_EQ(std::memcmp(&info.BootConfig, &header, sizeof header), 0);
  EXPECT_EQ(info.UserSpaceAddr, c.base + 0x2000);
  EXPECT_EQ(info.UserSpaceData.FirmwareVersion, 0x7777);  // left as it was

  std::uint32_t version = 0xCAFE;
  EXPECT_FALSE(sflash_getFirmwareVersion(&version));
  EXPECT_EQ(version, 0xCAFEu);
}

// In the 64 KiB flash the last address is 0xFFFF. Base 0xE000 puts the user-space block at 0x10000
// and 0xF000 at 0x11000, both past the end; 0x0F00 gives 0x2F00, which leaves only 256 bytes of
// its 4096-byte sector.
INSTANTIATE_TEST_SUITE_P(Headers, SflashHeaderRefused,
                         ::testing::Values(RefusedCase{"BootAtE000", 0xE000, false},
                                           RefusedCase{"CodeAtF000", 0xF000, true},
                                           // The user-space block would start 3840 bytes into its sector.
                                           RefusedCase{"BlocksPastTheSector", 0x0F00, false}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(SflashHeaderTest, QueriesWidenTheRecordsFields) {
  SyntheticImageSpec params;
  // The two bytes differ, so a swapped order would show as 0x0201.
  params.firmwareVersion = 0x0102;
  params.vid = 0x0ABC;
  params.pid = 0x0DEF;
  plugImage(makeSyntheticImage(params));
  std::uint32_t version = 0;
  ASSERT_TRUE(sflash_getFirmwareVersion(&version));
  EXPECT_EQ(version, 0x00000102u);
  std::uint32_t vid = 0;
  std::uint32_t pid = 0;
  ASSERT_TRUE(sflash_getVidPid(&vid, &pid));
  EXPECT_EQ(vid, 0x0ABCu);
  EXPECT_EQ(pid, 0x0DEFu);
}

TEST_F(SflashHeaderTest, UnreadableSectorGivesZerosNotStaleBytes) {
  // Every request after the header read fails: the sector's work buffer stays zero.
  SyntheticImageSpec params;
  params.firmwareVersion = 0x0102;
  // Each SPI transfer takes two requests, a command report and a data report. The header read is
  // two transfers, the address out and 16 bytes in, which makes the 4 requests let through.
  plugImage(makeSyntheticImage(params), ",unplug-after=4");
  HXM4_FW_INFO info{};
  std::memset(&info.UserSpaceData, 0x77, sizeof info.UserSpaceData);
  EXPECT_TRUE(sflash_readFirmwareInfo(&info));
  EXPECT_EQ(info.UserSpaceData.FirmwareVersion, 0);
  EXPECT_EQ(info.SectorAddr, 0x2000u);
}

}  // namespace
}  // namespace camfw::test
