#include <QApplication>

#include "app/mainwindow.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Prendal / Proposta Escrita"));
    TFPrincipal window;
    window.show();
    return app.exec();
}
