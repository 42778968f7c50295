#pragma once
// A Prompter that hands questions and dialogs on to another one; the classes built on it decide
// what happens to messages (held back for one box, counted).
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
