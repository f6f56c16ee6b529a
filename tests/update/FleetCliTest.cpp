// Many cameras at once from the command line: `camfw update --all` and `camfw station`, on
// simulated cameras of the same ids on ports of their own, each with its own flash file.
#include <gtest/gtest.h>
#include <signal.h>

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QStringList>
#include <map>

#include "UpdateCliFixture.h"

namespace {

using namespace camfw::test;

// Drives whole runs of the command-line tool against simulated cameras and checks each outcome
// from several sides: the exit status, the JSON report or log, and the bytes left in the flash
// files. The number given to a camera fixes its port, serial and flash file, so a later check can
// find the same camera by that number. The flash files outlast a run, so a second run in the same
// test meets the cameras as the first left them. The station tests build on the same fixture and
// add reading the log and following a process while it runs.
class FleetCliTest : public UpdateCliTest {
 protected:
  void SetUp() override {
    UpdateCliTest::SetUp();
    // The version 0x0200 given here is the one the reports print as 000200; the cameras start from
    // old.bin, which they report as 000100.
    image_ = flashImage(0x0200, 7);
    packageCatalogue({{"cam_QT40615_v2.bin", image_}});
  }

  fs::path flashOf(int n) const { return path("flash" + std::to_string(n) + ".bin"); }
  // Extras go at the end of the description: camera(3, "pid=0x5677") ends in
  // ",port=1-3,serial=SN3,pid=0x5677". With no extras the comma is left out as well.
  std::string camera(int n, const std::string& extra = "") const {
    return "hxm4,chip=0xb3,request-us=0,image=" + path("old.bin").string() + ",flash=" + flashOf(n).string() +
           ",port=1-" + std::to_string(n) + ",serial=SN" + std::to_string(n) + (extra.empty() ? "" : "," + extra);
  }
  // Cameras are numbered from 1, and `extras` needs entries only for the cameras that differ. The
  // count() check comes first because at() throws for a number without an entry.
  std::vector<std::string> cameras(int count, const std::map<int, std::string>& extras) const {
    std::vector<std::string> args;
    for (int n = 1; n <= count; ++n) {
      args.push_back("--simulate");
      args.push_back(camera(n, extras.count(n) ? extras.at(n) : ""));
    }
    return args;
  }
  // Byte 4 of the image belongs at byte 0 of the flash, so the first four image bytes are left out
  // of the comparison. The size check must come first: std::equal takes no end for the flash and
  // would read past a shorter one. A flash longer than the image still counts as holding it.
  bool holdsImage(int n) const {
    const Bytes flash = readBytes(flashOf(n));
    return flash.size() >= image_.size() - 4 && std::equal(image_.begin() + 4, image_.end(), flash.begin());
  }
  // Takes the first list by value, so the caller's list stays as it was and the result has to be
  // assigned to be kept.
  static std::vector<std::string> with(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  }
  // Two entries with the same port fall together and the later one wins. Checking the size of the
  // map therefore also shows that the ports were all different.
  static std::map<std::string, QJsonObject> byPort(const QJsonArray& cameras) {
    std::map<std::string, QJsonObject> out;
    for (const QJsonValue& v : cameras) {
      out[v.toObject()["device"].toObject()["port"].toString().toStdString()] = v.toObject();
    }
    return out;
  }

  // Runs each case of `command` and checks its exit status and the reason on standard error.
  struct Refusal {
    const char* name;
    std::vector<std::string> args;
    // The tables expect 2 when the options themselves are wrong and 1 when the options are fine
    // but the run cannot go ahead, as with no camera or no terminal.
    int exitCode;
    const char* inError;
  };
  void expectRefusals(const std::vector<Refusal>& cases, const char* command) {
    for (const Refusal& c : cases) {
      // Both checks below let the loop go on after a failure, so the trace is what tells which
      // case a message belongs to.
      SCOPED_TRACE(c.name);
      const Result r = run(c.args, command);
      EXPECT_EQ(r.exitCode, c.exitCode) << r.out << r.err;
      EXPECT_NE(r.err.find(c.inError), std::string::npos) << r.err;
    }
  }

