// The serial-flash image header: derivation of the addresses, the refusals, the block copies
// and the string decoding. Images are exact-size heap buffers, so a read past the end shows
// up under AddressSanitizer.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <ostream>
#include <vector>

#include "package/FirmwareInfo.h"
#include "package/SyntheticImage.h"

namespace {

using camfw::fwinfo::Refusal;

// One row of the table: the header fields and the image size go in, and the rest is the expected
// outcome. Rows are filled by position, so a field added or moved here has to be changed in all of
// them.
struct HeaderCase {
  const char* name;
  std::uint32_t bootAddress;
  std::uint32_t codeAddress;
  std::uint32_t codeSize;
  std::size_t imageSize;  // bytes after the prefix
  Refusal expected;
  // 2 when the code size is not zero, else 1; it stays 0 when there is no whole header to read.
  std::int32_t chipType;
  std::uint32_t userFreeSpaceAddr;
  std::uint32_t userSpaceAddr;
  // Tells two refusals apart: a base that is too high stops before the sector is set, while a
  // block past the sector's end or a short image leaves it filled in.
  std::uint32_t sectorAddr;              // 0 when refused before it is set
  std::uint32_t defaultUvcPropertyAddr;  // 0 when refused
};

void PrintTo(const HeaderCase& c, std::ostream* os) { *os << c.name; }

// Writes three bytes, lowest first, and drops the top byte of v: 0xE000 becomes 00 E0 00.
void put24(std::vector<std::uint8_t>& image, std::size_t at, std::uint32_t v) {
  image[at] = static_cast<std::uint8_t>(v);
  image[at + 1] = static_cast<std::uint8_t>(v >> 8);
  image[at + 2] = static_cast<std::uint8_t>(v >> 16);
}

// A flash image whose every byte differs from its neighbours, with the given header.
std::vector<std::uint8_t> flashImage(const HeaderCase& c) {
  std::vector<std::uint8_t> image(c.imageSize);
  // The division matters: i * 7 alone repeats every 256 bytes, so a block copied from 256 bytes
  // too far would look right. Adding i / 251 shifts the pattern along the image.
  for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>((i * 7 + i / 251) & 0xFF);
  // Below 16 bytes there is no room for a header, and the pattern is left as it is. The remaining
  // header bytes have distinct values, so a field read from the wrong place is noticed.
  if (image.size() >= 16) {
    image[0] = 0xA1;
    image[1] = 0xB2;
    put24(image, 2, c.bootAddress);
    image[5] = 0x11;
    image[6] = 0x22;
    image[7] = 0x33;
    image[8] = 0x44;
    image[9] = 0x55;
    put24(image, 10, c.codeAddress);
    put24(image, 13, c.codeSize);
  }
  return image;
}

constexpr std::size_t k64K = 0x10000;

// The base is the code address if the code size is not zero, else the boot address. User space
// starts at base + 0x2000, and its sector is that address rounded down to 0x1000. For base 3800
// this gives 0x2000 + 3800 in sector 0x2000; offset 3801 is the first one refused. Base 0xD000
// ends its sector exactly at 0x10000, while 0xE000 would begin there. With base 0 the image needs
// 0x2000 + 0x1000 = 0x3000 bytes.
const HeaderCase kHeaderCases[] = {
    {"BootBaseZero", 0, 0, 0, k64K, Refusal::None, 1, 0x1000, 0x2000, 0x2000, 256},
    {"CodeAreaAt0x4000", 0, 0x4000, 0x100, k64K, Refusal::None, 2, 0x5000, 0x6000, 0x6000, 256},
    {"CodeSizeWinsOverBootAddress", 0x1000, 0x3000, 1, k64K, Refusal::None, 2, 0x4000, 0x5000, 0x5000, 256},
    {"ZeroCodeSizeIgnoresCodeAddress", 0x1000, 0x3000, 0, k64K, Refusal::None, 1, 0x2000, 0x3000, 0x3000, 256},
    {"BaseOffSectorWithinLimit", 3800, 0, 0, 0x3000, Refusal::None, 1, 0x1000 + 3800, 0x2000 + 3800, 0x2000,
     3800 + 256},
    {"HighestBaseThatFits", 0xD000, 0, 0, k64K, Refusal::None, 1, 0xE000, 0xF000, 0xF000, 256},
    {"BaseE000Refused", 0xE000, 0, 0, k64K, Refusal::BaseTooHigh, 1, 0xF000, 0x10000, 0, 0},
    {"Base10000Refused", 0x10000, 0, 0, k64K, Refusal::BaseTooHigh, 1, 0x11000, 0x12000, 0, 0},
    {"CodeBaseE000Refused", 0, 0xE000, 4, k64K, Refusal::BaseTooHigh, 2, 0xF000, 0x10000, 0, 0},
    {"Largest24BitBaseRefused", 0xFFFFFF, 0, 0, k64K, Refusal::BaseTooHigh, 1, 0x1000FFF, 0x1001FFF, 0, 0},
    {"OffsetAbove3800Refused", 3801, 0, 0, k64K, Refusal::BlockPastSector, 1, 0x1000 + 3801, 0x2000 + 3801, 0x2000, 0},
    {"OffsetAtSectorEndRefused", 0xDFFF, 0, 0, k64K, Refusal::BlockPastSector, 1, 0xEFFF, 0xFFFF, 0xF000, 0},
    {"ImageOneByteShortOfSector", 0, 0, 0, 0x2FFF, Refusal::ImageTooShort, 1, 0x1000, 0x2000, 0x2000, 0},
    {"ImageExactlyHoldsSector", 0, 0, 0, 0x3000, Refusal::None, 1, 0x1000, 0x2000, 0x2000, 256},
    {"LastSectorOneByteShort", 0xD000, 0, 0, k64K - 1, Refusal::ImageTooShort, 1, 0xE000, 0xF000, 0xF000, 0},
    {"HeaderOnly", 0, 0, 0, 16, Refusal::ImageTooShort, 1, 0x1000, 0x2000, 0x2000, 0},
    {"HeaderCutShort", 0, 0, 0, 15, Refusal::HeaderMissing, 0, 0, 0, 0, 0},
    {"EmptyImage", 0, 0, 0, 0, Refusal::HeaderMissing, 0, 0, 0, 0, 0},
};

class HeaderTest : public testing::TestWithParam<HeaderCase> {};

bool allZero(const void* p, std::size_t n) {
  const auto* b = static_cast<const std::uint8_t*>(p);
  for (std::size_t i = 0; i < n; ++i) {
    if (b[i] != 0) return false;
  }
  return true;
}

TEST_P(HeaderTest, DerivesAddressesAndCopiesBlocksOrRefuses) {
  const HeaderCase& c = GetParam();
  const std::vector<std::uint8_t> image = flashImage(c);
  // Has to start zeroed: the checks for fields and blocks left untouched, and the comparison of
  // whole records, depend on it.
  HXM4_FW_INFO info{};
  EXPECT_EQ(camfw::fwinfo::readImageFirmwareInfo(info, image), c.expected);

  // The second entry point returns a bool instead of a reason, but has to leave the identical
  // record, after a refusal as well.
  HXM4_FW_INFO viaBool{};
  EXPECT_EQ(binfile_readFirmwareInfo(&viaBool, image), c.expected == Refusal::None);
  EXPECT_EQ(std::memcmp(&info, &viaBool, sizeof info), 0);

  EXPECT_EQ(info.ChipType, c.chipType);
  EXPECT_EQ(info.UserFreeSpaceAddr, c.userFreeSpaceAddr);
  EXPECT_EQ(info.UserSpaceAddr, c.userSpaceAddr);
  EXPECT_EQ(info.SectorAddr, c.sectorAddr);
  EXPECT_EQ(info.DefaultUVCPropertyAddr, c.defaultUvcPropertyAddr);
  // The header is kept even when the image is refused, as long as all 16 bytes were there.
  if (image.size() >= 16) {
    EXPECT_EQ(std::memcmp(&info.BootConfig, image.data(), 16), 0);
  }

  if (c.expected == Refusal::None) {
    // Compared at the user space address and not at the start of the sector; the two differ in the
    // case with base 3800.
    EXPECT_EQ(std::memcmp(&info.UserSpaceData, image.data() + c.userSpaceAddr, sizeof info.UserSpaceData), 0);
    EXPECT_EQ(
        std::memcmp(&info.DefaultUVCProperty, image.data() + c.userSpaceAddr + 256, sizeof info.DefaultUVCProperty), 0);
  } else {
    // A refusal leaves the blocks untouched: nothing of them may look like a version.
    EXPECT_TRUE(allZero(&info.UserSpaceData, sizeof info.UserSpaceData));
    EXPECT_TRUE(allZero(&info.DefaultUVCProperty, sizeof info.DefaultUVCProperty));
  }
  EXPECT_EQ(camfw::fwinfo::describeRefusal(c.expected, info, image.size()).empty(), c.expected == Refusal::None);
}

// The flash-header read of a camera runs the same two steps on its own reads; a camera
// holding an image must yield the image's record, and refuse the same headers.
TEST_P(HeaderTest, SharedStepsGiveTheSameRecordAsTheImage) {
  const HeaderCase& c = GetParam();
  // A short image grows to 16 bytes padded with zeros, which turns a missing header into another
  // outcome. The refusal is therefore read again below instead of being taken from the table.
  std::vector<std::uint8_t> image = flashImage(c);
  image.resize(std::max<std::size_t>(image.size(), 16));  // a flash always has its 16 header bytes
  HXM4_FW_INFO fromImage{};
  const Refusal refusal = camfw::fwinfo::readImageFirmwareInfo(fromImage, image);

  HXM4_FW_INFO fromFlash{};
  std::memcpy(&fromFlash.BootConfig, image.data(), 16);
  const bool derived = camfw::fwinfo::deriveAddresses(fromFlash);
  // This step sees the header alone, so an image that is too short still derives its addresses.
  EXPECT_EQ(derived, refusal != Refusal::BaseTooHigh && refusal != Refusal::BlockPastSector);
  // The second condition keeps the copy within the image: when it is too short, the sector reaches
  // past the end of the buffer.
  if (derived && refusal == Refusal::None) {
    std::array<std::uint8_t, camfw::fwinfo::kSectorSize> sector;
    std::memcpy(sector.data(), image.data() + fromFlash.SectorAddr, sector.size());
    camfw::fwinfo::copyBlocksFromSector(fromFlash, sector);
  }
  EXPECT_EQ(std::memcmp(&fromImage, &fromFlash, sizeof fromImage), 0);
}

INSTANTIATE_TEST_SUITE_P(Headers, HeaderTest, testing::ValuesIn(kHeaderCases),
                         [](const testing::TestParamInfo<HeaderCase>& i) { return std::string(i.param.name); });

TEST(FirmwareInfo, NullRecordIsRefused) {
  // An all-zero image of 0x3000 bytes is accepted with base 0, so the null record is the only
  // reason to refuse.
  const std::vector<std::uint8_t> image(0x3000);
  EXPECT_FALSE(binfile_readFirmwareInfo(nullptr, image));
}

TEST(FirmwareInfo, VersionBytesAreLittleEndian) {
  std::vector<std::uint8_t> image(0x3000);
  // The version lies 4 bytes into the user space, which starts at 0x2000 for base 0. The bytes 21
  // 17 read as 0x1721.
  image[0x2004] = 0x21;
  image[0x2005] = 0x17;
  HXM4_FW_INFO info{};
  ASSERT_TRUE(binfile_readFirmwareInfo(&info, image));
  EXPECT_EQ(info.UserSpaceData.FirmwareVersion, 0x1721);
}

TEST(FirmwareInfo, PrefixDoesNotChangeTheRecord) {
  camfw::SyntheticImageSpec params;
  params.prefix = 0x00000000;
  const std::vector<std::uint8_t> a = camfw::makeSyntheticImage(params);
  params.prefix = 0xDEADBEEF;
  const std::vector<std::uint8_t> b = camfw::makeSyntheticImage(params);
  // Makes sure the two prefixes really reached the images; otherwise the equal records below would
  // mean nothing.
  ASSERT_NE(a, b);
  HXM4_FW_INFO ra{};
  HXM4_FW_INFO rb{};
  // The reader expects an image without its 4-byte prefix, so the caller cuts it off.
  ASSERT_TRUE(binfile_readFirmwareInfo(&ra, std::span(a).subspan(4)));
  ASSERT_TRUE(binfile_readFirmwareInfo(&rb, std::span(b).subspan(4)));
  EXPECT_EQ(std::memcmp(&ra, &rb, sizeof ra), 0);
}

struct StringCase {
  const char* name;
  std::uint8_t stringLen;
  std::u16string expected;
};

void PrintTo(const StringCase& c, std::ostream* os) { *os << c.name; }

// Fills all 60 bytes of text whatever length is asked for, so len alone decides how much is
// decoded, even where it exceeds the field.
USB_STRING_t fieldWithText(std::uint8_t len) {
  USB_STRING_t f{};
  f.StringLen = len;
  f.StringType = 3;
  const char16_t text[] = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcd";  // 30 units fill the 60 bytes
  for (std::size_t i = 0; i < 30; ++i) {
    f.StringData[2 * i] = static_cast<std::uint8_t>(text[i] & 0xFF);
    f.StringData[2 * i + 1] = static_cast<std::uint8_t>(text[i] >> 8);
  }
  return f;
}

const std::u16string kFull = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcd";

// The length counts bytes, two to a unit: 5 gives 2 units and drops the odd byte. Beyond the 60
// bytes of text zeros are delivered, so 64 gives 30 letters and 2 NULs. From 128 on the result
// stays at 64 units, 30 letters and 34 NULs.
const StringCase kStringCases[] = {
    {"Empty", 0, u""},
    {"OneUnit", 2, u"A"},
    {"OddCountDropsLastByte", 5, u"AB"},
    {"WholeField", 60, kFull},
    {"PastFieldReadsZeros", 64, kFull + std::u16string(2, u'\0')},
    {"CappedAt128", 128, kFull + std::u16string(34, u'\0')},
    {"AboveCapStaysAt128", 255, kFull + std::u16string(34, u'\0')},
};

class UsbStringTest : public testing::TestWithParam<StringCase> {};

TEST_P(UsbStringTest, DecodesStringLenBytesOfUtf16) {
  const StringCase& c = GetParam();
  EXPECT_EQ(camfw::fwinfo::decodeUsbString(fieldWithText(c.stringLen)), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Strings, UsbStringTest, testing::ValuesIn(kStringCases),
                         [](const testing::TestParamInfo<StringCase>& i) { return std::string(i.param.name); });

TEST(FirmwareInfo, DecodeKeepsEmbeddedNulAndNonAscii) {
  USB_STRING_t f{};
  // U+1F637 is the surrogate pair D83D DE37, stored low byte first as 3D D8 37 DE.
  const std::uint8_t bytes[] = {'A', 0, 0, 0, 0xE9, 0x00, 0x3D, 0xD8, 0x37, 0xDE};  // A, NUL, é, U+1F637
  std::memcpy(f.StringData, bytes, sizeof bytes);
  f.StringLen = sizeof bytes;
  // The length of 5 is given because the NUL would otherwise end the expected string after the A.
  EXPECT_EQ(camfw::fwinfo::decodeUsbString(f), std::u16string(u"A\0\u00E9\U0001F637", 5));
}

}  // namespace
