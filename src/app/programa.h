#pragma once
// The program body: the application, its title, the main window, the wait window, a quotation
// named on the command line, and the message loop.

#include <functional>

#include <QStringList>

class QApplication;
class QWidget;

namespace app {

class TFPrincipal;

// What the program does with its arguments (Qt's own already taken out): one plain path, or a
// file URL, is opened as the button would open it; more than one is refused with a message.
// True when a quotation was opened.
bool abreDaLinhaDeComando(TFPrincipal& janela, const QStringList& args);

// What the application is before any window: its name, the desktop entry it belongs to (docks and
// task bars show that entry's name and icon), and Portuguese in Qt's own dialogs (the file
// dialog above all) and in the dates and numbers they show.
void preparaAplicacao(QApplication& app);

// Runs `tarefa` once `janela` has been painted for the first time: work the person does not see
// at start-up waits until the window is up.
void depoisDaPrimeiraPintura(QWidget& janela, std::function<void()> tarefa);

// Runs the program. `aoPintar`, when given, is called once the main window has been painted for
// the first time (the start-up benchmark uses it).
int executaPrograma(int argc, char** argv, std::function<void(QWidget&)> aoPintar = {});

}  // namespace app
