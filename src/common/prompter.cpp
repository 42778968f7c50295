/*
 * Holds one process-wide pointer to the Prompter in force. It starts at a built-in object that
 * shows nothing and answers as if each dialog were cancelled, so prompter() has an object to
 * return before anything is installed.
 */
#include "common/prompter.h"

namespace {
class SilentPrompter : public Prompter {
 public:
  void message(const std::string&) override {}
  bool askYesNo(const std::string&) override { return false; }
  std::vector<std::string> openFiles(const std::string&, const std::string&, const std::string&) override { return {}; }
  std::string openFile(const std::string&, const std::string&, const std::string&) override { return {}; }
  std::string saveFile(const std::string&, const std::string&, const std::string&, const std::string&) override {
    return {};
  }
  std::string chooseFolder(const std::string&, const std::string&) override { return {}; }
};

SilentPrompter silent;
Prompter* current = &silent;
}  // namespace

Prompter& prompter() { return *current; }

Prompter* installPrompter(Prompter* p) {
  // The built-in object is reported as nullptr, so handing the result back to installPrompter
  // restores the former state in either case.
  Prompter* old = current == &silent ? nullptr : current;
  current = p ? p : &silent;
  return old;
}
