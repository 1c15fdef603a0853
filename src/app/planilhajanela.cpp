// The spreadsheet round trip as the window offers it (planilhajanela.h): TFPrincipal's handlers
// and the preview dialog.

#include "app/planilhajanela.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QVBoxLayout>
#include <memory>

#include "app/aguarde.h"
#include "app/paginaitens.h"
#include "app/planilhas.h"
#include "app/tfprincipal.h"
#include "planilha/importa.h"

namespace app {

namespace {

// Converts the layer's std::string text to a QString, read as UTF-8.
QString q(const std::string& s) {
    return QString::fromStdString(s);
}

// An empty value shows as "(vazio)" so the preview never has a blank before or after cell.
QString vazio(const std::string& s) {
    return s.empty() ? QStringLiteral("(vazio)") : q(s);
}

// Keeps the spreadsheet button as enabled as "&Imprimir": both need an open quotation, and both
// wait while a file is being loaded.
class SegueHabilitado : public QObject {
  public:
    // Parented to the follower, so the filter is deleted with the button it drives. The follower
    // copies the model's current state at once, since only later changes raise events.
    SegueHabilitado(QWidget* modelo, QWidget* seguidor) : QObject(seguidor), seguidor_(seguidor) {
        modelo->installEventFilter(this);
        seguidor_->setEnabled(modelo->isEnabled());
    }
    // Copies the model's enabled state on each EnabledChange. Returning false lets the model still
    // receive every event itself.
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::EnabledChange)
            seguidor_->setEnabled(static_cast<QWidget*>(o)->isEnabled());
        return false;
    }

  private:
    // The button that follows. It owns this filter, so the pointer stays valid for the filter's
    // whole life.
    QWidget* seguidor_;
};

// An empty string back means the person cancelled; both handlers return on it.
QString escolheDestino(QWidget* janela, const QString& sugestao) {
    return QFileDialog::getSaveFileName(janela, QStringLiteral("Exportar planilha"), sugestao,
                                        QStringLiteral("Planilha do Excel (*.xlsx)"));
}

QString escolheOrigem(QWidget* janela, const QString& pasta) {
    return QFileDialog::getOpenFileName(
        janela, QStringLiteral("Importar planilha"), pasta,
        QStringLiteral("Planilhas (*.xlsx *.ods *.csv);;Todos os arquivos (*)"));
}

// Changes listed at once in the preview; more wait until their section is opened.
constexpr size_t kMudancasAbertas = 2000;

}  // namespace

// ---------------------------------------------------------------- the preview dialog

