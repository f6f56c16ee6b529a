#include "package/BinaryPlistReader.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "package/Aes.h"
#include "package/KeyedArchive.h"

namespace camfw::package {

bool MemoryPlistSource::read(std::uint64_t offset, std::size_t n, std::uint8_t* out, std::string* why) {
  if (offset > mSize || n > mSize - offset) {
    *why = "property list does not parse (read past its end)";
    return false;
  }
  if (n > 0) std::memcpy(out, mBytes + offset, n);
  return true;
}

namespace {

constexpr std::string_view kMagic = "bplist00";
constexpr std::uint64_t kTrailerSize = 32;
// Class names and other texts are only compared or quoted in a refusal: no more is read.
constexpr std::uint64_t kMaxQuotedText = 256;
// Images are filled in pieces of about this size, aligned to the cipher's blocks.
constexpr std::uint64_t kFillPiece = 256 * 1024;
constexpr std::uint64_t kCipherBlock = 16;
constexpr std::uint64_t kMaxTotal = std::uint64_t{1} << 31;

std::uint64_t bigEndian(const std::uint8_t* p, std::size_t width) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < width; ++i) value = (value << 8) | p[i];
  return value;
}

enum class Kind { Null, Boolean, Integer, Real, Date, Data, Ascii, Utf16, Uid, Array, Dict, Other };

// One object of the table: where its payload starts and how much of it there is (bytes of
// data, characters of a string, references of an array, entries of a dictionary, bytes of an
// integer or UID).
struct Object {
  Kind kind = Kind::Other;
  std::uint64_t start = 0;
  std::uint64_t count = 0;
};

class BinaryPlist {
 public:
  explicit BinaryPlist(PlistSource& source) : mSource(source) {}

  bool open(std::string* why) {
    const std::uint64_t size = mSource.size();
    std::uint8_t head[8];
    if (size < kMagic.size() || !mSource.read(0, kMagic.size(), head, why) ||
        std::memcmp(head, kMagic.data(), kMagic.size()) != 0) {
      *why = "not a property list";
      return false;
    }
    if (size < kMagic.size() + kTrailerSize) return fail(why, "property list does not parse (too short)");
    std::uint8_t trailer[kTrailerSize];
    if (!mSource.read(size - kTrailerSize, kTrailerSize, trailer, why)) return false;
    mOffsetWidth = trailer[6];
    mRefWidth = trailer[7];
    mCount = bigEndian(trailer + 8, 8);
    mTop = bigEndian(trailer + 16, 8);
    mTable = bigEndian(trailer + 24, 8);
    const std::uint64_t end = size - kTrailerSize;
    if (mOffsetWidth < 1 || mOffsetWidth > 8 || mRefWidth < 1 || mRefWidth > 8 || mCount == 0 || mTop >= mCount ||
        mTable < kMagic.size() || mTable > end || mCount > (end - mTable) / mOffsetWidth) {
      return fail(why, "property list does not parse (bad trailer)");
    }
    return true;
  }

  std::uint64_t top() const { return mTop; }

  // Object `index` of the table, its payload checked to lie before the offset table.
  bool object(std::uint64_t index, Object* out, std::string* why) {
    if (index >= mCount) return fail(why, "property list does not parse (reference outside the object table)");
    std::uint64_t offset = 0;
    if (!number(mTable + index * mOffsetWidth, mOffsetWidth, &offset, why)) return false;
    if (offset < kMagic.size() || offset >= mTable) return bad(why);
    std::uint8_t marker = 0;
    if (!bytes(offset, 1, &marker, why)) return false;
    std::uint64_t pos = offset + 1;
    const unsigned type = marker >> 4;
    const unsigned low = marker & 0x0F;
    Object o;
    std::uint64_t unit = 1;  // payload bytes per counted item
    switch (type) {
      case 0x0:
        o.kind = low == 0 ? Kind::Null : (low == 8 || low == 9) ? Kind::Boolean : Kind::Other;
        break;
      case 0x1:
        if (low > 4) return bad(why);
        o.kind = Kind::Integer;
        o.count = std::uint64_t{1} << low;
        break;
      case 0x2:
        if (low != 2 && low != 3) return bad(why);
        o.kind = Kind::Real;
        o.count = std::uint64_t{1} << low;
        break;
      case 0x3:
        if (low != 3) return bad(why);
        o.kind = Kind::Date;
        o.count = 8;
        break;
      case 0x4:
      case 0x5:
      case 0x6:
      case 0xA:
      case 0xC:
      case 0xD:
        o.kind = type == 0x4   ? Kind::Data
                 : type == 0x5 ? Kind::Ascii
                 : type == 0x6 ? Kind::Utf16
                 : type == 0xD ? Kind::Dict
                               : Kind::Array;  // a set reads as an array, as libplist reads it
        unit = type == 0x6 ? 2 : type == 0xD ? 2 * mRefWidth : (type == 0xA || type == 0xC) ? mRefWidth : 1;
        if (!length(low, &pos, &o.count, why)) return false;
        break;
      case 0x8:
        o.kind = Kind::Uid;
        o.count = low + 1;
        if (o.count > 8) return bad(why);
        break;
      default:
        o.kind = Kind::Other;
        break;
    }
    o.start = pos;
    if (pos > mTable || o.count > (mTable - pos) / unit) return bad(why);
    *out = o;
    return true;
  }

