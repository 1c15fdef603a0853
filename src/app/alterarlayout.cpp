// "Alterar Layout n" of the print menu: a layout customised in the designer and kept as a
// template file, and where those files live for this program.

#include <QDir>
#include <QFileInfo>

#include "app/exemplos.h"
#include "app/menuimpressao.h"
#include "printing/designer/layoutdesigner.h"
#include "printing/proposallayouts.h"

namespace app {

namespace {

const char* const kPerguntaSalvar = "Deseja salvar as alterações realizadas?";

}  // namespace

printing::TemplateStore& MenuImpressao::modelos() {
    if (!modelos_) {
        printing::TemplateFolders pastas;
        pastas.program = pastaPrograma_;
        pastas.user = printing::userTemplateFolder();
        // An installed program's folder belongs to the package system, even where the person
        // running it (root) could write there: its templates are saved in the user's folder.
        pastas.programWritable = !pastaPrograma_.isEmpty() &&
                                 pastaExemplos(pastaPrograma_).isEmpty() &&
                                 QFileInfo(pastaPrograma_).isWritable();
        modelos_ = std::make_unique<printing::TemplateStore>(pastas, p_.fileSystem());
    }
    return *modelos_;
}

void MenuImpressao::alteraLayout(int n) {
    printing::ProposalReports& r = relatorios();
    // A template that cannot be used stops here: the designer does not open on something else.
    modelos().load(n, r);
    if (!desenhaLayout)
        desenhaLayout = [this](int k, const printing::Report& layout) {
            printing::designer::LayoutDesigner d(
                layout, QStringLiteral("%1. %2").arg(k).arg(printing::layoutCaption(k)), janela_);
            d.exec();
            return d.result();
        };
    // Whatever the answer, the design is the layout of this run from now on.
    r.replace(n, desenhaLayout(n, r.layout(n)));
    if (!p_.dialogs().askYesNo(kPerguntaSalvar, true)) return;
    const QString salvo = modelos().save(n, r.layout(n));
    const QString usado = modelos().find(n);
    if (usado != salvo)
        p_.dialogs().information(
            QStringLiteral("O layout foi salvo em \"%1\", mas o modelo \"%2\", ao lado do "
                           "programa, continua sendo o usado nas impressões. Exclua-o para "
                           "imprimir com o layout salvo.")
                .arg(QDir::toNativeSeparators(salvo), QDir::toNativeSeparators(usado))
                .toStdString());
}

}  // namespace app