DialogoPreviaPlanilha::DialogoPreviaPlanilha(const planilha::Previa& previa, const QString& arquivo,
                                             bool temAlteracoes, QWidget* parent)
    : QDialog(parent) {
    // Built from the preview alone: the dialog reads `previa` and changes nothing. Confirmar and
    // Cancelar only accept or reject, and the caller applies the import.
    setWindowTitle(QStringLiteral("Importar planilha"));
    setObjectName(QStringLiteral("DialogoPreviaPlanilha"));
    resize(820, 520);
    auto* v = new QVBoxLayout(this);

    // Only the file name is shown, not its folder. Each sheet line is added only when the preview
    // names that sheet.
    QString resumo = QStringLiteral("Planilha: %1").arg(QFileInfo(arquivo).fileName());
    if (!previa.folhaItens.empty())
        resumo += QStringLiteral("\nFolha dos itens: ") + q(previa.folhaItens);
    if (!previa.folhaItensDoLote.empty())
        resumo += QStringLiteral("\nFolha dos itens dos lotes: ") + q(previa.folhaItensDoLote);
    resumo += QStringLiteral("\nLinhas lidas: %1; itens alterados: %2; sem alteração: %3.")
                  .arg(previa.linhasLidas)
                  .arg(previa.itensAlterados)
                  .arg(previa.semAlteracao);
    lbResumo = new QLabel(resumo, this);
    lbResumo->setObjectName(QStringLiteral("lbResumo"));
    v->addWidget(lbResumo);

    lbAviso = new QLabel(this);
    lbAviso->setObjectName(QStringLiteral("lbAviso"));
    lbAviso->setWordWrap(true);
    // Dark red, the same colour as the problem sections of the list.
    QPalette pal = lbAviso->palette();
    pal.setColor(QPalette::WindowText, QColor(0xB0, 0x00, 0x00));
    lbAviso->setPalette(pal);
    // Nothing to change outranks listed problems. With changes and no problems the label stays
    // empty and is hidden below.
    if (!temAlteracoes)
        lbAviso->setText(
            QStringLiteral("A planilha não altera nenhum item: não há o que confirmar."));
    else if (previa.temProblemas())
        lbAviso->setText(QStringLiteral(
            "As linhas listadas em vermelho não serão importadas; as demais alterações são "
            "aplicadas ao confirmar."));
    lbAviso->setVisible(!lbAviso->text().isEmpty());
    v->addWidget(lbAviso);

    lista = new QTreeWidget(this);
    lista->setObjectName(QStringLiteral("lista"));
    lista->setColumnCount(4);
    lista->setHeaderLabels({QStringLiteral("Item"), QStringLiteral("Coluna"),
                            QStringLiteral("Antes"), QStringLiteral("Depois")});
    lista->setRootIsDecorated(true);
    lista->setUniformRowHeights(true);
    lista->header()->setSectionResizeMode(QHeaderView::Interactive);
    lista->setColumnWidth(0, 230);
    lista->setColumnWidth(1, 150);
    lista->setColumnWidth(2, 150);
    // Stretch factor 1: the list takes whatever height the summary, warning and buttons leave.
    v->addWidget(lista, 1);

    // Adds a bold top-level row titled with its count, e.g. "Alterações (3)", spanning all
    // columns. It is red when it lists rows that will not be imported, and opened by default.
    const auto secao = [&](const QString& titulo, size_t n, bool problema) {
        auto* s = new QTreeWidgetItem(lista, {QStringLiteral("%1 (%2)").arg(titulo).arg(n)});
        s->setFirstColumnSpanned(true);
        QFont f = s->font(0);
        f.setBold(true);
        s->setFont(0, f);
        if (problema) s->setForeground(0, QColor(0xB0, 0x00, 0x00));
        s->setExpanded(true);
        return s;
    };
    if (!previa.mudancas.empty()) {
        QTreeWidgetItem* s = secao(QStringLiteral("Alterações"), previa.mudancas.size(), false);
        // Held by pointer because the lambda may run long after the constructor, when the section
        // is opened. It relies on `previa` outliving the dialog.
        const planilha::Mudancas* mudancas = &previa.mudancas;
        const auto preenche = [s, mudancas] {
            // The rows are built into a list and handed to the section in a single addChildren
            // call.
            QList<QTreeWidgetItem*> filhos;
            filhos.reserve(static_cast<qsizetype>(mudancas->size()));
            for (const planilha::Mudanca& m : *mudancas) {
                auto* i = new QTreeWidgetItem(
                    {q(m.item), q(m.coluna), vazio(m.antes()), vazio(m.depois())});
                i->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
                i->setTextAlignment(3, Qt::AlignRight | Qt::AlignVCenter);
                filhos.append(i);
            }
            s->addChildren(filhos);
        };
        // Up to 2000 changes are listed now. With 2001 or more, the section starts closed and
        // empty.
        if (mudancas->size() <= kMudancasAbertas) {
            preenche();
        } else {
            // Tens of thousands of rows take a while to list: they are listed when the person
            // opens the section, and the rows left out stay in view meanwhile.
            s->setExpanded(false);
            // A row with no children draws no arrow, so the indicator is forced on to let the
            // section be opened.
            s->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
            connect(lista, &QTreeWidget::itemExpanded, this, [s, preenche](QTreeWidgetItem* item) {
                // The child count check makes filling happen once: closing and reopening the
                // section finds it filled and adds nothing.
                if (item == s && s->childCount() == 0) preenche();
            });
        }
    }
    // Adds a section only for a non-empty list, with one full-width row per text. The text is
    // repeated as tooltip so a line too long for the row can still be read.
    const auto linhas = [&](const QString& titulo, const std::vector<std::string>& textos,
                            bool problema) {
        if (textos.empty()) return;
        QTreeWidgetItem* s = secao(titulo, textos.size(), problema);
        for (const std::string& t : textos) {
            auto* i = new QTreeWidgetItem(s, {q(t)});
            i->setFirstColumnSpanned(true);
            i->setToolTip(0, q(t));
            if (problema) i->setForeground(0, QColor(0xB0, 0x00, 0x00));
        }
    };
    // Sections follow in this fixed order. The first five list rows left out and are painted red;
    // the last two keep the normal colour.
    linhas(QStringLiteral("Itens não encontrados"), previa.naoEncontrados, true);
    linhas(QStringLiteral("Células que não são números"), previa.naoNumericos, true);
    linhas(QStringLiteral("Itens repetidos"), previa.duplicados, true);
    linhas(QStringLiteral("Códigos que não conferem"), previa.divergentes, true);
    linhas(QStringLiteral("Recusados pelas regras (ficam como estão)"), previa.recusados, true);
    linhas(QStringLiteral("Avisos"), previa.avisos, false);
    linhas(QStringLiteral("Não importado"), previa.ignorados, false);

    auto* botoes = new QHBoxLayout;
    botoes->addStretch(1);
    BtnConfirmar = new QPushButton(QStringLiteral("&Confirmar"), this);
    BtnConfirmar->setObjectName(QStringLiteral("BtnConfirmar"));
    // Confirmar is off when nothing would change. Cancelar is the default button, so Enter closes
    // the preview without importing.
    BtnConfirmar->setEnabled(temAlteracoes);
    BtnCancelar = new QPushButton(QStringLiteral("C&ancelar"), this);
    BtnCancelar->setObjectName(QStringLiteral("BtnCancelar"));
    BtnCancelar->setDefault(true);
    botoes->addWidget(BtnConfirmar);
    botoes->addWidget(BtnCancelar);
    v->addLayout(botoes);
    connect(BtnConfirmar, &QPushButton::clicked, this, &QDialog::accept);
    connect(BtnCancelar, &QPushButton::clicked, this, &QDialog::reject);
}

