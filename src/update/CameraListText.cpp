/*
 * Turns the state of each attached camera into the localized words of the list, without changing
 * any row. Each row becomes a title, a versions text and a state text, which can also be joined
 * into one line. The heading, the confirmation and the refusal to close are worked out from the
 * rows or their count alone. Nothing is kept between calls, so the texts follow whatever rows the
 * caller passes in.
 */
#include "update/CameraListText.h"

#include <QStringList>
#include <algorithm>

#include "io/ShownText.h"
#include "update/Presenter.h"
#include "update/Toolkit.h"

namespace camfw {
namespace {

QString L(const char* key) { return ui::localizedStringForKey(QString::fromLatin1(key), QString()); }

// Pads to six uppercase hex digits, so 0x120 gives "000120"; a value above 0xFFFFFF comes out
// longer, not cut.
QString hex06(std::uint32_t v) { return QString::asprintf("%06X", v); }

QString shown(const std::string& text) { return QString::fromStdString(io::shownText(text)); }

// The name of a row's camera for texts that call it by its serial, else its port.
QString whereText(const CameraRow& row) { return shown(row.serial.empty() ? row.port : row.serial); }

// The emptiness test comes after the cleaning, so a product name of which nothing is left also
// gets the generic camera name.
QString titleText(const CameraRow& row) {
  QString product = io::shownText(row.product);
  if (product.isEmpty()) product = L("List_Row_Camera");
  // One pass over the placeholders: a product or serial holding "%2" stays as it is.
  return L(row.serial.empty() ? "List_Row_Title_Port" : "List_Row_Title_Serial").arg(product, whereText(row));
}

// The order of the cases matters. An offer for a camera without firmware shows just the catalogue
// version, even if cameraVersion is set; the later cases then use whichever versions are known,
// and with neither the text is empty and line() leaves it out.
QString versionsText(const CameraRow& row) {
  if (row.state == CameraRow::State::Offered && row.verdict == VerdictKind::NoFirmware && row.catalogueVersion) {
    return L("List_Versions_No_Firmware").arg(hex06(*row.catalogueVersion));
  }
  if (row.cameraVersion && row.catalogueVersion) {
    return L("List_Versions").arg(hex06(*row.cameraVersion), hex06(*row.catalogueVersion));
  }
  if (row.cameraVersion) return L("List_Versions_No_Image").arg(hex06(*row.cameraVersion));
  if (row.catalogueVersion) return L("List_Versions_Catalogue").arg(hex06(*row.catalogueVersion));
  return QString();
}

// Flash and EEPROM stages share their wording. None, a run with no stage yet, reads the same as
// the Starting state.
QString stageLabel(UpdateStage stage) {
  switch (stage) {
    case UpdateStage::Erase:
      return L("Status_Msg_Stage_Erasing");
    case UpdateStage::Program:
    case UpdateStage::EepromWrite:
      return L("Status_Msg_Stage_Writing");
    case UpdateStage::Verify:
    case UpdateStage::EepromVerify:
      return L("Status_Msg_Stage_Verifying");
    case UpdateStage::None:
      break;
  }
  return L("List_State_Starting");
}

QString offeredText(VerdictKind verdict) {
  switch (verdict) {
    case VerdictKind::Repair:
      return L("List_State_Repair");
    case VerdictKind::NoFirmware:
      return L("List_State_No_Firmware");
    case VerdictKind::Differs:
      return L("List_State_Differs");
    default:
      return L("List_State_Offered");
  }
}

QString stateText(const CameraRow& row) {
  using State = CameraRow::State;
  switch (row.state) {
    case State::Judging:
      return L("List_State_Judging");
    case State::Offered:
      return offeredText(row.verdict);
    case State::UpToDate:
      return L("List_State_Up_To_Date");
    case State::NoImage:
      return L("List_State_No_Image");
    case State::Unreadable:
      return L("List_State_Unreadable");
    case State::CatalogueUnavailable:
      return L("List_State_Catalogue_Unavailable");
    case State::Starting:
      return L("List_State_Starting");
    // Clamping comes before the cast, which drops the fraction: 42.9 shows 42%, 99.7 and 100.0
    // both show 99%.
    case State::Writing: {
      // Short of full until the camera has been read back: a full bar says it was checked.
      const int percent = static_cast<int>(std::clamp(row.percent, 0.0, 99.0));
      // The percentage as the ring writes it, "42%".
      return L("List_State_Progress").arg(stageLabel(row.stage), QString::number(percent) + QLatin1Char('%'));
    }
    case State::Verified:
      return row.cameraVersion ? L("List_State_Verified").arg(hex06(*row.cameraVersion))
                               : L("List_State_Verified_Plain");
    // A failed stage for which the presenter has no words gets the plain text, not a sentence with
    // a gap in it.
    case State::Failed: {
      const QString doing = Presenter::stageDoing(row.failedStage);
      return doing.isEmpty() ? L("List_State_Failed_Plain") : L("List_State_Failed").arg(doing);
    }
    // The key is chosen by the same test whereText uses, so the sentence says serial or port to
    // match the value put in.
    case State::Replug:
      return L(row.serial.empty() ? "List_State_Replug_Port" : "List_State_Replug_Serial").arg(whereText(row));
  }
  return QString();
}

std::size_t countRows(const std::vector<CameraRow>& rows, bool (*which)(const CameraRow&)) {
  return static_cast<std::size_t>(std::count_if(rows.begin(), rows.end(), which));
}

bool hasState(const std::vector<CameraRow>& rows, CameraRow::State state) {
  return std::any_of(rows.begin(), rows.end(), [state](const CameraRow& r) { return r.state == state; });
}

}  // namespace

QString CameraRowText::line() const {
  QStringList parts{title};
  if (!versions.isEmpty()) parts << versions;
  if (!state.isEmpty()) parts << state;
  QString joined = parts.join(QStringLiteral(" | "));
  joined.replace(QLatin1Char('\n'), QLatin1Char(' '));  // one line, also with the not-recorded warning
  return joined;
}

// The state may hold two lines, the second being the warning; line() relies on that newline to
// flatten it to a space.
CameraRowText cameraRowText(const CameraRow& row) {
  using State = CameraRow::State;
  QString state = stateText(row);
  // As the single view does for its camera: once a run could not be recorded, its row says that
  // a cut-short update will not be recognised here for a repair, until the turn has ended well.
  const bool runOpen = row.state == State::Starting || row.state == State::Writing || row.state == State::Failed ||
                       row.state == State::Replug;
  if (row.notRecorded && runOpen) state += QLatin1Char('\n') + L("Status_Msg_Repair_Not_Recorded");
  return {titleText(row), versionsText(row), state};
}

// The tests run in order of priority and the first match wins: with two rows writing and three
// offered, the heading speaks of the two. Starting rows count as writing. Rows that are up to
// date, without an image or unreadable have no test of their own, so they, like an empty list, end
// at the last text.
QString cameraListHeading(const std::vector<CameraRow>& rows) {
  using State = CameraRow::State;
  if (const std::size_t writing = countRows(rows, rowWriting)) {
    return writing == 1 ? L("List_Heading_Writing_One") : L("List_Heading_Writing_Many").arg(writing);
  }
  if (const std::size_t offered = countRows(rows, rowOffered)) {
    return offered == 1 ? L("List_Heading_Offered_One") : L("List_Heading_Offered_Many").arg(offered);
  }
  if (hasState(rows, State::Failed)) return L("List_Heading_Failed");
  if (hasState(rows, State::Replug)) return L("List_Heading_Replug");
  if (hasState(rows, State::Judging)) return L("List_Heading_Judging");
  // Nothing can be offered to any camera: the window says why, as it does for one camera.
  if (hasState(rows, State::CatalogueUnavailable)) return L("Status_Msg_Catalogue_Unavailable");
  if (hasState(rows, State::Verified)) return L("List_Heading_Verified");
  return L("List_Heading_Nothing_Offered");
}

// Zero takes the plural text as well.
QString cameraListConfirmation(std::size_t count) {
  return count == 1 ? L("List_Confirm_One") : L("List_Confirm_Many").arg(count);
}

QString cameraListConfirmationWarning() { return L("List_Confirm_Warning"); }

// Starting rows and stages without wording are passed over, so a later row may supply the stage;
// if none does, the general refusal is returned, never an empty text.
QString cameraListCloseRefused(const std::vector<CameraRow>& rows) {
  for (const CameraRow& row : rows) {
    if (row.state != CameraRow::State::Writing) continue;
    const QString doing = Presenter::stageDoing(row.stage);
    if (!doing.isEmpty()) return L("Status_Msg_Close_While_Stage").arg(doing);
  }
  return L("Status_Msg_Close_While_Updating");
}

}  // namespace camfw
