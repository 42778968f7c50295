/*
 * Runs one of nine page operations over the PDFs in the input list. The radio group even_odd picks
 * the operation, and its index, kept in ex_index, decides which fields even_odd_Action() shows,
 * which code and messages apply and which writer is called. do_action() walks common::input_files,
 * sets cfn and pdf_in for the entry, and calls get_select_pages(), get_split_pages() or
 * bw_color(); these read the controls, give the settings to pageops and pass their output on for a
 * later step. Both members have to be set before one of the three is called.
 */
#include "tools/page/gui/page_window.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QRadioButton>
#include <QThread>

#include "common/prompter.h"
#include "controls/help_windows.h"
#include "controls/select_on_focus.h"
#include "tools/page/page_writer.h"

// The base class handles the key first, so KeyUp finds the new text already in the field. KeyUp
// may be left unset.
void page_field::keyReleaseEvent(QKeyEvent* event) {
  QLineEdit::keyReleaseEvent(event);
  if (KeyUp) KeyUp(event->text());
}

namespace {

constexpr const char* kListHint = "e.g. 1,5-7,10";
constexpr const char* kSplitHint =
    "30 (Split into 30 page files) or 1-20,35-60,70-80 to split into three files, S2 to split as odd and "
    "even, Sn to split into n sections, PL for Portrait and Landscale";

// The selection writer's code for each operation (6 and 8 have writers of their own).
constexpr char kCodes[] = {'s', 'e', 'o', 'r', 'i', 'd', '\0', 'c', '\0'};

struct Messages {
  const char* success;
  const char* failure;
};
// Same index as kCodes. Entries 6 and 8 have no success text because do_action() words theirs
// itself.
constexpr Messages kMessages[] = {
    {" created with selected pages.", "Unable to select pages in "},
    {" created with even pages.", "Unable to extract Even pages in "},
    {" created with odd pages.", "Unable to extract Odd pages in "},
    {" created with pages in reverse order.", "Unable to reverse pages in "},
    {" created with interleaved pages.", "Unable to interleave pages in "},
    {" created with pages deleted.", "Unable to delete pages in "},
    {"", "Unable to split pages in "},
    {" created with re-ordered pages.", "Unable to re-order pages in calendar format in "},
    {"", "Unable to separate B&W and Color pages in "},
};

}  // namespace

page::page() : ModuleWindow("Document Pages", "DOCUMENT PAGES") {
  ex_pages = new page_field(tab);
  ex_pages->setGeometry(on_tab(252, 255, 396, 22));
  connect_select_on_focus(ex_pages);
  Label13 = new QLabel(kListHint, tab);
  Label13->setGeometry(on_tab(70, 281, 760, 20));
  // Centred across; the long split hint takes a second line below.
  Label13->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  Label13->setWordWrap(true);
  QFont small = Label13->font();
  small.setPointSize(10);
  Label13->setFont(small);

  even_odd = new RadioGroup(this);
  struct Member {
    const char* caption;
    int x, y, w;
  };
  // The position in this table becomes the index used by ex_index, kCodes, kMessages and the
  // switch in even_odd_Action(), so these change together. In a Qt caption "&&" shows as one
  // ampersand.
  const Member members[] = {{"Select Pages", 167, 195, 110},
                            {"Even Pages", 167, 160, 92},
                            {"Odd Pages", 282, 160, 91},
                            {"Reverse Pages", 397, 160, 117},
                            {"Interleave", 522, 160, 85},
                            {"Delete Pages", 282, 195, 110},
                            {"Split into N Files", 632, 195, 128},
                            {"Calendar Order", 632, 160, 119},
                            {"Separate B&&W and Color Pages", 397, 195, 225}};
  for (const Member& m : members) even_odd->add(m.caption, tab)->setGeometry(on_tab(m.x, m.y, m.w, 20));

  last_page = new QCheckBox("Last Page", tab);
  last_page->setGeometry(on_tab(397, 227, 85, 20));
  last_page->hide();
  back = new QCheckBox("Include Back", tab);
  back->setGeometry(on_tab(252, 227, 106, 20));
  inter_pages = new QLineEdit("2", tab);
  inter_pages->setGeometry(on_tab(609, 227, 39, 22));
  inter_pages->setAlignment(Qt::AlignRight);
  inter_pages->hide();
  sec_label = new QLabel("Sections", tab);
  sec_label->setGeometry(on_tab(545, 227, 59, 20));
  sec_label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  sec_label->hide();

  action_button->setText("Extract PDF");

  // Handlers last: the form's own values run none of them.
  even_odd->Action = [this](int i) { even_odd_Action(i); };
  ex_pages->KeyUp = [this](const QString& key) { ex_pages_KeyUp(key); };
  connect(last_page, &QCheckBox::toggled, this, [this] { last_page_Action(); });
  connect(back, &QCheckBox::toggled, this, [this] { back_Action(); });
}

