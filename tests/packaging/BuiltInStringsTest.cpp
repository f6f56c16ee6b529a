// The programs' texts are built in: a resource folder that holds only a catalogue still gives
// every text, in the user's language.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

TEST(BuiltInStrings, AnUpdateFromAFolderWithOnlyACatalogueSpeaksTheUsersLanguage) {
  // mkdtemp overwrites the six X's in place, so the template is a writable std::string; after the
  // call the same string is the folder's name.
  std::string pattern = (fs::path(testing::TempDir()) / "strings-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const fs::path dir = pattern;
  const fs::path resources = fs::path(CAMFW_SOURCE_DIR) / "resources";
  for (const char* file : {"1-images.resource", "2-names.resource", "3-lengths.resource"}) {
    fs::copy_file(resources / file, dir / file);
  }
  // The simulated camera takes its image from the source tree, so the folder passed as --resources
  // holds the three copied files and nothing else.
  const std::string camera = "hxm4,image=" + (resources / "demo" / "QT40615_v0100.bin").string() +
                             ",request-us=0,erase-ms=0,program-us=0,wrsr-ms=0";
  const struct {
    const char* language;
    const char* completed;
  } cases[] = {
      {"en", "Firmware 000120 has been installed. Please reconnect your camera."},
      {"de", "Firmware 000120 wurde installiert. Bitte schließen Sie die Kamera neu an."},
      {"fr", "Le micrologiciel 000120 a été installé. Veuillez rebrancher votre caméra."},
  };
  for (const auto& c : cases) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LANGUAGE"), QLatin1String(c.language));
    // LC_ALL overrides LANG and the other LC_ variables, so the tester's own locale cannot change
    // the result; only LANGUAGE differs between rounds.
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(CAMFW_BIN),
            {QStringLiteral("update"), QStringLiteral("--yes"), QStringLiteral("--resources"),
             QString::fromStdString(dir.string()), QStringLiteral("--passphrase-file"),
             QString::fromStdString((resources / "sample-passphrase").string()), QStringLiteral("--simulate"),
             QString::fromStdString(camera)});
    // waitForFinished gives false on a timeout and also when the program could not start, so the
    // exit code below comes from a run that ended.
    ASSERT_TRUE(p.waitForFinished(60000));
    const std::string out = p.readAllStandardOutput().toStdString();
    const std::string err = p.readAllStandardError().toStdString();
    EXPECT_EQ(p.exitCode(), 0) << c.language << ": " << out << err;
    EXPECT_NE(out.find(c.completed), std::string::npos) << c.language << ": " << out;
    // Qt warns on stderr with this name when arg() finds no place marker, which the exit code
    // alone would not show.
    EXPECT_EQ(err.find("QString::arg"), std::string::npos) << c.language << ": " << err;
  }
  std::error_code ec;
  fs::remove_all(dir, ec);
}

}  // namespace
