#pragma once
// Records of updates that began writing a camera and have not been verified yet. A camera cut
// off in the middle of an update may carry a header that looks new over a half-written flash;
// the record is what lets the next arrival of that camera offer to write it again.
//
// One small JSON file per camera in $XDG_STATE_HOME/camfw/ (else ~/.local/state/camfw/), written
// to a temporary file, synced and renamed, so a crash never leaves half a record.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace camfw {

struct RepairRecord {
  std::string family;  // "hxm4" or "eeprom"
  // What survives a broken flash: the ids the camera enumerated with, its chip and its port.
  std::uint16_t vid = 0;
  std::uint16_t pid = 0;
  std::optional<std::uint8_t> chipId;  // serial-flash cameras only
  std::string port;                    // USB port path ("1-2.3"); empty when unknown
  std::string image;                   // catalogue image being written
  std::uint32_t version = 0;
  std::string time;  // UTC, ISO 8601
};

class RepairStore {
 public:
  // An empty folder means the user's default one.
  explicit RepairStore(std::filesystem::path folder = {});

  // $XDG_STATE_HOME/camfw, or ~/.local/state/camfw; empty when neither can be named.
  static std::filesystem::path defaultFolder();
  const std::filesystem::path& folder() const { return folder_; }

  // Writes the record, replacing one for the same camera and port.
  [[nodiscard]] bool save(const RepairRecord& record, std::string* error) const;
  // Removes the record for this camera and port; a missing one is no error.
  [[nodiscard]] bool remove(const RepairRecord& record, std::string* error) const;
  // Every readable record; files that do not parse are passed over.
  std::vector<RepairRecord> all() const;
  // The record of this camera: same ids, chip and port, or, with `anyPort`, the same ids and
  // chip on any port.
  std::optional<RepairRecord> find(std::uint16_t vid, std::uint16_t pid, std::optional<std::uint8_t> chipId,
                                   const std::string& port, bool anyPort) const;
  // The record of an EEPROM camera: as find() without a chip; else, when no record has its ids,
  // an EEPROM record of its port. An EEPROM left unfinished may bring the camera up with its
  // controller's own ids instead of those the record names.
  std::optional<RepairRecord> findEeprom(std::uint16_t vid, std::uint16_t pid, const std::string& port,
                                         bool anyPort) const;

 private:
  std::filesystem::path fileFor(const RepairRecord& record) const;
  std::filesystem::path folder_;
};

// The current time for a record.
std::string repairRecordTime();

}  // namespace camfw
