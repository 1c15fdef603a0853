/*
 * Program entry: passes argc and argv to app::executaPrograma and returns its exit code.
 */
#include "app/programa.h"

int main(int argc, char** argv) {
    return app::executaPrograma(argc, argv);
}
