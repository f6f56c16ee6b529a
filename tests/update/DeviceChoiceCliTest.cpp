// Two serial-flash cameras of one model on one hub: every command that talks to a camera works
// on the one named with --device and refuses to pick one by itself; only the named camera's
// flash is written.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "UpdateCliFixture.h"

namespace {

using namespace camfw::test;

// Whether `flash` begins with the flash content of `image` (the image file without its prefix).
bool holds(const Bytes& flash, const Bytes& image) {
  // The size check comes first because `std::equal` takes its length from the image and would
  // otherwise read past the end of a shorter flash. Bytes of the flash beyond the image's content
  // are not compared.
  return flash.size() >= image.size() - 4 && std::equal(image.begin() + 4, image.end(), flash.begin());
}

// Keeps both cameras as files: `camera()` builds the --simulate argument that names a camera's old
// image and its flash file, `run()` starts the command, and `flashOf()` reads back what the flash
// holds afterwards. A test that runs several commands calls `freshCameras()` between them.
class DeviceChoiceCliTest : public UpdateCliTest {
 protected:
  void SetUp() override {
    UpdateCliTest::SetUp();
    // The catalogue has a single image, and the cameras share chip and ids, so nothing but
    // --device tells which one is meant.
    packageCatalogue({{"cam_QT40615_v2.bin", new_}});
    writeBytes(path("old-a.bin"), oldA_);
    writeBytes(path("old-b.bin"), oldB_);
  }

  // Camera "a" at 001:004 (serial AAA1) and camera "b" at 001:005 (serial BBB2), both 1234:5678,
  // each starting from its own old firmware.
  std::string camera(char which, const std::string& extra = "") const {
    const std::string name(1, which);
    // Any letter but 'a' gets the address, serial and port of camera b, while the file names below
    // follow the letter itself.
    const std::string where = which == 'a' ? "address=4,serial=AAA1,port=1-2.1" : "address=5,serial=BBB2,port=1-2.2";
    // `extra` is appended as it stands, so it has to bring its own leading comma, as in
    // ",fail-rate=1".
    return "hxm4,chip=0xb3,vid=0x1234,pid=0x5678,request-us=0," + where +
           ",image=" + path("old-" + name + ".bin").string() + ",flash=" + path(name + ".flash").string() + extra;
  }

  Result run(const std::string& command, const std::vector<std::string>& args) {
    // The qualified name is needed: this overload hides the fixture's own `run`, which takes the
    // arguments first and the command second.
    return UpdateCliTest::run(args, command.c_str());
  }

  // Each case starts from the cameras' old firmware.
  void freshCameras() {
    // Removing a file that does not exist is no error for `fs::remove`, so this also works before
    // the first case. A flash file left in place would carry one case's written firmware into the
    // next.
    fs::remove(path("a.flash"));
    fs::remove(path("b.flash"));
    fs::remove(path("dump.bin"));
  }
  Bytes flashOf(char which) const { return readBytes(path(std::string(1, which) + ".flash")); }

