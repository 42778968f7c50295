/*
 * Each call opens a modal Qt dialog and returns once the operator has dealt with it. The class
 * adds no state of its own, so one call does not affect the next, and a cancelled file dialog
 * yields an empty string or list.
 */
#pragma once
// The Prompter of the running program: Qt message boxes ("Yes"/"No" questions) and file dialogs.
#include "common/prompter.h"

class QtPrompter : public Prompter {
 public:
  void message(const std::string& text) override;
  bool askYesNo(const std::string& text) override;
  std::vector<std::string> openFiles(const std::string& title, const std::string& startDir,
                                     const std::string& filter) override;
  std::string openFile(const std::string& title, const std::string& startDir, const std::string& filter) override;
  std::string saveFile(const std::string& title, const std::string& startDir, const std::string& suggestedName,
                       const std::string& filter) override;
  std::string chooseFolder(const std::string& title, const std::string& startDir) override;
};
