#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <ostream>

#include "../sflash/SimFixture.h"
#include "device/kvHardwareLib.h"
#include "sim/EepromModel.h"

namespace camfw::test {
namespace {

constexpr std::size_t kBlock = 0x64;  // the identity block's EEPROM address

class EepromTest : public SimTest {
 protected:
  EepromTest() : eeprom_(64 * 1024) {
    for (std::size_t i = 0; i < eeprom_.size(); ++i) eeprom_[i] = static_cast<std::uint8_t>(i * 13 + 5);
  }
  // Connects a camera whose EEPROM is eeprom_. The connection's chip-id query is the camera's
  // request 1, so a fault at request N + 1 hits the Nth request of the test.
  std::shared_ptr<sim::SimCamera> connect(const std::string& extra = "") {
    auto path = writeFile("eeprom.bin", eeprom_);
    auto camera = plug("eeprom,vid=0x1234,pid=0x5679,eeprom=" + path.string() + extra);
    EXPECT_TRUE(hw_.initDevice(0x1234, 0x5679, 0xFFFF));
    camera->clearRequests();
    return camera;
  }
  // A USB string descriptor for `text` at block offset `offset`, located by the pair at `pair`.
  void putDescriptor(std::size_t pair, std::uint8_t offset, const std::u16string& text) {
    const auto length = static_cast<std::uint8_t>(2 + 2 * text.size());
    eeprom_[kBlock + pair] = offset;
    eeprom_[kBlock + pair + 1] = length;
    eeprom_[kBlock + offset] = length;
    eeprom_[kBlock + offset + 1] = 0x03;
    for (std::size_t i = 0; i < text.size(); ++i) {
      eeprom_[kBlock + offset + 2 + 2 * i] = static_cast<std::uint8_t>(text[i]);
      eeprom_[kBlock + offset + 3 + 2 * i] = static_cast<std::uint8_t>(text[i] >> 8);
    }
  }
  std::vector<std::uint8_t> eeprom_;
  kvHardwareLib hw_;
};

struct WriteCase {
  const char* name;
  friend std::ostream& operator<<(std::ostream& os, const WriteCase& c) { return os << c.name; }
  std::uint32_t address;
  std::uint32_t count;
  std::vector<std::vector<std::uint8_t>> addressBytes;  // the leading two bytes of each request
  std::vector<std::size_t> sizes;                       // bytes on the bus per request
};

class EepromWrite : public EepromTest, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(EepromWrite, GoesOutIn32BytePiecesAfterTheAddress) {
  const WriteCase& c = GetParam();
  auto camera = connect();
  std::vector<std::uint8_t> data(c.count);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(0xC0 + i);
  EXPECT_EQ(hw_.fEEPROMWrite(c.address, c.count, data.data()), 0u);

  const auto r = camera->requests();
  ASSERT_EQ(r.size(), c.sizes.size());
  std::vector<std::uint8_t> sent;
  for (std::size_t i = 0; i < r.size(); ++i) {
    SCOPED_TRACE("request " + std::to_string(i));
    EXPECT_EQ(r[i].bmRequestType, 0x40);
    EXPECT_EQ(r[i].bRequest, 0x02);  // no stop flag: each piece is a whole EEPROM write
    ASSERT_EQ(r[i].data.size(), c.sizes[i]);
    EXPECT_EQ(std::vector<std::uint8_t>(r[i].data.begin(), r[i].data.begin() + 2), c.addressBytes[i]);
    sent.insert(sent.end(), r[i].data.begin() + 2, r[i].data.end());
  }
  EXPECT_EQ(sent, data);

