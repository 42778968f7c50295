/*
 * Builds the launcher window from a button table, connects its controls to handlers and prepares
 * the state in common that the tools share: paths, fonts, units, preferences and the PDF engine.
 * main_menu_instance constructs the window first and then runs Event_Open, whose outcome is kept
 * in opened_. Tool buttons go through menu_Action to module_host, while the step buttons act
 * according to common::script_mode: "r" changes the file lists at once, "n" writes the step to the
 * open script file. Closing goes through close_app, which may refuse, and then Event_Close, which
 * offers to save changed preferences.
 */
#include "app/main_menu.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <cmath>
#include <system_error>

#include "app/menu_bar.h"
#include "app/modules.h"
#include "app/preferences.h"
#include "common/common.h"
#include "common/prompter.h"
#include "controls/get_user_input.h"
#include "script/line_breaks.h"
#include "ui/module_host.h"

namespace {

// Release stage of this build: 3 is the final release, anything else titles it a beta.
constexpr int kStageCode = 3;

// One launcher button. The module is the name handed to module_host, and an empty one marks a
// button that menu_Action handles itself. Positions are relative to the central widget.
struct MenuEntry {
  int index;
  const char* caption;
  const char* module;
  int left, top;
};

// The table drives button creation, module lookup and the closing of windows, so a new tool needs
// only a row here. Columns are 150 apart and rows of tools 55 apart; with buttons of 125 by 40
// that leaves gaps of 25 and 15.
const MenuEntry kMenu[] = {
    {1, "MULTIPLE COPIES", "ups", 85, 150},
    {2, "CENTRE PIN", "centre_pin", 235, 150},
    {3, "SINGLE COPY", "single_copy", 385, 150},
    {4, "TILE", "tile", 535, 150},
    {5, "ADD TEXT", "add_text", 685, 150},
    {6, "SCALE", "scale", 85, 205},
    {7, "RESIZE", "resize", 235, 205},
    {8, "SPLIT", "split", 385, 205},
    {9, "JOIN", "join", 535, 205},
    {10, "PAGES", "page", 685, 205},
    {11, "COMBINE", "combine", 85, 260},
    {12, "ROTATE / FLIP", "rotate", 235, 260},
    {13, "BLANKS", "blank_page", 385, 260},
    {14, "BLANK PDF", "blank_pdf", 535, 260},
    {15, "DUPLICATE", "duplicate", 685, 260},
    {16, "LIST PDF", "list_pdf", 85, 315},
    {100, "PDF INFO", "pdf_info", 685, 480},
    {101, "SET DEFAULTS", "defaults", 535, 480},
    {199, "SCRIPT", "", 385, 480},
};
// Must match a row of kMenu: menu_ is read with operator[] for this index, which would insert a
// null button if the row were gone.
constexpr int kScriptIndex = 199;

// Windows that close_app closes by name: every button's module, the script window and the
// reading-order window that only the script runner opens.
bool closable_module(const std::string& name) {
  // Neither name can be found through the table: the script row has an empty module and the other
  // has no row.
  if (common::equals_ci(name, "script") || common::equals_ci(name, "ss_perfect")) return true;
  for (const MenuEntry& e : kMenu)
    if (*e.module && common::equals_ci(name, e.module)) return true;
  return false;
}

// Drawn at 50 by 50 to fill Canvas1 exactly; the transparent fill comes first because a new pixmap
// has undefined content.
QPixmap small_logo() {
  QPixmap pm(50, 50);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0, 160, 224));
  p.drawRoundedRect(QRectF(2, 2, 46, 46), 8, 8);
  p.setBrush(QColor(230, 0, 126));
  p.drawRect(QRectF(30, 8, 12, 12));
  p.setPen(Qt::white);
  QFont f = p.font();
  f.setBold(true);
  f.setPixelSize(30);
  p.setFont(f);
  p.drawText(QRectF(2, 2, 40, 46), Qt::AlignCenter, QStringLiteral("P"));
  return pm;
}

// Works on a copy of the button's palette, so the other colour roles stay as they were.
void set_text_colour(QPushButton* b, const QColor& c) {
  QPalette pal = b->palette();
  pal.setColor(QPalette::ButtonText, c);
  b->setPalette(pal);
}

// Turns null by itself when the launcher is deleted, so main_menu_instance never hands out a
// dangling pointer.
QPointer<main_menu> g_launcher;

