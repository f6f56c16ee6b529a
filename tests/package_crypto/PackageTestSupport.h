#pragma once
// What the package tests share: the sample passphrase, whole-file reading and writing, and the
// pieces of keyed archives built by hand with libplist.
#include <plist/plist.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

namespace camfw::package::test {

using Bytes = std::vector<std::uint8_t>;

inline const std::string kPassphrase = "zqxjvkwpm_48151623";     // 18 characters, as shipped
inline const std::string kKeyText = "enF4anZrd3BtXzQ4MTUxNjIz";  // its Base64 text

inline Bytes readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeFile(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// An archived object of class `classUid`, with one field when given.
inline plist_t object(std::uint64_t classUid, const char* field = nullptr, plist_t value = nullptr) {
  plist_t dict = plist_new_dict();
  if (field) plist_dict_set_item(dict, field, value);
  plist_dict_set_item(dict, "$class", plist_new_uid(classUid));
  return dict;
}

// An array of object references.
inline plist_t uids(std::initializer_list<std::uint64_t> list) {
  plist_t array = plist_new_array();
  for (const auto uid : list) plist_array_append_item(array, plist_new_uid(uid));
  return array;
}

}  // namespace camfw::package::test
