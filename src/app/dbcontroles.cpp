/*
 * Keeps read-only controls showing one field of their table's current row. VinculoCampo registers
 * as an observer of its table. A reset, a change of current row, a change of state, or a change on
 * the current row each call atualiza, which reads the field's text and hands it to the subclass's
 * mostra.
 */
#include "app/dbcontroles.h"

#include "controls/tablemodel.h"

namespace app {

QString textoCampo(dataset::Field& field) {
    using dataset::FieldType;
    switch (field.type()) {
        case FieldType::String:
        case FieldType::WideString:
        case FieldType::Memo:
        case FieldType::WideMemo:
            return QString::fromStdString(field.asString());
        default:
            return controls::formatValue(field.def(), field.value());
    }
}

VinculoCampo::~VinculoCampo() {
    if (table_) table_->removeObserver(this);
}

void VinculoCampo::setCampo(dataset::Table* table, const QString& field) {
    if (table_) table_->removeObserver(this);
    table_ = table;
    field_ = field.toStdString();
    if (table_) table_->addObserver(this);
    atualiza();
}

QString VinculoCampo::textoAtual() const {
    // Empty without a table, on a closed table or while its controls are disabled. A browsing
    // table with no current row (an empty table) shows nothing, but a row being inserted still
    // shows.
    if (!table_ || !table_->active() || table_->controlsDisabled()) return {};
    if (table_->state() == dataset::TableState::Browse && table_->currentIndex() < 0) return {};
    dataset::Field* f = table_->findField(field_);
    return f ? textoCampo(*f) : QString();
}

void VinculoCampo::atualiza() {
    // While the table's controls are disabled the text on show is kept, not cleared.
    if (table_ && table_->controlsDisabled()) return;
    mostra(textoAtual());
}

void VinculoCampo::rowChanged(dataset::Table& t, int row, int) {
    // A change to another row than the current one shows nothing new here.
    if (row < 0 || row == t.currentIndex()) atualiza();
}

DBMemo::DBMemo(QWidget* parent) : QPlainTextEdit(parent) {
    setReadOnly(true);
}

void DBMemo::mostra(const QString& text) {
    // Compared first so that a repeated notification with the same text does not reset the memo's
    // cursor and scroll position.
    if (toPlainText() != text) setPlainText(text);
}

}  // namespace app