// ---------------------------------------------------------------- the window's handlers

void TFPrincipal::montaPlanilha() {
    // The button gets the same parent as Imprimir, so it sits in the same bar.
    BtnPlanilha = new QPushButton(QStringLiteral("P&lanilha"), BtnImprimir->parentWidget());
    BtnPlanilha->setObjectName(QStringLiteral("BtnPlanilha"));
    BtnPlanilha->setAutoDefault(false);
    auto* menu = new QMenu(BtnPlanilha);
    acaoExportarPlanilha = menu->addAction(QStringLiteral("Exportar planilha"));
    acaoImportarPlanilha = menu->addAction(QStringLiteral("Importar planilha"));
    BtnPlanilha->setMenu(menu);
    // Inserted right after Imprimir only when that parent's layout is a box layout; otherwise the
    // button is not placed in any layout.
    if (auto* h = qobject_cast<QBoxLayout*>(BtnImprimir->parentWidget()->layout()))
        h->insertWidget(h->indexOf(BtnImprimir) + 1, BtnPlanilha);
    // The follower is owned by BtnPlanilha, so no pointer to it needs to be kept.
    new SegueHabilitado(BtnImprimir, BtnPlanilha);
    connect(acaoExportarPlanilha, &QAction::triggered, this, [this] { exportaPlanilhaClick(); });
    connect(acaoImportarPlanilha, &QAction::triggered, this, [this] { importaPlanilhaClick(); });
}

// The spreadsheet layer, loaded at the menu's first use.
Planilhas& TFPrincipal::planilhas() {
    // Created on the first call only; later calls return the same layer. If creation throws,
    // planilhas_ stays empty and the next use tries again.
    if (!planilhas_) planilhas_ = criaPlanilhas();
    return *planilhas_;
}

// Next to the open file, named after it.
static QString sugestaoPlanilha(const std::string& caminho) {
    // The stored path is decoded with the file system's encoding. completeBaseName keeps
    // everything before the last dot, so /dados/obra.v2.cot suggests /dados/obra.v2.xlsx.
    const QFileInfo f(QFile::decodeName(QByteArray::fromStdString(caminho)));
    return f.absoluteDir().filePath(f.completeBaseName() + QStringLiteral(".xlsx"));
}

