// Signed catalogues from the command line: with a trusted key every program that reads a
// catalogue refuses an unsigned one, exits 1 and writes no camera; a catalogue that camfw pack
// wrote the manifest of and minisign signed is used, and its release is kept against rollback.
#include <gtest/gtest.h>

#include <QProcess>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "../package_crypto/MinisignTestSupport.h"
#include "UpdateCliFixture.h"
#include "package/CatalogueTrust.h"

namespace {

using namespace camfw::test;
using camfw::package::test::MinisignKeyPair;

// Runs camfw as a separate process on catalogues and image files that are signed, unsigned, signed
// by another key or altered, and checks the exit status, the messages and the camera's bytes.
// SetUp makes a key pair for each test; signedCatalogue() packs and then signs with it, and
// trusted() hands its public key to the command under test. Runs within a test share one temporary
// folder: flash.bin carries the camera's content and the state folder the recorded release from
// one run to the next, so the order of runs matters.
class SignedCatalogueCliTest : public UpdateCliTest {
 protected:
  void SetUp() override {
    UpdateCliTest::SetUp();
    fs::create_directories(path("keys"));
    vendor_ = camfw::package::test::makeKeyPair(path("keys"), "vendor");
  }

  // The package written by camfw pack with the manifest of `release`, signed with `key`.
  void signedCatalogue(std::uint16_t version, std::uint64_t release) {
    // The firmware version goes into the image and the release into the manifest, so a test can
    // move them in opposite directions.
    writeBytes(path("in") / "cam_QT40615_v2.bin", flashImage(version, 7));
    QProcess pack;
    pack.start(QStringLiteral(CAMFW_BIN),
               {QStringLiteral("pack"), QStringLiteral("--passphrase-file"),
                QString::fromStdString(path("passphrase").string()), QStringLiteral("--out"),
                QString::fromStdString(resources().string()), QStringLiteral("--release"), QString::number(release),
                QString::fromStdString((path("in") / "cam_QT40615_v2.bin").string())});
    // A failed ASSERT returns from this helper only, before anything is signed; the calling test
    // carries on.
    ASSERT_TRUE(pack.waitForFinished(60000));
    ASSERT_EQ(pack.exitCode(), 0) << pack.readAllStandardError().toStdString();
    // Signing comes last because it covers the manifest that pack has just written; each further
    // call packs and signs anew.
    camfw::package::test::sign(vendor_, resources() / "catalogue.json", false);
  }

  std::vector<std::string> trusted(std::vector<std::string> args) const {
    // The key goes at the end of the copied arguments, so the caller's first argument stays first.
    args.insert(args.end(), {"--trusted-key", vendor_.pub.string()});
    return args;
  }

