// The program itself, as `prendal` starts it, telling on stdout when its window is first painted
// and quitting then (the start-up benchmark runs it as a process).
#include <QApplication>

#include "app/programa.h"
#include "bench_app_pintura.h"

int main(int argc, char** argv) {
    return app::executaPrograma(argc, argv, [](QWidget&) {
        dizPintada();
        QApplication::quit();
    });
}
