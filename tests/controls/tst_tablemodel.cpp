// The item model over a table: change notifications for exactly what changed, the cursor shared
// with the grid, editing through the fields, posting on leaving the row, the silent abort.

#include <QApplication>
#include <QSignalSpy>
#include <QTest>

#include "controls/tablemodel.h"
#include "controls/veltdbgridconsulta.h"
#include "controls/veltdbgriduso.h"
#include "fixture.h"

using controls::TableModel;

namespace {

// Positions of the fixture table's fields, CODIGO 0, NOME 1, VALOR 2, DATA 3, used with valueAt
// and fields() to read the table itself, not the model.
constexpr int kCodigo = 0, kNome = 1, kValor = 2, kData = 3;

// Model columns: NOME, VALOR, DATA, CODIGO (deliberately not the table's order).
std::vector<int> columns() {
    // Model column c shows table field columns()[c], so the model's column 1 is VALOR and its
    // column 3 is CODIGO; the tests index the model in this order.
    return {kNome, kValor, kData, kCodigo};
}

}  // namespace

class TestTableModel : public QObject {
    Q_OBJECT
  private slots:
    void displayTextAndAlignment_data();
    void displayTextAndAlignment();
    void changeOfOneFieldSignalsOneCell();
    void insertAndRemoveSignalRows();
    void newRowShowsUntilPostedOrCancelled();
    void editingRunsTheFieldRuleAndPostsOnLeavingTheRow();
    void refusedPostKeepsTheGridOnTheRow();
    void datasetErrorIsReported();
    void escCancelsTheRow();
    void cursorIsSharedBothWays();
    void rejectsTextThatIsNoNumber();
    void gridShowsWhatChangedWhileSuspended_data();
    void gridShowsWhatChangedWhileSuspended();
    void reorderingClosesAnOpenEditor();
    void tableGoesBeforeItsWidgets_data();
    void tableGoesBeforeItsWidgets();
};

// The column is a model column, and every case reads model row 1, which is the table's second
// record.
void TestTableModel::displayTextAndAlignment_data() {
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("align");
    // Row 2 of the fixture: code 2, value 2001, date 3 July 2024.
    QTest::newRow("float with thousands, decimal comma")
        << 1 << QStringLiteral("2.001,00") << int(Qt::AlignRight);
    // Model column 2 is DATA, which is left-aligned and shown day first.
    QTest::newRow("date dd/mm/yyyy") << 2 << QStringLiteral("03/07/2024") << int(Qt::AlignLeft);
    // Model column 3 is CODIGO, an integer field.
    QTest::newRow("integer right-aligned") << 3 << QStringLiteral("2") << int(Qt::AlignRight);
    QTest::newRow("text left-aligned") << 0 << QStringLiteral("Item 00004") << int(Qt::AlignLeft);
}

void TestTableModel::displayTextAndAlignment() {
    QFETCH(int, column);
    QFETCH(QString, text);
    QFETCH(int, align);
    // Every fixture table here starts in Browse state with the requested number of records.
    auto t = fixture::makeTable(5);
    fixture::Dialogs d;
    // The model reports errors through the dialogs fixture, whose log the tests check with the
    // "error: " prefix.
    TableModel m(d);
    m.setTable(t.get());
    m.setColumnFields(columns());
    const QModelIndex i = m.index(1, column);
    QCOMPARE(m.data(i).toString(), text);
    // The vertical bits are masked out, so only the horizontal alignment is compared.
    QCOMPARE(m.data(i, Qt::TextAlignmentRole).toInt() & Qt::AlignHorizontal_Mask, align);
}

void TestTableModel::changeOfOneFieldSignalsOneCell() {
    auto t = fixture::makeTable(5);
    fixture::Dialogs d;
    TableModel m(d);
    m.setTable(t.get());
    m.setColumnFields(columns());
    QSignalSpy changed(&m, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(&m, &QAbstractItemModel::modelReset);
    // recNo counts from 1, so record 3 is model row 2.
    t->setRecNo(3);
    t->edit();
    // VALOR is model column 1, so one field change gives one dataChanged whose top-left and
    // bottom-right are both (2, 1).
    t->field("VALOR").setFloat(7);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed[0][0].toModelIndex(), m.index(2, 1));
    QCOMPARE(changed[0][1].toModelIndex(), m.index(2, 1));
    // The row being edited shows the edit buffer.
    QCOMPARE(m.data(m.index(2, 1)).toString(), QStringLiteral("7,00"));
    t->post();
    // Posting must not reset the whole model; any signal it sends is checked below to touch row 2
    // only.
    QCOMPARE(reset.count(), 0);
    // Posting repaints that row (its status changed); never the other rows.
    for (const auto& args : changed)
        QCOMPARE(args[0].toModelIndex().row(), 2);
}

