/*
 * Lets the operator give a value to each {name} in common::variables_text and puts the values in
 * place. Loading scans the text, lists each distinct name once in a table and records it in v; OK
 * scans the text again and replaces each placeholder with the value from its row. Both scans use
 * next_placeholder, so they agree on what a placeholder is. Entry i of v belongs to table row i,
 * and variables_text must stay the same between loading and OK.
 */
#include "controls/get_variables.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "common/common.h"
#include "controls/get_input.h"
#include "controls/modal.h"

namespace {

struct Placeholder {
  std::size_t open;   // position of "{"
  std::size_t close;  // position of "}"
};

// The next placeholder at or after `from`. A "{" without a "}" after it ends the scan, so the
// listing and the replacement both leave that tail as plain text.
bool next_placeholder(const std::string& text, std::size_t from, Placeholder& found) {
  const std::size_t p = text.find('{', from);
  if (p == std::string::npos) return false;
  // The first "}" closes the placeholder, so "{a{b}" has the name "a{b" and "{}" an empty one.
  const std::size_t q = text.find('}', p + 1);
  if (q == std::string::npos) return false;
  found = {p, q};
  return true;
}

QString cell_text(const QTableWidget* list, int row, int column) {
  // A cell that was never given an item reads as empty text.
  const QTableWidgetItem* item = list->item(row, column);
  return item ? item->text() : QString();
}

void set_cell_text(QTableWidget* list, int row, int column, const QString& text) {
  if (QTableWidgetItem* item = list->item(row, column)) item->setText(text);
  else list->setItem(row, column, new QTableWidgetItem(text));
}

}  // namespace

// Names come in order of appearance, repeats included: "{a} {b} {a}" gives a, b, a.
std::vector<std::string> placeholder_names(const std::string& text) {
  std::vector<std::string> names;
  Placeholder ph;
  for (std::size_t from = 0; next_placeholder(text, from, ph); from = ph.close + 1)
    names.push_back(text.substr(ph.open + 1, ph.close - ph.open - 1));
  return names;
}

get_variables::get_variables(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Variable Input Form"));
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinMaxButtonsHint);
  setModal(true);
  resize(600, 294);

  TextArea1 = new QPlainTextEdit(this);
  TextArea1->setReadOnly(true);
  // The window may be resized; its controls keep their size and place.
  TextArea1->setFixedSize(580, 80);

  var_list = new QTableWidget(0, 2, this);
  var_list->setFixedSize(580, 150);
  var_list->setHorizontalHeaderLabels({QStringLiteral("Key"), QStringLiteral("Value")});
  var_list->verticalHeader()->hide();
  var_list->setColumnWidth(0, 80);
  var_list->horizontalHeader()->setStretchLastSection(true);
  var_list->horizontalHeader()->setSectionsMovable(false);
  var_list->setShowGrid(true);
  var_list->setDragEnabled(false);
  var_list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // Values are edited through the click handler only.
  var_list->setEditTriggers(QAbstractItemView::NoEditTriggers);

  PushButton1 = new QPushButton(QStringLiteral("OK"), this);
  PushButton1->setAutoDefault(false);
  PushButton2 = new QPushButton(QStringLiteral("Cancel"), this);
  PushButton2->setAutoDefault(false);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(PushButton2);
  buttons->addWidget(PushButton1);
  auto* layout = new QVBoxLayout(this);
  // Lets the window be made smaller than its fixed-size controls, which the layout would otherwise
  // prevent.
  layout->setSizeConstraint(QLayout::SetNoConstraint);
  layout->addWidget(TextArea1, 0, Qt::AlignLeft);
  layout->addWidget(var_list, 0, Qt::AlignLeft);
  auto* button_row = new QWidget(this);
  button_row->setFixedWidth(580);
  button_row->setLayout(buttons);
  // Without margins the buttons end level with the right edge of the table, which is 580 wide too.
  buttons->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(button_row, 0, Qt::AlignLeft);
  layout->addStretch(1);

  connect(var_list, &QTableWidget::cellClicked, this,
          [this](int row, int column) { var_list_CellClick(var_list, row, column); });
  connect(PushButton1, &QPushButton::clicked, this, &get_variables::PushButton1_Action);
  connect(PushButton2, &QPushButton::clicked, this, &get_variables::PushButton2_Action);

  Event_Open();
}

void get_variables::ShowModal() { show_modal(*this); }

void get_variables::Event_Open() {
  setWindowTitle(QString::fromStdString(common::variables_title));
  TextArea1->setPlainText(QString::fromStdString(common::variables_text));
  // v and the rows are emptied and filled together, because OK uses an index in v as a row number.
  v.clear();
  var_list->setRowCount(0);
  for (const std::string& name : placeholder_names(common::variables_text)) {
    // A repeated name gets one row, and its value goes to every place where the name stands.
    if (common::index_of(v, name) >= 0) continue;
    const int row = var_list->rowCount();
    var_list->insertRow(row);
    auto* key = new QTableWidgetItem(QString::fromStdString(name));
    key->setFlags(key->flags() & ~Qt::ItemIsEditable);
    var_list->setItem(row, 0, key);
    var_list->setItem(row, 1, new QTableWidgetItem(QString()));
    v.push_back(name);
  }
}

void get_variables::PushButton1_Action() {
  const std::string& text = common::variables_text;
  std::string result;
  std::size_t from = 0;
  Placeholder ph;
  // With Ann as the value of name, "Dear {name}!" is put together from "Dear ", "Ann" and "!". The
  // scan runs over the old text, so braces inside a value are kept as typed and not replaced in
  // turn.
  while (next_placeholder(text, from, ph)) {
    result.append(text, from, ph.open - from);
    const int row = common::index_of(v, text.substr(ph.open + 1, ph.close - ph.open - 1));
    if (row >= 0) result += cell_text(var_list, row, 1).toStdString();
    from = ph.close + 1;
  }
  // The rest after the last placeholder, including a "{" that is never closed.
  result.append(text, from, std::string::npos);
  common::variables_text = result;
  done(QDialog::Accepted);
}

void get_variables::PushButton2_Action() { done(QDialog::Rejected); }

get_variables* get_variables_instance() {
  static QPointer<get_variables> open;
  if (!open) {
    open = new get_variables(QApplication::activeWindow());
    open->setAttribute(Qt::WA_DeleteOnClose);
  }
  return open;
}

bool var_list_CellClick(QTableWidget* list, int row, int column, int /*x*/, int /*y*/) {
  if (!list || row < 0 || row >= list->rowCount()) return false;
  if (column == 0) {
    // A click on the key edits the value in the larger text dialog. Its Cancel leaves input_text
    // alone, so the old value is written back unchanged.
    common::input_text = cell_text(list, row, 1).toStdString();
    get_input_instance()->ShowModal();
    set_cell_text(list, row, 1, QString::fromStdString(common::input_text));
  } else {
    // editItem() needs an existing item; it opens the editor even though NoEditTriggers stops
    // clicks and keys from doing so.
    if (!list->item(row, 1)) list->setItem(row, 1, new QTableWidgetItem(QString()));
    list->editItem(list->item(row, 1));
  }
  return false;
}
