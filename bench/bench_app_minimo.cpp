// The yardstick of the start-up benchmark: the least a Qt Widgets program does to show a main
// window, telling on stdout when the window is first painted and quitting then.
#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QTimer>

#include "bench_app_pintura.h"

namespace {

class Pintura : public QObject {
  public:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint && !feito_) {
            feito_ = true;
            QTimer::singleShot(0, [] {
                dizPintada();
                QApplication::quit();
            });
        }
        return false;
    }

  private:
    bool feito_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow w;
    Pintura p;
    w.installEventFilter(&p);
    w.resize(1009, 596);
    w.show();
    return QApplication::exec();
}