// Appends a recorded step; a step that did not reach the script file is reported, not lost
// without a word.
bool record_step(const std::string& step, std::initializer_list<std::string> lines) {
  bool ok = true;
  // After the first failed line the rest are skipped, though lines already written stay in the
  // file.
  for (const std::string& line : lines) ok = ok && common::script_out.write_line(line);
  if (!ok)
    prompter().message("Unable to write the " + step + " step to the script " +
                       common::script_out.path().filename().string());
  return ok;
}

}  // namespace

// Keeps a message of several lines within the single script line that a wait step has for it. With
// the collapse option "first", an empty line and "second" become "first||second" and then
// "first|second".
std::string wait_message_line(const std::string& text) {
  return line_breaks::to_bars(text, line_breaks::ToBars::collapse);
}

// The controls must exist before connectHandlers takes their addresses. Nothing here touches the
// disk or the engine; that is left to Event_Open.
main_menu::main_menu() {
  register_modules();
  build();
  connectHandlers();
}

main_menu::~main_menu() = default;

QPushButton* main_menu::menu(int index) const {
  // Uses find because operator[] would add a null entry for an unknown index, and connectHandlers
  // walks the same map.
  auto it = menu_.find(index);
  return it == menu_.end() ? nullptr : it->second;
}

std::string main_menu::module_of(int index) {
  for (const MenuEntry& e : kMenu)
    if (e.index == index) return e.module;
  return "";
}

void main_menu::build() {
  // The window takes ownership of the menu bar and deletes it along with itself.
  setMenuBar(MenuBar1_instance());
  setWindowTitle(QStringLiteral("Plivane Utilities"));
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);

  auto* central = new QWidget(this);
  central->setFixedSize(900, 600);
  setCentralWidget(central);
  // Ties the window to the size its content asks for, so the fixed 900 by 600 area also keeps the
  // operator from resizing it.
  layout()->setSizeConstraint(QLayout::SetFixedSize);

  // Created before the buttons and fields because later siblings are stacked above earlier ones;
  // made last, the panel would cover them.
  menu_panel = new QTabWidget(central);
  menu_panel->setGeometry(47, 46, 800, 508);
  menu_panel->addTab(new QWidget(), QStringLiteral("Plivane Utilities"));

  // The controls of the tab page are placed in window coordinates on top of the panel.
  for (const MenuEntry& e : kMenu) {
    auto* b = new QPushButton(QString::fromLatin1(e.caption), central);
    b->setGeometry(e.left, e.top, 125, 40);
    b->setFocusPolicy(Qt::NoFocus);
    b->setObjectName(QStringLiteral("menu_%1").arg(e.index));
    menu_[e.index] = b;
  }
  QPushButton* script = menu_[kScriptIndex];
  QFont bold = script->font();
  bold.setBold(true);
  script->setFont(bold);
  set_script_caption(false);

  Canvas1 = new QLabel(central);
  Canvas1->setGeometry(425, 85, 50, 50);

  Label1 = new QLabel(QStringLiteral("Units"), central);
  Label1->setGeometry(76, 105, 39, 20);
  Label1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  unit_menu = new QComboBox(central);
  unit_menu->setGeometry(122, 105, 59, 20);
  // Stands only until Event_Open refills the list from common::unit_names, which also has "pt".
  unit_menu->addItems({QStringLiteral("mm"), QStringLiteral("in"), QStringLiteral("cm")});
  unit_menu->setCurrentIndex(0);
  Label2 = new QLabel(QStringLiteral("Size Tolerance"), central);
  Label2->setGeometry(179, 105, 96, 20);
  Label2->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  tolerance = new QLineEdit(QStringLiteral("0"), central);
  tolerance->setGeometry(278, 105, 36, 22);
  tolerance->setAlignment(Qt::AlignRight);
  // The field takes focus by mouse click only, so the Tab key does not land in it.
  tolerance->setFocusPolicy(Qt::ClickFocus);
  Label3 = new QLabel(QStringLiteral("points"), central);
  Label3->setGeometry(319, 105, 44, 20);

  auto step_button = [central](const char* caption, int left, int width) {
    auto* b = new QPushButton(QString::fromLatin1(caption), central);
    b->setGeometry(left, 526, width, 20);
    b->setAutoDefault(false);
    return b;
  };
  info_button = step_button("INFO", 287, 60);
  save_button = step_button("SAVE", 350, 60);
  wait_button = step_button("WAIT", 415, 60);
  recall_button = step_button("RECALL", 479, 63);
  base_button = step_button("BASE", 545, 60);
  new_button = step_button("NEW", 610, 60);

  PushButton1 = new QPushButton(QStringLiteral("QUIT"), central);
  PushButton1->setGeometry(748, 22, 100, 20);
  PushButton1->setFont(bold);
  PushButton1->setAutoDefault(false);

  view_imposed_pdf = new QCheckBox(QStringLiteral("View Imposed PDF"), central);
  view_imposed_pdf->setGeometry(47, 566, 147, 20);
  copyright_label = new QLabel(central);
  copyright_label->setGeometry(705, 560, 141, 20);
  copyright_label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