void TFPrincipal::exportaPlanilhaClick() {
    if (carregando_ || !core_->aberta()) return;
    protegido(dialogos(), [&] {
        // The layer is loaded before any dialog, so a module that cannot be loaded fails before
        // the person picks a file.
        Planilhas& camada = planilhas();
        // An edit still open in the item table is stored first, so the export writes what the
        // screen shows.
        tsItem->gravaEdicaoAberta();
        const QString sugestao = sugestaoPlanilha(core_->caminho());
        // A chooser set on the window replaces the file dialog; either way an empty answer means
        // cancelled.
        const QString destino = escolhePlanilhaExportar ? escolhePlanilhaExportar(sugestao)
                                                        : escolheDestino(this, sugestao);
        if (destino.isEmpty()) return;
        // The chosen path goes back to the file system's encoding before the layer gets it.
        const files::FileResult r =
            camada.exporta(*core_, QFile::encodeName(destino).toStdString());
        if (!r)
            dialogos().error(r.error);
        else
            dialogos().information("Planilha gravada: " + destino.toStdString());
    });
}

void TFPrincipal::importaPlanilhaClick() {
    if (carregando_ || !core_->aberta()) return;
    protegido(dialogos(), [&] {
        Planilhas& camada = planilhas();
        // A pending cell edit is stored first, so the preview compares the file against the values
        // actually kept.
        tsItem->gravaEdicaoAberta();
        // The open dialog starts in the quotation's own folder.
        const QString pasta = QFileInfo(sugestaoPlanilha(core_->caminho())).absolutePath();
        const QString origem =
            escolhePlanilhaImportar ? escolhePlanilhaImportar(pasta) : escolheOrigem(this, pasta);
        if (origem.isEmpty()) return;
        // The preview is the plan tried on the quotation's own rows: until Confirmar keeps it,
        // the window is not repainted (the table controls hear nothing of it either), so what
        // shows behind the preview stays what is stored. Cancelar puts the rows back.
        struct SemPintura {
            QWidget* w;
            // Updates stay off for the central widget until this scope ends. The destructor turns
            // them back on at every exit, including the early returns and a rethrown exception.
            explicit SemPintura(QWidget* widget) : w(widget) { w->setUpdatesEnabled(false); }
            ~SemPintura() { w->setUpdatesEnabled(true); }
        } semPintura(centralWidget());
        std::unique_ptr<ImportacaoPlanilha> imp;
        // The wait window is closed on every path out: after a good read, before the error
        // message, and before any other exception is passed on.
        try {
            MostraAguarde(true, QStringLiteral("Aguarde... Lendo a planilha!"), 0, 0, 12);
            imp = camada.importa(*core_, QFile::encodeName(origem).toStdString());
            MostraAguarde(false, QString(), 0, 0, 12);
        } catch (const planilha::ErroPlanilha& e) {
            MostraAguarde(false, QString(), 0, 0, 12);
            // A spreadsheet the layer cannot take ends the import with the layer's message.
            dialogos().error(e.what());
            return;
        } catch (...) {
            MostraAguarde(false, QString(), 0, 0, 12);
            // Any other exception is rethrown to the caller of this lambda, unhandled here.
            throw;
        }
        // A confirmation hook set on the window replaces the preview dialog. The dialog lives on
        // the stack and is gone when exec returns.
        const bool confirmado =
            confirmaPrevia
                ? confirmaPrevia(imp->previa(), imp->temAlteracoes())
                : DialogoPreviaPlanilha(imp->previa(), origem, imp->temAlteracoes(), this).exec() ==
                      QDialog::Accepted;
        // On a cancel, or with nothing to change, returning drops `imp`, which puts the rows back
        // as they were.
        if (!confirmado || !imp->temAlteracoes()) return;
        // Applied only after a confirmed preview that changes something. The total is then worked
        // out again from the kept rows.
        imp->aplica(*core_);
        imp.reset();
        atualizaTotal();
    });
}

}  // namespace app
