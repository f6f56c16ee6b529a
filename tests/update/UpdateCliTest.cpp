// camfw update as a user or a script runs it, on simulated cameras: the verdict, the exit
// status, the stage named on failure, the refusal without a terminal, one JSON document, and
// Ctrl-C while the camera is written.
#include <gtest/gtest.h>
#include <signal.h>

#include <QByteArray>
#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "package/EncryptedPackage.h"
#include "package/SyntheticImage.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr const char* kPassphrase = "update cli test passphrase";

struct Result {
  int exitCode = -1;
  std::string out;
  std::string err;
};

void writeBytes(const fs::path& path, const Bytes& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Bytes readBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

Bytes flashImage(std::uint16_t version, std::uint32_t seed, std::size_t flashLength = 16384) {
  camfw::SyntheticImageSpec params;
  params.firmwareVersion = version;
  params.flashLength = flashLength;
  params.seed = seed;
  return camfw::makeSyntheticImage(params);
}

class UpdateCliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    fs::create_directories(resources());
    fs::create_directory_symlink(fs::path(CAMFW_SOURCE_DIR) / "resources" / "Localizable", resources() / "Localizable");
    std::ofstream(path("passphrase")) << kPassphrase << "\n";
    writeBytes(path("old.bin"), flashImage(0x0100, 3));
  }

  fs::path path(const std::string& name) const { return fs::path(dir_.path().toStdString()) / name; }
  fs::path resources() const { return path("res"); }

  // The catalogue as an encrypted package, so the version comparison decides the offer.
  void packageCatalogue(const std::vector<std::pair<std::string, Bytes>>& images) {
    camfw::package::PackageLists lists;
    for (const auto& [name, bytes] : images) {
      lists.names.push_back(name);
      lists.lengths.push_back(bytes.size());
      lists.images.push_back(bytes);
    }
    std::string error;
    ASSERT_TRUE(camfw::package::writePackage(resources(), lists, kPassphrase, &error)) << error;
  }

  std::string flashCamera(const std::string& extra = "") const {
    return "hxm4,chip=0xb3,request-us=0,image=" + path("old.bin").string() + ",flash=" + path("flash.bin").string() +
           (extra.empty() ? "" : "," + extra);
  }

  // `reader`, when given, takes the program's standard output through a pipe.
  QProcess* start(const std::vector<std::string>& args, QProcess* reader = nullptr) {
    process_ = std::make_unique<QProcess>();
    if (reader) process_->setStandardOutputProcess(reader);
    QStringList list{QStringLiteral("update"), QStringLiteral("--resources"), QString::fromStdString(resources().string()),
                     QStringLiteral("--passphrase-file"), QString::fromStdString(path("passphrase").string())};
    for (const std::string& a : args) list << QString::fromStdString(a);
    process_->setStandardInputFile(QProcess::nullDevice());  // no terminal to ask on
    process_->start(QStringLiteral(CAMFW_BIN), list);
    EXPECT_TRUE(process_->waitForStarted());
    return process_.get();
  }

  Result run(const std::vector<std::string>& args) {
    QProcess* p = start(args);
    EXPECT_TRUE(p->waitForFinished(120000));
    Result r;
    r.exitCode = p->exitStatus() == QProcess::NormalExit ? p->exitCode() : -1;
    r.out = p->readAllStandardOutput().toStdString();
    r.err = p->readAllStandardError().toStdString();
    return r;
  }

  QTemporaryDir dir_;
  std::unique_ptr<QProcess> process_;
};

TEST_F(UpdateCliTest, ExitStatusAndMessageFollowTheVerdictAndTheRun) {
  const Bytes image = flashImage(0x0200, 7);
  packageCatalogue({{"cam_QT40615_v2.bin", image}});
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int exitCode;
    const char* inOutput;  // stdout for the verdict and results, stderr for errors
    bool written;          // the camera holds the new image afterwards
  };
  const std::vector<Case> cases = {
      {"Updated", {"--yes", "--simulate", flashCamera()}, 0, "Firmware 000200 has been installed", true},
      {"ThenUpToDate", {"--yes", "--simulate", flashCamera()}, 0, "Nothing to do.", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Result r = run(c.args);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.out << r.err;
    EXPECT_NE(r.out.find(c.inOutput), std::string::npos) << r.out;
    const Bytes flash = readBytes(path("flash.bin"));
    ASSERT_GE(flash.size(), image.size() - 4);
    EXPECT_EQ(std::equal(image.begin() + 4, image.end(), flash.begin()), c.written);
  }
}

