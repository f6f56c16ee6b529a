#pragma once
// Keyed archives as Apple's keyed archiver writes them, limited to what the firmware package
// holds: a root array (NSArray or NSMutableArray) whose elements are all data, all strings or
// all numbers.
//
// The reader takes a binary property list, or an XML one (UIDs as {CF$UID: n}). It follows
// object references one level at a time and never recurses, so shared and circular
// references are safe; anything it does not understand is refused with a reason.
//
// The writer lays the archive out as Apple's archiver does: $version 100000, $archiver
// "NSKeyedArchiver", $top {root: UID 1}, $objects ["$null", {NS.objects: [UIDs], $class: UID},
// elements..., {$classname: "NSArray", $classes: ["NSArray", "NSObject"]}], as a binary plist.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace camfw::package {

using Bytes = std::vector<std::uint8_t>;

// A list decodes to at most this many times the bytes of its archive. An archive may reference
// one object many times, and each reference is a copy of its own: without a bound, a package of
// a few megabytes would ask for gigabytes.
inline constexpr std::uint64_t kMaxListExpansion = 4;

// Each returns false and sets `error` (when given) if the archive is not a root array of the
// asked element type, or if its elements add up to more than kMaxListExpansion times `size`
// bytes. A string element must be UTF-8 text without a NUL inside: what is read can always be
// written back byte for byte. `out` is changed only on success. `inputDone`, when given, is called
// once the input bytes are no longer read, so a caller can free them before the elements are
// copied out.
using InputDone = std::function<void()>;
bool unarchiveDataList(const std::uint8_t* bytes, std::size_t size, std::vector<Bytes>* out, std::string* error,
                       const InputDone& inputDone = {});
bool unarchiveStringList(const std::uint8_t* bytes, std::size_t size, std::vector<std::string>* out, std::string* error,
                         const InputDone& inputDone = {});
// Integers, and reals that hold a whole non-negative value; booleans are not numbers here.
bool unarchiveNumberList(const std::uint8_t* bytes, std::size_t size, std::vector<std::uint64_t>* out,
                         std::string* error, const InputDone& inputDone = {});

// std::nullopt when the property-list writer cannot hold the archive faithfully (over 4 GiB,
// or a string that is not UTF-8 text or has a NUL inside: the writer stores text as UTF-16 and
// would silently change such bytes), or when the reader would refuse it: the writer stores
// equal strings once, and a list of many equal strings decodes to more than kMaxListExpansion
// times the archive.
std::optional<Bytes> archiveDataList(const std::vector<Bytes>& items);
std::optional<Bytes> archiveStringList(const std::vector<std::string>& items);
std::optional<Bytes> archiveNumberList(const std::vector<std::uint64_t>& items);

}  // namespace camfw::package
