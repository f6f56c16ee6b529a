// Camera descriptions as given to --simulate.
#include <gtest/gtest.h>

#include <functional>

#include "SimTestSupport.h"
#include "sim/CameraOptions.h"

namespace camfw::sim::test {
namespace {

// Parses camera descriptions, a family name followed by comma-separated options, and checks the
// resulting CameraOptions or the error text. The first test pairs good descriptions with a
// callback for the fields that matter to them. The second passes bad ones to parseCameraOptions
// and to SimCamera::fromSpec and wants the same message from both. The last one checks that
// fromSpec gives no camera when an image file is missing. The tests share no state, so their order
// does not matter.
TEST(CameraOptionsTest, GoodDescriptions) {
  struct Case {
    const char* text;
    std::function<void(const CameraOptions&)> check;
  } cases[] = {
      {"hxm4",
       [](const CameraOptions& s) {
         EXPECT_EQ(s.family, CameraOptions::Family::Hxm4);
         EXPECT_EQ(s.vid, 0x1234);
         EXPECT_EQ(s.pid, 0x5678);
         EXPECT_EQ(s.chipId, 0xB3);
         // The extra parentheses keep the preprocessor from splitting the braced list into several
         // macro arguments at its commas.
         EXPECT_EQ(s.jedec, (std::array<std::uint8_t, 3>{0xC2, 0x20, 0x10}));
         EXPECT_EQ(s.requestUs, 1000u);
         EXPECT_TRUE(s.record);
         EXPECT_EQ(s.bus, 1);
         EXPECT_EQ(s.address, 0);  // the host hands out the next one
         EXPECT_EQ(s.serial, "");
       }},
      {"eeprom",
       [](const CameraOptions& s) {
         EXPECT_EQ(s.family, CameraOptions::Family::Eeprom);
         // The family alone selects this default; hxm4 above gives 0x5678.
         EXPECT_EQ(s.pid, 0x5679);
       }},
      {"hxm4,chip=0xb0,jedec=ef3014,vid=0x0c45,pid=25600",
       [](const CameraOptions& s) {
         EXPECT_EQ(s.chipId, 0xB0);
         // The digits are taken in pairs from the left, so ef3014 gives EF, 30, 14. The row after
         // this one shows that a 0x prefix is accepted too.
         EXPECT_EQ(s.jedec, (std::array<std::uint8_t, 3>{0xEF, 0x30, 0x14}));
         EXPECT_EQ(s.vid, 0x0C45);
         // Numbers may be decimal as well as hex: 25600 is the same value as 0x6400.
         EXPECT_EQ(s.pid, 25600);
       }},
      {"hxm4,jedec=0xC22210", [](const CameraOptions& s) { EXPECT_EQ(s.jedec[1], 0x22); }},
      {"eeprom",
       [](const CameraOptions& s) {
         // No torn option differs from torn=0: without it a power cut leaves a page write whole,
         // with zero none of the new bytes land.
         EXPECT_FALSE(s.tornBytes);
         EXPECT_FALSE(s.tornRandom);
       }},
      {"eeprom,torn=16", [](const CameraOptions& s) { EXPECT_EQ(s.tornBytes, 16u); }},
      {"eeprom,torn=0", [](const CameraOptions& s) { EXPECT_EQ(s.tornBytes, 0u); }},
      {"hxm4,torn=16", [](const CameraOptions& s) { EXPECT_EQ(s.tornBytes, 16u); }},
      {"eeprom,torn=random,seed=4",
       [](const CameraOptions& s) {
         // The random form sets the flag and leaves the byte count unset, so the two ways of
         // tearing do not mix.
         EXPECT_TRUE(s.tornRandom);
         EXPECT_FALSE(s.tornBytes);
       }},
      {"hxm4,erase-ms=100,program-us=2,wrsr-ms=7",
       [](const CameraOptions& s) {
         // Options ending in -ms are stored in microseconds: 100 becomes 100'000 and 7 becomes
         // 7'000, while program-us is kept as given.
         EXPECT_EQ(s.eraseUs, 100'000u);
         EXPECT_EQ(s.programUs, 2u);
         EXPECT_EQ(s.statusWriteUs, 7'000u);
       }},
      {"hxm4,stuck-busy,no-latch,record=0",
       [](const CameraOptions& s) {
         EXPECT_TRUE(s.stuckBusy);
         EXPECT_TRUE(s.noLatch);
         EXPECT_FALSE(s.record);
       }},
      {"eeprom,fail=3,fail-rate=0.25,seed=9,unplug-after=40,flip-read=1,arrive-after=500,replug-after=700,request-us=0",
       [](const CameraOptions& s) {
         // Requests are counted from 1, which is why fail=0 is among the bad descriptions below.
         EXPECT_EQ(s.failAt, 3u);
         EXPECT_DOUBLE_EQ(s.failRate, 0.25);
         EXPECT_EQ(s.seed, 9u);
         EXPECT_EQ(s.unplugAfter, 40u);
         EXPECT_DOUBLE_EQ(s.flipRead, 1.0);
         EXPECT_EQ(s.arriveAfterMs, 500u);
         EXPECT_EQ(s.replugAfterMs, 700u);
         EXPECT_EQ(s.requestUs, 0u);
       }},
      {"hxm4,bus=3,address=127,serial=AB-12_x.Y,port=3-1.4",
       [](const CameraOptions& s) {
         EXPECT_EQ(s.bus, 3);
         // 127 is the highest USB device address; the next row covers the lowest, 1, together with
         // the highest bus number, 255.
         EXPECT_EQ(s.address, 127);
         EXPECT_EQ(s.serial, "AB-12_x.Y");
         EXPECT_EQ(s.port, "3-1.4");
       }},
      {"eeprom,bus=255,address=1,serial=001:004",
       [](const CameraOptions& s) {
         EXPECT_EQ(s.bus, 255);
         EXPECT_EQ(s.address, 1);
         EXPECT_EQ(s.serial, "001:004");
       }},
      {"eeprom,eeprom=/tmp/e.bin,write-us=0,stuck-busy",
       [](const CameraOptions& s) {
         // The word eeprom is a family when it comes first and a file option when it follows with
         // a value.
         EXPECT_EQ(s.eepromFile, "/tmp/e.bin");
         EXPECT_EQ(s.eepromWriteUs, 0u);
         EXPECT_TRUE(s.stuckBusy);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string error;
    const std::optional<CameraOptions> options = parseCameraOptions(c.text, &error);
    // Must be an ASSERT, since the check below dereferences the optional.
    ASSERT_TRUE(options) << error;
    c.check(*options);
  }
}

TEST(CameraOptionsTest, BadDescriptionsNameTheOption) {
  // Several rows sit just outside a limit: chip=0x1b3 needs more than 8 bits, vid=0x10000 more
  // than 16, and bus=256 is one above the highest bus accepted earlier.
  struct Case {
    // A std::string because one row builds its text by concatenation; a const char* into that
    // temporary would dangle.
    std::string text;
    const char* mentions;
  } cases[] = {
      {"webcam", "webcam"},
      {"", "unknown camera type"},
      {"hxm4,colour=red", "colour"},
      {"hxm4,chip=0x1b3", "chip"},
      {"hxm4,chip=", "chip"},
      {"hxm4,chip", "chip"},
      {"hxm4,vid=0x10000", "vid"},
      {"hxm4,pid=12ab", "pid"},
      {"hxm4,jedec=c220", "jedec"},
      {"hxm4,jedec=zz2010", "jedec"},
      {"hxm4,fail=0", "fail"},
      {"hxm4,fail=-1", "fail"},
      {"hxm4,fail-rate=1.5", "fail-rate"},
      {"hxm4,flip-read=abc", "flip-read"},
      {"hxm4,seed=x", "seed"},
      {"hxm4,unplug-after=0", "unplug-after"},
      {"hxm4,erase-ms=ten", "erase-ms"},
      {"hxm4,stuck-busy=yes", "stuck-busy"},
      {"hxm4,record=2", "record"},
      {"hxm4,image=", "image"},
      {"hxm4,,chip=1", "empty option"},
      {"hxm4,eeprom=/tmp/x", "eeprom"},  // an option of the other family
      {"eeprom,flash=/tmp/x", "flash"},
      {"eeprom,no-latch", "no-latch"},
      {"eeprom,jedec=c22010", "jedec"},
      {"hxm4,port=", "port"},
      {"hxm4,port=../x", "port"},  // the port path ends up in a state file's name
      {"hxm4,bus=0", "bus"},
      {"hxm4,bus=256", "bus"},
      {"hxm4,address=0", "address"},
      {"hxm4,address=200", "address"},
      {"hxm4,address=x", "address"},
      {"hxm4,serial=", "serial"},
      {"hxm4,serial=AB 12", "serial"},
      {"eeprom,serial=" + std::string(127, 'S'), "serial"},
      {"eeprom,torn=half", "torn"},
      {"eeprom,torn=4097", "torn"},
      {"eeprom,torn", "torn"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string error;
    EXPECT_FALSE(parseCameraOptions(c.text, &error));
    // Looks for the word anywhere in the message, so the wording around it may change freely.
    EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
    // The camera factory refuses the same descriptions with the same words.
    std::string factoryError;
    EXPECT_EQ(SimCamera::fromSpec(c.text, &factoryError), nullptr);
    // Compares the whole message, so the factory may not add a prefix or reword the parser's
    // error.
    EXPECT_EQ(factoryError, error);
  }
}

TEST(CameraOptionsTest, MissingImageFileIsNamed) {
  std::string error;
  EXPECT_EQ(SimCamera::fromSpec("hxm4,image=/nonexistent/camera.bin", &error), nullptr);
  // The message has to repeat the option together with its path, not just say that a file could
  // not be opened.
  EXPECT_NE(error.find("image=/nonexistent/camera.bin"), std::string::npos) << error;
}

}  // namespace
}  // namespace camfw::sim::test
