#include "app/dbedit.h"

#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QStackedWidget>
#include <QTabWidget>
#include <exception>

#include "dataset/conversions.h"
#include "funcoes/formato.h"

namespace app {

namespace {

bool ehTexto(dataset::FieldType t) {
    using dataset::FieldType;
    return t == FieldType::String || t == FieldType::WideString || t == FieldType::Memo ||
           t == FieldType::WideMemo;
}

// Leaving by a window losing its activation or by a popup is not leaving the edit.
bool mudaDeControle(const QFocusEvent* e) {
    return e->reason() != Qt::ActiveWindowFocusReason && e->reason() != Qt::PopupFocusReason;
}

// Brings every page that holds `w` to the front of its page control.
void mostraPaginas(QWidget* w) {
    for (QWidget* filho = w; filho; filho = filho->parentWidget()) {
        auto* pilha = qobject_cast<QStackedWidget*>(filho->parentWidget());
        auto* abas = pilha ? qobject_cast<QTabWidget*>(pilha->parentWidget()) : nullptr;
        if (abas && abas->indexOf(filho) >= 0 && abas->currentWidget() != filho)
            abas->setCurrentWidget(filho);
    }
}

}  // namespace

DBEdit::DBEdit(quotation::Dialogs& dialogs, QWidget* parent)
    : QLineEdit(parent), dialogs_(dialogs) {
    connect(this, &QLineEdit::textEdited, this, [this](const QString& t) { aoEditar(t); });
    aplicaSomenteLeitura();
}

DBEdit::~DBEdit() {
    if (table_) table_->removeObserver(this);
}

void DBEdit::setCampo(dataset::Table* table, const QString& field) {
    if (table_) table_->removeObserver(this);
    table_ = table;
    field_ = field;
    if (table_) table_->addObserver(this);
    dataChange();
}

dataset::Field* DBEdit::Field() const {
    if (!table_ || !table_->active() || field_.isEmpty()) return nullptr;
    return table_->findField(field_.toStdString());
}

void DBEdit::setCaixa(Caixa c) {
    caixa_ = c;
    dataChange();
}

void DBEdit::setReadOnly(bool on) {
    readOnly_ = on;
    aplicaSomenteLeitura();
}

void DBEdit::aplicaSomenteLeitura() {
    QLineEdit::setReadOnly(readOnly_ || !Field());
}

QString DBEdit::convertido(const QString& s) const {
    switch (caixa_) {
        case Caixa::Maiusculas:
            return s.toUpper();
        case Caixa::Minusculas:
            return s.toLower();
        default:
            return s;
    }
}

QString DBEdit::textoDoCampo(dataset::Field& f) const {
    if (f.isNull()) return {};
    const dataset::FieldDef& def = f.def();
    if (ehTexto(def.type)) return convertido(QString::fromStdString(f.asString()));
    // Typed as a plain number (no thousands dots, decimal comma); read with the field's format,
    // an amount of money as "R$ 1.500,00".
    if (focused_ && !readOnly_) return QString::fromStdString(dataset::editText(def, f.value()));
    if (def.type == dataset::FieldType::Float && def.currency && def.displayFormat.empty())
        return QString::fromStdString(funcoes::FormataMoeda(f.asFloat()));
    return QString::fromStdString(dataset::displayText(def, f.value()));
}

void DBEdit::dataChange() {
    aplicaSomenteLeitura();
    if (table_ && table_->controlsDisabled()) return;
    dataset::Field* f = Field();
    const bool temLinha =
        f && (table_->state() != dataset::TableState::Browse || table_->currentIndex() >= 0);
    QString t;
    if (temLinha) {
        t = textoDoCampo(*f);
        if (focused_ && textoEmEdicao) t = textoEmEdicao(t);
    }
    if (f && ehTexto(f->type()) && f->size() > 0 && inputMask().isEmpty()) setMaxLength(f->size());
    showing_ = true;
    if (text() != t || !inputMask().isEmpty()) setText(t);
    showing_ = false;
    modified_ = false;
}

bool DBEdit::editing() const {
    return Field() && (table_->state() == dataset::TableState::Edit ||
                       table_->state() == dataset::TableState::Insert);
}

void DBEdit::avisa(const QString& erro) {
    if (!erro.isEmpty()) dialogs_.error(erro.toStdString());
}

bool DBEdit::startEdit() {
    QString erro;
    if (comecaEdicao(erro)) return true;
    avisa(erro);
    return false;
}

bool DBEdit::comecaEdicao(QString& erro) {
    if (!Field() || readOnly_) return false;
    if (editing()) return true;
    try {
        table_->edit();
    } catch (const dataset::Abort&) {
        return false;
    } catch (const std::exception& e) {
        erro = QString::fromUtf8(e.what());
        return false;
    }
    return editing();
}

void DBEdit::aoEditar(const QString& t) {
    if (showing_) return;
    if (!startEdit()) {
        Reset();
        return;
    }
    modified_ = true;
    // Pasted text, or text that bypassed the keys, takes the edit's letter case too.
    const QString c = convertido(t);
    if (c != t && inputMask().isEmpty()) {
        const int pos = cursorPosition();
        setText(c);
        setCursorPosition(pos);
    }
}

void DBEdit::Reset() {
    dataChange();
    if (hasFocus()) selectAll();
}

bool DBEdit::grava(QString& erro) {
    dataset::Field* f = Field();
    if (!modified_ || !f) return true;
    if (!comecaEdicao(erro)) return false;
    try {
        // The field converts the text itself, and refuses what it cannot hold with the reason.
        f->setString(text().toStdString());
    } catch (const dataset::Abort&) {
        return false;
    } catch (const std::exception& e) {
        erro = QString::fromUtf8(e.what());
        return false;
    }
    modified_ = false;
    return true;
}

bool DBEdit::UpdateRecord() {
    QString erro;
    if (grava(erro)) return true;
    avisa(erro);
    return false;
}

void DBEdit::retomaFoco() {
    if (!isVisible()) {
        // Left by hiding its page: the page comes back, with the edit, once the switch is over.
        focused_ = false;
        QMetaObject::invokeMethod(
            this,
            [this] {
                mostraPaginas(this);
                if (isVisible()) setFocus(Qt::OtherFocusReason);
            },
            Qt::QueuedConnection);
        return;
    }
    retomando_ = true;
    setFocus(Qt::OtherFocusReason);
    retomando_ = false;
}

// ---- table notifications

void DBEdit::rowChanged(dataset::Table& t, int viewIndex, int fieldIndex) {
    dataset::Field* f = Field();
    if (!f || (viewIndex >= 0 && viewIndex != t.currentIndex())) return;
    // A change of the whole row (not of this field) leaves alone what is being typed.
    if (fieldIndex == f->index() || (fieldIndex < 0 && !modified_)) dataChange();
}

void DBEdit::stateChanged(dataset::Table& t) {
    // Back to browsing: posted (what was typed went in first) or cancelled (the stored value
    // comes back).
    if (t.state() == dataset::TableState::Browse)
        dataChange();
    else
        aplicaSomenteLeitura();
}

// A post started elsewhere while text is still being typed: it goes in first, and a text the
// field refuses refuses the post.
void DBEdit::aboutToPost(dataset::Table&) {
    if (modified_ && !UpdateRecord()) dataset::silentAbort();
}

// ---- focus and keys

void DBEdit::focusInEvent(QFocusEvent* event) {
    if (!focused_) {
        const bool entra = !retomando_ && mudaDeControle(event);
        focused_ = true;
        if (entra && OnEnter) OnEnter(*this);
        dataChange();  // the text for typing
    }
    QLineEdit::focusInEvent(event);
    // Entered by the keyboard or by the program, the whole text is selected, so typing replaces
    // it; under a mask an empty number is typed from its first place (the cursor would otherwise
    // stand past the last blank). A click places the cursor where it was clicked.
    if (event->reason() != Qt::MouseFocusReason && mudaDeControle(event)) {
        if (!inputMask().isEmpty() && text().isEmpty())
            setCursorPosition(0);
        else
            selectAll();
    }
}

void DBEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    if (!focused_ || !mudaDeControle(event)) return;
    // Written before the exit handler runs, as the field's own control does. A text the field
    // refuses keeps the focus here; the message waits until the focus is back, so that the message
    // box gives it back to this edit.
    QString erro;
    if (!grava(erro)) {
        retomaFoco();
        selectAll();
        avisa(erro);
        return;
    }
    focused_ = false;
    dataChange();  // the text for reading
    if (OnExit) OnExit(*this);
}

void DBEdit::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // The stored value comes back; the window's cancel button still gets the key.
        Reset();
        event->ignore();
        return;
    }
    const QString t = event->text();
    if (caixa_ != Caixa::Normal && !t.isEmpty() && convertido(t) != t && inputMask().isEmpty()) {
        QKeyEvent c(event->type(), event->key(), event->modifiers(), convertido(t),
                    event->isAutoRepeat(), static_cast<ushort>(event->count()));
        QLineEdit::keyPressEvent(&c);
        event->setAccepted(c.isAccepted());
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void DBEdit::inputMethodEvent(QInputMethodEvent* event) {
    // Letters composed with dead keys (á, ç) come this way.
    const QString c = convertido(event->commitString());
    if (c != event->commitString() && inputMask().isEmpty()) {
        QInputMethodEvent e(event->preeditString(), event->attributes());
        e.setCommitString(c, event->replacementStart(), event->replacementLength());
        QLineEdit::inputMethodEvent(&e);
        return;
    }
    QLineEdit::inputMethodEvent(event);
}

}  // namespace app
