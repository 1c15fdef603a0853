/*
 * Builds the main window as a banner label in a 1000x700 frame, titled with the program name and
 * the version compiled in as PRENDAL_VERSION.
 */
#include "app/mainwindow.h"

#include <QLabel>

#include "prendal_version.h"

TFPrincipal::TFPrincipal(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(tituloAplicacao());
    auto* banner =
        new QLabel(QStringLiteral(" Prendal / Proposta Escrita / Atualização Cadastral"), this);
    setCentralWidget(banner);
    resize(1000, 700);
}

QString TFPrincipal::tituloAplicacao() {
    return QStringLiteral("Prendal / Proposta Escrita - Versão ") + QStringLiteral(PRENDAL_VERSION);
}
