#pragma once
// A small table for the control tests: code, name, value (shown "#,0.00"), date, a check
// field and a memo, filled with rows the tests can tell apart; the host's dialogs, scripted.

#include <QDir>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <memory>

#include "dataset/datetime.h"
#include "dataset/table.h"
#include "quotation/dialogs.h"

namespace fixture {

// The host's dialogs: records every message ("error: text"), answers questions from `answers`
// (No when it runs out).
class Dialogs : public quotation::Dialogs {
  public:
    QStringList log;
    QList<bool> answers;

    void information(std::string_view t) override { add("information", t); }
    void warning(std::string_view t) override { add("warning", t); }
    void error(std::string_view t) override { add("error", t); }
    bool askYesNo(std::string_view t, bool defaultYes) override {
        add(defaultYes ? "ask (Sim)" : "ask (Não)", t);
        return answers.isEmpty() ? false : answers.takeFirst();
    }
    void focus(const quotation::FocusTarget& f) override {
        log << QStringLiteral("focus: ") + QString::fromStdString(f.table + "." + f.field);
    }

  private:
    void add(const char* kind, std::string_view t) {
        log << QString::fromUtf8(kind) + QStringLiteral(": ") +
                   QString::fromUtf8(t.data(), static_cast<qsizetype>(t.size()));
    }
};

inline std::unique_ptr<dataset::Table> makeTable(int rows) {
    auto t = std::make_unique<dataset::Table>("ITENS");
    using dataset::FieldDef;
    using dataset::FieldType;
    t->createDataSet({
        FieldDef::of("CODIGO", FieldType::Integer),
        FieldDef::string("NOME", 30),
        FieldDef::of("VALOR", FieldType::Float).withDisplay("#,0.00"),
        FieldDef::of("DATA", FieldType::Date),
        FieldDef::string("MARCA", 1),
        FieldDef::of("OBS", FieldType::Memo),
    });
    for (int i = 1; i <= rows; ++i) {
        t->append();
        t->field("CODIGO").setInteger(i);
        // Names run backwards, so sorting by name reverses the rows.
        t->field("NOME").setString(
            QStringLiteral("Item %1").arg(rows - i + 1, 5, 10, QLatin1Char('0')).toStdString());
        t->field("VALOR").setFloat(1000.5 * i);
        t->field("DATA").setDate(dataset::encodeDate(2024, 7, 1 + (i % 28)));
        t->field("MARCA").setString("N");
        t->post();
    }
    t->mergeChangeLog();
    t->first();
    return t;
}

// Grabs go beside the build, for a person to look at.
inline QString saveGrab(QWidget& w, const QString& name) {
    const QString dir = QStringLiteral(PRENDAL_BUILD_DIR "/screenshots");
    QDir().mkpath(dir);
    const QString path = dir + QLatin1Char('/') + name + QStringLiteral(".png");
    w.grab().save(path);
    return path;
}

}  // namespace fixture
