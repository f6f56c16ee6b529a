#pragma once
// Simulated cameras on a test clock: each test plugs the cameras it needs into a fresh host,
// drives the real transports, and reads back what the cameras received.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "device/ConsoleLog.h"
#include "sflash/SystemLog.h"
#include "sim/SimCamera.h"
#include "sim/SimHost.h"
#include "usb/Clock.h"
#include "usb/InterfaceHandle.h"
#include "usb/UsbHost.h"

namespace camfw::test {

// One HID report as it went over the bus: its direction, id and payload (without the id).
struct Report {
  bool set = false;
  std::uint8_t id = 0;
  std::vector<std::uint8_t> payload;
};

// One SPI transfer rebuilt from a command report and its data report.
struct SpiTransfer {
  bool write = false;  // write transfer (0x0B) or read transfer (0x0A)
  std::uint8_t end = 0;
  std::vector<std::uint8_t> bytes;  // SPI bytes sent, or the bytes read back
};

// Stands in the place of the held interface: counts what is asked of it and can cut the replies
// of device-to-host requests short, as a camera that sends fewer bytes than were asked for.
class TapInterface final : public usb::UsbInterface {
 public:
  explicit TapInterface(std::shared_ptr<usb::UsbInterface> inner) : inner_(std::move(inner)) {}
  usb::IOReturn USBInterfaceOpen() override {
    ++opens;
    return inner_->USBInterfaceOpen();
  }
  usb::IOReturn USBInterfaceClose() override { return inner_->USBInterfaceClose(); }
  usb::IOReturn ControlRequestTO(std::uint8_t pipeRef, usb::IOUSBDevRequestTO* request) override {
    ++requests;
    const usb::IOReturn status = inner_->ControlRequestTO(pipeRef, request);
    if ((request->bmRequestType & 0x80) != 0 && request->wLenDone > replyCap) request->wLenDone = replyCap;
    return status;
  }
  usb::InterfaceDesc descriptor() const override { return inner_->descriptor(); }

  std::atomic<std::uint64_t> opens{0};
  std::atomic<std::uint64_t> requests{0};
  std::atomic<std::uint32_t> replyCap{0xFFFFFFFFu};

 private:
  std::shared_ptr<usb::UsbInterface> inner_;
};

class SimTest : public ::testing::Test {
 protected:
  void SetUp() override {
    clock_ = std::make_shared<ManualClock>();
    setClock(clock_);
    host_ = std::make_shared<sim::SimHost>();
    usb::setHost(host_);
    usb::setInterfaceHandle(nullptr);
    usb::setInterfaceNumber(0);
    setSystemLogSink([this](const std::string& line) {
      std::lock_guard<std::mutex> lock(logMutex_);
      systemLines_.push_back(line);
    });
    console_ = std::tmpfile();
    device::setConsoleLogStream(console_);
    // A folder of this run alone: two test runs side by side must not share their files.
    std::string folder = (std::filesystem::temp_directory_path() / "camfw-test-XXXXXX").string();
    ASSERT_NE(mkdtemp(folder.data()), nullptr);
    dir_ = folder;
  }

  void TearDown() override {
    usb::setInterfaceHandle(nullptr);
    setSystemLogSink({});
    device::setConsoleLogStream(nullptr);
    if (console_) std::fclose(console_);
    usb::setHost(nullptr);
    setClock(nullptr);
    std::filesystem::remove_all(dir_);
  }

  std::shared_ptr<sim::SimCamera> plug(const std::string& description) {
    std::string error;
    std::shared_ptr<sim::SimCamera> camera = sim::SimCamera::fromSpec(description, &error);
    EXPECT_TRUE(camera) << description << ": " << error;
    if (camera) host_->plug(camera);
    return camera;
  }

