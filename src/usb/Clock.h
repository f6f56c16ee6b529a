#pragma once
// The one clock of the system: the SPI layer's millisecond clock, the pauses of the I2C
// transfers and of the EEPROM verification, and the simulated cameras' busy times all run on
// it, so tests can drive a 15-second give-up in microseconds of real time.
#include <cstdint>
#include <memory>

namespace camfw {

class Clock {
 public:
  virtual ~Clock() = default;
  // Monotonic time in nanoseconds.
  virtual std::uint64_t nowNs() = 0;
  virtual void sleepNs(std::uint64_t ns) = 0;
  // Sleeps `ns` and returns how much longer than that the sleep took: a real sleep ends late,
  // and a caller that keeps a schedule takes it off its next sleep. A clock whose sleeps end
  // exactly on time, as the manual one's do, sleeps as sleepNs does and returns 0.
  virtual std::uint64_t sleepNsOvershoot(std::uint64_t ns);
  void sleepMs(std::uint32_t ms) { sleepNs(static_cast<std::uint64_t>(ms) * 1'000'000ull); }
  std::uint64_t nowMs() { return nowNs() / 1'000'000ull; }
};

// The monotonic system clock with real sleeps.
class SystemClock final : public Clock {
 public:
  std::uint64_t nowNs() override;
  void sleepNs(std::uint64_t ns) override;
  std::uint64_t sleepNsOvershoot(std::uint64_t ns) override;
};

// A clock that moves only when told: sleeps advance it at once, and `advanceNs` moves it by hand
// (the simulated cameras charge each request's bus time to it). Thread-safe.
class ManualClock final : public Clock {
 public:
  explicit ManualClock(std::uint64_t startNs = 1'000'000'000ull);
  std::uint64_t nowNs() override;
  void sleepNs(std::uint64_t ns) override;
  void advanceNs(std::uint64_t ns);
  void setNs(std::uint64_t ns);        // may step back, as a wall clock adjusted by hand would
  std::uint64_t totalSleptNs() const;  // sum of all sleeps

 private:
  struct State;
  std::shared_ptr<State> state_;
};

Clock& clock();
void setClock(std::shared_ptr<Clock> clock);

}  // namespace camfw
