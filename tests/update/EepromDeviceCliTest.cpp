// camfw update --family eeprom picks its camera: the one named with --device (bus and address,
// USB ids or serial number), or the only EEPROM camera attached; with several, or with none that
// matches, it writes nothing and says what it looked for and which cameras are attached.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "UpdateCliFixture.h"

namespace {

using namespace camfw::test;
// Runs the update command line against simulated cameras whose EEPROMs are files, then judges it
// by exit status, error text and what those files hold afterwards. A test puts the old image in a
// file, passes that file to the command through a --simulate option, and reads it back once the
// command has ended. Two tables drive the tests: one varies the attached cameras and the --device
// text, the other varies the text alone with one camera attached. Because the files outlive a
// single run, they must be reset to the old image before the next case.
constexpr std::size_t kVerifiedStart = 356;

// The length must stay above kVerifiedStart: with 2048 bytes, holdsNewImage compares the 1692
// bytes from 356 to 2047.
Bytes eepromImage(std::uint32_t version, std::uint32_t seed) {
  camfw::SyntheticEepromSpec params;
  params.firmwareVersion = version;
  params.length = 2048;
  params.seed = seed;
  return camfw::makeSyntheticEepromImage(params);
}

class EepromDeviceCliTest : public UpdateCliTest {
 protected:
  // image_ has a default member initializer, so it is already built when the catalogue is packaged
  // here.
  void SetUp() override {
    UpdateCliTest::SetUp();
    packageCatalogue({{"eeprom-camera.bin", image_}});
  }

  // An EEPROM camera with the old image in file `name`.
  std::string eepromCamera(const std::string& name, const std::string& ids) {
    // Overwrites whatever an earlier run left in the file, so asking for the option string also
    // resets that camera.
    writeBytes(path(name), old_);
    return "eeprom," + ids + ",request-us=0,eeprom=" + path(name).string();
  }

  // Compares only from kVerifiedStart on, because an updated camera keeps its own identity block
  // below that and so never equals the whole image. The size check comes first, since std::equal
  // would otherwise read past the end of a short file.
  bool holdsNewImage(const std::string& name) const {
    const Bytes memory = readBytes(path(name));
    return memory.size() >= image_.size() &&
           std::equal(image_.begin() + kVerifiedStart, image_.end(), memory.begin() + kVerifiedStart);
  }
  // Compares from byte 0, unlike holdsNewImage, so a single changed byte anywhere in the old
  // image's range counts as a write.
  bool untouched(const std::string& name) const {
    const Bytes memory = readBytes(path(name));
    return memory.size() >= old_.size() && std::equal(old_.begin(), old_.end(), memory.begin());
  }

  // camfw update --yes with `args`: its exit status, and its standard error in `err`.
  int run(std::vector<std::string> args, std::string* err) {
    args.insert(args.begin(), "--yes");
    // The qualified name is needed because this class's run hides the fixture's.
    const Result r = UpdateCliTest::run(args);
    *err = r.err;
    return r.exitCode;
  }

