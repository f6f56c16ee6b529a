#pragma once
// The description of a simulated camera: a word naming the family and comma-separated options.
//   hxm4,chip=0xb3,jedec=c22010,vid=0x1234,pid=0x5678,image=FILE,flash=FILE,
//        erase-ms=45,program-us=700,wrsr-ms=5,stuck-busy,no-latch
//   eeprom,vid=0x1234,pid=0x5679,eeprom=FILE,write-us=3000,stuck-busy
// and for both: torn=N|random, fail=N, fail-rate=P, seed=S, unplug-after=N, flip-read=P, arrive-after=MS,
// request-us=N, record=0|1, port=PATH, bus=N, address=N, serial=TEXT.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace camfw::sim {

struct CameraOptions {
  enum class Family { Hxm4, Eeprom };
  Family family = Family::Hxm4;
  std::uint16_t vid = 0x1234;
  std::uint16_t pid = 0x5678;  // 0x5679 for an EEPROM camera

  // Serial-flash camera.
  std::uint8_t chipId = 0xB3;
  std::array<std::uint8_t, 3> jedec{0xC2, 0x20, 0x10};
  std::string imageFile;  // image file whose flash content (from byte 4 on) is loaded at start
  std::string flashFile;  // flash content: loaded when it exists, written back by save()
  std::uint64_t eraseUs = 45'000;
  std::uint64_t programUs = 700;
  std::uint64_t statusWriteUs = 5'000;
  bool noLatch = false;

  // EEPROM camera.
  std::string eepromFile;
  std::uint64_t eepromWriteUs = 3'000;
  // torn=N: an unplug during a page's write cycle (an EEPROM page write, a flash page program or
  // sector erase) leaves N bytes of it done and the rest as they were; torn=random: a count drawn
  // from `seed`, the byte after them half written.
  std::optional<std::uint32_t> tornBytes;
  bool tornRandom = false;

  // Both.
  bool stuckBusy = false;
  std::uint64_t failAt = 0;  // 1-based number of the request that fails; 0 = none
  double failRate = 0.0;
  std::uint64_t seed = 1;
  std::uint64_t unplugAfter = 0;  // requests before the camera goes away; 0 = never
  double flipRead = 0.0;
  std::uint64_t arriveAfterMs = 0;  // real time after watching starts; 0 = attached at once
  // Real time after the camera unplugged itself (unplug-after) until it is plugged in again on
  // the same port, memory kept, as a user puts a pulled camera back; 0 = it stays away.
  std::uint64_t replugAfterMs = 0;
  std::uint64_t requestUs = 1000;  // bus time charged to the clock per request
  bool record = true;
  // The USB port path the camera is plugged into ("1-2.3"); empty: "sim-N", N counting the
  // simulated cameras from 1 in the order they were first plugged in.
  std::string port;
  std::uint8_t bus = 1;
  // The address on the bus; 0: the next one the host hands out, a new one on every plug-in, as a
  // real host does.
  std::uint8_t address = 0;
  std::string serial;  // the serial-number text; empty: the camera reports none
};

// Parses a description. On failure returns nothing and says which option is wrong and why.
std::optional<CameraOptions> parseCameraOptions(const std::string& text, std::string* error);

}  // namespace camfw::sim