  // The i-th reference of an array, or for a dictionary the i-th key (i < count) and value
  // (count <= i < 2 count); checked to lie inside the object table.
  bool reference(const Object& container, std::uint64_t i, std::uint64_t* out, std::string* why) {
    if (!number(container.start + i * mRefWidth, mRefWidth, out, why)) return false;
    if (*out >= mCount) return fail(why, "property list does not parse (reference outside the object table)");
    return true;
  }

  // The value of the first entry of `dict` whose key is `key`.
  bool lookup(const Object& dict, std::string_view key, std::optional<std::uint64_t>* value, std::string* why) {
    value->reset();
    for (std::uint64_t i = 0; i < dict.count; ++i) {
      std::uint64_t keyRef = 0;
      Object keyObject;
      if (!reference(dict, i, &keyRef, why) || !object(keyRef, &keyObject, why)) return false;
      if (keyObject.kind != Kind::Ascii && keyObject.kind != Kind::Utf16) {
        return fail(why, "property list does not parse (a dictionary key that is not a string)");
      }
      bool equal = false;
      if (!textEquals(keyObject, key, &equal, why)) return false;
      if (equal) {
        std::uint64_t v = 0;
        if (!reference(dict, dict.count + i, &v, why)) return false;
        *value = v;
        return true;
      }
    }
    return true;
  }

  // Whether a string object holds exactly `text` (ASCII).
  bool textEquals(const Object& s, std::string_view text, bool* equal, std::string* why) {
    *equal = false;
    if ((s.kind != Kind::Ascii && s.kind != Kind::Utf16) || s.count != text.size()) return true;
    std::string got;
    if (!readText(s, &got, why)) return false;
    *equal = got == text;
    return true;
  }

  // Up to kMaxQuotedText characters of a string object; a UTF-16 character outside ASCII reads
  // as '?', which no name compared here contains.
  bool readText(const Object& s, std::string* out, std::string* why) {
    const std::uint64_t n = std::min(s.count, kMaxQuotedText);
    const std::uint64_t width = s.kind == Kind::Utf16 ? 2 : 1;
    std::uint8_t buffer[2 * kMaxQuotedText];
    if (!bytes(s.start, static_cast<std::size_t>(n * width), buffer, why)) return false;
    out->clear();
    for (std::uint64_t i = 0; i < n; ++i) {
      if (width == 1) {
        out->push_back(static_cast<char>(buffer[i]));
      } else {
        const unsigned unit = static_cast<unsigned>(buffer[2 * i]) << 8 | buffer[2 * i + 1];
        out->push_back(unit < 0x80 ? static_cast<char>(unit) : '?');
      }
    }
    return true;
  }

  // All the characters of an ASCII string object.
  bool text(const Object& s, char* out, std::string* why) {
    return bytes(s.start, static_cast<std::size_t>(s.count), reinterpret_cast<std::uint8_t*>(out), why);
  }

  // The value of an integer (its low 64 bits, as libplist keeps them) or of a UID.
  bool unsignedValue(const Object& o, std::uint64_t* out, std::string* why) {
    const std::uint64_t width = std::min<std::uint64_t>(o.count, 8);
    return number(o.start + o.count - width, static_cast<std::size_t>(width), out, why);
  }

 private:
  static bool fail(std::string* why, const char* reason) {
    *why = reason;
    return false;
  }
  static bool bad(std::string* why) { return fail(why, "property list does not parse (bad object)"); }

  // Reads inside the objects' part of the file, before the offset table, or the table itself.
  bool bytes(std::uint64_t offset, std::size_t n, std::uint8_t* out, std::string* why) {
    const std::uint64_t end = mSource.size() - kTrailerSize;
    if (offset > end || n > end - offset) return bad(why);
    return mSource.read(offset, n, out, why);
  }

