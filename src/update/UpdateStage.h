#pragma once
// The stages of an update and the short names that records keep of them. The engine's run
// history and system log write these names, and the presenter hands them to the command line's
// JSON, so both read them here: the engine never looks up to the presenter.
namespace camfw {

// The stages of an update, as the failure text and the command line name them.
enum class UpdateStage { None, Erase, Program, Verify, EepromWrite, EepromVerify };

// A short name for programs and logs: "erase", "program", "verify", "eeprom-write",
// "eeprom-verify"; "" for None. Kept as they are: the history and the JSON documents hold them.
const char* stageName(UpdateStage stage);

}  // namespace camfw
