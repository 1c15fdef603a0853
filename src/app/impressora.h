#pragma once
// The report engine as the print menu sees it. The engine and the libraries it brings (the script
// engine, PDF and spreadsheet writers, printer support) are most of what the program would load
// at start-up, so the program keeps them in a module of their own, loaded at the first print;
// `prendal_app` (tests, benchmarks) links the same code in. Only declarations of the engine's
// types appear here, so nothing on this side calls into the engine.

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

class QWidget;

namespace dataset {
class Table;
}
namespace files {
class FileSystem;
}
namespace quotation {
class Dialogs;
}
namespace printing {
struct Document;
class Report;
struct PreviewOptions;
}  // namespace printing

namespace app {

// Where a laid-out report goes (printing::PrintFlow::PreviewFn): the preview window by default.
using DestinoImpressao =
    std::function<void(printing::Report&, printing::Document&, const printing::PreviewOptions&)>;

// Runs the layout designer on layout n and returns the layout as designed.
using DesenhoLayout =
    std::function<std::unique_ptr<printing::Report>(int n, const printing::Report& layout)>;

// Where the layout templates are read and written: beside the program (written there only when
// `pastaProgramaGravavel`), else in the user's data folder.
struct ModelosImpressao {
    QString pastaPrograma;
    bool pastaProgramaGravavel = false;
    files::FileSystem* fs = nullptr;
};

// The supplier mode as the layouts show it (title and supplier code of layouts 1 and 2), and
// which adjustment of the window it comes from: each adjustment is applied to the layouts once,
// so a designed layout keeps what was made of it until the next one.
struct ModoFornecedor {
    bool conhecido = false;
    int ajuste = 0;
};

// One print of the menu: layout 1 to 4 over the quotation's tables (not owned).
struct PedidoImpressao {
    int layout = 1;
    dataset::Table* principal = nullptr;
    dataset::Table* fornec = nullptr;
    dataset::Table* itens = nullptr;
    dataset::Table* itensDoLote = nullptr;
    ModoFornecedor modo;
    QString cidade;  // the place-and-date line
    int32_t dataPreenchimento = 0;
    int32_t hoje = 0;
    const DestinoImpressao* destino = nullptr;  // null or empty: the preview window
    QWidget* janela = nullptr;                  // the preview window's parent
};

// The print side of one print menu: builds the four layouts at its first use and keeps them,
// with what the designer made of them during the run.
class Impressora {
  public:
    virtual ~Impressora() = default;
    // Set once, before anything else.
    virtual void usaModelos(const ModelosImpressao& modelos) = 0;
    // Lays the layout out, over its template file when there is one, and shows it; the item
    // table comes back to the row it was on. Throws what the engine throws.
    virtual void imprime(const PedidoImpressao& pedido) = 0;
    // "Alterar Layout n": the template loaded, the designer (`desenho`, or the designer window
    // over `janela` when null or empty), then "Deseja salvar as alterações realizadas?" through
    // `dialogs`. The design stays the layout of the run whatever the answer; Yes writes it.
    virtual void alteraLayout(int n, const ModoFornecedor& modo, const DesenhoLayout* desenho,
                              quotation::Dialogs& dialogs, QWidget* janela) = 0;
};

// A new print side: in the program, from the module beside it or installed with it, loaded on
// the first call; in `prendal_app`, the engine linked in.
std::unique_ptr<Impressora> criaImpressora();
// A new print side from the module at `caminho`. A module that cannot be loaded throws an error
// that names its file and says why.
std::unique_ptr<Impressora> criaImpressoraDoModulo(const QString& caminho);

// The module's file for a program in `pastaPrograma`: beside it in a build, under the library
// folder of an installation (the first that exists; the installed place when none does).
QString caminhoModuloImpressao(const QString& pastaPrograma);

}  // namespace app

// The module's one entry point (also linked into `prendal_app`).
extern "C" app::Impressora* prendal_cria_impressora();
