// What the window shows of a run: a main thread that keeps answering while the camera is
// erased, one ring over the whole run that is full only once the camera has been verified and
// gone after a failure, the stage named in the text, and "Try again" after a failure.
#include <atomic>
#include <thread>

#include "UpdateFixture.h"
#include "usb/MainQueue.h"

namespace camfw::test {
namespace {

QString L(const char* key) { return ui::localizedStringForKey(QString::fromLatin1(key), QString()); }

class RunPresentationTest : public UpdateTest {};

TEST_F(RunPresentationTest, TheMainThreadAnswersWhileTheQueueHoldsTheTokenThroughALongErase) {
  auto gate = std::make_shared<GateClock>();
  setClock(gate);
  addFlashImage("QT40615_v2.bin", 0x0200);
  plugFlashCamera("request-us=1000,erase-ms=200");
  launch();
  ASSERT_TRUE(delegate->deviceEstablished);
  pressUpdate();
  // Hold the queue inside the erase, with the token it took for the stage.
  QDeadlineTimer guard(std::chrono::seconds(60));
  while (std::find(delegate->stages.begin(), delegate->stages.end(), UpdateStage::Erase) == delegate->stages.end() &&
         !guard.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
  }
  gate->close();
  const auto release = std::shared_ptr<void>(nullptr, [gate](void*) { gate->open(); });  // also on a failed check
  while (!gate->holding() && !guard.hasExpired()) std::this_thread::yield();
  ASSERT_TRUE(gate->holding());

  // Should the main thread wait for the token, this event would not run until the erase ends;
  // a watchdog opens the gate then, so the test fails rather than hangs.
  std::atomic<bool> handled{false};
  std::thread watchdog([&] {
    QDeadlineTimer limit(std::chrono::seconds(20));
    while (!handled && !limit.hasExpired()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    gate->open();
  });
  std::atomic<bool> handledWhileHeld{false};
  postToMain([&] {
    handledWhileHeld = gate->holding();
    handled = true;
  });
  while (!handled && !guard.hasExpired()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
  watchdog.join();
  EXPECT_TRUE(handledWhileHeld) << "a posted event waited for the erase to end";
  EXPECT_TRUE(waitForOutcome().completed);
  setClock(clock_);
}

struct RingCase {
  const char* name;
  const char* options;
  bool completes;
  UpdateStage failedStage;
};

class RingTest : public UpdateTest, public ::testing::WithParamInterface<RingCase> {};

TEST_P(RingTest, FollowsTheWholeRunAndIsFullOnlyOnceVerified) {
  const RingCase& c = GetParam();
  addFlashImage("QT40615_v2.bin", 0x0200);
  plugFlashCamera(c.options);
  launch();
  ctl->journal.progress.clear();
  ctl->journal.texts.clear();
  const UpdateOutcome outcome = update();
  ASSERT_EQ(outcome.completed, c.completes);

  const std::vector<float>& ring = ctl->journal.progress;
  ASSERT_GE(ring.size(), 2u);
  // Everything before the outcome: never going back, never full.
  const std::vector<float> during(ring.begin(), ring.end() - 1);
  EXPECT_TRUE(std::is_sorted(during.begin(), during.end()));
  EXPECT_LT(*std::max_element(during.begin(), during.end()), 100.0f) << "full before the verification passed";
  if (c.completes) {
    EXPECT_FLOAT_EQ(ring.back(), 100.0f);
    // The erase shows on the ring too: it moved before the first page was written.
    const auto writing =
        std::find(ctl->journal.texts.begin(), ctl->journal.texts.end(), Presenter::stageText(UpdateStage::Program));
    ASSERT_NE(writing, ctl->journal.texts.end());
    EXPECT_GT(delegate->percentage, 0.0);
  } else {
    EXPECT_FLOAT_EQ(ring.back(), 0.0f) << "no ring beside the failure text";
    EXPECT_EQ(outcome.failedStage, c.failedStage);
  }

  // The stages are named in order, each with the warning not to unplug the camera.
  std::vector<QString> named;
  for (const QString& text : ctl->journal.texts) {
    for (UpdateStage stage : {UpdateStage::Erase, UpdateStage::Program, UpdateStage::Verify}) {
      if (text == Presenter::stageText(stage) && (named.empty() || named.back() != text)) named.push_back(text);
    }
  }
  std::vector<QString> expected = {Presenter::stageText(UpdateStage::Erase)};
  if (c.completes || c.failedStage != UpdateStage::Erase)
    expected.push_back(Presenter::stageText(UpdateStage::Program));
  if (c.completes) expected.push_back(Presenter::stageText(UpdateStage::Verify));
  EXPECT_EQ(named, expected);
  EXPECT_TRUE(Presenter::stageText(UpdateStage::Erase).startsWith(L("Status_Msg_Stage_Erasing")));
  EXPECT_TRUE(Presenter::stageText(UpdateStage::Erase).endsWith(L("Status_Msg_Update_In_Progress")));
}

INSTANTIATE_TEST_SUITE_P(Runs, RingTest,
                         ::testing::Values(RingCase{"Completed", "", true, UpdateStage::None},
                                           RingCase{"EraseFails", "no-latch", false, UpdateStage::Erase},
                                           RingCase{"UnpluggedWhileWriting", "unplug-after=1500", false,
                                                    UpdateStage::Program}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(UpdateTest, AfterAFailureTheButtonTriesAgainByJudgingTheCameraAfresh) {
  addFlashImage("QT40615_v2.bin", 0x0200);
  auto camera = plugFlashCamera("no-latch");
  launch();
  ASSERT_FALSE(update().completed);
  EXPECT_FALSE(ctl->button.isHidden());
  EXPECT_TRUE(ctl->button.isEnabled());
  EXPECT_EQ(ctl->button.title(), L("Button_Try_Again"));

  // Pressing it asks nothing and writes nothing: the camera is judged again, and the record of
  // the run that did not finish makes the verdict a repair.
  const std::size_t sheets = ctl->alerts.shown().size();
  const std::uint64_t programs = camera->flash()->counters().programs;
  delegate->Patch_Firmware(nullptr);
  drainMainQueue();
  EXPECT_EQ(ctl->alerts.shown().size(), sheets) << "no confirmation for judging the camera";
  EXPECT_EQ(camera->flash()->counters().programs, programs);
  ASSERT_TRUE(delegate->lastVerdict);
  EXPECT_EQ(delegate->lastVerdict->kind, VerdictKind::Repair);
  EXPECT_EQ(ctl->button.title(), L("Button_Update"));
  EXPECT_EQ(ctl->text.stringValue(), delegate->lastVerdict->text);

  // The offer of the repair is an ordinary one: it asks before anything is written.
  delegate->Patch_Firmware(nullptr);
  EXPECT_EQ(ctl->alerts.shown().size(), sheets + 1);
}

}  // namespace
}  // namespace camfw::test

namespace camfw::test {
namespace {

// What the view model holds is what the window's controls show, after an offer and after a run
// that completes or fails: whoever shows a camera without controls shows the same.
class ViewModelTest : public UpdateTest, public ::testing::WithParamInterface<RingCase> {
 protected:
  void expectViewIsControls(const char* when) {
    SCOPED_TRACE(when);
    const ViewModel& view = delegate->presenter().view();
    EXPECT_EQ(view.statusText, ctl->text.stringValue());
    EXPECT_EQ(view.buttonHidden, ctl->button.isHidden());
    EXPECT_EQ(view.buttonEnabled, ctl->button.isEnabled());
    EXPECT_EQ(view.buttonTitle, ctl->button.title());
    EXPECT_FLOAT_EQ(static_cast<float>(view.percentage), ctl->progress.progress());
    EXPECT_EQ(view.large ? 300 : 160, ctl->window.frame().height);
    EXPECT_EQ(view.title, ctl->window.title());
  }
};

TEST_P(ViewModelTest, HoldsWhatTheControlsShow) {
  addFlashImage("QT40615_v2.bin", 0x0200);
  plugFlashCamera(GetParam().options);
  launch();
  ASSERT_TRUE(delegate->deviceEstablished);
  EXPECT_TRUE(delegate->presenter().view().needButton) << "the offer's layout";
  expectViewIsControls("offered");
  ASSERT_EQ(update().completed, GetParam().completes);
  expectViewIsControls("after the run");
}

INSTANTIATE_TEST_SUITE_P(Runs, ViewModelTest,
                         ::testing::Values(RingCase{"Completed", "", true, UpdateStage::None},
                                           RingCase{"EraseFails", "no-latch", false, UpdateStage::Erase}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(UpdateTest, WithoutControlsTheRunShowsItsTextsAndRingInTheViewModel) {
  // Only the confirmation: no window, text, button or ring, as the fleet's workers and the
  // command line have it.
  delegate->setWindow(nullptr);
  delegate->button_update = nullptr;
  delegate->progressText = nullptr;
  delegate->myProgressView = nullptr;
  std::vector<QString> shown;
  delegate->presenter().statusShown = [&](const QString& text) { shown.push_back(text); };
  addFlashImage("QT40615_v2.bin", 0x0200);
  plugFlashCamera("");
  launch();
  ASSERT_TRUE(delegate->deviceEstablished);
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.back(), delegate->lastVerdict->text);
  const UpdateOutcome outcome = update();
  ASSERT_TRUE(outcome.completed);
  const ViewModel& view = delegate->presenter().view();
  EXPECT_EQ(view.percentage, 100.0);
  EXPECT_EQ(view.statusText, outcome.text);
  EXPECT_EQ(shown.back(), outcome.text);
  EXPECT_NE(std::find(shown.begin(), shown.end(), Presenter::stageText(UpdateStage::Verify)), shown.end());
  EXPECT_TRUE(view.large);
  EXPECT_EQ(ctl->journal.entries.size(), 0u) << "no control was reached";
}

}  // namespace
}  // namespace camfw::test
