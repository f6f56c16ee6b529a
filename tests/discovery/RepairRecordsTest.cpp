// The records of unfinished updates on disk: what identifies a camera, where the files go, and
// that no port text or damaged file can lead the store astray.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "discovery/RepairRecords.h"

namespace camfw {
namespace {

namespace fs = std::filesystem;

// Checks the store that remembers unfinished updates as files, so that a camera can be found again
// later. The helper builds a serial-flash camera's record, and the tests change what they need,
// with no chip id for an EEPROM camera. They save into a temporary folder and read back by lookup
// or by listing everything, so file names, contents and matching are checked together. The last
// test changes environment variables of the whole process and puts them back.
RepairRecord record(const std::string& port, std::optional<std::uint8_t> chip = 0xB3) {
  RepairRecord r;
  r.family = "hxm4";
  r.vid = 0x1234;
  r.pid = 0x5678;
  r.chipId = chip;
  r.port = port;
  r.image = "QT40615_v0120.bin";
  r.version = 0x0120;
  r.time = "2026-12-18T12:00:00Z";
  return r;
}

class RepairStoreTest : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  fs::path folder() const { return fs::path(dir.path().toStdString()) / "camfw"; }
};

TEST_F(RepairStoreTest, FindsTheCameraByIdsChipAndPort) {
  const RepairStore store(folder());
  ASSERT_TRUE(store.save(record("1-4"), nullptr));
  struct Case {
    const char* name;
    std::uint16_t pid;
    std::optional<std::uint8_t> chip;
    const char* port;
    bool anyPort;
    bool found;
  };
  // Accepting any port waives the port alone: "1-5" then finds the record of "1-4", but chip 0xB0,
  // a missing chip or product 0x5679 finds nothing even on the right port.
  for (const Case& c :
       {Case{"SamePort", 0x5678, 0xB3, "1-4", false, true}, Case{"OtherPort", 0x5678, 0xB3, "1-5", false, false},
        Case{"OtherPortWhenAnyWillDo", 0x5678, 0xB3, "1-5", true, true},
        Case{"OtherChip", 0x5678, 0xB0, "1-4", true, false}, Case{"NoChip", 0x5678, std::nullopt, "1-4", true, false},
        Case{"OtherProduct", 0x5679, 0xB3, "1-4", true, false}}) {
    SCOPED_TRACE(c.name);
    const std::optional<RepairRecord> found = store.find(0x1234, c.pid, c.chip, c.port, c.anyPort);
    ASSERT_EQ(found.has_value(), c.found);
    if (found) {
      EXPECT_EQ(found->image, "QT40615_v0120.bin");
      EXPECT_EQ(found->version, 0x0120u);
      EXPECT_EQ(found->time, "2026-12-18T12:00:00Z");
    }
  }
}

TEST_F(RepairStoreTest, OwnPortWinsOverAnotherAndRemovalTakesOnlyItsOwn) {
  const RepairStore store(folder());
  // Both records match by ids and chip and differ in port, so a lookup that accepts any port has
  // two to choose from. The other one is saved first and must still not be taken.
  RepairRecord other = record("2-1");
  other.image = "other.bin";
  ASSERT_TRUE(store.save(other, nullptr));
  ASSERT_TRUE(store.save(record("1-4"), nullptr));
  EXPECT_EQ(store.find(0x1234, 0x5678, 0xB3, "1-4", true)->image, "QT40615_v0120.bin");
  ASSERT_TRUE(store.remove(record("1-4"), nullptr));
  EXPECT_EQ(store.all().size(), 1u);
  EXPECT_TRUE(store.remove(record("1-4"), nullptr)) << "a missing record is no error";
}

// An EEPROM camera left unfinished may come up with its controller's own ids: its record is then
// found by its port and family alone, never a serial-flash camera's record, and never on another
// port.
TEST_F(RepairStoreTest, EepromCameraIsFoundByItsPortWhenItsIdsDiffer) {
  const RepairStore store(folder());
  RepairRecord eeprom = record("1-4", std::nullopt);
  eeprom.family = "eeprom";
  eeprom.pid = 0x5679;
  eeprom.image = "EEPROM_SAMPLE_v010200.bin";
  ASSERT_TRUE(store.save(eeprom, nullptr));
  ASSERT_TRUE(store.save(record("2-1"), nullptr));  // a serial-flash camera's, on another port
  struct Case {
    const char* name;
    std::uint16_t pid;
    const char* port;
    bool anyPort;
    bool found;
  };
  // Accepting any port helps only while the ids match: 0x5679 is found from "1-5", 0x0001 is not.
  // The serial-flash row has the right ids and port, but its record's family is not eeprom.
  for (const Case& c :
       {Case{"SameIdsSamePort", 0x5679, "1-4", false, true},
        Case{"SameIdsOtherPortWhenAnyWillDo", 0x5679, "1-5", true, true},
        Case{"ControllerIdsSamePort", 0x0001, "1-4", false, true},
        Case{"ControllerIdsOtherPort", 0x0001, "1-5", true, false},
        Case{"SerialFlashIdsOnItsPort", 0x5678, "2-1", true, false}, Case{"NoPortKnown", 0x0001, "", true, false}}) {
    SCOPED_TRACE(c.name);
    const std::optional<RepairRecord> found = store.findEeprom(0x1234, c.pid, c.port, c.anyPort);
    ASSERT_EQ(found.has_value(), c.found);
    if (found) {
      EXPECT_EQ(found->image, "EEPROM_SAMPLE_v010200.bin");
    }
  }
}

TEST_F(RepairStoreTest, APortTextNeverLeavesTheFolder) {
  const RepairStore store(folder());
  // Used as a path, this text would climb out of the temporary directory, where the scan below
  // would not see the file; that is why the count must be exactly 1.
  ASSERT_TRUE(store.save(record("../../escape/x"), nullptr));
  std::size_t files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(dir.path().toStdString())) {
    if (entry.is_regular_file()) {
      ++files;
      EXPECT_EQ(entry.path().parent_path(), folder());
    }
  }
  EXPECT_EQ(files, 1u);
  EXPECT_EQ(store.find(0x1234, 0x5678, 0xB3, "../../escape/x", false)->port, "../../escape/x");
}

