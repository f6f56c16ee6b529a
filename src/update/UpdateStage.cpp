/*
 * Turns a stage into a string literal that callers must not free; None and values outside the
 * enumerators leave the switch, never yielding null.
 */
#include "update/UpdateStage.h"

namespace camfw {

const char* stageName(UpdateStage stage) {
  switch (stage) {
    case UpdateStage::Erase:
      return "erase";
    case UpdateStage::Program:
      return "program";
    case UpdateStage::Verify:
      return "verify";
    case UpdateStage::EepromWrite:
      return "eeprom-write";
    case UpdateStage::EepromVerify:
      return "eeprom-verify";
    case UpdateStage::None:
      break;
  }
  return "";
}

}  // namespace camfw
