// Start-up state, the three window layouts, the order of posted status and progress steps, the
// strings table and the trimming of product names.
#include <gtest/gtest.h>

#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <map>
#include <set>
#include <thread>

#include "discovery/CameraText.h"
#include "discovery/DiscoveryTestSupport.h"
#include "usb/UsbHost.h"

namespace camfw {
namespace {

using test::drainMainQueue;

// Drives the updater's delegate without real windows and checks what the user would see, then
// checks the texts behind it. The fixture gives a headless app a temporary folder and English
// texts; a test calls the delegate, drains the main queue and reads the controls. Status, progress
// and reset steps are only posted by the calls, so nothing of them shows before that drain. The
// strings tests compare the key list here, the Linguist files in the source tree and the program's
// own lookup. The language they set is shared by the whole process, so the next test would inherit
// it.
class PresentationTest : public ::testing::Test {
 protected:
  // English is fixed because the tests compare with English literals such as "Update Firmware",
  // which a machine with another language would not show. Both folders point into the temporary
  // directory, so the resources hold no catalogue and the state files of the user running the
  // tests are not involved.
  void SetUp() override {
    test::ensureQtApp();
    ui::setStringsLanguage(QStringLiteral("en"));
    usb::setHost(nullptr);  // no USB devices at all
    app.delegate->launchOptions.catalogue.resourceDir = resources.path().toStdString();
    app.delegate->launchOptions.stateFolder = resources.path().toStdString() + "/state";
  }
  // This runs before the fixture's members are destroyed, so steps still queued find the app and
  // its controls alive, and none is left over for the next test.
  void TearDown() override { drainMainQueue(); }

