#pragma once
// The frame of the two information windows, which run no batch: a fixed 900 x 600 window
// whose opening and closing steps run once each, however the window is closed.
#include <QDialog>
#include <QRect>
#include <functional>

class QCloseEvent;
class QShowEvent;

class InfoDialog : public QDialog {
  Q_OBJECT
 public:
  InfoDialog(const QString& module_name, const QString& title, QWidget* parent = nullptr);
  bool is_closed() const { return closed_; }

  // Window coordinates to those of the tab page (the tab panel stands at 50, 29).
  static QRect on_tab(int x, int y, int w, int h) { return QRect(x - 52, y - 55, w, h); }

 protected:
  virtual void Event_Open() = 0;
  virtual void Event_Close() = 0;
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void done(int result) override;
  // Runs `work`, which opens documents and tells its result, then destroys those documents, as
  // the tool windows' runs do: nothing waits for them once the result is shown.
  void run(const std::function<void()>& work);

 private:
  void close_once();
  bool opened_ = false;
  bool closed_ = false;
};
