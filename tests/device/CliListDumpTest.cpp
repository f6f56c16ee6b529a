// `camfw list` and `camfw dump` run as the user runs them, on simulated cameras.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <optional>
#include <ostream>

#include "../RawProcess.h"
#include "io/ShownText.h"
#include "package/SyntheticImage.h"

namespace {

namespace fs = std::filesystem;

struct Outcome {
  int exitCode = -1;
  std::string out;
  std::string err;
};

Outcome camfw(const QStringList& args) {
  QProcess p;
  p.start(QStringLiteral(CAMFW_BIN), args);
  p.waitForFinished(120000);
  Outcome r;
  r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  r.out = p.readAllStandardOutput().toStdString();
  r.err = p.readAllStandardError().toStdString();
  return r;
}

std::vector<std::uint8_t> readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class CliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A folder of this run alone: two test runs side by side must not share their files.
    std::string folder = (fs::temp_directory_path() / "camfw-cli-XXXXXX").string();
    ASSERT_NE(mkdtemp(folder.data()), nullptr);
    dir_ = folder;

    camfw::SyntheticImageSpec params;
    params.firmwareVersion = 0x0102;
    params.product = "Desk Audio Camera";
    image_ = camfw::makeSyntheticImage(params);
    write("image.bin", image_);

