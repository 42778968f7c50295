// The script-step buttons: what they record, what they do in a run, and the SCRIPT button.
#include <QPlainTextEdit>
#include <QPushButton>
#include <filesystem>

#include "controls/get_user_input.h"
#include "controls/modal.h"
#include "launcher_fixture.h"

namespace {

// Answers the WAIT dialog with `text` and OK.
class UserMessage {
 public:
  // The driver captures this to count dialogs, so the object has to stay alive and in place while
  // it is installed. The earlier driver is kept for the destructor.
  explicit UserMessage(std::string text) {
    previous_ = install_modal_driver([text, this](QDialog& d) {
      auto* dialog = qobject_cast<get_user_input*>(&d);
      // A failed ASSERT leaves only this lambda, not the test that opened the dialog.
      ASSERT_NE(dialog, nullptr);
      ++shown;
      dialog->input_string->setPlainText(QString::fromStdString(text));
      dialog->PushButton1->click();
    });
  }
  // Puts the earlier driver back, so a message applies to its own block and blocks can be nested.
  ~UserMessage() { install_modal_driver(previous_); }
  int shown = 0;

 private:
  ModalDriver previous_;
};

}  // namespace

class ScriptStepsTest : public LauncherTest {
 protected:
  // The base fixture goes first, because open() and tmp come from it. No recording starts here:
  // tests that run a script set the mode themselves.
  void SetUp() override {
    LauncherTest::SetUp();
    w = open();
    script = tmp.file("recorded.sts");
  }
  // What the script window does when a recording starts.
  void startRecording() {
    // Mode "n" stands for recording and "r", used further down, for running. The stream is open
    // and the mode set before the buttons are refreshed. If the ASSERT fails it leaves only this
    // helper, and the calling test goes on.
    ASSERT_TRUE(common::script_out.open(script, false));
    common::script_mode = "n";
    w->show_recording();
  }
  main_menu* w = nullptr;
  std::string script;
};

// The expected values fit one rule: each CR and LF becomes a bar, then a single pass from the left
// turns each pair of bars into one. "\r\n\r\n" gives four bars and then two, three typed bars give
// two, and a typed pair shrinks to one.
TEST(WaitMessageLine, LineBreaksBecomeBars) {
  const std::pair<const char*, const char*> cases[] = {
      {"first\r\nsecond", "first|second"},
      {"first\r\n\r\nsecond", "first||second"},
      {"first\r\rsecond", "first|second"},  // carriage returns alone lose the empty line
      {"first\n\nsecond", "first|second"},
      {"a|b", "a|b"},
      {"a||b", "a|b"},
      {"a|||b", "a||b"},
      {"a||||b", "a||b"},
      {"", ""},
  };
  for (const auto& [text, line] : cases) EXPECT_EQ(wait_message_line(text), line) << text;
}

// Goes through each recording button with and without a wait, then compares the whole file at the
// end, so the order of the clicks is the order of the expected lines.
TEST_F(ScriptStepsTest, RecordingWritesTheStepLines) {
  startRecording();
  EXPECT_EQ(w->menu(199)->text(), "STOP SCRIPT");
  EXPECT_EQ(w->menu(199)->palette().color(QPalette::ButtonText), QColor(255, 0, 0));
  EXPECT_FALSE(w->wait_button->isHidden());
  EXPECT_FALSE(w->save_button->isHidden());
  EXPECT_FALSE(w->recall_button->isHidden());
  EXPECT_TRUE(w->info_button->isHidden());
  EXPECT_TRUE(w->base_button->isHidden());
  EXPECT_TRUE(w->new_button->isHidden());

  {
    UserMessage msg("Load paper\nthen press RESUME");
    w->wait_button->click();
    EXPECT_EQ(msg.shown, 1);
  }
  // Answering no records the bare step; answering yes, as in the next block, adds a wait step with
  // its message right after it.
  prompter.answer(false);
  w->save_button->click();
  {
    UserMessage msg("Check the proof");
    prompter.answer(true);
    w->save_button->click();
    EXPECT_EQ(msg.shown, 1);
  }
  prompter.answer(false);
  w->recall_button->click();
  {
    // An empty message still writes its line, so a wait step takes two lines whatever the user
    // types. That is the blank line at the end of the expected file.
    UserMessage msg("");
    prompter.answer(true);
    w->recall_button->click();
  }
  // Two saves and two recalls make four questions; the WAIT button itself asks none.
  EXPECT_EQ(prompter.questions, std::vector<std::string>(4, "Wait for user input ?"));

  // SCRIPT while it reads "STOP SCRIPT" ends the recording and opens nothing.
  w->menu(199)->click();
  EXPECT_EQ(common::script_mode, "");
  EXPECT_FALSE(common::script_out.is_open());
  EXPECT_TRUE(common::open_modules.empty());
  EXPECT_EQ(w->menu(199)->text(), "SCRIPT");
  EXPECT_EQ(w->menu(199)->palette().color(QPalette::ButtonText), QColor(0, 0, 255));
  for (QPushButton* b :
       {w->info_button, w->save_button, w->wait_button, w->recall_button, w->base_button, w->new_button})
    EXPECT_TRUE(b->isHidden()) << b->text().toStdString();

  // Read after the recording has ended and the stream is closed, so the lines are in the file by
  // now.
  EXPECT_EQ(testsupport::readFile(script),
            "wait\nLoad paper|then press RESUME\n"
            "save\n"
            "save\nwait\nCheck the proof\n"
            "recall\n"
            "recall\nwait\n\n");

  // The next press opens the script window again.
  w->menu(199)->click();
  EXPECT_EQ(common::open_modules, (common::StringList{"script"}));
}

