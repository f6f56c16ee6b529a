#include "package/KeyedArchive.h"

#include <openssl/asn1.h>
#include <plist/plist.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "package/Aes.h"

namespace camfw::package {

namespace {

struct PlistDeleter {
  void operator()(void* node) const { plist_free(static_cast<plist_t>(node)); }
};
using PlistPtr = std::unique_ptr<void, PlistDeleter>;

constexpr std::string_view kBinaryMagic = "bplist00";

bool looksLikeXml(const std::uint8_t* bytes, std::size_t size) {
  std::size_t i = 0;
  if (size >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) i = 3;  // UTF-8 byte order mark
  while (i < size && (bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\r' || bytes[i] == '\n')) ++i;
  const std::string_view rest(reinterpret_cast<const char*>(bytes + i), size - i);
  return rest.starts_with("<?xml") || rest.starts_with("<!DOCTYPE plist") || rest.starts_with("<plist");
}

// libplist 2.2 parses nested containers by recursion, one level per container, and builds a
// fresh node for every reference, so a shared container is copied once per reference. A few
// hundred bytes of nesting or sharing would exhaust the stack or the memory of the loader.
// Keyed archives nest a handful of levels and share only leaf values; anything much deeper
// or that multiplies is refused before the parser sees it.
constexpr std::size_t kMaxNesting = 64;

std::uint64_t bigEndian(const std::uint8_t* p, std::size_t width) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < width; ++i) value = (value << 8) | p[i];
  return value;
}

// Whether a string's `units` (bytes of an ASCII string, big-endian units of a UTF-16 one) are
// read as stored: the parser cuts a string at a NUL and drops an unpaired surrogate.
bool readAsStored(const std::uint8_t* p, std::size_t units, bool utf16) {
  if (!utf16) return std::find(p, p + units, 0) == p + units;
  for (std::size_t i = 0; i < units; ++i) {
    const unsigned unit = static_cast<unsigned>(p[2 * i]) << 8 | p[2 * i + 1];
    if (unit == 0 || (unit >= 0xDC00 && unit <= 0xDFFF)) return false;
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      if (i + 1 >= units) return false;
      const unsigned next = static_cast<unsigned>(p[2 * i + 2]) << 8 | p[2 * i + 3];
      if (next < 0xDC00 || next > 0xDFFF) return false;
      ++i;
    }
  }
  return true;
}

// Checks the object graph of a binary property list: every container reference lies inside
// the object table, no container contains itself, no path nests deeper than kMaxNesting,
// expanding shared containers yields no more nodes than the file holds references, and the
// copies of data and strings the parser makes (one per reference) add up to no more than
// kMaxListExpansion times the file. Strings must be read as stored: no NUL, no unpaired
// surrogate. Malformed tables are refused too; the other values are left to the parser.
bool binaryShapeIsSafe(const std::uint8_t* bytes, std::size_t size, std::string* why) {
  constexpr std::size_t kTrailer = 32;
  const auto refuse = [why](const char* reason) {
    *why = reason;
    return false;
  };
  if (size < kBinaryMagic.size() + kTrailer) return refuse("property list does not parse (too short)");
  const std::uint8_t* trailer = bytes + size - kTrailer;
  const std::size_t offsetWidth = trailer[6];
  const std::size_t refWidth = trailer[7];
  const std::uint64_t objectCount = bigEndian(trailer + 8, 8);
  const std::uint64_t topObject = bigEndian(trailer + 16, 8);
  const std::uint64_t tableOffset = bigEndian(trailer + 24, 8);
  const std::size_t end = size - kTrailer;
  if (offsetWidth < 1 || offsetWidth > 8 || refWidth < 1 || refWidth > 8 || objectCount == 0 ||
      topObject >= objectCount || tableOffset < kBinaryMagic.size() || tableOffset > end ||
      objectCount > (end - tableOffset) / offsetWidth) {
    return refuse("property list does not parse (bad trailer)");
  }
  const auto count = static_cast<std::size_t>(objectCount);
  const std::uint8_t* table = bytes + tableOffset;

  // Where the references of object `index` start and how many there are (0 for a leaf), and
  // the bytes the parser copies for the object itself (a data or string leaf).
  struct Refs {
    std::size_t start = 0;
    std::size_t count = 0;
    std::uint64_t bytes = 0;
    bool brokenText = false;  // a string the parser would not read as stored
  };
  const auto refsOf = [&](std::size_t index, Refs* refs) -> bool {
    const std::uint64_t offset = bigEndian(table + index * offsetWidth, offsetWidth);
    if (offset < kBinaryMagic.size() || offset >= tableOffset) return false;
    std::size_t pos = static_cast<std::size_t>(offset);
    const std::uint8_t marker = bytes[pos++];
    const unsigned type = marker >> 4;
    const bool container = type == 0xA || type == 0xC || type == 0xD;  // arrays, sets, dictionaries
    const bool text = type == 0x4 || type == 0x5 || type == 0x6;       // data, ASCII and UTF-16 strings
    *refs = Refs{};
    if (!container && !text) return true;
    std::uint64_t n = marker & 0x0F;
    if (n == 0x0F) {
      if (pos >= tableOffset || (bytes[pos] >> 4) != 0x1 || (bytes[pos] & 0x0F) > 3) return false;
      const std::size_t width = std::size_t{1} << (bytes[pos] & 0x0F);
      ++pos;
      if (width > tableOffset - pos) return false;
      n = bigEndian(bytes + pos, width);
      pos += width;
    }
    if (text) {
      // What the parser can copy is what the file holds; a UTF-16 unit becomes up to three
      // bytes of UTF-8.
      const std::uint64_t unit = type == 0x6 ? 2 : 1;
      const std::uint64_t units = std::min<std::uint64_t>(n, (size - pos) / unit);
      refs->bytes = units * (type == 0x6 ? 3 : 1);
      if (type != 0x4) refs->brokenText = !readAsStored(bytes + pos, static_cast<std::size_t>(units), type == 0x6);
      return true;
    }
    const std::uint64_t perEntry = type == 0xD ? 2 : 1;
    if (n > (tableOffset - pos) / refWidth / perEntry) return false;
    refs->start = pos;
    refs->count = static_cast<std::size_t>(n * perEntry);
    return true;
  };
  const std::uint64_t maxBytes = kMaxListExpansion * size;

  // Depth-first over the graph from the top object, without recursion; each object is
  // measured once (its nesting and the node count of its expansion).
  std::uint64_t totalRefs = 0;
  enum : std::uint8_t { Unseen, Open, Done };
  std::vector<std::uint8_t> state(count, Unseen);
  std::vector<std::uint32_t> depth(count, 0);
  std::vector<std::uint64_t> nodes(count, 0);
  std::vector<std::uint64_t> copied(count, 0);  // bytes of the parser's copies for the object
  struct Frame {
    std::size_t index;
    Refs refs;
    std::size_t next;
  };
  std::vector<Frame> stack;
  bool tooLarge = false;
  bool brokenText = false;
  const auto enter = [&](std::size_t index) -> bool {
    Refs refs;
    if (!refsOf(index, &refs)) return false;
    tooLarge = refs.bytes > maxBytes;
    brokenText = refs.brokenText;
    state[index] = Open;
    depth[index] = 0;
    nodes[index] = 1;
    copied[index] = refs.bytes;
    totalRefs += refs.count;
    stack.push_back(Frame{index, refs, 0});
    return true;
  };
  constexpr const char* kTooLarge = "property list would decode to more than 4 times its size";
  constexpr const char* kBrokenText =
      "property list holds a string with a NUL character or an unpaired surrogate, which would not be read as stored";
  static_assert(kMaxListExpansion == 4, "the reason names the bound");
  if (!enter(static_cast<std::size_t>(topObject))) return refuse("property list does not parse (bad object)");
  if (tooLarge) return refuse(kTooLarge);
  if (brokenText) return refuse(kBrokenText);
  while (!stack.empty()) {
    Frame& frame = stack.back();
    if (frame.next < frame.refs.count) {
      const std::uint64_t child = bigEndian(bytes + frame.refs.start + frame.next * refWidth, refWidth);
      if (child >= objectCount) return refuse("property list does not parse (reference outside the object table)");
      const auto c = static_cast<std::size_t>(child);
      if (state[c] == Open) return refuse("property list contains itself");
      if (state[c] == Unseen) {
        if (stack.size() >= kMaxNesting) return refuse("property list nests too deeply");
        if (!enter(c)) return refuse("property list does not parse (bad object)");
        if (tooLarge) return refuse(kTooLarge);
        if (brokenText) return refuse(kBrokenText);
        continue;  // `frame` may have moved; the child is measured first
      }
      ++frame.next;
      depth[frame.index] = std::max(depth[frame.index], depth[c] + 1);
      nodes[frame.index] += nodes[c];
      if (copied[c] > maxBytes - copied[frame.index]) return refuse(kTooLarge);
      copied[frame.index] += copied[c];
      if (depth[frame.index] >= kMaxNesting) return refuse("property list nests too deeply");
      if (nodes[frame.index] > totalRefs + count) return refuse("property list shares containers too often");
      continue;
    }
    state[frame.index] = Done;
    stack.pop_back();
  }
  return true;
}

// The XML parser recurses once per element: count the nesting of elements, skipping
// comments, processing instructions, declarations and character data sections.
bool xmlShapeIsSafe(const std::uint8_t* bytes, std::size_t size, std::string* why) {
  const std::string_view text(reinterpret_cast<const char*>(bytes), size);
  std::size_t depth = 0;
  std::size_t pos = 0;
  const auto skipPast = [&text, &pos](std::string_view closing) {
    const std::size_t at = text.find(closing, pos);
    pos = at == std::string_view::npos ? text.size() : at + closing.size();
  };
  while ((pos = text.find('<', pos)) != std::string_view::npos) {
    const std::string_view rest = text.substr(pos);
    if (rest.starts_with("<!--")) {
      skipPast("-->");
    } else if (rest.starts_with("<![CDATA[")) {
      skipPast("]]>");
    } else if (rest.starts_with("<?")) {
      skipPast("?>");
    } else if (rest.starts_with("<!")) {
      skipPast(">");
    } else if (rest.starts_with("</")) {
      if (depth > 0) --depth;
      skipPast(">");
    } else {
      const std::size_t close = text.find('>', pos);
      if (close == std::string_view::npos) break;  // unterminated: the parser refuses it
      if (text[close - 1] != '/' && ++depth > kMaxNesting) {
        *why = "property list nests too deeply";
        return false;
      }
      pos = close + 1;
    }
  }
  return true;
}

// Only hand the parsers what announces itself as a property list: a decrypted buffer that is
// garbage should be refused here rather than fed to the XML parser.
PlistPtr parse(const std::uint8_t* bytes, std::size_t size, std::string* why) {
  if (size > std::numeric_limits<std::uint32_t>::max()) {
    *why = "too large for a property list";
    return nullptr;
  }
  const auto length = static_cast<std::uint32_t>(size);
  const char* text = reinterpret_cast<const char*>(bytes);
  plist_t root = nullptr;
  if (size >= kBinaryMagic.size() && std::memcmp(bytes, kBinaryMagic.data(), kBinaryMagic.size()) == 0) {
    if (!binaryShapeIsSafe(bytes, size, why)) return nullptr;
    plist_from_bin(text, length, &root);
  } else if (looksLikeXml(bytes, size)) {
    if (!xmlShapeIsSafe(bytes, size, why)) return nullptr;
    plist_from_xml(text, length, &root);
  } else {
    *why = "not a property list";
    return nullptr;
  }
  if (root == nullptr) *why = "property list does not parse";
  return PlistPtr(root);
}

std::string_view stringOf(plist_t node) {
  if (!PLIST_IS_STRING(node)) return {};
  std::uint64_t length = 0;
  const char* s = plist_get_string_ptr(node, &length);
  return s == nullptr ? std::string_view{} : std::string_view(s, static_cast<std::size_t>(length));
}

// A reference is a UID node; XML archives may spell it as a dictionary {CF$UID: n}.
std::optional<std::uint64_t> uidOf(plist_t node) {
  std::uint64_t value = 0;
  if (PLIST_IS_UID(node)) {
    plist_get_uid_val(node, &value);
    return value;
  }
  if (PLIST_IS_DICT(node) && plist_dict_get_size(node) == 1) {
    plist_t inner = plist_dict_get_item(node, "CF$UID");
    if (PLIST_IS_UINT(inner)) {
      plist_get_uint_val(inner, &value);
      return value;
    }
  }
  return std::nullopt;
}

// The elements of an array in order, walked once with the array's iterator: libplist finds an
// element by index by walking its list from the start, so a catalogue of thousands of images
// would cost the square of their number.
std::vector<plist_t> arrayItems(plist_t array) {
  std::vector<plist_t> items;
  if (!PLIST_IS_ARRAY(array)) return items;
  items.reserve(plist_array_get_size(array));
  plist_array_iter iter = nullptr;
  plist_array_new_iter(array, &iter);
  if (iter == nullptr) return items;
  for (;;) {
    plist_t item = nullptr;
    plist_array_next_item(array, iter, &item);
    if (item == nullptr) break;
    items.push_back(item);
  }
  std::free(iter);
  return items;
}

class Archive {
 public:
  bool open(const std::uint8_t* bytes, std::size_t size, std::string* why, const InputDone& inputDone) {
    mRoot = parse(bytes, size, why);
    if (inputDone) inputDone();  // the nodes hold copies of everything read
    if (!mRoot) return false;
    plist_t top = mRoot.get();
    if (!PLIST_IS_DICT(top) || stringOf(plist_dict_get_item(top, "$archiver")) != "NSKeyedArchiver") {
      *why = "not a keyed archive (no $archiver \"NSKeyedArchiver\")";
      return false;
    }
    plist_t objects = plist_dict_get_item(top, "$objects");
    if (!PLIST_IS_ARRAY(objects)) {
      *why = "keyed archive has no $objects array";
      return false;
    }
    mObjects = arrayItems(objects);  // indexed once: every reference is looked up in it
    plist_t tops = plist_dict_get_item(top, "$top");
    const auto rootUid = PLIST_IS_DICT(tops) ? uidOf(plist_dict_get_item(tops, "root")) : std::nullopt;
    if (!rootUid) {
      *why = "keyed archive has no root object in $top";
      return false;
    }
    mRootUid = *rootUid;
    return true;
  }