TEST_F(RepairStoreTest, DamagedFilesArePassedOver) {
  const RepairStore store(folder());
  ASSERT_TRUE(store.save(record("1-4"), nullptr));
  // Cut-off JSON, JSON that is no object, and a vendor id of 70000, which is above the 16-bit
  // limit of 65535 and would wrap to 4464 if it were merely cut down.
  for (const char* text : {"{", "[]", "{\"family\":\"hxm4\",\"vid\":70000,\"pid\":1,\"port\":\"1\",\"version\":1}"}) {
    std::ofstream(folder() / (std::string("broken-") + std::to_string(std::hash<std::string>{}(text)) + ".json"))
        << text;
  }
  EXPECT_EQ(store.all().size(), 1u);
}

TEST(RepairStoreFolder, FollowsTheStateHomeOrFallsBackToTheHome) {
  const char* savedState = std::getenv("XDG_STATE_HOME");
  // Copied into strings, since setenv may invalidate the pointers getenv returned. The old pointer
  // is later only compared with null, to tell an unset variable from an empty one.
  const std::string keepState = savedState ? savedState : "";
  const std::string keepHome = std::getenv("HOME") ? std::getenv("HOME") : "";
  setenv("XDG_STATE_HOME", "/tmp/state-home", 1);
  EXPECT_EQ(RepairStore::defaultFolder(), fs::path("/tmp/state-home/camfw"));
  setenv("XDG_STATE_HOME", "relative/ignored", 1);
  setenv("HOME", "/home/someone", 1);
  EXPECT_EQ(RepairStore::defaultFolder(), fs::path("/home/someone/.local/state/camfw"));
  setenv("HOME", keepHome.c_str(), 1);
  if (savedState) {
    setenv("XDG_STATE_HOME", keepState.c_str(), 1);
  } else {
    unsetenv("XDG_STATE_HOME");
  }
}

}  // namespace
}  // namespace camfw