page* page_instance() {
  static QPointer<page> window;
  return module_instance(window);
}

// The optional controls are hidden first and each case then shows its own, so nothing from the
// previous operation stays on screen.
void page::even_odd_Action(int i) {
  back->hide();
  last_page->hide();
  sec_label->hide();
  inter_pages->hide();
  last_page->setChecked(false);
  ex_index = i;
  // The typed text is cleared whether the field is shown or hidden, so a page list isn't taken
  // over as a split specification.
  auto field = [this](bool shown) {
    ex_pages->setVisible(shown);
    Label13->setVisible(shown);
    ex_pages->clear();
    if (!shown) Label13->clear();
  };
  switch (i) {
    case 0:
    case 5:
      field(true);
      Label13->setText(kListHint);
      back->show();
      back->setChecked(false);
      ex_pages->setFocus();
      break;
    case 6:
      field(true);
      Label13->setText(kSplitHint);
      fit_text(Label13);
      ex_pages->setFocus();
      break;
    case 8:
      field(false);
      back->setChecked(true);
      back->show();
      break;
    case 4:
      field(false);
      sec_label->show();
      inter_pages->setText("2");
      inter_pages->show();
      inter_pages->setFocus();
      last_page->setChecked(false);
      last_page->show();
      break;
    case 1:
    case 2:
    case 3:
      field(false);
      // The field is hidden here, yet get_select_pages() passes its text whatever the operation,
      // so it is given a fixed value.
      inter_pages->setText("1");
      break;
    case 7:
      field(false);
      inter_pages->setText("1");
      sec_label->show();
      inter_pages->show();
      inter_pages->setFocus();
      break;
    default: break;
  }
  // The Sections field is usable exactly while "Last Page" is clear.
  inter_pages->setEnabled(!last_page->isChecked());
}

// Typing P or L in either case replaces the whole text by "PL", the portrait and landscape split
// named in kSplitHint.
void page::ex_pages_KeyUp(const QString& key) {
  if (key.compare("p", Qt::CaseInsensitive) == 0 || key.compare("l", Qt::CaseInsensitive) == 0) ex_pages->setText("PL");
}

void page::last_page_Action() {
  inter_pages->setEnabled(!last_page->isChecked());
  if (!last_page->isChecked()) inter_pages->setFocus();
}

void page::back_Action() {
  if (back->isChecked()) last_page->setChecked(false);
}

QString page::open_dialog_title() const { return "Select PDF files to extract pages from"; }

void page::set_defaults() {
  even_odd->select(0);
  ex_pages->clear();
  ex_pages->show();
  Label13->setText(kListHint);
  Label13->show();
}

// ---------------------------------------------------------------------------------------------
bool page::get_select_pages(char code) {
  pageops::SelectSettings s;
  s.input = pdf_in;
  s.code = code;
  s.pages_text = ex_pages->text().toStdString();
  s.back = back->isChecked();
  s.last_page = last_page->isChecked();
  s.sections = inter_pages->text().toStdString();
  if (!pageops::write_selected(s, common::engine(), prompter(), feedback(), pdf_out)) return false;
  // The output takes the input's place in the list, so a following step works on the result.
  if (cfn >= 0 && cfn < static_cast<int>(common::input_files.size())) common::input_files[cfn] = pdf_out;
  return true;
}

bool page::get_split_pages() {
  pageops::SplitSettings s;
  s.input = pdf_in;
  s.spec = ex_pages->text().toStdString();
  std::vector<common::Path> written;
  if (!pageops::write_split(s, common::engine(), prompter(), feedback(), written)) return false;
  // The folder stands for all the split files, so one path is handed on here, while bw_color()
  // hands on the list of files written.
  hand_on_several(static_cast<std::size_t>(cfn), {pageops::split_folder(pdf_in)});
  return true;
}

bool page::bw_color() {
  pageops::SeparationSettings s;
  s.input = pdf_in;
  s.back = back->isChecked();
  std::vector<common::Path> written;
  if (!pageops::write_separated(s, common::engine(), prompter(), feedback(), written)) return false;
  hand_on_several(static_cast<std::size_t>(cfn), written);
  return true;
}

