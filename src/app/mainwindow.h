#pragma once
// The program's main window, TFPrincipal.

#include <QMainWindow>

class TFPrincipal : public QMainWindow {
    Q_OBJECT
  public:
    explicit TFPrincipal(QWidget* parent = nullptr);

    // The caption: program name and the compiled-in four-part version.
    static QString tituloAplicacao();
};