  // Holds the camera's first interface as the connection does, addressed as interface 2, and
  // forgets what the camera received so far.
  void hold(const std::shared_ptr<sim::SimCamera>& camera) {
    std::shared_ptr<usb::UsbDevice> device;
    ASSERT_EQ(host_->openDevice(camera->vid(), camera->pid(), &device, nullptr), 0u);
    std::vector<usb::InterfaceDesc> interfaces;
    ASSERT_EQ(device->CreateInterfaceIterator(usb::InterfaceFind{}, &interfaces), 0u);
    ASSERT_FALSE(interfaces.empty());
    std::shared_ptr<usb::UsbInterface> interface;
    ASSERT_EQ(device->CreateInterface(interfaces.front(), &interface), 0u);
    heldDevice_ = device;
    usb::setInterfaceHandle(interface);
    usb::setInterfaceNumber(2);
    camera->clearRequests();
  }

  // The interface held right now, wrapped in a tap that takes its place.
  std::shared_ptr<TapInterface> tapHeldInterface() {
    auto tap = std::make_shared<TapInterface>(usb::interfaceHandle());
    usb::setInterfaceHandle(tap);
    return tap;
  }

  std::filesystem::path writeFile(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    const std::filesystem::path path = dir_ / name;
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
  }

  std::vector<std::string> systemLines() {
    std::lock_guard<std::mutex> lock(logMutex_);
    return systemLines_;
  }

  // Everything the connection and the I2C transfers wrote as their console lines.
  std::string consoleText() {
    std::fflush(console_);
    std::rewind(console_);
    std::string text;
    for (int c = std::fgetc(console_); c != EOF; c = std::fgetc(console_)) text.push_back(static_cast<char>(c));
    std::fseek(console_, 0, SEEK_END);
    return text;
  }

  std::uint64_t nowMs() { return clock_->nowMs(); }

  static std::vector<Report> reports(const std::vector<sim::RecordedRequest>& requests) {
    std::vector<Report> out;
    for (const sim::RecordedRequest& r : requests) {
      Report rep;
      rep.set = r.bmRequestType == 0x21;
      rep.id = static_cast<std::uint8_t>(r.wValue & 0xFF);
      rep.payload = r.data;
      if (rep.set && !rep.payload.empty()) rep.payload.erase(rep.payload.begin());  // the report id
      out.push_back(std::move(rep));
    }
    return out;
  }

  // Rebuilds the SPI transfers from the report traffic: a 0x0B command report and the data
  // report sent after it, or a 0x0A command report and the data report fetched after it.
  static std::vector<SpiTransfer> spiTransfers(const std::vector<sim::RecordedRequest>& requests) {
    const std::vector<Report> reps = reports(requests);
    std::vector<SpiTransfer> out;
    for (std::size_t i = 0; i + 1 < reps.size(); ++i) {
      const Report& cmd = reps[i];
      if (!cmd.set || cmd.id != 0x87 || cmd.payload.size() < 4) continue;
      const Report& data = reps[i + 1];
      SpiTransfer t;
      if (cmd.payload[0] == 0x0B && data.set && data.id == 0x93 && data.payload.size() >= 3) {
        t.write = true;
        t.end = data.payload[2];
        const std::size_t n = data.payload[1];
        t.bytes.assign(data.payload.begin() + 3, data.payload.begin() + 3 + static_cast<std::ptrdiff_t>(n));
      } else if (cmd.payload[0] == 0x0A && !data.set && data.id == 0x93) {
        t.end = cmd.payload[3];
        const std::size_t n = std::min<std::size_t>(cmd.payload[2], data.payload.size());
        t.bytes.assign(data.payload.begin(), data.payload.begin() + static_cast<std::ptrdiff_t>(n));
      } else {
        continue;
      }
      out.push_back(std::move(t));
      ++i;
    }
    return out;
  }

  static std::size_t countWrites(const std::vector<SpiTransfer>& transfers, std::uint8_t opcode) {
    std::size_t n = 0;
    for (const SpiTransfer& t : transfers) n += (t.write && !t.bytes.empty() && t.bytes[0] == opcode) ? 1u : 0u;
    return n;
  }

  std::shared_ptr<ManualClock> clock_;
  std::shared_ptr<sim::SimHost> host_;
  std::shared_ptr<usb::UsbDevice> heldDevice_;
  std::filesystem::path dir_;

 private:
  std::mutex logMutex_;
  std::vector<std::string> systemLines_;
  std::FILE* console_ = nullptr;
};

}  // namespace camfw::test
