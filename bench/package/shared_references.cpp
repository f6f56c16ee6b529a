// The cost of refusing a keyed archive whose list holds many references to one object:
// shared_references [COUNT...] builds, for each COUNT, a binary archive whose root list refers
// COUNT times to the one string object (one byte per reference: a million references make a
// 1 MB file), and times unarchiveStringList and unarchiveDataList on it. The time per
// reference stays flat when the cost is linear in the file's size.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "package/BinaryPlistReader.h"
#include "package/KeyedArchive.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

void bigEndian(Bytes& out, std::uint64_t value, std::size_t width) {
  for (std::size_t i = width; i-- > 0;) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// Marker and length of a binary property list object of `type` with `n` entries.
void header(Bytes& out, std::uint8_t type, std::uint64_t n) {
  if (n < 15) {
    out.push_back(static_cast<std::uint8_t>(type << 4 | n));
    return;
  }
  out.push_back(static_cast<std::uint8_t>(type << 4 | 0xF));
  out.push_back(0x13);  // an 8-byte integer follows
  bigEndian(out, n, 8);
}

void ascii(Bytes& out, const std::string& text) {
  header(out, 0x5, text.size());
  out.insert(out.end(), text.begin(), text.end());
}

// {$archiver: NSKeyedArchiver, $objects: [$null, {NS.objects: [uid 2 x count], $class: uid 3},
//  "x", {$classname: NSArray}], $top: {root: uid 1}, $version: 100000}
Bytes archiveOfSharedReferences(std::size_t count, bool dictionary, bool data) {
  Bytes out = {'b', 'p', 'l', 'i', 's', 't', '0', '0'};
  std::vector<std::uint64_t> offsets;
  const auto begin = [&] { offsets.push_back(out.size()); };
  // 0: the top dictionary
  begin();
  header(out, 0xD, 4);
  out.insert(out.end(), {1, 2, 3, 4});
  out.insert(out.end(), {5, 6, 7, 8});
  begin();
  ascii(out, "$archiver");  // 1
  begin();
  ascii(out, "$objects");  // 2
  begin();
  ascii(out, "$top");  // 3
  begin();
  ascii(out, "$version");  // 4
  begin();
  ascii(out, "NSKeyedArchiver");  // 5
  begin();                        // 6: $objects
  header(out, 0xA, 4);
  out.insert(out.end(), {9, 10, 11, 12});
  begin();  // 7: $top
  header(out, 0xD, 1);
  out.push_back(13);
  out.push_back(14);
  begin();
  out.push_back(0x12);
  bigEndian(out, 100000, 4);  // 8: $version
  begin();
  ascii(out, "$null");  // 9
  begin();              // 10: the root list
  header(out, 0xD, 2);
  out.push_back(15);
  out.push_back(16);
  out.push_back(17);
  out.push_back(18);
  begin();  // 11: the one shared object, a string or one byte of data
  if (data) {
    out.push_back(0x41);
    out.push_back('x');
  } else {
    ascii(out, "x");
  }
  begin();  // 12: the class
  header(out, 0xD, 1);
  out.push_back(19);
  out.push_back(20);
  begin();
  ascii(out, "root");  // 13
  begin();
  out.push_back(0x80);
  out.push_back(1);  // 14: uid 1
  begin();
  ascii(out, "NS.objects");  // 15
  begin();
  ascii(out, "$class");  // 16
  begin();               // 17: the references, one byte each
  if (dictionary) {
    // As many entries, each of one key and one value, all the same two objects.
    header(out, 0xD, count / 2);
    out.insert(out.end(), count / 2, 11);
    out.insert(out.end(), count / 2, 21);
  } else {
    header(out, 0xA, count);
    out.insert(out.end(), count, 21);
  }
  begin();
  out.push_back(0x80);
  out.push_back(3);  // 18: uid 3
  begin();
  ascii(out, "$classname");  // 19
  begin();
  ascii(out, "NSArray");  // 20
  begin();
  out.push_back(0x80);
  out.push_back(2);  // 21: uid 2, the shared string
  const std::uint64_t tableOffset = out.size();
  for (std::uint64_t offset : offsets) bigEndian(out, offset, 4);
  out.insert(out.end(), 6, 0);
  out.push_back(4);  // offset width
  out.push_back(1);  // reference width
  bigEndian(out, offsets.size(), 8);
  bigEndian(out, 0, 8);
  bigEndian(out, tableOffset, 8);
  return out;
}

template <typename List, typename Unarchive>
double secondsOf(const Bytes& archive, Unarchive unarchive, bool* ok, std::string* why) {
  List out;
  const auto start = std::chrono::steady_clock::now();
  *ok = unarchive(archive.data(), archive.size(), &out, why, {});
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::size_t> counts = {125000, 250000, 500000, 1000000};
  if (argc > 1) {
    counts.clear();
    for (int i = 1; i < argc; ++i) counts.push_back(std::strtoull(argv[i], nullptr, 10));
  }
  std::printf("%10s %10s %12s %12s %12s  %s\n", "refs", "bytes", "strings s", "data s", "streamed s", "outcome");
  for (const std::size_t count : counts) {
    const Bytes archive =
        archiveOfSharedReferences(count, std::getenv("DICT") != nullptr, std::getenv("DATA") != nullptr);
    bool okStrings = false, okData = false;
    std::string whyStrings, whyData;
    const double s =
        secondsOf<std::vector<std::string>>(archive, camfw::package::unarchiveStringList, &okStrings, &whyStrings);
    const double d = secondsOf<std::vector<Bytes>>(archive, camfw::package::unarchiveDataList, &okData, &whyData);
    // The images file is read in place, by the streaming reader.
    camfw::package::MemoryPlistSource source(archive.data(), archive.size());
    std::vector<Bytes> images;
    std::string whyStreamed;
    const auto start = std::chrono::steady_clock::now();
    const bool okStreamed = camfw::package::readDataListArchive(source, &images, &whyStreamed);
    const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%10zu %10zu %12.3f %12.3f %12.3f  strings: %s; data: %s; streamed: %s\n", count, archive.size(), s, d,
                t, okStrings ? "accepted" : whyStrings.c_str(), okData ? "accepted" : whyData.c_str(),
                okStreamed ? "accepted" : whyStreamed.c_str());
  }
  return 0;
}