// Connected after the initial values, so building the window changes no setting.
void main_menu::connectHandlers() {
  for (auto& [index, button] : menu_) {
    // A plain copy for the lambda, as structured bindings cannot be captured before C++20. Each
    // button thus keeps its own index.
    const int i = index;
    connect(button, &QPushButton::clicked, this, [this, i] { menu_Action(i); });
  }
  connect(unit_menu, &QComboBox::currentIndexChanged, this, [this] { unit_menu_Change(); });
  // textChanged also fires when code calls setText, and tolerance_TextChange relies on that when
  // it rewrites the field.
  connect(tolerance, &QLineEdit::textChanged, this, [this] { tolerance_TextChange(); });
  connect(view_imposed_pdf, &QCheckBox::toggled, this, [this] { view_imposed_pdf_Action(); });
  connect(PushButton1, &QPushButton::clicked, this, [this] { PushButton1_Action(); });
  connect(wait_button, &QPushButton::clicked, this, [this] { wait_button_Action(); });
  connect(save_button, &QPushButton::clicked, this, [this] { save_button_Action(); });
  connect(recall_button, &QPushButton::clicked, this, [this] { recall_button_Action(); });
  connect(info_button, &QPushButton::clicked, this, [this] { info_button_Action(); });
  connect(base_button, &QPushButton::clicked, this, [this] { base_button_Action(); });
  connect(new_button, &QPushButton::clicked, this, [this] { new_button_Action(); });
}