TEST_F(UpdateCliTest, FailuresExitOneAndNameTheStage) {
  // The image for chip 0xb0 is larger than the cameras' 64 KiB flash chip: refused at the erase.
  packageCatalogue({{"cam_QT40615_v2.bin", flashImage(0x0200, 7)}, {"cam_QT4061R_v2.bin", flashImage(0x0200, 7, 70000)}});
  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* inError;
  };
  const std::vector<Case> cases = {
      {"ImageLargerThanTheChip", {"--yes", "--simulate", flashCamera("chip=0xb0")}, "failed at the erase stage"},
      {"NoTerminalWithoutYes", {"--simulate", flashCamera()}, "no terminal to confirm"},
      {"NoCamera", {"--yes", "--simulate", "eeprom,request-us=0"}, "no camera attached"},
      {"NoImageForTheChip", {"--yes", "--simulate", "hxm4,chip=0x42,request-us=0,image=" + path("old.bin").string()},
       "no firmware for chip id 0x42"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(path("flash.bin"));
    const Result r = run(c.args);
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    EXPECT_NE(r.err.find(c.inError), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find("has been installed"), std::string::npos) << "no completion";
  }
  // Refused for want of a terminal: the camera was not touched.
  const Bytes old = readBytes(path("old.bin"));
  run({"--simulate", flashCamera()});
  const Bytes flash = readBytes(path("flash.bin"));
  EXPECT_TRUE(std::equal(old.begin() + 4, old.end(), flash.begin()));
}

TEST_F(UpdateCliTest, JsonIsOneDocumentWithVerdictResultStageAndVersions) {
  packageCatalogue({{"cam_QT40615_v2.bin", flashImage(0x0200, 7)}, {"cam_QT4061R_v2.bin", flashImage(0x0200, 7, 70000)}});
  struct Case {
    const char* name;
    std::string camera;
    const char* result;
    QJsonValue stage;
  };
  for (const Case& c : {Case{"Completed", flashCamera(), "completed", QJsonValue(QJsonValue::Null)},
                        Case{"Failed", flashCamera("chip=0xb0"), "failed", QJsonValue("erase")}}) {
    SCOPED_TRACE(c.name);
    fs::remove(path("flash.bin"));
    const Result r = run({"--yes", "--json", "--simulate", c.camera});
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(r.out), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << "standard output is one JSON document: " << r.out;
    const QJsonObject o = doc.object();
    EXPECT_EQ(o["verdict"].toString(), QStringLiteral("offered"));
    EXPECT_EQ(o["result"].toString(), QString::fromLatin1(c.result));
    EXPECT_EQ(o["stage"], c.stage);
    EXPECT_EQ(o["versions"].toObject()["camera"].toString(), QStringLiteral("000100"));
    EXPECT_EQ(o["versions"].toObject()["image"].toString(), QStringLiteral("000200"));
    EXPECT_TRUE(o["execution_time"].isDouble());
  }
}

TEST_F(UpdateCliTest, JsonIsOneDocumentAlsoWhenNoCameraCouldBeLookedAt) {
  packageCatalogue({{"cam_QT40615_v2.bin", flashImage(0x0200, 7)}});
  const Result r = run({"--yes", "--json", "--simulate", "no-such-camera-type"});
  EXPECT_EQ(r.exitCode, 1);
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(r.out), &error);
  ASSERT_EQ(error.error, QJsonParseError::NoError) << "standard output is one JSON document: " << r.out;
  EXPECT_EQ(doc.object()["result"].toString(), QStringLiteral("error"));
  EXPECT_TRUE(doc.object()["verdict"].isNull());
  EXPECT_NE(doc.object()["message"].toString().indexOf(QStringLiteral("no-such-camera-type")), -1);
}

