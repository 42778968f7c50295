#pragma once
// A Prompter for tests: records every message and question in order, answers questions from
// a queue and file dialogs from their own queues. Constructing one installs it; destroying it
// puts back what was there. Qt-free, so writer tests without a display can use it too.
#include <deque>
#include <string>
#include <vector>

#include "common/prompter.h"

namespace testsupport {

class ScriptedPrompter : public Prompter {
 public:
  ScriptedPrompter();
  ~ScriptedPrompter() override;
  ScriptedPrompter(const ScriptedPrompter&) = delete;
  ScriptedPrompter& operator=(const ScriptedPrompter&) = delete;

  struct DialogCall {
    std::string kind;  // "openFiles", "openFile", "saveFile", "chooseFolder"
    std::string title, startDir, filter, suggestedName;
  };

  // What was asked, in order.
  std::vector<std::string> messages;   // message()
  std::vector<std::string> questions;  // askYesNo()
  std::vector<std::string> all;        // both, interleaved as they came
  std::vector<DialogCall> dialogs;

  // Answers. An empty queue gives defaultAnswer / a cancelled dialog.
  std::deque<bool> answers;
  bool defaultAnswer = false;
  std::deque<std::vector<std::string>> openFilesResults;
  std::deque<std::string> openFileResults;
  std::deque<std::string> saveFileResults;
  std::deque<std::string> folderResults;

  void answer(bool yes) { answers.push_back(yes); }
  void answerOpenFiles(std::vector<std::string> files) { openFilesResults.push_back(std::move(files)); }
  void answerOpenFile(std::string file) { openFileResults.push_back(std::move(file)); }
  void answerSaveFile(std::string file) { saveFileResults.push_back(std::move(file)); }
  void answerFolder(std::string folder) { folderResults.push_back(std::move(folder)); }

  std::string lastMessage() const { return messages.empty() ? std::string() : messages.back(); }
  std::string lastQuestion() const { return questions.empty() ? std::string() : questions.back(); }
  // Forgets what was recorded (queued answers stay).
  void clearRecords();

  void message(const std::string& text) override;
  bool askYesNo(const std::string& text) override;
  std::vector<std::string> openFiles(const std::string& title, const std::string& startDir,
                                     const std::string& filter) override;
  std::string openFile(const std::string& title, const std::string& startDir, const std::string& filter) override;
  std::string saveFile(const std::string& title, const std::string& startDir, const std::string& suggestedName,
                       const std::string& filter) override;
  std::string chooseFolder(const std::string& title, const std::string& startDir) override;

 private:
  Prompter* previous_ = nullptr;
};

}  // namespace testsupport
