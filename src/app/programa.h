#pragma once
// The program body: the application, its title, the main window, the wait window, a quotation
// named on the command line, and the message loop.

#include <functional>

#include <QStringList>

class QWidget;

namespace app {

class TFPrincipal;

// What the program does with its arguments (Qt's own already taken out): one plain path, or a
// file URL, is opened as the button would open it; more than one is refused with a message.
// True when a quotation was opened.
bool abreDaLinhaDeComando(TFPrincipal& janela, const QStringList& args);

// Runs the program. `aoPintar`, when given, is called once the main window has been painted for
// the first time (the start-up benchmark uses it).
int executaPrograma(int argc, char** argv, std::function<void(QWidget&)> aoPintar = {});

}  // namespace app