  Bytes image_;
};

TEST_F(FleetCliTest, UpdateAllWritesFiveCamerasAtOnceAndOneFailingStopsNoOther) {
  // The third camera is cut off while its firmware is written.
  const Result r = run(with({"--all", "--yes", "--json"}, cameras(5, {{3, "erase-ms=0,unplug-after=1000"}})));
  // Four of the five cameras succeed, yet a single failure decides both the exit status and the
  // overall result.
  EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
  const QJsonObject doc = json(r);
  EXPECT_EQ(doc["result"].toString(), QStringLiteral("failed"));
  // The hint names the --device that finds the failed camera again once it is plugged back in.
  EXPECT_NE(doc["message"].toString().indexOf(QStringLiteral("run 'camfw update --device SN3' (port 1-3)")), -1)
      << doc["message"].toString().toStdString();
  const auto ports = byPort(doc["cameras"].toArray());
  // Stops the test here if a camera is absent, since ports.at() below would throw for it.
  ASSERT_EQ(ports.size(), 5u) << r.out;
  for (int n = 1; n <= 5; ++n) {
    const std::string port = "1-" + std::to_string(n);
    SCOPED_TRACE(port);
    const QJsonObject c = ports.at(port);
    EXPECT_EQ(c["device"].toObject()["serial"].toString().toStdString(), "SN" + std::to_string(n));
    EXPECT_EQ(c["verdict"].toString(), QStringLiteral("offered"));
    EXPECT_EQ(c["versions"].toObject()["before"].toString(), QStringLiteral("000100"));
    if (n == 3) {
      EXPECT_EQ(c["result"].toString(), QStringLiteral("failed"));
      EXPECT_EQ(c["stage"].toString(), QStringLiteral("program"));
      EXPECT_EQ(c["usb_status"].toString(), QStringLiteral("0xe00002c0"));
      EXPECT_TRUE(c["versions"].toObject()["after"].isNull());
      EXPECT_FALSE(holdsImage(n));
    } else {
      EXPECT_EQ(c["result"].toString(), QStringLiteral("completed"));
      EXPECT_EQ(c["versions"].toObject()["after"].toString(), QStringLiteral("000200"));
      EXPECT_TRUE(holdsImage(n));
    }
  }

  // The next run repairs the camera that failed, from its record, and leaves the others alone.
  const Result again = run(with({"--all", "--yes", "--json"}, cameras(5, {})));
  EXPECT_EQ(again.exitCode, 0) << again.out << again.err;
  const auto second = byPort(json(again)["cameras"].toArray());
  ASSERT_EQ(second.size(), 5u);
  for (const auto& [port, c] : second) {
    SCOPED_TRACE(port);
    // A repair ends as "completed", just like an ordinary update, so only the verdict tells the
    // two apart.
    EXPECT_EQ(c["verdict"].toString(), port == "1-3" ? QStringLiteral("repair") : QStringLiteral("up-to-date"));
    EXPECT_EQ(c["result"].toString(), port == "1-3" ? QStringLiteral("completed") : QStringLiteral("up-to-date"));
  }
  // Cameras 1, 2, 4 and 5 still hold what the first run wrote; camera 3 gets its whole image only
  // now.
  for (int n = 1; n <= 5; ++n) EXPECT_TRUE(holdsImage(n)) << n;
}

TEST_F(FleetCliTest, UpdateAllAsksOnceAndWritesNothingUnconfirmed) {
  // An attached EEPROM camera does not count for --all: the second case has one and still expects
  // "no camera attached".
  expectRefusals(
      {
          {"NoTerminalWithoutYes", with({"--all"}, cameras(2, {})), 1, "no terminal to confirm"},
          {"NoCamera", {"--all", "--yes", "--simulate", "eeprom,request-us=0"}, 1, "no camera attached"},
          {"WithTheEepromFamily", with({"--all", "--yes", "--family", "eeprom", "--image", "x"}, cameras(1, {})), 2,
           "--all updates the serial-flash cameras"},
      },
      "update");
  EXPECT_FALSE(holdsImage(1));
  EXPECT_FALSE(holdsImage(2));
}

TEST_F(FleetCliTest, UpdateAllWithDeviceWritesOnlyTheCamerasItMatches) {
  struct Case {
    const char* name;
    std::string device;
    // The cameras that must hold the image after the run; the others of the three must not.
    std::vector<int> written;
  };
  // Camera 3 has ids of its own.
  for (const Case& c : {Case{"Serial", "SN2", {2}}, Case{"Ids", "1234:5678", {1, 2}}, Case{"BusAddress", "1:3", {3}}}) {
    SCOPED_TRACE(c.name);
    // Each case has to start from the old firmware. Without this, camera 2, written in the Serial
    // case, would still hold the image in the BusAddress case, which expects only camera 3 to.
    // Removing a file that does not exist yet is no error.
    for (int n = 1; n <= 3; ++n) fs::remove(flashOf(n));
    const Result r = run(with({"--all", "--yes", "--device", c.device}, cameras(3, {{3, "pid=0x5677"}})));
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    for (int n = 1; n <= 3; ++n) {
      const bool expected = std::find(c.written.begin(), c.written.end(), n) != c.written.end();
      EXPECT_EQ(holdsImage(n), expected) << n;
    }
  }
  // A --device that matches nothing is a failure, not a run with zero cameras to update.
  const Result none = run(with({"--all", "--yes", "--device", "SN9"}, cameras(2, {})));
  EXPECT_EQ(none.exitCode, 1);
  EXPECT_NE(none.err.find("no camera matches --device"), std::string::npos) << none.err;
}

class StationTest : public FleetCliTest {
 protected:
  // A line that is not valid JSON fails the test but is still added, as an empty object, so the
  // number of lines stays true. A log that cannot be opened gives an empty list.
  std::vector<QJsonObject> logLines() const {
    std::ifstream in(path("station.jsonl"));
    std::vector<QJsonObject> lines;
    for (std::string line; std::getline(in, line);) {
      QJsonParseError error{};
      const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(line), &error);
      EXPECT_EQ(error.error, QJsonParseError::NoError) << line;
      lines.push_back(doc.object());
    }
    return lines;
  }
  // Runs the main loop of the test until `done` holds (a guard stops a station that hangs).
  static bool waitFor(QProcess& p, std::string& out, const std::function<bool()>& done) {
    QDeadlineTimer guard(std::chrono::seconds(60));
    while (!done() && !guard.hasExpired()) {
      // Waits 50 ms at most, so `done` is asked again even while the process prints nothing.
      p.waitForReadyRead(50);
      // Reading takes the text out of the process, so `out` is the only place it is kept.
      out += p.readAllStandardOutput().toStdString();
    }
    // Asked once more because the last read may have brought the awaited text just as the time ran
    // out.
    return done();
  }
};