TEST_F(UpdateCliTest, EepromCameraTakesTheNamedImage) {
  camfw::SyntheticEepromSpec oldSpec;
  oldSpec.product = "Old EEPROM Camera";
  oldSpec.seed = 4;
  oldSpec.length = 4096;
  writeBytes(path("eeprom.bin"), camfw::makeSyntheticEepromImage(oldSpec));
  camfw::SyntheticEepromSpec newSpec;
  newSpec.firmwareVersion = 0x00020000;
  newSpec.length = 4096;
  newSpec.seed = 8;
  const Bytes image = camfw::makeSyntheticEepromImage(newSpec);
  packageCatalogue({{"cam_QT40615_v2.bin", flashImage(0x0200, 7)}, {"eeprom-camera.bin", image}});
  const std::string camera = "eeprom,request-us=0,eeprom=" + path("eeprom.bin").string();

  Result r = run({"--yes", "--family", "eeprom", "--image", "eeprom-camera.bin", "--simulate", camera});
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("Firmware update completed. Please reconnect your device. "), std::string::npos) << r.out;
  const Bytes memory = readBytes(path("eeprom.bin"));
  ASSERT_GE(memory.size(), image.size());
  EXPECT_TRUE(std::equal(image.begin() + 356, image.end(), memory.begin() + 356));

  r = run({"--yes", "--family", "eeprom", "--image", "missing.bin", "--simulate", camera});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("no image named missing.bin"), std::string::npos) << r.err;

  // A failed EEPROM run tells how to write this camera again, image name included.
  r = run({"--yes", "--family", "eeprom", "--image", "eeprom-camera.bin", "--simulate", camera + ",flip-read=0.05,seed=3"});
  EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
  EXPECT_NE(r.err.find("run 'camfw update --family eeprom --image eeprom-camera.bin' again"), std::string::npos) << r.err;
}

TEST_F(UpdateCliTest, ReaderThatGoesAwayDoesNotStopTheWriting) {
  // As with `camfw update --yes | head -n 1`: the reader of standard output is gone while the
  // camera is written, and a line written then must not end the program with the camera blank.
  const Bytes image = flashImage(0x0200, 7);
  packageCatalogue({{"cam_QT40615_v2.bin", image}});
  QProcess reader;
  QProcess* p = start({"--yes", "--simulate", flashCamera("request-us=200")}, &reader);
  reader.start(QStringLiteral("true"), QStringList());
  ASSERT_TRUE(reader.waitForFinished(60000));
  ASSERT_TRUE(p->waitForFinished(120000));
  EXPECT_EQ(p->exitStatus(), QProcess::NormalExit) << "not ended by a signal";
  EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
  const Bytes flash = readBytes(path("flash.bin"));
  ASSERT_GE(flash.size(), image.size() - 4);
  EXPECT_TRUE(std::equal(image.begin() + 4, image.end(), flash.begin()));
}

TEST_F(UpdateCliTest, CtrlCWhileWritingWarnsAndGoesOnThenASecondOneStops) {
  packageCatalogue({{"cam_QT40615_v2.bin", flashImage(0x0200, 7)}});
  struct Case {
    const char* name;
    int first, second;
  };
  // A closed terminal or a polite kill is taken like Ctrl-C: the camera is not left half-written
  // by the first one.
  for (const Case& c : {Case{"CtrlCTwice", SIGINT, SIGINT}, Case{"HangUpThenTerminate", SIGHUP, SIGTERM}}) {
    SCOPED_TRACE(c.name);
    fs::remove(path("flash.bin"));
    // A slow bus, so that the writing lasts long enough to be interrupted.
    QProcess* p = start({"--yes", "--simulate", flashCamera("request-us=3000")});
    QByteArray err;
    const auto waitFor = [&](const char* text) {
      QDeadlineTimer guard(std::chrono::seconds(60));
      while (!err.contains(text) && !guard.hasExpired() && p->state() == QProcess::Running) {
        p->waitForReadyRead(100);
        err += p->readAllStandardError();
      }
      err += p->readAllStandardError();  // what came just before the program ended
      return err.contains(text);
    };
    ASSERT_TRUE(waitFor("Writing the firmware")) << err.toStdString();
    ::kill(static_cast<pid_t>(p->processId()), c.first);
    ASSERT_TRUE(waitFor("leaves the camera partly written")) << err.toStdString();
    EXPECT_EQ(p->state(), QProcess::Running) << "the first signal lets the update go on";
    ::kill(static_cast<pid_t>(p->processId()), c.second);
    ASSERT_TRUE(p->waitForFinished(60000));
    err += p->readAllStandardError();
    EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
    EXPECT_NE(p->exitCode(), 0);
    EXPECT_NE(err.indexOf("run 'camfw update' again"), -1) << err.toStdString();
  }
}

}  // namespace
