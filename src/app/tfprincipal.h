#pragma once
// The program's main window, TFPrincipal: title band, file band, parties band with the header
// total `LbTotal`, the three pages (items, supplier registration, proposal data), the button band
// and the status bar. The window mirrors the quotation core (quotation::Proposta), which it owns:
// the rules never touch a widget, and every message reaches the person through the core's
// dialog interface.
//
// Seams for the other windows and pages: `tsFor()` and `tsProposta()` are empty pages with a
// layout for their widgets; `registraFoco` tells where a field's control is, so a rule's focus
// request lands on it; `recarregado()` follows every load and save; the item page's
// `lotePorItemPedido()` asks for the lot window; `btnCotaReservada` is the replicate button.

#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QTabWidget>
#include <functional>
#include <map>
#include <memory>

#include "app/dbcontroles.h"
#include "app/dialogos.h"
#include "quotation/proposta.h"

class QAction;

namespace planilha {
struct Previa;
}

namespace recovery {
class Disk;
class Journal;
}  // namespace recovery

namespace app {

class MenuImpressao;
class PaginaFornecedor;
class PaginaItens;
class PaginaProposta;
class PainelTitulo;
class Planilhas;
class TfrmLicPropostaItem;

// What the window works with; null members take the real ones.
struct AmbientePrincipal {
    quotation::Dialogs* dialogs = nullptr;  // null: message boxes
    quotation::Clock* clock = nullptr;      // null: the workstation's clock
    quotation::FileSystem* fs = nullptr;    // null: the local disk
    QString pastaExecutavel;                // empty: the running program's folder
    // Where the recovery journals are kept (recovery::journalFolder() for the program); empty:
    // nothing typed is journalled.
    std::string pastaRecuperacao;
    recovery::Disk* disco = nullptr;  // null: the local disk
};

class TFPrincipal : public QMainWindow {
    Q_OBJECT
  public:
    explicit TFPrincipal(AmbientePrincipal ambiente = {}, QWidget* parent = nullptr);
    ~TFPrincipal() override;

    quotation::Proposta& proposta() { return *core_; }
    // The dialog interface the core and the controls use (closes the wait window first).
    quotation::Dialogs& dialogos() { return *janelaDialogs_; }

    // The application title: VersaoExecutavel("Prendal / Proposta Escrita").
    QString tituloAplicacao() const;

    // ---- opening
    // BtnCarregarClick: the file dialog at the right folder, then abreArquivo.
    void BtnCarregarClick();
    // Opens the quotation at `caminho`: the way the button, a dropped file and the command line
    // take. True when it was opened; on any failure the open quotation, its path and its edits
    // stay as they were and a message said why.
    bool abreArquivo(const QString& caminho);
    // Chooses the file to open from `pastaInicial`; empty when cancelled. A file dialog by default.
    std::function<QString(const QString& pastaInicial)> escolheArquivo;
    // True while a file is being copied in.
    bool vCarregandoArquivo() const { return carregando_; }

    // ---- confirming and printing
    void BtnOkClick();
    void BtnImprimirClick();
    MenuImpressao& menuImpressao() { return *menu_; }

    // ---- the recovery journal of the open quotation (recuperacao.cpp)
    recovery::Journal& diario() { return *diario_; }

    // ---- lots priced item by item, and the reserved quota (lotes.cpp)
    // A double click on the item grid under per-item lot pricing: the lot window on the row's lot
    // items, and on OK the row takes the lot's total.
    void GridEmpenhoDblClick();
    // "&Replicar Preço e Marca para os itens da Cota Reservada".
    void btnCotaReservadaClick();
    // The lot window, once the first double click has made it; null before.
    TfrmLicPropostaItem* frmLicPropostaItem() const { return frmLicPropostaItem_; }

    // ---- the spreadsheet round trip (planilhajanela.cpp): "P&lanilha" beside "&Imprimir"
    void exportaPlanilhaClick();
    void importaPlanilhaClick();
    // Choose the spreadsheet to write (from a suggested path) and to read (from a folder); empty
    // when cancelled. File dialogs by default.
    std::function<QString(const QString& sugestao)> escolhePlanilhaExportar;
    std::function<QString(const QString& pasta)> escolhePlanilhaImportar;
    // Shows the import's preview and says whether to apply it; the preview dialog by default.
    std::function<bool(const planilha::Previa&, bool temAlteracoes)> confirmaPrevia;

