#pragma once
// Read-only controls that show one field of a table's current row and follow it: the labels of
// the parties band and the lot panel (DBTexto), the title and detailed-description memos
// (DBMemo). They read the row being edited too, so a typed value shows before it is stored.
// The table is not owned; unbind (setCampo(nullptr, {})) or destroy the control before it.

#include <QLabel>
#include <QPlainTextEdit>

#include "dataset/table.h"

namespace app {

// Text of a field as the program shows it: numbers and dates by the field's display format,
// text as it is.
QString textoCampo(dataset::Field& field);

class VinculoCampo : private dataset::TableObserver {
  public:
    virtual ~VinculoCampo();
    void setCampo(dataset::Table* table, const QString& field);
    dataset::Table* tabela() const { return table_; }
    // The field's text on the current row, empty without one.
    QString textoAtual() const;

  protected:
    virtual void mostra(const QString& text) = 0;
    void atualiza();

  private:
    void tableReset(dataset::Table&) override { atualiza(); }
    void rowChanged(dataset::Table&, int row, int field) override;
    void currentChanged(dataset::Table&, int, int) override { atualiza(); }
    void stateChanged(dataset::Table&) override { atualiza(); }

    dataset::Table* table_ = nullptr;
    std::string field_;
};

class DBTexto : public QLabel, public VinculoCampo {
    Q_OBJECT
  public:
    explicit DBTexto(QWidget* parent = nullptr) : QLabel(parent) {}

  protected:
    void mostra(const QString& text) override { setText(text); }
};

class DBMemo : public QPlainTextEdit, public VinculoCampo {
    Q_OBJECT
  public:
    explicit DBMemo(QWidget* parent = nullptr);

  protected:
    void mostra(const QString& text) override;
};

}  // namespace app
