#pragma once
// What the harnesses share: the entry points libFuzzer calls, a check that stops the run on a
// broken promise of the code under test, and the cutting of one input into several files.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace camfw::fuzz {

// A broken promise is a finding like a crash: abort, so that libFuzzer keeps the input and the
// corpus replay fails.
[[noreturn]] inline void broken(const char* what, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: broken promise: %s\n", file, line, what);
  std::abort();
}

#define CAMFW_FUZZ_CHECK(condition) \
  ((condition) ? static_cast<void>(0) : ::camfw::fuzz::broken(#condition, __FILE__, __LINE__))

// Several files travel in one input, separated by this line; it is in every harness's
// dictionary, so the fuzzer adds and removes files as easily as it changes bytes.
inline constexpr std::string_view kPartSeparator = "\n#camfw-part#\n";

using Part = std::basic_string_view<std::uint8_t>;

inline std::vector<Part> splitParts(const std::uint8_t* data, std::size_t size) {
  std::vector<Part> parts;
  const std::uint8_t* from = data;
  const std::uint8_t* const end = data + size;
  // memmem, not basic_string_view<uint8_t>::find: the generic character traits compare byte by
  // byte through calls, which costs more than the rest of a small input's run.
  for (;;) {
    const void* at = memmem(from, static_cast<std::size_t>(end - from), kPartSeparator.data(), kPartSeparator.size());
    if (at == nullptr) {
      parts.emplace_back(from, static_cast<std::size_t>(end - from));
      return parts;
    }
    const auto* const cut = static_cast<const std::uint8_t*>(at);
    parts.emplace_back(from, static_cast<std::size_t>(cut - from));
    from = cut + kPartSeparator.size();
  }
}

// The inverse, for the seed generator.
inline std::vector<std::uint8_t> joinParts(const std::vector<std::vector<std::uint8_t>>& parts) {
  std::vector<std::uint8_t> out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out.insert(out.end(), kPartSeparator.begin(), kPartSeparator.end());
    out.insert(out.end(), parts[i].begin(), parts[i].end());
  }
  return out;
}

}  // namespace camfw::fuzz
