// The rows of the window's list of cameras and the texts around them, in English and as a
// German spot check: which camera a row names, its versions, and how it stands.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QStringList>
#include <cctype>

#include "update/CameraListText.h"
#include "update/Toolkit.h"

namespace camfw {
namespace {

using State = CameraRow::State;

// Baseline row that the cases vary: both versions are known and the camera is behind the
// catalogue. The hexadecimal numbers show as six digits, so 0x100 reads "000100" and 0x120 reads
// "000120". Stage, percent, verdict, failed stage and the missing-record flag keep the defaults of
// CameraRow; a case whose text depends on one of them sets it itself.
CameraRow row(State state, std::string serial = "CAM-A") {
  CameraRow r;
  r.state = state;
  r.product = QStringLiteral("Example Camera");
  r.serial = std::move(serial);
  r.port = "1-2";
  r.cameraVersion = 0x100;
  r.catalogueVersion = 0x120;
  return r;
}

// Takes the row by value, lets the change edit that copy and returns it, so that a table entry can
// be written as one expression. The change must take its argument by reference, or its edits are
// lost.
template <typename Change>
CameraRow with(CameraRow r, Change change) {
  change(r);
  return r;
}

// One row and the three texts expected for it, in UTF-8. An empty `versions` means that the part
// is left out. `name` also becomes the test's name, so two names must not differ in punctuation or
// spaces alone.
struct RowCase {
  const char* name;
  CameraRow row;
  const char* title;
  const char* versions;
  const char* state;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// RowCase. Without it a failing case would be printed as the raw bytes of the struct.
void PrintTo(const RowCase& c, std::ostream* os) { *os << c.name; }

const RowCase kRows[] = {
    {"being read: nothing known but where it is",
     with(row(State::Judging),
          [](CameraRow& r) {
            // With no product the title falls back to "Camera", and with neither version known the
            // versions text is empty.
            r.product.clear();
            r.cameraVersion.reset();
            r.catalogueVersion.reset();
          }),
     "Camera, serial CAM-A", "", "Reading the camera…"},
    {"an update offered", row(State::Offered), "Example Camera, serial CAM-A", "Firmware 000100, catalogue 000120",
     "Update offered"},
    {"no serial: the row names the port", row(State::Offered, ""), "Example Camera, port 1-2",
     "Firmware 000100, catalogue 000120", "Update offered"},
    {"a repair offered", with(row(State::Offered), [](CameraRow& r) { r.verdict = VerdictKind::Repair; }),
     "Example Camera, serial CAM-A", "Firmware 000100, catalogue 000120",
     "Its last update did not finish: writing it again is offered"},
    {"no firmware on the camera",
     with(row(State::Offered),
          [](CameraRow& r) {
            // The verdict decides how a missing camera version reads: here it is stated as "No
            // working firmware", while the failed and removed rows below leave it out and begin
            // with the catalogue.
            r.verdict = VerdictKind::NoFirmware;
            r.cameraVersion.reset();
          }),
     "Example Camera, serial CAM-A", "No working firmware, catalogue 000120", "Installing the firmware is offered"},
    {"differs from the catalogue image",
     with(row(State::Offered),
          [](CameraRow& r) {
            // Both versions are 0x120, so the numbers alone give no reason to write; the verdict
            // has to choose the wording of the state.
            r.verdict = VerdictKind::Differs;
            r.cameraVersion = 0x120;
          }),
     "Example Camera, serial CAM-A", "Firmware 000120, catalogue 000120",
     "Differs from the catalogue image: writing it again is offered"},
    {"up to date", with(row(State::UpToDate), [](CameraRow& r) { r.cameraVersion = 0x120; }),
     "Example Camera, serial CAM-A", "Firmware 000120, catalogue 000120", "Up to date"},
    {"no image for its chip", with(row(State::NoImage), [](CameraRow& r) { r.catalogueVersion.reset(); }),
     "Example Camera, serial CAM-A", "Firmware 000100, none in the catalogue",
     "No firmware for its chip in the catalogue"},
    {"could not be read",
     with(row(State::Unreadable, ""),
          [](CameraRow& r) {
            // The same gaps as in the row being read, but with an empty serial, so the title has
            // to combine the fallback product with the port.
            r.product.clear();
            r.cameraVersion.reset();
            r.catalogueVersion.reset();
          }),
     "Camera, port 1-2", "", "Could not be read: please reconnect it"},
    {"confirmed, its run not begun", row(State::Starting), "Example Camera, serial CAM-A",
     "Firmware 000100, catalogue 000120", "Waiting to start…"},
    {"erasing",
     with(row(State::Writing),
          [](CameraRow& r) {
            r.stage = UpdateStage::Erase;
            // The percentage is cut, not rounded: 3.7 shows as 3%, where rounding would give 4%.
            r.percent = 3.7;
          }),
     "Example Camera, serial CAM-A", "Firmware 000100, catalogue 000120", "Erasing… 3%"},
    {"writing",
     with(row(State::Writing),
          [](CameraRow& r) {
            r.stage = UpdateStage::Program;
            r.percent = 42.5;
          }),
     "Example Camera, serial CAM-A", "Firmware 000100, catalogue 000120", "Writing… 42%"},
    {"verifying stays short of full until its outcome",
     with(row(State::Writing),
          [](CameraRow& r) {
            r.stage = UpdateStage::Verify;
            // A full 100 during verification is held at 99%, because success is not known until
            // the state itself becomes Verified.
            r.percent = 100;
          }),
     "Example Camera, serial CAM-A", "Firmware 000100, catalogue 000120", "Verifying… 99%"},
    {"verified", with(row(State::Verified), [](CameraRow& r) { r.cameraVersion = 0x120; }),
     "Example Camera, serial CAM-A", "Firmware 000120, catalogue 000120", "Verified: firmware 000120 installed"},
    {"failed while writing: its version is not known",
     with(row(State::Failed),
          [](CameraRow& r) {
            // A failed row takes its wording from `failedStage`, not from `stage`. With the
            // camera's version gone, the versions text starts at the catalogue and takes a capital
            // letter.
            r.failedStage = UpdateStage::Program;
            r.cameraVersion.reset();
          }),
     "Example Camera, serial CAM-A", "Catalogue 000120", "The update failed while writing the firmware"},
    {"removed while it was being written, by its serial",
     with(row(State::Replug), [](CameraRow& r) { r.cameraVersion.reset(); }), "Example Camera, serial CAM-A",
     "Catalogue 000120", "Removed while it was being written: plug in the camera with serial CAM-A again"},
    {"removed while it was being written, by its port",
     with(row(State::Replug, ""), [](CameraRow& r) { r.cameraVersion.reset(); }), "Example Camera, port 1-2",
     "Catalogue 000120", "Removed while it was being written: plug it in again at port 1-2"},
    {"a product and serial from the camera lose their control characters and keep placeholders",
     with(row(State::Offered, "A\x1b[2J%2"), [](CameraRow& r) { r.product = QStringLiteral("Cam\n\u202e%1"); }),
     "Cam%1, serial A[2J%2", "Firmware 000100, catalogue 000120", "Update offered"},
    {"written without its repair record: the row warns as long as the run is open",
     with(row(State::Writing),
          [](CameraRow& r) {
            r.stage = UpdateStage::Program;
            r.percent = 42.5;
            // The warning is added to the state after a line break and does not replace the
            // progress, so both parts are expected.
            r.notRecorded = true;
          }),
     "Example Camera, serial CAM-A", "Firmware 000100, catalogue 000120",
     "Writing… 42%\nThis update could not be recorded on this computer: if it is cut short, the camera will not be "
     "recognised here for a repair."},
    {"removed without its repair record",
     with(row(State::Replug),
          [](CameraRow& r) {
            r.cameraVersion.reset();
            // The run is still unfinished when the camera is pulled out, so the warning follows
            // the request to plug it in again.
            r.notRecorded = true;
          }),
     "Example Camera, serial CAM-A", "Catalogue 000120",
     "Removed while it was being written: plug in the camera with serial CAM-A again\nThis update could not be "
     "recorded on this computer: if it is cut short, the camera will not be recognised here for a repair."},
    {"verified: the missing record no longer matters",
     with(row(State::Verified),
          [](CameraRow& r) {
            r.cameraVersion = 0x120;
            // The flag is still set here, but the outcome is final and the expected state has no
            // second line.
            r.notRecorded = true;
          }),
     "Example Camera, serial CAM-A", "Firmware 000120, catalogue 000120", "Verified: firmware 000120 installed"},
};

class CameraRowTextTest : public ::testing::TestWithParam<RowCase> {
 protected:
  // The language is set through a free function and outlasts a test, and another test in this file
  // switches to German, so it is set again before each case.
  void SetUp() override { ui::setStringsLanguage(QStringLiteral("en")); }
};

TEST_P(CameraRowTextTest, SaysWhichCameraItsVersionsAndHowItStands) {
  const RowCase& c = GetParam();
  const CameraRowText text = cameraRowText(c.row);
  // One row has a product with "%1" and a serial with "%2" in it. Filling the title with one
  // `arg()` after another would put the serial into the product's "%1", so this comparison also
  // guards how the parts are inserted. Of the escape sequence in that serial only the escape
  // character goes; "[2J" stays.
  EXPECT_EQ(text.title.toStdString(), c.title);
  EXPECT_EQ(text.versions.toStdString(), c.versions);
  EXPECT_EQ(text.state.toStdString(), c.state);
  // The printed line holds the three, without an empty part, on one line.
  QStringList parts{text.title};
  // An empty part must not leave a separator behind: the row being read gives "Camera, serial
  // CAM-A | Reading the camera…".
  if (!text.versions.isEmpty()) parts << text.versions;
  // The state has a line break when the warning is attached. It is replaced in a copy, since
  // `text.state` itself keeps its two lines.
  parts << QString(text.state).replace(QLatin1Char('\n'), QLatin1Char(' '));
  EXPECT_EQ(text.line(), parts.join(QStringLiteral(" | ")));
}

INSTANTIATE_TEST_SUITE_P(Rows, CameraRowTextTest, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<RowCase>& param) {
                           std::string name;
                           // GoogleTest accepts letters, digits and underscores in a parameter
                           // name, so every other byte becomes an underscore: "writing outweighs"
                           // would give "writing_outweighs". The cast is needed because
                           // `std::isalnum` is undefined for negative values other than EOF.
                           for (const char* p = param.param.name; *p; ++p)
                             name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return name;
                         });

// The states of the attached cameras, in list order, and the one heading expected for the whole
// list.
struct HeadingCase {
  const char* name;
  std::vector<State> states;
  const char* heading;
};

// Mixed lists settle which state wins. A running update outweighs an offer and a removed camera;
// an offer or a reading in progress outweighs an up-to-date camera; a failure or a removed camera
// outweighs a verified one. Starting counts as running, so Writing, Starting and Offered together
// give "Updating 2 cameras".
const HeadingCase kHeadings[] = {
    {"two offered", {State::Offered, State::Offered}, "2 cameras can be updated. Press the button to update them all."},
    {"one offered beside one up to date",
     {State::UpToDate, State::Offered},
     "One camera can be updated. Press the button to update it."},
    {"writing outweighs a new offer",
     {State::Writing, State::Starting, State::Offered},
     "Updating 2 cameras. Please do not unplug them or close this window…"},
    {"one writing beside one pulled out",
     {State::Writing, State::Replug},
     "Updating one camera. Please do not unplug it or close this window…"},
    {"a failure beside a verified camera",
     {State::Verified, State::Failed},
     "An update failed. Press the button to check the camera again."},
    {"one waits to be plugged in again",
     {State::Verified, State::Replug},
     "A camera was removed while it was being written. Plug it back in: it will be offered the repair."},
    {"still reading", {State::UpToDate, State::Judging}, "Reading the cameras…"},
    {"every run verified",
     {State::Verified, State::Verified, State::UpToDate},
     "The updates have been installed and verified. Please reconnect the cameras."},
    {"nothing to do", {State::UpToDate, State::NoImage}, "No attached camera needs an update."},
    {"no catalogue to offer anything from",
     {State::CatalogueUnavailable, State::CatalogueUnavailable},
     "The firmware catalogue could not be opened, so no firmware can be offered. Please reinstall the application."},
};

TEST(CameraListTextTest, TheHeadingSaysWhatCanBeDoneOrWhatIsGoingOn) {
  ui::setStringsLanguage(QStringLiteral("en"));
  for (const HeadingCase& c : kHeadings) {
    SCOPED_TRACE(c.name);
    std::vector<CameraRow> rows;
    // Rows differ in state alone. Even an UpToDate row has 0x100 on the camera against 0x120 in
    // the catalogue, so a heading that compared versions instead of states would count too many
    // offers.
    for (State s : c.states) rows.push_back(row(s));
    EXPECT_EQ(cameraListHeading(rows).toStdString(), c.heading);
  }
}

TEST(CameraListTextTest, TheConfirmationCountsTheCamerasAndTheRefusalNamesAStage) {
  ui::setStringsLanguage(QStringLiteral("en"));
  // One camera is spelled out as a word, while larger counts are put in as digits.
  EXPECT_EQ(cameraListConfirmation(1), QStringLiteral("Update the firmware of one camera now?"));
  EXPECT_EQ(cameraListConfirmation(3), QStringLiteral("Update the firmware of 3 cameras now?"));
  CameraRow erasing = row(State::Writing);
  erasing.stage = UpdateStage::Erase;
  // The erasing camera stands second on purpose: the refusal has to look past the waiting one to
  // name the stage that is under way.
  EXPECT_EQ(cameraListCloseRefused({row(State::Starting), erasing}),
            QStringLiteral("The update is erasing the flash right now. Closing the window would leave the camera "
                           "unusable: please wait until the update has finished."));
  // With no camera being written yet there is no stage to name, so the general text is expected.
  // It is looked up by its key, which keeps this check independent of its wording.
  EXPECT_EQ(cameraListCloseRefused({row(State::Starting)}),
            ui::localizedStringForKey(QStringLiteral("Status_Msg_Close_While_Updating")));

  // The user's language, the camera's own names as they are.
  ui::setStringsLanguage(QStringLiteral("de"));
  // The version is cleared as in the table's removed rows. The product name must come through
  // untranslated while the words around it turn German.
  CameraRow pulled = row(State::Replug);
  pulled.cameraVersion.reset();
  const CameraRowText text = cameraRowText(pulled);
  EXPECT_EQ(text.title, QStringLiteral("Example Camera, Seriennummer CAM-A"));
  EXPECT_EQ(
      text.state,
      QStringLiteral("Während des Schreibens entfernt: Schließen Sie die Kamera mit der Seriennummer CAM-A wieder an"));
  EXPECT_EQ(cameraListConfirmation(2), QStringLiteral("Die Firmware von 2 Kameras jetzt aktualisieren?"));
  // Puts English back for whatever runs next in this process. The checks above are EXPECTs, which
  // do not end the test, so this line is reached even when one of them fails.
  ui::setStringsLanguage(QStringLiteral("en"));
}

}  // namespace
}  // namespace camfw
