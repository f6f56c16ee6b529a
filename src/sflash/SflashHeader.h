#pragma once
// The firmware header stored in a serial-flash camera's flash, read into the same record that
// the image parser fills from an image file.
#include <cstdint>

#include "package/FirmwareInfo.h"

bool sflash_readFirmwareInfo(HXM4_FW_INFO* info);
bool sflash_getFirmwareVersion(std::uint32_t* version);
bool sflash_getVidPid(std::uint32_t* vid, std::uint32_t* pid);
