// The window loaded from the installed interface description: start-up state, where the
// layouts put the controls on screen, the verdict states and the removal alert as a sheet.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QScreen>
#include <QtTest/QTest>

#include "app/AppDelegate.h"
#include "discovery/DiscoveryTestSupport.h"
#include "sim/SimHost.h"

namespace camfw {
namespace {

using test::drainMainQueue;

class WindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { test::ensureQtApp<QApplication>(); }

  void SetUp() override {
    ui::setStringsLanguage(QStringLiteral("en"));
    setClock(clock);
    usb::setHost(host);
    test::writeCatalogue(dir(), {{"cam_QT40615_v110.bin", 0x110}});
    delegate = std::make_unique<AppDelegate>();
    QString error;
    ASSERT_TRUE(delegate->loadInterface(QStringLiteral(CAMFW_SOURCE_DIR "/resources/ui/MainWindow.ui"), &error))
        << error.toStdString();
    delegate->launchOptions.catalogue.resourceDir = dir();
    delegate->launchOptions.stateFolder = std::filesystem::path(dir()) / "state";
    delegate->launchOptions.catalogue.passphrase = test::kTestPassphrase;
    delegate->exitProcess = [this](int status) { exits.push_back(status); };
    delegate->showWindow();
    drainMainQueue();
    shownTopLeft = topLeft();
    delegate->applicationDidFinishLaunching();
    drainMainQueue();
  }

  void TearDown() override {
    delegate.reset();
    drainMainQueue();
    usb::setHost(nullptr);
    setClock(std::make_shared<SystemClock>());
  }

  std::shared_ptr<sim::SimCamera> plug(std::uint16_t version) {
    SyntheticImageSpec image;
    image.firmwareVersion = version;
    const std::filesystem::path file = dir() / "camera.img";
    test::writeFile(file, makeSyntheticImage(image));
    std::string error;
    auto camera = sim::SimCamera::fromSpec("hxm4,chip=0xb3,image=" + file.string(), &error);
    EXPECT_TRUE(camera) << error;
    host->plug(camera);
    drainMainQueue();
    return camera;
  }

  QPoint topLeft() const { return delegate->windowWidget()->geometry().topLeft(); }
  std::filesystem::path dir() const { return resources.path().toStdString(); }

  QTemporaryDir resources;
  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
  std::shared_ptr<sim::SimHost> host = std::make_shared<sim::SimHost>();
  std::unique_ptr<AppDelegate> delegate;
  std::vector<int> exits;
  QPoint shownTopLeft;
};

TEST_F(WindowTest, StartsCompactWithTheWaitingTextAndNoButton) {
  QWidget* window = delegate->windowWidget();
  EXPECT_EQ(window->size(), QSize(440, 160));
  EXPECT_EQ(topLeft(), shownTopLeft) << "the window keeps its top edge and grows downwards";
  EXPECT_TRUE(delegate->updateButton()->isHidden());
  EXPECT_FALSE(delegate->updateButton()->isEnabled());
  EXPECT_EQ(delegate->qtButton()->bezelStyle(), ui::kBezelStyleTexturedSquare);
  EXPECT_EQ(delegate->updateButton()->text(), QStringLiteral("Update Firmware"));
  EXPECT_EQ(delegate->statusLabel()->text(), QStringLiteral("Please connect your camera."));
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Camera Firmware Updater"));
}

TEST_F(WindowTest, LayoutsPlaceTheControlsFromTheBottomEdge) {
  struct Case {
    bool large, needButton;
    int height;
    int textTop, buttonTop, ringTop;  // Qt coordinates: distance from the content's top edge
  } cases[] = {
      // text 400x110, button 200x32, ring 200x170 at 120 above the bottom
      {false, false, 160, 160 + 10 - 110, 160 - 10 - 32, 160 - 120 - 170},
      {false, true, 160, 160 - 10 - 110, 160 - 10 - 32, 160 - 120 - 170},
      {true, false, 300, 300 + 30 - 110, 300 - 30 - 32, 300 - 120 - 170},
      {true, true, 300, 300 + 30 - 110, 300 - 30 - 32, 300 - 120 - 170},
      {false, false, 160, 160 + 10 - 110, 160 - 10 - 32, 160 - 120 - 170},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "large=" << c.large << " needButton=" << c.needButton);
    delegate->resize_app_window(c.large, c.needButton);
    drainMainQueue();
    EXPECT_EQ(delegate->windowWidget()->size(), QSize(440, c.height));
    EXPECT_EQ(topLeft(), shownTopLeft);
    EXPECT_EQ(delegate->statusLabel()->geometry(), QRect(20, c.textTop, 400, 110));
    EXPECT_EQ(delegate->updateButton()->geometry(), QRect(120, c.buttonTop, 200, 32));
    EXPECT_EQ(delegate->progressView()->geometry(), QRect(120, c.ringTop, 200, 170)) << "the ring is not moved";
  }
}

TEST_F(WindowTest, AnOfferShowsTheButtonAboveWhichTheTextIsRaised) {
  plug(0x100);
  EXPECT_FALSE(delegate->updateButton()->isHidden());
  EXPECT_TRUE(delegate->updateButton()->isEnabled());
  EXPECT_EQ(delegate->statusLabel()->text(),
            QStringLiteral("Example Camera is ready to be updated.\nNew firmware 000110 is available (the camera has 000100)."));
  EXPECT_EQ(delegate->statusLabel()->y(), 40);
  // The button takes the clicks where the text lies over it.
  const QPoint centre = delegate->updateButton()->geometry().center();
  EXPECT_EQ(delegate->windowWidget()->childAt(centre), delegate->updateButton());
}

