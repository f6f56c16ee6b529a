/*
 * Checks the functions that read and write keyed archives holding lists of data, strings or
 * numbers. Input comes from fixture files, from archives assembled object by object, from raw
 * property-list bytes and from the writer itself. The reader is called through read(), which
 * returns the outcome as a ReadResult. A refusal is checked by its reason, so the wording of the
 * reader's messages is part of what these tests pin down. The writer is checked by parsing its
 * output directly and by reading its lists back. The tests share no mutable state and can run in
 * any order.
 */
#include <gtest/gtest.h>
#include <plist/plist.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <string>

#include "PackageTestSupport.h"
#include "package/KeyedArchive.h"

namespace camfw::package {
namespace {

using test::object;
using test::readFile;
using test::uids;

// Selects both the reader function that read() calls and the ReadResult vector that it fills.
enum class Kind { Data, Strings, Numbers };

// Reads `bytes` as the asked kind of list; returns "" on success and the reason otherwise.
struct ReadResult {
  bool ok = false;
  std::string error;
  // Just one of the three vectors is handed to the reader for a given Kind; the other two stay
  // empty, so a test has to look at the one that matches the Kind it asked for.
  std::vector<Bytes> data;
  std::vector<std::string> strings;
  std::vector<std::uint64_t> numbers;
};

// A local result is filled through pointers, so each call starts with empty lists and an empty
// error, and nothing from an earlier case can leak into the next one.
ReadResult read(const Bytes& bytes, Kind kind) {
  ReadResult r;
  switch (kind) {
    case Kind::Data:
      r.ok = unarchiveDataList(bytes.data(), bytes.size(), &r.data, &r.error);
      break;
    case Kind::Strings:
      r.ok = unarchiveStringList(bytes.data(), bytes.size(), &r.strings, &r.error);
      break;
    case Kind::Numbers:
      r.ok = unarchiveNumberList(bytes.data(), bytes.size(), &r.numbers, &r.error);
      break;
  }
  return r;
}

// A plain literal ends at its first NUL when it becomes a string_view, so input with an embedded
// NUL has to arrive as a std::string with an explicit length. For example, std::string("ca\0e", 4)
// gives four bytes, while the bare literal would give two.
Bytes text(std::string_view s) { return Bytes(s.begin(), s.end()); }

// --- real archives -----------------------------------------------------------------------

struct FixtureCase {
  const char* file;
  Kind kind;
  std::vector<std::string> strings;  // expected when `error` is empty
  // An empty text marks a case that must succeed, so the pointer must not be null: the test reads
  // its first character to choose the branch.
  const char* error;                 // a part of the refusal's reason
  // GoogleTest finds this by argument-dependent lookup and prints the file name for a failing case
  // instead of a dump of the struct's bytes.
  friend void PrintTo(const FixtureCase& c, std::ostream* os) { *os << c.file; }
};

class RealArchives : public ::testing::TestWithParam<FixtureCase> {};

TEST_P(RealArchives, AreReadOrRefusedCleanly) {
  const FixtureCase& c = GetParam();
  // CAMFW_SOURCE_DIR has to be defined by the build; going through it makes the fixtures
  // independent of the directory the tests are run from.
  const auto path = std::filesystem::path(CAMFW_SOURCE_DIR) / "tests" / "fixtures" / "keyed-archives" / c.file;
  const Bytes bytes = readFile(path);
  // Stops here with the path when nothing was read, since the reader would otherwise report empty
  // input and hide the real cause.
  ASSERT_FALSE(bytes.empty()) << path;
  const ReadResult r = read(bytes, c.kind);
  if (*c.error == '\0') {
    ASSERT_TRUE(r.ok) << r.error;
    // Strings are the one kind compared on success, so a fixture that is expected to be read has
    // to use Kind::Strings for its content to be checked.
    EXPECT_EQ(r.strings, c.strings);
  } else {
    EXPECT_FALSE(r.ok);
    // A part of the message is enough, so a row may give "root object is not an array" and leave
    // out which type the reader found.
    EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, RealArchives,
    ::testing::Values(FixtureCase{"swift-ArrayTest.plist", Kind::Strings, {"baa", "baa", "black", "sheep"}, ""},
                      FixtureCase{"swift-NSMutableSet-Numbers.archive",
                                  Kind::Numbers,
                                  {},
                                  "root object is not an array (it is an NSMutableSet)"},
                      FixtureCase{"dp-arrays.bin", Kind::Numbers, {}, "no root object"},
                      FixtureCase{"dp-primitives.bin", Kind::Data, {}, "no root object"},
                      FixtureCase{"dp-onevalue.bin", Kind::Strings, {}, "no root object"},
                      FixtureCase{"dp-nestedarrays.bin", Kind::Strings, {}, "no root object"},
                      FixtureCase{"k-collections.bin.plist", Kind::Strings, {}, "root object is not an array"},
                      FixtureCase{"k-scalarTypes.bin.plist", Kind::Numbers, {}, "root object is not an array"}),
    [](const auto& param) {
      // GoogleTest accepts letters, digits and underscores in a parameter name and needs the names
      // to be unique. "swift-ArrayTest.plist" becomes "swift_ArrayTest_plist", so two fixtures
      // whose names differ just in punctuation would collide.
      std::string name = param.param.file;
      for (char& ch : name) {
        // The cast matters because isalnum is undefined for a negative value, which a plain char
        // beyond ASCII can have.
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      }
      return name;
    });

// --- archives shaped by hand, for the forms the real ones do not cover -------------------

// Builds {$archiver, $top: {root: UID rootUid}, $objects: objects} as a binary plist. The
// objects are made by `fill`, which appends them to the array it is given.
Bytes archive(const std::function<void(plist_t objects)>& fill, std::uint64_t rootUid = 1) {
  // Setting or appending an item hands it over to its container, so the single plist_free(root)
  // below releases the whole tree, including everything that fill appended.
  plist_t root = plist_new_dict();
  plist_dict_set_item(root, "$archiver", plist_new_string("NSKeyedArchiver"));
  plist_dict_set_item(root, "$version", plist_new_uint(100000));
  plist_t top = plist_new_dict();
  // The UID is stored unchecked, so a test can aim the root at $null with 0 or beyond the last
  // object with 5.
  plist_dict_set_item(top, "root", plist_new_uid(rootUid));
  plist_dict_set_item(root, "$top", top);
  plist_t objects = plist_new_array();
  // An object's UID is its position in this array, so the order of the appends in fill decides
  // what each reference means. The callers put "$null" first, which makes UID 0 the nil object.
  fill(objects);
  plist_dict_set_item(root, "$objects", objects);
  char* buffer = nullptr;
  std::uint32_t length = 0;
  plist_to_bin(root, &buffer, &length);
  plist_free(root);
  // The bytes are copied out before the library's buffer is released on the next line.
  Bytes out(reinterpret_cast<std::uint8_t*>(buffer), reinterpret_cast<std::uint8_t*>(buffer) + length);
  plist_to_bin_free(buffer);
  return out;
}

plist_t classDict(const char* name, bool withClasses = true) {
  plist_t cls = plist_new_dict();
  plist_dict_set_item(cls, "$classname", plist_new_string(name));
  // $classes lists just the class itself and NSObject, not the real ancestry: an NSMutableArray
  // made here does not name NSArray. The reader therefore has to know the mutable classes by their
  // own names.
  if (withClasses) {
    plist_t classes = plist_new_array();
    plist_array_append_item(classes, plist_new_string(name));
    plist_array_append_item(classes, plist_new_string("NSObject"));
    plist_dict_set_item(cls, "$classes", classes);
  }
  return cls;
}

// Shapes that archives of other programs take, built the way the archiver lays them out.
TEST(KeyedArchiveReader, RefusesRootsAndElementsOfOtherShapes) {
  // The root lists UIDs 2, 3 and 4. The first two are strings and the third is another NSArray, so
  // the refusal must name element 2, which also shows that elements are counted from 0.
  const Bytes nestedArray = archive([](plist_t o) {
    plist_array_append_item(o, plist_new_string("$null"));
    plist_array_append_item(o, object(5, "NS.objects", uids({2, 3, 4})));
    plist_array_append_item(o, plist_new_string("value1"));
    plist_array_append_item(o, plist_new_string("value2"));
    plist_array_append_item(o, object(5, "NS.objects", uids({6, 7})));
    plist_array_append_item(o, classDict("NSArray"));
    plist_array_append_item(o, plist_new_string("innerValue3"));
    plist_array_append_item(o, plist_new_string("innerValue4"));
  });
  const Bytes rootData = archive([](plist_t o) {
    plist_array_append_item(o, plist_new_string("$null"));
    plist_array_append_item(o, object(2, "NS.data", plist_new_data("Some data!", 10)));
    plist_array_append_item(o, classDict("NSMutableData"));
  });
  // The root's one element is UID 1, the root itself. The loop runs through a UID, which is a
  // plain value to the property-list parser, so the parser sees no cycle and the refusal has to
  // come from the check of the element's type.
  const Bytes holdsItself = archive([](plist_t o) {
    plist_array_append_item(o, plist_new_string("$null"));
    plist_array_append_item(o, object(2, "NS.objects", uids({1})));
    plist_array_append_item(o, classDict("NSMutableArray"));
  });
  // The root is a bare string with no class dictionary, so the message has to fall back on the
  // property-list type.
  const Bytes rootString = archive([](plist_t o) {
    plist_array_append_item(o, plist_new_string("$null"));
    plist_array_append_item(o, plist_new_string("Some string!"));
  });
  // An NSDictionary has an NS.objects list too. That key alone must not pass for an array; the
  // class has to decide.
  const Bytes rootDictionary = archive([](plist_t o) {
    plist_array_append_item(o, plist_new_string("$null"));
    plist_t dict = object(4, "NS.keys", uids({2}));
    plist_dict_set_item(dict, "NS.objects", uids({3}));
    plist_array_append_item(o, dict);
    plist_array_append_item(o, plist_new_string("key"));
    plist_array_append_item(o, plist_new_string("value"));
    plist_array_append_item(o, classDict("NSDictionary"));
  });
  // The rows refer to the archives above instead of copying them, and two rows share holdsItself
  // to show that the refusal depends on the kind asked for.
  const struct {
    const char* what;
    const Bytes& bytes;
    Kind kind;
    const char* error;
  } cases[] = {
      {"an array among strings", nestedArray, Kind::Strings, "element 2 is not a string (it is an NSArray)"},
      {"a root NSMutableData", rootData, Kind::Data, "root object is not an array (it is an NSMutableData)"},
      {"an array holding itself, as strings", holdsItself, Kind::Strings,
       "element 0 is not a string (it is an NSMutableArray)"},
      {"an array holding itself, as data", holdsItself, Kind::Data, "element 0 is not data"},
      {"an inline root string", rootString, Kind::Strings, "root object is not an array (it is a string)"},
      {"a root NSDictionary", rootDictionary, Kind::Strings, "root object is not an array (it is an NSDictionary)"},
  };
  for (const auto& c : cases) {
    const ReadResult r = read(c.bytes, c.kind);
    EXPECT_FALSE(r.ok) << c.what;
    EXPECT_NE(r.error.find(c.error), std::string::npos) << c.what << ": " << r.error;
  }
}

TEST(KeyedArchiveReader, AcceptsTheFormsAppleWrites) {
  // $objects: 0 $null, 1 root NSMutableArray, 2 inline data, 3 NSMutableData, 4 class NSMutableArray
  // (no $classes), 5 class NSMutableData; element 2 is shared by two references.
  const Bytes dataArchive = archive([](plist_t o) {
    plist_array_append_item(o, plist_new_string("$null"));
    plist_array_append_item(o, object(4, "NS.objects", uids({2, 3, 2})));
    plist_array_append_item(o, plist_new_data("abc", 3));
    plist_array_append_item(o, object(5, "NS.data", plist_new_data("wrapped", 7)));
    // Without $classes the reader has nothing but $classname to recognise the array by.
    plist_array_append_item(o, classDict("NSMutableArray", false));
    plist_array_append_item(o, classDict("NSMutableData"));
  });
  const ReadResult data = read(dataArchive, Kind::Data);
  ASSERT_TRUE(data.ok) << data.error;
  // Object 2 is listed first and last, so its bytes must appear twice and in the order of the
  // references: duplicates are kept, not merged.
  EXPECT_EQ(data.data, (std::vector<Bytes>{text("abc"), text("wrapped"), text("abc")}));

  // The same data object as an element and, after it, behind an NSData's NS.data reference.
  const Bytes sharedBehindWrapper = archive([](plist_t o) {
    plist_array_append_item(o, plist_new_string("$null"));
    plist_array_append_item(o, object(4, "NS.objects", uids({2, 3})));
    plist_array_append_item(o, plist_new_data("abc", 3));
    // NS.data may hold a reference instead of the bytes. Object 2 is reached twice here, but not
    // from inside itself, so a guard against reference loops has to let this through.
    plist_array_append_item(o, object(5, "NS.data", plist_new_uid(2)));
    plist_array_append_item(o, classDict("NSArray"));
    plist_array_append_item(o, classDict("NSData"));
  });
  const ReadResult shared = read(sharedBehindWrapper, Kind::Data);
  ASSERT_TRUE(shared.ok) << shared.error;
  EXPECT_EQ(shared.data, (std::vector<Bytes>{text("abc"), text("abc")}));

  const Bytes stringArchive = archive([](plist_t o) {
    plist_array_append_item(o, plist_new_string("$null"));
    plist_array_append_item(o, object(4, "NS.objects", uids({2, 3, 2})));
    plist_array_append_item(o, plist_new_string("inline"));
    // A mutable string is an object that keeps its text under NS.string, while "inline" is stored
    // directly in $objects; one list may mix both forms.
    plist_array_append_item(o, object(5, "NS.string", plist_new_string("mutable")));
    plist_array_append_item(o, classDict("NSArray"));
    plist_array_append_item(o, classDict("NSMutableString"));
  });
  const ReadResult strings = read(stringArchive, Kind::Strings);
  ASSERT_TRUE(strings.ok) << strings.error;
  EXPECT_EQ(strings.strings, (std::vector<std::string>{"inline", "mutable", "inline"}));

  const Bytes numberArchive = archive([](plist_t o) {
    plist_array_append_item(o, plist_new_string("$null"));
    plist_array_append_item(o, object(5, "NS.objects", uids({2, 3, 4})));
    plist_array_append_item(o, plist_new_uint(4096));
    // A real with a whole value counts as a number and comes back as the integer 1. The refusal
    // test below covers 1.5 and -2.0.
    plist_array_append_item(o, plist_new_real(1.0));
    // The largest 64-bit value has to survive as unsigned; treating it as signed would turn it
    // into -1 and have it refused as negative.
    plist_array_append_item(o, plist_new_uint(0xFFFFFFFFFFFFFFFFull));
    plist_array_append_item(o, classDict("NSArray"));
  });
  const ReadResult numbers = read(numberArchive, Kind::Numbers);
  ASSERT_TRUE(numbers.ok) << numbers.error;
  EXPECT_EQ(numbers.numbers, (std::vector<std::uint64_t>{4096, 1, 0xFFFFFFFFFFFFFFFFull}));
}

TEST(KeyedArchiveReader, RefusesWhatIsNotAListOfTheAskedKind) {
  // A root NSArray at UID 1 (class at UID 2) whose elements follow from UID 3.
  const auto arrayOf = [](std::function<void(plist_t)> elements, std::initializer_list<std::uint64_t> refs) {
    // Capturing by reference is enough because archive() runs the lambda before it returns, while
    // elements and the array behind refs are still alive. A case with no extra elements can still
    // refer to UID 0, which is nil, or to 99, which lies beyond the three objects.
    return archive([&](plist_t o) {
      plist_array_append_item(o, plist_new_string("$null"));
      plist_array_append_item(o, object(2, "NS.objects", uids(refs)));
      plist_array_append_item(o, classDict("NSArray"));
      elements(o);
    });
  };
  // These eight bytes are enough to be recognised as a binary property list but hold no objects or
  // trailer. The expected reason is therefore a failed parse, not "not a property list".
  const Bytes bplistHead = text("bplist00");
  const struct {
    const char* what;
    Bytes bytes;
    Kind kind;
    const char* error;
  } cases[] = {
      {"empty input", Bytes{}, Kind::Data, "not a property list"},
      {"garbage", text("\x13\x37 not a plist at all"), Kind::Data, "not a property list"},
      {"binary header only", bplistHead, Kind::Strings, "does not parse"},
      {"truncated",
       [] {
         Bytes b = archiveStringList({"a", "b"}).value();
         // A binary property list ends with the trailer that locates its offset table, so cutting
         // off the second half removes what the parser needs first.
         b.resize(b.size() / 2);
         return b;
       }(),
       Kind::Strings, "does not parse"},
      {"a nil element", arrayOf([](plist_t) {}, {0}), Kind::Strings, "element 0 is not a string (it is nil)"},
      {"a number among strings", arrayOf([](plist_t o) { plist_array_append_item(o, plist_new_uint(7)); }, {3}),
       Kind::Strings, "element 0 is not a string (it is an integer)"},
      {"a boolean among numbers", arrayOf([](plist_t o) { plist_array_append_item(o, plist_new_bool(1)); }, {3}),
       Kind::Numbers, "element 0 is not a whole non-negative number (it is a boolean)"},
      {"a fraction", arrayOf([](plist_t o) { plist_array_append_item(o, plist_new_real(1.5)); }, {3}), Kind::Numbers,
       "(it is a real)"},
      {"a negative real", arrayOf([](plist_t o) { plist_array_append_item(o, plist_new_real(-2.0)); }, {3}),
       Kind::Numbers, "(it is a real)"},
      {"a string among data", arrayOf([](plist_t o) { plist_array_append_item(o, plist_new_string("x")); }, {3}),
       Kind::Data, "element 0 is not data (it is a string)"},
      {"a reference past the end", arrayOf([](plist_t) {}, {99}), Kind::Data,
       "element 0 refers to object 99, outside the archive"},
      {"an element that is not a reference", archive([](plist_t o) {
         plist_array_append_item(o, plist_new_string("$null"));
         plist_t refs = plist_new_array();
         // NS.objects must hold UIDs; a string placed there directly is refused even though
         // strings are what the caller asked for.
         plist_array_append_item(refs, plist_new_string("inline, not a UID"));
         plist_array_append_item(o, object(2, "NS.objects", refs));
         plist_array_append_item(o, classDict("NSArray"));
       }),
       Kind::Strings, "element 0 is not an object reference"},
      {"a root past the end", archive([](plist_t o) { plist_array_append_item(o, plist_new_string("$null")); }, 5),
       Kind::Strings, "root object reference 5 is outside the archive"},
      {"a nil root", archive([](plist_t o) { plist_array_append_item(o, plist_new_string("$null")); }, 0),
       Kind::Strings, "root object is not an array (it is nil)"},
      {"a class reference past the end", archive([](plist_t o) {
         plist_array_append_item(o, plist_new_string("$null"));
         // The class UID 40 lies beyond the two objects present. The object looks like an empty
         // array, but without a class that can be resolved it must not be read as an empty list.
         plist_array_append_item(o, object(40, "NS.objects", uids({})));
       }),
       Kind::Strings, "root object is not an array (it is an object without a class)"},
      {"an NSData without NS.data", archive([](plist_t o) {
         plist_array_append_item(o, plist_new_string("$null"));
         plist_array_append_item(o, object(3, "NS.objects", uids({2})));
         // Object 2 has the class NSData, found at UID 4, but no payload. The right class name
         // alone is not enough, and the element must not turn into empty data.
         plist_array_append_item(o, object(4));
         plist_array_append_item(o, classDict("NSArray"));
         plist_array_append_item(o, classDict("NSData"));
       }),
       Kind::Data, "element 0 is not data (it is an NSData)"},
      {"an NS.data that points at itself", archive([](plist_t o) {
         plist_array_append_item(o, plist_new_string("$null"));
         plist_array_append_item(o, object(3, "NS.objects", uids({2})));
         // This object is itself UID 2, so its NS.data leads straight back to it. Following
         // references until bytes turn up would not end.
         plist_array_append_item(o, object(4, "NS.data", plist_new_uid(2)));
         plist_array_append_item(o, classDict("NSArray"));
         plist_array_append_item(o, classDict("NSData"));
       }),
       Kind::Data, "element 0 is not data (it is an NSData)"},
  };
  for (const auto& c : cases) {
    const ReadResult r = read(c.bytes, c.kind);
    EXPECT_FALSE(r.ok) << c.what;
    EXPECT_NE(r.error.find(c.error), std::string::npos) << c.what << ": " << r.error;
  }
}

// A binary property list written byte by byte: object i is a container (marker `marker`, an
// array 0xA or a dictionary 0xD) of `refsPerObject` references, each to object i + 1, and the
// last object is an empty array. Four-byte offsets and references; a dictionary's keys are
// all the one-letter string stored after the chain.
Bytes containerChain(std::size_t objects, std::uint8_t marker, std::size_t refsPerObject) {
  // The chain is written by hand so that its depth and sharing are exact and no tree has to be
  // built in memory first. The layout is header, objects, offset table and trailer.
  Bytes b = text("bplist00");
  const auto put = [&b](std::uint64_t value, int width) {
    // Writes the value big-endian, as the format requires: put(1, 4) appends 00 00 00 01.
    for (int shift = 8 * (width - 1); shift >= 0; shift -= 8) b.push_back(static_cast<std::uint8_t>(value >> shift));
  };
  std::vector<std::uint64_t> offsets;
  // The key string is stored right after the chain, so its object number equals the number of
  // containers.
  const std::size_t key = objects;
  for (std::size_t i = 0; i < objects; ++i) {
    offsets.push_back(b.size());
    if (i + 1 == objects) {
      // The count in the low half is 0, so this empty array ends the chain and no reference points
      // past it.
      b.push_back(0xA0);
      continue;
    }
    // The type goes in the high four bits and the count in the low four: an array of two gives
    // 0xA2, a dictionary of one pair 0xD1. refsPerObject has to stay below 15, because a low half
    // of 0xF announces a separate length.
    b.push_back(static_cast<std::uint8_t>(std::size_t{marker} << 4 | refsPerObject));
    // A dictionary stores the references to its keys first and those to its values after them, so
    // the two loops cannot be merged.
    if (marker == 0xD) {
      for (std::size_t r = 0; r < refsPerObject; ++r) put(key, 4);
    }
    for (std::size_t r = 0; r < refsPerObject; ++r) put(i + 1, 4);
  }
  // The key string is written for array chains too, where nothing refers to it. It still needs its
  // offset, as the object count below is taken from this list: 20 containers give 21 objects.
  offsets.push_back(b.size());
  b.push_back(0x51);
  b.push_back('k');
  const std::size_t table = b.size();
  for (const std::uint64_t offset : offsets) put(offset, 4);
  // Begins the 32-byte trailer: six unused bytes, two widths and three 8-byte numbers.
  b.insert(b.end(), 6, 0);
  b.push_back(4);  // offset width
  b.push_back(4);  // reference width
  put(offsets.size(), 8);
  put(0, 8);  // top object
  put(table, 8);
  return b;
}

TEST(KeyedArchiveReader, RefusesShapesThatWouldExhaustTheParser) {
  // The tags are balanced, so the text is well formed and its depth is the one thing left to
  // refuse.
  std::string deepXml = "<?xml version=\"1.0\"?><plist version=\"1.0\">";
  for (int i = 0; i < 300000; ++i) deepXml += "<array>";
  for (int i = 0; i < 300000; ++i) deepXml += "</array>";
  deepXml += "</plist>";
  const Bytes selfContaining = [] {
    Bytes b = text("bplist00");
    // The array starts at offset 8 and its one reference sits at 9, so the offset table is the
    // single byte at 10, which holds 8. The trailer below therefore gives one object, top object 0
    // and table offset 10, with widths of one byte.
    b.insert(b.end(), {0xA1, 0x00, 0x08});  // object 0: an array holding object 0; offset table
    b.insert(b.end(), 6, 0);
    b.insert(b.end(), {1, 1});
    for (const std::uint64_t v : {1ull, 0ull, 10ull}) {
      for (int shift = 56; shift >= 0; shift -= 8) b.push_back(static_cast<std::uint8_t>(v >> shift));
    }
    return b;
  }();
  // The shared case is small but explosive: 40 objects take 558 bytes, yet each of the 39 upper
  // levels doubles the one below, so expanding them would give 2^39 copies of the last array.
  // Depth alone would not describe that danger, hence the separate reason.
  const struct {
    const char* what;
    Bytes bytes;
    const char* error;
  } cases[] = {
      {"arrays nested 300000 deep", containerChain(300000, 0xA, 1), "nests too deeply"},
      {"dictionaries nested 300000 deep", containerChain(300000, 0xD, 1), "nests too deeply"},
      {"an array inside itself", selfContaining, "contains itself"},
      {"40 levels that each hold the next twice", containerChain(40, 0xA, 2), "shares containers too often"},
      {"XML arrays nested 300000 deep", text(deepXml), "nests too deeply"},
  };
  for (const auto& c : cases) {
    // None of these inputs has an $archiver entry, yet the reason must concern their shape. The
    // shape check therefore has to come before the content is looked at, whichever kind is asked
    // for.
    for (const Kind kind : {Kind::Data, Kind::Strings, Kind::Numbers}) {
      const ReadResult r = read(c.bytes, kind);
      EXPECT_FALSE(r.ok) << c.what;
      EXPECT_NE(r.error.find(c.error), std::string::npos) << c.what << ": " << r.error;
    }
  }
  // Nesting a keyed archive never needs comes close to the limit only well past what it uses.
  const ReadResult shallow = read(containerChain(20, 0xA, 1), Kind::Strings);
  // Twenty levels pass the shape check, so the refusal comes from the later step that looks for
  // the archiver's name.
  EXPECT_EQ(shallow.error, "not a keyed archive (no $archiver \"NSKeyedArchiver\")");
}

// The archive of one string, written with `standIn` and then patched where the file holds
// `needle` (the stand-in's bytes as stored) to hold `stored` instead.
Bytes withStoredString(const std::string& standIn, const Bytes& needle, const Bytes& stored) {
  Bytes b = archiveStringList({standIn}).value();
  // Takes the first match, so the needle must not occur earlier in the archive than the stored
  // string.
  const auto at = std::search(b.begin(), b.end(), needle.begin(), needle.end());
  // An EXPECT is used because ASSERT macros return without a value and cannot stand in a function
  // that returns Bytes.
  EXPECT_NE(at, b.end()) << standIn;
  if (at != b.end()) std::copy(stored.begin(), stored.end(), at);
  return b;
}
// An ASCII string (marker 0x5) and a UTF-16 one (0x6, big-endian units) to patch.
Bytes asciiStored(const Bytes& stored) { return withStoredString("cafe", text("cafe"), stored); }
Bytes utf16Stored(const Bytes& stored) {
  // The u with umlaut makes the writer choose UTF-16 for the whole string. The literal is split
  // because "\xBC" followed directly by "AB" would be read as one longer hex escape.
  return withStoredString(
      "\xC3\xBC"
      "AB",
      Bytes{0x00, 0xFC, 0x00, 0x41, 0x00, 0x42}, stored);
}

Bytes xmlArchiveOfString(const std::string& value) {
  // The value is pasted in without escaping, so raw bytes and character references reach the
  // parser as given, and a name with "&" or "<" would have to be escaped by the caller. XML spells
  // a UID as a dictionary with the key CF$UID; here 1 is the root array, 2 the value and 3 the
  // class.
  return text(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
      "<key>$archiver</key><string>NSKeyedArchiver</string><key>$objects</key><array><string>$null</string>"
      "<dict><key>$class</key><dict><key>CF$UID</key><integer>3</integer></dict><key>NS.objects</key><array>"
      "<dict><key>CF$UID</key><integer>2</integer></dict></array></dict><string>" +
      value +
      "</string><dict><key>$classname</key><string>NSArray</string></dict></array><key>$top</key><dict>"
      "<key>root</key><dict><key>CF$UID</key><integer>1</integer></dict></dict></dict></plist>");
}

// A name is handed on and may be written into a package again. The writer keeps text beyond
// ASCII as UTF-16, so bytes that are no UTF-8 text would come back changed ("caf\xE9" as
// "caf\xC9\xBF"), and the parser cuts a name at a NUL and drops an unpaired surrogate: such
// names are refused when read.
TEST(KeyedArchiveReader, RefusesNamesThatWouldNotComeBackAsStored) {
  // The surrogate rows are wrong because of what follows or precedes them: D800 is followed by
  // 0041 instead of a low surrogate, and DC00 has no high one before it.
  const struct {
    const char* what;
    Bytes bytes;
    const char* error;
  } cases[] = {
      {"Latin-1 bytes in an ASCII string", asciiStored(text("caf\xE9")),
       "element 0 is a string that is not UTF-8 text"},
      {"a NUL in an ASCII string", asciiStored(text(std::string("ca\0e", 4))), "a NUL character"},
      {"a NUL in UTF-16", utf16Stored(text(std::string("\x00\x00\x00\x41", 4))), "a NUL character"},
      {"an unpaired high surrogate in UTF-16", utf16Stored(text(std::string("\xD8\x00\x00\x41", 4))),
       "an unpaired surrogate"},
      {"an unpaired low surrogate in UTF-16", utf16Stored(text(std::string("\xDC\x00\x00\x41", 4))),
       "an unpaired surrogate"},
      {"a Latin-1 byte in XML", xmlArchiveOfString("caf\xE9.bin"), "element 0 is a string that is not UTF-8 text"},
      {"a surrogate character reference in XML", xmlArchiveOfString("a&#xD800;b"),
       "element 0 is a string that is not UTF-8 text"},
      {"a NUL character reference in XML", xmlArchiveOfString("a&#0;b"), "property list does not parse"},
  };
  for (const auto& c : cases) {
    const ReadResult r = read(c.bytes, Kind::Strings);
    // On an unexpected success the message shows the string that was read; the check for an empty
    // list keeps the message itself from indexing past the end.
    EXPECT_FALSE(r.ok) << c.what << ": " << (r.strings.empty() ? "" : r.strings[0]);
    EXPECT_NE(r.error.find(c.error), std::string::npos) << c.what << ": " << r.error;
  }
  // UTF-8 text, stored in either form, comes back byte for byte.
  const std::vector<std::string> names = {"plain.bin",
                                          "Gr\xC3\xBC\xC3\x9F"
                                          "e",
                                          "\xF0\x9F\x93\xB7 4-byte.bin"};
  // The four-byte character has to be stored as the pair D83D DCF7 in UTF-16, so the check for
  // surrogates must accept them when they are properly paired.
  for (const std::string& name : names) {
    const ReadResult binary = read(archiveStringList({name}).value(), Kind::Strings);
    const ReadResult xml = read(xmlArchiveOfString(name), Kind::Strings);
    EXPECT_EQ(binary.strings, std::vector<std::string>{name}) << binary.error;
    EXPECT_EQ(xml.strings, std::vector<std::string>{name}) << xml.error;
    // Writes the names read from XML into a new archive, the very step for which unfaithful names
    // are refused above.
    const ReadResult again = read(archiveStringList(xml.strings).value(), Kind::Strings);
    EXPECT_EQ(again.strings, std::vector<std::string>{name}) << again.error;
  }
}

// Each reference to an archived object is a copy of its own: a few megabytes of archive that
// list one object many times would otherwise decode to gigabytes.
TEST(KeyedArchiveReader, RefusesListsThatMultiplyOneObject) {
  const std::string big(64 * 1024, 'x');
  // One 64 KiB object listed 100 times through its UID: the copies are made by the reader.
  const Bytes dataByUid = archive([&big](plist_t o) {
    plist_array_append_item(o, plist_new_string("$null"));
    plist_t refs = plist_new_array();
    // All references name UID 3, the data appended last. A hundred copies would be 6,553,600
    // bytes, against an archive little larger than the 65,536 bytes it stores.
    for (int i = 0; i < 100; ++i) plist_array_append_item(refs, plist_new_uid(3));
    plist_array_append_item(o, object(2, "NS.objects", refs));
    plist_array_append_item(o, classDict("NSArray"));
    plist_array_append_item(o, plist_new_data(big.data(), big.size()));
  });
  const Bytes stringsByUid = archive([&big](plist_t o) {
    plist_array_append_item(o, plist_new_string("$null"));
    plist_t refs = plist_new_array();
    for (int i = 0; i < 100; ++i) plist_array_append_item(refs, plist_new_uid(3));
    plist_array_append_item(o, object(2, "NS.objects", refs));
    plist_array_append_item(o, classDict("NSArray"));
    plist_array_append_item(o, plist_new_string(big.c_str()));
  });
  // 100 equal strings in $objects, which the property-list writer stores once: the copies
  // are made by the parser, before the archive is looked at.
  const Bytes stringsByReference = archive([&big](plist_t o) {
    plist_array_append_item(o, plist_new_string("$null"));
    plist_t refs = plist_new_array();
    // The references are all different here, UIDs 3 to 102, so looking for a repeated UID would
    // not reveal the multiplication.
    for (std::uint64_t i = 0; i < 100; ++i) plist_array_append_item(refs, plist_new_uid(3 + i));
    plist_array_append_item(o, object(2, "NS.objects", refs));
    plist_array_append_item(o, classDict("NSArray"));
    for (int i = 0; i < 100; ++i) plist_array_append_item(o, plist_new_string(big.c_str()));
  });
  // Proves that the writer did store the equal strings once. Otherwise the archive would be as
  // large as its content, and the case would no longer test any growth.
  ASSERT_LT(stringsByReference.size(), 2 * big.size());
  const struct {
    const char* what;
    Bytes bytes;
    Kind kind;
    const char* error;
  } cases[] = {
      {"data by UID", dataByUid, Kind::Data, "would take the list past 4 times the size of its archive"},
      {"data by UID, as XML",
       [&] {
         // Base64 turns the 65,536 bytes into 87,384 characters, so the allowance measured against
         // the XML is larger, but the 6,553,600 decoded bytes are still far beyond it. The XML is
         // a buffer of its own, which is why the tree can be freed before the text is copied.
         plist_t root = nullptr;
         plist_from_bin(reinterpret_cast<const char*>(dataByUid.data()), static_cast<std::uint32_t>(dataByUid.size()),
                        &root);
         char* xml = nullptr;
         std::uint32_t length = 0;
         plist_to_xml(root, &xml, &length);
         plist_free(root);
         Bytes b(xml, xml + length);
         plist_to_xml_free(xml);
         return b;
       }(),
       Kind::Data, "would take the list past 4 times the size of its archive"},
      {"strings by UID", stringsByUid, Kind::Strings, "would take the list past 4 times the size of its archive"},
      {"strings by reference", stringsByReference, Kind::Strings, "would decode to more than 4 times its size"},
  };
  for (const auto& c : cases) {
    const ReadResult r = read(c.bytes, c.kind);
    EXPECT_FALSE(r.ok) << c.what;
    EXPECT_NE(r.error.find(c.error), std::string::npos) << c.what << ": " << r.error;
  }
  // The writer stores every image of its own, so a package of equal images still loads.
  const std::vector<Bytes> equal(8, Bytes(big.begin(), big.end()));
  // Eight copies come to 524,288 bytes, twice what four times a single stored image would allow.
  // Were the writer to merge equal data, its own reader would refuse this list.
  EXPECT_EQ(read(archiveDataList(equal).value(), Kind::Data).data, equal);
}

TEST(KeyedArchiveReader, RefusesAPlistThatIsNotAKeyedArchive) {
  // The input is a sound property list, but its root is an array, so the reader has to cope with a
  // root that cannot have an $archiver key at all.
  plist_t root = plist_new_array();
  plist_array_append_item(root, plist_new_string("just a plist"));
  char* buffer = nullptr;
  std::uint32_t length = 0;
  plist_to_bin(root, &buffer, &length);
  const Bytes bytes(reinterpret_cast<std::uint8_t*>(buffer), reinterpret_cast<std::uint8_t*>(buffer) + length);
  plist_to_bin_free(buffer);
  plist_free(root);
  const ReadResult r = read(bytes, Kind::Strings);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, "not a keyed archive (no $archiver \"NSKeyedArchiver\")");
}

// --- writer ------------------------------------------------------------------------------

TEST(KeyedArchiveWriter, LaysTheArchiveOutAsApplesArchiverDoes) {
  // Parses the output with the property-list library instead of the project's reader, so a mistake
  // that writer and reader share could not go unnoticed. For two names the expected objects are 0
  // $null, 1 the array, 2 and 3 the names, and 4 the class.
  const Bytes bytes = archiveStringList({"a.bin", "b.bin"}).value();
  plist_t root = nullptr;
  plist_from_bin(reinterpret_cast<const char*>(bytes.data()), static_cast<std::uint32_t>(bytes.size()), &root);
  ASSERT_NE(root, nullptr);
  // One variable serves all the number checks. Each expected value differs from the one before it
  // (100000, 1, 4, 3), so a getter that left it untouched would fail the next check.
  std::uint64_t value = 0;
  plist_get_uint_val(plist_dict_get_item(root, "$version"), &value);
  EXPECT_EQ(value, 100000u);
  // The 2 is the number of path steps that follow. The returned node, like the others below,
  // belongs to root and must not be freed by itself.
  plist_get_uid_val(plist_access_path(root, 2, "$top", "root"), &value);
  EXPECT_EQ(value, 1u);
  plist_t objects = plist_dict_get_item(root, "$objects");
  ASSERT_EQ(plist_array_get_size(objects), 5u);
  EXPECT_STREQ(plist_get_string_ptr(plist_array_get_item(objects, 0), nullptr), "$null");
  plist_t array = plist_array_get_item(objects, 1);
  plist_get_uid_val(plist_dict_get_item(array, "$class"), &value);
  EXPECT_EQ(value, 4u);
  plist_t refs = plist_dict_get_item(array, "NS.objects");
  ASSERT_EQ(plist_array_get_size(refs), 2u);
  plist_get_uid_val(plist_array_get_item(refs, 1), &value);
  EXPECT_EQ(value, 3u);
  plist_t cls = plist_array_get_item(objects, 4);
  EXPECT_STREQ(plist_get_string_ptr(plist_dict_get_item(cls, "$classname"), nullptr), "NSArray");
  plist_t classes = plist_dict_get_item(cls, "$classes");
  ASSERT_EQ(plist_array_get_size(classes), 2u);
  EXPECT_STREQ(plist_get_string_ptr(plist_array_get_item(classes, 1), nullptr), "NSObject");
  plist_free(root);
}

TEST(KeyedArchiveWriter, RoundTripsThroughTheReader) {
  std::vector<std::string> many;  // more than 256 objects: references wider than one byte
  for (int i = 0; i < 300; ++i) many.push_back("image-" + std::to_string(i) + ".bin");
  // An empty list and a list holding one empty string must stay distinct, and the repeated "same"
  // must come back twice although equal strings share their storage.
  const std::vector<std::vector<std::string>> stringLists = {{},
                                                             {""},
                                                             {"HXM4-a.bin",
                                                              "Gr\xC3\xBC\xC3\x9F"
                                                              "e.bin",
                                                              "same", "same"},
                                                             many};
  for (const auto& list : stringLists) {
    const ReadResult r = read(archiveStringList(list).value(), Kind::Strings);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.strings, list);
  }

