// Synthetic images must parse the way the camera side reads them, and their filler must
// never look like erased flash or like a parsable header.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <span>

#include "package/FirmwareInfo.h"
#include "package/SyntheticImage.h"

namespace {

// Widens byte by byte, so it is right for ASCII only: a two-byte UTF-8 character would become two
// wrong units instead of one.
std::u16string u16(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// In these cases chipType follows codeArea: 1 without a code area, 2 with one.
struct FlashCase {
  const char* name;
  std::uint32_t base;
  bool codeArea;
  std::int32_t chipType;
};

void PrintTo(const FlashCase& c, std::ostream* os) { *os << c.name; }

const FlashCase kFlashCases[] = {
    {"BootBaseZero", 0, false, 1},
    {"BootBase0x1000", 0x1000, false, 1},
    {"CodeArea0x4000", 0x4000, true, 2},
    {"CodeAreaHighest", 0xD000, true, 2},
};

class SyntheticFlashTest : public testing::TestWithParam<FlashCase> {};

// Builds an image from known values, parses it again and compares field by field, for each base
// address in turn.
TEST_P(SyntheticFlashTest, ParsesBackToItsSpec) {
  camfw::SyntheticImageSpec params;
  params.base = GetParam().base;
  params.codeArea = GetParam().codeArea;
  params.firmwareVersion = 0x0120;
  params.vid = 0x0BDA;
  params.pid = 0x5801;
  params.vendor = "Vendor";
  params.product = "Sample Camera QT40615";
  params.serial = "SN-42";
  const std::vector<std::uint8_t> file = camfw::makeSyntheticImage(params);
  // Four bytes come before the flash contents. The parser is given only what follows them, hence
  // subspan(4), and the size is asserted first so that this step stays inside the file.
  ASSERT_EQ(file.size(), 4 + params.flashLength);

  HXM4_FW_INFO info{};
  ASSERT_TRUE(binfile_readFirmwareInfo(&info, std::span(file).subspan(4)));
  EXPECT_EQ(info.ChipType, GetParam().chipType);
  // The address moves with the base: 0x4000 gives 0x6000, and the highest case, 0xD000, gives
  // 0xF000.
  EXPECT_EQ(info.UserSpaceAddr, params.base + 0x2000);
  EXPECT_EQ(info.UserSpaceData.FirmwareVersion, 0x0120);
  EXPECT_EQ(info.UserSpaceData.VID, 0x0BDA);
  EXPECT_EQ(info.UserSpaceData.PID, 0x5801);
  EXPECT_EQ(camfw::fwinfo::decodeUsbString(info.UserSpaceData.VendorString), u16("Vendor"));
  EXPECT_EQ(camfw::fwinfo::decodeUsbString(info.UserSpaceData.ProductString), u16("Sample Camera QT40615"));
  EXPECT_EQ(camfw::fwinfo::decodeUsbString(info.UserSpaceData.SerialNumber), u16("SN-42"));
  // info starts zeroed, so a nonzero signature shows that the parser filled in this block too.
  EXPECT_NE(info.DefaultUVCProperty.Signature, 0u);
}

INSTANTIATE_TEST_SUITE_P(Bases, SyntheticFlashTest, testing::ValuesIn(kFlashCases),
                         [](const testing::TestParamInfo<FlashCase>& i) { return std::string(i.param.name); });

// Erased flash reads as 0xFF, so a single such byte anywhere in the file, the four leading bytes
// included, fails the test.
TEST(SyntheticImage, NoByteLooksErased) {
  const std::vector<std::uint8_t> file = camfw::makeSyntheticImage({});
  EXPECT_EQ(std::count(file.begin(), file.end(), 0xFF), 0);
}

// Forty letters would need 80 bytes in UTF-16 and are cut to 60. In the serial, 29 letters take 58
// bytes and the surrogate pair would end at 62, so the whole pair is dropped and not just its
// second half.
TEST(SyntheticImage, LongTextsAreCutToTheFieldOnAWholeCharacter) {
  camfw::SyntheticImageSpec params;
  params.product = std::string(40, 'x');
  // Two UTF-8 bytes must come back as the single unit U+00E9, which shows that the text is decoded
  // and not widened byte by byte.
  params.vendor = "\xC3\xA9";                                 // one BMP character
  params.serial = std::string(29, 'a') + "\xF0\x9F\x98\xB7";  // a surrogate pair would straddle byte 60
  const std::vector<std::uint8_t> file = camfw::makeSyntheticImage(params);
  HXM4_FW_INFO info{};
  ASSERT_TRUE(binfile_readFirmwareInfo(&info, std::span(file).subspan(4)));
  EXPECT_EQ(info.UserSpaceData.ProductString.StringLen, 60);
  EXPECT_EQ(camfw::fwinfo::decodeUsbString(info.UserSpaceData.VendorString), u"\u00E9");
  EXPECT_EQ(camfw::fwinfo::decodeUsbString(info.UserSpaceData.SerialNumber), u16(std::string(29, 'a')));
}

// The generator still writes the requested length, 0x100 plus the four leading bytes, even though
// the blocks do not fit. Refusing such an image is left to the parser.
TEST(SyntheticImage, ImageTooShortForItsBlocksIsWrittenAndRefused) {
  camfw::SyntheticImageSpec params;
  params.base = 0xE000;
  params.flashLength = 0x100;
  const std::vector<std::uint8_t> file = camfw::makeSyntheticImage(params);
  EXPECT_EQ(file.size(), 0x104u);
  HXM4_FW_INFO info{};
  EXPECT_FALSE(binfile_readFirmwareInfo(&info, std::span(file).subspan(4)));
}

// What the camera side reads from an EEPROM identity block: (offset, length) at the given
// block bytes, a USB string descriptor there.
std::u16string eepromText(const std::vector<std::uint8_t>& image, std::size_t pairAt) {
  // The block starts at 0x64, straight after the four version bytes, and the offsets stored in it
  // count from there.
  const std::uint8_t* block = image.data() + 0x64;
  const std::size_t offset = block[pairAt];
  const std::size_t length = block[pairAt + 1];
  // Offset zero stands for an absent text, so no descriptor is looked up.
  if (offset == 0) return {};
  EXPECT_LE(offset + length, 256u);
  // The length counts the two header bytes as well: 126 leaves 124 bytes of text, which is 62
  // UTF-16 units.
  EXPECT_LE(length, 126u);
  // A USB string descriptor begins with its own length and then type 0x03, so the length is stored
  // twice and both copies must agree.
  EXPECT_EQ(block[offset], length);
  EXPECT_EQ(block[offset + 1], 0x03);
  std::u16string text;
  // Text starts after the two header bytes and is joined from low byte and high byte; the bound
  // takes only complete pairs.
  for (std::size_t i = 2; i + 1 < length; i += 2) {
    text.push_back(static_cast<char16_t>(block[offset + i] | (block[offset + i + 1] << 8)));
  }
  return text;
}

// The version is stored with its highest byte first: 0x00010203 becomes 00 01 02 03 at 0x60 to
// 0x63. Each text is then reached through its own offset and length pair, at block bytes 12, 14
// and 16.
TEST(SyntheticEeprom, VersionAndDescriptorsSitWhereTheCameraReadsThem) {
  camfw::SyntheticEepromSpec params;
  params.firmwareVersion = 0x00010203;
  params.product = "EEPROM Audio Camera";
  params.serial = "E42";
  params.manufacturer = "Vendor";
  const std::vector<std::uint8_t> image = camfw::makeSyntheticEepromImage(params);
  ASSERT_EQ(image.size(), params.length);
  EXPECT_EQ(image[0x60], 0x00);
  EXPECT_EQ(image[0x61], 0x01);
  EXPECT_EQ(image[0x62], 0x02);
  EXPECT_EQ(image[0x63], 0x03);
  EXPECT_EQ(eepromText(image, 12), u16("EEPROM Audio Camera"));
  EXPECT_EQ(eepromText(image, 14), u16("E42"));
  EXPECT_EQ(eepromText(image, 16), u16("Vendor"));
}

// Two full descriptors of 126 bytes take 252, and the pairs already reach block byte 17, so both
// cannot fit into 256 bytes without overlapping. The product is therefore expected at its full 62
// characters, while the serial only has an upper limit.
TEST(SyntheticEeprom, OverlongAndEmptyTextsStayInsideTheBlock) {
  camfw::SyntheticEepromSpec params;
  params.product = std::string(200, 'p');
  params.serial = std::string(200, 's');
  params.manufacturer = "";
  const std::vector<std::uint8_t> image = camfw::makeSyntheticEepromImage(params);
  EXPECT_EQ(eepromText(image, 12), u16(std::string(62, 'p')));
  EXPECT_EQ(eepromText(image, 16), u"");
  EXPECT_LE(eepromText(image, 14).size(), 62u);
}

// The bytes are passed exactly as a flash image would be, with the first four skipped. Several
// seeds are tried so that the refusal does not hang on one lucky filler.
TEST(SyntheticEeprom, NeverParsesAsASerialFlashImage) {
  for (std::uint32_t seed : {1u, 2u, 3u, 77u, 0xFFFFFFFFu}) {
    camfw::SyntheticEepromSpec params;
    params.seed = seed;
    const std::vector<std::uint8_t> image = camfw::makeSyntheticEepromImage(params);
    HXM4_FW_INFO info{};
    EXPECT_FALSE(binfile_readFirmwareInfo(&info, std::span(image).subspan(4))) << "seed " << seed;
  }
}

}  // namespace
