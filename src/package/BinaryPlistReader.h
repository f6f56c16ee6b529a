#pragma once
// A bounded reader of binary property lists that reads only the ranges it needs, through a
// source that hands out byte ranges on demand: the catalogue's image archive is read without
// ever holding the whole archive in memory, and each image goes from the source straight into
// its own buffer. libplist cannot do this: it parses only a property list that lies whole in
// memory and copies every data object into a node of its own, so the decrypted archive and a
// copy of every image would both be held before a single image reached its vector.
//
// Nothing in the file is trusted. The trailer, the offset table, every object's offset, marker,
// length and count, and every object reference are checked against the file before they are
// used; every read lies inside the objects' part of the file. The reader never recurses: it
// follows the fixed paths of a keyed archive, so no nesting or circular reference can make it
// go deeper, and each object it resolves is resolved once, so shared objects cost no more work.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace camfw::package {

using Bytes = std::vector<std::uint8_t>;

// The bytes of a property list, read by range.
class PlistSource {
 public:
  virtual ~PlistSource() = default;
  virtual std::uint64_t size() const = 0;
  // Copies [offset, offset + n) into `out`; the reader only asks for ranges inside size().
  // False, with `why` set, when the bytes cannot be had.
  virtual bool read(std::uint64_t offset, std::size_t n, std::uint8_t* out, std::string* why) = 0;
};

// A property list already in memory.
class MemoryPlistSource final : public PlistSource {
 public:
  MemoryPlistSource(const std::uint8_t* bytes, std::size_t size) : mBytes(bytes), mSize(size) {}
  std::uint64_t size() const override { return mSize; }
  bool read(std::uint64_t offset, std::size_t n, std::uint8_t* out, std::string* why) override;

 private:
  const std::uint8_t* mBytes;
  std::size_t mSize;
};

// True when the source starts as a binary property list does ("bplist00").
bool startsAsBinaryPlist(PlistSource& source);

// Reads a binary keyed archive whose root is an array of data, as unarchiveDataList does (the
// same forms, the same reasons on refusal), but through `source`. The elements' lengths must
// add up to no more than 2 GiB and no more than kMaxListExpansion times the source's size.
// `out` is changed only on success.
bool readDataListArchive(PlistSource& source, std::vector<Bytes>* out, std::string* error);

// Called with each element in turn; the bytes are valid only during the call.
using DataVisitor = std::function<void(std::size_t index, std::span<const std::uint8_t> element)>;

// Reads the same archive as readDataListArchive, with the same checks and the same reasons on
// refusal, but hands the elements to `visit` one at a time, in order, each read into the same
// buffer, so no more than one is held. Every element is resolved before the first is read:
// a refusal for the archive's form comes before any visit, one for a read that fails (the
// file shrank) after the elements before it were visited.
bool visitDataListArchive(PlistSource& source, const DataVisitor& visit, std::string* error);

// The names and the lengths lists in their plain form, read without building the whole property
// list's tree: a root array whose elements are each a string object of ASCII text without NUL,
// or each an integer of at most 8 bytes (its value as unarchiveNumberList gives it), adding up to
// no more than kMaxListExpansion times the source's size (8 bytes a number). True with the list
// when the archive is of that form; false, with nothing said, for any other archive, which the
// general reader then reads or refuses with its reason.
bool readPlainStringListArchive(PlistSource& source, std::vector<std::string>* out);
bool readPlainNumberListArchive(PlistSource& source, std::vector<std::uint64_t>* out);

}  // namespace camfw::package