void TestTableModel::insertAndRemoveSignalRows() {
    auto t = fixture::makeTable(3);
    fixture::Dialogs d;
    TableModel m(d);
    m.setTable(t.get());
    m.setColumnFields(columns());
    QSignalSpy removed(&m, &QAbstractItemModel::rowsRemoved);
    t->setRecNo(2);
    // Removing record 2 removes model row 1; argument 1 of rowsRemoved is the first removed row.
    t->remove();
    QCOMPARE(removed.count(), 1);
    QCOMPARE(removed[0][1].toInt(), 1);
    QCOMPARE(m.rowCount(), 2);
    // The old third record moves up to row 1, and its CODIGO of 3 shows at model column 3.
    QCOMPARE(m.data(m.index(1, 3)).toString(), QStringLiteral("3"));
}

void TestTableModel::newRowShowsUntilPostedOrCancelled() {
    auto t = fixture::makeTable(3);
    fixture::Dialogs d;
    TableModel m(d);
    m.setTable(t.get());
    m.setColumnFields(columns());
    // Argument 0 of currentRowChanged is the new model row.
    QSignalSpy current(&m, &TableModel::currentRowChanged);
    // An appended row that is not yet posted already counts: 3 records + 1 gives 4 rows, and the
    // cursor is on row 3.
    t->append();
    QCOMPARE(m.rowCount(), 4);
    QCOMPARE(m.currentRow(), 3);
    QCOMPARE(current.last()[0].toInt(), 3);
    t->field("NOME").setString("Novo");
    QCOMPARE(m.data(m.index(3, 0)).toString(), QStringLiteral("Novo"));
    // Cancel drops the unposted row; the model's current row then follows the table's 0-based
    // currentIndex.
    t->cancel();
    QCOMPARE(m.rowCount(), 3);
    QCOMPARE(m.currentRow(), t->currentIndex());

    // After posting, the row is found through currentIndex rather than assumed to be row 3.
    t->append();
    t->field("CODIGO").setInteger(9);
    t->post();
    QCOMPARE(m.rowCount(), 4);
    QCOMPARE(m.currentRow(), t->currentIndex());
    QCOMPARE(m.data(m.index(m.currentRow(), 3)).toString(), QStringLiteral("9"));
}

void TestTableModel::editingRunsTheFieldRuleAndPostsOnLeavingTheRow() {
    auto t = fixture::makeTable(5);
    int ruleRuns = 0;
    // The rule counts its own runs, and its setFloat fires onChange again.
    t->field("VALOR").onChange = [&](dataset::Field& f) {
        ++ruleRuns;
        // A rule that rounds whatever is typed to whole units.
        if (f.asFloat() != std::floor(f.asFloat())) f.setFloat(std::floor(f.asFloat()));
    };
    fixture::Dialogs d;
    TableModel m(d);
    m.setTable(t.get());
    m.setColumnFields(columns());
    // "1.234,75" is read with a dot for thousands and a comma for decimals as 1234.75; this opens
    // record 2 for editing, the rule floors it to 1234, and that second set runs the rule again,
    // hence 2 runs.
    QVERIFY(m.setData(m.index(1, 1), QStringLiteral("1.234,75")));
    QCOMPARE(t->recNo(), 2);
    QCOMPARE(t->state(), dataset::TableState::Edit);
    QCOMPARE(ruleRuns, 2);
    QCOMPARE(m.data(m.index(1, 1)).toString(), QStringLiteral("1.234,00"));
    // Moving to another row posts the pending edit and returns the table to Browse.
    QVERIFY(m.moveToRow(3));
    QCOMPARE(t->state(), dataset::TableState::Browse);
    QCOMPARE(t->valueAt(1, kValor).asFloat(), 1234.0);
    // valueAt and statusAt take the 0-based row, so 1 is the record that was edited.
    QCOMPARE(t->statusAt(1), dataset::RowStatus::Modified);
}