  std::vector<Bytes> blobs;
  // Blob i holds i bytes of value i, so a swapped, shortened or lost blob shows up. The lengths
  // run from 0 to 269 and cross 255; the fill value wraps there, so blob 256 consists of 256 zero
  // bytes.
  for (int i = 0; i < 270; ++i) blobs.push_back(Bytes(static_cast<std::size_t>(i), static_cast<std::uint8_t>(i)));
  blobs.push_back(Bytes(70000, 0xA5));  // over 64 KiB: a wider length field
  const ReadResult data = read(archiveDataList(blobs).value(), Kind::Data);
  ASSERT_TRUE(data.ok) << data.error;
  EXPECT_EQ(data.data, blobs);

  // The values lie at the edges of the integer widths, such as 255 and 256, or 0xFFFFFFFF and
  // 0x100000000, where a wrong width would cut a number.
  const std::vector<std::uint64_t> numbers = {
      0, 1, 255, 256, 65536, 0xFFFFFFFFull, 0x100000000ull, 0xFFFFFFFFFFFFFFFFull};
  const ReadResult n = read(archiveNumberList(numbers).value(), Kind::Numbers);
  ASSERT_TRUE(n.ok) << n.error;
  EXPECT_EQ(n.numbers, numbers);
}

TEST(KeyedArchiveWriter, RefusesAListOfEqualNamesThatItsReaderWouldRefuse) {
  // Equal strings are stored once, so the archive shrinks as the list grows.
  const std::string name(63, 'x');
  // States the rule that ties both sides together: the writer may decline a list, but whatever it
  // does return its reader must accept.
  for (const std::size_t count : {std::size_t{2}, std::size_t{64}}) {
    const std::optional<Bytes> bytes = archiveStringList(std::vector<std::string>(count, name));
    if (!bytes) continue;
    const ReadResult r = read(*bytes, Kind::Strings);
    EXPECT_TRUE(r.ok) << count << " names: " << r.error;
  }
  // These two lines pin the outcomes that the loop leaves open, since a writer that refused
  // everything would pass it. Two names decode to 126 bytes and must be written; 64 names decode
  // to 4,032 bytes from one stored string and must be refused.
  EXPECT_TRUE(archiveStringList(std::vector<std::string>(2, name)));
  EXPECT_FALSE(archiveStringList(std::vector<std::string>(64, name)));
}

TEST(KeyedArchiveWriter, RefusesANameItWouldCutOrChange) {
  // The explicit length 12 keeps the part after the NUL; passed on as a C string, the name would
  // shrink to "cut".
  EXPECT_FALSE(archiveStringList({std::string("cut\0here.bin", 12)}));
  // The rows cover a lone Latin-1 byte, a byte that UTF-8 does not use, a two-byte form of "/",
  // the encoded surrogate U+D800, the code point U+110000 and a three-byte character missing its
  // last byte.
  for (const char* name : {"caf\xE9.bin", "\xFF", "\xC0\xAF overlong", "\xED\xA0\x80 surrogate",
                           "\xF4\x90\x80\x80 past U+10FFFF", "cut \xE2\x82"}) {
    // The bad name comes after a good one, so the check has to reach each entry, and one bad name
    // must refuse the whole list instead of being dropped.
    EXPECT_FALSE(archiveStringList({"good.bin", name})) << name;
  }
  // These bytes encode U+10FFFF, the highest code point, so the limit tested just above must not
  // be set one too low.
  EXPECT_TRUE(archiveStringList({"\xF4\x8F\xBF\xBF last character"}));
}

}  // namespace
}  // namespace camfw::package