// The whole road through the window: the button asks for confirmation, the first button runs
// the update, the ring and the text follow it, and the completion names the new version.
TEST_F(WindowTest, TheUpdateButtonConfirmsAndRunsTheUpdateToItsCompletionText) {
  auto camera = plug(0x100);
  QTest::mouseClick(delegate->updateButton(), Qt::LeftButton);
  auto boxes = delegate->windowWidget()->findChildren<QMessageBox*>();
  ASSERT_EQ(boxes.size(), 1);
  QMessageBox* box = boxes.front();
  EXPECT_EQ(box->text(), QStringLiteral("Update the camera's firmware now?"));
  ASSERT_EQ(box->buttons().size(), 2);
  for (QAbstractButton* b : box->buttons())
    if (b->text() == QStringLiteral("Update")) b->click();

  const QString done = QStringLiteral("Firmware 000110 has been installed. Please reconnect your camera.");
  QTRY_COMPARE_WITH_TIMEOUT(delegate->statusLabel()->text(), done, 60000);
  EXPECT_TRUE(delegate->updateButton()->isHidden());
  EXPECT_EQ(delegate->windowWidget()->size(), QSize(440, 300)) << "the large layout shows the ring";
  EXPECT_EQ(delegate->downloadCompleted, 1);

  // Unplugging the updated camera goes back to waiting, without an alert.
  host->unplug(camera);
  drainMainQueue();
  EXPECT_EQ(delegate->statusLabel()->text(), QStringLiteral("Please connect your camera."));
  EXPECT_EQ(delegate->windowWidget()->size(), QSize(440, 160));
  EXPECT_EQ(delegate->progressView()->progress(), 0.0f);
  for (QMessageBox* shown : delegate->windowWidget()->findChildren<QMessageBox*>())
    EXPECT_FALSE(shown->isVisible()) << "no alert after a completed update";
  EXPECT_TRUE(exits.empty());
}

TEST_F(WindowTest, RemovalDuringAnUpdateRaisesAWindowModalSheetThatEndsTheProgram) {
  auto camera = plug(0x100);
  delegate->downloadInProgress = 1;
  host->unplug(camera);
  drainMainQueue();

  const auto boxes = delegate->windowWidget()->findChildren<QMessageBox*>();
  ASSERT_EQ(boxes.size(), 1);
  QMessageBox* box = boxes.front();
  EXPECT_TRUE(box->isVisible());
  EXPECT_EQ(box->windowModality(), Qt::WindowModal);
  EXPECT_EQ(box->icon(), QMessageBox::Critical);
  EXPECT_EQ(box->text(), QStringLiteral("ERROR"));
  EXPECT_EQ(box->informativeText(), QStringLiteral("Device was removed during update process. Critial error"));
  ASSERT_EQ(box->buttons().size(), 1);
  EXPECT_EQ(box->buttons().front()->text(), QStringLiteral("OK"));
  EXPECT_TRUE(delegate->updateButton()->isHidden());
  EXPECT_TRUE(exits.empty());
  box->buttons().front()->click();
  EXPECT_EQ(exits, std::vector<int>{-1});
}

TEST_F(WindowTest, TheWindowStaysWhileTheCameraIsBeingWritten) {
  QWidget* window = delegate->windowWidget();
  struct Case {
    const char* name;
    std::int8_t inProgress, completed;
    bool closes;
  };
  for (const Case& c : {Case{"Writing", 1, 0, false}, Case{"Completed", 0, 1, true}, Case{"Idle", 0, 0, true}}) {
    SCOPED_TRACE(c.name);
    window->show();
    delegate->downloadInProgress = c.inProgress;
    delegate->downloadCompleted = c.completed;
    EXPECT_EQ(window->close(), c.closes);
    EXPECT_EQ(window->isVisible(), !c.closes);
    if (!c.closes) {
      auto* box = window->findChild<QMessageBox*>();
      ASSERT_NE(box, nullptr);
      EXPECT_EQ(box->text(), ui::localizedStringForKey(QStringLiteral("Status_Msg_Close_While_Updating"), QString()));
      EXPECT_EQ(box->windowModality(), Qt::WindowModal);
      box->close();
      drainMainQueue();
    }
  }
}

TEST_F(WindowTest, SheetButtonsAnswerInTheOrderTheyWereAdded) {
  for (int pressed : {0, 1, 2}) {
    SCOPED_TRACE(pressed);
    ui::QtAlertFactory factory;
    auto alert = factory.newAlert();
    const QString titles[] = {QStringLiteral("First"), QStringLiteral("Second"), QStringLiteral("Third")};
    for (const QString& t : titles) alert->addButtonWithTitle(t);
    std::vector<int> answers;
    alert->beginSheetModalForWindow(delegate->qtWindow(), [&answers](int code) { answers.push_back(code); });
    alert.reset();  // the sheet keeps what it needs
    auto boxes = delegate->windowWidget()->findChildren<QMessageBox*>();
    ASSERT_EQ(boxes.size(), 1);
    for (QAbstractButton* b : boxes.front()->buttons())
      if (b->text() == titles[pressed]) b->click();
    EXPECT_EQ(answers, std::vector<int>{ui::kAlertFirstButtonReturn + pressed});
    drainMainQueue();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

}  // namespace
}  // namespace camfw