void TestTableModel::refusedPostKeepsTheGridOnTheRow() {
    auto t = fixture::makeTable(5);
    // silentAbort refuses every post without showing anything.
    t->beforePost = [](dataset::Table&) { dataset::silentAbort(); };
    fixture::Dialogs d;
    controls::TVELTDBGridUso grid(d);
    grid.setColumns({controls::GridColumn::of(QStringLiteral("NOME"), QStringLiteral("Nome")),
                     controls::GridColumn::of(QStringLiteral("VALOR"), QStringLiteral("Valor"))});
    grid.setDataSource(t.get());
    // Selecting model row 1 moves the table to record 2.
    grid.setCurrentIndex(grid.model()->index(1, 1));
    QCOMPARE(t->recNo(), 2);
    QVERIFY(grid.model()->setData(grid.model()->index(1, 1), QStringLiteral("5")));
    // Leaving the row tries to post, and beforePost refuses it.
    grid.setCurrentIndex(grid.model()->index(3, 1));
    // The guard said no without a word: still on row 2, still editing, nothing reported.
    QCOMPARE(grid.currentIndex().row(), 1);
    QCOMPARE(t->recNo(), 2);
    QCOMPARE(t->state(), dataset::TableState::Edit);
    QCOMPARE(d.log, QStringList());
}

void TestTableModel::datasetErrorIsReported() {
    auto t = std::make_unique<dataset::Table>();
    // NOME is created with its third argument true; emptying it below makes the post fail.
    t->createDataSet({dataset::FieldDef::string("NOME", 10, true),
                      dataset::FieldDef::of("QTD", dataset::FieldType::Integer)});
    for (int i = 0; i < 2; ++i) {
        t->append();
        t->field("NOME").setString("x");
        t->post();
    }
    // Back to record 1, which is model row 0.
    t->first();
    fixture::Dialogs d;
    TableModel m(d);
    m.setTable(t.get());
    m.setColumnFields({0, 1});
    // setData accepts the empty text and opens the edit; the failure shows only when the row is
    // posted.
    QVERIFY(m.setData(m.index(0, 0), QString()));
    // moveToRow returns false when the post fails, and the model reports the error once.
    QVERIFY(!m.moveToRow(1));
    QCOMPARE(d.log.size(), 1);
    QVERIFY(d.log[0].startsWith(QStringLiteral("error: ")));
    QCOMPARE(t->state(), dataset::TableState::Edit);
    QCOMPARE(m.currentRow(), 0);
}

void TestTableModel::escCancelsTheRow() {
    auto t = fixture::makeTable(3);
    fixture::Dialogs d;
    controls::TVELTDBGridUso grid(d);
    grid.setColumns({controls::GridColumn::of(QStringLiteral("NOME"), QStringLiteral("Nome"))});
    grid.setDataSource(t.get());
    grid.setCurrentIndex(grid.model()->index(0, 0));
    // The new text sits in the edit buffer only; the stored record is unchanged.
    QVERIFY(grid.model()->setData(grid.model()->index(0, 0), QStringLiteral("Trocado")));
    QCOMPARE(t->state(), dataset::TableState::Edit);
    // Escape cancels the edit, and the cell shows the stored name again.
    QTest::keyClick(&grid, Qt::Key_Escape);
    QCOMPARE(t->state(), dataset::TableState::Browse);
    QCOMPARE(grid.model()->data(grid.model()->index(0, 0)).toString(),
             QStringLiteral("Item 00003"));
}