  // Declared before app, so it is destroyed after it: the folder still exists for as long as the
  // delegate that was given its path.
  QTemporaryDir resources;
  test::HeadlessApp app;
};

TEST_F(PresentationTest, StartUpLaysOutTheCompactWaitingWindow) {
  test::RecordingDelegate& d = *app.delegate;
  d.applicationDidFinishLaunching();

  EXPECT_EQ(app.window.frame(), (ui::Rect{100, 340, 440, 160})) << "compact, top edge kept (y grows upward)";
  EXPECT_TRUE(app.button.isHidden());
  EXPECT_FALSE(app.button.isEnabled());
  EXPECT_EQ(app.button.bezelStyle(), ui::kBezelStyleTexturedSquare);
  EXPECT_EQ(app.button.title(), QStringLiteral("Update Firmware"));
  EXPECT_EQ(app.window.title(), QStringLiteral("Camera Firmware Updater"));
  EXPECT_EQ(d.binIndex, -1);
  EXPECT_EQ(d.binVersion, 0u);
  EXPECT_FALSE(d.deviceEstablished);
  EXPECT_FALSE(d.forceUpdate);
  EXPECT_TRUE(d.runLoopSource);
  ASSERT_TRUE(d.myHardware);

  // The waiting text goes through the main queue: it shows once the event loop runs.
  EXPECT_EQ(app.text.stringValue(), QString());
  drainMainQueue();
  EXPECT_EQ(app.text.stringValue(), QStringLiteral("Please connect your camera."));

  d.applicationWillTerminate();
  EXPECT_FALSE(d.runLoopSource);
  d.applicationWillTerminate();  // a second time does nothing
}

// One row of the layout table: the two flags go in, the other fields are what must come out. The
// frames count y upward, so a negative y reaches below the window's bottom edge.
struct LayoutCase {
  bool large;
  bool needButton;
  double windowHeight;
  ui::Rect text;
  ui::Rect button;
};

// The bottom edge follows from the height: 500 - 160 = 340 for the compact window, 500 - 300 = 200
// for the large one. The button flag matters only in the compact window, where the text sits at y
// 10 with a button and at -10 without; the two large rows expect the same frames.
TEST_F(PresentationTest, EachLayoutSetsWindowSizeAndControlOrigins) {
  const LayoutCase cases[] = {
      {false, false, 160, {20, -10, 400, 110}, {120, 10, 200, 32}},
      {false, true, 160, {20, 10, 400, 110}, {120, 10, 200, 32}},
      {true, false, 300, {20, -30, 400, 110}, {120, 30, 200, 32}},
      {true, true, 300, {20, -30, 400, 110}, {120, 30, 200, 32}},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "large=" << c.large << " needButton=" << c.needButton);
    // Start from another layout each time, so every field has to change.
    app.delegate->resize_app_window(!c.large, !c.needButton);
    app.delegate->resize_app_window(c.large, c.needButton);
    // The top edge (200 + 300) stays: the window grows and shrinks at its bottom.
    EXPECT_EQ(app.window.frame(), (ui::Rect{100, 500 - c.windowHeight, 440, c.windowHeight}));
    EXPECT_EQ(app.text.frame(), c.text);
    EXPECT_EQ(app.button.frame(), c.button);
  }
}

TEST_F(PresentationTest, PostedStepsRunInPostingOrderFromAnotherThread) {
  std::thread queue([&] {
    app.delegate->update_progress_bar(10.0f, QStringLiteral("ten"));
    app.delegate->update_status_text(QStringLiteral("between"));
    app.delegate->update_progress_bar(20.0f, QStringLiteral("twenty"));
  });
  // The lambda holds the fixture by reference and uses the app, so the thread has to be joined
  // before the test reads the controls. Joining also makes the next check meaningful: all three
  // steps have been posted by then, and the text is still empty.
  queue.join();
  EXPECT_EQ(app.text.stringValue(), QString()) << "posting never runs the step itself";
  drainMainQueue();
  // The last posted step wins: 10 and then 20 leave 20, and "twenty" replaces "between". Run in
  // the reverse order, the steps would leave 10 and "ten".
  EXPECT_FLOAT_EQ(app.progress.progress(), 20.0f);
  EXPECT_EQ(app.text.stringValue(), QStringLiteral("twenty"));
  // Two progress steps were posted and two redraws were asked for, so neither step was merged into
  // the other, and the status step asked for none.
  EXPECT_EQ(app.progress.redrawRequests(), 2);
}

TEST_F(PresentationTest, ResetStepRestoresTheWaitingLayoutLater) {
  app.delegate->resize_app_window(true, true);
  // The button is shown and enabled first, so finding it hidden and disabled at the end can only
  // be the work of the reset step.
  app.button.setHidden(false);
  app.button.setEnabled(true);
  app.delegate->postResetStep();
  EXPECT_EQ(app.window.frame().height, 300);
  drainMainQueue();
  EXPECT_EQ(app.window.frame(), (ui::Rect{100, 340, 440, 160}));
  EXPECT_EQ(app.text.frame().y, -10);
  EXPECT_TRUE(app.button.isHidden());
  EXPECT_FALSE(app.button.isEnabled());
}

TEST_F(PresentationTest, StepsOfADelegateThatIsGoneDoNothing) {
  auto other = std::make_unique<test::HeadlessApp>();
  other->delegate->update_progress_bar(50.0f, QStringLiteral("late"));
  other->delegate->postResetStep();
  // Only the delegate goes. The text control belongs to the rest of the app and can still be read
  // below, where an empty text shows that the "late" step did not run.
  other->delegate.reset();
  drainMainQueue();  // under the address sanitizer, a step touching the freed delegate fails
  EXPECT_EQ(other->text.stringValue(), QString());
}

// --- strings table ---------------------------------------------------------------------------

struct KeyCase {
  const char* key;
  int arguments;  // placeholders %1..%n that the text must take
};

// Each key stands here once. The test below compares the number of rows with the number of
// messages in a file, so a row listed twice upsets the count as much as a missing one. A new text
// needs a row here and a finished message in each of the three languages.
constexpr KeyCase kKeys[] = {
    {"Status_Msg_Please_Connect_Your_Cam", 0},
    {"Button_Update", 0},
    {"Application_Title", 0},
    {"Button_OK", 0},
    {"Button_Cancel", 0},
    {"Status_Msg_Proceed_To_Update", 0},
    {"Status_Msg_Proceed_To_Update_Warning", 0},
    {"Status_Msg_Update_In_Progress", 0},
    {"Status_Msg_Update_Completed", 1},
    {"Status_Msg_Ready_To_Update", 1},
    {"Status_Msg_New_Firmware_Available", 2},
    {"Status_Msg_Already_Up_To_Date", 3},
    {"Status_Msg_Update_Failed", 1},
    {"Update_Stage_Erase", 0},
    {"Update_Stage_Program", 0},
    {"Update_Stage_Verify", 0},
    {"Update_Stage_EEPROM_Write", 0},
    {"Update_Stage_EEPROM_Verify", 0},
    {"Status_Msg_Close_While_Updating", 0},
    {"Status_Msg_Repair_Needed", 1},
    {"Status_Msg_No_Firmware_On_Camera", 1},
    {"Status_Msg_Differs_From_Catalogue", 1},
    {"Status_Msg_Camera_Unreadable", 0},
    {"Status_Msg_Catalogue_Unavailable", 0},
    {"Status_Msg_Catalogue_Refused", 1},
    {"Status_Msg_Stage_Erasing", 0},
    {"Status_Msg_Stage_Writing", 0},
    {"Status_Msg_Stage_Verifying", 0},
    {"Button_Try_Again", 0},
    {"Alert_Camera_Removed_Button", 0},
    {"Alert_Camera_Removed_Message", 0},
    {"Alert_Camera_Removed_Informative", 0},
    {"Status_Msg_Update_Failed_Try_Again", 1},
    {"Status_Msg_Repair_Not_Recorded", 0},
    {"Status_Msg_No_Image_For_Chip", 2},
    {"Status_Msg_Close_While_Stage", 1},
    {"Accessible_Status_Text", 0},
    {"Accessible_Progress_Ring", 0},
    {"Alert_Title_Question", 0},
    {"Alert_Title_Critical", 0},
    {"Alert_Title_Warning", 0},
    {"Alert_Title_Informational", 0},
    // The command line's own texts.
    {"Cli_Msg_Proceed_To_Update_Warning", 0},
    {"Cli_Msg_Repair_Needed", 1},
    {"Cli_Msg_No_Firmware_On_Camera", 1},
    {"Cli_Msg_Already_Up_To_Date", 2},
    {"Cli_Msg_Update_Failed", 1},
    {"Cli_Msg_Camera_Removed", 0},
    {"Cli_Line_Camera", 4},
    {"Cli_Word_No_Firmware", 0},
    {"Cli_Line_Catalogue_Image", 2},
    {"Cli_Line_Image_File", 2},
    {"Cli_Msg_Nothing_To_Do", 0},
    {"Cli_Msg_Update_Completed_In", 1},
    {"Cli_Msg_Update_Cancelled", 0},
    {"Cli_Msg_Interrupt_Warning", 0},
    {"Cli_Err_Catalogue_Unopened", 1},
    {"Cli_Err_No_Camera", 0},
    {"Cli_Err_No_Camera_Silent", 0},
    {"Cli_Err_Unreadable", 2},
    {"Cli_Msg_No_Repair_Recorded", 0},
    {"Cli_Msg_Reinstalling", 1},
    {"Cli_Err_No_Image_For_Chip_Id", 1},
    {"Cli_Err_No_Image_For_Chip", 1},
    {"Cli_Err_Refused_Ids", 3},
    {"Cli_Err_Refused_Unknown_Chip", 1},
    {"Cli_Err_Refused_No_Header", 1},
    {"Cli_Err_Refused_Chip_Type", 3},
    {"Cli_Msg_Installing", 4},
    {"Cli_Err_No_Image_Named", 2},
    {"Cli_Word_No_Images", 0},
    {"Cli_Line_Eeprom_Camera", 4},
    {"Cli_Line_Catalogue_Image_Size", 3},
    {"Cli_Err_No_Terminal_To_Confirm", 0},
    {"Cli_Err_Interrupted", 1},
    {"Cli_Err_Failed_Again", 2},
    {"Cli_Err_Failed_Removed_Again", 2},
    {"Cli_Progress_Seconds_Left", 1},
    {"Cli_Progress_Minutes_Left", 2},
    {"Cli_Prompt_Confirm", 1},
    {"Cli_Answers_Yes", 0},
    {"Cli_Err_Usb_Unwatchable", 0},
    {"Cli_Err_No_Camera_Matches", 1},
    {"Cli_Word_No_Firmware_Long", 0},
    {"Cli_Prompt_Update_All_One", 0},
    {"Cli_Prompt_Update_All_Many", 1},
    {"Cli_Msg_Update_All_Cancelled", 0},
    {"Cli_Err_Update_All_Attention", 4},
    {"Cli_Msg_Update_All_Completed_One", 0},
    {"Cli_Msg_Update_All_Completed_Many", 1},
    {"Cli_Msg_Update_All_Interrupt_Warning", 0},
    {"Cli_Err_Update_All_Interrupted", 0},
    {"Cli_Msg_Station_Ready", 0},
    {"Cli_Line_Station_Plugged_In", 1},
    {"Cli_Line_Station_Plugged_In_Firmware", 2},
    {"Cli_Line_Station_Plugged_In_Writing", 4},
    {"Cli_Err_Station_Log", 2},
    {"Cli_Msg_Station_Stopping_One", 0},
    {"Cli_Msg_Station_Stopping_Many", 1},
    {"Cli_Msg_Station_Stopping_One_Interrupted", 0},
    {"Cli_Msg_Station_Stopping_Many_Interrupted", 1},
    {"Cli_Err_Station_Interrupted_One", 0},
    {"Cli_Err_Station_Interrupted_Many", 1},
    {"Cli_Msg_Station_Stopped_One", 2},
    {"Cli_Msg_Station_Stopped_Many", 3},
    {"Cli_Label_Camera", 4},
    {"Cli_Label_Camera_Serial", 5},
    {"Cli_State_Judging", 0},
    {"Cli_State_Starting", 0},
    {"Cli_Line_Looking_At_Camera", 1},
    {"Cli_List_No_Camera", 0},
    {"Cli_List_No_Camera_One_Device", 0},
    {"Cli_List_No_Camera_Devices", 1},
    {"Cli_List_No_Match_One", 1},
    {"Cli_List_No_Match_Many", 2},
    {"Cli_List_Header_Port", 0},
    {"Cli_List_Header_Family", 0},
    {"Cli_List_Header_Chip", 0},
    {"Cli_List_Header_Firmware", 0},
    {"Cli_List_Header_Serial", 0},
    {"Cli_List_Header_Product", 0},
    {"Cli_Word_Unreadable", 0},
    {"Cli_Word_Yes", 0},
    {"Cli_Word_No", 0},
    {"Cli_Catalogue_Resources", 1},
    {"Cli_Catalogue_Source", 1},
    {"Cli_Catalogue_Force_Update", 1},
    {"Cli_Catalogue_Trust_One", 2},
    {"Cli_Catalogue_Trust_Many", 3},
    {"Cli_Catalogue_Signature", 1},
    {"Cli_Catalogue_Comment", 1},
    {"Cli_Catalogue_Images", 1},
    {"Cli_Catalogue_Image_Sflash", 4},
    {"Cli_Catalogue_Image_Eeprom", 2},
    {"Cli_Catalogue_Image_No_Header", 1},
    {"Cli_Fleet_Completed", 2},
    {"Cli_Fleet_Failed", 0},
    {"Cli_Fleet_Failed_Removed", 1},
    {"Cli_Fleet_Up_To_Date", 1},
    {"Cli_Fleet_No_Image", 0},
    {"Cli_Fleet_Unreadable", 0},
    {"Cli_Fleet_Catalogue_Unavailable", 0},
    {"Cli_Fleet_Not_A_Camera", 0},
    {"Cli_Line_Camera_State", 2},
    {"Cli_Fragment_Repair_Command", 2},
    {"Cli_Word_List_Then", 0},
    {"Cli_Failure_Stage", 2},
    {"Cli_Failure_Stage_Context", 3},
    {"Cli_Failure_Stage_Refused", 3},
    {"Cli_Failure_Removed", 0},
    {"Cli_Failure_Removed_At", 1},
    {"Cli_Failure_Flash_Differed", 0},
    {"Cli_Failure_Flash_Differed_At", 1},
    {"Cli_Failure_Eeprom_Differed", 0},
    {"Cli_Failure_Eeprom_Differed_At", 1},
    {"Cli_Failure_Flash_Unreadable", 0},
    {"Cli_Failure_Flash_Unreadable_At", 1},
    {"Cli_Failure_Flash_Unreadable_Status", 1},
    {"Cli_Failure_Flash_Unreadable_At_Status", 2},
    {"Cli_Failure_Eeprom_Unreadable", 0},
    {"Cli_Failure_Eeprom_Unreadable_At", 1},
    {"Cli_Failure_Eeprom_Unreadable_Status", 1},
    {"Cli_Failure_Eeprom_Unreadable_At_Status", 2},
    {"Cli_Failure_Request", 1},
    {"Cli_Failure_Request_At", 2},
    {"Cli_Failure_Unknown_Error", 0},
    {"Cli_Failure_Content_At", 1},
    {"Cli_Choice_Nothing_Written", 0},
    {"Cli_Choice_Nothing_Read", 0},
    {"Cli_Choice_None_Attached_Flash", 0},
    {"Cli_Choice_None_Attached_Eeprom", 0},
    {"Cli_Choice_None_Attached_Any", 0},
    {"Cli_Choice_Attached_Flash", 0},
    {"Cli_Choice_Attached_Eeprom", 0},
    {"Cli_Choice_Attached_Any", 0},
    {"Cli_Choice_Several_Flash", 2},
    {"Cli_Choice_Several_Eeprom", 2},
    {"Cli_Choice_Several_Any", 2},
    {"Cli_Choice_Several_Match_Flash", 3},
    {"Cli_Choice_Several_Match_Eeprom", 3},
    {"Cli_Choice_Several_Match_Any", 3},
    {"Cli_Choice_Does_Not_Answer_Flash", 3},
    {"Cli_Choice_Does_Not_Answer_Eeprom", 3},
    {"Cli_Choice_Does_Not_Answer_Any", 3},
    {"Cli_Choice_No_Match_Flash", 3},
    {"Cli_Choice_No_Match_Eeprom", 3},
    {"Cli_Choice_No_Match_Any", 3},
    {"Cli_Choice_No_Match_Serial_Flash", 3},
    {"Cli_Choice_No_Match_Serial_Eeprom", 3},
    {"Cli_Choice_No_Match_Serial_Any", 3},
    {"Cli_Choice_No_Camera", 1},
    {"Cli_Choice_No_Camera_Silent", 1},
    {"Cli_Choice_No_Eeprom_Camera", 2},
    {"Cli_Choice_No_Usb_Device", 0},
    {"Cli_Choice_Not_Reopened_Flash", 2},
    {"Cli_Choice_Not_Reopened_Eeprom", 2},
    {"Cli_Choice_Not_Reopened_Any", 2},
    {"Cli_Choice_Line_Unanswered", 0},
    {"Cli_Choice_Line_Eeprom", 0},
    {"Cli_Choice_Line_Flash", 0},
    {"List_Row_Camera", 0},
    {"List_Row_Title_Serial", 2},
    {"List_Row_Title_Port", 2},
    {"List_Versions", 2},
    {"List_Versions_No_Image", 1},
    {"List_Versions_No_Firmware", 1},
    {"List_Versions_Catalogue", 1},
    {"List_State_Judging", 0},
    {"List_State_Offered", 0},
    {"List_State_Repair", 0},
    {"List_State_No_Firmware", 0},
    {"List_State_Differs", 0},
    {"List_State_Up_To_Date", 0},
    {"List_State_No_Image", 0},
    {"List_State_Unreadable", 0},
    {"List_State_Catalogue_Unavailable", 0},
    {"List_State_Starting", 0},
    {"List_State_Progress", 2},
    {"List_State_Verified", 1},
    {"List_State_Verified_Plain", 0},
    {"List_State_Failed", 1},
    {"List_State_Failed_Plain", 0},
    {"List_State_Replug_Serial", 1},
    {"List_State_Replug_Port", 1},
    {"List_Heading_Offered_One", 0},
    {"List_Heading_Offered_Many", 1},
    {"List_Heading_Writing_One", 0},
    {"List_Heading_Writing_Many", 1},
    {"List_Heading_Failed", 0},
    {"List_Heading_Replug", 0},
    {"List_Heading_Judging", 0},
    {"List_Heading_Verified", 0},
    {"List_Heading_Nothing_Offered", 0},
    {"List_Confirm_One", 0},
    {"List_Confirm_Many", 1},
    {"List_Confirm_Warning", 0},
    {"Accessible_Camera_List", 0},
};

// The Linguist files' messages (id -> translation; unfinished ones as empty texts).
std::map<QString, QString> linguistTable(const char* language) {
  std::map<QString, QString> table;
  QFile file(QStringLiteral(CAMFW_SOURCE_DIR "/resources/Localizable/camfw_%1.ts").arg(QLatin1String(language)));
  // An ASSERT here would not compile, since it returns without a value and this function returns a
  // map. A failure is recorded and the function goes on.
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << language;
  QXmlStreamReader xml(&file);
  QString id;
  // The reader is also at its end after a parse error, so a malformed file stops the loop as well.
  // The check after the loop tells the two apart.
  while (!xml.atEnd()) {
    if (xml.readNext() != QXmlStreamReader::StartElement) continue;
    if (xml.name() == QLatin1String("message")) {
      id = xml.attributes().value(QLatin1String("id")).toString();
    } else if (xml.name() == QLatin1String("translation")) {
      // A finished translation has no type attribute, so any value at all, such as "unfinished",
      // counts as not done. This must be read before the text, because reading the text moves the
      // reader on to the closing tag.
      const bool unfinished = !xml.attributes().value(QLatin1String("type")).isEmpty();
      const QString text = xml.readElementText();
      table[id] = unfinished ? QString() : text;
    }
  }
  EXPECT_FALSE(xml.hasError()) << language << ": " << xml.errorString().toStdString();
  return table;
}

// The comparison goes both ways: the loop finds each listed key in the file, and the equal sizes
// leave no room for a message that is not listed.
TEST(StringsTable, EveryLanguageHasEveryKeyWithExactlyItsPlaceholders) {
  test::ensureQtApp();
  for (const char* language : {"en", "de", "fr"}) {
    const std::map<QString, QString> table = linguistTable(language);
    EXPECT_EQ(table.size(), std::size(kKeys)) << language << ": keys nobody uses";
    ui::setStringsLanguage(QLatin1String(language));
    for (const KeyCase& k : kKeys) {
      SCOPED_TRACE(testing::Message() << language << " " << k.key);
      const auto entry = table.find(QLatin1String(k.key));
      ASSERT_NE(entry, table.end());
      const QString& text = entry->second;
      ASSERT_FALSE(text.isEmpty()) << "not translated";
      // The program has the text built in, as the file says it.
      EXPECT_EQ(ui::localizedStringForKey(QLatin1String(k.key)), text);
      // A set, so that order and repetition do not matter: a translation may name %2 before %1 or
      // use %1 twice. The pattern takes all the digits, so %10 counts as 10 and not as 1.
      std::set<int> found;
      auto it = QRegularExpression(QStringLiteral("%(\\d+)")).globalMatch(text);
      while (it.hasNext()) found.insert(it.next().captured(1).toInt());
      // Three arguments expect {1, 2, 3}; a text with only %1 and %3 yields {1, 3} and fails. With
      // no arguments the set stays empty, so a single placeholder is already too many.
      std::set<int> expected;
      for (int i = 1; i <= k.arguments; ++i) expected.insert(i);
      EXPECT_EQ(found, expected);
      // Catches what the digit pattern above does not see: a percent sign before anything but a
      // digit, or at the end of the text. "50 % done" fails, and so does %L1, the form of a
      // placeholder that formats numbers by locale.
      EXPECT_FALSE(text.contains(QRegularExpression(QStringLiteral("%[^\\d]|%$")))) << "a stray percent sign";
    }
  }
  ui::setStringsLanguage(QStringLiteral("en"));
}

TEST(StringsTable, PicksTheLanguageThenEnglishThenTheDefault) {
  test::ensureQtApp();
  struct Case {
    const char* language;
    const char* key;
    const char* fallback;
    const char* expected;
  } cases[] = {
      {"en", "Button_Cancel", "", "Cancel"},   {"de", "Button_Cancel", "", "Abbrechen"},
      {"fr", "Button_Cancel", "", "Annuler"},  {"pt", "Button_Cancel", "", "Cancel"},  // no Portuguese table: English
      {"de", "No_Such_Key", "", ""},                                                   // in no table: the default
      {"de", "No_Such_Key", "given", "given"},
  };
  for (const Case& c : cases) {
    ui::setStringsLanguage(QString::fromLatin1(c.language));
    EXPECT_EQ(ui::localizedStringForKey(QLatin1String(c.key), QString::fromLatin1(c.fallback)),
              QString::fromUtf8(c.expected))
        << c.language << " " << c.key;
  }
  ui::setStringsLanguage(QStringLiteral("de"));
  EXPECT_EQ(ui::localizedStringForKey(QStringLiteral("Button_Cancel"), QString(), QString()),
            QStringLiteral("Abbrechen"))
      << "no table named means the default table";
  // The tables are built in: no folder of the resources is read for them.
  EXPECT_EQ(ui::localizedStringForKey(QStringLiteral("Button_Cancel"), QStringLiteral("x")),
            QStringLiteral("Abbrechen"));
  // An empty language hands the choice back to the system. Its language differs between machines,
  // so only the form is checked here: no country part.
  ui::setStringsLanguage(QString());
  EXPECT_FALSE(ui::stringsLanguage().contains(QLatin1Char('_'))) << "de_DE is looked up as de";
}

// The language is what stands before the first separator, either a hyphen or an underscore:
// "zh-Hant-TW" gives "zh", and "pt_BR.UTF-8" loses country and encoding in one cut. A name without
// a separator, "C" or the empty one, comes back whole.
TEST(StringsTable, TakesTheLanguagePartOfALocaleName) {
  const struct {
    const char* name;
    const char* language;
  } cases[] = {
      {"de-DE", "de"}, {"de_DE", "de"}, {"fr", "fr"}, {"pt_BR.UTF-8", "pt"}, {"zh-Hant-TW", "zh"}, {"C", "C"}, {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ui::languageOfLocale(QString::fromLatin1(c.name)), QString::fromLatin1(c.language)) << c.name;
  }
}

TEST(StringsTable, ALanguageSetAfterALookupIsTheOneTheNextLookupUses) {
  test::ensureQtApp();
  // The tables in use are resolved once per language, not per lookup: a change must still reach
  // the very next lookup, and going back to the system's language must too.
  ui::setStringsLanguage(QStringLiteral("fr"));
  // This lookup has to come before the switch: it makes the French table the one in use, and only
  // then could a stale one show at the German lookup.
  EXPECT_EQ(ui::localizedStringForKey(QStringLiteral("Button_Cancel")), QStringLiteral("Annuler"));
  ui::setStringsLanguage(QStringLiteral("de"));
  EXPECT_EQ(ui::localizedStringForKey(QStringLiteral("Button_Cancel")), QStringLiteral("Abbrechen"));
  EXPECT_EQ(ui::stringsLanguage(), QStringLiteral("de"));
  ui::setStringsLanguage(QString());
  // The expected value is worked out from the same system settings, so the test does not depend on
  // the machine's language: the first preferred language, or the locale's name where the list is
  // empty, cut down to its language part.
  const QStringList system = QLocale::system().uiLanguages();
  EXPECT_EQ(ui::stringsLanguage(), ui::languageOfLocale(system.isEmpty() ? QLocale::system().name() : system.front()));
  ui::setStringsLanguage(QStringLiteral("en"));
}

TEST(StringsTable, GermanReordersTheVersions) {
  test::ensureQtApp();
  ui::setStringsLanguage(QStringLiteral("de"));
  // The arguments are put in by number, not by place: 000110 replaces %1 and 000100 replaces %2.
  // The German text names %2 first, so 000100 comes out ahead although it was passed second.
  const QString text = ui::localizedStringForKey(QStringLiteral("Status_Msg_New_Firmware_Available"))
                           .arg(QStringLiteral("000110"), QStringLiteral("000100"));
  EXPECT_LT(text.indexOf(QStringLiteral("000100")), text.indexOf(QStringLiteral("000110")));
  ui::setStringsLanguage(QStringLiteral("en"));
}

// --- trimming --------------------------------------------------------------------------------

TEST(RemoveEndSpace, DropsTrailingSpaceSeparatorsAndTabsOnly) {
  // Only the unbroken run of space separators and tabs at the very end goes. In "Cam \r " that is
  // the last space alone, because the carriage return ends the run and keeps the space before it.
  struct Case {
    // A 16-bit string can hold a null and surrogate pairs. The row with a null gives its lengths,
    // 5 in and 4 out, since a plain literal would end at the null; it shows that a null stops the
    // scan as well.
    std::u16string in;
    std::u16string out;
  } cases[] = {
      {u"Cam ", u"Cam"},
      {u"Cam \t \u00A0\u3000\u2009", u"Cam"},  // Zs of several kinds, and tab
      {u"  Cam", u"  Cam"},                    // leading space stays
      {u"Cam\n", u"Cam\n"},                    // line feed stops the scan
      {u"Cam \r ", u"Cam \r"},
      {std::u16string(u"Cam\0 ", 5), std::u16string(u"Cam\0", 4)},
      {u"Cam\u2028", u"Cam\u2028"},            // line separator is not Zs
      {u"Cam\u200B", u"Cam\u200B"},            // zero-width space is not Zs
      {u"Cam \U0001F600", u"Cam \U0001F600"},  // surrogate pair stays whole
      {u" \t ", u""},
      {u"", u""},
  };
  UpdateDelegate delegate;
  for (const Case& c : cases) {
    EXPECT_EQ(delegate.removeEndSpaceFrom(QString::fromStdU16String(c.in)).toStdU16String(), c.out)
        << QString::fromStdU16String(c.in).toStdString();
  }
}

// What goes and what is replaced differ: control and direction characters vanish without a trace,
// while half of a surrogate pair turns into one U+FFFD, so the damage stays visible. Removing the
// escape character leaves the printable "[2J" behind it, which is plain text by then.
TEST(CameraText, DecodesStrictlyAndDropsControls) {
  struct Case {
    const char* name;
    std::u16string in;
    QString out;
  };
  const Case cases[] = {
      {"PlainTextStays", u"Example Camera", QStringLiteral("Example Camera")},
      {"ControlsGo", u"Cam\u0007era\r\n\u001b[2J\u0085", QStringLiteral("Camera[2J")},
      {"BidiOverridesGo", u"\u202eaciremA\u202c", QStringLiteral("aciremA")},
      {"UnpairedHighSurrogate", std::u16string{u'A', char16_t(0xD800), u'B'}, QStringLiteral("A\uFFFDB")},
      {"UnpairedLowSurrogate", std::u16string{char16_t(0xDC00), u'x'}, QStringLiteral("\uFFFDx")},
      {"PairedSurrogatesStay", u"\U0001F4F7 cam", QString::fromUtf8("\xF0\x9F\x93\xB7 cam")},
      {"NonLatinStays", u"Kamera \u00FC\u00DF \u30AB\u30E1\u30E9",
       QString::fromUtf8("Kamera \xC3\xBC\xC3\x9F \xE3\x82\xAB\xE3\x83\xA1\xE3\x83\xA9")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(cameraText(c.in), c.out);
  }
}

}  // namespace
}  // namespace camfw
