#pragma once
// The program's modules: parts whose libraries are most of what the program would otherwise load
// at start-up (the report engine; the spreadsheet readers and writer), kept in libraries of their
// own and loaded at their first use. Each has one entry point that makes its side of an interface
// declared in src/app, and is found beside the program in a build or under the library folder of
// an installation.

#include <QString>
#include <memory>

namespace app {

// The entry point `entrada` of the module at `caminho`, loaded once per run and kept until the
// program ends. A module that cannot be loaded throws std::runtime_error with "Não foi possível
// carregar o módulo de <oQue> <caminho>." and the loader's reason.
void* entradaDoModulo(const QString& caminho, const char* entrada, const QString& oQue);

// A new T from the module's entry point `entrada`, a function that makes one and hands it over;
// loaded and failing as entradaDoModulo.
template <class T>
std::unique_ptr<T> criaDoModulo(const QString& caminho, const char* entrada, const QString& oQue) {
    using Fabrica = T* (*)();
    return std::unique_ptr<T>(reinterpret_cast<Fabrica>(entradaDoModulo(caminho, entrada, oQue))());
}

// The module's file `arquivo` for a program in `pastaPrograma`: beside it in a build, under the
// library folder of an installation (the first that exists; the installed place when none does).
QString caminhoModulo(const QString& pastaPrograma, const QString& arquivo);

}  // namespace app
