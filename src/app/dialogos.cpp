/*
 * Turns the core's messages into modal Qt message boxes. textoMensagem normalises line breaks, and
 * DialogosMensagem builds each box with explicit Portuguese buttons. DialogosJanela runs its
 * before-message hook and forwards to its destination. protegido wraps window handlers so that a
 * failure ends as an error box instead of reaching the event loop.
 */
#include "app/dialogos.h"

#include <QMessageBox>
#include <QPushButton>
#include <exception>

#include "dataset/table.h"

namespace app {

QString textoMensagem(std::string_view utf8) {
    QString s = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    // "\r\n" is replaced before a lone "\r"; in the other order "a\r\nb" would become "a\n\nb",
    // with an empty line.
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return s;
}

namespace {

void mostra(QWidget* parent, QMessageBox::Icon icon, std::string_view text) {
    QMessageBox box(icon, kCaptionAtencao, textoMensagem(text), QMessageBox::NoButton, parent);
    // The single OK button is both the default and the escape button, so Enter and Esc end the box
    // the same way.
    QPushButton* ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    box.exec();
}

}  // namespace

void DialogosMensagem::information(std::string_view text) {
    mostra(parent_, QMessageBox::Information, text);
}

void DialogosMensagem::warning(std::string_view text) {
    mostra(parent_, QMessageBox::Warning, text);
}

void DialogosMensagem::error(std::string_view text) {
    mostra(parent_, QMessageBox::Critical, text);
}

bool DialogosMensagem::askYesNo(std::string_view text, bool defaultYes) {
    QMessageBox box(QMessageBox::Question, kCaptionAtencao, textoMensagem(text),
                    QMessageBox::NoButton, parent_);
    QPushButton* sim = box.addButton(QStringLiteral("Sim"), QMessageBox::YesRole);
    QPushButton* nao = box.addButton(QStringLiteral("Não"), QMessageBox::NoRole);
    box.setDefaultButton(defaultYes ? sim : nao);
    // Esc answers Não even when Sim is the default; anything other than a click on Sim returns
    // false.
    box.setEscapeButton(nao);
    box.exec();
    return box.clickedButton() == sim;
}

void DialogosJanela::information(std::string_view text) {
    // antes_ is optional; without it the message goes straight to the destination.
    if (antes_) antes_();
    destino_.information(text);
}

void DialogosJanela::warning(std::string_view text) {
    if (antes_) antes_();
    destino_.warning(text);
}

void DialogosJanela::error(std::string_view text) {
    if (antes_) antes_();
    destino_.error(text);
}

bool DialogosJanela::askYesNo(std::string_view text, bool defaultYes) {
    if (antes_) antes_();
    return destino_.askYesNo(text, defaultYes);
}

void DialogosJanela::focus(const quotation::FocusTarget& target) {
    destino_.focus(target);
    if (foca_) foca_(target);
}

void protegido(quotation::Dialogs& dialogs, const std::function<void()>& handler) {
    try {
        handler();
    } catch (const dataset::Abort&) {
    } catch (const std::exception& e) {
        dialogs.error(e.what());
    }
}

}  // namespace app