TEST_F(StationTest, EachCameraPluggedInIsJudgedOnceWrittenWhenOfferedAndLogged) {
  // Three cameras come one after another: one already up to date, one to update, one that is
  // cut off while it is written.
  writeBytes(path("current.bin"), image_);
  std::vector<std::string> args = {"--json-lines", path("station.jsonl").string(), "--count", "3"};
  // Written out by hand because camera() would start it from old.bin; this one starts from the
  // current image and gives no serial.
  args = with(args, {"--simulate", "hxm4,chip=0xb3,request-us=0,port=1-1,image=" + path("current.bin").string() +
                                       ",flash=" + flashOf(1).string()});
  args = with(args, {"--simulate", camera(2, "arrive-after=200")});
  args = with(args, {"--simulate", camera(3, "arrive-after=400,erase-ms=0,unplug-after=1000")});
  const Result r = run(args, "station");
  EXPECT_EQ(r.exitCode, 1) << r.out << r.err;  // the cut-off camera needs the operator
  const std::vector<QJsonObject> lines = logLines();
  ASSERT_EQ(lines.size(), 3u) << r.out;
  std::map<std::string, QJsonObject> ports;
  for (const QJsonObject& l : lines) {
    EXPECT_EQ(l["format"].toInt(), 2);
    EXPECT_FALSE(l["time"].toString().isEmpty());
    EXPECT_EQ(l["device"].toObject()["vid"].toString(), QStringLiteral("1234"));
    EXPECT_EQ(l["device"].toObject()["pid"].toString(), QStringLiteral("5678"));
    // Filed by port because the order in which the cameras finish is not part of the check.
    ports[l["device"].toObject()["port"].toString().toStdString()] = l;
  }
  // Called only after the size check below, as [] on an unknown port would quietly add an empty
  // entry.
  const auto versions = [&](const char* port) { return ports[port]["versions"].toObject(); };
  ASSERT_EQ(ports.size(), 3u) << "one line per camera";
  EXPECT_EQ(ports["1-1"]["result"].toString(), QStringLiteral("up-to-date"));
  EXPECT_EQ(versions("1-1")["after"].toString(), QStringLiteral("000200"));
  EXPECT_EQ(ports["1-2"]["result"].toString(), QStringLiteral("completed"));
  EXPECT_EQ(versions("1-2")["before"].toString(), QStringLiteral("000100"));
  EXPECT_EQ(versions("1-2")["after"].toString(), QStringLiteral("000200"));
  EXPECT_EQ(versions("1-2")["image"].toString(), QStringLiteral("000200"));
  EXPECT_EQ(ports["1-2"]["device"].toObject()["serial"].toString(), QStringLiteral("SN2"));
  EXPECT_EQ(ports["1-3"]["result"].toString(), QStringLiteral("failed"));
  EXPECT_EQ(ports["1-3"]["stage"].toString(), QStringLiteral("program"));
  EXPECT_TRUE(versions("1-3")["after"].isNull());
  EXPECT_TRUE(holdsImage(2));
  EXPECT_FALSE(holdsImage(3));
  EXPECT_NE(r.out.find("1-2 (1:"), std::string::npos) << "announced on the terminal: " << r.out;
}