// The order matters: paths are set before the files are used, defaults are loaded before the font
// fallbacks, and preferences are read before the unit list selects its entry. An early return
// leaves opened_ false, which makes Event_Close skip saving.
bool main_menu::Event_Open() {
  common::copyright_text = "\u00A9 2026 Plivane";
  copyright_label->setText(QString::fromStdString(common::copyright_text));

  common::bit_suffix.clear();
  common::app_name = "Plivane";
  common::version_text = std::to_string(PLIVANE_VERSION_MAJOR) + "." + std::to_string(PLIVANE_VERSION_MINOR) + "." +
                         std::to_string(PLIVANE_VERSION_BUG);
  const std::string title = common::app_name +
                            (kStageCode == 3 ? " Utilities - Version : " : " Utilities - Beta Version : ") +
                            common::version_text + common::bit_suffix;
  setWindowTitle(QString::fromStdString(title));
  menu_panel->setTabText(0, QString::fromStdString(title));

  const common::Path data_dir = common::data_folder();
  std::error_code ec;
  if (!std::filesystem::is_directory(data_dir, ec)) std::filesystem::create_directories(data_dir, ec);
  // The second look decides, not the error code: a folder made by another process in the meantime
  // counts as success, a plain file of that name as failure.
  if (!std::filesystem::is_directory(data_dir, ec)) {
    prompter().message("Unable to install application.");
    return false;
  }

  common::defaults_file = data_dir / "defaults.txt";
  common::pref_file = data_dir / "pref.txt";
  common::plate_desc_file = data_dir / "plate_desc.txt";
  common::scripts_folder = data_dir / "scripts";
  common::start_pdf_file = data_dir / "start_pdfo.pdf";

  // Turns two hex digits into one byte, for example "4A" into 74. An odd digit at the end is
  // ignored, and a pair that does not start with a hex digit makes std::stoi throw.
  auto write_start_pdf = [] {
    std::string bytes;
    const std::string& hex = common::start_pdf_hex;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
      bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return common::write_file_atomic(common::start_pdf_file, bytes);
  };
  // Without its start PDF or scripts folder the program is not installed as it needs to be.
  if (!std::filesystem::exists(common::start_pdf_file, ec) && !write_start_pdf()) {
    prompter().message("Unable to install application.");
    return false;
  }
  if (!std::filesystem::exists(common::scripts_folder, ec))
    std::filesystem::create_directory(common::scripts_folder, ec);
  if (!std::filesystem::is_directory(common::scripts_folder, ec)) {
    prompter().message("Unable to install application.");
    return false;
  }

  common::open_modules.clear();

  // Empty and 0 mean "not set". What load_defaults_file leaves that way gets a fallback further
  // down, once the font list is known.
  common::default_font.clear();
  common::default_font_style.clear();
  common::default_font_size = 0;
  common::load_defaults_file();

  // The shared engine is ready before the launcher is shown, so no tool can run without it.
  common::pdf = std::make_unique<PdfEngine>();
  // The start PDF only proves the engine reads files. Left open, it would count among the
  // imports of the first output and could raise that output's PDF version.
  if (const int start = common::pdf->OpenImportFile(common::start_pdf_file.string(), 0, ""); start >= 0)
    common::pdf->CloseImportFileEx(start);

  read_preferences();

  common::unit_names = {"mm", "in", "cm", "pt"};
  {
    // Without the block, refilling would run unit_menu_Change as soon as "mm" became the current
    // entry, and a stored "in" would be overwritten before it could be selected.
    const QSignalBlocker block(unit_menu);
    unit_menu->clear();
    for (const std::string& u : common::unit_names) unit_menu->addItem(QString::fromStdString(u));
    unit_menu->setCurrentIndex(common::index_of(common::unit_names, common::unit));
  }
  // Called by hand because the signals were blocked. It takes over the unit as the list spells it;
  // with no entry selected the unit stays unchanged.
  unit_menu_Change();

  // The step buttons stay hidden until a script needs them; show_recording brings up three of
  // them.
  for (QPushButton* b : {wait_button, save_button, recall_button, info_button, base_button, new_button})
    b->setVisible(false);
  Canvas1->setPixmap(small_logo());

  common::script_mode.clear();

  common::font_names = PdfEngine::FontFamilies();
  common::font_styles.clear();
  if (common::default_font.empty()) {
    // The first of these that is installed wins, spelled as the font list has it. If none is found
    // the first family is used, and with an empty list the name stays empty.
    for (const char* f : {"Helvetica", "Arial", "Courier"}) {
      if (common::index_of(common::font_names, f) >= 0) {
        common::default_font = common::font_names[common::index_of(common::font_names, f)];
        break;
      }
    }
    if (common::default_font.empty() && !common::font_names.empty()) common::default_font = common::font_names.front();
  }
  common::font_styles = {"Normal", "Bold", "Italic", "BoldItalic"};
  if (common::default_font_style.empty()) common::default_font_style = common::font_styles.front();
  if (common::default_font_size == 0) common::default_font_size = 10;

  opened_ = true;
  return true;
}

// Sets fallback values first and lets the first line of the preference file override them. Unknown
// keys are skipped, and for a repeated key the later item wins.
void main_menu::read_preferences() {
  // The field always shows the tolerance in force, so a later save writes what is used.
  common::unit = "mm";
  common::tolerance = 1;
  {
    const QSignalBlocker block(tolerance);
    tolerance->setText(QStringLiteral("1"));
  }
  std::error_code ec;
  if (std::filesystem::exists(common::pref_file, ec)) {
    std::string line;
    prefs::read_first_line(common::pref_file, line);
    for (const prefs::Item& item : prefs::parse_line(line)) {
      if (common::equals_ci(item.key, "view_imposed")) {
        view_imposed_pdf->setChecked(common::variant_to_bool(item.value));
      } else if (common::equals_ci(item.key, "pref_unit")) {
        if (!item.value.empty()) common::unit = common::valid_unit(item.value);
      } else if (common::equals_ci(item.key, "tolerance")) {
        if (!item.value.empty()) {
          common::tolerance = common::val(item.value);
          // Signals are not blocked here, so a stored text with a unit is converted: "1in" makes
          // tolerance_TextChange rewrite the field as 72.00 and set the tolerance again from that.
          tolerance->setText(QString::fromStdString(item.value));
        }
      }
    }
    // Read from the box itself, since toggled fires only when the state really changes.
    common::view_imposed = view_imposed_pdf->isChecked();
    common::saved_unit = common::unit;
  } else {
    view_imposed_pdf->setChecked(false);
    common::view_imposed = false;
    // With no preference file the saved unit is empty and so differs from "mm"; Event_Close then
    // offers to save even if nothing was touched.
    common::saved_unit.clear();
  }
  common::saved_view_imposed = common::view_imposed;
  common::saved_tolerance = common::tolerance;
}

