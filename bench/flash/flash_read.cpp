// Reads a simulated camera's flash header and 64 KiB of its flash, the two reads a camera gets
// on every connection and every backup, and prints control requests and CPU time per read.
//
// usage: camfw_bench_flash [header|read64k|both] [ITERATIONS]
// The reads themselves run in benchHeaderRead / benchRead64k, so callgrind can count just them.
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "package/SyntheticImage.h"
#include "sflash/SflashHeader.h"
#include "sflash/Spi.h"
#include "sim/SimCamera.h"
#include "sim/SimHost.h"
#include "usb/Clock.h"
#include "usb/InterfaceHandle.h"

extern "C" __attribute__((noinline)) void benchHeaderRead(HXM4_FW_INFO* info) { (void)sflash_readFirmwareInfo(info); }
extern "C" __attribute__((noinline)) void benchRead64k(std::uint8_t* out) { spi_readData(0, 64 * 1024, out); }

namespace {

double cpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

template <typename F>
void measure(const char* name, int iterations, camfw::sim::SimCamera& camera, F&& read) {
  camera.clearRequests();
  read();  // the request count of one read
  const std::size_t requests = camera.requests().size();
  const double start = cpuSeconds();
  for (int i = 0; i < iterations; ++i) {
    camera.clearRequests();  // keep the recording from growing across iterations
    read();
  }
  const double perRead = (cpuSeconds() - start) / iterations;
  std::printf("%-12s requests %6zu   cpu %9.1f us/read   %7.3f us/request\n", name, requests, perRead * 1e6,
              perRead * 1e6 / static_cast<double>(requests));
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "both";
  const int iterations = argc > 2 ? std::atoi(argv[2]) : 20;
  if ((mode != "header" && mode != "read64k" && mode != "both") || iterations < 1) {
    std::fprintf(stderr, "usage: camfw_bench_flash [header|read64k|both] [ITERATIONS]\n");
    return 2;
  }

  // The bus costs no time on the test clock, so only the host's own work is measured.
  camfw::setClock(std::make_shared<camfw::ManualClock>());
  const std::vector<std::uint8_t> image = camfw::makeSyntheticImage(camfw::SyntheticImageSpec{});
  char path[] = "/tmp/camfw-bench-flash-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0 || write(fd, image.data(), image.size()) != static_cast<ssize_t>(image.size())) {
    std::perror("camfw_bench_flash: image file");
    return 1;
  }
  close(fd);
  std::string error;
  auto camera = camfw::sim::SimCamera::fromSpec(
      std::string("hxm4,chip=0xb3,jedec=c22010,vid=0x1234,pid=0x5678,request-us=0,image=") + path, &error);
  std::remove(path);
  if (!camera) {
    std::fprintf(stderr, "camfw_bench_flash: %s\n", error.c_str());
    return 1;
  }
  auto host = std::make_shared<camfw::sim::SimHost>();
  host->plug(camera);
  camfw::usb::setHost(host);
  std::shared_ptr<camfw::usb::UsbDevice> device;
  std::vector<camfw::usb::InterfaceDesc> interfaces;
  std::shared_ptr<camfw::usb::UsbInterface> interface;
  if (host->openDevice(0x1234, 0x5678, &device, nullptr) != 0 ||
      device->CreateInterfaceIterator(camfw::usb::InterfaceFind{}, &interfaces) != 0 || interfaces.empty() ||
      device->CreateInterface(interfaces.front(), &interface) != 0) {
    std::fprintf(stderr, "camfw_bench_flash: cannot open the simulated camera\n");
    return 1;
  }
  camfw::usb::setInterfaceHandle(interface);
  camfw::usb::setInterfaceNumber(2);

  if (mode != "read64k") {
    measure("header", iterations, *camera, [] {
      HXM4_FW_INFO info{};
      benchHeaderRead(&info);
    });
  }
  if (mode != "header") {
    std::vector<std::uint8_t> out(64 * 1024);
    measure("read 64 KiB", iterations, *camera, [&out] { benchRead64k(out.data()); });
  }
  camfw::usb::setInterfaceHandle(nullptr);
  return 0;
}
