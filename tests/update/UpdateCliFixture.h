#pragma once
// camfw run as a separate program on simulated cameras, as a user or a script runs it: a
// catalogue package and a passphrase in a temporary folder, and a state folder of the test's own.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "package/EncryptedPackage.h"
#include "package/SyntheticImage.h"

namespace camfw::test {

namespace fs = std::filesystem;

using Bytes = std::vector<std::uint8_t>;
constexpr const char* kPassphrase = "update cli test passphrase";

struct Result {
  int exitCode = -1;
  std::string out;
  std::string err;
};

inline void writeBytes(const fs::path& path, const Bytes& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline Bytes readBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline Bytes flashImage(std::uint16_t version, std::uint32_t seed, std::size_t flashLength = 16384) {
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
  QProcess* start(const std::vector<std::string>& args, QProcess* reader = nullptr, const char* command = "update") {
    process_ = std::make_unique<QProcess>();
    if (reader) process_->setStandardOutputProcess(reader);
    QStringList list{QString::fromLatin1(command)};
    // `install` writes the file it is given and takes no catalogue.
    if (std::string(command) != "install") {
      list << QStringLiteral("--resources") << QString::fromStdString(resources().string())
           << QStringLiteral("--passphrase-file") << QString::fromStdString(path("passphrase").string());
    }
    for (const std::string& a : args) list << QString::fromStdString(a);
    process_->setStandardInputFile(QProcess::nullDevice());  // no terminal to ask on
    // The records of unfinished updates of this test only, never the user's own.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_STATE_HOME"), QString::fromStdString(path("state").string()));
    process_->setProcessEnvironment(environment);
    process_->start(QStringLiteral(CAMFW_BIN), list);
    EXPECT_TRUE(process_->waitForStarted());
    return process_.get();
  }

  Result run(const std::vector<std::string>& args, const char* command = "update") {
    QProcess* p = start(args, nullptr, command);
    EXPECT_TRUE(p->waitForFinished(120000));
    Result r;
    r.exitCode = p->exitStatus() == QProcess::NormalExit ? p->exitCode() : -1;
    r.out = p->readAllStandardOutput().toStdString();
    r.err = p->readAllStandardError().toStdString();
    return r;
  }

  QJsonObject json(const Result& r) const {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(r.out), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << "standard output is one JSON document: " << r.out;
    return doc.object();
  }

  QTemporaryDir dir_;
  std::unique_ptr<QProcess> process_;
};

}  // namespace camfw::test
