// A simulated camera keeps its memory in flash= / eeprom= from one run to the next.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <fstream>

#include "SimTestSupport.h"
#include "package/SyntheticImage.h"
#include "sim/EepromModel.h"
#include "sim/SpiFlashModel.h"

namespace camfw::sim::test {
namespace {

// Builds cameras from option strings that name files in a temporary directory, then checks what
// save() leaves on disk and what a later camera built from the same options finds in its memory.
// Changes go in through the HID and I2C helpers on the manual clock, so busy times are passed by
// hand. Each test gets its own directory, which Qt removes along with the fixture, so the tests
// share no files. The last tests cover files that cannot be used and saves that have nowhere to
// go.
class PersistenceTest : public ManualClockTest {
 protected:
  std::string path(const char* name) const { return dir_.filePath(name).toStdString(); }
  // Replaces the whole file. The stream closes on return, so a camera built on the next line reads
  // the complete content.
  static void writeBytes(const std::string& file, const Bytes& bytes) {
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  // A file that cannot be opened gives an empty result, which the size checks in the tests then
  // catch.
  static Bytes readBytes(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  QTemporaryDir dir_;
};

TEST_F(PersistenceTest, FlashIsWrittenBackAndLoadedAgain) {
  const std::string flash = path("flash.bin");
  const std::string options = "hxm4,request-us=0,flash=" + flash;
  {
    auto camera = makeCamera(options);
    HidBus bus(*camera);
    bus.writeEnable();
    bus.erase(0x3000);
    // Passes the 45 ms the erase takes; the flash would ignore the write enable below while it is
    // still busy.
    advanceMs(45);
    bus.writeEnable();
    bus.program(0x3000, {0xDE, 0xAD});
    // The program takes 700 us, so it has ended before the save.
    advanceMs(1);
    std::string error;
    ASSERT_TRUE(camera->save(&error)) << error;
  }
  const Bytes saved = readBytes(flash);
  ASSERT_EQ(saved.size(), 65536u);
  EXPECT_EQ(saved[0x3000], 0xDE);
  // This is the first byte after the two programmed ones, so it still shows the erase.
  EXPECT_EQ(saved[0x3002], 0xFF);

  auto again = makeCamera(options);
  EXPECT_EQ(again->flash()->memory(), saved);
}

TEST_F(PersistenceTest, FlashFileWinsOverImageAndImageSkipsItsPrefix) {
  SyntheticImageSpec imageSpec;
  imageSpec.firmwareVersion = 0x0222;
  const Bytes image = makeSyntheticImage(imageSpec);
  const std::string imageFile = path("image.bin");
  writeBytes(imageFile, image);
  const std::string flashFile = path("flash.bin");

  auto fresh = makeCamera("hxm4,image=" + imageFile + ",flash=" + flashFile);
  // The first four bytes of the image do not go into the flash: image byte 4 lands at flash
  // address 0.
  const Bytes content(image.begin() + 4, image.end());
  const Bytes loaded = fresh->flash()->memory();
  EXPECT_EQ(Bytes(loaded.begin(), loaded.begin() + static_cast<std::ptrdiff_t>(content.size())), content);

  writeBytes(flashFile, Bytes(100, 0x42));
  auto kept = makeCamera("hxm4,image=" + imageFile + ",flash=" + flashFile);
  const Bytes memory = kept->flash()->memory();
  EXPECT_EQ(Bytes(memory.begin(), memory.begin() + 100), Bytes(100, 0x42));
  EXPECT_EQ(memory[100], 0xFF);  // the rest of a short file is erased flash
}

TEST_F(PersistenceTest, EepromIsWrittenBackAndLoadedAgain) {
  const std::string file = path("eeprom.bin");
  const std::string options = "eeprom,request-us=0,eeprom=" + file;
  {
    auto camera = makeCamera(options);
    ASSERT_EQ(I2cBus(*camera).writeAt(0x60, {0x00, 0x02, 0x00, 0x00}), 0u);
    std::string error;
    ASSERT_TRUE(camera->save(&error)) << error;
  }
  auto again = makeCamera(options);
  advanceMs(5);
  EXPECT_EQ(I2cBus(*again).readAt(0x60, 4), (Bytes{0x00, 0x02, 0x00, 0x00}));
  EXPECT_EQ(readBytes(file).size(), 65536u);
}

// Each size is just past a limit: 65537 bytes for a 65536-byte memory, 3 bytes where the image
// prefix alone takes 4, and 131073 bytes after the prefix for a 131072-byte flash.
TEST_F(PersistenceTest, UnusableFilesAreRefusedByName) {
  writeBytes(path("big.bin"), Bytes(65537, 0));
  writeBytes(path("tiny.bin"), Bytes(3, 0));
  writeBytes(path("bigimage.bin"), Bytes(4 + 131073, 0));
  struct Case {
    std::string options;
    std::string mentions;
  } cases[] = {
      {"hxm4,flash=" + path("big.bin"), "flash=" + path("big.bin")},
      {"eeprom,eeprom=" + path("big.bin"), "eeprom=" + path("big.bin")},
      {"hxm4,image=" + path("tiny.bin"), "image=" + path("tiny.bin")},
      {"hxm4,jedec=ef3014,image=" + path("bigimage.bin"), "image="},
      {"hxm4,image=" + path("missing.bin"), "image=" + path("missing.bin")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    std::string error;
    EXPECT_EQ(SimCamera::fromSpec(c.options, &error), nullptr);
    EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
  }
}

TEST_F(PersistenceTest, SaveWithoutAFileDoesNothing) {
  auto camera = makeCamera("hxm4");
  std::string error;
  EXPECT_TRUE(camera->save(&error));
}

// A flash file that is not there yet does not stop the camera from being built, so the missing
// directory shows up first in save().
TEST_F(PersistenceTest, SaveToAnUnwritablePlaceReportsIt) {
  auto camera = makeCamera("hxm4,flash=" + path("no/such/dir/flash.bin"));
  std::string error;
  EXPECT_FALSE(camera->save(&error));
  EXPECT_NE(error.find("flash.bin"), std::string::npos) << error;
}

}  // namespace
}  // namespace camfw::sim::test
