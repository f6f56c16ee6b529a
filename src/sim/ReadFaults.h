#pragma once
// What the flash and the EEPROM model share: the flip-read fault on bytes read back, and presetting
// a stretch of memory.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace camfw::sim {

// True with probability `rate`: the very draw std::bernoulli_distribution makes (one number of
// the generator, scaled to [0, 1) as std::generate_canonical scales it), without the logarithm
// that the library works out again on every call. Fault draws run once per request or per
// byte read back, and the same seed must keep giving the same faults.
inline bool drawn(double rate, std::mt19937_64& rng) {
  double unit = static_cast<double>(rng() - std::mt19937_64::min()) * 0x1p-64;
  if (unit >= 1.0) unit = std::nextafter(1.0, 0.0);
  return unit < rate;
}

// With probability `rate`, one bit of the byte read back is flipped, as a marginal cell or a noisy
// bus would return it.
inline std::uint8_t flipReadByte(std::uint8_t byte, double rate, std::mt19937_64& rng) {
  if (rate <= 0.0) return byte;
  if (!drawn(rate, rng)) return byte;
  return static_cast<std::uint8_t>(byte ^ (1u << std::uniform_int_distribution<int>(0, 7)(rng)));
}

// Copies `bytes` into `memory` from `offset`, cut at the end of the memory.
inline void presetMemory(std::vector<std::uint8_t>& memory, std::size_t offset,
                         const std::vector<std::uint8_t>& bytes) {
  if (offset >= memory.size()) return;
  const std::size_t n = std::min(bytes.size(), memory.size() - offset);
  std::copy_n(bytes.begin(), n, memory.begin() + static_cast<std::ptrdiff_t>(offset));
}

}  // namespace camfw::sim
