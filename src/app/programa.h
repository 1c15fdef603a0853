#pragma once
// The program body: the application, its title, the main window, the wait window, a quotation
// named on the command line, and the message loop.

#include <functional>

class QWidget;

namespace app {

// Runs the program. `aoPintar`, when given, is called once the main window has been painted for
// the first time (the start-up benchmark uses it).
int executaPrograma(int argc, char** argv, std::function<void(QWidget&)> aoPintar = {});

}  // namespace app
