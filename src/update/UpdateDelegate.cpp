#include "update/UpdateDelegate.h"

// Placeholder bodies until the update pipelines land.
namespace camfw {

UpdateDelegate::UpdateDelegate() = default;
UpdateDelegate::~UpdateDelegate() = default;
void UpdateDelegate::Patch_Firmware(void*) {}
void UpdateDelegate::execute_hxm4() {}
void UpdateDelegate::execute() {}
bool UpdateDelegate::spi_erase_firmware() { return false; }
bool UpdateDelegate::spi_update_firmware() { return false; }
bool UpdateDelegate::spi_verify_firmware() { return false; }
bool UpdateDelegate::update_firmware() { return false; }
bool UpdateDelegate::verify_firmware() { return false; }
bool UpdateDelegate::finalizing_firmware() { return false; }

}  // namespace camfw