  bool number(std::uint64_t offset, std::uint64_t width, std::uint64_t* out, std::string* why) {
    std::uint8_t buffer[8];
    if (!bytes(offset, static_cast<std::size_t>(width), buffer, why)) return false;
    *out = bigEndian(buffer, static_cast<std::size_t>(width));
    return true;
  }

  // A count in the marker's low nibble, or in the integer object that follows it.
  bool length(unsigned low, std::uint64_t* pos, std::uint64_t* out, std::string* why) {
    if (low != 0x0F) {
      *out = low;
      return true;
    }
    std::uint8_t marker = 0;
    if (*pos >= mTable || !bytes(*pos, 1, &marker, why)) return bad(why);
    if ((marker >> 4) != 0x1 || (marker & 0x0F) > 3) return bad(why);
    const std::uint64_t width = std::uint64_t{1} << (marker & 0x0F);
    ++*pos;
    if (width > mTable - *pos || !number(*pos, width, out, why)) return bad(why);
    *pos += width;
    return true;
  }

  PlistSource& mSource;
  std::uint64_t mOffsetWidth = 0;
  std::uint64_t mRefWidth = 0;
  std::uint64_t mCount = 0;
  std::uint64_t mTop = 0;
  std::uint64_t mTable = 0;
};

// The keyed archive on top of the property list: $objects, UIDs and class names.
class KeyedArchiveReader {
 public:
  explicit KeyedArchiveReader(BinaryPlist& plist) : mPlist(plist) {}

  bool open(std::string* why) {
    Object top;
    if (!mPlist.object(mPlist.top(), &top, why)) return false;
    bool isKeyed = false;
    if (top.kind == Kind::Dict) {
      std::optional<std::uint64_t> archiver;
      Object archiverObject;
      if (!mPlist.lookup(top, "$archiver", &archiver, why)) return false;
      if (archiver && !mPlist.object(*archiver, &archiverObject, why)) return false;
      if (archiver && !mPlist.textEquals(archiverObject, "NSKeyedArchiver", &isKeyed, why)) return false;
    }
    if (!isKeyed) return fail(why, "not a keyed archive (no $archiver \"NSKeyedArchiver\")");

    std::optional<std::uint64_t> objects;
    if (!mPlist.lookup(top, "$objects", &objects, why)) return false;
    if (objects && !mPlist.object(*objects, &mObjects, why)) return false;
    if (!objects || mObjects.kind != Kind::Array) return fail(why, "keyed archive has no $objects array");

    std::optional<std::uint64_t> tops;
    std::optional<std::uint64_t> root;
    Object topsObject;
    if (!mPlist.lookup(top, "$top", &tops, why)) return false;
    if (tops && !mPlist.object(*tops, &topsObject, why)) return false;
    if (tops && topsObject.kind == Kind::Dict) {
      std::optional<std::uint64_t> rootRef;
      if (!mPlist.lookup(topsObject, "root", &rootRef, why)) return false;
      if (rootRef && !uidOf(*rootRef, &root, why)) return false;
    }
    if (!root) return fail(why, "keyed archive has no root object in $top");
    mRootUid = *root;
    return true;
  }

  std::uint64_t rootUid() const { return mRootUid; }
  std::uint64_t objectCount() const { return mObjects.count; }

  // The table index of archive object `uid`; nullopt when it lies outside $objects.
  bool object(std::uint64_t uid, std::optional<std::uint64_t>* index, std::string* why) {
    index->reset();
    if (uid >= mObjects.count) return true;
    std::uint64_t i = 0;
    if (!mPlist.reference(mObjects, uid, &i, why)) return false;
    *index = i;
    return true;
  }

  // A reference is a UID, or a dictionary {CF$UID: n} as XML archives spell it.
  bool uidOf(std::uint64_t index, std::optional<std::uint64_t>* uid, std::string* why) {
    uid->reset();
    Object o;
    if (!mPlist.object(index, &o, why)) return false;
    std::uint64_t value = 0;
    if (o.kind == Kind::Uid) {
      if (!mPlist.unsignedValue(o, &value, why)) return false;
      *uid = value;
      return true;
    }
    if (o.kind == Kind::Dict && o.count == 1) {
      std::optional<std::uint64_t> inner;
      Object innerObject;
      if (!mPlist.lookup(o, "CF$UID", &inner, why)) return false;
      if (inner && !mPlist.object(*inner, &innerObject, why)) return false;
      if (inner && innerObject.kind == Kind::Integer) {
        if (!mPlist.unsignedValue(innerObject, &value, why)) return false;
        *uid = value;
      }
    }
    return true;
  }

