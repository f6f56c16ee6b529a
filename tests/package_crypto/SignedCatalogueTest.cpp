// Signed catalogues: with a trusted key, a catalogue is used only when its manifest is signed by
// that key, lists every file the catalogue uses with the very bytes that are read, and is not
// older than the release used before. Keys and signatures are made by the minisign tool, in its
// prehashed and its legacy form.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "MinisignTestSupport.h"
#include "PackageTestSupport.h"
#include "package/Catalogue.h"
#include "package/CatalogueTrust.h"
#include "package/EncryptedPackage.h"
#include "package/Minisign.h"
#include "package/SyntheticImage.h"

namespace camfw {
namespace {

namespace fs = std::filesystem;
using package::test::Bytes;
using package::test::kPassphrase;
using package::test::MinisignKeyPair;
using package::test::readFile;
using package::test::writeFile;

Bytes image(std::uint16_t version) {
  SyntheticImageSpec params;
  params.firmwareVersion = version;
  params.flashLength = 0x4000;
  params.seed = version;
  return makeSyntheticImage(params);
}

std::string readText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void writeText(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

class SignedCatalogueTest : public ::testing::TestWithParam<bool> {
 public:
  void SetUp() override {
    char tmpl[] = "/tmp/camfw-signed-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    root_ = tmpl;
    dir_ = root_ / "resources";
    fs::create_directories(dir_ / "Opt");
    fs::create_directories(root_ / "trusted-keys");
    vendor_ = package::test::makeKeyPair(root_, "vendor");
    fs::copy_file(vendor_.pub, root_ / "trusted-keys" / "vendor.pub");
  }
  void TearDown() override { fs::remove_all(root_); }

  bool legacy() const { return GetParam(); }

  // The manifest of the files as they are now, under `names` (each a manifest name).
  void writeManifest(std::uint64_t release, const std::vector<std::string>& names, const fs::path& to = {}) {
    std::vector<package::ManifestFile> files;
    for (const std::string& name : names) {
      const Bytes bytes = readFile(dir_ / name);
      files.push_back({name, bytes.size(), package::sha256Of(bytes.data(), bytes.size())});
    }
    writeText(to.empty() ? dir_ / package::kManifestName : to, package::writeCatalogueManifest(release, files));
  }
  void signManifest(const MinisignKeyPair& pair) { package::test::sign(pair, dir_ / package::kManifestName, legacy()); }

  // Two plain images, listed and signed by the vendor's key.
  void signedOpt(std::uint64_t release = 3) {
    writeFile(dir_ / "Opt" / "QT40615_v0120.bin", image(0x0120));
    writeFile(dir_ / "Opt" / "QT4061R_v0110.bin", image(0x0110));
    writeManifest(release, {"Opt/QT40615_v0120.bin", "Opt/QT4061R_v0110.bin"});
    signManifest(vendor_);
  }

  // The package's three files, made with the shipped passphrase, listed and signed.
  void signedPackage(const Bytes& bytes, std::uint64_t release = 3) {
    package::PackageLists lists{{bytes}, {"QT40615_v0120.bin"}, {bytes.size()}};
    std::string error;
    ASSERT_TRUE(package::writePackage(dir_, lists, package::Passphrase(kPassphrase), &error)) << error;
    writeManifest(release, {"1-images.resource", "2-names.resource", "3-lengths.resource"});
    signManifest(vendor_);
  }

  CatalogueOptions options(const std::vector<fs::path>& given = {}, bool installed = true) {
    CatalogueOptions o;
    o.resourceDir = dir_;
    o.passphrase = package::Passphrase(kPassphrase);
    std::string error;
    EXPECT_TRUE(package::loadTrustedKeys(installed ? root_ / "trusted-keys" : fs::path(), given, &o.trust, &error))
        << error;
    o.stateFolder = root_ / "state";
    return o;
  }

  // Both loaders, which must agree; the one that keeps the images is returned.
  Catalogue load(CatalogueOptions o) {
    CatalogueOptions copy = o;
    copy.passphrase = package::Passphrase(kPassphrase);
    copy.recordRelease = false;
    const Catalogue entries = loadCatalogueEntries(copy);
    Catalogue full = loadCatalogue(o);
    EXPECT_EQ(entries.packageError, full.packageError);
    EXPECT_EQ(entries.UnzippedBinFileNames, full.UnzippedBinFileNames);
    EXPECT_EQ(entries.signature.has_value(), full.signature.has_value());
    return full;
  }

  fs::path root_;
  fs::path dir_;
  MinisignKeyPair vendor_;
};

INSTANTIATE_TEST_SUITE_P(Forms, SignedCatalogueTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& form) {
                           return form.param ? "legacy" : "prehashed";
                         });

TEST_P(SignedCatalogueTest, ValidCatalogueIsUsedAndNamesItsSigner) {
  signedOpt(7);
  const Catalogue c = load(options());
  EXPECT_EQ(c.packageError, "");
  EXPECT_TRUE(c.signatureRequired);
  ASSERT_TRUE(c.signature.has_value());
  EXPECT_EQ(c.signature->key, vendor_.id);
  EXPECT_EQ(c.signature->release, 7u);
  EXPECT_NE(c.signature->comment.find("file:catalogue.json"), std::string::npos) << c.signature->comment;
  EXPECT_EQ(c.UnzippedBinFileNames, (std::vector<std::string>{"QT40615_v0120.bin", "QT4061R_v0110.bin"}));
  ASSERT_EQ(c.UnzippedBinFileSources.size(), 2u);
  std::string why;
  const auto first = catalogueImage(c, 0, &why);
  ASSERT_TRUE(first) << why;
  EXPECT_EQ(*first, image(0x0120));
  EXPECT_TRUE(c.problems.empty());
}

TEST_P(SignedCatalogueTest, SignedPackageIsUsed) {
  signedPackage(image(0x0120));
  const Catalogue c = load(options());
  EXPECT_EQ(c.packageError, "");
  EXPECT_EQ(c.source, CatalogueSource::Package);
  ASSERT_TRUE(c.signature.has_value());
  EXPECT_EQ(c.UnzippedBinFileData, (std::vector<Bytes>{image(0x0120)}));
}

// Each way a catalogue can fail the trust rules: nothing of it is offered, and the reason names
// the file.
TEST_P(SignedCatalogueTest, RefusedCataloguesOfferNothingAndSayWhy) {
  struct Case {
    const char* name;
    std::function<void(SignedCatalogueTest&)> spoil;
    const char* reason;
  };
  const std::vector<Case> cases = {
      {"flipped byte in a listed image",
       [](SignedCatalogueTest& t) {
         Bytes b = readFile(t.dir_ / "Opt" / "QT4061R_v0110.bin");
         b[0x2010] ^= 0x01;
         writeFile(t.dir_ / "Opt" / "QT4061R_v0110.bin", b);
       },
       "QT4061R_v0110.bin: has another SHA-256"},
      {"missing signature", [](SignedCatalogueTest& t) { fs::remove(t.dir_ / "catalogue.json.minisig"); },
       "catalogue.json.minisig: cannot be read"},
      {"missing manifest", [](SignedCatalogueTest& t) { fs::remove(t.dir_ / "catalogue.json"); },
       "catalogue.json: cannot be read"},
      {"signed by a key that is not trusted",
       [](SignedCatalogueTest& t) {
         const MinisignKeyPair other = package::test::makeKeyPair(t.root_, "other");
         t.signManifest(other);
       },
       "which is not a trusted key"},
      {"manifest of another catalogue",
       [](SignedCatalogueTest& t) {
         // A genuine manifest and signature, of a catalogue with another first image.
         writeFile(t.dir_ / "Opt" / "QT40615_v0120.bin", image(0x0999));
         t.writeManifest(3, {"Opt/QT40615_v0120.bin", "Opt/QT4061R_v0110.bin"});
         t.signManifest(t.vendor_);
         writeFile(t.dir_ / "Opt" / "QT40615_v0120.bin", image(0x0120));
       },
       "QT40615_v0120.bin: has another SHA-256"},
      {"listed image missing", [](SignedCatalogueTest& t) { fs::remove(t.dir_ / "Opt" / "QT4061R_v0110.bin"); },
       "QT4061R_v0110.bin: missing, which catalogue.json lists"},
      {"listed image of another size",
       [](SignedCatalogueTest& t) {
         Bytes b = readFile(t.dir_ / "Opt" / "QT4061R_v0110.bin");
         b.push_back(0);
         writeFile(t.dir_ / "Opt" / "QT4061R_v0110.bin", b);
       },
       "QT4061R_v0110.bin: is 16389 bytes, where catalogue.json lists 16388"},
      {"manifest changed after signing",
       [](SignedCatalogueTest& t) {
         std::string text = readText(t.dir_ / "catalogue.json");
         text.replace(text.find("\"release\": 3"), 12, "\"release\": 9");
         writeText(t.dir_ / "catalogue.json", text);
       },
       "the signature does not match the file"},
      {"trusted comment changed",
       [](SignedCatalogueTest& t) {
         std::string text = readText(t.dir_ / "catalogue.json.minisig");
         text.replace(text.find("\ntrusted comment: ") + 18, 1, "X");
         writeText(t.dir_ / "catalogue.json.minisig", text);
       },
       "the trusted comment does not match its signature"},
      {"signature file cut short",
       [](SignedCatalogueTest& t) {
         const std::string text = readText(t.dir_ / "catalogue.json.minisig");
         writeText(t.dir_ / "catalogue.json.minisig", text.substr(0, text.size() / 2));
       },
       "not a minisign signature"},
      {"signature line not Base64",
       [](SignedCatalogueTest& t) {
         std::string text = readText(t.dir_ / "catalogue.json.minisig");
         text[text.find('\n') + 5] = '*';
         writeText(t.dir_ / "catalogue.json.minisig", text);
       },
       "not the Base64 of 74 bytes"},
      {"signature of another file",
       [](SignedCatalogueTest& t) {
         // The same bytes signed under another name: minisign puts that name in the comment.
         fs::copy_file(t.dir_ / "catalogue.json", t.root_ / "other.json");
         package::test::sign(t.vendor_, t.root_ / "other.json", t.legacy(), std::nullopt,
                             t.dir_ / "catalogue.json.minisig");
       },
       "names another file than catalogue.json"},
      {"manifest of another format",
       [](SignedCatalogueTest& t) {
         std::string text = readText(t.dir_ / "catalogue.json");
         text.replace(text.find("\"format\": 1"), 11, "\"format\": 2");
         writeText(t.dir_ / "catalogue.json", text);
         t.signManifest(t.vendor_);
       },
       "catalogue.json: is not of format 1"},
      {"manifest naming a file outside the catalogue",
       [](SignedCatalogueTest& t) {
         std::string text = readText(t.dir_ / "catalogue.json");
         text.replace(text.find("Opt/QT4061R_v0110.bin"), 21, "../QT4061R_v0110.bin");
         writeText(t.dir_ / "catalogue.json", text);
         t.signManifest(t.vendor_);
       },
       "under a name that is no file of a catalogue"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "Opt");
    signedOpt();
    c.spoil(*this);
    const Catalogue catalogue = load(options());
    EXPECT_NE(catalogue.packageError.find(c.reason), std::string::npos) << catalogue.packageError;
    EXPECT_FALSE(catalogue.present);
    EXPECT_TRUE(catalogue.UnzippedBinFileNames.empty());
    EXPECT_TRUE(catalogue.UnzippedBinFileData.empty());
    EXPECT_TRUE(catalogue.myDevicesInfo.empty());
    EXPECT_FALSE(catalogue.signature.has_value());
  }
}

TEST_P(SignedCatalogueTest, FileLeftOutOfTheManifestIsIgnoredWithAProblemLine) {
  signedOpt();
  writeFile(dir_ / "Opt" / "QT40615_v0999.bin", image(0x0999));
  const Catalogue c = load(options());
  EXPECT_EQ(c.packageError, "");
  EXPECT_EQ(c.UnzippedBinFileNames, (std::vector<std::string>{"QT40615_v0120.bin", "QT4061R_v0110.bin"}));
  EXPECT_EQ(c.problems, (std::vector<std::string>{"Opt/QT40615_v0999.bin: ignored: not listed in catalogue.json"}));
}

TEST_P(SignedCatalogueTest, OlderReleaseIsRefusedUnlessAllowedPerSigningKey) {
  signedOpt(5);
  CatalogueOptions used = options();
  used.recordRelease = true;
  ASSERT_EQ(loadCatalogue(used).packageError, "");
  EXPECT_EQ(readText(root_ / "state" / ("catalogue-release-" + vendor_.id)), "5\n");

  signedOpt(4);
  const Catalogue older = load(options());
  EXPECT_NE(older.packageError.find("release 4 is older than the catalogue already used here (release 5"),
            std::string::npos)
      << older.packageError;
  EXPECT_FALSE(older.present);

  CatalogueOptions allowed = options();
  allowed.allowOlderCatalogue = true;
  allowed.recordRelease = true;
  const Catalogue c = load(allowed);
  EXPECT_EQ(c.packageError, "");
  EXPECT_EQ(c.signature->release, 4u);
  // Using an older one on purpose does not lower what was used.
  EXPECT_EQ(readText(root_ / "state" / ("catalogue-release-" + vendor_.id)), "5\n");

  // The same release again is no rollback; another key keeps a record of its own.
  signedOpt(5);
  EXPECT_EQ(load(options()).packageError, "");
  const MinisignKeyPair second = package::test::makeKeyPair(root_, "second");
  fs::copy_file(second.pub, root_ / "trusted-keys" / "second.pub");
  signedOpt(1);
  signManifest(second);
  EXPECT_EQ(load(options()).packageError, "");
}

// The shipped passphrase opens any package made with it; the manifest is what tells the
// vendor's package from another one.
TEST_P(SignedCatalogueTest, PackageMadeWithTheShippedPassphraseUnderAnOldManifestIsRefused) {
  signedPackage(image(0x0120));
  const std::string manifest = readText(dir_ / "catalogue.json");
  const std::string signature = readText(dir_ / "catalogue.json.minisig");
  Bytes marked = image(0x0999);
  marked[100] = 0x5A;
  marked.resize(image(0x0120).size());
  package::PackageLists lists{{marked}, {"QT40615_v0120.bin"}, {marked.size()}};
  std::string error;
  ASSERT_TRUE(package::writePackage(dir_, lists, package::Passphrase(kPassphrase), &error)) << error;
  writeText(dir_ / "catalogue.json", manifest);
  writeText(dir_ / "catalogue.json.minisig", signature);

  const Catalogue c = load(options());
  EXPECT_NE(c.packageError.find("1-images.resource"), std::string::npos) << c.packageError;
  EXPECT_TRUE(c.UnzippedBinFileData.empty());
  EXPECT_TRUE(c.myDevicesInfo.empty());
}

TEST_P(SignedCatalogueTest, FlippedByteInTheImagesFileIsRefusedBeforeItIsDecrypted) {
  signedPackage(image(0x0120));
  Bytes cipher = readFile(dir_ / "1-images.resource");
  cipher[cipher.size() / 2] ^= 0x80;
  writeFile(dir_ / "1-images.resource", cipher);
  const Catalogue c = load(options());
  EXPECT_NE(c.packageError.find("1-images.resource: has another SHA-256"), std::string::npos) << c.packageError;
}

// With no trusted key, the catalogue is used as it always was, and said to be unsigned.
TEST_P(SignedCatalogueTest, WithoutTrustedKeysAnUnsignedCatalogueIsUsed) {
  writeFile(dir_ / "Opt" / "QT40615_v0120.bin", image(0x0120));
  const Catalogue c = load(options({}, /*installed=*/false));
  EXPECT_EQ(c.packageError, "");
  EXPECT_FALSE(c.signatureRequired);
  EXPECT_FALSE(c.signature.has_value());
  EXPECT_EQ(c.UnzippedBinFileNames.size(), 1u);

  // A key given by name alone makes the signature required.
  const Catalogue required = load(options({vendor_.pub}, /*installed=*/false));
  EXPECT_NE(required.packageError.find("catalogue.json: cannot be read"), std::string::npos) << required.packageError;
}

TEST_P(SignedCatalogueTest, KeyGivenByNameSignsTheCatalogue) {
  const MinisignKeyPair given = package::test::makeKeyPair(root_, "given");
  writeFile(dir_ / "Opt" / "QT40615_v0120.bin", image(0x0120));
  writeManifest(2, {"Opt/QT40615_v0120.bin"});
  signManifest(given);
  EXPECT_EQ(load(options({given.pub})).signature->key, given.id);
}

TEST(TrustedKeysTest, KeyFilesThatCannotBeUsed) {
  char tmpl[] = "/tmp/camfw-keys-XXXXXX";
  ASSERT_NE(::mkdtemp(tmpl), nullptr);
  const fs::path dir = tmpl;
  fs::create_directories(dir / "trusted-keys");
  writeText(dir / "trusted-keys" / "broken.pub", "untrusted comment: minisign public key 0\nnot base64\n");
  writeText(dir / "trusted-keys" / "notes.txt", "not a key");
  package::TrustedKeys keys;
  std::string error;
  ASSERT_TRUE(package::loadTrustedKeys(dir / "trusted-keys", {}, &keys, &error));
  // An installed key that cannot be used still means the catalogue must be signed.
  EXPECT_EQ(keys.folderKeyFiles, 1u);
  EXPECT_TRUE(keys.keys.empty());
  EXPECT_TRUE(keys.required());
  ASSERT_EQ(keys.problems.size(), 1u);
  EXPECT_NE(keys.problems[0].find("broken.pub: not a minisign public key"), std::string::npos);

  // One given by name that cannot be used stops the program.
  for (const fs::path& given : {dir / "missing.pub", dir / "trusted-keys" / "broken.pub", dir}) {
    EXPECT_FALSE(package::loadTrustedKeys({}, {given}, &keys, &error)) << given;
    EXPECT_NE(error.find(given.string()), std::string::npos) << error;
  }
  // A missing folder holds no key.
  ASSERT_TRUE(package::loadTrustedKeys(dir / "none", {}, &keys, &error));
  EXPECT_FALSE(keys.required());
  fs::remove_all(dir);
}

TEST(CatalogueManifestTest, WhatAManifestMayHold) {
  const std::string digest(64, 'a');
  struct Case {
    std::string json;
    bool ok;
  };
  const auto file = [&digest](const std::string& name) {
    return "{\"name\": \"" + name + "\", \"size\": 1, \"sha256\": \"" + digest + "\"}";
  };
  const std::vector<Case> cases = {
      {"{\"format\": 1, \"release\": 1, \"files\": [" + file("Opt/A.bin") + "," + file("1-images.resource") + "]}",
       true},
      {"{\"format\": 1, \"release\": 0, \"files\": []}", false},
      {"{\"format\": 1, \"release\": 1.5, \"files\": []}", false},
      {"{\"format\": 1, \"release\": \"2\", \"files\": []}", false},
      {"{\"release\": 1, \"files\": []}", false},
      {"{\"format\": 1, \"release\": 1, \"files\": [" + file("Opt/A.bin") + "," + file("Opt/A.bin") + "]}", false},
      {"{\"format\": 1, \"release\": 1, \"files\": [" + file("Opt/sub/A.bin") + "]}", false},
      {"{\"format\": 1, \"release\": 1, \"files\": [" + file("Opt/A.txt") + "]}", false},
      {"{\"format\": 1, \"release\": 1, \"files\": [" + file("/etc/passwd") + "]}", false},
      {"{\"format\": 1, \"release\": 1, \"files\": [" + file("catalogue.json") + "]}", false},
      {"{\"format\": 1, \"release\": 1, \"files\": [{\"name\": \"Opt/A.bin\", \"size\": 1, \"sha256\": \"xyz\"}]}",
       false},
      {"{\"format\": 1, \"release\": 1, \"files\": [{\"name\": \"Opt/A.bin\", \"size\": -1, \"sha256\": \"" + digest +
           "\"}]}",
       false},
      {"[1, 2]", false},
  };
  for (const Case& c : cases) {
    package::CatalogueManifest manifest;
    std::string why;
    EXPECT_EQ(package::parseCatalogueManifest(c.json, &manifest, &why), c.ok) << c.json << ": " << why;
  }
  // What pack writes reads back.
  const std::vector<package::ManifestFile> files = {{"Opt/B.bin", 12, package::sha256Of(nullptr, 0)}};
  package::CatalogueManifest back;
  std::string why;
  ASSERT_TRUE(package::parseCatalogueManifest(package::writeCatalogueManifest(42, files), &back, &why)) << why;
  EXPECT_EQ(back.release, 42u);
  ASSERT_NE(back.find("Opt/B.bin"), nullptr);
  EXPECT_EQ(back.find("Opt/B.bin")->sha256, files[0].sha256);
  EXPECT_EQ(back.find("Opt/B.bin")->size, 12u);
}

}  // namespace
}  // namespace camfw