  std::vector<std::uint8_t> back(c.count);
  EXPECT_EQ(hw_.fEEPROMRead(c.address, c.count, back.data()), 0u);
  EXPECT_EQ(back, data);
}

INSTANTIATE_TEST_SUITE_P(
    Counts, EepromWrite,
    ::testing::Values(WriteCase{"ThirtyThreeAt100", 0x100, 33, {{0x01, 0x00}, {0x01, 0x20}}, {34, 3}},
                      WriteCase{"SixtyFourAt0", 0, 64, {{0x00, 0x00}, {0x00, 0x20}, {0x00, 0x40}}, {34, 34, 2}},
                      WriteCase{"AddressCutTo16Bits", 0x12345, 4, {{0x23, 0x45}}, {6}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(EepromTest, ReadSendsTheAddressWithoutStopThenReads) {
  auto camera = connect();
  std::uint8_t bytes[8] = {};
  ASSERT_EQ(hw_.fEEPROMRead(0x12345, 8, bytes), 0u);
  EXPECT_EQ(std::vector<std::uint8_t>(bytes, bytes + 8),
            std::vector<std::uint8_t>(eeprom_.begin() + 0x2345, eeprom_.begin() + 0x2345 + 8));
  const auto r = camera->requests();
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].bmRequestType, 0x40);
  EXPECT_EQ(r[0].bRequest, 0x03);
  EXPECT_EQ(r[0].data, (std::vector<std::uint8_t>{0x23, 0x45}));
  EXPECT_EQ(r[1].bmRequestType, 0xC0);
  EXPECT_EQ(r[1].bRequest, 0x02);
  EXPECT_EQ(r[1].wLength, 8);
}

TEST_F(EepromTest, ReadWhoseAddressPhaseFailsLeavesTheBuffer) {
  auto camera = connect(",fail=2");
  std::uint8_t bytes[4] = {9, 9, 9, 9};
  EXPECT_NE(hw_.fEEPROMRead(0x10, 4, bytes), 0u);
  EXPECT_EQ(std::vector<std::uint8_t>(bytes, bytes + 4), std::vector<std::uint8_t>(4, 9));
  EXPECT_EQ(camera->requests().size(), 1u);
}

TEST_F(EepromTest, LongReadReportsAFailedPiece) {
  // The second piece's address phase (third request) fails; the last piece succeeds.
  auto camera = connect(",fail=4");
  std::vector<std::uint8_t> bytes(80, 0);
  EXPECT_NE(hw_.fEEPROMRead(0, 80, bytes.data()), 0u);
}

TEST_F(EepromTest, VersionIsTheBigEndianWordAt60) {
  eeprom_[0x60] = 0x00;
  eeprom_[0x61] = 0x01;
  eeprom_[0x62] = 0x02;
  eeprom_[0x63] = 0x03;
  auto camera = connect();
  EXPECT_EQ(hw_.GetFirmwareVersion(), 0x00010203u);
  const auto r = camera->requests();
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].data, (std::vector<std::uint8_t>{0x00, 0x60}));
  EXPECT_EQ(r[0].bRequest, 0x03);
  EXPECT_EQ(r[1].wLength, 4);
}

TEST_F(EepromTest, VersionThatCannotBeReadIsZero) {
  for (const char* fault : {",fail=2", ",fail=3"}) {
    SCOPED_TRACE(fault);
    auto camera = connect(fault);
    EXPECT_EQ(hw_.GetFirmwareVersion(), 0u);
    hw_.custom_dealloc();
    host_->unplug(camera);
  }
}

TEST_F(EepromTest, IdentityBlockIsReadOnceIn32BytePiecesEachReadTwice) {
  auto camera = connect();
  const std::uint8_t* first = hw_.GetEeprom256Bytes();
  const auto r = camera->requests();
  ASSERT_EQ(r.size(), 32u);
  for (std::size_t i = 0; i < 16; ++i) {
    const auto address = static_cast<std::uint16_t>(0x64 + 32 * (i / 2));
    EXPECT_EQ(r[2 * i].data,
              (std::vector<std::uint8_t>{static_cast<std::uint8_t>(address >> 8), static_cast<std::uint8_t>(address)}));
    EXPECT_EQ(r[2 * i + 1].wLength, 32);
  }
  EXPECT_EQ(std::vector<std::uint8_t>(first, first + 256),
            std::vector<std::uint8_t>(eeprom_.begin() + kBlock, eeprom_.begin() + kBlock + 256));

  EXPECT_EQ(hw_.GetEeprom256Bytes(), first);
  EXPECT_EQ(camera->requests().size(), 32u);

  // A teardown forgets it; the next camera's block is read afresh.
  hw_.custom_dealloc();
  ASSERT_TRUE(hw_.initDevice(0x1234, 0x5679, 0xFFFF));
  hw_.GetEeprom256Bytes();
  EXPECT_EQ(camera->requests().size(), 32u + 1u + 32u);  // the reconnection's chip-id query between
}

// A lost data phase leaves the address phase's transfer open on the bridge. The next access must
// still reach its own address: a read must not come back shifted, a write must not land at the
// address of the lost read.
TEST_F(EepromTest, AccessAfterALostDataPhaseReachesItsOwnAddress) {
  struct Case {
    const char* name;
    bool write;
  };
  for (const Case& c : {Case{"Read", false}, Case{"Write", true}}) {
    SCOPED_TRACE(c.name);
    auto camera = connect(",fail=3");  // the data phase of the first read
    std::uint8_t lost[4] = {};
    EXPECT_NE(hw_.fEEPROMRead(0x60, 4, lost), 0u);

    const std::vector<std::uint8_t> data = {0xDE, 0xAD, 0xBE, 0xEF};
    if (c.write) {
      ASSERT_EQ(hw_.fEEPROMWrite(0x200, 4, data.data()), 0u);
      const std::vector<std::uint8_t> memory = camera->eeprom()->memory();
      EXPECT_EQ(std::vector<std::uint8_t>(memory.begin() + 0x200, memory.begin() + 0x204), data);
      EXPECT_TRUE(std::equal(memory.begin() + 0x40, memory.begin() + 0x100, eeprom_.begin() + 0x40))
          << "nothing stored at the lost read's address";
    } else {
      std::uint8_t bytes[8] = {};
      ASSERT_EQ(hw_.fEEPROMRead(0x64, 8, bytes), 0u);
      EXPECT_EQ(std::vector<std::uint8_t>(bytes, bytes + 8),
                std::vector<std::uint8_t>(eeprom_.begin() + 0x64, eeprom_.begin() + 0x6C));
    }
    hw_.custom_dealloc();
    host_->unplug(camera);
  }
}

// One lost request anywhere in the identity block's reading: the block is still the camera's own,
// byte for byte, and is kept.
TEST_F(EepromTest, IdentityBlockSurvivesOneLostRequestAnywhere) {
  putDescriptor(12, 0x20, u"Desk Camera");
  for (int lost = 1; lost <= 32; ++lost) {
    SCOPED_TRACE("lost request " + std::to_string(lost));
    auto camera = connect(",fail=" + std::to_string(lost + 1));
    std::vector<std::uint8_t> block(256, 0);
    EXPECT_TRUE(hw_.CopyEeprom256Bytes(block.data()));
    EXPECT_EQ(block, std::vector<std::uint8_t>(eeprom_.begin() + kBlock, eeprom_.begin() + kBlock + 256));
    EXPECT_EQ(hw_.GetProductString(), u"Desk Camera");
    hw_.custom_dealloc();
    host_->unplug(camera);
  }
}

// Bytes read back with flipped bits: a block is kept only when it is the camera's own; otherwise
// it is refused, handed out all zero (no garbled text), and read again on the next call.
TEST_F(EepromTest, IdentityBlockWithFlippedBitsIsTheCamerasOwnOrRefused) {
  putDescriptor(12, 0x20, u"Desk Camera");
  const std::vector<std::uint8_t> own(eeprom_.begin() + kBlock, eeprom_.begin() + kBlock + 256);
  int kept = 0;
  int refused = 0;
  for (int seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    auto camera = connect(",flip-read=0.01,seed=" + std::to_string(seed));
    std::vector<std::uint8_t> block(256, 0xEE);
    if (hw_.CopyEeprom256Bytes(block.data())) {
      ++kept;
      EXPECT_EQ(block, own);
    } else {
      ++refused;
      EXPECT_EQ(block, std::vector<std::uint8_t>(256, 0));
      const std::size_t before = camera->requests().size();
      hw_.GetEeprom256Bytes();
      EXPECT_GT(camera->requests().size(), before) << "a refused block is read again";
    }
    hw_.custom_dealloc();
    host_->unplug(camera);
  }
  EXPECT_GT(kept, 0);
  EXPECT_GT(refused, 0);
  // Every byte flipped: no two reads agree, and no text is made of what came back.
  auto camera = connect(",flip-read=1");
  EXPECT_EQ(hw_.GetProductString(), u"");
  EXPECT_EQ(hw_.GetManufacturerString(), u"");
  std::printf("identity block under flip-read=0.01: %d kept, %d refused of 40\n", kept, refused);
}

TEST_F(EepromTest, TextsComeFromTheirDescriptors) {
  putDescriptor(12, 0x20, u"Desk Audio Camera");
  putDescriptor(14, 0x60, u"SN-42");
  putDescriptor(16, 0x80, u"Example Vendor");
  connect();
  EXPECT_EQ(hw_.GetProductString(), u"Desk  Camera");
  EXPECT_EQ(hw_.GetSerialNumberString(), u"SN-42");
  EXPECT_EQ(hw_.GetManufacturerString(), u"Example Vendor");
}

TEST_F(EepromTest, DescriptorAtOffsetZeroIsAnEmptyText) {
  putDescriptor(12, 0x20, u"Camera");
  eeprom_[kBlock + 12] = 0;
  connect();
  EXPECT_EQ(hw_.GetProductString(), u"");
}

TEST_F(EepromTest, UnreadableCameraHasEmptyTexts) {
  putDescriptor(12, 0x20, u"Camera");
  connect(",unplug-after=1");  // gone after the chip-id query
  EXPECT_EQ(hw_.GetProductString(), u"");
  EXPECT_EQ(hw_.GetManufacturerString(), u"");
}

struct MalformedCase {
  const char* name;
  friend std::ostream& operator<<(std::ostream& os, const MalformedCase& c) { return os << c.name; }
  std::uint8_t offset;
  std::uint8_t length;
  std::size_t maxUnits;  // what the clamped length can hold at most
};

class EepromMalformedDescriptor : public EepromTest, public ::testing::WithParamInterface<MalformedCase> {};

// A broken or hostile camera: whatever the pair says, nothing outside the 256-byte block or the
// 128-byte decode buffer is read (AddressSanitizer watches).
TEST_P(EepromMalformedDescriptor, IsClampedToTheBlockAndTheBuffer) {
  const MalformedCase& c = GetParam();
  for (std::size_t i = 0; i < 256; ++i) eeprom_[kBlock + i] = 'x';
  eeprom_[kBlock + 12] = c.offset;
  eeprom_[kBlock + 13] = c.length;
  connect();
  const std::u16string text = hw_.GetProductString();
  EXPECT_LE(text.size(), c.maxUnits);
}

INSTANTIATE_TEST_SUITE_P(Pairs, EepromMalformedDescriptor,
                         ::testing::Values(MalformedCase{"LongestLength", 0x10, 255, 63},
                                           MalformedCase{"PastTheBlockEnd", 250, 40, 3},
                                           MalformedCase{"LastByte", 255, 255, 0},
                                           MalformedCase{"OddLength", 0x20, 7, 3},
                                           MalformedCase{"JustTooLong", 0x10, 127, 63}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace camfw::test