  // The $classname of an archived object (a dictionary with a $class reference), or empty.
  // Each class object is read once, however many objects and references name it.
  bool className(const Object& node, std::string* name, std::string* why) {
    name->clear();
    if (node.kind != Kind::Dict) return true;
    std::optional<std::uint64_t> classRef;
    std::optional<std::uint64_t> classUid;
    if (!mPlist.lookup(node, "$class", &classRef, why)) return false;
    if (classRef && !uidOf(*classRef, &classUid, why)) return false;
    if (!classUid) return true;
    std::optional<std::uint64_t> classIndex;
    if (!object(*classUid, &classIndex, why)) return false;
    if (!classIndex) return true;
    if (const auto known = mClassNames.find(*classIndex); known != mClassNames.end()) {
      *name = known->second;
      return true;
    }
    Object cls;
    {
      if (!mPlist.object(*classIndex, &cls, why)) return false;
      std::optional<std::uint64_t> nameRef;
      Object nameObject;
      if (cls.kind == Kind::Dict && !mPlist.lookup(cls, "$classname", &nameRef, why)) return false;
      if (nameRef && !mPlist.object(*nameRef, &nameObject, why)) return false;
      if (nameRef && (nameObject.kind == Kind::Ascii || nameObject.kind == Kind::Utf16) &&
          !mPlist.readText(nameObject, name, why)) {
        return false;
      }
    }
    mClassNames.emplace(*classIndex, *name);
    return true;
  }

  // How a refusal names archive object `uid`, in the words the libplist reader uses.
  std::string describe(std::uint64_t uid) {
    if (uid == 0) return "nil";
    std::string why;
    std::optional<std::uint64_t> index;
    Object o;
    if (!object(uid, &index, &why) || !index || !mPlist.object(*index, &o, &why)) return "an unknown value";
    switch (o.kind) {
      case Kind::Boolean:
        return "a boolean";
      case Kind::Integer:
        return "an integer";
      case Kind::Real:
        return "a real";
      case Kind::Ascii:
      case Kind::Utf16:
        return "a string";
      case Kind::Array:
        return "a plain array";
      case Kind::Date:
        return "a date";
      case Kind::Data:
        return "data";
      case Kind::Uid:
        return "a reference";
      case Kind::Dict: {
        std::string cls;
        if (!className(o, &cls, &why) || cls.empty()) return "an object without a class";
        return "an " + cls;
      }
      default:
        return "an unknown value";
    }
  }

  BinaryPlist& plist() { return mPlist; }

 private:
  static bool fail(std::string* why, const char* reason) {
    *why = reason;
    return false;
  }

  BinaryPlist& mPlist;
  Object mObjects;
  std::uint64_t mRootUid = 0;
  std::unordered_map<std::uint64_t, std::string> mClassNames;  // by table index
};

// The element UIDs of the root array, checked to lie inside $objects.
bool rootElements(KeyedArchiveReader& archive, std::vector<std::uint64_t>* uids, std::string* why) {
  BinaryPlist& plist = archive.plist();
  const std::uint64_t rootUid = archive.rootUid();
  std::optional<std::uint64_t> rootIndex;
  if (!archive.object(rootUid, &rootIndex, why)) return false;
  if (!rootIndex) {
    *why = "root object reference " + std::to_string(rootUid) + " is outside the archive";
    return false;
  }
  Object root;
  std::string cls;
  if (!plist.object(*rootIndex, &root, why) || !archive.className(root, &cls, why)) return false;
  std::optional<std::uint64_t> itemsRef;
  Object items;
  if (root.kind == Kind::Dict && !plist.lookup(root, "NS.objects", &itemsRef, why)) return false;
  if (itemsRef && !plist.object(*itemsRef, &items, why)) return false;
  if (rootUid == 0 || (cls != "NSArray" && cls != "NSMutableArray") || !itemsRef || items.kind != Kind::Array) {
    *why = "root object is not an array (it is " + archive.describe(rootUid) + ")";
    return false;
  }
  uids->reserve(static_cast<std::size_t>(items.count));
  for (std::uint64_t i = 0; i < items.count; ++i) {
    std::uint64_t itemIndex = 0;
    std::optional<std::uint64_t> uid;
    if (!plist.reference(items, i, &itemIndex, why) || !archive.uidOf(itemIndex, &uid, why)) return false;
    if (!uid) {
      *why = "element " + std::to_string(i) + " is not an object reference";
      return false;
    }
    std::optional<std::uint64_t> index;
    if (!archive.object(*uid, &index, why)) return false;
    if (!index) {
      *why = "element " + std::to_string(i) + " refers to object " + std::to_string(*uid) + ", outside the archive";
      return false;
    }
    uids->push_back(*uid);
  }
  return true;
}