// A log an earlier station left with half a line (a full disk, a power cut): the next line is
// not run into it but starts on a line of its own, whole.
TEST_F(StationTest, ALineIsNeverAppendedToALineCutShort) {
  // The fragment ends without a newline. The temporary stream closes at the end of this statement,
  // so the text is in the file before the station starts.
  std::ofstream(path("station.jsonl"), std::ios::binary) << "{\"time\":\"2026-12-18T10:00:00Z\",\"dev";
  std::vector<std::string> args = {"--json-lines", path("station.jsonl").string(), "--count", "1"};
  args = with(args, {"--simulate", camera(2)});
  const Result r = run(args, "station");
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  // Read as plain text, since logLines() would report the cut line as a failure.
  std::ifstream in(path("station.jsonl"));
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  // Had the new entry been run into the fragment, there would be one line here.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "{\"time\":\"2026-12-18T10:00:00Z\",\"dev");
  QJsonParseError error{};
  const QJsonObject line = QJsonDocument::fromJson(QByteArray::fromStdString(lines[1]), &error).object();
  EXPECT_EQ(error.error, QJsonParseError::NoError) << lines[1];
  EXPECT_EQ(line["result"].toString(), QStringLiteral("completed"));
}

// No --count is given, so the signal is what ends this station.
TEST_F(StationTest, CtrlCWaitsForTheCameraBeingWrittenAndSaysSo) {
  // Slow enough that Ctrl-C comes while the camera is written; nothing is written a second time
  // once it is done and stays plugged in.
  QProcess* p = start({"--json-lines", path("station.jsonl").string(), "--simulate", camera(1, "request-us=200")},
                      nullptr, "station");
  std::string out;
  // The signal may go out only once this text has appeared; sent earlier, it could find no camera
  // being written.
  ASSERT_TRUE(waitFor(*p, out, [&] { return out.find("writing 000200") != std::string::npos; })) << out;
  ::kill(static_cast<pid_t>(p->processId()), SIGINT);
  ASSERT_TRUE(p->waitForFinished(60000));
  // Adds what was printed after the last read in waitFor(), which is where the closing messages
  // are.
  out += p->readAllStandardOutput().toStdString();
  EXPECT_EQ(p->exitCode(), 0) << out << p->readAllStandardError().toStdString();
  EXPECT_NE(out.find("Waiting for 1 camera being written"), std::string::npos) << out;
  EXPECT_NE(out.find("Station stopped: 1 camera done, 1 updated"), std::string::npos) << out;
  const std::vector<QJsonObject> lines = logLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines.front()["result"].toString(), QStringLiteral("completed"));
  EXPECT_TRUE(holdsImage(1));
}

TEST_F(StationTest, UsageMistakesAndAnUnwritableLog) {
  // No case simulates a camera, so the refusal has to come from the options alone.
  expectRefusals(
      {
          {"CountZero", {"--count", "0"}, 2, "--count takes a number"},
          {"CountWord", {"--count", "many"}, 2, "--count takes a number"},
          {"LogIsAFolder", {"--json-lines", path("").string()}, 1, "names a folder, not a file"},
          {"LogInAMissingFolder", {"--json-lines", path("missing/station.jsonl").string()}, 1, "which does not exist"},
      },
      "station");
}

}  // namespace