    camfw::SyntheticEepromSpec eeprom;
    eeprom.firmwareVersion = 0x00010203;
    eeprom.product = "Example EEPROM Camera";
    eeprom_ = camfw::makeSyntheticEepromImage(eeprom);
    write("eeprom.bin", eeprom_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  void write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(dir_ / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  // No bus time: the programs run on the real clock, and the listing and dumps need no pacing.
  QString hxm4(const std::string& extra = "") const {
    return QString::fromStdString("hxm4,chip=0xb3,jedec=c22010,vid=0x1234,pid=0x5678,request-us=0,image=" +
                                  (dir_ / "image.bin").string() + extra);
  }
  QString eeprom(const std::string& extra = "") const {
    return QString::fromStdString("eeprom,vid=0x1234,pid=0x5679,request-us=0,eeprom=" + (dir_ / "eeprom.bin").string() +
                                  extra);
  }

  fs::path dir_;
  std::vector<std::uint8_t> image_;
  std::vector<std::uint8_t> eeprom_;
};

// The cameras of a `list --json` document.
QJsonArray cameras(const Outcome& r) {
  return QJsonDocument::fromJson(QByteArray::fromStdString(r.out)).object()["cameras"].toArray();
}

TEST_F(CliTest, ListJsonShowsBothFamiliesAndNothingElseOnStdout) {
  const Outcome r = camfw({"list", "--json", "--simulate", hxm4(), "--simulate", eeprom()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(r.out), &error);
  ASSERT_EQ(error.error, QJsonParseError::NoError) << r.out;
  EXPECT_EQ(doc.object()["format"].toInt(), 2);
  const QJsonArray list = doc.object()["cameras"].toArray();
  ASSERT_EQ(list.size(), 2);

  const QJsonObject flash = list[0].toObject();
  EXPECT_EQ(flash["device"].toObject()["vid"].toString(), QStringLiteral("1234"));
  EXPECT_EQ(flash["device"].toObject()["pid"].toString(), QStringLiteral("5678"));
  EXPECT_EQ(flash["family"].toString(), QStringLiteral("hxm4"));
  EXPECT_EQ(flash["chip_id"].toString(), QStringLiteral("b3"));
  EXPECT_EQ(flash["firmware_version"].toString(), QStringLiteral("000102"));
  EXPECT_EQ(flash["product"].toString(), QStringLiteral("Desk  Camera"));

  const QJsonObject ee = list[1].toObject();
  EXPECT_EQ(ee["device"].toObject()["pid"].toString(), QStringLiteral("5679"));
  EXPECT_EQ(ee["family"].toString(), QStringLiteral("eeprom"));
  EXPECT_TRUE(ee["chip_id"].isNull());
  EXPECT_EQ(ee["firmware_version"].toString(), QStringLiteral("010203"));
  EXPECT_EQ(ee["product"].toString(), QStringLiteral("Example EEPROM Camera"));
}

TEST_F(CliTest, ListHumanShowsVersionsInSixHexDigits) {
  const Outcome r = camfw({"list", "--simulate", hxm4(), "--simulate", eeprom()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("001:001   sim-1  1234:5678  hxm4    0xb3  000102    Desk  Camera"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("001:002   sim-2  1234:5679  eeprom  -     010203    Example EEPROM Camera"), std::string::npos)
      << r.out;
}

// Two cameras of one model on a hub: where each is plugged in and its serial number tell them
// apart, in the listing as in the --device that names one.
TEST_F(CliTest, ListSaysWhereEachCameraIsAndFiltersByDevice) {
  const QString a = hxm4(",bus=2,address=7,serial=AAA1,port=2-1.3");
  const QString b = hxm4(",bus=2,address=9,port=2-1.4");
  const Outcome r = camfw({"list", "--json", "--simulate", a, "--simulate", b});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const QJsonArray list = cameras(r);
  ASSERT_EQ(list.size(), 2) << r.out;
  const QJsonObject first = list[0].toObject()["device"].toObject();
  EXPECT_EQ(first["bus"].toInt(), 2);
  EXPECT_EQ(first["usb_address"].toInt(), 7);
  EXPECT_EQ(first["port"].toString(), QStringLiteral("2-1.3"));
  EXPECT_EQ(first["serial"].toString(), QStringLiteral("AAA1"));
  EXPECT_EQ(list[0].toObject()["chip_id"].toString(), QStringLiteral("b3"));
  const QJsonObject second = list[1].toObject()["device"].toObject();
  EXPECT_EQ(second["usb_address"].toInt(), 9);
  EXPECT_EQ(second["port"].toString(), QStringLiteral("2-1.4"));
  EXPECT_TRUE(second["serial"].isNull()) << r.out;
  EXPECT_EQ(list[1].toObject()["chip_id"].toString(), QStringLiteral("b3"))
      << "each attachment is read by itself, not the first one twice";

  struct Case {
    const char* device;
    std::vector<int> addresses;  // of the cameras listed
  } cases[] = {
      {"2:9", {9}}, {"002:007", {7}}, {"AAA1", {7}}, {"1234:5678", {7, 9}}, {"1:7", {}}, {"BBB2", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.device);
    const Outcome filtered = camfw({"list", "--json", "--simulate", a, "--simulate", b, "--device", c.device});
    ASSERT_EQ(filtered.exitCode, 0) << filtered.err;
    std::vector<int> addresses;
    for (const QJsonValue& v : cameras(filtered)) {
      addresses.push_back(v.toObject()["device"].toObject()["usb_address"].toInt());
    }
    EXPECT_EQ(addresses, c.addresses);
  }

  const Outcome table = camfw({"list", "--simulate", a, "--simulate", b});
  ASSERT_EQ(table.exitCode, 0) << table.err;
  EXPECT_NE(table.out.find("BUS:ADDR  PORT   VID:PID    FAMILY  CHIP  FIRMWARE  SERIAL  PRODUCT\n"), std::string::npos)
      << table.out;
  EXPECT_NE(table.out.find("\n002:007   2-1.3  1234:5678  hxm4    0xb3  000102    AAA1    Desk  Camera\n"),
            std::string::npos)
      << table.out;
  EXPECT_NE(table.out.find("\n002:009   2-1.4  1234:5678  hxm4    0xb3  000102    -       Desk  Camera\n"),
            std::string::npos)
      << table.out;
  const Outcome none = camfw({"list", "--simulate", a, "--device", "BBB2"});
  EXPECT_EQ(none.exitCode, 0);
  EXPECT_EQ(none.out,
            "No attached camera matches --device serial BBB2 (1 camera attached: 'camfw list' shows them).\n");
  EXPECT_EQ(camfw({"list", "--simulate", a, "--device", ""}).exitCode, 2);
}

// A serial-flash camera whose chip-id exchange is lost every time it is asked is listed as a
// camera that could not be read, not taken for an EEPROM camera with firmware 000000.
TEST_F(CliTest, ListShowsACameraThatDidNotAnswerAsUnreadable) {
  const Outcome r = camfw({"list", "--json", "--simulate", hxm4(",fail-rate=1"), "--simulate", eeprom()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const QJsonArray list = cameras(r);
  ASSERT_EQ(list.size(), 2) << r.out;
  const QJsonObject lost = list[0].toObject();
  EXPECT_EQ(lost["device"].toObject()["pid"].toString(), QStringLiteral("5678"));
  EXPECT_TRUE(lost["family"].isNull()) << "neither family can be told";
  EXPECT_EQ(lost["firmware"].toString(), QStringLiteral("unreadable"));
  EXPECT_TRUE(lost["firmware_version"].isNull());
  EXPECT_EQ(list[1].toObject()["firmware_version"].toString(), QStringLiteral("010203"));
}

TEST_F(CliTest, ListShowsNoVersionForACameraWithoutFirmware) {
  // A camera whose flash is blank (an update cut off before its headers): no version, no name.
  write("blank.bin", std::vector<std::uint8_t>(64 * 1024, 0xFF));
  const Outcome r = camfw({"list", "--json", "--simulate",
                           QString::fromStdString("hxm4,request-us=0,flash=" + (dir_ / "blank.bin").string())});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  ASSERT_EQ(cameras(r).size(), 1) << r.out;
  const QJsonObject camera = cameras(r)[0].toObject();
  EXPECT_TRUE(camera["firmware_version"].isNull());
  EXPECT_EQ(camera["firmware"].toString(), QStringLiteral("none"));
  EXPECT_EQ(camera["product"].toString(), QString());
}

TEST_F(CliTest, ListWithoutCameraSaysSo) {
  // A camera that arrives only once a window watches for it: nothing is attached yet.
  for (const bool json : {false, true}) {
    QStringList args{"list", "--simulate", hxm4(",arrive-after=60000")};
    if (json) args << "--json";
    const Outcome r = camfw(args);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    if (json) {
      EXPECT_EQ(cameras(r).size(), 0) << r.out;
    } else {
      EXPECT_EQ(r.out, "No camera attached.\n");
    }
  }
}

struct DumpCase {
  const char* name;
  friend std::ostream& operator<<(std::ostream& os, const DumpCase& c) { return os << c.name; }
  bool flash;
  const char* length;
  std::size_t bytes;
};

class CliDump : public CliTest, public ::testing::WithParamInterface<DumpCase> {};

TEST_P(CliDump, WritesTheCamerasMemory) {
  const DumpCase& c = GetParam();
  const fs::path out = dir_ / "backup.bin";
  QStringList args{"dump", "--simulate", c.flash ? hxm4() : eeprom(), "--out", QString::fromStdString(out.string())};
  if (c.length[0] != '\0') args << "--length" << c.length;
  const Outcome r = camfw(args);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::vector<std::uint8_t> content = readFile(out);
  ASSERT_EQ(content.size(), c.bytes);
  const std::vector<std::uint8_t>& memory = c.flash ? image_ : eeprom_;
  const std::size_t from = c.flash ? 4 : 0;  // the image file's prefix is not in the flash
  const std::size_t known = std::min(c.bytes, memory.size() - from);
  EXPECT_TRUE(std::equal(content.begin(), content.begin() + static_cast<std::ptrdiff_t>(known),
                         memory.begin() + static_cast<std::ptrdiff_t>(from)));
}

INSTANTIATE_TEST_SUITE_P(Families, CliDump,
                         ::testing::Values(DumpCase{"Flash", true, "", 64 * 1024},
                                           DumpCase{"FlashShort", true, "0x1001", 0x1001},
                                           DumpCase{"Eeprom", false, "2048", 2048},
                                           DumpCase{"EepromOdd", false, "100", 100},
                                           DumpCase{"LeadingZeroIsDecimal", false, "0100", 100}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(CliTest, FailedDumpLeavesNoFile) {
  for (const bool flash : {true, false}) {
    SCOPED_TRACE(flash ? "flash" : "eeprom");
    const fs::path out = dir_ / "backup.bin";
    const Outcome r = camfw({"dump", "--simulate", flash ? hxm4(",unplug-after=200") : eeprom(",unplug-after=200"),
                             "--out", QString::fromStdString(out.string())});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_FALSE(fs::exists(out));
    // Nothing half-written is left beside it either: only the two memory files remain.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator{}), 2);
  }
}

// Bytes read back with a bit flipped now and then: the dump is the camera's memory byte for byte,
// or it fails and leaves no file, never a corrupt backup with exit 0.
TEST_F(CliTest, DumpOfAFlipReadCameraIsExactOrFails) {
  struct Case {
    bool flash;
    const char* faults;
  };
  int exact = 0;
  for (const Case& c : {Case{true, ",flip-read=0.001,seed=1"}, Case{true, ",flip-read=0.001,seed=2"},
                        Case{true, ",flip-read=0.001,seed=3"}, Case{false, ",flip-read=0.001,seed=1"},
                        Case{false, ",flip-read=0.001,seed=2"}, Case{true, ",flip-read=0.5,seed=1"},
                        Case{false, ",flip-read=0.5,seed=1"}}) {
    SCOPED_TRACE(std::string(c.flash ? "flash" : "eeprom") + c.faults);
    const fs::path out = dir_ / "backup.bin";
    fs::remove(out);
    const Outcome r = camfw({"dump", "--simulate", c.flash ? hxm4(c.faults) : eeprom(c.faults), "--out",
                             QString::fromStdString(out.string()), "--length", c.flash ? "65536" : "2048"});
    if (std::string(c.faults).find("=0.5,") != std::string::npos) {
      EXPECT_EQ(r.exitCode, 1) << "half the bytes flipped: no two reads agree";
    }
    if (r.exitCode == 0) {
      ++exact;
      const std::vector<std::uint8_t> content = readFile(out);
      const std::vector<std::uint8_t>& memory = c.flash ? image_ : eeprom_;
      const std::size_t from = c.flash ? 4 : 0;
      ASSERT_GE(memory.size(), from + content.size());
      EXPECT_TRUE(std::equal(content.begin(), content.end(), memory.begin() + static_cast<std::ptrdiff_t>(from)));
    } else {
      EXPECT_EQ(r.exitCode, 1);
      EXPECT_FALSE(fs::exists(out));
      EXPECT_NE(r.err.find("no two reads of it agreed"), std::string::npos) << r.err;
    }
  }
  EXPECT_GE(exact, 4) << "a rare flipped bit is read past, not given up on";
}

TEST_F(CliTest, DumpWithoutCameraFails) {
  const fs::path out = dir_ / "backup.bin";
  const Outcome r =
      camfw({"dump", "--simulate", hxm4(",arrive-after=60000"), "--out", QString::fromStdString(out.string())});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_FALSE(fs::exists(out));
}

TEST_F(CliTest, DumpRefusesBadLengths) {
  for (const char* length : {"0", "-5", "12abc", "70000", "0x", "+7", "0x-1"}) {
    SCOPED_TRACE(length);
    const Outcome r = camfw({"dump", "--simulate", eeprom(), "--out", QString::fromStdString((dir_ / "x.bin").string()),
                             "--length", length});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_FALSE(fs::exists(dir_ / "x.bin"));
  }
}

std::size_t entries(const fs::path& dir) {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator{}));
}

// Renaming a new file over a device node would replace the device with a regular file (as root,
// /dev/full became one): whatever is not a regular file is refused before the camera is read,
// and left exactly as it was, with nothing written beside it.
TEST_F(CliTest, DumpRefusesATargetThatIsNoRegularFile) {
  struct Case {
    const char* name;
    std::function<bool(const fs::path&)> make;  // false: not possible here
    fs::file_type type;                         // what stands at the name afterwards
    const char* says;
  };
  const Case cases[] = {
      {"Fifo", [](const fs::path& p) { return mkfifo(p.c_str(), 0600) == 0; }, fs::file_type::fifo,
       "is a pipe (FIFO), not a regular file"},
      {"Folder", [](const fs::path& p) { return fs::create_directory(p); }, fs::file_type::directory,
       "is a folder, not a regular file"},
      // A node of our own, never one in /dev: a fault here must not cost the machine its device.
      {"DeviceNode", [](const fs::path& p) { return mknod(p.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0; },
       fs::file_type::character, "is a character device, not a regular file"},
      {"LinkToAFifo",
       [this](const fs::path& p) {
         return mkfifo((dir_ / "fifo").c_str(), 0600) == 0 && symlink((dir_ / "fifo").c_str(), p.c_str()) == 0;
       },
       fs::file_type::symlink, "is a symbolic link; it is not followed"},
      // Whoever planted the link, it is not written through: the file it names stays as it is.
      {"LinkToAFile",
       [this](const fs::path& p) {
         std::ofstream(dir_ / "real.bin") << "old";
         return symlink((dir_ / "real.bin").c_str(), p.c_str()) == 0;
       },
       fs::file_type::symlink, "is a symbolic link; it is not followed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path target = dir_ / c.name;
    if (!c.make(target)) {
      std::cout << c.name << ": cannot be made here, not tried\n";
      continue;
    }
    const std::size_t before = entries(dir_);
    const camfw::test::RawResult r = camfw::test::runRaw(
        CAMFW_BIN, {"dump", "--simulate", eeprom().toStdString(), "--out", target.string(), "--length", "100"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find(target.string()), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_EQ(fs::symlink_status(target).type(), c.type);
    if (c.type == fs::file_type::directory) {
      EXPECT_TRUE(fs::is_empty(target));
    }
    EXPECT_EQ(entries(dir_), before) << "nothing written beside it";
  }
}

// What is written is a whole regular file under the name as given, byte for byte, and the
// message names that file.
TEST_F(CliTest, DumpWritesTheNameAsGiven) {
  struct Case {
    const char* name;
    std::string out;  // relative to the folder, as given
    std::function<void(const fs::path&)> before;
    std::string written;             // the regular file that gets the dump
    std::optional<fs::perms> perms;  // of the written file
  };
  const Case cases[] = {
      {"NotUtf8", "backup-\xff\xfe.bin", [](const fs::path&) {}, "backup-\xff\xfe.bin", std::nullopt},
      {"ReplacesAFileAndKeepsItsPermissions", "old.bin",
       [](const fs::path& d) {
         std::ofstream(d / "old.bin") << "an earlier backup, longer than the new one is going to be......"
                                         "...................................................................";
         fs::permissions(d / "old.bin", fs::perms::owner_read | fs::perms::owner_write);
       },
       "old.bin", fs::perms::owner_read | fs::perms::owner_write},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.before(dir_);
    const std::string out = (dir_ / c.out).string();
    const camfw::test::RawResult r =
        camfw::test::runRaw(CAMFW_BIN, {"dump", "--simulate", eeprom().toStdString(), "--out", out, "--length", "100"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Named as it can be shown: a byte that is not UTF-8 is shown as U+FFFD.
    EXPECT_EQ(r.out, "Wrote 100 bytes of EEPROM from camera 1234:5679 to " + camfw::io::shownText(out) + "\n");
    const fs::path written = dir_ / c.written;
    ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(written)));
    EXPECT_EQ(readFile(written), std::vector<std::uint8_t>(eeprom_.begin(), eeprom_.begin() + 100));
    if (c.perms) {
      EXPECT_EQ(fs::status(written).permissions(), *c.perms);
    }
  }
  // Only the memory files and what the cases made: no part file left beside them.
  EXPECT_EQ(entries(dir_), 2u + 2u);
}

}  // namespace