// Where an element's bytes lie: a data object inline, or the NS.data of an NSData or
// NSMutableData (inline, or one reference away). Nullopt when the element is neither.
bool dataOf(KeyedArchiveReader& archive, std::uint64_t uid, std::optional<Object>* data, std::string* why) {
  data->reset();
  if (uid == 0) return true;  // $null
  BinaryPlist& plist = archive.plist();
  std::optional<std::uint64_t> index;
  Object node;
  if (!archive.object(uid, &index, why)) return false;
  if (!index) return true;  // outside $objects: the element list was checked for this
  if (!plist.object(*index, &node, why)) return false;
  if (node.kind == Kind::Data) {
    *data = node;
    return true;
  }
  std::string cls;
  if (!archive.className(node, &cls, why)) return false;
  if (cls != "NSData" && cls != "NSMutableData") return true;
  std::optional<std::uint64_t> valueRef;
  if (!plist.lookup(node, "NS.data", &valueRef, why)) return false;
  if (!valueRef) return true;
  std::optional<std::uint64_t> inner;
  if (!archive.uidOf(*valueRef, &inner, why)) return false;
  std::optional<std::uint64_t> valueIndex = valueRef;
  if (inner) {
    if (*inner == 0) return true;
    if (!archive.object(*inner, &valueIndex, why)) return false;
    if (!valueIndex) return true;
  }
  Object value;
  if (!plist.object(*valueIndex, &value, why)) return false;
  if (value.kind == Kind::Data) *data = value;
  return true;
}

}  // namespace

bool startsAsBinaryPlist(PlistSource& source) {
  std::uint8_t head[8];
  std::string why;
  return source.size() >= kMagic.size() && source.read(0, kMagic.size(), head, &why) &&
         std::memcmp(head, kMagic.data(), kMagic.size()) == 0;
}

namespace {

// Resolves every element of the root array to the byte range of its data before a byte of
// image is read. An object reached by several references, through several UIDs or one, is
// resolved once, so no archive can make the reader scan one large object over and over.
bool resolveElements(PlistSource& source, std::vector<Object>* ranges, std::string* why) {
  BinaryPlist plist(source);
  KeyedArchiveReader archive(plist);
  std::vector<std::uint64_t> uids;
  if (!plist.open(why) || !archive.open(why) || !rootElements(archive, &uids, why)) return false;

  std::unordered_map<std::uint64_t, Object> resolved;  // by table index
  std::uint64_t total = 0;
  static_assert(kMaxListExpansion == 4, "the reason names the bound");
  const std::uint64_t maxExpanded = source.size() > kMaxTotal ? kMaxTotal : kMaxListExpansion * source.size();
  ranges->reserve(uids.size());
  for (std::size_t i = 0; i < uids.size(); ++i) {
    std::optional<std::uint64_t> index;
    if (uids[i] != 0 && !archive.object(uids[i], &index, why)) return false;
    auto known = index ? resolved.find(*index) : resolved.end();
    if (known == resolved.end()) {
      std::optional<Object> data;
      if (!dataOf(archive, uids[i], &data, why)) return false;
      if (!data) {
        *why = "element " + std::to_string(i) + " is not data (it is " + archive.describe(uids[i]) + ")";
        return false;
      }
      known = resolved.emplace(index.value_or(0), *data).first;
    }
    // Each reference gets its own copy, so an archive that lists one large object many times
    // could ask for far more memory than it holds: no more than a few times the archive, and
    // no more than the largest package file the cipher takes in one piece, which is what the
    // whole-file reader could ever have held.
    if (known->second.count > kMaxTotal - total) {
      *why = "the elements add up to more than 2 GiB";
      return false;
    }
    if (known->second.count > maxExpanded - total) {
      *why = "the elements add up to more than 4 times the size of the archive";
      return false;
    }
    total += known->second.count;
    ranges->push_back(known->second);
  }
  return true;
}

// Reads one element's bytes into `value`, which is emptied first and keeps its capacity.
bool fillElement(PlistSource& source, const Object& range, Bytes& value, std::string* why) {
  const std::uint64_t start = range.start;
  const auto n = static_cast<std::size_t>(range.count);
  value.clear();
  value.reserve(n);
  aes::adviseLargeBuffer(value.data(), value.capacity());
  aes::prefaultLargeBuffer(value.data(), n);
  // The vector grows a piece at a time and each piece is filled while its zeroed lines are
  // still in the cache; pieces end on the cipher's block grid, so only the first piece starts
  // inside a block.
  while (value.size() < n) {
    const std::size_t done = value.size();
    std::uint64_t pieceEnd = (start + done + kFillPiece) / kCipherBlock * kCipherBlock;
    const std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(pieceEnd - start, n) - done);
    value.resize(done + piece);
    if (!source.read(start + done, piece, value.data() + done, why)) return false;
  }
  return true;
}

}  // namespace