  MinisignKeyPair vendor_;
};

TEST_F(SignedCatalogueCliTest, WithATrustedKeyAnUnsignedCatalogueIsRefusedEverywhere) {
  packageCatalogue({{"cam_QT40615_v2.bin", flashImage(0x0200, 7)}});
  // This run leaves the flash.bin that serves as the baseline. A missing file reads as empty
  // bytes, so without it the comparisons below could hold with no camera content at all.
  ASSERT_EQ(run({"--simulate", flashCamera()}, "list").exitCode, 0);
  const Bytes before = readBytes(path("flash.bin"));
  ASSERT_FALSE(before.empty());
  struct Case {
    const char* command;
    std::vector<std::string> args;
  };
  const std::vector<Case> cases = {
      {"update", {"--yes", "--simulate", flashCamera()}},
      {"update", {"--all", "--yes", "--simulate", flashCamera()}},
      {"station", {"--count", "1", "--simulate", flashCamera()}},
      {"verify", {"--simulate", flashCamera()}},
      {"catalogue", {}},
      {"udev-rules", {}},
  };
  for (const Case& c : cases) {
    // The first argument tells the two update cases apart; front() must not be called for
    // catalogue and udev-rules, whose lists are empty.
    SCOPED_TRACE(std::string(c.command) + (c.args.empty() ? "" : " " + c.args.front()));
    const Result r = run(trusted(c.args), c.command);
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    EXPECT_NE(r.err.find("catalogue.json"), std::string::npos) << r.err;
    EXPECT_EQ(readBytes(path("flash.bin")), before) << "nothing written";
  }
  // Without the key the same catalogue is used, and said to be unsigned.
  const Result listed = run({}, "catalogue");
  EXPECT_EQ(listed.exitCode, 0) << listed.err;
  EXPECT_NE(listed.out.find("signature:    not signed (no trusted key installed or given)"), std::string::npos)
      << listed.out;
  EXPECT_TRUE(json(run({"--json"}, "catalogue"))["signature"].isNull());
}

TEST_F(SignedCatalogueCliTest, SignedCatalogueIsUsedAndAnOlderOneRefusedAfterwards) {
  signedCatalogue(0x0200, 4);
  const Result shown = run(trusted({"--json"}), "catalogue");
  ASSERT_EQ(shown.exitCode, 0) << shown.err;
  const QJsonObject o = json(shown);
  EXPECT_EQ(o["signature"]["key"].toString().toStdString(), vendor_.id);
  EXPECT_EQ(o["signature"]["release"].toInt(), 4);
  EXPECT_TRUE(o["signature"]["comment"].toString().contains("file:catalogue.json"));
  EXPECT_EQ(o["trust"]["keys"].toInt(), 1);
  EXPECT_TRUE(o["trust"]["folder"].toString().endsWith("trusted-keys"));
  // Looking at a catalogue is no use of it: the release is recorded by what writes cameras.
  EXPECT_FALSE(fs::exists(path("state") / "camfw" / ("catalogue-release-" + vendor_.id)));

  const Result updated = run(trusted({"--yes", "--simulate", flashCamera()}));
  ASSERT_EQ(updated.exitCode, 0) << updated.out << updated.err;
  EXPECT_NE(updated.out.find("Firmware 000200 has been installed"), std::string::npos) << updated.out;
  // The record is named after the key's id and holds the release as decimal text with a newline:
  // release 4 gives the two bytes '4' and '\n'.
  EXPECT_EQ(readBytes(path("state") / "camfw" / ("catalogue-release-" + vendor_.id)), (Bytes{'4', '\n'}));

  // Newer firmware in an older release: 000300 would be an upgrade from 000200, but release 3 is
  // below the recorded 4, so the refusal comes from the release and not from the version.
  signedCatalogue(0x0300, 3);
  const Bytes before = readBytes(path("flash.bin"));
  const Result older = run(trusted({"--yes", "--simulate", flashCamera()}));
  EXPECT_EQ(older.exitCode, 1);
  EXPECT_NE(older.err.find("release 3 is older than the catalogue already used here"), std::string::npos) << older.err;
  EXPECT_EQ(readBytes(path("flash.bin")), before);

  const Result allowed = run(trusted({"--yes", "--allow-older-catalogue", "--simulate", flashCamera()}));
  EXPECT_EQ(allowed.exitCode, 0) << allowed.out << allowed.err;
  EXPECT_NE(allowed.out.find("Firmware 000300 has been installed"), std::string::npos) << allowed.out;
}

// A state folder that is a link: every program that writes cameras still updates, writes
// nothing where the link points, and says on the terminal which record it could not keep.
TEST_F(SignedCatalogueCliTest, StateFolderThatIsALinkIsNotWrittenThroughAndTheUpdateGoesOn) {
  signedCatalogue(0x0200, 4);
  fs::create_directories(path("elsewhere"));
  // The link can only be created where nothing of that name exists and its parent folder does,
  // hence the removal and the creation of the state folder first.
  fs::remove_all(path("state") / "camfw");
  fs::create_directories(path("state"));
  fs::create_directory_symlink(path("elsewhere"), path("state") / "camfw");
  const std::vector<std::pair<const char*, std::vector<std::string>>> cases = {
      {"update", {"--yes", "--simulate", flashCamera()}},
      {"update", {"--all", "--yes", "--simulate", flashCamera()}},
      {"station", {"--count", "1", "--simulate", flashCamera()}},
  };
  for (const auto& [command, args] : cases) {
    SCOPED_TRACE(std::string(command) + " " + args.front());
    // Without the file the simulated camera starts again from old.bin at 000100; left in place, it
    // would already hold 000200 and the next case would have nothing to write.
    fs::remove(path("flash.bin"));
    const Result r = run(trusted(args), command);
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_NE(readBytes(path("flash.bin")), Bytes{}) << "the camera was written";
    for (const char* says : {"the run is not in the history", "history.jsonl: is in", "is a symbolic link",
                             "the release of the catalogue is not recorded"}) {
      EXPECT_NE(r.err.find(says), std::string::npos) << says << "\n" << r.err;
    }
    EXPECT_TRUE(fs::is_empty(path("elsewhere")));
  }
}

TEST_F(SignedCatalogueCliTest, ATrustedKeyThatCannotBeReadStopsTheProgram) {
  signedCatalogue(0x0200, 1);
  const std::vector<std::string> missing = {"--trusted-key", path("missing.pub").string()};
  const std::vector<std::string> camera = {"--simulate", flashCamera()};
  const std::vector<std::pair<const char*, std::vector<std::string>>> cases = {
      {"catalogue", {}}, {"udev-rules", {}}, {"update", camera}, {"verify", camera}, {"station", camera}};
  for (const auto& [command, args] : cases) {
    SCOPED_TRACE(command);
    std::vector<std::string> all = missing;
    all.insert(all.end(), args.begin(), args.end());
    const Result r = run(all, command);
    EXPECT_EQ(r.exitCode, 1) << r.err;
    // Exit status 1 alone would not be enough: update also exits 1 when it has no terminal and no
    // --yes, and verify does so when the flash differs. The file name ties the exit to the key.
    EXPECT_NE(r.err.find("missing.pub"), std::string::npos) << r.err;
  }
}

// With a trusted key, `camfw install FILE` writes FILE only when FILE.json beside it is signed by
// a trusted key and lists the very bytes of FILE.
TEST_F(SignedCatalogueCliTest, WithATrustedKeyInstallTakesOnlyAFileItsSignedManifestLists) {
  const MinisignKeyPair stranger = camfw::package::test::makeKeyPair(path("keys"), "stranger");
  const Bytes image = flashImage(0x0090, 11);
  const fs::path file = path("inst") / "Opt" / "file.bin";
  const fs::path manifest = path("inst") / "Opt" / "file.bin.json";
  struct Case {
    const char* name;
    bool manifest;
    // Null exactly when manifest is false; it is dereferenced only in the branch that writes a
    // manifest.
    const MinisignKeyPair* signer;
    bool changedAfterSigning;
    int exitCode;
    const char* says;
  } cases[] = {
      {"Listed", true, &vendor_, false, 0, "Update completed"},
      {"NoManifest", false, nullptr, false, 1, "file.bin.json"},
      {"SignedByAStranger", true, &stranger, false, 1, "not a trusted key"},
      {"ChangedAfterSigning", true, &vendor_, true, 1, "is not the file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the previous case's manifest too; otherwise NoManifest would find the one that Listed
    // signed.
    fs::remove_all(path("inst"));
    fs::remove(path("flash.bin"));
    writeBytes(file, image);
    if (c.manifest) {
      std::string text, error;
      // The listed name is relative to the folder given first, so "Opt/file.bin" stands for the
      // file written above.
      ASSERT_TRUE(camfw::package::manifestOfFiles(path("inst"), {"Opt/file.bin"}, 1, &text, &error)) << error;
      // The temporary stream closes at the end of this statement, so the whole text is on disk
      // before it is signed.
      std::ofstream(manifest) << text;
      camfw::package::test::sign(*c.signer, manifest, false);
    }
    if (c.changedAfterSigning) {
      Bytes changed = image;
      // Flipping one bit of the last byte keeps the length the same, so only a check of the
      // content can notice the change.
      changed.back() ^= 0x01;
      writeBytes(file, changed);
    }
    const Result r = run(trusted({"--yes", file.string(), "--simulate", flashCamera()}), "install");
    EXPECT_EQ(r.exitCode, c.exitCode) << r.out << r.err;
    EXPECT_NE((r.out + r.err).find(c.says), std::string::npos) << r.out << r.err;
    const Bytes flash = readBytes(path("flash.bin"));
    // The flash holds the image without its first four bytes, so image[4] is compared with
    // flash[0]. The size test comes first to keep std::equal inside flash, and makes a missing
    // flash.bin count as not holding the file.
    const bool holdsFile =
        flash.size() >= image.size() - 4 && std::equal(image.begin() + 4, image.end(), flash.begin());
    EXPECT_EQ(holdsFile, c.exitCode == 0);
  }
}

}  // namespace
