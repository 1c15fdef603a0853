/*
 * Provides the dialog in which a report variable's script is edited. Verificar checks it, and OK
 * closes the dialog only once the script compiles. compileError does the checking, is static, and
 * can be used without the dialog. check shows its outcome in the status line, green on success and
 * red on error.
 */
#include "printing/designer/scriptdialog.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include "printing/reportscript.h"

namespace printing::designer {

ScriptDialog::ScriptDialog(const QString& script, const QString& variable, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("Script da variável %1").arg(variable));
    auto* layout = new QVBoxLayout(this);
    auto* help = new QLabel(
        QStringLiteral("JavaScript que atribui o valor da variável a <b>Value</b>. Disponíveis: "
                       "os cálculos e variáveis do relatório pelo nome (com <b>.Value</b>) e "
                       "<b>TavornelExtenso(valor)</b>."),
        this);
    help->setWordWrap(true);
    layout->addWidget(help);
    // The editor starts with the given script in the system fixed-width font and takes the spare
    // height (stretch 1).
    editor = new QPlainTextEdit(script, this);
    editor->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    layout->addWidget(editor, 1);
    status = new QLabel(this);
    status->setWordWrap(true);
    layout->addWidget(status);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* verify =
        buttons->addButton(QStringLiteral("&Verificar"), QDialogButtonBox::ActionRole);
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    connect(verify, &QPushButton::clicked, this, [this] { check(); });
    // OK goes through the accept override, which refuses while the script has an error; Cancel
    // rejects without any check.
    connect(buttons, &QDialogButtonBox::accepted, this, &ScriptDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &ScriptDialog::reject);
    resize(520, 300);
}

QString ScriptDialog::script() const {
    return editor->toPlainText();
}

QString ScriptDialog::compileError(const QString& script) {
    // Compiled exactly as a print runs it, in a sandbox of its own and under its time limit (a
    // script can close the function around it and run code right away).
    ReportScript sandbox;
    // The script becomes the body of a function of Value that returns Value at its end. The
    // leading ";" ends the script's last statement even when the script leaves it open.
    const QJSValue fn = sandbox.evaluate(QStringLiteral("(function (Value) {\n") + script +
                                         QStringLiteral("\n;return Value; })"));
    if (fn.isError()) {
        QString detail = fn.property(QStringLiteral("message")).toString();
        // The engine speaks English; its two usual phrases are put into Portuguese.
        static const QRegularExpression expected(QStringLiteral("^Expected token `(.*)'$"));
        static const QRegularExpression unexpected(QStringLiteral("^Unexpected token `(.*)'$"));
        if (const auto m = expected.match(detail); m.hasMatch())
            detail = QStringLiteral("esperava-se \"%1\"").arg(m.captured(1));
        else if (const auto u = unexpected.match(detail); u.hasMatch())
            detail = QStringLiteral("símbolo inesperado \"%1\"").arg(u.captured(1));
        const int line = fn.property(QStringLiteral("lineNumber")).toInt() - 1;
        const QString kind =
            fn.property(QStringLiteral("name")).toString() == QLatin1String("SyntaxError")
                ? QStringLiteral("Erro de sintaxe")
                : QStringLiteral("Erro");
        return line >= 1 ? QStringLiteral("%1 na linha %2: %3.").arg(kind).arg(line).arg(detail)
                         : QStringLiteral("%1: %2.").arg(kind, detail);
    }
    // An evaluation that succeeds but gives no function is refused, for example a script that
    // closes the wrapper and ends on something else.
    if (!fn.isCallable()) return QStringLiteral("O script não forma o cálculo de uma variável.");
    return {};
}

bool ScriptDialog::check() {
    const QString error = compileError(script());
    status->setText(error.isEmpty() ? QStringLiteral("Script sem erros.") : error);
    status->setStyleSheet(error.isEmpty() ? QStringLiteral("color: #006000;")
                                          : QStringLiteral("color: #B00000;"));
    return error.isEmpty();
}

void ScriptDialog::accept() {
    // A failed check leaves the dialog open with the error shown.
    if (check()) QDialog::accept();
}

}  // namespace printing::designer
