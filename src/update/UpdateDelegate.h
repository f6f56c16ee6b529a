#pragma once
// The update: the confirmation, the two pipelines and the procedures of both camera families.
#include <cstdint>

#include "discovery/DiscoveryDelegate.h"

namespace camfw {

class UpdateDelegate : public DiscoveryDelegate {
 public:
  UpdateDelegate();
  ~UpdateDelegate() override;

  // The update button's action: asks for confirmation in a sheet, then runs execute_hxm4.
  void Patch_Firmware(void* sender);
  // The serial-flash and the EEPROM pipelines; each sets up a run and returns at once.
  void execute_hxm4();
  void execute();

  // Serial-flash procedure (on the run's queue)
  bool spi_erase_firmware();
  bool spi_update_firmware();
  bool spi_verify_firmware();

  // EEPROM procedure (on the run's queue)
  bool update_firmware();
  bool verify_firmware();
  bool finalizing_firmware();
};

}  // namespace camfw