TEST_F(ScriptStepsTest, ClosingTheLauncherWhileRecordingKeepsTheSteps) {
  startRecording();
  // Answers are used in the order they are queued: this one goes to the SAVE step, the next to the
  // closing launcher.
  prompter.answer(false);  // no wait after SAVE
  w->save_button->click();
  prompter.answer(false);  // no preferences
  // The recording is still running here; nobody pressed STOP SCRIPT, so closing has to end it and
  // keep what was recorded.
  w->close();
  EXPECT_FALSE(common::script_out.is_open());
  EXPECT_EQ(testsupport::readFile(script), "save\n");
}

TEST_F(ScriptStepsTest, AStepThatCannotBeWrittenIsReported) {
  // The script's folder disappears during the recording, so no line can reach the file.
  const std::string folder = tmp.subdir("gone");
  ASSERT_TRUE(common::script_out.open(folder + "/job.sts", false));
  common::script_mode = "n";
  w->show_recording();
  std::filesystem::remove_all(folder);

  w->save_button->click();
  {
    UserMessage msg("Check the proof");
    w->wait_button->click();
  }
  w->recall_button->click();
  // No question after a step that was not recorded.
  EXPECT_TRUE(prompter.questions.empty());
  // Each failed step gives its own message, so the first failure does not silence the later ones.
  // The script is named without its folder.
  EXPECT_EQ(prompter.messages, (std::vector<std::string>{"Unable to write the save step to the script job.sts",
                                                         "Unable to write the wait step to the script job.sts",
                                                         "Unable to write the recall step to the script job.sts"}));
}

// One batch is carried through all the buttons, so each block starts from the saved files, the
// base file and the wait flag that the blocks before it left behind.
TEST_F(ScriptStepsTest, RunningStepsMoveTheBatch) {
  using common::PathList;
  common::script_mode = "r";
  // The runner presses the buttons while they are hidden.
  ASSERT_TRUE(w->save_button->isHidden());

  common::input_files = {"a.pdf", "b.pdf"};
  w->save_button->click();
  // SAVE moves the batch rather than copying it: the input list is empty afterwards.
  EXPECT_EQ(common::input_files, PathList{});
  EXPECT_EQ(common::saved_files, (PathList{"a.pdf", "b.pdf"}));

  // An empty batch adds nothing to the saved files.
  w->save_button->click();
  EXPECT_EQ(common::saved_files, (PathList{"a.pdf", "b.pdf"}));

  common::input_files = {"c.pdf"};
  common::script_wait = true;
  w->recall_button->click();
  // The saved files go in front of the current batch: a and b saved, c loaded, gives a, b, c.
  // RECALL also empties the saved list and clears the wait flag.
  EXPECT_EQ(common::input_files, (PathList{"a.pdf", "b.pdf", "c.pdf"}));
  EXPECT_EQ(common::saved_files, PathList{});
  EXPECT_FALSE(common::script_wait);

  // In a run WAIT only raises the flag; no message is asked for, and INFO leaves the flag as it
  // is.
  w->wait_button->click();
  EXPECT_TRUE(common::script_wait);
  w->info_button->click();
  EXPECT_TRUE(common::script_wait);

  common::input_files = {"a.pdf", "b.pdf"};
  w->new_button->click();
  // NEW remembers the first file of the batch and leaves the batch itself unchanged.
  EXPECT_EQ(common::base_file, "a.pdf");
  EXPECT_EQ(common::input_files, (PathList{"a.pdf", "b.pdf"}));
  EXPECT_FALSE(common::script_wait);

  common::input_files = {"c.pdf"};
  common::script_wait = true;
  w->base_button->click();
  // BASE puts the remembered file at the front, so c becomes a, c.
  EXPECT_EQ(common::input_files, (PathList{"a.pdf", "c.pdf"}));
  EXPECT_FALSE(common::script_wait);

  // NEW on an empty batch keeps the remembered file.
  common::input_files.clear();
  w->new_button->click();
  EXPECT_EQ(common::base_file, "a.pdf");
  EXPECT_TRUE(common::input_files.empty());
  EXPECT_TRUE(prompter.all.empty());
}

TEST_F(ScriptStepsTest, BaseWithoutARememberedFileInsertsNothing) {
  common::script_mode = "r";
  common::input_files = {"c.pdf"};
  common::script_wait = true;
  w->base_button->click();
  EXPECT_EQ(common::input_files, (common::PathList{"c.pdf"}));
  // The wait flag is cleared even though there was nothing to insert.
  EXPECT_FALSE(common::script_wait);
}

// The starting values are chosen so that a button acting by mistake would show: SAVE would move
// a.pdf, RECALL would bring in s.pdf, BASE would insert b.pdf, NEW would replace the base file,
// and WAIT would open the dialog.
TEST_F(ScriptStepsTest, WithoutAScriptTheButtonsDoNothing) {
  common::input_files = {"a.pdf"};
  common::saved_files = {"s.pdf"};
  common::base_file = "b.pdf";
  common::script_wait = true;
  UserMessage msg("never shown");
  for (QPushButton* b :
       {w->info_button, w->save_button, w->wait_button, w->recall_button, w->base_button, w->new_button})
    b->click();
  EXPECT_EQ(msg.shown, 0);
  EXPECT_EQ(common::input_files, (common::PathList{"a.pdf"}));
  EXPECT_EQ(common::saved_files, (common::PathList{"s.pdf"}));
  EXPECT_EQ(common::base_file, "b.pdf");
  EXPECT_TRUE(common::script_wait);
  EXPECT_TRUE(prompter.all.empty());
}
