#pragma once
// The operator's own colour as four ink percentages, each typed or set with a slider, with a
// rough on-screen preview. OK stores the colour in common::custom_cmyk as four fractions
// ("0 0 .10 1"), which also gives the next opening its values, in any window.
#include <QDialog>
#include <string>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;

class cmyk_values : public QDialog {
  Q_OBJECT
 public:
  explicit cmyk_values(QWidget* parent = nullptr);

  // Shows the dialog modally (see show_modal); the caller then reads common::custom_cmyk.
  void ShowModal();

  // Loads common::custom_cmyk into the fields ("0 0 0 1" when it is empty).
  void Event_Open();

  void cyan_TextChange();
  void magenta_TextChange();
  void yellow_TextChange();
  void black_TextChange();
  void cyan_slider_ValueChanged();
  void magenta_slider_ValueChanged();
  void yellow_slider_ValueChanged();
  void black_slider_ValueChanged();
  void PushButton1_Action();  // Cancel
  void PushButton2_Action();  // OK
  void show_color();

  // The preview's fill colour.
  QColor preview_color() const;

  QLabel* Label1;
  QLineEdit* cyan;
  QSlider* cyan_slider;
  QLabel* Label2;
  QLineEdit* magenta;
  QSlider* magenta_slider;
  QLabel* Label3;
  QLineEdit* yellow;
  QSlider* yellow_slider;
  QLabel* Label4;
  QLineEdit* black;
  QSlider* black_slider;
  QPushButton* PushButton1;
  QPushButton* PushButton2;
  QFrame* color_box;
  QLabel* Label5;

 public slots:
  // Escape does not cancel: only the two buttons close the dialog.
  void reject() override {}

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void field_changed(QLineEdit* field, QSlider* slider);
};

// The open CMYK values dialog, or a new one (deleted when it closes).
cmyk_values* cmyk_values_instance();

// One item of a colour text for a percentage: two decimals without the leading zero
// (.50, .05), 0 and 1 whole. Percentages outside 0..100 are held at the nearer end.
std::string cmyk_item(double percent);