void TestTableModel::cursorIsSharedBothWays() {
    auto t = fixture::makeTable(10);
    fixture::Dialogs d;
    controls::TVELTDBGridUso grid(d);
    grid.setColumns({controls::GridColumn::of(QStringLiteral("CODIGO"), QStringLiteral("Código")),
                     controls::GridColumn::of(QStringLiteral("NOME"), QStringLiteral("Nome"))});
    grid.setDataSource(t.get());
    // Setting the data source puts the grid on the table's current record, row 0.
    QCOMPARE(grid.currentIndex().row(), 0);
    // Grid to table: row 6 becomes record 7.
    grid.setCurrentIndex(grid.model()->index(6, 1));
    QCOMPARE(t->recNo(), 7);
    // Table to grid: record 3 becomes row 2, and the grid keeps column 1.
    t->setRecNo(3);
    QCOMPARE(grid.currentIndex().row(), 2);
    QCOMPARE(grid.currentIndex().column(), 1);
    // Re-ordering the table keeps the grid on the same record.
    t->setIndexFieldNames("NOME");
    QCOMPARE(grid.currentIndex().row(), t->currentIndex());
    QCOMPARE(grid.model()->data(grid.model()->index(t->currentIndex(), 0)).toString(),
             QStringLiteral("3"));
}

void TestTableModel::rejectsTextThatIsNoNumber() {
    auto t = fixture::makeTable(2);
    fixture::Dialogs d;
    TableModel m(d);
    m.setTable(t.get());
    m.setColumnFields(columns());
    // Text that is not a number is refused, and the model reports it once.
    QVERIFY(!m.setData(m.index(0, 1), QStringLiteral("doze")));
    // A decimal is refused for an integer field in the same way.
    QVERIFY(!m.setData(m.index(0, 3), QStringLiteral("1,5")));  // an integer field
    QCOMPARE(d.log, (QStringList{QStringLiteral("error: 'doze' não é um valor numérico válido"),
                                 QStringLiteral("error: '1,5' não é um valor numérico válido")}));
    // Both refused entries leave the stored VALOR of row 0 at 1000.5.
    QCOMPARE(t->valueAt(0, kValor).asFloat(), 1000.5);
}

void TestTableModel::gridShowsWhatChangedWhileSuspended_data() {
    QTest::addColumn<QString>("change");
    QTest::newRow("a value edited") << "edit";
    QTest::newRow("rows re-ordered") << "order";
    QTest::newRow("a row appended") << "append";
    QTest::newRow("a row deleted") << "delete";
    QTest::newRow("nothing but a walk") << "walk";
}

// However the rows changed while the controls were suspended, the grid shows the table as it is
// once they resume, on the table's current row.
void TestTableModel::gridShowsWhatChangedWhileSuspended() {
    QFETCH(QString, change);
    auto t = fixture::makeTable(6);
    fixture::Dialogs d;
    controls::TVELTDBGridUso grid(d);
    grid.setColumns({controls::GridColumn::of(QStringLiteral("CODIGO"), QStringLiteral("Código")),
                     controls::GridColumn::of(QStringLiteral("NOME"), QStringLiteral("Nome")),
                     controls::GridColumn::of(QStringLiteral("VALOR"), QStringLiteral("Valor"))});
    grid.setDataSource(t.get());
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    // Column 2 is VALOR; the test checks below that the grid keeps it.
    grid.setCurrentIndex(grid.model()->index(1, 2));
    // While controls are disabled the grid hears nothing of the changes below.
    t->disableControls();
    if (change == QStringLiteral("edit")) {
        t->setRecNo(4);
        t->edit();
        t->field("VALOR").setFloat(99);
        t->post();
    } else if (change == QStringLiteral("order")) {
        t->setIndexFieldNames("NOME");
    } else if (change == QStringLiteral("append")) {
        t->append();
        t->field("CODIGO").setInteger(7);
        t->post();
    } else if (change == QStringLiteral("delete")) {
        t->setRecNo(3);
        t->remove();
    }
    // Every variant, "walk" included, ends on the last record, so the grid must land on a row it
    // was not told about.
    t->last();
    // On resume the grid must catch up on all that changed while it was suspended.
    t->enableControls();
    QCOMPARE(grid.model()->rowCount(), t->recordCount());
    // Each row is compared with the table's own values, and VALOR through formatValue so it
    // matches the grid's display.
    for (int row = 0; row < t->recordCount(); ++row) {
        QCOMPARE(grid.model()->data(grid.model()->index(row, 0)).toString(),
                 QString::number(t->valueAt(row, kCodigo).asInt()));
        QCOMPARE(grid.model()->data(grid.model()->index(row, 2)).toString(),
                 controls::formatValue(t->fields()[kValor], t->valueAt(row, kValor)));
    }
    QCOMPARE(grid.currentIndex().row(), t->currentIndex());
    QCOMPARE(grid.currentIndex().column(), 2);
    QCOMPARE(d.log, QStringList());
}

