/*
 * Records each call before answering it, so a test can check what was asked even when no answer
 * was queued. Messages and questions also go into one shared list that keeps their order, while
 * each kind of dialog draws on a queue of its own.
 */
#include "scripted_prompter.h"

namespace testsupport {

// Installing hands back the prompter active until now, which the destructor reinstalls; nested
// instances must therefore be destroyed in reverse order.
ScriptedPrompter::ScriptedPrompter() { previous_ = installPrompter(this); }

ScriptedPrompter::~ScriptedPrompter() { installPrompter(previous_); }

void ScriptedPrompter::clearRecords() {
  messages.clear();
  questions.clear();
  all.clear();
  dialogs.clear();
}

void ScriptedPrompter::message(const std::string& text) {
  messages.push_back(text);
  all.push_back(text);
}

bool ScriptedPrompter::askYesNo(const std::string& text) {
  questions.push_back(text);
  all.push_back(text);
  // With one yes queued and defaultAnswer false, the first question gets true and later ones
  // false.
  if (answers.empty()) return defaultAnswer;
  bool a = answers.front();
  answers.pop_front();
  return a;
}

namespace {
template <class T>
T takeFront(std::deque<T>& q) {
  if (q.empty()) return T();
  T v = std::move(q.front());
  q.pop_front();
  return v;
}
}  // namespace

std::vector<std::string> ScriptedPrompter::openFiles(const std::string& title, const std::string& startDir,
                                                     const std::string& filter) {
  dialogs.push_back({"openFiles", title, startDir, filter, {}});
  return takeFront(openFilesResults);
}

std::string ScriptedPrompter::openFile(const std::string& title, const std::string& startDir,
                                       const std::string& filter) {
  dialogs.push_back({"openFile", title, startDir, filter, {}});
  return takeFront(openFileResults);
}

std::string ScriptedPrompter::saveFile(const std::string& title, const std::string& startDir,
                                       const std::string& suggestedName, const std::string& filter) {
  // DialogCall holds filter before suggestedName, the reverse of the parameters.
  dialogs.push_back({"saveFile", title, startDir, filter, suggestedName});
  return takeFront(saveFileResults);
}

std::string ScriptedPrompter::chooseFolder(const std::string& title, const std::string& startDir) {
  dialogs.push_back({"chooseFolder", title, startDir, {}, {}});
  return takeFront(folderResults);
}

}  // namespace testsupport