void main_menu::unit_menu_Change() {
  const std::string selected = unit_menu->currentText().toStdString();
  if (!common::equals_ci(selected, common::unit) && !common::open_modules.empty()) {
    prompter().message("Please close all open windows before changing units.");
    // Puts the old unit back, which runs this handler once more; the selection then equals
    // common::unit, so no second message appears.
    unit_menu->setCurrentIndex(common::index_of(common::unit_names, common::unit));
    return;
  }
  if (!selected.empty()) common::unit = selected;
}

// Runs on each edit and converts as soon as a unit is complete: "10mm" gives 10 / 25.4 * 72 =
// 28.346, shown as 28.35, and "0.5in" gives 36.00. Text without a unit is taken as points.
void main_menu::tolerance_TextChange() {
  const std::string text = tolerance->text().toStdString();
  if (text.size() >= 2) {
    std::string suffix = text.substr(text.size() - 2);
    for (char& c : suffix) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const double number = common::val(text.substr(0, text.size() - 2));
    // NAN stands for "no unit found"; the isfinite test also turns away a number too large to
    // convert.
    double points = NAN;
    if (suffix == "mm") points = number / 25.4 * 72;
    else if (suffix == "cm") points = number / 2.54 * 72;
    else if (suffix == "in") points = 72 * number;
    if (std::isfinite(points)) {
      // The nested call ends at once because the new text finishes in two decimals, not in a unit.
      tolerance->setText(QString::fromStdString(common::format_fixed(points, 2)));
      return;  // the new text ran this handler and set the tolerance
    }
  }
  common::tolerance = common::val(text);
}

void main_menu::view_imposed_pdf_Action() { common::view_imposed = view_imposed_pdf->isChecked(); }

void main_menu::menu_Action(int index) {
  if (index == kScriptIndex) {
    // The caption is the state of this button, so the texts in set_script_caption must stay in
    // step with this comparison.
    if (common::equals_ci(menu_[kScriptIndex]->text().toStdString(), "SCRIPT")) module_host::openModuleWindow("script");
    else end_recording();
    return;
  }
  const std::string module = module_of(index);
  if (!module.empty()) module_host::openModuleWindow(module);
}

void main_menu::set_script_caption(bool recording) {
  QPushButton* b = menu_[kScriptIndex];
  b->setText(recording ? QStringLiteral("STOP SCRIPT") : QStringLiteral("SCRIPT"));
  set_text_colour(b, recording ? QColor(255, 0, 0) : QColor(0, 0, 255));
}

// Changes only the buttons. The script mode and the output file are left to the caller.
void main_menu::show_recording() {
  set_script_caption(true);
  info_button->setVisible(false);
  wait_button->setVisible(true);
  save_button->setVisible(true);
  recall_button->setVisible(true);
  base_button->setVisible(false);
  new_button->setVisible(false);
}

// The mode is cleared along with closing the file, so a later step button does not try to write to
// it.
void main_menu::end_recording() {
  common::script_mode.clear();
  common::script_out.close();
  for (QPushButton* b : {info_button, wait_button, save_button, recall_button, base_button, new_button})
    b->setVisible(false);
  set_script_caption(false);
}

// Returns true when the operator chooses to stay, and callers must then give up closing. With no
// open windows there is no question.
bool main_menu::close_app() {
  if (common::open_modules.empty()) return false;
  if (!common::confirm_yes_no("There are Open Windows. Do you wish to close them and logout?")) return true;
  // Last opened first; each window takes its own entry out as it closes.
  for (int i = static_cast<int>(common::open_modules.size()) - 1; i >= 0; --i) {
    // Closing one window may remove more than one entry. If three shrink to one after index 2,
    // index 1 is past the end and is skipped, and index 0 still gets its turn.
    if (i >= static_cast<int>(common::open_modules.size())) continue;
    // A copy, because the entry is removed from the list while its window closes.
    const std::string name = common::open_modules[i];
    if (closable_module(name)) module_host::closeModuleWindow(name);
  }
  return false;
}