  // Version and seed both differ between the two images, so that old and new content can be told
  // apart.
  Bytes old_ = eepromImage(0x00010000, 3);
  Bytes image_ = eepromImage(0x00020000, 8);
};

TEST_F(EepromDeviceCliTest, OnlyTheNamedOrTheOnlyEepromCameraIsWritten) {
  struct Case {
    const char* name;
    // "a" and "a2": EEPROM cameras 1234:5679 at 001:010 and 001:011; "b": 1234:1111 at 001:012.
    std::vector<std::string> cameras;
    std::vector<std::string> options;
    int exitCode;
    // Each text must occur somewhere in standard error; an empty list leaves the error text
    // unchecked.
    std::vector<std::string> inError;
    bool aWritten, a2Written, bWritten;
  };
  // Port names follow the order of the cameras in the row: "a2" or "b" listed second is sim-2,
  // while "hxm4" alone is sim-1. Bus and address match as numbers, so 1:10 finds the camera listed
  // as 001:010.
  const std::vector<Case> cases = {
      {"TheOnlyOne", {"a"}, {}, 0, {}, true, false, false},
      {"TheOnlyOneBesideASerialFlashCamera", {"a", "hxm4"}, {}, 0, {}, true, false, false},
      {"SeveralWithoutDevice",
       {"a", "b"},
       {},
       1,
       {"2 EEPROM cameras are attached; name the one to use with --device",
        "\n  001:010  1234:5679  port sim-1  serial EA1\n  001:012  1234:1111  port sim-2\n"},
       false,
       false,
       false},
      {"TheNamedOneOfSeveral", {"a", "b"}, {"--device", "1234:1111"}, 0, {}, false, false, true},
      {"NamedWithPrefixAndCapitals", {"a", "b"}, {"--device", "0x1234:0X5679"}, 0, {}, true, false, false},
      {"NamedOneNotAttached",
       {"a", "b"},
       {"--device", "1234:2222"},
       1,
       {"no EEPROM camera matches --device 1234:2222; nothing was written. Attached EEPROM cameras:\n"
        "  001:010  1234:5679  port sim-1  serial EA1\n  001:012  1234:1111  port sim-2"},
       false,
       false,
       false},
      {"NamedOneIsASerialFlashCamera",
       {"a", "hxm4"},
       {"--device", "1234:5678"},
       1,
       {"1234:5678 is attached but does not answer as an EEPROM camera", "  001:010  1234:5679  port sim-1"},
       false,
       false,
       false},
      {"TwoWithTheNamedIds",
       {"a", "a2"},
       {"--device", "1234:5679"},
       1,
       {"2 EEPROM cameras match --device 1234:5679; name the one to use by its BUS:ADDR or serial number",
        "  001:011  1234:5679  port sim-2  serial EA2"},
       false,
       false,
       false},
      {"TwoWithTheSameIdsOneNamedBySerial", {"a", "a2"}, {"--device", "EA2"}, 0, {}, false, true, false},
      {"TwoWithTheSameIdsOneNamedByBusAddress", {"a", "a2"}, {"--device", "1:10"}, 0, {}, true, false, false},
      {"NoneAttached",
       {"hxm4"},
       {},
       1,
       {"no EEPROM camera attached (attached: 001:013  1234:5678  port sim-1)"},
       false,
       false,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = {"--family", "eeprom", "--image", "eeprom-camera.bin"};
    // Resets all three files, also those of cameras the row does not attach, since the checks
    // below read all three. Without this, b.bin would still hold the new image from
    // TheNamedOneOfSeveral when the next row expects it untouched.
    for (const char* name : {"a.bin", "a2.bin", "b.bin"}) writeBytes(path(name), old_);
    for (const std::string& camera : c.cameras) {
      // Exactly one of the branches below must supply the value; a camera name that none of them
      // knows would leave --simulate to take the next argument.
      args.push_back("--simulate");
      if (camera == "a") args.push_back(eepromCamera("a.bin", "vid=0x1234,pid=0x5679,address=10,serial=EA1"));
      if (camera == "a2") args.push_back(eepromCamera("a2.bin", "vid=0x1234,pid=0x5679,address=11,serial=EA2"));
      // No serial is given, which is why the expected listing for this camera ends after its port.
      if (camera == "b") args.push_back(eepromCamera("b.bin", "vid=0x1234,pid=0x1111,address=12"));
      if (camera == "hxm4") args.push_back("hxm4,request-us=0,address=13");
    }
    args.insert(args.end(), c.options.begin(), c.options.end());
    std::string err;
    EXPECT_EQ(run(args, &err), c.exitCode) << err;
    for (const std::string& text : c.inError) {
      EXPECT_NE(err.find(text), std::string::npos) << err;
    }
    // The two checks per file are not mere opposites: an EEPROM written only part-way is neither
    // the new image nor untouched, so it fails whichever result the row expects.
    EXPECT_EQ(holdsNewImage("a.bin"), c.aWritten);
    EXPECT_EQ(untouched("a.bin"), !c.aWritten);
    EXPECT_EQ(holdsNewImage("a2.bin"), c.a2Written);
    EXPECT_EQ(untouched("a2.bin"), !c.a2Written);
    EXPECT_EQ(holdsNewImage("b.bin"), c.bWritten);
    EXPECT_EQ(untouched("b.bin"), !c.bWritten);
  }
}

// --device takes BUS:ADDR and VID:PID in their exact forms; any other text is a serial number,
// which no camera here has. Texts that can name no device are usage errors. --device also goes
// without --family eeprom, where it looks for a serial-flash camera.
TEST_F(EepromDeviceCliTest, DeviceTextsThatNameNoCameraWriteNothing) {
  struct Case {
    std::vector<std::string> options;
    // 1 when the text is well formed but matches no camera, 2 when the command line itself is
    // refused.
    int exitCode;
    const char* inError;
  };
  const std::vector<std::string> eeprom = {"--family", "eeprom", "--image", "eeprom-camera.bin"};
  // 12345 has five digits and 12g4 a letter that is not hexadecimal, so both fall through to
  // serial numbers despite the colon. 5679:1234 is the attached camera's ids swapped: a valid
  // VID:PID that matches nothing.
  const Case cases[] = {
      {{"--device", "12345:1"}, 1, "no EEPROM camera matches --device serial 12345:1 (taken as a serial number"},
      {{"--device", "1234"}, 1, "no EEPROM camera matches --device serial 1234; nothing was written"},
      {{"--device", "12g4:5679"}, 1, "no EEPROM camera matches --device serial 12g4:5679 (taken as a serial"},
      {{"--device", "5679:1234"}, 1, "no EEPROM camera matches --device 5679:1234"},
      {{"--device", ""}, 2, "--device needs BUS:ADDR, VID:PID or a serial number"},
      {{"--device", "0:1"}, 2, "--device 0:1: no device has this bus and address"},
      {{"--device", "1:1", "--device", "1:2"}, 2, "--device given more than once"},
  };
  for (const Case& c : cases) {
    // Every row starts with --device and its text, so index 1 exists; the row with two options is
    // traced by its first text.
    SCOPED_TRACE(c.options[1]);
    std::vector<std::string> args = eeprom;
    args.push_back("--simulate");
    args.push_back(eepromCamera("a.bin", "vid=0x1234,pid=0x5679"));
    args.insert(args.end(), c.options.begin(), c.options.end());
    std::string err;
    EXPECT_EQ(run(args, &err), c.exitCode) << err;
    EXPECT_NE(err.find(c.inError), std::string::npos) << err;
    EXPECT_TRUE(untouched("a.bin"));
  }
  std::string err;
  // The ids are those of the attached camera, so the failure comes from the missing --family
  // eeprom and not from a wrong name.
  EXPECT_EQ(run({"--simulate", eepromCamera("a.bin", "vid=0x1234,pid=0x5679"), "--device", "1234:5679"}, &err), 1);
  EXPECT_NE(err.find("no camera attached (no device answered as a serial-flash camera; for an EEPROM camera use "
                     "--family eeprom"),
            std::string::npos)
      << err;
  EXPECT_TRUE(untouched("a.bin"));
}

}  // namespace
