// The genuine packets of the shared sample folder: every one reads, re-writes as the library
// writes it, and holds what an independent decoding of it says.

#include <QDate>
#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QTime>

#include <map>

#include "datapacket/datapacket.h"
#include "datapacket/dump.h"
#include "packet_test_util.h"

using datapacket::Form;
using dataset::FieldType;
using dataset::RowStatus;
using dataset::RowStore;
using dataset::Value;
using dataset::ValueKind;
using packettest::readBytes;

namespace {

#define REQUIRE_SAMPLES()                                                                      \
    if (packettest::samplesDir().isEmpty())                                                    \
        QSKIP("The shared sample packets (PRENDAL_SHARED_DIR/datapacket-samples) are absent"); \
    else                                                                                       \
        (void)0

QStringList sampleFiles() {
    QStringList files;
    QString dir = packettest::samplesDir();
    if (dir.isEmpty()) return files;
    QDirIterator it(dir, {"*.cds", "*.xml"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    files.sort();
    return files;
}

QString relative(const QString& path) {
    return path.mid(packettest::samplesDir().size() + 1);
}

// ---- the independent decoding in expected/*.json, reduced to the current view

QByteArray expectedBytes(const QJsonValue& v) {
    if (v.isObject()) return QByteArray::fromHex(v.toObject()["raw_hex"].toString().toLatin1());
    return v.toString().toLatin1();
}

QString canonicalExpected(const QJsonObject& column, const QJsonValue& v) {
    if (v.isNull()) return "null";
    QString kind = column["kind"].toString();
    if (kind == "string") {
        QByteArray b = expectedBytes(v);
        if (b.endsWith('\0')) b.chop(1);  // the empty-string form
        return "s:" + b.toHex();
    }
    if (kind == "bytes") {
        QString s = v.isObject() ? QString() : v.toString();
        if (s.startsWith('<') && s.endsWith(" bytes>")) return "n:" + s.mid(1, s.size() - 8);
        return "s:" + expectedBytes(v).toHex();
    }
    if (kind == "int") return "i:" + QString::number(v.toInteger());
    if (kind == "float") return "f:" + QString::number(v.toDouble(), 'g', 17);
    if (kind == "bool") return v.toBool() ? "b:1" : "b:0";
    if (kind == "date") return "d:" + v.toString();
    if (kind == "time") return "t:" + v.toString();
    if (kind == "datetime") return "dt:" + v.toString();
    return "?" + kind;
}

QString canonicalOurs(const dataset::FieldDef& f, const Value& v) {
    if (v.isNull()) return "null";
    switch (f.type) {
        case FieldType::String:
        case FieldType::Memo:
            return "s:" +
                   QByteArray(v.asBytes().data(), static_cast<int>(v.asBytes().size())).toHex();
        case FieldType::Blob:
            return "n:" + QString::number(v.asBytes().size());
        case FieldType::Integer:
            return "i:" + QString::number(v.asInt());
        case FieldType::Float:
            return "f:" + QString::number(v.asFloat(), 'g', 17);
        case FieldType::Boolean:
            return v.asBool() ? "b:1" : "b:0";
        case FieldType::Date:
            return "d:" + QDate(1899, 12, 30).addDays(v.asDate()).toString(Qt::ISODate);
        case FieldType::Time:
            return "t:" + QTime(0, 0).addMSecs(v.asTime()).toString("HH:mm:ss.zzz");
        default:
            return "?";
    }
}

FieldType expectedType(const QJsonObject& c) {
    QString kind = c["kind"].toString();
    if (kind == "string") return FieldType::String;
    if (kind == "int") return FieldType::Integer;
    if (kind == "float") return FieldType::Float;
    if (kind == "bool") return FieldType::Boolean;
    if (kind == "date") return FieldType::Date;
    if (kind == "time") return FieldType::Time;
    if (kind == "datetime") return FieldType::DateTime;
    if (kind == "nested") return FieldType::Nested;
    return c["props"].toObject()["SUBTYPE"].toString() == "Text" ? FieldType::Memo
                                                                 : FieldType::Blob;
}

void compareColumns(const QJsonArray& columns, const dataset::Layout& layout) {
    int k = 0;
    for (const auto& cv : columns) {
        QJsonObject c = cv.toObject();
        if (c["kind"].toString() == "adt") continue;  // structure columns are dropped
        QVERIFY2(k < static_cast<int>(layout.fields.size()), qPrintable(c["name"].toString()));
        const auto& f = layout.fields[k];
        QCOMPARE(QString::fromLatin1(f.name.c_str()), c["name"].toString());
        QCOMPARE(int(f.type), int(expectedType(c)));
        QCOMPARE(f.required, (c["attributes"].toInt() & 4) != 0);
        QCOMPARE(f.packetAttributes, c["attributes"].toInt());
        if (f.type == FieldType::String) QCOMPARE(f.size, c["props"].toObject()["WIDTH"].toInt());
        if (f.type == FieldType::Nested) {
            compareColumns(c["children"].toArray(), *layout.nested[k]);
            if (QTest::currentTestFailed()) return;
        }
        ++k;
    }
    QCOMPARE(k, static_cast<int>(layout.fields.size()));
}

}  // namespace

class TestPacketSamples : public QObject {
    Q_OBJECT

  private slots:
    void everySampleReadsAndRoundTrips_data() {
        QTest::addColumn<QString>("path");
        for (const QString& f : sampleFiles())
            QTest::newRow(qPrintable(relative(f))) << f;
    }
    // Each sample reads, and our binary and XML writes of it read back to the same content.
    void everySampleReadsAndRoundTrips() {
        REQUIRE_SAMPLES();
        QFETCH(QString, path);
        std::string bytes = readBytes(path);
        auto packet = datapacket::read(bytes);
        QCOMPARE(packet.form, path.endsWith(".xml") ? Form::Xml : Form::Binary);

        auto binary = datapacket::read(datapacket::writeBinary(*packet.rows));
        QCOMPARE(binary.form, Form::Binary);
        QVERIFY(!binary.hadChangeLog);
        QCOMPARE(packettest::difference(*packet.rows, *binary.rows, {}), QString());
        QCOMPARE(binary.rows->pendingChanges(), 0);

        auto xml = datapacket::read(datapacket::writeXml(*packet.rows));
        QCOMPARE(xml.form, Form::Xml);
        packettest::CompareOptions at16;
        at16.floatsAt16Digits = true;
        QCOMPARE(packettest::difference(*packet.rows, *xml.rows, at16), QString());
        // And the XML form is stable from then on.
        QCOMPARE(datapacket::writeXml(*xml.rows), datapacket::writeXml(*packet.rows));
    }

    void genuineBinaryRewritesByteForByte_data() {
        QTest::addColumn<QString>("path");
        for (const QString& f : sampleFiles())
            if (f.endsWith(".cds")) QTest::newRow(qPrintable(relative(f))) << f;
    }
    void genuineBinaryRewritesByteForByte() {
        REQUIRE_SAMPLES();
        QFETCH(QString, path);
        std::string bytes = readBytes(path);
        auto packet = datapacket::read(bytes);
        std::string again = datapacket::writeBinary(*packet.rows);
        if (packet.hadChangeLog) {
            // The change log is merged: nothing of it is written.
            QVERIFY(again.find("CHANGE_LOG") == std::string::npos);
            QVERIFY(again != bytes);
            return;
        }
        QCOMPARE(again.size(), bytes.size());
        QVERIFY(again == bytes);
    }

    void xmlTwinIsByteForByte_data() {
        QTest::addColumn<QString>("binaryPath");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        for (const QString& f : sampleFiles()) {
            if (!f.endsWith(".xml")) continue;
            QString cds = f.left(f.size() - 4) + ".cds";
            if (!QFile::exists(cds)) continue;
            QString from, to;
            // The old writer of this file only replaced the '/' of "State/Prov"; ours also keeps
            // the original name, as the library does today.
            if (f.endsWith("custoly.xml")) from = R"( fieldname="State/Prov")";
            // The two files hold different doubles for this one price.
            if (f.endsWith("parts.xml")) from = "859.5700000000001", to = "859.57";
            QTest::newRow(qPrintable(relative(f))) << cds << from << to;
        }
    }
    void xmlTwinIsByteForByte() {
        REQUIRE_SAMPLES();
        QFETCH(QString, binaryPath);
        QFETCH(QString, from);
        QFETCH(QString, to);
        std::string twin = readBytes(binaryPath.left(binaryPath.size() - 4) + ".xml");
        std::string ours = datapacket::writeXml(*datapacket::read(readBytes(binaryPath)).rows);
        if (!from.isEmpty()) {
            size_t at = ours.find(from.toStdString());
            QVERIFY(at != std::string::npos);
            ours.replace(at, from.size(), to.toStdString());
        }
        QCOMPARE(ours.size(), twin.size());
        QVERIFY(ours == twin);
    }

    void twinsHoldTheSameContent_data() { xmlTwinIsByteForByte_data(); }
    void twinsHoldTheSameContent() {
        REQUIRE_SAMPLES();
        QFETCH(QString, binaryPath);
        auto binary = datapacket::read(readBytes(binaryPath));
        auto xml = datapacket::read(readBytes(binaryPath.left(binaryPath.size() - 4) + ".xml"));
        QCOMPARE(binary.form, Form::Binary);
        QCOMPARE(xml.form, Form::Xml);
        packettest::CompareOptions at16;
        at16.floatsAt16Digits = true;
        QString d = packettest::difference(*binary.rows, *xml.rows, at16);
        if (binaryPath.endsWith("custoly.cds"))
            QCOMPARE(d, QString("field name State/Prov vs State_Prov"));
        else
            QCOMPARE(d, QString());
        if (d.isEmpty()) {
            std::string a = datapacket::dumpJson(*binary.rows, Form::Xml);
            std::string b = datapacket::dumpJson(*xml.rows, Form::Xml);
            // Dumps print floats in full, so they match where no double needs 17 digits.
            if (!binaryPath.endsWith("orders.cds")) QVERIFY(a == b);
        }
    }

    void matchesExpectedDecoding_data() {
        QTest::addColumn<QString>("json");
        QString dir = packettest::samplesDir();
        if (dir.isEmpty()) {
            QTest::newRow("absent") << QString();
            return;
        }
        for (const QString& f : QDir(dir + "/expected").entryList({"*.json"}, QDir::Files))
            QTest::newRow(qPrintable(f)) << dir + "/expected/" + f;
    }
    // The current view of each packet, rebuilt from the independent decoding of its stored rows:
    // visible versions only, unchanged fields taken from the version they replace.
    void matchesExpectedDecoding() {
        REQUIRE_SAMPLES();
        QFETCH(QString, json);
        QJsonObject doc =
            QJsonDocument::fromJson(QByteArray::fromStdString(readBytes(json))).object();
        auto packet =
            datapacket::read(readBytes(packettest::samplesDir() + "/" + doc["file"].toString()));
        const auto& layout = packet.rows->layout();
        compareColumns(doc["columns"].toArray(), layout);
        if (QTest::currentTestFailed()) return;

        QJsonArray columns;
        for (const auto& c : doc["columns"].toArray())
            if (c.toObject()["kind"].toString() != "adt") columns.append(c);
        QJsonArray log = doc["params"].toObject()["CHANGE_LOG"].toArray();
        QCOMPARE(packet.hadChangeLog, !log.isEmpty());
        std::map<int, int> previous;
        for (int i = 0; i + 2 < log.size(); i += 3)
            if (log[i + 2].toInt() == 8) previous[log[i].toInt()] = log[i + 1].toInt();

        QJsonArray stored = doc["rows"].toArray();
        QStringList expected, ours;
        int inserted = 0, modified = 0;
        for (int r = 0; r < stored.size(); ++r) {
            QJsonObject row = stored[r].toObject();
            int status = row["_status"].toInt();
            if (status & 0x23) continue;
            if (status & 4)
                ++inserted;
            else if (status & 8)
                ++modified;
            QStringList values;
            for (const auto& cv : columns) {
                QJsonObject c = cv.toObject();
                QString name = c["name"].toString();
                int rec = r + 1;
                QJsonValue v = row[name];
                while (v.isObject() && v.toObject().contains("unchanged")) {
                    if (!previous.count(rec)) {
                        v = QJsonValue();
                        break;
                    }
                    rec = previous[rec];
                    v = stored[rec - 1].toObject()[name];
                }
                values << canonicalExpected(c, v);
            }
            expected << values.join('|');
        }
        int ourInserted = 0, ourModified = 0;
        for (const auto& r : packet.rows->rows()) {
            QStringList values;
            for (size_t f = 0; f < layout.fields.size(); ++f)
                values << canonicalOurs(layout.fields[f], r->values[f]);
            ours << values.join('|');
            ourInserted += r->status == RowStatus::Inserted;
            ourModified += r->status == RowStatus::Modified;
        }
        if (log.isEmpty()) {
            QCOMPARE(ours, expected);  // stored order is the view's order
        } else {
            expected.sort();
            ours.sort();
            QCOMPARE(ours, expected);
        }
        QCOMPARE(ourInserted, inserted);
        QCOMPARE(ourModified, modified);
    }

    // 13_data_country: Canada modified twice (back to its first values), Brazil modified three
    // times with an insert-then-delete in between, Nicaragua modified once; 18 rows in the view.
    void changeLogShowsTheCurrentView() {
        REQUIRE_SAMPLES();
        auto packet = datapacket::readFile(
            (packettest::samplesDir() + "/mastering-delphi7/13_data_country.cds").toStdString());
        QVERIFY(packet.hadChangeLog);
        const RowStore& rows = *packet.rows;
        QCOMPARE(rows.rows().size(), size_t(18));
        for (const auto& p : rows.layout().properties)
            QVERIFY(p.name != "CHANGE_LOG");
        std::map<std::string, const dataset::Row*> byName;
        for (const auto& r : rows.rows())
            byName[std::string(r->values[0].asBytes())] = r.get();
        QVERIFY(!byName.count("Brazilio"));  // inserted, then deleted
        for (const char* name : {"Canada", "Ecuador", "Cuba", "Brazil", "Nicaragua"}) {
            const dataset::Row* r = byName.at(name);
            QCOMPARE(int(r->status), int(RowStatus::Modified));
            QVERIFY(r->original);
            QCOMPARE(r->original[0].asBytes(), std::string_view(name));
        }
        QCOMPARE(byName.at("Brazil")->values[1].asBytes(), std::string_view("Brasilia"));
        QCOMPARE(byName.at("Argentina")->status, RowStatus::Unmodified);
        QCOMPARE(rows.pendingChanges(), 5);
        // Ordered by DEFAULT_ORDER (the Name column).
        for (size_t i = 1; i < rows.rows().size(); ++i)
            QVERIFY(rows.rows()[i - 1]->values[0].asBytes() < rows.rows()[i]->values[0].asBytes());
    }
};

QTEST_GUILESS_MAIN(TestPacketSamples)
#include "test_packet_samples.moc"