void main_menu::PushButton1_Action() {
  if (close_app()) return;
  // close() runs closeEvent before it returns; the flag keeps that from asking about open windows
  // a second time. It is reset afterwards so that a later close from the title bar asks again.
  close_checked_ = true;
  close();
  close_checked_ = false;
}

void main_menu::closeEvent(QCloseEvent* event) {
  if (!close_checked_ && close_app()) {
    event->ignore();
    return;
  }
  Event_Close();
  event->accept();
}

void main_menu::Event_Close() {
  // If opening failed, the preference path and the saved values may not have been set, so there is
  // nothing to compare or write.
  if (!opened_) return;
  // A recording still running keeps every step it wrote.
  if (common::script_mode == "n") common::script_out.close();

  common::save_prefs = false;
  // Compares with the values kept by read_preferences, so a setting that was changed and put back
  // raises no question.
  const bool changed = !common::equals_ci(common::unit, common::saved_unit) ||
                       view_imposed_pdf->isChecked() != common::saved_view_imposed ||
                       common::tolerance != common::saved_tolerance;
  if (changed && common::ask_yes_no("Save Preferences ?")) common::save_prefs = true;
  // The tolerance is written as the field's text, not as the parsed number. A failed write is
  // reported but does not stop the window from closing.
  if (common::save_prefs &&
      !prefs::write(common::pref_file, common::unit, tolerance->text().toStdString(), common::view_imposed))
    prompter().message("Unable to save preferences to " + common::pref_file.string());
}

void main_menu::wait_button_Action() {
  if (common::script_mode == "r") {
    common::script_wait = true;
  } else if (common::script_mode == "n") {
    // The dialog has to come first, since the message is taken from common::user_input afterwards.
    get_user_input_instance()->ShowModal();
    record_step("wait", {"wait", wait_message_line(common::user_input)});
  }
}

void main_menu::save_button_Action() {
  if (common::script_mode == "r") {
    // Moves the current batch behind what is already saved: saved {a} and input {b, c} become
    // saved {a, b, c} and an empty input.
    common::saved_files.insert(common::saved_files.end(), common::input_files.begin(), common::input_files.end());
    common::input_files.clear();
  } else if (common::script_mode == "n") {
    if (!record_step("save", {"save"})) return;
    // Goes through the wait button, so the wait step is recorded directly after this one by the
    // same handler.
    if (common::ask_yes_no("Wait for user input ?")) wait_button->click();
  }
}

void main_menu::recall_button_Action() {
  if (common::script_mode == "r") {
    // Saved files go in front of the current ones: saved {a, b} and input {c} give input {a, b,
    // c}. The saved list is emptied so that a second recall does not add them twice.
    common::input_files.insert(common::input_files.begin(), common::saved_files.begin(), common::saved_files.end());
    common::saved_files.clear();
    common::script_wait = false;
  } else if (common::script_mode == "n") {
    if (!record_step("recall", {"recall"})) return;
    if (common::ask_yes_no("Wait for user input ?")) wait_button->click();
  }
}

void main_menu::info_button_Action() {}

// Puts the remembered file at the front of the batch. It stays remembered, so the step can be
// repeated for later batches.
void main_menu::base_button_Action() {
  if (common::script_mode != "r") return;
  // Nothing remembered: an empty entry would only make the next tool fail.
  if (!common::base_file.empty()) common::input_files.insert(common::input_files.begin(), common::base_file);
  common::script_wait = false;
}

// Remembers the first file of the batch for base_button_Action and leaves the batch itself as it
// is.
void main_menu::new_button_Action() {
  if (common::script_mode != "r") return;
  // An empty batch has no file to remember; the one remembered before stays.
  if (!common::input_files.empty()) common::base_file = common::input_files.front();
  common::script_wait = false;
}

main_menu* main_menu_instance() {
  if (!g_launcher) {
    // Stored before Event_Open runs, so a call made during opening gets this object and does not
    // build a second one. The launcher is returned even if opening failed; callers check opened()
    // and delete it themselves.
    g_launcher = new main_menu();
    g_launcher->Event_Open();
  }
  return g_launcher;
}
