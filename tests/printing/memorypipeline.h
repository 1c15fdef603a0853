/*
 * Serves fixed rows through the Pipeline interface, so engine code can read data without quotation
 * tables. first() and next() move a row cursor, and eof() holds once the cursor is past the last
 * row. text(), number() and isNumeric() find a field's column by its place in the field list. A
 * field not in the list, or a cursor past the end, reads as an empty QVariant. suspended counts
 * suspend calls minus resume calls.
 */
#pragma once
// A pipeline over rows held in memory, for engine tests that need no quotation tables.

#include <QStringList>
#include <QVariant>
#include <vector>

#include "printing/pipeline.h"

namespace printing::test {

class MemoryPipeline : public Pipeline {
  public:
    MemoryPipeline(QStringList fields, std::vector<std::vector<QVariant>> rows)
        : fields_(std::move(fields)), rows_(std::move(rows)) {}
    bool isEmpty() const override { return rows_.empty(); }
    void first() override { cur_ = 0; }
    void next() override { ++cur_; }
    bool eof() const override { return cur_ >= rows_.size(); }
    QString text(const QString& field, const QString&) const override {
        const QVariant v = value(field);
        // Doubles print with two decimals and a point, so 1234.5 reads "1234.50". The second
        // argument is ignored.
        if (v.typeId() == QMetaType::Double) return QString::number(v.toDouble(), 'f', 2);
        return v.toString();
    }
    double number(const QString& field) const override { return value(field).toDouble(); }
    bool isNumeric(const QString& field) const override {
        const int i = int(fields_.indexOf(field));
        if (i < 0 || rows_.empty()) return false;
        // Only the first row's type decides, so a column whose first value is text reports
        // non-numeric.
        const int type = rows_.front()[size_t(i)].typeId();
        return type == QMetaType::Double || type == QMetaType::Int;
    }
    void suspendControls() override { ++suspended; }
    void resumeControls() override { --suspended; }
    size_t current() const { return cur_; }
    int suspended = 0;

  private:
    QVariant value(const QString& field) const {
        const int i = int(fields_.indexOf(field));
        if (i < 0 || cur_ >= rows_.size()) return {};
        return rows_[cur_][size_t(i)];
    }
    QStringList fields_;
    std::vector<std::vector<QVariant>> rows_;
    size_t cur_ = 0;
};

}  // namespace printing::test
