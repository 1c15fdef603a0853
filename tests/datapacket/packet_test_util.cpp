/*
 * Reads and writes whole files as byte strings, finds the shared samples directory, and compares
 * two row stores, giving a text that names the first difference or an empty string when they
 * match. difference checks the layouts first: field count, then each field's name, type, required
 * flag and, for string types, width. It then walks the rows in order and hands each pair of values
 * to compareValues. compareValues calls difference again for nested stores, so the same options
 * reach tables at any depth, and it uses show to print both values in each message.
 */
#include "packet_test_util.h"

#include <QDir>
#include <QFile>

#include <charconv>
#include <cstring>

namespace packettest {

using dataset::FieldType;
using dataset::RowStore;
using dataset::Value;
using dataset::ValueKind;

// A file that cannot be opened gives an empty string, the same result as an empty file.
std::string readBytes(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    QByteArray b = f.readAll();
    return std::string(b.constData(), static_cast<size_t>(b.size()));
}

// If the file cannot be opened nothing is written and nothing is reported; Truncate drops whatever
// the file held before.
void writeBytes(const QString& path, const std::string& bytes) {
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

QString samplesDir() {
    // PRENDAL_SHARED_DIR is a build-time macro; the result is empty, not a bad path, when the
    // directory is missing.
    QString dir = QStringLiteral(PRENDAL_SHARED_DIR) + QStringLiteral("/datapacket-samples");
    return QDir(dir).exists() ? dir : QString();
}

namespace {

QString g16(double v) {
    char buf[64];
    // General format at 16 significant digits drops trailing zeros, so 0.1 * 3
    // (0.30000000000000004) prints as "0.3" and compares equal to 0.3.
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 16);
    return QString::fromLatin1(buf, static_cast<int>(r.ptr - buf));
}

QString show(const Value& v) {
    switch (v.kind()) {
        case ValueKind::Null:
            return QStringLiteral("null");
        case ValueKind::Float:
        case ValueKind::DateTime:
            // Messages use 17 digits, so two doubles that differ only past the 16th digit still
            // print differently.
            return QString::number(v.asFloat(), 'g', 17);
        case ValueKind::Text:
        case ValueKind::Bytes:
            // Each byte becomes one Latin-1 character, so Windows-1252 text shows up byte for
            // byte.
            return QStringLiteral("\"%1\"").arg(QString::fromLatin1(
                QByteArray(v.asBytes().data(), static_cast<int>(v.asBytes().size()))));
        case ValueKind::Nested:
            return QStringLiteral("<nested>");
        // Every kind not listed above is printed through asInt.
        default:
            return QString::number(v.asInt());
    }
}

QString compareValues(const Value& a, const Value& b, const CompareOptions& o) {
    // A nested store with no rows counts as equal to a value that is not nested, so an empty
    // detail table matches a missing one.
    if (a.kind() == ValueKind::Nested || b.kind() == ValueKind::Nested) {
        const RowStore* x = a.kind() == ValueKind::Nested ? a.asNested() : nullptr;
        const RowStore* y = b.kind() == ValueKind::Nested ? b.asNested() : nullptr;
        size_t nx = x ? x->rows().size() : 0, ny = y ? y->rows().size() : 0;
        if (nx == 0 && ny == 0) return {};
        if (!x || !y) return QStringLiteral("nested rows %1 vs %2").arg(nx).arg(ny);
        return difference(*x, *y, o);
    }
    if (a.kind() != b.kind()) return show(a) + " vs " + show(b);
    // At 16 digits, DateTime values are compared the same way as Float values.
    if ((a.kind() == ValueKind::Float || a.kind() == ValueKind::DateTime) && o.floatsAt16Digits) {
        if (g16(a.asFloat()) != g16(b.asFloat())) return show(a) + " vs " + show(b);
        return {};
    }
    if (a.kind() == ValueKind::Float) {
        // Bitwise: -0 and 0 differ in a file.
        double x = a.asFloat(), y = b.asFloat();
        // x != x is true only for NaN, so two NaNs count as equal whatever their bits; any other
        // bit difference, such as -0 against 0, is a difference.
        if (std::memcmp(&x, &y, sizeof x) != 0 && !(x != x && y != y))
            return show(a) + " vs " + show(b);
        return {};
    }
    if (!(a == b)) return show(a) + " vs " + show(b);
    return {};
}

}  // namespace

QString difference(const RowStore& a, const RowStore& b, CompareOptions o) {
    const auto& fa = a.layout().fields;
    const auto& fb = b.layout().fields;
    if (fa.size() != fb.size())
        return QStringLiteral("field count %1 vs %2").arg(fa.size()).arg(fb.size());
    // map[i] is the position in b of a's field i; the value loop uses it to read b's rows.
    std::vector<int> map(fa.size());
    for (size_t i = 0; i < fa.size(); ++i) {
        // With byName, indexOf returns a negative number for a name that b lacks, and that is
        // reported as a missing field.
        int j = o.byName ? b.layout().indexOf(fa[i].name) : static_cast<int>(i);
        if (j < 0)
            return QStringLiteral("field %1 missing").arg(QString::fromStdString(fa[i].name));
        map[i] = j;
        const auto& x = fa[i];
        const auto& y = fb[j];
        QString name = QString::fromLatin1(x.name.c_str());
        // This can only fail for positional matching, because a lookup by name already gives the
        // same name.
        if (x.name != y.name)
            return "field name " + name + " vs " + QString::fromLatin1(y.name.c_str());
        if (x.type != y.type)
            return QStringLiteral("type of %1: %2 vs %3")
                .arg(name, dataset::fieldTypeName(x.type), dataset::fieldTypeName(y.type));
        if (x.required != y.required) return "required flag of " + name;
        // Width is checked only for String and WideString; other types ignore size.
        if ((x.type == FieldType::String || x.type == FieldType::WideString) && x.size != y.size)
            return QStringLiteral("width of %1: %2 vs %3").arg(name).arg(x.size).arg(y.size);
    }
    if (a.rows().size() != b.rows().size())
        return QStringLiteral("row count %1 vs %2").arg(a.rows().size()).arg(b.rows().size());
    for (size_t r = 0; r < a.rows().size(); ++r) {
        for (size_t i = 0; i < fa.size(); ++i) {
            // Rows are reported counting from 1, so the first row reads "row 1".
            QString d = compareValues(a.rows()[r]->values[i], b.rows()[r]->values[map[i]], o);
            if (!d.isEmpty())
                return QStringLiteral("row %1, %2: %3")
                    .arg(r + 1)
                    .arg(QString::fromLatin1(fa[i].name.c_str()), d);
        }
    }
    return {};
}

}  // namespace packettest
