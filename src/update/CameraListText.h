#pragma once
// The words of the window's list of cameras, shown when more than one camera is attached: a row
// per camera (which camera, its versions, its verdict or how its update goes), the text above
// the rows, the confirmation and the refusal to close. They live with the presenter because
// the window shows them and CAMFW_PRINT_STATUS prints them, both from here.
#include <QString>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "discovery/CameraDiscovery.h"
#include "update/UpdateEngine.h"

namespace camfw {

// What the list knows of one camera.
struct CameraRow {
  enum class State {
    Judging,               // being read
    Offered,               // an update is offered; `verdict` says which kind
    UpToDate,              // nothing newer in the catalogue
    NoImage,               // no catalogue image for its chip
    Unreadable,            // a request failed while it was identified
    CatalogueUnavailable,  // the catalogue could not be opened
    Starting,              // confirmed; its run has not reached the first stage
    Writing,               // `stage` and `percent` say how far
    Verified,              // written and read back
    Failed,                // not verified; `failedStage` names where it stopped
    Replug,                // removed while it was being written: to be plugged in again
  };
  State state = State::Judging;
  QString product;     // as the camera names itself (hostile: shown through io::shownText)
  std::string serial;  // empty: the camera reports none, and the row names its port
  std::string port;
  VerdictKind verdict = VerdictKind::Offered;     // for Offered: Offered, Repair, NoFirmware or Differs
  std::optional<std::uint32_t> cameraVersion;     // what the camera carries, when known
  std::optional<std::uint32_t> catalogueVersion;  // the catalogue image for its chip, when there is one
  UpdateStage stage = UpdateStage::None;          // Writing
  double percent = 0;                             // Writing: the whole run's, 0 to 100
  UpdateStage failedStage = UpdateStage::None;    // Failed
  // Its run could not write the record that lets an interrupted update be repaired here.
  bool notRecorded = false;
};

// A row's three lines.
struct CameraRowText {
  QString title;     // "Example Camera, serial CAM-A" or "…, port 1-2"
  QString versions;  // "Firmware 000100, catalogue 000120"; empty while nothing is known
  QString state;     // "Update offered", "Writing… 42 %", "Verified: firmware 000120 installed", …
  // The row as one line: for CAMFW_PRINT_STATUS and assistive technology.
  QString line() const;
  bool operator==(const CameraRowText&) const = default;
};

CameraRowText cameraRowText(const CameraRow& row);

// The row is counted by the button: an offer not yet written.
inline bool rowOffered(const CameraRow& row) { return row.state == CameraRow::State::Offered; }
inline bool rowWriting(const CameraRow& row) {
  return row.state == CameraRow::State::Starting || row.state == CameraRow::State::Writing;
}

// The text above the rows: what can be done, what is going on, or how it ended.
QString cameraListHeading(const std::vector<CameraRow>& rows);
// The confirmation of the button, naming how many cameras will be written.
QString cameraListConfirmation(std::size_t count);
QString cameraListConfirmationWarning();
// Why the window stays open while cameras of the list are being written, naming the stage of
// the first of them.
QString cameraListCloseRefused(const std::vector<CameraRow>& rows);

}  // namespace camfw
