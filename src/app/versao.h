#pragma once
// What the program says about itself: its version, its own folder and the window caption that
// carries the update date of the program's own file.

#include <QString>

namespace app {

// "Prendal / Proposta Escrita (8.0.0.1)" for that prefix; the four numbers alone when the prefix
// is blank.
QString VersaoExecutavel(const QString& prefixo);

// Folder of the running program (where "prendal" and "quindor9" are looked for).
QString pastaExecutavel();

// The caption of the main window. With the program file ("prendal", or "prendal.exe") in `pasta`:
// "... - Atualizado dia DD/MM/AAAA HH:MM:SS - Versão: 8.0.0.1"; without it the design text.
QString legendaJanela(const QString& pasta);

// Layout customisation is offered when "quindor9" (or "quindor9.exe") lies in `pasta`.
bool temQuindor(const QString& pasta);

inline const QString kLegendaPadrao =
    QStringLiteral("VELT 8.0 - MÓDULO QUINDOR - PRENDAL / PROPOSTA ESCRITA");

}  // namespace app