  std::uint64_t rootUid() const { return mRootUid; }

  std::size_t objectCount() const { return mObjects.size(); }
  // nullptr when the reference points outside $objects.
  plist_t object(std::uint64_t uid) const { return uid < mObjects.size() ? mObjects[uid] : nullptr; }

  // The $classname of an archived object (a dictionary with a $class reference), or empty.
  std::string_view className(plist_t node) const {
    if (!PLIST_IS_DICT(node)) return {};
    const auto classUid = uidOf(plist_dict_get_item(node, "$class"));
    if (!classUid) return {};
    plist_t cls = object(*classUid);
    return PLIST_IS_DICT(cls) ? stringOf(plist_dict_get_item(cls, "$classname")) : std::string_view{};
  }

  std::string describe(std::uint64_t uid) const {
    if (uid == 0) return "nil";
    plist_t node = object(uid);
    switch (plist_get_node_type(node)) {
      case PLIST_BOOLEAN:
        return "a boolean";
      case PLIST_UINT:
        return "an integer";
      case PLIST_REAL:
        return "a real";
      case PLIST_STRING:
        return "a string";
      case PLIST_ARRAY:
        return "a plain array";
      case PLIST_DATE:
        return "a date";
      case PLIST_DATA:
        return "data";
      case PLIST_UID:
        return "a reference";
      case PLIST_DICT: {
        const std::string_view cls = className(node);
        return cls.empty() ? "an object without a class" : "an " + std::string(cls);
      }
      default:
        return "an unknown value";
    }
  }

