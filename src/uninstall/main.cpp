// Plivane Uninstall: asks for confirmation, then removes the data files Plivane keeps, the
// scripts folder and the data folder. A program of its own that shares no code with Plivane.
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include "uninstall/removal.h"

namespace {

QPixmap uninstall_logo() {
  // Loaded on the first call and not at namespace scope, because a QPixmap needs the application
  // object to exist first.
  static const QPixmap logo(":/PlivaneSmall.png");
  return logo;
}

// Children sit at fixed coordinates worked out for a width of 600, without a layout, so they do
// not move when the window is resized. Nothing is deleted until YES is clicked; QUIT and the close
// box leave the files alone.
class uninstall_window : public QWidget {
 public:
  uninstall_window() {
    // CustomizeWindowHint drops the default title bar set, so just the hints named here apply and
    // there is no maximize button.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint |
                   Qt::CustomizeWindowHint);
    resize(600, 400);
    Canvas1 = new QLabel(this);
    Canvas1->setGeometry(275, 22, 50, 50);
    Canvas1->setAttribute(Qt::WA_TranslucentBackground);
    QFont big = font();
    big.setPointSize(20);
    // Makes one centred line of text at height y: 80 on the left, 440 wide and 80 on the right add
    // up to 600.
    auto label = [&](int y) {
      auto* l = new QLabel(this);
      l->setGeometry(80, y, 440, 33);
      l->setAlignment(Qt::AlignCenter);
      l->setFont(big);
      l->setStyleSheet("color: rgb(0, 0, 255);");
      return l;
    };
    Label1 = label(119);
    Label1->setText("Are you sure you wish to delete");
    Label2 = label(164);
    QFont bold = font();
    bold.setBold(true);
    PushButton1 = new QPushButton("YES", this);
    PushButton1->setGeometry(314, 221, 80, 44);
    PushButton1->setFont(bold);
    PushButton1->setAutoDefault(false);
    PushButton2 = new QPushButton("QUIT", this);
    PushButton2->setGeometry(207, 221, 80, 44);
    PushButton2->setFont(bold);
    PushButton2->setAutoDefault(false);
    connect(PushButton1, &QPushButton::clicked, this, [this] { PushButton1_Action(); });
    connect(PushButton2, &QPushButton::clicked, this, [this] { close(); });
    Event_Open();
  }

 private:
  void Event_Open() {
    Label2->setText(QString(uninstall::kProduct) + " installation files ?");
    Canvas1->setPixmap(uninstall_logo());
    setWindowTitle(QString(uninstall::kProduct) + " Unistaller");
  }

  // Removes first and reports afterwards. The window closes whatever the result, so entries that
  // could not be deleted are named in this box and nowhere else.
  void PushButton1_Action() {
    const uninstall::Result r = uninstall::remove_installation(uninstall::data_folder());
    QMessageBox::information(this, windowTitle(), QString::fromStdString(uninstall::result_message(r)));
    close();
  }

  QLabel* Canvas1;
  QLabel* Label1;
  QLabel* Label2;
  QPushButton* PushButton1;
  QPushButton* PushButton2;
};

}  // namespace

int main(int argc, char** argv) {
  // Qt takes this policy only before the application object is constructed.
  QApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
  QApplication app(argc, argv);
  QApplication::setApplicationName(QString(uninstall::kProduct) + " Uninstall");
  QApplication::setApplicationVersion("1.0.0");
  QApplication::setQuitOnLastWindowClosed(true);
  // Declared after app, so it is destroyed before it, as widgets must be. Closing it ends exec(),
  // because it is the last window.
  uninstall_window window;
  window.show();
  return QApplication::exec();
}
