#pragma once
// Reading a camera's memory so that a bit flipped on the way (a marginal cell, a noisy bus) is
// not taken for the camera's content: a stretch is read again until every byte of it has come
// back the same in two reads.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace camfw {

inline constexpr int kStableReadAttempts = 3;  // reads of one stretch in all, unless asked for more

// Reads `length` bytes into `out` with `readOnce(buffer)`, which returns true when every transfer
// of the read went through. A read that did not go through agrees with nothing. After each read,
// every byte must have the same value in two of the reads so far; then `out` gets those values
// and the result is true. After `attempts` reads without that, `out` is left as it was and the
// result is false.
template <typename ReadOnce>
[[nodiscard]] bool readUntilTwoAgree(std::uint32_t length, std::uint8_t* out, ReadOnce readOnce,
                                     int attempts = kStableReadAttempts) {
  if (length == 0) return true;
  if (out == nullptr) return false;
  std::vector<std::vector<std::uint8_t>> reads;
  reads.reserve(static_cast<std::size_t>(std::max(attempts, 0)));
  std::vector<std::uint8_t> agreed(length);
  for (int attempt = 0; attempt < attempts; ++attempt) {
    std::vector<std::uint8_t> buffer(length, 0);
    if (!readOnce(buffer.data())) continue;
    reads.push_back(std::move(buffer));
    if (reads.size() < 2) continue;
    bool all = true;
    for (std::uint32_t i = 0; i < length && all; ++i) {
      bool found = false;
      for (std::size_t a = 0; a < reads.size() && !found; ++a) {
        for (std::size_t b = a + 1; b < reads.size() && !found; ++b) {
          if (reads[a][i] == reads[b][i]) {
            agreed[i] = reads[a][i];
            found = true;
          }
        }
      }
      all = found;
    }
    if (all) {
      std::memcpy(out, agreed.data(), length);
      return true;
    }
  }
  return false;
}

}  // namespace camfw
