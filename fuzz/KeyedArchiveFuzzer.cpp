// The keyed-archive reader: a decrypted package file, read as each of the three lists, through
// both readers of the image list. What it accepts must also be written back unchanged, and a
// list may never decode to many times the bytes of its archive.
#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "package/BinaryPlistReader.h"
#include "package/KeyedArchive.h"

namespace package = camfw::package;
using package::Bytes;

namespace {

// As the readers promise: the elements add up to no more than this many times the archive.
constexpr std::size_t kMaxExpansion = 4;

template <typename List>
std::size_t byteTotal(const List& list) {
  return std::accumulate(list.begin(), list.end(), std::size_t{0},
                         [](std::size_t sum, const auto& item) { return sum + item.size(); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string why;

  std::vector<Bytes> images;
  const bool imagesRead = package::unarchiveDataList(data, size, &images, &why);
  if (imagesRead) {
    CAMFW_FUZZ_CHECK(byteTotal(images) <= kMaxExpansion * size);
    const std::optional<Bytes> written = package::archiveDataList(images);
    CAMFW_FUZZ_CHECK(written.has_value());
    std::vector<Bytes> back;
    CAMFW_FUZZ_CHECK(package::unarchiveDataList(written->data(), written->size(), &back, &why));
    CAMFW_FUZZ_CHECK(back == images);
  }

  // The bounded reader that the images file goes through, on the same bytes.
  package::MemoryPlistSource source(data, size);
  if (package::startsAsBinaryPlist(source)) {
    std::vector<Bytes> ranged;
    if (package::readDataListArchive(source, &ranged, &why)) {
      CAMFW_FUZZ_CHECK(byteTotal(ranged) <= kMaxExpansion * size);
      if (imagesRead) CAMFW_FUZZ_CHECK(ranged == images);
    }
  }

  std::vector<std::string> names;
  if (package::unarchiveStringList(data, size, &names, &why)) {
    CAMFW_FUZZ_CHECK(byteTotal(names) <= kMaxExpansion * size);
    // A name that was read is written back byte for byte, or the reader refuses it. The writer
    // refuses only a list whose equal names, stored once, would decode past the reader's bound.
    const std::optional<Bytes> written = package::archiveStringList(names);
    if (written) {
      std::vector<std::string> back;
      CAMFW_FUZZ_CHECK(package::unarchiveStringList(written->data(), written->size(), &back, &why));
      CAMFW_FUZZ_CHECK(back == names);
    } else {
      std::vector<std::string> sorted = names;
      std::sort(sorted.begin(), sorted.end());
      CAMFW_FUZZ_CHECK(std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end());
    }
  }

  // The plain forms of the names and lengths lists, on the same bytes: whatever both readers
  // take, they read alike, and the plain reader keeps to the bound.
  if (package::startsAsBinaryPlist(source)) {
    std::vector<std::string> plainNames;
    if (package::readPlainStringListArchive(source, &plainNames)) {
      CAMFW_FUZZ_CHECK(byteTotal(plainNames) <= kMaxExpansion * size);
      std::vector<std::string> general;
      if (package::unarchiveStringList(data, size, &general, &why)) CAMFW_FUZZ_CHECK(general == plainNames);
    }
    std::vector<std::uint64_t> plainLengths;
    if (package::readPlainNumberListArchive(source, &plainLengths)) {
      CAMFW_FUZZ_CHECK(plainLengths.size() * sizeof(std::uint64_t) <= kMaxExpansion * size);
      std::vector<std::uint64_t> general;
      if (package::unarchiveNumberList(data, size, &general, &why)) CAMFW_FUZZ_CHECK(general == plainLengths);
    }
  }

  std::vector<std::uint64_t> lengths;
  if (package::unarchiveNumberList(data, size, &lengths, &why)) {
    const std::optional<Bytes> written = package::archiveNumberList(lengths);
    CAMFW_FUZZ_CHECK(written.has_value());
    std::vector<std::uint64_t> back;
    CAMFW_FUZZ_CHECK(package::unarchiveNumberList(written->data(), written->size(), &back, &why));
    CAMFW_FUZZ_CHECK(back == lengths);
  }
  return 0;
}
