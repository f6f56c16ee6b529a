// The images file of the package is read piece by piece from the file: it must give exactly
// what decrypting the whole file and unarchiving it with the libplist reader gives, for every
// package the tests make, and refuse a damaged one for the same reason, whether the images are
// all kept or handed over one at a time.
#include <gtest/gtest.h>
#include <plist/plist.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <span>
#include <string>

#include "PackageTestSupport.h"
#include "package/Aes.h"
#include "package/BinaryPlistReader.h"
#include "package/EncryptedPackage.h"
#include "package/KeyedArchive.h"

namespace camfw::package {
namespace {

using namespace test;

namespace fs = std::filesystem;

Bytes seal(const Bytes& plain, const std::string& keyText = kKeyText) {
  return aes::encryptWithString(plain, keyText).value();
}

Bytes random(std::size_t n, std::uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes b(n);
  for (auto& x : b) x = static_cast<std::uint8_t>(rng());
  return b;
}

// The images file as the loader read it before: the whole file decrypted in one call and
// unarchived by the libplist reader, with the loader's messages.
struct Outcome {
  bool ok = false;
  std::vector<Bytes> images;
  std::string error;
};

Outcome wholeFileImages(const fs::path& path) {
  Outcome r;
  try {
    const std::optional<Bytes> plain = aes::decryptWithString(readFile(path), kKeyText);
    if (!plain) {
      r.error = path.string() + ": does not decrypt";
      return r;
    }
    std::string why;
    r.ok = unarchiveDataList(plain->data(), plain->size(), &r.images, &why);
    if (!r.ok) r.error = path.string() + ": does not decode as a list of data: " + why;
  } catch (const aes::CryptoException& e) {
    r.error = path.string() + ": does not decrypt (" + e.what() + ")";
  }
  return r;
}

// The images as the loader reads them now, through the whole package.
Outcome loadedImages(const fs::path& dir) {
  Outcome r;
  PackageLists lists;
  r.ok = loadPackage(dir, &kPassphrase, &lists, &r.error) == PackageStatus::Loaded;
  r.images = std::move(lists.images);
  return r;
}

// The images as the catalogue listing reads them: handed over one at a time, in one buffer
// that each image overwrites, so an image must be exactly its own bytes whatever came before.
Outcome visitedImages(const fs::path& dir) {
  Outcome r;
  PackageIndex index;
  const auto visit = [&r](std::size_t i, std::span<const std::uint8_t> image) {
    EXPECT_EQ(i, r.images.size());
    r.images.emplace_back(image.begin(), image.end());
  };
  r.ok = visitPackage(dir, &kPassphrase, visit, &index, &r.error) == PackageStatus::Loaded;
  if (r.ok) {
    EXPECT_EQ(index.imageCount, r.images.size());
  }
  return r;
}

// --- archives shaped by hand -----------------------------------------------------------

Bytes toBinary(plist_t root) {
  char* buffer = nullptr;
  std::uint32_t length = 0;
  plist_to_bin(root, &buffer, &length);
  Bytes out(reinterpret_cast<std::uint8_t*>(buffer), reinterpret_cast<std::uint8_t*>(buffer) + length);
  plist_to_bin_free(buffer);
  return out;
}

Bytes toXml(plist_t root) {
  char* buffer = nullptr;
  std::uint32_t length = 0;
  plist_to_xml(root, &buffer, &length);
  Bytes out(reinterpret_cast<std::uint8_t*>(buffer), reinterpret_cast<std::uint8_t*>(buffer) + length);
  plist_to_xml_free(buffer);
  return out;
}

// {$archiver, $top: {root: UID rootUid}, $objects: what `fill` appends}, binary or XML.
Bytes archive(const std::function<void(plist_t)>& fill, bool xml = false, std::uint64_t rootUid = 1) {
  plist_t root = plist_new_dict();
  plist_dict_set_item(root, "$archiver", plist_new_string("NSKeyedArchiver"));
  plist_dict_set_item(root, "$version", plist_new_uint(100000));
  plist_t top = plist_new_dict();
  plist_dict_set_item(top, "root", plist_new_uid(rootUid));
  plist_dict_set_item(root, "$top", top);
  plist_t objects = plist_new_array();
  fill(objects);
  plist_dict_set_item(root, "$objects", objects);
  Bytes out = xml ? toXml(root) : toBinary(root);
  plist_free(root);
  return out;
}

plist_t classDict(const char* name) {
  plist_t cls = plist_new_dict();
  plist_dict_set_item(cls, "$classname", plist_new_string(name));
  return cls;
}

plist_t data(const Bytes& bytes) {
  static const char kNothing = 0;
  return plist_new_data(bytes.empty() ? &kNothing : reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// $objects: 0 $null, 1 root, 2 inline data, 3 NSMutableData with NS.data inline, 4 NSData whose
// NS.data is a reference to 2, 5 array class, 6 NSMutableData class, 7 NSData class.
Bytes wrappedArchive(const Bytes& a, const Bytes& b, bool xml = false) {
  return archive(
      [&](plist_t o) {
        plist_array_append_item(o, plist_new_string("$null"));
        plist_array_append_item(o, object(5, "NS.objects", uids({2, 3, 4, 2})));
        plist_array_append_item(o, data(a));
        plist_array_append_item(o, object(6, "NS.data", data(b)));
        plist_array_append_item(o, object(7, "NS.data", plist_new_uid(2)));
        plist_array_append_item(o, classDict("NSMutableArray"));
        plist_array_append_item(o, classDict("NSMutableData"));
        plist_array_append_item(o, classDict("NSData"));
      },
      xml);
}

class ImagesArchive : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "camfw-images-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir = tmpl;
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }

  // A package whose names and lengths fit `count` images.
  void writePackageOf(const std::vector<Bytes>& images) {
    PackageLists lists;
    lists.images = images;
    for (std::size_t i = 0; i < images.size(); ++i) {
      lists.names.push_back("image-" + std::to_string(i) + ".bin");
      lists.lengths.push_back(images[i].size());
    }
    std::string error;
    ASSERT_TRUE(writePackage(dir, lists, kPassphrase, &error)) << error;
  }

  fs::path images() const { return dir / "1-images.resource"; }

  fs::path dir;
};

TEST_F(ImagesArchive, EveryTestPackageLoadsAsTheWholeFileReaderLoadsIt) {
  std::vector<std::pair<std::string, std::vector<Bytes>>> packages = {
      {"no images", {}},
      {"the package tests' lists", {Bytes(5000, 0x11), Bytes{}, Bytes(64 * 1024 + 3, 0x22)}},
  };
  packages[1].second[0][17] = 0x99;
  // Lengths around the cipher's 16-byte blocks, the small-read window, the 64 KiB from which a
  // stretch is read straight into its image, and the 256 KiB read-ahead buffers, so images start
  // and end anywhere inside a block and on either side of a buffer's end.
  const std::size_t lengths[] = {1,     15,    16,    17,     31,     511,    512,   513, 4095, 4097, 16 * 1024 + 1,
                                 65535, 65536, 65553, 262143, 262144, 262161, 786437};
  std::vector<Bytes> edges;
  std::uint32_t seed = 1;
  for (const std::size_t n : lengths) {
    edges.push_back(random(n, seed++));
  }
  packages.emplace_back("lengths around blocks and pieces", edges);
  // Large enough for the huge-page advice and the mapping ahead of the fill.
  packages.emplace_back("one image over 4 MiB", std::vector<Bytes>{random(4 * 1024 * 1024 + 5, 99), Bytes{1, 2, 3}});
  std::vector<Bytes> many;  // more than 256 objects: wider offsets and references
  for (std::uint32_t i = 0; i < 300; ++i) many.push_back(random(700 + i, 1000 + i));
  packages.emplace_back("300 small images", many);

  for (const auto& [what, list] : packages) {
    SCOPED_TRACE(what);
    writePackageOf(list);
    const Outcome reference = wholeFileImages(images());
    const Outcome loaded = loadedImages(dir);
    const Outcome visited = visitedImages(dir);
    ASSERT_TRUE(reference.ok) << reference.error;
    ASSERT_TRUE(loaded.ok) << loaded.error;
    ASSERT_TRUE(visited.ok) << visited.error;
    EXPECT_EQ(loaded.images, reference.images);
    EXPECT_EQ(loaded.images, list);
    EXPECT_EQ(visited.images, list);
  }

  // Forms our writer does not produce: wrapped and shared elements, and an XML archive, which
  // is read whole as before.
  const Bytes a = random(40000, 7);
  const Bytes b = random(333, 8);
  const std::vector<Bytes> expected = {a, b, a, a};
  for (const bool xml : {false, true}) {
    SCOPED_TRACE(xml ? "XML archive" : "binary archive with wrapped and shared elements");
    writePackageOf(expected);
    writeFile(images(), seal(wrappedArchive(a, b, xml)));
    const Outcome reference = wholeFileImages(images());
    const Outcome loaded = loadedImages(dir);
    const Outcome visited = visitedImages(dir);
    ASSERT_TRUE(reference.ok) << reference.error;
    ASSERT_TRUE(loaded.ok) << loaded.error;
    ASSERT_TRUE(visited.ok) << visited.error;
    EXPECT_EQ(loaded.images, reference.images);
    EXPECT_EQ(loaded.images, expected);
    EXPECT_EQ(visited.images, expected);
  }
}

TEST_F(ImagesArchive, ADamagedImagesFileIsRefusedForTheWholeFileReadersReason) {
  const std::vector<Bytes> list = {random(5000, 1), random(70000, 2), Bytes{}};
  // A root NSArray at UID 1 (class at UID 2) whose elements follow from UID 3.
  const auto arrayOf = [](std::function<void(plist_t)> elements, std::initializer_list<std::uint64_t> refs) {
    return archive([&](plist_t o) {
      plist_array_append_item(o, plist_new_string("$null"));
      plist_array_append_item(o, object(2, "NS.objects", uids(refs)));
      plist_array_append_item(o, classDict("NSArray"));
      elements(o);
    });
  };
  const struct {
    const char* what;
    std::function<void(const fs::path&)> damage;
  } cases[] = {
      {"truncated mid-block", [](const fs::path& p) { fs::resize_file(p, fs::file_size(p) - 5); }},
      {"truncated by whole blocks", [](const fs::path& p) { fs::resize_file(p, fs::file_size(p) - 4096); }},
      {"empty", [](const fs::path& p) { fs::resize_file(p, 0); }},
      {"under another passphrase",
       [&list](const fs::path& p) { writeFile(p, seal(archiveDataList(list).value(), "d3JvbmdwYXNzXzAwMDAwMDAw")); }},
      {"garbage", [](const fs::path& p) { writeFile(p, Bytes(4096, 0x5A)); }},
      {"sealed garbage", [](const fs::path& p) { writeFile(p, seal(Bytes(100, 0x5A))); }},
      {"the first block flipped",
       [](const fs::path& p) {
         Bytes b = readFile(p);
         b[3] ^= 0x40;
         writeFile(p, b);
       }},
      {"names where images belong",
       [](const fs::path& p) {
         writeFile(p, seal(archiveStringList({"a", "b", "c"}).value()));
       }},
      {"numbers where images belong",
       [](const fs::path& p) {
         writeFile(p, seal(archiveNumberList({1, 2, 3}).value()));
       }},
      {"a nil element", [&](const fs::path& p) { writeFile(p, seal(arrayOf([](plist_t) {}, {0}))); }},
      {"a string among data",
       [&](const fs::path& p) {
         writeFile(p, seal(arrayOf([](plist_t o) { plist_array_append_item(o, plist_new_string("x")); }, {3})));
       }},
      {"a reference past the end", [&](const fs::path& p) { writeFile(p, seal(arrayOf([](plist_t) {}, {99}))); }},
      {"a root past the end",
       [](const fs::path& p) {
         writeFile(p,
                   seal(archive([](plist_t o) { plist_array_append_item(o, plist_new_string("$null")); }, false, 5)));
       }},
      {"a nil root",
       [](const fs::path& p) {
         writeFile(p,
                   seal(archive([](plist_t o) { plist_array_append_item(o, plist_new_string("$null")); }, false, 0)));
       }},
      {"an NSData without NS.data",
       [](const fs::path& p) {
         writeFile(p, seal(archive([](plist_t o) {
                     plist_array_append_item(o, plist_new_string("$null"));
                     plist_array_append_item(o, object(3, "NS.objects", uids({2})));
                     plist_array_append_item(o, object(4));
                     plist_array_append_item(o, classDict("NSArray"));
                     plist_array_append_item(o, classDict("NSData"));
                   })));
       }},
      {"an NS.data that points at itself",
       [](const fs::path& p) {
         writeFile(p, seal(archive([](plist_t o) {
                     plist_array_append_item(o, plist_new_string("$null"));
                     plist_array_append_item(o, object(3, "NS.objects", uids({2})));
                     plist_array_append_item(o, object(4, "NS.data", plist_new_uid(2)));
                     plist_array_append_item(o, classDict("NSArray"));
                     plist_array_append_item(o, classDict("NSData"));
                   })));
       }},
      {"a bad trailer",
       [&list](const fs::path& p) {
         Bytes b = archiveDataList(list).value();
         b[b.size() - 32 + 6] = 0;  // offsets zero bytes wide
         writeFile(p, seal(b));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    writePackageOf(list);
    c.damage(images());
    const Outcome reference = wholeFileImages(images());
    const Outcome loaded = loadedImages(dir);
    const Outcome visited = visitedImages(dir);
    EXPECT_FALSE(reference.ok);
    EXPECT_FALSE(loaded.ok);
    EXPECT_FALSE(visited.ok);
    EXPECT_EQ(loaded.error, reference.error);
    EXPECT_EQ(visited.error, reference.error);
  }
}

// Patches the trailer field at `at` (6 offset width, 7 reference width, 8 object count, 16 top
// object, 24 offset-table offset) of a binary property list.
Bytes withTrailer(Bytes b, std::size_t at, std::uint64_t value) {
  const std::size_t base = b.size() - 32 + at;
  if (at < 8) {
    b[base] = static_cast<std::uint8_t>(value);
  } else {
    for (std::size_t i = 0; i < 8; ++i) b[base + i] = static_cast<std::uint8_t>(value >> (8 * (7 - i)));
  }
  return b;
}

struct Read {
  bool ok = false;
  std::vector<Bytes> images;
  std::string error;
};

Read readBounded(const Bytes& bytes) {
  Read r;
  MemoryPlistSource source(bytes.data(), bytes.size());
  r.ok = readDataListArchive(source, &r.images, &r.error);
  return r;
}

TEST(BoundedPlistReader, RefusesWhatLiesOutsideTheFile) {
  const Bytes good = archiveDataList({Bytes(100, 0x11), Bytes(3, 0x22)}).value();
  ASSERT_TRUE(readBounded(good).ok);
  const std::uint64_t table = [&good] {
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < 8; ++i) v = v << 8 | good[good.size() - 8 + i];
    return v;
  }();
  // One shared 3 MiB image listed a thousand times: 3 GiB of copies from 3 MiB of archive,
  // refused before any is made.
  const Bytes multiplied = archive([](plist_t o) {
    plist_array_append_item(o, plist_new_string("$null"));
    plist_t refs = plist_new_array();
    for (int i = 0; i < 1000; ++i) plist_array_append_item(refs, plist_new_uid(2));
    plist_array_append_item(o, object(3, "NS.objects", refs));
    plist_array_append_item(o, data(Bytes(3 * 1024 * 1024, 0x33)));
    plist_array_append_item(o, classDict("NSArray"));
  });
  const struct {
    const char* what;
    Bytes bytes;
    const char* error;
  } cases[] = {
      {"no magic", Bytes(64, 0), "not a property list"},
      {"only the magic", Bytes{'b', 'p', 'l', 'i', 's', 't', '0', '0'}, "does not parse (too short)"},
      {"references zero bytes wide", withTrailer(good, 7, 0), "bad trailer"},
      {"offsets nine bytes wide", withTrailer(good, 6, 9), "bad trailer"},
      {"more objects than the table holds", withTrailer(good, 8, 1u << 20), "bad trailer"},
      {"a top object outside the table", withTrailer(good, 16, 1u << 20), "bad trailer"},
      {"an offset table inside the trailer", withTrailer(good, 24, good.size() - 16), "bad trailer"},
      {"an offset table before the magic", withTrailer(good, 24, 2), "bad trailer"},
      // Moving the table one byte back reads every offset shifted: they point nowhere sensible.
      {"an offset table a byte off", withTrailer(good, 24, table - 1), "does not parse"},
      {"a thousand copies of one image", multiplied, "add up to more than 4 times the size of the archive"},
  };
  for (const auto& c : cases) {
    const Read r = readBounded(c.bytes);
    EXPECT_FALSE(r.ok) << c.what;
    EXPECT_NE(r.error.find(c.error), std::string::npos) << c.what << ": " << r.error;
  }
}

TEST(BoundedPlistReader, ReadsEveryDamagedArchiveSafelyAndAsLibplistWhenBothAccept) {
  const std::vector<Bytes> bases = {
      archiveDataList({Bytes{'a', 'b', 'c'}, random(40, 5), Bytes{}}).value(),
      wrappedArchive(random(20, 6), random(17, 7)),
  };
  std::size_t bothAccepted = 0;
  for (const Bytes& base : bases) {
    std::vector<Bytes> variants;
    for (std::size_t i = 0; i < base.size(); ++i) {
      for (const unsigned change : {0x01u, 0x10u, 0x80u, 0xFFu}) {
        Bytes v = base;
        v[i] = static_cast<std::uint8_t>(v[i] ^ change);
        variants.push_back(std::move(v));
      }
      variants.emplace_back(base.begin(), base.begin() + static_cast<std::ptrdiff_t>(i));
    }
    for (const Bytes& v : variants) {
      const Read bounded = readBounded(v);
      std::vector<Bytes> whole;
      std::string why;
      const bool wholeOk = unarchiveDataList(v.data(), v.size(), &whole, &why);
      if (bounded.ok && wholeOk) {
        ++bothAccepted;
        EXPECT_EQ(bounded.images, whole);
      }
      if (!bounded.ok) {
        EXPECT_FALSE(bounded.error.empty());
      }
    }
  }
  EXPECT_GT(bothAccepted, 0u);  // the comparison above did run
}

// The names and lengths lists in their plain form: read as the general reader reads them, every
// damaged copy read safely, and whatever both accept read alike; any other form is left to the
// general reader.
TEST(PlainListReader, ReadsWhatTheGeneralReaderReadsAndLeavesTheRestToIt) {
  const Bytes names = archiveStringList({"cam_a.bin", "cam b v2.BIN", "", "x"}).value();
  const Bytes lengths = archiveNumberList({0, 1, 255, 65536, 0xFFFFFFFFu, 0x123456789ABCull}).value();
  const Bytes otherText = archiveStringList({"caf\xc3\xa9.bin"}).value();  // stored as UTF-16
  std::size_t bothAccepted = 0;
  for (const Bytes* base : {&names, &lengths, &otherText}) {
    std::vector<Bytes> variants = {*base};
    for (std::size_t i = 0; i < base->size(); ++i) {
      for (const unsigned change : {0x01u, 0x10u, 0x80u, 0xFFu}) {
        Bytes v = *base;
        v[i] = static_cast<std::uint8_t>(v[i] ^ change);
        variants.push_back(std::move(v));
      }
      variants.emplace_back(base->begin(), base->begin() + static_cast<std::ptrdiff_t>(i));
    }
    for (const Bytes& v : variants) {
      MemoryPlistSource source(v.data(), v.size());
      std::string why;
      std::vector<std::string> plainNames;
      std::vector<std::string> generalNames;
      if (readPlainStringListArchive(source, &plainNames)) {
        EXPECT_LE(plainNames.size(), v.size());
        if (unarchiveStringList(v.data(), v.size(), &generalNames, &why)) {
          ++bothAccepted;
          EXPECT_EQ(plainNames, generalNames);
        }
      }
      std::vector<std::uint64_t> plainLengths;
      std::vector<std::uint64_t> generalLengths;
      if (readPlainNumberListArchive(source, &plainLengths) &&
          unarchiveNumberList(v.data(), v.size(), &generalLengths, &why)) {
        ++bothAccepted;
        EXPECT_EQ(plainLengths, generalLengths);
      }
    }
  }
  EXPECT_GT(bothAccepted, 0u);

  std::vector<std::string> read;
  MemoryPlistSource namesSource(names.data(), names.size());
  ASSERT_TRUE(readPlainStringListArchive(namesSource, &read));
  EXPECT_EQ(read, (std::vector<std::string>{"cam_a.bin", "cam b v2.BIN", "", "x"}));
  std::vector<std::uint64_t> numbers;
  MemoryPlistSource lengthsSource(lengths.data(), lengths.size());
  ASSERT_TRUE(readPlainNumberListArchive(lengthsSource, &numbers));
  EXPECT_EQ(numbers, (std::vector<std::uint64_t>{0, 1, 255, 65536, 0xFFFFFFFFu, 0x123456789ABCull}));
  MemoryPlistSource otherSource(otherText.data(), otherText.size());
  EXPECT_FALSE(readPlainStringListArchive(otherSource, &read));  // for the general reader
  EXPECT_FALSE(readPlainNumberListArchive(namesSource, &numbers));
}

}  // namespace
}  // namespace camfw::package
