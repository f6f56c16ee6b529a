#pragma once
// How `camfw update --all` and `camfw station` show their cameras: a line per camera on the
// terminal, and each camera's result in JSON. The cameras themselves are the fleet's.
#include <QJsonObject>
#include <QString>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cli/Common.h"
#include "fleet/CameraFleet.h"

namespace camfw::cli {

// "1-2 (1:4, 1234:5678, serial A1B2)": the port first, as the operator finds the camera by it.
QString cameraLabel(const usb::DeviceInfo& device);
// One camera's verdict and result, as `camfw update --json` gives them for one camera.
QJsonObject workerJson(const fleet::CameraWorker& worker);
// A result that needs the operator: a failed run, a camera that could not be read, no image.
bool needsAttention(const fleet::CameraWorker& worker);

// One status line per camera. On a terminal the lines stay in place below the messages and are
// redrawn as the cameras go on; otherwise each change of stage and each end is a line of its own.
class CameraLines {
 public:
  explicit CameraLines(std::FILE* out);
  ~CameraLines();
  CameraLines(const CameraLines&) = delete;
  CameraLines& operator=(const CameraLines&) = delete;

  // A message above the camera lines.
  void message(const QString& text);
  // The same on standard error (refusals and failures).
  void warn(const QString& text);
  // Shows a camera's line; `final` when the camera's turn has ended (on a terminal the line then
  // leaves the live block as a message, when `keepFinished` is false).
  void show(const fleet::CameraWorker& worker, bool final = false);
  void remove(const fleet::CameraWorker& worker);
  // Leaves the lines on the screen as they are; what follows is printed below them.
  void settle();
  bool keepFinished = true;  // update --all keeps every camera's line; the station lets them go

 private:
  struct Line {
    const fleet::CameraWorker* worker;
    QString text;
    QString plainState;  // what the last plain line said, without the percentage
    bool stale = false;  // the camera moved on since `text` was made
    // What `plainState` was made from: while it stays, only the percentage can have moved.
    struct Key {
      fleet::WorkerResult result = fleet::WorkerResult::Pending;
      bool writing = false;
      UpdateStage stage = UpdateStage::None;
      bool operator==(const Key&) const = default;
    } key;
  };
  QString stateOf(const fleet::CameraWorker& worker) const;
  QString textOf(const fleet::CameraWorker& worker, const QString& state) const;
  void clearBlock();
  void drawBlock();
  std::FILE* out_;
  bool tty_;
  std::vector<Line> lines_;
  std::size_t drawn_ = 0;  // lines of the live block on the screen
  std::uint64_t lastDrawNs_ = 0;
};

// The catalogue as start-up loads it, once for every camera. On failure says why in `error`.
std::shared_ptr<const Catalogue> loadSharedCatalogue(const CommonOptions& options, std::string* error);

}  // namespace camfw::cli
