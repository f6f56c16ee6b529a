#pragma once
// Where a power loss cuts a program or write of `count` bytes, as the EEPROM and the flash
// models tear one.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <random>

namespace camfw::sim {

struct TornCut {
  std::size_t done;  // the first `done` bytes of the unit are written
  std::size_t half;  // this byte has some of its bits written and some not; `count`: none
};

// `tornBytes` done bytes, or with `tornRandom` a count drawn from `rng` and the byte after them
// half written.
inline TornCut tornCut(std::size_t count, std::optional<std::uint32_t> tornBytes, bool tornRandom,
                       std::mt19937_64& rng) {
  if (tornRandom) {
    const std::size_t done = std::uniform_int_distribution<std::size_t>(0, count)(rng);
    return {done, done};
  }
  return {std::min<std::size_t>(tornBytes.value_or(0), count), count};
}

}  // namespace camfw::sim