bool readDataListArchive(PlistSource& source, std::vector<Bytes>* out, std::string* error) {
  std::string why;
  std::vector<Object> ranges;
  bool ok = resolveElements(source, &ranges, &why);
  std::vector<Bytes> values;
  if (ok) {
    values.resize(ranges.size());
    for (std::size_t i = 0; ok && i < ranges.size(); ++i) ok = fillElement(source, ranges[i], values[i], &why);
  }
  if (!ok) {
    if (error) *error = std::move(why);
    return false;
  }
  if (out) *out = std::move(values);
  return true;
}

namespace {

// The element objects of a plain list, each of `kind`, with the bound on what they add up to.
// `unit` is what one element counts for when it is not text.
template <typename Read>
bool readPlainList(PlistSource& source, Kind kind, Read read) {
  BinaryPlist plist(source);
  KeyedArchiveReader archive(plist);
  std::vector<std::uint64_t> uids;
  std::string why;
  if (!plist.open(&why) || !archive.open(&why) || !rootElements(archive, &uids, &why)) return false;
  std::uint64_t total = 0;
  const std::uint64_t maxTotal = kMaxListExpansion * source.size();
  for (const std::uint64_t uid : uids) {
    std::optional<std::uint64_t> index;
    Object o;
    if (uid == 0 || !archive.object(uid, &index, &why) || !index || !plist.object(*index, &o, &why) || o.kind != kind ||
        !read(plist, o, &total, maxTotal)) {
      return false;
    }
  }
  return true;
}

}  // namespace

bool readPlainStringListArchive(PlistSource& source, std::vector<std::string>* out) {
  std::vector<std::string> values;
  std::string why;
  const auto read = [&values, &why](BinaryPlist& plist, const Object& o, std::uint64_t* total, std::uint64_t maxTotal) {
    if (o.count > maxTotal - *total) return false;
    *total += o.count;
    std::string text(static_cast<std::size_t>(o.count), '\0');
    if (!plist.text(o, text.data(), &why)) return false;
    if (!std::all_of(text.begin(), text.end(), [](char c) {
          const auto u = static_cast<unsigned char>(c);
          return u != 0 && u < 0x80;
        }))
      return false;
    values.push_back(std::move(text));
    return true;
  };
  if (!readPlainList(source, Kind::Ascii, read)) return false;
  if (out) *out = std::move(values);
  return true;
}

bool readPlainNumberListArchive(PlistSource& source, std::vector<std::uint64_t>* out) {
  std::vector<std::uint64_t> values;
  std::string why;
  const auto read = [&values, &why](BinaryPlist& plist, const Object& o, std::uint64_t* total, std::uint64_t maxTotal) {
    constexpr std::uint64_t kUnit = sizeof(std::uint64_t);
    if (o.count > 8 || kUnit > maxTotal - *total) return false;
    *total += kUnit;
    std::uint64_t value = 0;
    if (!plist.unsignedValue(o, &value, &why)) return false;
    values.push_back(value);
    return true;
  };
  if (!readPlainList(source, Kind::Integer, read)) return false;
  if (out) *out = std::move(values);
  return true;
}

bool visitDataListArchive(PlistSource& source, const DataVisitor& visit, std::string* error) {
  std::string why;
  std::vector<Object> ranges;
  bool ok = resolveElements(source, &ranges, &why);
  Bytes buffer;
  for (std::size_t i = 0; ok && i < ranges.size(); ++i) {
    ok = fillElement(source, ranges[i], buffer, &why);
    if (ok) visit(i, buffer);
  }
  if (!ok && error) *error = std::move(why);
  return ok;
}

}  // namespace camfw::package
