// Every tool window at its fixed size: the text of each label and button, measured with the
// widget's own font, fits inside the control and inside what holds it, and nothing on the window
// is drawn over the tab.
#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>

#include "app/modules.h"
#include "launcher_fixture.h"
#include "ui/module_window.h"

namespace {

// The text as drawn: "&&" shows one "&", a single "&" marks the shortcut letter.
QString shown(QString text) {
  text.replace("&&", QChar(1));
  text.remove('&');
  text.replace(QChar(1), '&');
  return text;
}

// Where the widget draws its text, in its own coordinates: as wide and as high as the text
// needs, placed as the widget aligns it; empty for widgets without a text.
QRect text_rect(QWidget* w) {
  const QFontMetrics fm = w->fontMetrics();
  auto placed = [&](const QRect& room, Qt::Alignment align, int width, int height) {
    int x = room.left();
    if (align & Qt::AlignRight) x = room.right() + 1 - width;
    else if (align & Qt::AlignHCenter) x = room.left() + (room.width() - width) / 2;
    int y = room.top() + (room.height() - height) / 2;
    if (align & Qt::AlignTop) y = room.top();
    return QRect(x, y, width, height);
  };
  if (auto* l = qobject_cast<QLabel*>(w)) {
    if (l->text().isEmpty() || l->textFormat() == Qt::RichText) return {};
    const QRect room = l->contentsRect().adjusted(l->margin(), l->margin(), -l->margin(), -l->margin());
    if (l->wordWrap())
      return placed(room, l->alignment() | Qt::AlignTop, room.width(),
                    fm.boundingRect(room, Qt::TextWordWrap | l->alignment(), l->text()).height());
    return placed(room, l->alignment(), fm.horizontalAdvance(l->text()), fm.height());
  }
  auto* b = qobject_cast<QAbstractButton*>(w);
  if (!b || shown(b->text()).isEmpty()) return {};
  const int width = fm.horizontalAdvance(shown(b->text()));
  QStyle* style = w->style();
  if (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w)) {
    const bool check = qobject_cast<QCheckBox*>(w);
    const int lead =
        style->pixelMetric(check ? QStyle::PM_IndicatorWidth : QStyle::PM_ExclusiveIndicatorWidth, nullptr, w) +
        style->pixelMetric(check ? QStyle::PM_CheckBoxLabelSpacing : QStyle::PM_RadioButtonLabelSpacing, nullptr, w);
    return placed(w->rect().adjusted(lead, 0, 0, 0), Qt::AlignLeft, width, fm.height());
  }
  const int margin = style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, w);
  return placed(w->rect().adjusted(margin, 0, -margin, 0), Qt::AlignHCenter, width, fm.height());
}

// What is wrong with the texts and placement of one open window, one line per fault.
std::vector<std::string> faults_of(QDialog* window) {
  std::vector<std::string> faults;
  auto name = [](QWidget* w) {
    QString text =
        qobject_cast<QLabel*>(w) ? qobject_cast<QLabel*>(w)->text() : qobject_cast<QAbstractButton*>(w)->text();
    return std::string(w->metaObject()->className()) + " \"" + text.toStdString() + "\"";
  };
  for (QWidget* w : window->findChildren<QWidget*>()) {
    if (!w->isVisible()) continue;
    const QRect text = text_rect(w);
    if (text.isEmpty()) continue;
    if (!w->rect().contains(text))
      faults.push_back(name(w) + " needs " + std::to_string(text.width()) + " x " + std::to_string(text.height()) +
                       ", has " + std::to_string(w->width()) + " x " + std::to_string(w->height()));
    else if (QWidget* holder = w->parentWidget(); holder && !holder->rect().contains(text.translated(w->pos())))
      faults.push_back(name(w) + " is cut by the edge of its " + holder->metaObject()->className());
  }
  if (auto* m = dynamic_cast<ModuleWindow*>(window)) {
    QTabBar* bar = m->TabPanel1->tabBar();
    const QRect tab = bar->tabRect(0).translated(bar->mapTo(window, QPoint(0, 0)));
    for (QWidget* w : window->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
      if (w != m->TabPanel1 && w->isVisible() && w->geometry().intersects(tab))
        faults.push_back((text_rect(w).isEmpty() ? std::string(w->metaObject()->className()) : name(w)) +
                         " is drawn over the tab");
  }
  return faults;
}

}  // namespace

TEST_F(LauncherTest, EveryToolWindowShowsItsTextsWhole) {
  open();
  common::unit = "mm";
  for (const char* module :
       {"ups",       "centre_pin", "single_copy", "tile",       "add_text", "scale",      "resize",
        "split",     "join",       "page",        "combine",    "rotate",   "blank_page", "blank_pdf",
        "duplicate", "list_pdf",   "pdf_info",    "ss_perfect", "defaults", "script"}) {
    SCOPED_TRACE(module);
    ASSERT_TRUE(module_host::openModuleWindow(module));
    QDialog* window = module_host::moduleWindow(module);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(faults_of(window), std::vector<std::string>{});
    // Options show and hide controls and change captions: each state a click reaches is checked.
    for (QAbstractButton* option : window->findChildren<QAbstractButton*>()) {
      if (!option->isVisible() || !option->isEnabled() || !option->isCheckable()) continue;
      option->click();
      const std::vector<std::string> faults = faults_of(window);
      EXPECT_EQ(faults, std::vector<std::string>{}) << "after a click on " << option->text().toStdString();
    }
    module_host::closeModuleWindow(module);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}
