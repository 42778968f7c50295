#include "ui/module_host.h"

#include <QPointer>
#include <map>

#include "common/common.h"

namespace module_host {
namespace {

struct Entry {
  std::string name;  // as registered: the name listed in open_modules
  Accessor accessor;
  QPointer<QDialog> window;
};

std::string key(const std::string& name) {
  std::string k = name;
  for (char& c : k)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return k;
}

std::map<std::string, Entry>& registry() {
  static std::map<std::string, Entry> entries;
  return entries;
}

Entry* find(const std::string& name) {
  auto it = registry().find(key(name));
  return it == registry().end() ? nullptr : &it->second;
}

bool g_blocking = true;

}  // namespace

void registerModuleWindow(const std::string& name, Accessor accessor) {
  Entry& e = registry()[key(name)];
  e.name = name;
  e.accessor = std::move(accessor);
}

bool isRegistered(const std::string& name) { return find(name) != nullptr; }

bool openModuleWindow(const std::string& name) {
  Entry* e = find(name);
  if (!e || !e->accessor || isModuleOpen(name)) return false;
  // Listed before the window exists: its opening may already look at the list.
  common::open_modules.push_back(e->name);
  QDialog* w = e->accessor();
  if (!w) {
    moduleWindowClosed(e->name);
    return false;
  }
  e->window = w;
  // A window finished by any path (its own close, reject, done) leaves the list.
  if (!w->property("plivane_module_host").toBool()) {
    w->setProperty("plivane_module_host", true);
    const std::string listed = e->name;
    QObject::connect(w, &QDialog::finished, [listed] { moduleWindowClosed(listed); });
  }
  if (g_blocking) {
    w->exec();
  } else {
    w->setWindowModality(Qt::ApplicationModal);
    w->show();
  }
  return true;
}

bool closeModuleWindow(const std::string& name) {
  Entry* e = find(name);
  QDialog* w = e ? e->window.data() : nullptr;
  if (!w || !w->isVisible()) {
    // Nothing is open under this name: a stale entry would block the next opening.
    moduleWindowClosed(e ? e->name : name);
    return true;
  }
  return w->close();
}

bool isModuleOpen(const std::string& name) { return common::index_of(common::open_modules, name) >= 0; }

QDialog* moduleWindow(const std::string& name) {
  Entry* e = find(name);
  if (!e || !e->window || !e->window->isVisible()) return nullptr;
  return e->window.data();
}

void moduleWindowClosed(const std::string& name) { common::remove_first(common::open_modules, name); }

void setBlockingOpen(bool blocking) { g_blocking = blocking; }
bool blockingOpen() { return g_blocking; }

}  // namespace module_host
