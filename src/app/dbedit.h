#pragma once
// DBEdit: an edit for one field of a table's current row, as the registration and proposal pages
// use it. It shows the field (numbers by their display format, a currency amount as "R$ 1.500,00";
// while it has the focus a number shows plainly, "1500,5", for typing), puts the table into edit
// state as soon as something is typed, and writes the typed text to the field when it is left and
// right before the table posts. A text the field cannot take (letters in an amount) is refused
// with the field's message, through the dialogs the edit was given, and the focus stays in the
// edit. The table is not owned: unbind or destroy the edit before it.

#include <QLineEdit>
#include <functional>

#include "dataset/table.h"
#include "quotation/dialogs.h"

namespace app {

class DBEdit : public QLineEdit, private dataset::TableObserver {
    Q_OBJECT
  public:
    // How typed letters are turned: the field's text is shown the same way.
    enum class Caixa { Normal, Maiusculas, Minusculas };

    // `dialogs` tells the refusals; it must outlive the edit.
    explicit DBEdit(quotation::Dialogs& dialogs, QWidget* parent = nullptr);
    ~DBEdit() override;

    void setCampo(dataset::Table* table, const QString& field);
    dataset::Table* tabela() const { return table_; }
    QString nomeCampo() const { return field_; }
    // The bound field on a table that is open; null otherwise.
    dataset::Field* Field() const;

    Caixa caixa() const { return caixa_; }
    void setCaixa(Caixa c);
    // The edit's own read-only flag; the edit also takes no typing while it has no field.
    bool ReadOnly() const { return readOnly_; }
    void setReadOnly(bool on);

    // Writes a modified text to the field now, as leaving the edit does. False when the field
    // refused it (the reason was told).
    bool UpdateRecord();
    // Puts the table into edit state; false when it cannot.
    bool startEdit();
    // Shows the field's value again, dropping what was typed.
    void Reset();
    bool modificado() const { return modified_; }
    // The typed text counts as a change to write (after a program's own setText).
    void marcaModificado() { modified_ = true; }

    // Gives the focus back after a refused exit: the edit is not entered again, as it never
    // really lost the focus.
    void retomaFoco();

    // OnEnter and OnExit: the focus came in from another control of the window, or went out to
    // one after the typed text was written to the field. A window losing its activation, or a
    // popup, is neither.
    std::function<void(DBEdit&)> OnEnter;
    std::function<void(DBEdit&)> OnExit;
    // The text offered for typing while the edit has the focus, from the field's text; the field's
    // text as it is when unset.
    std::function<QString(const QString&)> textoEmEdicao;

  protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;

  private:
    void tableReset(dataset::Table&) override { dataChange(); }
    void currentChanged(dataset::Table&, int, int) override { dataChange(); }
    void rowChanged(dataset::Table& t, int viewIndex, int fieldIndex) override;
    void stateChanged(dataset::Table& t) override;
    void aboutToPost(dataset::Table&) override;
    void tableDestroyed(dataset::Table&) override { table_ = nullptr; }

    void dataChange();
    bool editing() const;
    bool comecaEdicao(QString& erro);
    // Writes a modified text; false with the reason in `erro` (empty for a silent refusal).
    bool grava(QString& erro);
    QString convertido(const QString& s) const;
    QString textoDoCampo(dataset::Field& f) const;
    void aplicaSomenteLeitura();
    void aoEditar(const QString& text);

    void avisa(const QString& erro);

    quotation::Dialogs& dialogs_;
    dataset::Table* table_ = nullptr;
    QString field_;
    Caixa caixa_ = Caixa::Normal;
    bool readOnly_ = false;
    bool modified_ = false;
    bool focused_ = false;
    bool showing_ = false;  // the text is being set from the field
    bool retomando_ = false;
};

}  // namespace app
