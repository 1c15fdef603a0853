#pragma once
// Quotation files for the window tests, made with the core's own packet builder: one per
// judgement kind, lot mode, works contract and reserved quota, and the window under test with
// scripted dialogs, a fixed clock and a file system that can fail.

#include <QApplication>
#include <QDir>
#include <QString>
#include <QTest>
#include <QWidget>
#include <memory>

#include "app/tfprincipal.h"
#include "controls/dbgrid.h"
#include "testkit.h"

namespace janela {

using testkit::F;
using testkit::I;
using testkit::S;

struct Cotacao {
    const char* julgamento = "Menor Preço Global";
    bool lotes = false;          // items carry a LOTE (lot grouping)
    bool loteEmBranco = false;   // the items' LOTE is only blanks
    bool itensDoLote = false;    // the lot-item table has rows (per-item lot pricing)
    bool obra = false;           // OBRA = "S"
    bool cotaReservada = false;  // the second item is of the reserved quota
    int codif = 0;               // the supplier's code at the entity
};

// Two items, 2 x 10,5 and 1 x 1000 (R$ 1.021,00), with the estimates for percentage entry.
inline std::string escreve(const Cotacao& c, const std::string& path, bool xml = true) {
    testkit::QuoteBuilder b;
    b.begin({{"TITULO", S("Pregão 7/2026 - material de escritório")},
             {"NOME", S("Prefeitura Municipal de Exemplo")},
             {"ENDERECO", S("Praça da Matriz, 1")},
             {"CONTATO", S("Setor de Compras")},
             {"TIPO_JULGAMENTO", S(c.julgamento)},
             {"OBRA", S(c.obra ? "S" : "N")}});
    b.supplier(
        {{"CODIF", I(c.codif)}, {"NOME", S("PAPELARIA MODELO LTDA")}, {"CIDADE", S("SÃO PAULO")}});
    const char* lote = c.loteEmBranco ? "   " : (c.lotes ? "LOTE 001 - Papéis" : nullptr);
    for (int i = 1; i <= 2; ++i) {
        const double qtd = i == 1 ? 2 : 1;
        const double valor = i == 1 ? 10.5 : 1000;
        testkit::Values v = {{"CODIF", I(c.codif)},
                             {"NUMORC", S("0042/2026")},
                             {"ITEM", I(i)},
                             {"ITEMORC", I(i)},
                             {"CADPRO", S(i == 1 ? "PRD001" : "PRD002")},
                             {"DESCRICAO", S(i == 1 ? "Papel A4" : "Impressora laser")},
                             {"DESCRICAO_DETALHADA", S(i == 1 ? "Resma de 500 folhas" : "Mono")},
                             {"UNIDADE", S("UN")},
                             {"QTD", F(qtd)},
                             {"VALOR", F(valor)},
                             {"VAMED1", F(valor * 1.2)},
                             {"VATOMED1", F(valor * 1.2 * qtd)},
                             {"VATOLOTE", F(1021)},
                             {"LOTE", lote ? S(lote) : dataset::Value()},
                             {"ITEM_LC147", S(c.cotaReservada && i == 2 ? "S" : "N")}};
        b.item(v);
    }
    if (c.itensDoLote) {
        b.lotItem({{"NUMLIC", I(1)},
                   {"SESSAO", I(1)},
                   {"CODIF", I(1)},
                   {"ITEMP", I(1)},
                   {"ITEM", I(1)},
                   {"DISC1", S("Sub-item")},
                   {"QUAN", F(2)}});
    }
    return b.write(path, xml);
}

// The window with fakes around it; its program folder is a temporary folder of its own.
struct Janela {
    testkit::FakeDialogs dialogs;
    testkit::FixedClock clock;
    testkit::FlakyFileSystem fs;
    testkit::TempDir exe;
    std::unique_ptr<app::TFPrincipal> w;

    explicit Janela(bool mostrar = true) {
        app::AmbientePrincipal a;
        a.dialogs = &dialogs;
        a.clock = &clock;
        a.fs = &fs;
        a.pastaExecutavel = QString::fromStdString(exe.dir().string());
        w = std::make_unique<app::TFPrincipal>(a);
        if (mostrar) w->show();
    }
    app::TFPrincipal* operator->() { return w.get(); }
};

// Types `texto` key by key; letters outside ASCII (ç, ã) come as the key's text.
inline void teclas(QWidget* w, const QString& texto) {
    for (const QChar c : texto) {
        if (c.unicode() < 128) {
            QTest::keyClick(w, char(c.unicode()));
        } else {
            QTest::sendKeyEvent(QTest::Press, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }
}

// Grabs go beside the build, for a person to look at.
inline QString salvaImagem(QWidget& w, const QString& nome) {
    const QString dir = QStringLiteral(PRENDAL_BUILD_DIR "/screenshots/app");
    QDir().mkpath(dir);
    const QString path = dir + QLatin1Char('/') + nome + QStringLiteral(".png");
    w.grab().save(path);
    return path;
}

// Shows `w` and waits until it has the keyboard.
inline void focaJanela(QWidget& w) {
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
}

// Types `text` into the current row's cell of `campo` and presses Enter.
inline void digitaNaCelula(controls::DBGrid& g, const QString& campo, const QString& text) {
    g.setFocus();
    g.setSelectedIndex(controls::IndiceColuna(campo, g));
    QTest::keyClicks(&g, text.left(1));
    QVERIFY(g.editorOpen());
    QTest::keyClicks(QApplication::focusWidget(), text.mid(1));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // The delegate writes the typed value once the key has been handled.
    QTRY_VERIFY(!g.editorOpen());
}

}  // namespace janela