 private:
  PlistPtr mRoot;
  std::vector<plist_t> mObjects;
  std::uint64_t mRootUid = 0;
};

// The element references of the root array, checked to lie inside $objects.
bool rootElements(const Archive& archive, std::vector<std::uint64_t>* uids, std::string* why) {
  const std::uint64_t rootUid = archive.rootUid();
  plist_t root = archive.object(rootUid);
  if (root == nullptr) {
    *why = "root object reference " + std::to_string(rootUid) + " is outside the archive";
    return false;
  }
  const std::string_view cls = archive.className(root);
  plist_t items = PLIST_IS_DICT(root) ? plist_dict_get_item(root, "NS.objects") : nullptr;
  if (rootUid == 0 || (cls != "NSArray" && cls != "NSMutableArray") || !PLIST_IS_ARRAY(items)) {
    *why = "root object is not an array (it is " + archive.describe(rootUid) + ")";
    return false;
  }
  const std::vector<plist_t> elements = arrayItems(items);
  uids->reserve(elements.size());
  for (std::size_t i = 0; i < elements.size(); ++i) {
    const auto uid = uidOf(elements[i]);
    if (!uid) {
      *why = "element " + std::to_string(i) + " is not an object reference";
      return false;
    }
    if (archive.object(*uid) == nullptr) {
      *why = "element " + std::to_string(i) + " refers to object " + std::to_string(*uid) + ", outside the archive";
      return false;
    }
    uids->push_back(*uid);
  }
  return true;
}

// The value node of an element: inline, or the `field` of an object of one of two classes
// (whose field may itself be one reference away). nullptr when it is neither.
plist_t valueNode(const Archive& archive, std::uint64_t uid, plist_type type, std::string_view class1,
                  std::string_view class2, const char* field) {
  if (uid == 0) return nullptr;  // $null
  plist_t node = archive.object(uid);
  if (plist_get_node_type(node) == type) return node;
  const std::string_view cls = archive.className(node);
  if (cls.empty() || (cls != class1 && cls != class2)) return nullptr;
  plist_t value = plist_dict_get_item(node, field);
  if (const auto inner = uidOf(value)) value = *inner == 0 ? nullptr : archive.object(*inner);
  return plist_get_node_type(value) == type ? value : nullptr;
}

constexpr const char* kListTooLarge = "would take the list past 4 times the size of its archive";
static_assert(kMaxListExpansion == 4, "the reason names the bound");

// The bytes an element holds, for the bound on the whole list.
std::uint64_t contentBytes(const Bytes& value) { return value.size(); }
std::uint64_t contentBytes(const std::string& value) { return value.size(); }
std::uint64_t contentBytes(std::uint64_t) { return sizeof(std::uint64_t); }

// UTF-8 text as the property-list writer takes it: well formed (no overlong form, no surrogate,
// nothing past U+10FFFF) and without NUL, which the writer's C strings would cut.
bool isStorableText(std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  std::size_t left = text.size();
  while (left > 0) {
    unsigned long code = 0;
    const int n = UTF8_getc(p, static_cast<int>(std::min<std::size_t>(left, 4)), &code);
    if (n <= 0 || code == 0) return false;
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

// `convert` gives an element's value, or nothing with `reason` set when the element is of the
// right kind but cannot be taken (left empty: the element is of another kind). It is told how
// many bytes the list may still grow by, so a data or string element is refused before its
// copy is made.
template <typename T, typename Convert>
bool unarchiveList(const std::uint8_t* bytes, std::size_t size, std::vector<T>* out, std::string* error,
                   const InputDone& inputDone, const char* kind, Convert convert) {
  std::string why;
  Archive archive;
  std::vector<std::uint64_t> uids;
  std::vector<T> values;
  bool ok = archive.open(bytes, size, &why, inputDone) && rootElements(archive, &uids, &why);
  // Every reference to a shared object is a copy of its own: a list that would add up to far
  // more than its archive holds is refused rather than multiplied.
  const std::uint64_t maxTotal = kMaxListExpansion * std::uint64_t{size};
  std::uint64_t total = 0;
  if (ok) {
    values.reserve(uids.size());
    for (std::size_t i = 0; ok && i < uids.size(); ++i) {
      std::string reason;
      std::optional<T> value = convert(archive, uids, i, maxTotal - total, &reason);
      if (value && contentBytes(*value) > maxTotal - total) {
        why = "element " + std::to_string(i) + " " + kListTooLarge;
        ok = false;
      } else if (value) {
        total += contentBytes(*value);
        values.push_back(std::move(*value));
      } else if (!reason.empty()) {
        why = "element " + std::to_string(i) + " " + reason;
        ok = false;
      } else {
        why = "element " + std::to_string(i) + " is not " + kind + " (it is " + archive.describe(uids[i]) + ")";
        ok = false;
      }
    }
  }
  if (!ok) {
    if (error) *error = std::move(why);
    return false;
  }
  if (out) *out = std::move(values);
  return true;
}

// --- writer --------------------------------------------------------------------------------

std::optional<Bytes> toBinary(PlistPtr root) {
  char* buffer = nullptr;
  std::uint32_t length = 0;
  plist_to_bin(root.get(), &buffer, &length);
  root.reset();  // the nodes are no longer needed: free them before the copy below
  if (buffer == nullptr) return std::nullopt;
  std::unique_ptr<char, decltype(&plist_to_bin_free)> owned(buffer, &plist_to_bin_free);
  const auto* begin = reinterpret_cast<const std::uint8_t*>(buffer);
  return Bytes(begin, begin + length);
}

template <typename MakeNode>
std::optional<Bytes> archiveList(std::size_t count, MakeNode makeNode) {
  if (count > std::numeric_limits<std::uint32_t>::max() - 3u) return std::nullopt;
  PlistPtr root(plist_new_dict());
  plist_dict_set_item(root.get(), "$version", plist_new_uint(100000));
  plist_dict_set_item(root.get(), "$archiver", plist_new_string("NSKeyedArchiver"));
  plist_t top = plist_new_dict();
  plist_dict_set_item(top, "root", plist_new_uid(1));
  plist_dict_set_item(root.get(), "$top", top);

  plist_t objects = plist_new_array();
  plist_array_append_item(objects, plist_new_string("$null"));
  plist_t array = plist_new_dict();
  plist_t refs = plist_new_array();
  for (std::size_t i = 0; i < count; ++i) plist_array_append_item(refs, plist_new_uid(i + 2));
  plist_dict_set_item(array, "NS.objects", refs);
  plist_dict_set_item(array, "$class", plist_new_uid(count + 2));
  plist_array_append_item(objects, array);
  for (std::size_t i = 0; i < count; ++i) plist_array_append_item(objects, makeNode(i));
  plist_t cls = plist_new_dict();
  plist_dict_set_item(cls, "$classname", plist_new_string("NSArray"));
  plist_t classes = plist_new_array();
  plist_array_append_item(classes, plist_new_string("NSArray"));
  plist_array_append_item(classes, plist_new_string("NSObject"));
  plist_dict_set_item(cls, "$classes", classes);
  plist_array_append_item(objects, cls);
  plist_dict_set_item(root.get(), "$objects", objects);
  return toBinary(std::move(root));
}

}  // namespace

bool unarchiveDataList(const std::uint8_t* bytes, std::size_t size, std::vector<Bytes>* out, std::string* error,
                       const InputDone& inputDone) {
  // Images are large: count the references to each object so that its node can be freed as
  // soon as its last reference has been copied out.
  std::vector<std::uint32_t> remaining;
  return unarchiveList<Bytes>(
      bytes, size, out, error, inputDone, "data",
      [&remaining](const Archive& archive, const std::vector<std::uint64_t>& uids, std::size_t i, std::uint64_t room,
                   std::string* reason) -> std::optional<Bytes> {
        if (i == 0) {
          // A data object may also be reached through an NSData's NS.data reference; it must
          // outlive that one too.
          remaining.assign(archive.objectCount(), 0);
          for (const std::uint64_t uid : uids) {
            ++remaining[static_cast<std::size_t>(uid)];
            plist_t node = archive.object(uid);
            if (PLIST_IS_DICT(node)) {
              const auto inner = uidOf(plist_dict_get_item(node, "NS.data"));
              if (inner && *inner < remaining.size()) ++remaining[static_cast<std::size_t>(*inner)];
            }
          }
        }
        plist_t node = valueNode(archive, uids[i], PLIST_DATA, "NSData", "NSMutableData", "NS.data");
        if (node == nullptr) return std::nullopt;
        std::uint64_t length = 0;
        const char* data = plist_get_data_ptr(node, &length);
        const auto* begin = reinterpret_cast<const std::uint8_t*>(data);
        if (length > room) {
          *reason = kListTooLarge;
          return std::nullopt;
        }
        Bytes value;
        if (data != nullptr && length != 0) {
          value.reserve(static_cast<std::size_t>(length));
          aes::adviseLargeBuffer(value.data(), value.capacity());
          value.assign(begin, begin + length);
        }
        const auto uid = static_cast<std::size_t>(uids[i]);
        // Emptied in place: the node stays where the index has it, its bytes go.
        if (--remaining[uid] == 0 && PLIST_IS_DATA(archive.object(uid))) plist_set_data_val(archive.object(uid), "", 0);
        return value;
      });
}

bool unarchiveStringList(const std::uint8_t* bytes, std::size_t size, std::vector<std::string>* out, std::string* error,
                         const InputDone& inputDone) {
  return unarchiveList<std::string>(
      bytes, size, out, error, inputDone, "a string",
      [](const Archive& archive, const std::vector<std::uint64_t>& uids, std::size_t i, std::uint64_t room,
         std::string* reason) -> std::optional<std::string> {
        plist_t node = valueNode(archive, uids[i], PLIST_STRING, "NSString", "NSMutableString", "NS.string");
        if (node == nullptr) return std::nullopt;
        const std::string_view text = stringOf(node);
        if (text.size() > room) {
          *reason = kListTooLarge;
          return std::nullopt;
        }
        // A name is handed on, and may be written into a package again: bytes the writer would
        // change (they are no UTF-8 text, or hold a NUL) are refused here rather than altered there.
        if (!isStorableText(text)) {
          *reason = text.find('\0') != std::string_view::npos ? "is a string with a NUL character inside"
                                                              : "is a string that is not UTF-8 text";
          return std::nullopt;
        }
        return std::string(text);
      });
}

bool unarchiveNumberList(const std::uint8_t* bytes, std::size_t size, std::vector<std::uint64_t>* out,
                         std::string* error, const InputDone& inputDone) {
  return unarchiveList<std::uint64_t>(
      bytes, size, out, error, inputDone, "a whole non-negative number",
      [](const Archive& archive, const std::vector<std::uint64_t>& uids, std::size_t i, std::uint64_t,
         std::string*) -> std::optional<std::uint64_t> {
        if (uids[i] == 0) return std::nullopt;
        plist_t node = archive.object(uids[i]);
        if (PLIST_IS_UINT(node)) {
          std::uint64_t value = 0;
          plist_get_uint_val(node, &value);
          return value;
        }
        if (PLIST_IS_REAL(node)) {
          double value = 0;
          plist_get_real_val(node, &value);
          // 2^64 itself does not fit; every double below it that is whole does.
          if (std::isfinite(value) && value >= 0 && value < 18446744073709551616.0 && std::floor(value) == value) {
            return static_cast<std::uint64_t>(value);
          }
        }
        return std::nullopt;
      });
}

std::optional<Bytes> archiveDataList(const std::vector<Bytes>& items) {
  static const char kNothing = 0;
  return archiveList(items.size(), [&items](std::size_t i) {
    const char* bytes = items[i].empty() ? &kNothing : reinterpret_cast<const char*>(items[i].data());
    return plist_new_data(bytes, items[i].size());
  });
}

std::optional<Bytes> archiveStringList(const std::vector<std::string>& items) {
  // The property-list writer takes C strings, and stores text beyond ASCII as UTF-16: a NUL
  // would silently cut a name, and bytes that are no UTF-8 would silently change.
  for (const std::string& item : items) {
    if (!isStorableText(item)) return std::nullopt;
  }
  std::optional<Bytes> archive =
      archiveList(items.size(), [&items](std::size_t i) { return plist_new_string(items[i].c_str()); });
  // The writer stores equal strings once: a list of many would decode to more than its reader
  // takes from an archive that small, and is refused here rather than on reading.
  std::uint64_t total = 0;
  for (const std::string& item : items) total += contentBytes(item);
  if (archive && total > kMaxListExpansion * std::uint64_t{archive->size()}) return std::nullopt;
  return archive;
}

std::optional<Bytes> archiveNumberList(const std::vector<std::uint64_t>& items) {
  return archiveList(items.size(), [&items](std::size_t i) { return plist_new_uint(items[i]); });
}

}  // namespace camfw::package
