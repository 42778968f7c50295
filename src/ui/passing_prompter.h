#pragma once
// A Prompter that hands questions and dialogs on to another one; the classes built on it decide
// what happens to messages (held back for one box, counted).
#include <string>
#include <vector>

#include "common/prompter.h"

class PassingPrompter : public Prompter {
 public:
  explicit PassingPrompter(Prompter& inner) : inner_(inner) {}
  bool askYesNo(const std::string& text) override { return inner_.askYesNo(text); }
  std::vector<std::string> openFiles(const std::string& t, const std::string& d, const std::string& f) override {
    return inner_.openFiles(t, d, f);
  }
  std::string openFile(const std::string& t, const std::string& d, const std::string& f) override {
    return inner_.openFile(t, d, f);
  }
  std::string saveFile(const std::string& t, const std::string& d, const std::string& n,
                       const std::string& f) override {
    return inner_.saveFile(t, d, n, f);
  }
  std::string chooseFolder(const std::string& t, const std::string& d) override { return inner_.chooseFolder(t, d); }

 protected:
  Prompter& inner_;
};

// What the code run while it lives says to the operator, held back (to be shown later, or to
// become a failed file's reason instead of a box a run would wait on) or, without `hold`, shown
// at once; counted either way. It is the installed Prompter until restore() or its end;
// questions and dialogs go on to the one in force before (the silent one when none was).
class HeldMessages : public PassingPrompter {
 public:
  explicit HeldMessages(bool hold = true)
      : PassingPrompter(prompter()), hold_(hold), previous_(installPrompter(this)) {}
  ~HeldMessages() override { restore(); }
  HeldMessages(const HeldMessages&) = delete;
  HeldMessages& operator=(const HeldMessages&) = delete;
  void message(const std::string& text) override {
    ++count;
    if (hold_) texts.push_back(text);
    else inner_.message(text);
  }
  // What was held, a message a line.
  std::string text() const {
    std::string all;
    for (const std::string& t : texts) all += (all.empty() ? "" : "\n") + t;
    return all;
  }
  // Shows what was held, one box each, as it would have been shown.
  void pass() {
    restore();
    for (const std::string& t : texts) inner_.message(t);
    texts.clear();
  }
  // Puts the Prompter in force before back; what is said afterwards is no longer held.
  void restore() {
    if (previous_ != this) installPrompter(previous_);
    previous_ = this;
  }
  std::vector<std::string> texts;
  int count = 0;

 private:
  bool hold_;
  Prompter* previous_;
};
