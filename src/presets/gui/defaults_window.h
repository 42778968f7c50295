#pragma once
// The "defaults" window: the named sheet presets (sheet size, print area, bleed, cut-mark
// length, offset and colour, each in its own unit) and the default font, kept in the defaults
// file. Plate presets come in from the file or an import and are saved again, but their
// controls stay hidden.
//
// The window edits common::sheet_* / plate_* and the default-font globals in place; only
// "Save Defaults" writes the file. The enabled state of save_button marks unsaved changes.
#include <QDialog>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QToolButton;
class QTreeWidget;
class color_picker;
class measure;
class measure_n;

// The up/down arrow pair beside a list; takes no keyboard focus.
class preset_arrows : public QWidget {
  Q_OBJECT
 public:
  explicit preset_arrows(QWidget* parent = nullptr);
  QToolButton* up_button;
  QToolButton* down_button;
 signals:
  void Up();
  void Down();
};

class defaults : public QDialog {
  Q_OBJECT
 public:
  explicit defaults(QWidget* parent = nullptr);
  ~defaults() override;

  // Window state.
  std::string start_unit;  // common::unit when the window opened
  std::string last_units;  // what the unit labels showed before the latest unit change

  // Controls, named as the window's code uses them.
  QPushButton* help_button;
  QLabel* Label2;
  QTabWidget* TabPanel1;
  QTreeWidget* paper_names;
  preset_arrows* UpDownArrows1;
  QPushButton* del_paper;
  QComboBox* standard_sizes;
  QLineEdit* set_name;
  QPushButton* add_button;
  QComboBox* unit;
  measure* sh_wd;
  measure* sh_ht;
  measure* prt_wd;
  measure* prt_ht;
  measure* bleed;
  measure* bleed_length;
  measure_n* bleed_offset;
  color_picker* cut_color_picker;
  QLineEdit* cut_mark_color;
  std::vector<QLabel*> unit_label;
  QTreeWidget* plate_names;
  preset_arrows* UpDownArrows2;
  QPushButton* del_plate;
  QLineEdit* pl_wd;
  QLineEdit* pl_ht;
  QLineEdit* pl_o;
  QLineEdit* pl_g;
  QComboBox* font_menu;
  QComboBox* style_menu;
  QLineEdit* font_size;
  QPushButton* save_button;
  QPushButton* clear_button;
  QPushButton* export_button;
  QPushButton* import_button;
  QLabel* Label6;
  QLabel* Label7;
  QLabel* Label1;
  QLabel* Label3;
  QLabel* Label32;
  QLabel* xlabel;
  QLabel* Label30;
  QLabel* xlabel2;
  QLabel* Label28;
  QLabel* Label26;
  QLabel* Label24;
  QLabel* Label23;
  QLabel* Label33;
  QLabel* xlabel1;
  QLabel* Label5;

  // Opening and closing.
  void Event_Open();
  // True refuses the close. `quitting` is not consulted: the question is the same.
  bool Event_CancelClose(bool quitting);
  void Event_Close();

  // Defaults file.
  void read_defaults();
  bool save_defaults();  // false (after a message) when the file could not be written
  void save_button_Action();

  // Fields, units and clearing.
  void load_defaults(const std::string& name);
  void unit_Change();
  void load_units();
  void load_new();
  void clear_fields();
  void disable_sheet();
  void enable_sheet();

  // Adding presets and standard sizes.
  void set_name_TextChange();
  void add_button_Action();
  void add_setting();
  void pl_TextChange(QLineEdit* sender);
  void standard_sizes_Change();
  void cut_color_picker_Change();

  // Preset lists.
  void paper_names_Change(QTreeWidget* sender);
  void UpDownArrows1_Up();
  void UpDownArrows1_Down();
  void del_paper_Action();
  void clear_button_Action();

  // Import and export.
  void export_button_Action();
  void import_button_Action();

  // Default font.
  void font_menu_Change();
  void style_menu_Change();
  void font_size_TextChange();

  void help_button_Action();

  // The selected row of a preset list, -1 for none; selecting runs its change handler when the
  // selection changes.
  static int list_index(QTreeWidget* list);
  static void set_list_index(QTreeWidget* list, int index);
  static QString row_text(QTreeWidget* list, int row);

 public slots:
  // Every way of closing (close box, Escape, application quit) passes the close question.
  void reject() override;

 private:
  void build_form();
  void connect_handlers();
  std::vector<measure*> sheet_measures() const;
  void fill_list(QTreeWidget* list, const std::vector<std::string>& names);
  // The paper and plate lists as the shared preset lists hold them.
  void show_preset_lists();
  // Empties the shared preset lists, and so the window's.
  void clear_preset_lists();
  void fill_unit_rows();
  bool closing_ = false;
};

// The open defaults window, or a new one (its opening runs) when none is open.
defaults* defaults_instance();