// Reads ahead on a copy, so the position of common::script_in doesn't move. Blank lines don't
// count as steps.
bool page::later_step_follows() {
  common::ScriptReader rest = common::script_in;
  while (!rest.eof())
    if (!rest.read_line().empty()) return true;
  return false;
}

void page::do_action() {
  start_run();
  last_written.clear();
  if (refuses_recording()) return;
  const bool several_outputs = ex_index == 6 || ex_index == 8;
  if (several_outputs && mode_is("r") && later_step_follows()) {
    // These write a folder or two files: no one file can go on to the next step.
    refuse_step(std::string("\"") + (ex_index == 6 ? "Split into N Files" : "Separate B&W and Color Pages") +
                "\" writes several files, so no later step can work on its output.");
    return;
  }
  separated_ = 0;
  separated_name_.clear();
  for (std::size_t i = 0; i < common::input_files.size(); ++i) {
    cfn = static_cast<int>(i);
    pdf_in = common::input_files[i];
    pdf_file->clear();
    pdf_file->repaint();
    if (pdf_in.empty()) {
      // Outside mode "r" an empty entry ends the whole action; in that mode it is recorded as
      // failed and the remaining entries still run. The index passed is 0-based, while the number
      // in the text starts at 1.
      if (!mode_is("r")) return;
      fail_entry(i, "entry " + std::to_string(i + 1) + " of the batch names no file.");
      continue;
    }
    const std::string name = pdf_in.filename().string();
    pdf_file->setText(QString::fromStdString(name));
    pdf_file->repaint();

    const int op = ex_index;
    const bool ok = write_entry(
        i,
        [&] {
          if (op == 6) return get_split_pages();
          if (op == 8) return bw_color();
          return op >= 0 && op < 9 && get_select_pages(kCodes[op]);
        },
        kMessages[op].failure + name);
    const bool last = i + 1 == common::input_files.size();

    if (ok) {
      // Stays empty after operations 6 and 8, which have no single output file to name.
      if (!several_outputs) last_written = pdf_out;
      if (op == 8) {
        // Separation is only counted here and reported once, at the last entry; the name kept
        // matters only when the count ends at 1.
        ++separated_;
        separated_name_ = name;
      } else if (!mode_is("r")) {
        if (op == 6)
          prompter().message(name + " split and saved as separated PDFs in a folder named 'Pages from " +
                             common::name_without_extension(pdf_in) + "'");
        else prompter().message(name + kMessages[op].success);
      }
    }
    // Depends on the count, not on the last entry's success: if two of three files succeed, the
    // text says 2 PDFs.
    if (op == 8 && last && !mode_is("r") && separated_ > 0) {
      prompter().message(separated_ == 1 ? separated_name_ + " separated into B&W and Color pages."
                                         : std::to_string(separated_) + " PDFs separated into B&W and Color pages.");
    }
    if (common::script_mode.empty()) {
      action_button->setText("Extract PDF");
      action_button->repaint();
      progress->setValue(0);
      progress->hide();
    }
    QThread::yieldCurrentThread();
  }
  // Waits until the loop is over, since i and cfn are indexes into the input list and taking
  // entries out earlier would shift them.
  drop_failed_entries();
  finish_run();
}

// ---------------------------------------------------------------------------------------------
void page::apply_script_item(const step_params::Item& item) {
  if (item.is("even_odd")) {
    even_odd->setFlags(step_params::flags(item.value, even_odd->size()));
  } else if (item.is("ex_pages")) {
    ex_pages->setText(QString::fromStdString(item.value));
    ex_pages->repaint();
  } else if (item.is("back")) {
    // Ticking this box runs back_Action(), which clears last_page. script_params() writes back
    // before last_page, so the last_page value read afterwards stands.
    back->setChecked(step_params::flag(item.value));
    back->repaint();
  } else if (item.is("last_page")) {
    last_page->setChecked(step_params::flag(item.value));
    last_page->repaint();
  } else if (item.is("inter_pages")) {
    inter_pages->setText(QString::fromStdString(item.value));
    inter_pages->repaint();
  }
}

std::string page::script_params() const {
  // even_odd is written first because even_odd_Action() clears the page text and resets other
  // fields; values applied ahead of it could be lost.
  return step_params::Writer()
             .flags("even_odd", even_odd->flags())
             .text("ex_pages", ex_pages->text().toStdString())
             .flag("back", back->isChecked())
             .flag("last_page", last_page->isChecked())
             .text("inter_pages", inter_pages->text().toStdString())
             .line() +
         "|";
}

QDialog* page::help_window() { return help_page_instance(); }