    // ---- focus
    // The control that shows `field` of `table`, and the page that holds it. A rule's focus
    // request for it brings the page to the front and focuses the control.
    void registraFoco(const std::string& table, const std::string& field, QWidget* controle);
    void focaCampo(const quotation::FocusTarget& alvo);

    // ---- supplier mode as the window shows it (banner, supplier line, items page, lot panel)
    void AjustaModoFornecedor(bool conhecido);

    // ---- widgets
    PainelTitulo* Panel1 = nullptr;
    QLineEdit* EditCaminho = nullptr;
    QPushButton* BtnCarregar = nullptr;
    DBMemo* DBMemo1 = nullptr;
    DBTexto* txCliente = nullptr;
    DBTexto* txEndereco = nullptr;
    DBTexto* txContato = nullptr;
    QLabel* lbFor = nullptr;
    DBTexto* txFor = nullptr;
    DBTexto* txNumOrc = nullptr;
    QLabel* LbTotal = nullptr;
    QTabWidget* PageControl1 = nullptr;
    PaginaItens* tsItem = nullptr;
    QWidget* tsFor() const { return tsFor_; }
    QWidget* tsProposta() const { return tsProposta_; }
    PaginaFornecedor* pgFornecedor = nullptr;  // the registration page's edits, in tsFor
    PaginaProposta* pgProposta = nullptr;      // the proposal page's edits, in tsProposta
    QWidget* pnLegenda = nullptr;
    QPushButton* btnCotaReservada = nullptr;
    QPushButton* BtnOk = nullptr;
    QPushButton* BtnCancel = nullptr;
    QPushButton* BtnImprimir = nullptr;
    QPushButton* BtnSair = nullptr;
    QPushButton* BtnPlanilha = nullptr;
    QAction* acaoExportarPlanilha = nullptr;
    QAction* acaoImportarPlanilha = nullptr;
    QLabel* statusEsquerda = nullptr;
    QLabel* statusDireita = nullptr;

  signals:
    // After a load or a save gave the tables new rows.
    void recarregado();
    // The supplier mode changed (after every load, and at creation).
    void modoFornecedorAlterado(bool conhecido);

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void montaJanela();
    QWidget* montaFaixaArquivo();
    QWidget* montaFaixaPartes();
    QWidget* montaFaixaBotoes();
    void montaPlanilha();
    Planilhas& planilhas();
    void FormShow();
    void FormKeyDown(int key);
    void ajustesPosCarga();
    void espelhaGravacao();
    void mostraTotal(const QString& texto);
    void atualizaTotal();
    void habilitaBotoesProposta();
    void comecaCarga();
    void terminaCarga();
    void montaDiario();
    void ofereceRecuperacao();
    void gravaDiario(bool espera);

    AmbientePrincipal ambiente_;
    std::unique_ptr<quotation::Dialogs> mensagens_;
    std::unique_ptr<quotation::Clock> clock_;
    std::unique_ptr<quotation::FileSystem> fs_;
    std::unique_ptr<DialogosJanela> janelaDialogs_;
    std::unique_ptr<quotation::Proposta> core_;
    class ObservadorTotal;
    std::unique_ptr<ObservadorTotal> observadorTotal_;
    std::unique_ptr<recovery::Disk> disco_;
    std::unique_ptr<recovery::Journal> diario_;  // before the core goes: it watches its tables

    MenuImpressao* menu_ = nullptr;
    std::unique_ptr<Planilhas> planilhas_;  // the spreadsheet layer, from the menu's first use
    TfrmLicPropostaItem* frmLicPropostaItem_ = nullptr;
    QWidget* tsFor_ = nullptr;
    QWidget* tsProposta_ = nullptr;
    std::map<std::pair<std::string, std::string>, QWidget*> focos_;
    bool carregando_ = false;
    bool ativaAntesDaCarga_ = false;
    bool mostrada_ = false;
    bool totalPendente_ = false;
    bool botoesLiberados_ = false;
};

}  // namespace app

using app::TFPrincipal;
