// The image header parser: a firmware image file after its 4-byte prefix, as the catalogue and
// `camfw inspect` hand it over.
#include <cstring>
#include <span>

#include "FuzzSupport.h"
#include "package/FirmwareInfo.h"

namespace fwinfo = camfw::fwinfo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> image(data, size);
  HXM4_FW_INFO info{};
  const fwinfo::Refusal refusal = fwinfo::readImageFirmwareInfo(info, image);
  const std::string line = fwinfo::describeRefusal(refusal, info, image.size());
  CAMFW_FUZZ_CHECK((refusal == fwinfo::Refusal::None) == line.empty());

  HXM4_FW_INFO again{};
  CAMFW_FUZZ_CHECK(binfile_readFirmwareInfo(&again, image) == (refusal == fwinfo::Refusal::None));
  if (refusal != fwinfo::Refusal::None) return 0;

  // A record is only made from bytes of the image, at the addresses its header names.
  CAMFW_FUZZ_CHECK(info.UserSpaceAddr >= info.SectorAddr);
  CAMFW_FUZZ_CHECK(info.UserSpaceAddr - info.SectorAddr <= fwinfo::kMaxOffsetInSector);
  CAMFW_FUZZ_CHECK(std::size_t{info.SectorAddr} + fwinfo::kSectorSize <= size);
  CAMFW_FUZZ_CHECK(std::memcmp(&info.UserSpaceData, data + info.UserSpaceAddr, sizeof info.UserSpaceData) == 0);
  CAMFW_FUZZ_CHECK(std::memcmp(&info.DefaultUVCProperty, data + info.SectorAddr + info.DefaultUVCPropertyAddr,
                               sizeof info.DefaultUVCProperty) == 0);
  // The record has padding between its fields: compare them one by one.
  CAMFW_FUZZ_CHECK(info.ChipType == again.ChipType && info.UserSpaceAddr == again.UserSpaceAddr &&
                   info.UserFreeSpaceAddr == again.UserFreeSpaceAddr && info.SectorAddr == again.SectorAddr &&
                   info.DefaultUVCPropertyAddr == again.DefaultUVCPropertyAddr);
  CAMFW_FUZZ_CHECK(std::memcmp(&info.UserSpaceData, &again.UserSpaceData, sizeof info.UserSpaceData) == 0);

  for (const USB_STRING_t* field :
       {&info.UserSpaceData.VendorString, &info.UserSpaceData.ProductString, &info.UserSpaceData.SerialNumber}) {
    const std::u16string text = fwinfo::decodeUsbString(*field);
    CAMFW_FUZZ_CHECK(text.size() * 2 <= field->StringLen);
  }
  return 0;
}