// An editor open on a row, nothing typed: when the rows are re-ordered under it, it closes
// rather than stay on a row that now shows another record.
void TestTableModel::reorderingClosesAnOpenEditor() {
    auto t = fixture::makeTable(6);
    fixture::Dialogs d;
    controls::TVELTDBGridUso grid(d);
    grid.setColumns({controls::GridColumn::of(QStringLiteral("NOME"), QStringLiteral("Nome"))});
    grid.setDataSource(t.get());
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    grid.setCurrentIndex(grid.model()->index(1, 0));
    // F2 opens an editor on the NOME cell without typing anything.
    QTest::keyClick(&grid, Qt::Key_F2);
    QVERIFY(grid.editorOpen());
    // Reordering must close the editor; with nothing typed the table stays in Browse.
    t->setIndexFieldNames("NOME");
    QVERIFY(!grid.editorOpen());
    QCOMPARE(grid.currentIndex().row(), t->currentIndex());
    QCOMPARE(t->state(), dataset::TableState::Browse);
}

void TestTableModel::tableGoesBeforeItsWidgets_data() {
    QTest::addColumn<QString>("widget");
    QTest::addColumn<bool>("editorOpen");
    QTest::newRow("model alone") << "model" << false;
    QTest::newRow("usage grid") << "uso" << false;
    QTest::newRow("consultation grid") << "consulta" << false;
    // Typing a key into a cell opens an editor and puts the table in Edit before the table goes
    // away.
    QTest::newRow("usage grid typing in a cell") << "uso" << true;
}

// A window torn down tables first: the widgets let go of the table and stay usable until they go.
void TestTableModel::tableGoesBeforeItsWidgets() {
    QFETCH(QString, widget);
    QFETCH(bool, editorOpen);
    auto t = fixture::makeTable(4);
    fixture::Dialogs d;
    std::unique_ptr<TableModel> model;
    // The base DBGrid holds either grid kind, and both pointers outlive the table, which is
    // destroyed first.
    std::unique_ptr<controls::DBGrid> grid;
    if (widget == QStringLiteral("model")) {
        model = std::make_unique<TableModel>(d);
        model->setTable(t.get());
        model->setColumnFields(columns());
    } else {
        if (widget == QStringLiteral("uso"))
            grid = std::make_unique<controls::TVELTDBGridUso>(d);
        else
            grid = std::make_unique<controls::TVELTDBGridConsulta>(d);
        grid->setColumns(
            {controls::GridColumn::of(QStringLiteral("NOME"), QStringLiteral("Nome")),
             controls::GridColumn::of(QStringLiteral("VALOR"), QStringLiteral("Valor"))});
        grid->setDataSource(t.get());
        grid->resize(300, 150);
        grid->show();
        QVERIFY(QTest::qWaitForWindowExposed(grid.get()));
        grid->setCurrentIndex(grid->model()->index(1, 1));
        if (editorOpen) {
            // Typing "7" into the VALOR cell opens its editor.
            QTest::keyClicks(grid.get(), QStringLiteral("7"));
            QVERIFY(grid->editorOpen());
            QCOMPARE(t->state(), dataset::TableState::Edit);
        }
    }
    // The table is destroyed while the model or grid still refers to it.
    t.reset();
    QAbstractItemModel* m = grid ? grid->model() : model.get();
    // Once the table is gone the model shows no rows.
    QCOMPARE(m->rowCount(), 0);
    if (grid) {
        QCOMPARE(grid->dataSet(), nullptr);
        // grab paints the grid with no table behind it.
        grid->grab();
        // Return commits whatever editor has focus, with no table left to write to.
        if (QWidget* focus = QApplication::focusWidget()) QTest::keyClick(focus, Qt::Key_Return);
        QTest::keyClick(grid.get(), Qt::Key_Down);
        QTest::keyClicks(grid.get(), QStringLiteral("5"));
        // Clearing the data source again after the table has gone must also be quiet.
        grid->setDataSource(nullptr);
    } else {
        model->setTable(nullptr);
    }
    // None of these steps may report anything.
    QCOMPARE(d.log, QStringList());
}

QTEST_MAIN(TestTableModel)
#include "tst_tablemodel.moc"