  // The two old images share the first argument, 0x0100, and differ in the second, so their
  // contents can be told apart when a test asks whose flash was read.
  Bytes oldA_ = flashImage(0x0100, 3);
  Bytes oldB_ = flashImage(0x0100, 4);
  Bytes new_ = flashImage(0x0200, 7);
};

// The leading line break and indent are part of the match: the camera must stand on a line of its
// own in the listing. The text stops at the serial, so a remark may follow it.
constexpr const char* kLineA = "\n  001:004  1234:5678  port 1-2.1  serial AAA1";
constexpr const char* kLineB = "\n  001:005  1234:5678  port 1-2.2  serial BBB2";

TEST_F(DeviceChoiceCliTest, UpdateWritesOnlyTheNamedCamera) {
  // An empty `inError` means that the error output is not checked. The two flags say which flash
  // must hold the new image afterwards.
  struct Case {
    const char* name;
    std::vector<std::string> device;  // the --device option, or nothing
    std::string extraA;               // more options of camera a
    int exitCode;
    std::vector<std::string> inError;
    bool aWritten, bWritten;
  };
  // Leading zeros in a bus address do not matter: "1:4" finds 001:004, and "1:9" is reported as
  // 001:009. The shared ids fit both cameras and are therefore refused just like a missing option.
  const std::vector<Case> cases = {
      {"NoDevice",
       {},
       "",
       1,
       {"2 serial-flash cameras are attached; name the one to use with --device BUS:ADDR, VID:PID or SERIAL. Nothing "
        "was written.",
        kLineA, kLineB},
       false,
       false},
      {"IdsOfBoth",
       {"--device", "1234:5678"},
       "",
       1,
       {"2 serial-flash cameras match --device 1234:5678; name the one to use by its BUS:ADDR or serial number", kLineA,
        kLineB},
       false,
       false},
      {"BusAddressOfTheSecond", {"--device", "001:005"}, "", 0, {}, false, true},
      {"ShortBusAddressOfTheFirst", {"--device", "1:4"}, "", 0, {}, true, false},
      {"SerialOfTheFirst", {"--device", "AAA1"}, "", 0, {}, true, false},
      {"SerialOfNone",
       {"--device", "CCC3"},
       "",
       1,
       {"no serial-flash camera matches --device serial CCC3; nothing was written. Attached serial-flash cameras:",
        kLineA, kLineB},
       false,
       false},
      {"BusAddressOfNone",
       {"--device", "1:9"},
       "",
       1,
       {"no serial-flash camera matches --device 001:009"},
       false,
       false},
      // A camera whose chip-id exchange is lost every time is still a camera: the other is not
      // taken for the only one.
      {"OneUnanswered",
       {},
       ",fail-rate=1",
       1,
       {"2 serial-flash cameras are attached", "serial AAA1  (did not answer the chip-id exchange)", kLineB},
       false,
       false},
      {"OneUnansweredTheOtherNamed", {"--device", "BBB2"}, ",fail-rate=1", 0, {}, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    freshCameras();
    // --yes is given in every case, so a refusal comes from the choice of camera and not from a
    // missing confirmation.
    std::vector<std::string> args = {"--yes", "--simulate", camera('a', c.extraA), "--simulate", camera('b')};
    args.insert(args.end(), c.device.begin(), c.device.end());
    const Result r = run("update", args);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.out << r.err;
    for (const std::string& text : c.inError) {
      EXPECT_NE(r.err.find(text), std::string::npos) << r.err;
    }
    // Each flash is compared with both images. Lacking the new one would not be enough, as a flash
    // that was erased or half written lacks it too; an untouched camera must still hold its old
    // content.
    EXPECT_EQ(holds(flashOf('a'), new_), c.aWritten);
    EXPECT_EQ(holds(flashOf('a'), oldA_), !c.aWritten);
    EXPECT_EQ(holds(flashOf('b'), new_), c.bWritten);
    EXPECT_EQ(holds(flashOf('b'), oldB_), !c.bWritten);
  }
}

// Reading needs the choice as much as writing: a backup or a check of the wrong camera is taken
// for the right one's.
TEST_F(DeviceChoiceCliTest, DumpAndVerifyRefuseToGuessAndReadTheNamedCamera) {
  const fs::path dump = path("dump.bin");
  struct Case {
    const char* name;
    std::string command;
    std::vector<std::string> options;
    const char* inError;
  };
  // The expected wording differs by command: dump speaks of "cameras", verify of "serial-flash
  // cameras". The last case also gives the ids with 0x in front, which must match the same two
  // cameras.
  const std::vector<Case> refusals = {
      {"DumpWithoutDevice", "dump", {"--out", dump.string()}, "2 cameras are attached; name the one to use"},
      {"DumpWithIdsOfBoth", "dump", {"--out", dump.string(), "--device", "1234:5678"}, "2 cameras match --device"},
      {"VerifyWithoutDevice", "verify", {}, "2 serial-flash cameras are attached; name the one to use"},
      {"VerifyWithIdsOfBoth", "verify", {"--device", "0x1234:0x5678"}, "2 serial-flash cameras match --device"},
  };
  for (const Case& c : refusals) {
    SCOPED_TRACE(c.name);
    freshCameras();
    std::vector<std::string> args = {"--simulate", camera('a'), "--simulate", camera('b')};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const Result r = run(c.command, args);
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    EXPECT_NE(r.err.find(c.inError), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(kLineA), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(kLineB), std::string::npos) << r.err;
    // `freshCameras()` removed any earlier dump, so a file found here would come from the refused
    // run.
    EXPECT_FALSE(fs::exists(dump));
  }

  freshCameras();
  // The length must cover the image's whole content, because `holds()` returns false for a dump
  // that is shorter than that.
  Result r = run("dump", {"--simulate", camera('a'), "--simulate", camera('b'), "--device", "BBB2", "--out",
                          dump.string(), "--length", "16384"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(holds(readBytes(dump), oldB_)) << "the named camera's flash, not the first one's";

  r = run("verify", {"--json", "--simulate", camera('a'), "--simulate", camera('b'), "--device", "1:5"});
  // A refusal exits with 1 as well, so the exit code does not show that the camera was read; the
  // result, port and serial in the JSON below do.
  EXPECT_EQ(r.exitCode, 1) << "the old firmware differs from the catalogue image";
  const QJsonObject verified = QJsonDocument::fromJson(QByteArray::fromStdString(r.out)).object();
  EXPECT_EQ(verified["result"].toString(), QStringLiteral("differs")) << r.out;
  EXPECT_EQ(verified["device"].toObject()["port"].toString(), QStringLiteral("1-2.2")) << r.out;
  EXPECT_EQ(verified["device"].toObject()["serial"].toString(), QStringLiteral("BBB2")) << r.out;
}

TEST_F(DeviceChoiceCliTest, RefusalIsOneJsonDocumentUnderJson) {
  for (const char* command : {"update", "verify"}) {
    SCOPED_TRACE(command);
    freshCameras();
    std::vector<std::string> args = {"--json", "--simulate", camera('a'), "--simulate", camera('b')};
    // Only update is given the confirmation; verify runs without it.
    if (std::string(command) == "update") args.push_back("--yes");
    const Result r = run(command, args);
    EXPECT_EQ(r.exitCode, 1);
    QJsonParseError error{};
    const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(r.out), &error).object();
    // Qt reports an error when anything follows the first JSON value, so this also fails if a
    // plain message is printed beside the document. It is an ASSERT because the fields below mean
    // nothing without a parsed object.
    ASSERT_EQ(error.error, QJsonParseError::NoError) << r.out;
    EXPECT_EQ(o["result"].toString(), QStringLiteral("ambiguous"));
    // The camera listing has to be inside the message, line breaks included, so that a program
    // reading the JSON can show the choices.
    EXPECT_NE(o["message"].toString().toStdString().find(kLineB), std::string::npos) << r.out;
  }
}

}  // namespace
