#pragma once
// Every message box, yes/no question and file dialog goes through one Prompter,
// so writers stay free of widgets and tests can answer questions without a modal box.
#include <string>
#include <vector>

class Prompter {
 public:
  virtual ~Prompter() = default;

  // A modal message box with an OK button.
  virtual void message(const std::string& text) = 0;
  // A question with the buttons "Yes" and "No"; true for "Yes".
  virtual bool askYesNo(const std::string& text) = 0;
  // A multi-select open dialog; empty when cancelled. `filter` is a Qt name filter
  // such as "PDF (*.pdf *.PDF)".
  virtual std::vector<std::string> openFiles(const std::string& title, const std::string& startDir,
                                             const std::string& filter) = 0;
  // A single-file open dialog; empty when cancelled.
  virtual std::string openFile(const std::string& title, const std::string& startDir, const std::string& filter) = 0;
  // A save dialog proposing `suggestedName` in `startDir`; empty when cancelled.
  virtual std::string saveFile(const std::string& title, const std::string& startDir, const std::string& suggestedName,
                               const std::string& filter) = 0;
  // A folder chooser; empty when cancelled.
  virtual std::string chooseFolder(const std::string& title, const std::string& startDir) = 0;
};

// The Prompter in force. The application installs its Qt implementation at start-up; tests
// install a scripted one. Before anything is installed a silent Prompter answers "No".
Prompter& prompter();
// Installs p (not owned) and returns the previous one; nullptr restores the silent one.
Prompter* installPrompter(Prompter* p);
