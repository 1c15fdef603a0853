// Opening a quotation: the "&Carregar Arquivos" button with its file dialog, a file dropped on the
// window and the command line all end in TFPrincipal::abreArquivo, so they follow the same rules
// and say the same things.

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QMimeData>
#include <QTimer>

#include "app/aguarde.h"
#include "app/exemplos.h"
#include "app/tfprincipal.h"
#include "app/versao.h"

namespace app {

namespace {

QString escolheNoDialogo(QWidget* parent, const QString& pastaInicial) {
    QFileDialog dialogo(parent, QStringLiteral("Abrir"), pastaInicial);
    // No filter: entities name their files as they please. A typed name that does not exist is
    // taken too, and then reported as not found.
    dialogo.setFileMode(QFileDialog::AnyFile);
    dialogo.setAcceptMode(QFileDialog::AcceptOpen);
    dialogo.setOption(QFileDialog::DontUseNativeDialog, false);
    if (dialogo.exec() != QDialog::Accepted || dialogo.selectedFiles().isEmpty()) return {};
    return dialogo.selectedFiles().first();
}

// The one local file of a drag, or empty.
QString arquivoArrastado(const QMimeData* mime) {
    if (!mime || !mime->hasUrls() || mime->urls().size() != 1) return {};
    const QUrl url = mime->urls().first();
    return url.isLocalFile() ? url.toLocalFile() : QString();
}

bool ehEntradaDoUsuario(QEvent::Type t) {
    switch (t) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::Wheel:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
        case QEvent::ContextMenu:
            return true;
        default:
            return false;
    }
}

}  // namespace

void TFPrincipal::BtnCarregarClick() {
    if (carregando_) return;
    QString inicial = ambiente_.pastaExecutavel.trimmed();
    const QString atual = EditCaminho->text().trimmed();
    if (!atual.isEmpty()) {
        const QFileInfo f(atual);
        if (f.absoluteDir().exists()) inicial = f.absolutePath();
    } else if (const QString exemplos = pastaExemplos(inicial); !exemplos.isEmpty()) {
        // Nothing opened yet: a first-time user finds the sample quotation to try.
        inicial = exemplos;
    }
    const QString escolhido =
        escolheArquivo ? escolheArquivo(inicial) : escolheNoDialogo(this, inicial);
    if (escolhido.isEmpty()) return;
    abreArquivo(escolhido);
}

bool TFPrincipal::abreArquivo(const QString& caminho) {
    if (carregando_ || caminho.isEmpty()) return false;
    const QString absoluto = QFileInfo(caminho).absoluteFilePath();
    bool aberto = false;
    comecaCarga();
    protegido(dialogos(), [&] {
        aberto = core_->abreArquivo(QFile::encodeName(absoluto).toStdString());
    });
    terminaCarga();
    // What a run that ended without saving left of this quotation comes back before the pages
    // show it.
    if (aberto) ofereceRecuperacao();
    if (aberto) emit recarregado();
    return aberto;
}

// The wait window and the guard against input go up together and come down on every way out.
void TFPrincipal::comecaCarga() {
    carregando_ = true;
    ativaAntesDaCarga_ = isActiveWindow();
    for (QPushButton* b : {BtnCarregar, BtnOk, BtnCancel, BtnImprimir})
        b->setEnabled(false);
    qApp->installEventFilter(this);
    MostraAguarde(true, QStringLiteral("Aguarde..."), 0, 0, 12);
}

void TFPrincipal::terminaCarga() {
    MostraAguarde(false, QStringLiteral("Aguarde..."), 0, 0, 12);
    qApp->removeEventFilter(this);
    carregando_ = false;
    BtnCarregar->setEnabled(true);
    for (QPushButton* b : {BtnOk, BtnCancel, BtnImprimir})
        b->setEnabled(botoesLiberados_);
    // The keyboard comes back to this window when the wait window took it away.
    if (ativaAntesDaCarga_ && !isActiveWindow()) activateWindow();
}

bool TFPrincipal::eventFilter(QObject* watched, QEvent* event) {
    // While a file is copied in, what the person does in this window waits out the load: a
    // second open, a confirmation or an edit of the quotation being replaced must not start
    // in the middle of it.
    if (carregando_ && ehEntradaDoUsuario(event->type())) {
        if (auto* w = qobject_cast<QWidget*>(watched); w && w->window() == this) {
            event->ignore();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TFPrincipal::dragEnterEvent(QDragEnterEvent* event) {
    if (!carregando_ && !arquivoArrastado(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void TFPrincipal::dropEvent(QDropEvent* event) {
    const QString caminho = arquivoArrastado(event->mimeData());
    if (carregando_ || caminho.isEmpty()) return;
    event->acceptProposedAction();
    // The drag ends first, so that the source is not held while the file is read.
    QTimer::singleShot(0, this, [this, caminho] { abreArquivo(caminho); });
}

}  // namespace app
