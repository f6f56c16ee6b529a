// camfw update as a user or a script runs it, on simulated cameras: the verdict, the exit
// status, the stage named on failure, the refusal without a terminal, one JSON document, and
// Ctrl-C while the camera is written.
#include <gtest/gtest.h>
#include <signal.h>

#include <QByteArray>
#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "UpdateCliFixture.h"

namespace fs = std::filesystem;

namespace {

using namespace camfw::test;

// An EEPROM camera's present memory, written to `file` (seed 4), and the newer image (version
// 020000, seed 8) that the catalogue of a test offers it.
Bytes oldEepromAndNewImage(const fs::path& file, std::size_t length, const char* product = nullptr) {
  camfw::SyntheticEepromSpec old;
  if (product) old.product = product;
  old.seed = 4;
  old.length = length;
  writeBytes(file, camfw::makeSyntheticEepromImage(old));
  camfw::SyntheticEepromSpec newer;
  newer.firmwareVersion = 0x00020000;
  newer.length = length;
  newer.seed = 8;
  return camfw::makeSyntheticEepromImage(newer);
}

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
  packageCatalogue(
      {{"cam_QT40615_v2.bin", flashImage(0x0200, 7)}, {"cam_QT4061R_v2.bin", flashImage(0x0200, 7, 70000)}});
  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* inError;
  };
  const std::vector<Case> cases = {
      {"ImageLargerThanTheChip", {"--yes", "--simulate", flashCamera("chip=0xb0")}, "failed at the erase stage"},
      {"NoTerminalWithoutYes", {"--simulate", flashCamera()}, "no terminal to confirm"},
      {"NoCamera", {"--yes", "--simulate", "eeprom,request-us=0"}, "no camera attached"},
      {"NoImageForTheChip",
       {"--yes", "--simulate", "hxm4,chip=0x42,request-us=0,image=" + path("old.bin").string()},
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
  packageCatalogue(
      {{"cam_QT40615_v2.bin", flashImage(0x0200, 7)}, {"cam_QT4061R_v2.bin", flashImage(0x0200, 7, 70000)}});
  struct Case {
    const char* name;
    std::string camera;
    const char* result;
    QJsonValue stage;
    QJsonValue usbStatus;  // the first request that failed, when one did
    bool address;          // where the run stopped, for a failure while writing
  };
  const QJsonValue none(QJsonValue::Null);
  for (const Case& c : {Case{"Completed", flashCamera(), "completed", none, none, false},
                        Case{"Refused", flashCamera("chip=0xb0"), "failed", QJsonValue("erase"), none, false},
                        Case{"Unplugged", flashCamera("erase-ms=0,unplug-after=1000"), "failed", QJsonValue("program"),
                             QJsonValue("0xe00002c0"), true}}) {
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
    EXPECT_EQ(o["usb_status"], c.usbStatus);
    EXPECT_EQ(o["format"].toInt(), 2);
    EXPECT_EQ(o["failed_address"].isString(), c.address) << o["failed_address"].toString().toStdString();
    if (c.address) {
      const QString message = o["message"].toString();
      EXPECT_TRUE(
          message.contains(QStringLiteral("a USB request failed: no device (LIBUSB_ERROR_NO_DEVICE) at address ") +
                           o["failed_address"].toString()))
          << message.toStdString();
    }
    const QJsonObject versions = o["versions"].toObject();
    EXPECT_EQ(versions["before"].toString(), QStringLiteral("000100"));
    EXPECT_EQ(versions["image"].toString(), QStringLiteral("000200"));
    // Verified: the image; after a failure the camera's content is not known.
    EXPECT_EQ(versions["after"], c.result == std::string("completed") ? QJsonValue("000200") : none);
    EXPECT_EQ(o["device"].toObject()["vid"].toString(), QStringLiteral("1234"));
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
  const Bytes image = oldEepromAndNewImage(path("eeprom.bin"), 4096, "Old EEPROM Camera");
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
  r = run(
      {"--yes", "--family", "eeprom", "--image", "eeprom-camera.bin", "--simulate", camera + ",flip-read=0.05,seed=3"});
  EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
  EXPECT_NE(r.err.find("run 'camfw update --family eeprom --image eeprom-camera.bin' again"), std::string::npos)
      << r.err;
}

// An EEPROM camera cut off part-way carries no finishing header, so it may come up with its
// controller's own ids: the next run still finds it by probing, takes it for the camera of the
// record on its port, and a verified run removes that record.
TEST_F(UpdateCliTest, EepromCameraCutOffIsRepairedOnItsPortWhateverIdsItComesUpWith) {
  const Bytes image = oldEepromAndNewImage(path("eeprom.bin"), 4096);
  packageCatalogue({{"eeprom-camera.bin", image}});
  const std::string eeprom = "eeprom=" + path("eeprom.bin").string();

  Result r = run({"--yes", "--family", "eeprom", "--image", "eeprom-camera.bin", "--simulate",
                  "eeprom,request-us=0,port=1-3,unplug-after=100," + eeprom});
  EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
  EXPECT_NE(r.err.find("the camera was removed during the update"), std::string::npos) << r.err;
  Bytes memory = readBytes(path("eeprom.bin"));
  ASSERT_GE(memory.size(), 4u);
  EXPECT_EQ(Bytes(memory.begin(), memory.begin() + 4), Bytes(4, 0xFF)) << "no finishing header yet";

  r = run({"--yes", "--json", "--family", "eeprom", "--image", "eeprom-camera.bin", "--simulate",
           "eeprom,request-us=0,port=1-3,vid=0x0c45,pid=0x0001," + eeprom});
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(r.out)).object();
  EXPECT_EQ(o["verdict"].toString(), QStringLiteral("repair"));
  EXPECT_EQ(o["result"].toString(), QStringLiteral("completed"));
  memory = readBytes(path("eeprom.bin"));
  EXPECT_EQ(Bytes(memory.begin(), memory.begin() + 4), (Bytes{0x26, 0x00, 0x03, 0x00}));
  for (const fs::directory_entry& e : fs::directory_iterator(path("state") / "camfw")) {
    EXPECT_NE(e.path().filename().string().rfind("eeprom-", 0), 0u) << "a record is left: " << e.path();
  }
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

// An update cut short leaves a record; the next run on the camera says "repair" and writes it
// whatever its header says, and a verified run removes the record.
// The folder of records is a link someone planted: no repair record is written through it, the update
// runs all the same, and the terminal says the camera would not be recognised for a repair.
TEST_F(UpdateCliTest, AnUpdateWithoutItsRecordGoesOnAndSaysSo) {
  packageCatalogue({{"cam_QT40615_v2.bin", flashImage(0x0200, 7)}});
  fs::create_directories(path("elsewhere"));
  fs::create_directories(path("state"));
  fs::create_directory_symlink(path("elsewhere"), path("state") / "camfw");
  const Result r = run({"--yes", "--simulate", flashCamera("port=1-3")});
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_NE(r.err.find("could not be recorded on this computer: if it is cut short, the camera will not be "
                       "recognised here for a repair"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("is a symbolic link"), std::string::npos) << r.err;
  for (const fs::directory_entry& e : fs::directory_iterator(path("elsewhere"))) {
    EXPECT_NE(e.path().extension(), ".json") << "a record written through the link: " << e.path();
  }
}

TEST_F(UpdateCliTest, AnInterruptedUpdateIsRepairedByTheNextRun) {
  packageCatalogue({{"cam_QT40615_v2.bin", flashImage(0x0200, 7)}});
  const Result cut = run({"--yes", "--json", "--simulate", flashCamera("port=1-3,unplug-after=3000")});
  EXPECT_EQ(cut.exitCode, 1) << cut.out << cut.err;
  ASSERT_TRUE(fs::exists(path("state") / "camfw")) << "the run was recorded";

  struct Case {
    const char* name;
    std::string camera;
    std::vector<std::string> extra;
    const char* verdict;
  };
  // On another port the record decides nothing, but the headers, written last, are still erased;
  // --repair accepts the record on any port.
  for (const Case& c : {Case{"OtherPort", flashCamera("port=2-1"), {}, "no-firmware"},
                        Case{"OtherPortWithRepair", flashCamera("port=2-1"), {"--repair"}, "repair"}}) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args{"--json", "--simulate", c.camera};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const Result r = run(args);  // no --yes and no terminal: refused, nothing written
    EXPECT_EQ(json(r)["verdict"].toString(), QString::fromLatin1(c.verdict)) << r.err;
  }
  const Result repaired = run({"--yes", "--json", "--simulate", flashCamera("port=1-3")});
  EXPECT_EQ(repaired.exitCode, 0) << repaired.out << repaired.err;
  const QJsonObject o = json(repaired);
  EXPECT_EQ(o["verdict"].toString(), QStringLiteral("repair"));
  EXPECT_EQ(o["result"].toString(), QStringLiteral("completed"));
  std::vector<std::string> left;
  for (const fs::directory_entry& e : fs::directory_iterator(path("state") / "camfw")) {
    left.push_back(e.path().filename().string());
  }
  EXPECT_EQ(left, std::vector<std::string>{"history.jsonl"}) << "the verified run removed the record";
  // Both runs that wrote the camera are in the history: the cut one and the repair.
  QJsonArray runs;
  std::ifstream lines(path("state") / "camfw" / "history.jsonl");
  for (std::string line; std::getline(lines, line);) {
    runs.append(QJsonDocument::fromJson(QByteArray::fromStdString(line)).object());
  }
  ASSERT_EQ(runs.size(), 2);
  EXPECT_EQ(runs[0].toObject()["result"].toString(), QStringLiteral("failed"));
  EXPECT_EQ(runs[0].toObject()["device"].toObject()["port"].toString(), QStringLiteral("1-3"));
  EXPECT_EQ(runs[1].toObject()["result"].toString(), QStringLiteral("completed"));
  EXPECT_EQ(runs[1].toObject()["versions"].toObject()["after"].toString(), QStringLiteral("000200"));
  const Result again = run({"--yes", "--json", "--simulate", flashCamera("port=1-3")});
  EXPECT_EQ(json(again)["verdict"].toString(), QStringLiteral("up-to-date"));
}

// A camera at the catalogue image's version whose last write, the boot header's own 32 bytes,
// is not the image's (a run cut in that write: its first 16 bytes programmed, the rest still
// erased, or partly programmed) is offered the update again on a machine without the run's
// record, never called up to date; writing it again makes it the image, and up to date.
TEST_F(UpdateCliTest, ACameraWhoseLastWriteIsNotTheImagesIsOfferedAgain) {
  const Bytes image = flashImage(0x0200, 7);
  packageCatalogue({{"cam_QT40615_v2.bin", image}});
  Bytes content(image.begin() + 4, image.end());
  for (const std::uint8_t tail : {std::uint8_t{0xFF}, std::uint8_t{0xF7}}) {
    SCOPED_TRACE(static_cast<int>(tail));
    Bytes torn = content;
    for (std::size_t i = 16; i < 32; ++i) torn[i] = static_cast<std::uint8_t>(content[i] | tail);
    ASSERT_NE(torn, content);
    writeBytes(path("flash.bin"), torn);
    const Result offered = run({"--json", "--simulate", flashCamera()});  // no --yes: nothing written
    EXPECT_EQ(json(offered)["verdict"].toString(), QStringLiteral("differs")) << offered.err;
    EXPECT_NE(offered.err.find("differs from the catalogue image"), std::string::npos) << offered.err;
    const Result written = run({"--yes", "--json", "--simulate", flashCamera()});
    EXPECT_EQ(written.exitCode, 0) << written.out << written.err;
    EXPECT_EQ(json(written)["verdict"].toString(), QStringLiteral("differs"));
    EXPECT_EQ(json(written)["retries"].toInt(), 0);
    const Bytes flash = readBytes(path("flash.bin"));
    EXPECT_TRUE(std::equal(content.begin(), content.end(), flash.begin()));
    EXPECT_EQ(json(run({"--json", "--simulate", flashCamera()}))["verdict"].toString(), QStringLiteral("up-to-date"));
  }
}

// A lost request is repeated where it was lost, and the run's report counts it.
TEST_F(UpdateCliTest, ARunThatRetriedSaysHowOften) {
  packageCatalogue({{"cam_QT40615_v2.bin", flashImage(0x0200, 7)}});
  const Result r = run({"--yes", "--json", "--simulate", flashCamera("fail-rate=0.003,seed=5")});
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_EQ(json(r)["result"].toString(), QStringLiteral("completed"));
  EXPECT_GE(json(r)["retries"].toInt(), 1);
}

TEST_F(UpdateCliTest, ReinstallWritesACameraThatIsUpToDate) {
  packageCatalogue({{"cam_QT40615_v2.bin", flashImage(0x0200, 7)}});
  ASSERT_EQ(run({"--yes", "--simulate", flashCamera()}).exitCode, 0);
  const Result r = run({"--yes", "--json", "--reinstall", "--simulate", flashCamera()});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  const QJsonObject o = json(r);
  EXPECT_EQ(o["verdict"].toString(), QStringLiteral("reinstall"));
  EXPECT_EQ(o["result"].toString(), QStringLiteral("completed"));
}

TEST_F(UpdateCliTest, NoVerdictFromACameraOrCatalogueThatCouldNotBeRead) {
  packageCatalogue({{"cam_QT40615_v2.bin", flashImage(0x0200, 7)}});
  const Result unreadable = run({"--yes", "--json", "--simulate", flashCamera("fail-rate=1")});
  EXPECT_EQ(unreadable.exitCode, 1);
  EXPECT_EQ(json(unreadable)["result"].toString(), QStringLiteral("unreadable"));
  EXPECT_TRUE(json(unreadable)["verdict"].isNull());
  EXPECT_NE(unreadable.err.find("could not read the camera"), std::string::npos) << unreadable.err;

  std::ofstream(path("passphrase")) << "not the passphrase\n";
  const Result locked = run({"--yes", "--json", "--simulate", flashCamera()});
  EXPECT_EQ(locked.exitCode, 1);
  EXPECT_EQ(json(locked)["result"].toString(), QStringLiteral("error"));
  EXPECT_NE(locked.err.find("catalogue could not be opened"), std::string::npos) << locked.err;
  EXPECT_EQ(locked.out.find("Nothing to do"), std::string::npos);
}

// camfw verify compares the flash with the image the camera would be given.
TEST_F(UpdateCliTest, VerifySaysWhetherTheFlashHoldsTheImage) {
  const Bytes image = flashImage(0x0200, 7);
  packageCatalogue({{"cam_QT40615_v2.bin", image}});
  const Result before = run({"--json", "--simulate", flashCamera()}, "verify");
  EXPECT_EQ(before.exitCode, 1);
  QJsonObject o = json(before);
  EXPECT_EQ(o["result"].toString(), QStringLiteral("differs"));
  EXPECT_GT(o["differing_bytes"].toInteger(), 0);
  EXPECT_EQ(o["image"].toString(), QStringLiteral("cam_QT40615_v2.bin"));

  ASSERT_EQ(run({"--yes", "--simulate", flashCamera()}).exitCode, 0);
  const Result after = run({"--json", "--simulate", flashCamera("flip-read=0.0005,seed=5")}, "verify");
  EXPECT_EQ(after.exitCode, 0) << after.err;
  EXPECT_EQ(json(after)["result"].toString(), QStringLiteral("match")) << "flipped bits are read again";

  // One byte changed behind the updater's back: found, with its address.
  Bytes flash = readBytes(path("flash.bin"));
  flash[0x1234] ^= 0x10;
  writeBytes(path("flash.bin"), flash);
  const Result changed = run({"--json", "--simulate", flashCamera()}, "verify");
  EXPECT_EQ(changed.exitCode, 1);
  o = json(changed);
  EXPECT_EQ(o["result"].toString(), QStringLiteral("differs"));
  EXPECT_EQ(o["first_difference"].toString(), QStringLiteral("0x001234"));
  EXPECT_EQ(o["differing_bytes"].toInteger(), 1);
}

// An EEPROM camera is compared with the named image, all but its own identity block.
TEST_F(UpdateCliTest, VerifyComparesAnEepromCameraOutsideItsIdentityBlock) {
  packageCatalogue({{"eeprom-camera.bin", oldEepromAndNewImage(path("eeprom.bin"), 1024)}});
  const std::string camera = "eeprom,request-us=0,eeprom=" + path("eeprom.bin").string();
  const std::vector<std::string> verify{"--json",     "--family", "eeprom", "--image", "eeprom-camera.bin",
                                        "--simulate", camera};
  EXPECT_EQ(json(run(verify, "verify"))["result"].toString(), QStringLiteral("differs"));
  ASSERT_EQ(run({"--yes", "--family", "eeprom", "--image", "eeprom-camera.bin", "--simulate", camera}).exitCode, 0);

  struct Case {
    const char* name;
    std::size_t address;  // the byte changed behind the updater's back
    const char* result;
  };
  for (const Case& c : {Case{"AsWritten", 0, "match"}, Case{"IdentityBlockIsTheCamerasOwn", 0x80, "match"},
                        Case{"ChangedByte", 0x200, "differs"}, Case{"HeaderByte", 1, "differs"}}) {
    SCOPED_TRACE(c.name);
    Bytes memory = readBytes(path("eeprom.bin"));
    const Bytes kept = memory;
    if (c.address != 0) memory[c.address] ^= 0x01;
    writeBytes(path("eeprom.bin"), memory);
    const Result r = run(verify, "verify");
    const QJsonObject o = json(r);
    EXPECT_EQ(o["result"].toString(), QString::fromLatin1(c.result)) << r.err;
    EXPECT_EQ(r.exitCode, std::string(c.result) == "match" ? 0 : 1);
    if (std::string(c.result) == "differs") {
      EXPECT_EQ(o["first_difference"].toString(), QString::asprintf("0x%06zX", c.address));
      EXPECT_EQ(o["differing_bytes"].toInteger(), 1);
    }
    writeBytes(path("eeprom.bin"), kept);
  }
}

}  // namespace

namespace {

// camfw install writes a file only into the camera it is meant for (its header's ids, and the
// chip type of the firmware the camera carries), through the run `update` makes, whatever its
// version; anything else is refused with the reason and the camera is left as it was.
TEST_F(UpdateCliTest, InstallWritesOnlyAFileMeantForTheCamera) {
  const auto image = [](std::uint16_t pid, bool codeArea) {
    camfw::SyntheticImageSpec params;
    params.firmwareVersion = 0x0090;  // older than the camera's: a file is written as named
    params.pid = pid;
    params.codeArea = codeArea;
    params.flashLength = 16384;
    params.seed = 11;
    return camfw::makeSyntheticImage(params);
  };
  writeBytes(path("blank.bin"), Bytes(64 * 1024, 0xFF));
  struct Case {
    const char* name;
    Bytes file;
    std::string camera;
    int exitCode;
    const char* result;
    const char* says;
  } cases[] = {
      {"Meant", image(0x5678, false), flashCamera(), 0, "completed", "Update completed"},
      {"OtherProduct", image(0x5679, false), flashCamera(), 1, "refused",
       "is meant for cameras 1234:5679, and this camera is 1234:5678"},
      {"OtherChipType", image(0x5678, true), flashCamera(), 1, "refused",
       "has chip type 2, and the camera's firmware chip type 1"},
      {"NoFirmwareToCompare", image(0x5678, false), "hxm4,chip=0xb3,request-us=0,flash=" + path("blank.bin").string(),
       1, "refused", "carries no firmware header"},
      {"EepromImage", camfw::makeSyntheticEepromImage({}), flashCamera(), 1, "refused", "is an EEPROM camera's image"},
      {"NoImage", Bytes{1, 2, 3}, flashCamera(), 1, "refused", "is no serial-flash firmware image"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(path("flash.bin"));
    writeBytes(path("file.bin"), c.file);
    const Bytes blankBefore = readBytes(path("blank.bin"));
    const Result r = run({"--yes", "--json", path("file.bin").string(), "--simulate", c.camera}, "install");
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
    const QJsonObject o = json(r);
    EXPECT_EQ(o["result"].toString().toStdString(), c.result) << r.out;
    EXPECT_NE((r.err + o["message"].toString().toStdString()).find(c.says), std::string::npos) << r.out << r.err;
    const Bytes flash = readBytes(path("flash.bin"));
    const Bytes old = readBytes(path("old.bin"));
    const bool holdsFile = c.file.size() > 4 && flash.size() >= c.file.size() - 4 &&
                           std::equal(c.file.begin() + 4, c.file.end(), flash.begin());
    if (c.exitCode == 0) {
      EXPECT_TRUE(holdsFile);
      EXPECT_EQ(o["versions"].toObject()["after"].toString(), QStringLiteral("000090"));
    } else if (c.camera == flashCamera()) {
      // Refused before the camera was opened (no flash file saved), or left as it was.
      EXPECT_TRUE(flash.empty() ||
                  (flash.size() >= old.size() - 4 && std::equal(old.begin() + 4, old.end(), flash.begin())))
          << "the camera is as it was";
    } else {
      EXPECT_EQ(readBytes(path("blank.bin")), blankBefore) << "the camera is as it was";
    }
  }
  EXPECT_EQ(run({"--yes", path("missing.bin").string(), "--simulate", flashCamera()}, "install").exitCode, 1);
  EXPECT_EQ(run({"--yes", "--simulate", flashCamera()}, "install").exitCode, 2) << "no file";
  EXPECT_EQ(run({"--yes", "--resources", "x", path("file.bin").string()}, "install").exitCode, 2) << "no catalogue";
}

}  // namespace

namespace {

// The command line speaks the user's language throughout, in texts of its own where the window's
// would speak of its button, its window or its title.
TEST_F(UpdateCliTest, SpeaksTheUsersLanguageInItsOwnWords) {
  packageCatalogue({{"cam_QT40615_v2.bin", flashImage(0x0200, 7)}});
  writeBytes(path("blank.bin"), Bytes(64 * 1024, 0xFF));
  camfw::SyntheticImageSpec other;
  other.pid = 0x5679;
  other.flashLength = 16384;
  writeBytes(path("other.bin"), camfw::makeSyntheticImage(other));
  struct Case {
    const char* language;
    std::vector<std::string> says;      // the run's own lines, in the language
    std::vector<std::string> never;     // the window's words
    std::vector<std::string> refusals;  // a run with no camera, and an image file meant for other cameras
    std::vector<std::string> others;    // list, catalogue, update --all and the station
    std::vector<std::string> failures;  // an update that fails, and two cameras with no --device
  } cases[] = {
      {"en",
       {"Camera ", "firmware none", "Firmware 000200 can be installed.", "Update completed in ", "Nothing to do."},
       {"Press the button", "window", "Camera Firmware Updater"},
       {"camfw update: no camera attached (no device answered",
        "is meant for cameras 1234:5679, and this camera is "
        "1234:5678; nothing was written"},
       {"FAMILY  CHIP  FIRMWARE  PRODUCT", "force update: no", ": updated to firmware 000200 and verified in ",
        "The 1 written camera was updated and verified.", ": plugged in, firmware 000100, writing 000200",
        "Station stopped: 1 camera done, 1 updated, 0 needing attention."},
       {"camfw update: the update failed at the erase stage (erasing the flash): every request went through, but "
        "the camera's content differed or it stayed busy at address 0x000000.",
        "camfw update: 2 serial-flash cameras are attached; name the one to use with --device BUS:ADDR, VID:PID or "
        "SERIAL. Nothing was written.\n  001:001  "}},
      {"de",
       {"Kamera ", "Firmware keine", "Firmware 000200 kann installiert werden.", "Aktualisierung in ",
        "Nichts zu tun."},
       {"Schaltfläche", "Fenster", "Kamera-Firmware-Aktualisierung", "Update completed", "Nothing to do"},
       {"camfw update: keine Kamera angeschlossen (kein Gerät",
        "ist für die Kameras 1234:5679 bestimmt, diese Kamera ist 1234:5678; es wurde nichts geschrieben"},
       {"FAMILIE  CHIP  FIRMWARE  PRODUKT", "Erzwingen:    nein", ": auf Firmware 000200 aktualisiert und in ",
        "Die 1 beschriebene Kamera wurde aktualisiert und geprüft.",
        ": angeschlossen, Firmware 000100, schreibe 000200",
        "Station beendet: 1 Kamera fertig, 1 aktualisiert, 0 brauchen Aufmerksamkeit."},
       {"camfw update: die Aktualisierung ist in der Phase erase fehlgeschlagen (Löschen des Flash-Speichers): jede "
        "Anfrage kam durch, aber der Inhalt der Kamera wich ab oder sie blieb beschäftigt, bei Adresse 0x000000.",
        "camfw update: 2 Serial-Flash-Kameras sind angeschlossen; die zu verwendende mit --device BUS:ADDR, VID:PID "
        "oder SERIENNUMMER angeben. Es wurde nichts geschrieben.\n  001:001  "}},
      {"fr",
       {"Caméra ", "micrologiciel aucun", "Le micrologiciel 000200 peut être installé.", "Mise à jour terminée en ",
        "Rien à faire."},
       {"bouton", "fenêtre", "Mise à jour du micrologiciel de caméra", "Update completed", "Nothing to do"},
       {"camfw update: aucune caméra branchée (aucun appareil",
        "est destiné aux caméras 1234:5679, et cette caméra est 1234:5678 ; rien n’a été écrit"},
       {"FAMILLE  PUCE  MICROLOGICIEL  PRODUIT", "mise à jour forcée : non",
        " : mis à jour vers le micrologiciel 000200 et vérifié en ", "La caméra écrite a été mise à jour et vérifiée.",
        " : branchée, micrologiciel 000100, écriture de 000200",
        "Station arrêtée : 1 caméra traitée, 1 mise à jour, 0 demandant votre attention."},
       {"camfw update: la mise à jour a échoué à l’étape erase (effacement de la mémoire flash) : chaque requête a "
        "abouti, mais le contenu de la caméra différait ou elle restait occupée, à l’adresse 0x000000.",
        "camfw update: 2 caméras à mémoire flash série sont branchées ; indiquez celle à utiliser avec --device "
        "BUS:ADDR, VID:PID ou NUMÉRO_DE_SÉRIE. Rien n’a été écrit.\n  001:001  "}},
  };
  const char* before = std::getenv("LANGUAGE");
  const std::string saved = before ? before : "";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    ::setenv("LANGUAGE", c.language, 1);
    writeBytes(path("flash.bin"), readBytes(path("blank.bin")));
    const std::string camera = "hxm4,chip=0xb3,request-us=0,flash=" + path("flash.bin").string();
    const Result written = run({"--yes", "--simulate", camera});
    const Result again = run({"--yes", "--simulate", camera});
    EXPECT_EQ(written.exitCode, 0) << written.err;
    EXPECT_EQ(again.exitCode, 0) << again.err;
    const std::string said = written.out + written.err + again.out + again.err;
    for (const std::string& text : c.says) EXPECT_NE(said.find(text), std::string::npos) << text << "\n" << said;
    for (const std::string& text : c.never) EXPECT_EQ(said.find(text), std::string::npos) << text << "\n" << said;
    const Result none = run({"--yes", "--simulate", "eeprom,request-us=0"});
    const Result refused = run({"--yes", path("other.bin").string(), "--simulate", flashCamera()}, "install");
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_EQ(refused.exitCode, 1);
    const std::string refusals = none.err + refused.err;
    for (const std::string& text : c.refusals) {
      EXPECT_NE(refusals.find(text), std::string::npos) << text << "\n" << refusals;
    }
    std::string others = run({"--simulate", flashCamera()}, "list").out + run({}, "catalogue").out;
    fs::remove(path("flash.bin"));
    const Result all = run({"--all", "--yes", "--simulate", flashCamera()});
    fs::remove(path("flash.bin"));
    const Result station = run({"--count", "1", "--simulate", flashCamera()}, "station");
    EXPECT_EQ(all.exitCode, 0) << all.err;
    EXPECT_EQ(station.exitCode, 0) << station.err;
    others += all.out + all.err + station.out + station.err;
    for (const std::string& text : c.others) EXPECT_NE(others.find(text), std::string::npos) << text << "\n" << others;
    // The failing camera is one of its own, so that the repair its failure records is not the
    // next language's first camera's.
    writeBytes(path("flash.bin"), readBytes(path("blank.bin")));
    const Result failed =
        run({"--yes", "--simulate",
             "hxm4,chip=0xb3,request-us=0,no-latch,serial=CCC3,port=1-9,flash=" + path("failing.bin").string()});
    const std::string second = "hxm4,chip=0xb3,request-us=0,serial=BBB2,flash=" + path("second.bin").string();
    const Result ambiguous = run({"--yes", "--simulate", camera, "--simulate", second});
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_EQ(ambiguous.exitCode, 1);
    EXPECT_EQ(readBytes(path("flash.bin")), readBytes(path("blank.bin"))) << "the run with two cameras wrote neither";
    const std::string failures = failed.err + ambiguous.err;
    for (const std::string& text : c.failures) {
      EXPECT_NE(failures.find(text), std::string::npos) << text << "\n" << failures;
    }
  }
  if (before) {
    ::setenv("LANGUAGE", saved.c_str(), 1);
  } else {
    ::unsetenv("LANGUAGE");
  }
}

}  // namespace
