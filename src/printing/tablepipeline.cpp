/*
 * Exposes a dataset table as a report pipeline. Navigation reaches the table only while it is
 * active; an inactive table reads as empty and at eof. Field values come out as text formatted by
 * field type, or as numbers. A missing field, a null field, or an empty or inactive table gives
 * empty text or 0.
 */
#include "dataset/format.h"
#include "dataset/table.h"
#include "printing/pipeline.h"

namespace printing {

using dataset::FieldType;

bool TablePipeline::isEmpty() const {
    return !table_.active() || table_.isEmpty();
}

void TablePipeline::first() {
    if (table_.active()) table_.first();
}

void TablePipeline::next() {
    if (table_.active()) table_.next();
}

bool TablePipeline::eof() const {
    return !table_.active() || table_.eof();
}

QString TablePipeline::text(const QString& name, const QString& format) const {
    // The empty check comes first, so no field is looked up when there is no current record.
    if (!table_.active() || table_.isEmpty()) return {};
    dataset::Field* f = table_.findField(name.toStdString());
    if (!f || f->isNull()) return {};
    switch (f->type()) {
        case FieldType::Float: {
            // An explicit format takes precedence over the field's own display format.
            std::string pattern = format.isEmpty() ? f->def().displayFormat : format.toStdString();
            return QString::fromStdString(dataset::formatFloat(pattern, f->asFloat()));
        }
        case FieldType::Integer:
        case FieldType::Unsigned:
            // Integer fields use the float formatter only when a format is given; otherwise they
            // print as plain decimal numbers.
            if (!format.isEmpty())
                return QString::fromStdString(
                    dataset::formatFloat(format.toStdString(), double(f->asInteger())));
            return QString::number(f->asInteger());
        case FieldType::Date:
            return QString::fromStdString(dataset::formatDate(f->asDate()));
        default:
            return QString::fromStdString(f->asString());
    }
}

double TablePipeline::number(const QString& name) const {
    if (!table_.active() || table_.isEmpty()) return 0;
    dataset::Field* f = table_.findField(name.toStdString());
    if (!f || f->isNull()) return 0;
    switch (f->type()) {
        case FieldType::Float:
            return f->asFloat();
        case FieldType::Integer:
        case FieldType::Unsigned:
            return double(f->asInteger());
        // Other field types are parsed from their text, and text that does not parse counts as 0.
        default: {
            double v = 0;
            return dataset::parseNumber(f->asString(), v) ? v : 0;
        }
    }
}

// Only the field's declared type is checked, so unlike text and number this also answers for an
// empty table.
bool TablePipeline::isNumeric(const QString& name) const {
    if (!table_.active()) return false;
    const dataset::Field* f = table_.findField(name.toStdString());
    if (!f) return false;
    switch (f->type()) {
        case FieldType::Float:
        case FieldType::Integer:
        case FieldType::Unsigned:
            return true;
        default:
            return false;
    }
}

// Passes straight to the table; each suspend needs a later resumeControls to turn the table's
// controls back on.
void TablePipeline::suspendControls() {
    table_.disableControls();
}
void TablePipeline::resumeControls() {
    table_.enableControls();
}

}  // namespace printing
