// The --device selector: which form a text is read as, which attachments it names, and the
// texts that can name nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "launch/DeviceSelector.h"

namespace camfw::launch {
namespace {

using Form = DeviceSelector::Form;

TEST(DeviceSelectorTest, ReadsEachForm) {
  struct Case {
    const char* text;
    Form form;
    unsigned first;   // bus, or vendor id
    unsigned second;  // address, or product id
    const char* serial;
    const char* shown;
  } cases[] = {
      {"001:004", Form::BusAddress, 1, 4, "", "001:004"},
      {"1:4", Form::BusAddress, 1, 4, "", "001:004"},
      {"255:127", Form::BusAddress, 255, 127, "", "255:127"},
      {"010:020", Form::BusAddress, 10, 20, "", "010:020"},  // leading zeros are not octal
      {"1234:5679", Form::Ids, 0x1234, 0x5679, "", "1234:5679"},
      {"046d:0825", Form::Ids, 0x046D, 0x0825, "", "046d:0825"},
      {"0x046D:0X0825", Form::Ids, 0x046D, 0x0825, "", "046d:0825"},
      {"0xabcd:ef01", Form::Ids, 0xABCD, 0xEF01, "", "abcd:ef01"},
      {"0123:0456", Form::Ids, 0x0123, 0x0456, "", "0123:0456"},  // four digits: ids, not an address
      // Neither form: a serial number, compared as it is.
      {"AB12", Form::Serial, 0, 0, "AB12", "serial AB12"},
      {"46d:825", Form::Serial, 0, 0, "46d:825", "serial 46d:825"},  // ids take four digits
      {"0x46d:0x825", Form::Serial, 0, 0, "0x46d:0x825", "serial 0x46d:0x825"},
      {"1234:567", Form::Serial, 0, 0, "1234:567", "serial 1234:567"},
      {"1:2:3", Form::Serial, 0, 0, "1:2:3", "serial 1:2:3"},
      {"0001:0004x", Form::Serial, 0, 0, "0001:0004x", "serial 0001:0004x"},
      {"12345", Form::Serial, 0, 0, "12345", "serial 12345"},
      {"with space", Form::Serial, 0, 0, "with space", "serial with space"},
      {":", Form::Serial, 0, 0, ":", "serial :"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string error;
    const std::optional<DeviceSelector> s = parseDeviceSelector(c.text, &error);
    ASSERT_TRUE(s) << error;
    EXPECT_EQ(s->form, c.form);
    if (c.form == Form::BusAddress) {
      EXPECT_EQ(s->bus, c.first);
      EXPECT_EQ(s->address, c.second);
    } else if (c.form == Form::Ids) {
      EXPECT_EQ(s->vid, c.first);
      EXPECT_EQ(s->pid, c.second);
    } else {
      EXPECT_EQ(s->serial, c.serial);
    }
    EXPECT_EQ(s->text(), c.shown);
  }
}

TEST(DeviceSelectorTest, RefusesTextsThatCanNameNoDevice) {
  struct Case {
    const char* text;
    const char* says;
  } cases[] = {
      {"", "empty"},
      {"0:4", "bus and address"},
      {"256:1", "bus and address"},
      {"1:0", "bus and address"},
      {"1:128", "bus and address"},
      {"000:000", "bus and address"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string error;
    EXPECT_FALSE(parseDeviceSelector(c.text, &error));
    EXPECT_NE(error.find("--device"), std::string::npos) << error;
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
  }
}

TEST(DeviceSelectorTest, NamesOnlyTheMatchingAttachments) {
  // Two cameras of one model on one hub, a third elsewhere, and one without a serial number.
  const std::vector<usb::DeviceInfo> attached = {
      {1, 0x1234, 0x5678, "1-2.1", 1, 4, "AB12"},
      {2, 0x1234, 0x5678, "1-2.2", 1, 5, "CD34"},
      {3, 0x1234, 0x5679, "2-1", 2, 4, ""},
  };
  struct Case {
    const char* text;
    std::vector<std::uint64_t> named;  // ids of the attachments it names
  } cases[] = {
      {"1:4", {1}},      {"001:005", {2}}, {"2:4", {3}}, {"3:4", {}}, {"1234:5678", {1, 2}}, {"0x1234:0x5679", {3}},
      {"1234:0000", {}}, {"AB12", {1}},    {"ab12", {}},  // a serial number is compared exactly
      {"AB1", {}},                                        // and whole
      {"1-2.1", {}},                                      // a port path is no serial number
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string error;
    const std::optional<DeviceSelector> s = parseDeviceSelector(c.text, &error);
    ASSERT_TRUE(s) << error;
    std::vector<std::uint64_t> named;
    for (const usb::DeviceInfo& d : attached) {
      if (s->matches(d)) named.push_back(d.id);
    }
    EXPECT_EQ(named, c.named);
  }
}

TEST(DeviceSelectorTest, DeviceTextNamesWhereItIsAndItsSerialWhenKnown) {
  EXPECT_EQ(deviceText({1, 0x1234, 0x5678, "1-2.1", 1, 4, "AB12"}), "001:004  1234:5678  port 1-2.1  serial AB12");
  EXPECT_EQ(deviceText({3, 0x046D, 0x0825, "2-1", 2, 17, ""}), "002:017  046d:0825  port 2-1");
}

}  // namespace
}  // namespace camfw::launch
