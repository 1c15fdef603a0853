#pragma once
// Data pipelines: what the report engine reads its records from. A pipeline walks its source in
// the source's own order and filter; a pipeline over a quotation table moves that table's cursor,
// so that tables that follow it (the lot items of the current item) follow the report as well.

#include <QString>
#include <map>

namespace dataset {
class Table;
}

namespace printing {

class Pipeline {
  public:
    virtual ~Pipeline() = default;
    virtual bool isEmpty() const = 0;
    virtual void first() = 0;
    virtual void next() = 0;
    virtual bool eof() const = 0;
    // The current record's field as the report shows it: numbers through the display format
    // (the field's own when `format` is empty), dates dd/mm/yyyy, empty for a null or unknown
    // field.
    virtual QString text(const QString& field, const QString& format) const = 0;
    // The field as a number; 0 for a null, non-numeric or unknown field.
    virtual double number(const QString& field) const = 0;
    // Whether the field holds numbers: its figures are printed whole, never cut to their box.
    virtual bool isNumeric(const QString& /*field*/) const { return false; }
    // Stop and resume updating the source's data-aware controls while a report walks it.
    virtual void suspendControls() {}
    virtual void resumeControls() {}
};

// A pipeline over a dataset table (cdsItens, cdsFornec...), by field name.
class TablePipeline : public Pipeline {
  public:
    explicit TablePipeline(dataset::Table& table) : table_(table) {}
    bool isEmpty() const override;
    void first() override;
    void next() override;
    bool eof() const override;
    QString text(const QString& field, const QString& format) const override;
    double number(const QString& field) const override;
    bool isNumeric(const QString& field) const override;
    void suspendControls() override;
    void resumeControls() override;
    dataset::Table& table() const { return table_; }

  private:
    dataset::Table& table_;
};

// Pipelines by report name (ppPrincipal, ppFornec, ppItens, ppItensDoLote). Not owned.
using Pipelines = std::map<QString, Pipeline*>;

}  // namespace printing
