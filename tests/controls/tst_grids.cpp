// The consultation and usage grids: colours read back from a grab, title-click sorting, the
// swallowed double click, keyboard cell clicks, Enter to the next writable column, change-status
// colours and the check column.

#include <QAbstractButton>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include "controls/tablemodel.h"
#include "controls/veltdbgridconsulta.h"
#include "controls/veltdbgriduso.h"
#include "fixture.h"

using controls::DBGrid;
using controls::GridColumn;
using controls::TVELTDBGridConsulta;
using controls::TVELTDBGridUso;

namespace {

// The colour given to the VALOR column in standardColumns. sortTitleColoursAndMark also expects it
// on the sorted title.
const QColor kPriceColumn(0xC0, 0xDC, 0xC0);
// Painted by the test's draw hook on rows whose name is "reservado".
const QColor kReserved(0xCC, 0xFF, 0xCC);
const QColor kCurrentRow(0xC0, 0xC0, 0xFF);  // distinct from the focus colour on purpose

// The five columns used across the tests, so indexes 0 to 4 are CODIGO, NOME, VALOR, MARCA and
// OBS, and only VALOR carries a column colour. Tests click and sample by these indexes, so
// reordering the list changes what they check.
QList<GridColumn> standardColumns() {
    return {
        GridColumn::of(QStringLiteral("CODIGO"), QStringLiteral("Código"), Qt::AlignHCenter, 60),
        GridColumn::of(QStringLiteral("NOME"), QStringLiteral("Nome"), Qt::AlignLeft, 110),
        GridColumn::of(QStringLiteral("VALOR"), QStringLiteral("Valor"), Qt::AlignRight, 90,
                       kPriceColumn),
        GridColumn::of(QStringLiteral("MARCA"), QStringLiteral("Marca"), Qt::AlignLeft, 45),
        GridColumn::of(QStringLiteral("OBS"), QStringLiteral("Obs"), Qt::AlignLeft, 60),
    };
}

// Background of a data cell, one pixel inside its left edge where no text is drawn.
QColor cellColor(DBGrid& g, int row, int col) {
    // visualRect is in viewport coordinates, while the grab covers the whole grid with its title
    // row and indicator column, hence the mapTo before sampling.
    const QImage img = g.grab().toImage();
    const QRect r = g.visualRect(g.model()->index(row, col));
    return img.pixelColor(g.viewport()->mapTo(&g, QPoint(r.left() + 1, r.center().y())));
}

// Counts the pixels of one colour inside a cell. The rectangle is mapped from the viewport into
// the grab as in cellColor, and both ends of each range are included.
int countPixels(DBGrid& g, int row, int col, const QColor& c) {
    const QImage img = g.grab().toImage();
    QRect r = g.visualRect(g.model()->index(row, col));
    r.moveTopLeft(g.viewport()->mapTo(&g, r.topLeft()));
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (img.pixelColor(x, y) == c) ++n;
    return n;
}

// Waits until the window is active as well as exposed, so the key clicks that follow reach the
// grid.
void showAndFocus(QWidget& w) {
    w.resize(460, 220);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.activateWindow();
    w.setFocus();
    QVERIFY(QTest::qWaitForWindowActive(&w));
}

void clickTitle(DBGrid& g, int column) {
    QHeaderView* h = g.horizontalHeader();
    // The middle of the section, in the header viewport's coordinates, which follow horizontal
    // scrolling.
    const int x = h->sectionViewportPosition(column) + h->sectionSize(column) / 2;
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(x, h->height() / 2));
}

// Viewport coordinates, as QTest::mouseClick on g.viewport() expects.
QPoint cellCentre(DBGrid& g, int row, int col) {
    return g.visualRect(g.model()->index(row, col)).center();
}

// What the window system delivers for a double click: press, release, press, double click,
// release.
void doubleClickAt(QWidget* w, QPoint p) {
    const QPoint global = w->mapToGlobal(p);
    for (QEvent::Type type :
         {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonPress,
          QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
        // On a release no button is held any more, so the buttons state is NoButton; on the
        // presses and the double click it is the left button. Because two presses are sent, the
        // grid also sees two single presses, and the title double click tests count them as two
        // title clicks.
        const bool up = type == QEvent::MouseButtonRelease;
        QMouseEvent e(type, p, global, Qt::LeftButton, up ? Qt::NoButton : Qt::LeftButton,
                      Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    }
}

void doubleClickTitle(DBGrid& g, int column) {
    QHeaderView* h = g.horizontalHeader();
    // 20 pixels into the section lands inside the NOME title, which is 110 wide in
    // standardColumns.
    doubleClickAt(h->viewport(), QPoint(h->sectionViewportPosition(column) + 20, h->height() / 2));
}

void doubleClickCell(DBGrid& g, int row, int col) {
    doubleClickAt(g.viewport(), cellCentre(g, row, col));
}

}  // namespace

// Each case builds its own table with fixture::makeTable and a fixture::Dialogs. The dialogs
// record every message and question the grid raises in d.log and answer questions from d.answers.
class TestGrids : public QObject {
    Q_OBJECT
  private slots:
    void consultationColours_data();
    void consultationColours();
    void usageColours_data();
    void usageColours();
    void titleClicks_data();
    void titleClicks();
    void titleClickAfterTheHostOrderedByFieldNames();
    void sortTitleColoursAndMark();
    void doubleClickAfterTitleClick();
    void doubleClickOnATitle();
    void narrowSortColumnWidens();
    void keyboardMovesRaiseCellClick_data();
    void keyboardMovesRaiseCellClick();
    void enterGoesToNextWritableColumn_data();
    void enterGoesToNextWritableColumn();
    void typingEnterAndEsc();
    void typedTextGoesInBeforeAnyPost_data();
    void typedTextGoesInBeforeAnyPost();
    void untouchedEditorLeavesTheRow_data();
    void untouchedEditorLeavesTheRow();
    void rowMoveWithAnOpenEditorIsNoEnter_data();
    void rowMoveWithAnOpenEditorIsNoEnter();
    void bringsTheTablesRowIntoView_data();
    void bringsTheTablesRowIntoView();
    void hostKeyHookChangesTheMove_data();
    void hostKeyHookChangesTheMove();
    void downOnTheLastRowAppends_data();
    void downOnTheLastRowAppends();
    void leavingDropsAnUntouchedNewRow_data();
    void leavingDropsAnUntouchedNewRow();
    void ctrlDeleteAsksFirst_data();
    void ctrlDeleteAsksFirst();
    void changeStatusColours();
    void deletedRowsStruckThrough();
    void edgesFollowThePalette();
    void scrollBarsAreTheStyles_data();
    void scrollBarsAreTheStyles();
    void checkColumn_data();
    void checkColumn();
    void radioMarksOneRowOnly();
    void checkPicturePosition_data();
    void checkPicturePosition();
    void indiceColuna();
    void screenshots();
};

// ---- colours

void TestGrids::consultationColours_data() {
    QTest::addColumn<int>("currentRow");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("col");
    QTest::addColumn<QColor>("expected");
    QTest::newRow("odd record stripe") << 0 << 2 << 1 << QColor(0xF7, 0xF7, 0xEF);
    QTest::newRow("even record stripe") << 0 << 1 << 1 << QColor(0xEF, 0xEF, 0xE6);
    QTest::newRow("current row over the stripe") << 0 << 0 << 1 << kCurrentRow;
    QTest::newRow("current row over a column colour") << 0 << 0 << 2 << kCurrentRow;
    QTest::newRow("column colour on another row") << 0 << 1 << 2 << kPriceColumn;
    QTest::newRow("focused cell") << 0 << 0 << 0 << QColor(0xF7, 0xDE, 0x9C);
    QTest::newRow("host colour from the draw hook") << 0 << 3 << 1 << kReserved;
    QTest::newRow("host colour also on the current row") << 3 << 3 << 2 << kReserved;
    QTest::newRow("focused cell keeps the focus colour") << 3 << 3 << 0 << QColor(0xF7, 0xDE, 0x9C);
}

// The reserved row is set up before the grid sees the table, then the table is moved to the row
// under test.
void TestGrids::consultationColours() {
    fixture::Dialogs d;
    QFETCH(int, currentRow);
    QFETCH(int, row);
    QFETCH(int, col);
    QFETCH(QColor, expected);
    auto t = fixture::makeTable(6);
    // setRecNo counts from 1, so record 4 is grid row 3, the reserved row. Later, currentRow + 1
    // turns a grid row into a record number the same way.
    t->setRecNo(4);
    t->edit();
    t->field("NOME").setString("reservado");
    t->post();
    t->setRecNo(currentRow + 1);
    TVELTDBGridConsulta g(d);
    g.setCorLinha(kCurrentRow);
    g.setColumns(standardColumns());
    g.setDataSource(t.get());
    // The host paints reserved rows in its own colour, except the focused cell.
    g.OnDrawColumnCell = [&t](DBGrid& grid, controls::CellCanvas& c) {
        // Returning when c.state is set keeps the host colour off those cells. The row "focused
        // cell keeps the focus colour" depends on the focused cell being among them.
        if (c.state) return;
        // Field 1 is NOME, the field set to "reservado" above.
        if (t->valueAt(c.row, 1).asBytes() == "reservado") {
            c.brush = kReserved;
            grid.DefaultDrawColumnCell(c);
        }
    };
    showAndFocus(g);
    g.setCurrentIndex(g.model()->index(currentRow, 0));
    QCOMPARE(cellColor(g, row, col), expected);
}

void TestGrids::usageColours_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("col");
    QTest::addColumn<QColor>("expected");
    QTest::newRow("no current-row colour") << 0 << 1 << QColor(0xF7, 0xF7, 0xEF);
    QTest::newRow("even stripe") << 1 << 1 << QColor(0xEF, 0xEF, 0xE6);
    QTest::newRow("column colour on the current row") << 0 << 2 << kPriceColumn;
    QTest::newRow("focused cell") << 0 << 0 << QColor(0xF7, 0xDE, 0x9C);
}

// The same sampling as consultationColours, done on the usage grid. Row 0 is current yet shows its
// plain stripe and, in VALOR, the column colour, because this grid leaves the current-row colour
// unpainted.
void TestGrids::usageColours() {
    fixture::Dialogs d;
    QFETCH(int, row);
    QFETCH(int, col);
    QFETCH(QColor, expected);
    auto t = fixture::makeTable(4);
    TVELTDBGridUso g(d);
    g.setCorLinha(kCurrentRow);  // stored, never painted
    g.setColumns(standardColumns());
    g.setDataSource(t.get());
    showAndFocus(g);
    g.setCurrentIndex(g.model()->index(0, 0));
    QCOMPARE(cellColor(g, row, col), expected);
}

// ---- title clicks

void TestGrids::titleClicks_data() {
    QTest::addColumn<QString>("ordering");
    QTest::addColumn<QList<int>>("clicks");
    QTest::addColumn<QString>("indexName");
    QTest::addColumn<int>("indexDefs");
    QTest::addColumn<QString>("firstCode");
    // Names run backwards in the fixture: ascending by name puts code 5 first.
    QTest::newRow("first click sorts ascending")
        << "CODIGO" << QList<int>{1} << "idxNOMEAsc" << 2 << "5";
    QTest::newRow("second click descending")
        << "CODIGO" << QList<int>{1, 1} << "idxNOMEDec" << 2 << "1";
    QTest::newRow("third click ascending again")
        << "CODIGO" << QList<int>{1, 1, 1} << "idxNOMEAsc" << 2 << "5";
    QTest::newRow("another column starts ascending, its pair only")
        << "CODIGO" << QList<int>{1, 1, 0} << "idxCODIGOAsc" << 2 << "1";
    QTest::newRow("the ordering's own column flips at once")
        << "CODIGO" << QList<int>{0} << "idxCODIGODec" << 2 << "5";
    QTest::newRow("a memo column does not sort") << "CODIGO" << QList<int>{4} << "" << 0 << "1";
    QTest::newRow("a multi-field ordering is another column")
        << "NOME;CODIGO" << QList<int>{1} << "idxNOMEAsc" << 2 << "5";
}

// Each click goes through the header, and the checks read the table's index name, its count of
// index definitions and the first code shown. Index names are idx, then the field name, then Asc
// or Dec. A sorted column leaves its Asc and Dec pair, hence 2 definitions. The memo column leaves
// none and the order unchanged.
void TestGrids::titleClicks() {
    fixture::Dialogs d;
    QFETCH(QString, ordering);
    QFETCH(QList<int>, clicks);
    QFETCH(QString, indexName);
    QFETCH(int, indexDefs);
    QFETCH(QString, firstCode);
    auto t = fixture::makeTable(5);
    t->setIndexFieldNames(ordering.toStdString());
    TVELTDBGridConsulta g(d);
    g.setColumns(standardColumns());
    g.setDataSource(t.get());
    showAndFocus(g);
    // The consultation grid sorts by itself and emits no titleClick to the host, so this spy must
    // stay at 0.
    QSignalSpy hostTitleClick(&g, &DBGrid::titleClick);
    for (int c : clicks)
        clickTitle(g, c);
    QCOMPARE(QString::fromStdString(t->indexName()), indexName);
    QCOMPARE(static_cast<int>(t->indexDefs().size()), indexDefs);
    QCOMPARE(g.model()->data(g.model()->index(0, 0)).toString(), firstCode);
    // The flag is set after any title click, including the one on the memo column.
    QVERIFY(g.CliqueNoTitulo());
    QCOMPARE(hostTitleClick.count(), 0);
}

void TestGrids::titleClickAfterTheHostOrderedByFieldNames() {
    fixture::Dialogs d;
    auto t = fixture::makeTable(5);
    TVELTDBGridConsulta g(d);
    g.setColumns(standardColumns());
    g.setDataSource(t.get());
    showAndFocus(g);
    clickTitle(g, 1);
    QCOMPARE(t->indexName(), std::string("idxNOMEAsc"));
    // The host orders by field names: the index name empties while the definitions stay.
    t->setIndexFieldNames("CODIGO");
    // The index name no longer names NOME, so this click counts as a first one. It sorts ascending
    // again and raises no message.
    clickTitle(g, 1);
    QCOMPARE(d.log, QStringList());
    QCOMPARE(t->indexName(), std::string("idxNOMEAsc"));
    QCOMPARE(g.model()->data(g.model()->index(0, 0)).toString(), QStringLiteral("5"));
}

void TestGrids::sortTitleColoursAndMark() {
    fixture::Dialogs d;
    auto t = fixture::makeTable(5);
    t->setIndexFieldNames("CODIGO");
    TVELTDBGridConsulta g(d);
    g.setColumns(standardColumns());
    g.setDataSource(t.get());
    showAndFocus(g);
    clickTitle(g, 1);
    QHeaderView* h = g.horizontalHeader();
    const QImage img = h->grab().toImage();
    const int nameX = h->sectionViewportPosition(1);
    const int codeX = h->sectionViewportPosition(0);
    // The sorted title is painted in kPriceColumn, sampled 3 pixels inside its lower right corner.
    // The unsorted CODIGO title is not.
    QCOMPARE(img.pixelColor(nameX + h->sectionSize(1) - 3, h->height() - 3), kPriceColumn);
    QVERIFY(img.pixelColor(codeX + 3, h->height() - 3) != kPriceColumn);
    QCOMPARE(g.column(1).titleFontColor, QColor(Qt::black));
    // The ascending mark sits five pixels after the left-aligned caption.
    const int caption = QFontMetrics(h->font()).horizontalAdvance(QStringLiteral("Nome"));
    int grey = 0;
    // A 16-pixel band that starts one pixel in from the section edge, past the caption and the
    // 5-pixel gap. More than 8 pixels of 0x808080 inside it count as the mark.
    for (int x = nameX + 1 + caption + 5; x < nameX + 1 + caption + 5 + 16; ++x)
        for (int y = 0; y < h->height(); ++y)
            if (img.pixelColor(x, y) == QColor(0x80, 0x80, 0x80)) ++grey;
    QVERIFY(grey > 8);
    QVERIFY(g.isSortColumn(1));
    QVERIFY(!g.isSortColumn(0));
}

// ---- clicks and keys

void TestGrids::doubleClickAfterTitleClick() {
    fixture::Dialogs d;
    auto t = fixture::makeTable(5);
    TVELTDBGridConsulta g(d);
    g.setColumns(standardColumns());
    g.setDataSource(t.get());
    showAndFocus(g);
    QSignalSpy dbl(&g, &DBGrid::dblClick);
    clickTitle(g, 1);
    // The first double click after a title click is swallowed by the consultation grid, so the
    // host hears none.
    doubleClickCell(g, 2, 1);
    QCOMPARE(dbl.count(), 0);
    // A single click on a cell (or a keyboard move) lets double clicks through again.
    QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, cellCentre(g, 2, 1));
    QVERIFY(!g.CliqueNoTitulo());
    doubleClickCell(g, 2, 1);
    QCOMPARE(dbl.count(), 1);
    clickTitle(g, 1);
    QTest::keyClick(&g, Qt::Key_Down);
    doubleClickCell(g, 2, 1);
    QCOMPARE(dbl.count(), 2);

    // The usage grid never swallows it.
    TVELTDBGridUso u(d);
    u.setColumns(standardColumns());
    u.setDataSource(t.get());
    showAndFocus(u);
    QSignalSpy udbl(&u, &DBGrid::dblClick);
    clickTitle(u, 1);
    doubleClickCell(u, 1, 1);
    // After a title click the usage grid still passes the double click to the host.
    QCOMPARE(udbl.count(), 1);
}

void TestGrids::doubleClickOnATitle() {
    fixture::Dialogs d;
    auto t = fixture::makeTable(5);
    TVELTDBGridConsulta g(d);
    g.setColumns(standardColumns());
    g.setDataSource(t.get());
    showAndFocus(g);
    QSignalSpy dbl(&g, &DBGrid::dblClick);
    doubleClickTitle(g, 1);
    // Two title clicks: ascending, then descending; the host hears no double click.
    QCOMPARE(t->indexName(), std::string("idxNOMEDec"));
    QCOMPARE(dbl.count(), 0);

    TVELTDBGridUso u(d);
    u.setColumns(standardColumns());
    u.setDataSource(t.get());
    // With dgTitleClick added, both presses of the double click arrive as titleClick with column
    // 1, and the double click itself also reaches the host.
    u.setOptions(u.options() | DBGrid::dgTitleClick);
    showAndFocus(u);
    QSignalSpy udbl(&u, &DBGrid::dblClick);
    QSignalSpy utitle(&u, &DBGrid::titleClick);
    doubleClickTitle(u, 1);
    QCOMPARE(udbl.count(), 1);
    QCOMPARE(utitle.count(), 2);
    QCOMPARE(utitle[0][0].toInt(), 1);
    QCOMPARE(t->indexName(), std::string("idxNOMEDec"));  // the usage grid never sorts
}

void TestGrids::narrowSortColumnWidens() {
    fixture::Dialogs d;
    auto t = fixture::makeTable(3);
    TVELTDBGridConsulta g(d);
    QList<GridColumn> cols = standardColumns();
    // A long caption in a 40-pixel column leaves no room for the caption and the sort mark.
    cols[1].title = QStringLiteral("Nome do produto");
    cols[1].width = 40;
    g.setColumns(cols);
    g.setDataSource(t.get());
    showAndFocus(g);
    clickTitle(g, 1);
    const int caption = QFontMetrics(g.horizontalHeader()->font()).horizontalAdvance(cols[1].title);
    // Sixteen pixels at a time, until the caption and the mark fit.
    QTRY_VERIFY(g.columnWidth(1) > caption - 16 + 16);
    QCOMPARE((g.columnWidth(1) - 40) % 16, 0);
    QVERIFY(g.columnWidth(1) - 16 <= caption + 16);
    // The column list holds the new width too, not only the header section.
    QCOMPARE(g.column(1).width, g.columnWidth(1));
    // A width the user gives a column survives the next re-ordering.
    g.horizontalHeader()->resizeSection(2, 150);
    clickTitle(g, 1);
    QCOMPARE(g.columnWidth(2), 150);
}

void TestGrids::keyboardMovesRaiseCellClick_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("clicks");
    QTest::newRow("down") << int(Qt::Key_Down) << 1;
    QTest::newRow("up") << int(Qt::Key_Up) << 1;
    QTest::newRow("page down") << int(Qt::Key_PageDown) << 1;
    QTest::newRow("tab") << int(Qt::Key_Tab) << 1;
    QTest::newRow("left is no cell click") << int(Qt::Key_Left) << 0;
    QTest::newRow("home is no cell click") << int(Qt::Key_Home) << 0;
}

// Thirty rows give Page Down room to move, from row 3, column 1. The cell click carries
// selectedIndex, the current column after the move. For every key the table's current record
// follows the grid's row.
void TestGrids::keyboardMovesRaiseCellClick() {
    fixture::Dialogs d;
    QFETCH(int, key);
    QFETCH(int, clicks);
    auto t = fixture::makeTable(30);
    TVELTDBGridConsulta g(d);
    g.setColumns(standardColumns());
    g.setDataSource(t.get());
    showAndFocus(g);
    g.setCurrentIndex(g.model()->index(3, 1));
    QSignalSpy cell(&g, &DBGrid::cellClick);
    QTest::keyClick(&g, static_cast<Qt::Key>(key));
    QCOMPARE(cell.count(), clicks);
    if (clicks) QCOMPARE(cell[0][0].toInt(), g.selectedIndex());
    QCOMPARE(t->currentIndex(), g.currentIndex().row());
}

void TestGrids::enterGoesToNextWritableColumn_data() {
    QTest::addColumn<int>("start");
    QTest::addColumn<bool>("readOnlyGrid");
    QTest::addColumn<int>("expected");
    QTest::newRow("next column is writable") << 0 << false << 1;
    QTest::newRow("skips read-only and hidden") << 1 << false << 4;
    QTest::newRow("no writable column to the right") << 4 << false << 4;
    QTest::newRow("a read-only grid has no writable column") << 0 << true << 0;
}

void TestGrids::enterGoesToNextWritableColumn() {
    fixture::Dialogs d;
    QFETCH(int, start);
    QFETCH(bool, readOnlyGrid);
    QFETCH(int, expected);
    auto t = fixture::makeTable(5);
    TVELTDBGridUso g(d);
    g.setReadOnly(readOnlyGrid);
    // Going by the rows, the sixth argument of GridColumn::of makes a column read-only and a false
    // seventh hides it. So columns 0, 2 and 5 are read-only, 3 is hidden, and 1 and 4 are
    // writable. From 1, Enter passes 2 and 3 and lands on 4; from 4 nothing writable follows, so
    // it stays.
    QList<GridColumn> cols = {
        GridColumn::of(QStringLiteral("CODIGO"), QStringLiteral("Código"), Qt::AlignLeft, 50, {},
                       true),
        GridColumn::of(QStringLiteral("NOME"), QStringLiteral("Nome")),
        GridColumn::of(QStringLiteral("VALOR"), QStringLiteral("Valor"), Qt::AlignLeft, 64, {},
                       true),
        GridColumn::of(QStringLiteral("DATA"), QStringLiteral("Data"), Qt::AlignLeft, 64, {}, false,
                       false),
        GridColumn::of(QStringLiteral("MARCA"), QStringLiteral("Marca")),
        GridColumn::of(QStringLiteral("OBS"), QStringLiteral("Obs"), Qt::AlignLeft, 64, {}, true),
    };
    g.setColumns(cols);
    g.setDataSource(t.get());
    showAndFocus(g);
    // Row 2 throughout: Enter moves across the row, never down.
    g.setCurrentIndex(g.model()->index(2, start));
    QSignalSpy cell(&g, &DBGrid::cellClick);
    QTest::keyClick(&g, Qt::Key_Return);
    QCOMPARE(g.selectedIndex(), expected);
    QCOMPARE(g.currentIndex().row(), 2);
    // The key-down cell click ran on the column Enter was typed in.
    QCOMPARE(cell.count(), 1);
    QCOMPARE(cell[0][0].toInt(), start);
    // Enter then opened the editor where it landed.
    QCOMPARE(g.editorOpen(), !readOnlyGrid);
}

void TestGrids::typingEnterAndEsc() {
    fixture::Dialogs d;
    auto t = fixture::makeTable(4);
    TVELTDBGridUso g(d);
    g.setColumns(standardColumns());
    g.setDataSource(t.get());
    showAndFocus(g);
    // Row 1, column 2 is VALOR, which holds 2001 in this row.
    g.setCurrentIndex(g.model()->index(1, 2));
    // The typed character opens the editor and goes into it. The rest is sent to the focus widget,
    // now the editor. 7 and then 5,5 makes 75,5, the comma being the decimal separator the grid
    // shows.
    QTest::keyClicks(&g, QStringLiteral("7"));
    QVERIFY(g.editorOpen());
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("5,5"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // Written through the field, the row still in edit state; the grid went to the next
    // writable column and Enter closed the editor it had open.
    QTRY_COMPARE(g.selectedIndex(), 3);
    QCOMPARE(t->state(), dataset::TableState::Edit);
    QCOMPARE(t->field("VALOR").asFloat(), 75.5);
    QVERIFY(!g.editorOpen());
    // Shown with two decimals, a comma before them and a dot between thousands.
    QCOMPARE(g.model()->data(g.model()->index(1, 2)).toString(), QStringLiteral("75,50"));
    // Esc cancels the edit: the table is back in Browse and the cell shows its stored 2001 again.
    QTest::keyClick(&g, Qt::Key_Escape);
    QCOMPARE(t->state(), dataset::TableState::Browse);
    QCOMPARE(g.model()->data(g.model()->index(1, 2)).toString(), QStringLiteral("2.001,00"));
}

// A window with the usage grid and a button whose accelerator (Alt+C) posts the table, as the
// main window's confirmation does: the accelerator leaves the focus where it is.
struct PostForm {
    // Members are built in declaration order and destroyed in reverse, so the dialogs and the
    // table outlive the window, which deletes the grid and the button it parents.
    fixture::Dialogs d;
    std::unique_ptr<dataset::Table> t = fixture::makeTable(4);
    QWidget window;
    TVELTDBGridUso* g = new TVELTDBGridUso(d, &window);
    QPushButton* confirm = new QPushButton(QStringLiteral("&Confirmar"), &window);
    // posts counts button clicks, ruleRuns counts calls to VALOR's onChange.
    int posts = 0;
    int ruleRuns = 0;

    PostForm() {
        g->setGeometry(0, 0, 440, 150);
        confirm->setGeometry(0, 160, 100, 25);
        g->setColumns(standardColumns());
        g->setDataSource(t.get());
        t->field("VALOR").onChange = [this](dataset::Field&) { ++ruleRuns; };
        // In the accepted rows the table ends in Browse after this slot runs. A refused post
        // throws dataset::Abort, which is caught here so it does not leave the slot.
        QObject::connect(confirm, &QPushButton::clicked, [this] {
            ++posts;
            try {
                t->checkBrowseMode();
            } catch (const dataset::Abort&) {
            }
        });
    }
};

void TestGrids::typedTextGoesInBeforeAnyPost_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("how");  // accelerator, post, read (a command reading the table)
    QTest::addColumn<double>("stored");
    QTest::addColumn<QStringList>("messages");
    const QStringList none;
    const QStringList refused{QStringLiteral("error: 'doze' não é um valor numérico válido")};
    QTest::newRow("a button's accelerator") << "75,5"
                                            << "accelerator" << 75.5 << none;
    QTest::newRow("a post from code") << "75,5"
                                      << "post" << 75.5 << none;
    QTest::newRow("a command reading the table") << "75,5"
                                                 << "read" << 75.5 << none;
    QTest::newRow("refused text refuses the accelerator's post")
        << "doze"
        << "accelerator" << 2001.0 << refused;
    QTest::newRow("refused text refuses the post from code") << "doze"
                                                             << "post" << 2001.0 << refused;
    QTest::newRow("refused text stops the command reading the table")
        << "doze"
        << "read" << 2001.0 << refused;
}

// The text is typed into VALOR of row 1 but never confirmed. Every way of posting or reading must
// first write the editor's text through the field, and refused text must stop it.
void TestGrids::typedTextGoesInBeforeAnyPost() {
    QFETCH(QString, typed);
    QFETCH(QString, how);
    QFETCH(double, stored);
    QFETCH(QStringList, messages);
    PostForm f;
    showAndFocus(f.window);
    f.g->setFocus();
    f.g->setCurrentIndex(f.g->model()->index(1, 2));
    // The first character opens the editor, the rest go to the editor itself.
    QTest::keyClicks(f.g, typed.left(1));
    QVERIFY(f.g->editorOpen());
    QTest::keyClicks(QApplication::focusWidget(), typed.mid(1));
    const bool accepted = messages.isEmpty();
    if (how == QStringLiteral("accelerator")) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_C, Qt::AltModifier);
        QTRY_COMPARE(f.posts, 1);
    } else if (how == QStringLiteral("read")) {
        // writeOpenEditor reports whether the text was taken. Taken text sits in the row's buffer,
        // so the field reads the new value and the table counts as modified.
        QCOMPARE(f.g->writeOpenEditor(), accepted);
        QCOMPARE(f.t->field("VALOR").asFloat(), stored);
        if (accepted) QVERIFY(f.t->modified());
        f.t->cancel();  // nothing posted: the test looks at the buffer, then drops it
        // After cancel the row holds 2001 again, which the shared check below compares against.
        stored = 2001.0;
    } else {
        // An Abort from a refused post is the expected outcome. Any other exception fails the case
        // with its message.
        try {
            f.t->post();
        } catch (const dataset::Abort&) {
        } catch (const std::exception& e) {
            QFAIL(e.what());
        }
    }
    QCOMPARE(f.t->valueAt(1, 2).asFloat(), stored);
    QCOMPARE(f.d.log, messages);
    // Nothing was posted on the read path, so only the editor tells the outcome: closed if the
    // text was taken, open if it was refused.
    if (how == QStringLiteral("read")) {
        QCOMPARE(f.g->editorOpen(), !accepted);
    } else if (accepted) {
        // Written through the field, its rule ran, the row was stored and the editor closed.
        QCOMPARE(f.ruleRuns, 1);
        QCOMPARE(f.t->state(), dataset::TableState::Browse);
        QCOMPARE(f.t->statusAt(1), dataset::RowStatus::Modified);
        QVERIFY(!f.g->editorOpen());
    } else {
        // Nothing written, nothing lost: the text waits in the editor to be mended.
        QCOMPARE(f.ruleRuns, 0);
        QCOMPARE(f.t->state(), dataset::TableState::Edit);
        QVERIFY(f.g->editorOpen());
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        QVERIFY(editor);
        QCOMPARE(editor->text(), typed);
    }
}

void TestGrids::untouchedEditorLeavesTheRow_data() {
    QTest::addColumn<QString>("keys");  // E Enter, D Down, B Backspace, small letters typed
    QTest::addColumn<int>("column");
    QTest::newRow("Enter, Enter, Down") << "EED" << 2;
    QTest::newRow("the same text typed again") << "ENED" << 2;
    QTest::newRow("typed and typed back") << "EBNED" << 2;
    QTest::newRow("Enter, Enter, Down on the check column") << "EED" << 3;
}

// The keys open and close the editor, sometimes typing and erasing, but leave every value as it
// was. Moving down must then find nothing to post: no rule run, no beforePost call, no change
// counted.
void TestGrids::untouchedEditorLeavesTheRow() {
    QFETCH(QString, keys);
    QFETCH(int, column);
    PostForm f;
    int beforePost = 0;
    f.t->beforePost = [&](dataset::Table&) { ++beforePost; };
    showAndFocus(f.window);
    f.g->setFocus();
    f.g->setCurrentIndex(f.g->model()->index(1, column));
    for (QChar k : keys) {
        QWidget* to = QApplication::focusWidget();
        if (k == QLatin1Char('E')) {
            QTest::keyClick(to, Qt::Key_Return);
            QTest::qWait(0);  // the editor closes from the event loop
        } else if (k == QLatin1Char('D')) {
            QTest::keyClick(to, Qt::Key_Down);
        } else if (k == QLatin1Char('B')) {
            QTest::keyClick(to, Qt::Key_Backspace);
        } else {
            QTest::keyClicks(to, QString(k));
        }
    }
    QTRY_COMPARE(f.g->currentIndex().row(), 2);
    QCOMPARE(f.ruleRuns, 0);
    QCOMPARE(beforePost, 0);
    QCOMPARE(f.t->state(), dataset::TableState::Browse);
    QCOMPARE(f.t->statusAt(1), dataset::RowStatus::Unmodified);
    QCOMPARE(f.t->changeCount(), 0);
}

void TestGrids::rowMoveWithAnOpenEditorIsNoEnter_data() {
    QTest::addColumn<bool>("typed");
    QTest::addColumn<bool>("byCode");
    QTest::newRow("Down typed in the editor") << true << false;
    QTest::newRow("the table moved by code, text typed") << true << true;
    QTest::newRow("the table moved by code, editor untouched") << false << true;
}

// Typing N and then ovo makes Novo in NOME of row 1, while F2 opens the editor with nothing typed.
// setRecNo(3) is record 3, which is grid row 2.
void TestGrids::rowMoveWithAnOpenEditorIsNoEnter() {
    QFETCH(bool, typed);
    QFETCH(bool, byCode);
    PostForm f;
    showAndFocus(f.window);
    f.g->setFocus();
    f.g->setCurrentIndex(f.g->model()->index(1, 1));
    if (typed) {
        QTest::keyClicks(f.g, QStringLiteral("N"));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("ovo"));
    } else {
        QTest::keyClick(f.g, Qt::Key_F2);
    }
    QVERIFY(f.g->editorOpen());
    if (byCode)
        f.t->setRecNo(3);
    else
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    // The grid went down with the table, not on to the next column as Enter would.
    QTRY_COMPARE(f.g->currentIndex().row(), 2);
    QCOMPARE(f.g->currentIndex().column(), 1);
    QVERIFY(!f.g->editorOpen());
    QCOMPARE(f.t->state(), dataset::TableState::Browse);
    // Untouched, row 1 keeps the name the fixture gave it.
    QCOMPARE(f.t->valueAt(1, 1).asBytes(), typed ? "Novo" : "Item 00003");
    QCOMPARE(f.t->statusAt(1),
             typed ? dataset::RowStatus::Modified : dataset::RowStatus::Unmodified);
}

void TestGrids::bringsTheTablesRowIntoView_data() {
    QTest::addColumn<bool>("suspended");
    QTest::newRow("following each step") << false;
    QTest::newRow("controls suspended during the walk") << true;
}

// A rule walks the rows; once it is done, the grid shows the row the table stopped on.
void TestGrids::bringsTheTablesRowIntoView() {
    // With disableControls the walk happens while controls are suspended. After enableControls the
    // grid must still land on, and show, the table's row.
    QFETCH(bool, suspended);
    fixture::Dialogs d;
    auto t = fixture::makeTable(300);
    TVELTDBGridConsulta g(d);
    g.setColumns(standardColumns());
    g.setDataSource(t.get());
    showAndFocus(g);
    if (suspended) t->disableControls();
    t->first();
    // recNo counts from 1, so stopping at 250 leaves the table on grid row 249.
    while (!t->eof() && t->recNo() < 250)
        t->next();
    if (suspended) t->enableControls();
    QCOMPARE(g.currentIndex().row(), 249);
    // QTRY gives the scroll time. The row must then lie inside the viewport and be the row found
    // at its own centre.
    QTRY_VERIFY(g.viewport()->rect().contains(g.visualRect(g.currentIndex())));
    QCOMPARE(g.rowAt(g.visualRect(g.currentIndex()).center().y()), 249);
}

void TestGrids::hostKeyHookChangesTheMove_data() {
    QTest::addColumn<int>("pressed");
    QTest::addColumn<int>("changedTo");
    QTest::addColumn<QPoint>("landing");  // (column, row) from (1, 3)
    QTest::newRow("Enter made Down") << int(Qt::Key_Return) << int(Qt::Key_Down) << QPoint(1, 4);
    QTest::newRow("Down made Up") << int(Qt::Key_Down) << int(Qt::Key_Up) << QPoint(1, 2);
    QTest::newRow("Left made Tab") << int(Qt::Key_Left) << int(Qt::Key_Tab) << QPoint(2, 3);
    QTest::newRow("Down swallowed") << int(Qt::Key_Down) << 0 << QPoint(1, 3);
}

void TestGrids::hostKeyHookChangesTheMove() {
    fixture::Dialogs d;
    QFETCH(int, pressed);
    QFETCH(int, changedTo);
    QFETCH(QPoint, landing);
    auto t = fixture::makeTable(8);
    TVELTDBGridConsulta g(d);
    g.setColumns(standardColumns());
    g.setDataSource(t.get());
    // The hook gets the key by reference before the grid acts on it. A new value changes the move,
    // and 0 swallows the key, as the last row shows.
    g.OnKeyDown = [&](DBGrid&, int& key, Qt::KeyboardModifiers) {
        if (key == pressed) key = changedTo;
    };
    showAndFocus(g);
    g.setCurrentIndex(g.model()->index(3, 1));
    QTest::keyClick(&g, static_cast<Qt::Key>(pressed));
    QCOMPARE(QPoint(g.currentIndex().column(), g.currentIndex().row()), landing);
    // The table's current record follows the row the grid landed on.
    QCOMPARE(t->currentIndex(), landing.y());
}

void TestGrids::downOnTheLastRowAppends_data() {
    QTest::addColumn<bool>("refused");
    QTest::newRow("a new row") << false;
    QTest::newRow("refused by a guard") << true;
}

void TestGrids::downOnTheLastRowAppends() {
    fixture::Dialogs d;
    QFETCH(bool, refused);
    auto t = fixture::makeTable(3);
    // silentAbort refuses the insert without a message, which the empty log below confirms.
    if (refused) t->beforeInsert = [](dataset::Table&) { dataset::silentAbort(); };
    TVELTDBGridUso g(d);
    g.setColumns(standardColumns());
    g.setDataSource(t.get());
    showAndFocus(g);
    g.setCurrentIndex(g.model()->index(2, 1));
    QTest::keyClick(&g, Qt::Key_Down);
    QCOMPARE(d.log, QStringList());
    if (refused) {
        QCOMPARE(t->state(), dataset::TableState::Browse);
        QCOMPARE(g.model()->rowCount(), 3);
        QCOMPARE(g.currentIndex().row(), 2);
        return;
    }
    QCOMPARE(t->state(), dataset::TableState::Insert);
    QCOMPARE(g.model()->rowCount(), 4);
    QCOMPARE(g.currentIndex().row(), 3);
    // Nothing typed: Esc drops the new row.
    QTest::keyClick(&g, Qt::Key_Escape);
    QCOMPARE(g.model()->rowCount(), 3);
    QCOMPARE(g.currentIndex().row(), 2);
    // Even the consultation grid appends when the host makes it editable.
    TVELTDBGridConsulta c(d);
    c.setColumns(standardColumns());
    c.setDataSource(t.get());
    // As built here the consultation grid does not append, so Down on the last row leaves the
    // table in Browse. Once dgEditing is added and read-only is off, the same key inserts.
    QTest::keyClick(&c, Qt::Key_Down);
    QCOMPARE(t->state(), dataset::TableState::Browse);
    c.setOptions(c.options() | DBGrid::dgEditing);
    c.setReadOnly(false);
    QTest::keyClick(&c, Qt::Key_Down);
    QCOMPARE(t->state(), dataset::TableState::Insert);
}

void TestGrids::leavingDropsAnUntouchedNewRow_data() {
    QTest::addColumn<int>("how");  // 0 nothing, 1 typed in the grid, 2 assigned by a rule
    QTest::addColumn<int>("key");  // 0 leave the grid, else the key pressed
    QTest::newRow("nothing typed, left: dropped") << 0 << 0;
    QTest::newRow("typed, left: kept") << 1 << 0;
    QTest::newRow("assigned by a rule, left: kept") << 2 << 0;
    QTest::newRow("nothing typed, up: dropped") << 0 << int(Qt::Key_Up);
    QTest::newRow("typed, up: kept") << 1 << int(Qt::Key_Up);
}

void TestGrids::leavingDropsAnUntouchedNewRow() {
    fixture::Dialogs d;
    QFETCH(int, how);
    QFETCH(int, key);
    auto t = fixture::makeTable(3);
    QWidget window;
    auto* g = new TVELTDBGridUso(d, &window);
    auto* other = new QLineEdit(&window);
    g->setGeometry(0, 0, 400, 150);
    other->setGeometry(0, 160, 100, 20);
    g->setColumns(standardColumns());
    g->setDataSource(t.get());
    showAndFocus(window);
    g->setFocus();
    g->setCurrentIndex(g->model()->index(2, 1));
    QTest::keyClick(g, Qt::Key_Down);
    QCOMPARE(t->state(), dataset::TableState::Insert);
    // setData on the new row stands for text typed in the grid. Case 2 sets the field from code,
    // as a rule would.
    if (how == 1) QVERIFY(g->model()->setData(g->model()->index(3, 1), QStringLiteral("Novo")));
    if (how == 2) t->field("NOME").setString("Regra");
    // key 0 moves the focus to the line edit; any other key is pressed in the grid.
    if (key)
        QTest::keyClick(g, Qt::Key(key));
    else
        other->setFocus();
    const bool kept = how != 0;
    if (key == 0)
        QCOMPARE(t->state(), kept ? dataset::TableState::Insert : dataset::TableState::Browse);
    QCOMPARE(g->model()->rowCount(), kept ? 4 : 3);
    // A dropped row is gone from the table's own count too, not only from the model.
    if (!kept) QCOMPARE(t->recordCount(), 3);
}

void TestGrids::ctrlDeleteAsksFirst_data() {
    QTest::addColumn<bool>("answer");
    QTest::addColumn<int>("rows");
    QTest::newRow("yes") << true << 2;
    QTest::newRow("no") << false << 3;
}

void TestGrids::ctrlDeleteAsksFirst() {
    fixture::Dialogs d;
    QFETCH(bool, answer);
    QFETCH(int, rows);
    auto t = fixture::makeTable(3);
    TVELTDBGridUso g(d);
    g.setColumns(standardColumns());
    g.setDataSource(t.get());
    // The reply the fixture dialog gives to the question that Ctrl+Delete raises.
    d.answers = {answer};
    showAndFocus(g);
    g.setCurrentIndex(g.model()->index(1, 1));
    QTest::keyClick(&g, Qt::Key_Delete, Qt::ControlModifier);
    // Asked through the host's dialogs, "Não" the default: a deletion is a risky choice.
    QCOMPARE(d.log, QStringList{QStringLiteral("ask (Não): Excluir registro?")});
    QCOMPARE(t->recordCount(), rows);
    QCOMPARE(g.model()->rowCount(), rows);
}

void TestGrids::changeStatusColours() {
    fixture::Dialogs d;
    auto t = fixture::makeTable(4);
    TVELTDBGridUso g(d);
    QFont f = g.font();
    f.setStyleStrategy(QFont::NoAntialias);  // text pixels in their pure colour
    g.setFont(f);
    g.setColumns(standardColumns());
    g.setDataSource(t.get());
    showAndFocus(g);
    // Record 2, which is row 1, is edited and posted, and the appended row becomes the last row.
    t->setRecNo(2);
    t->edit();
    t->field("NOME").setString("Alterado");
    t->post();
    t->append();
    t->field("NOME").setString("Novo");
    t->field("CODIGO").setInteger(99);
    t->post();
    // Row 0 is made current so the focused cell is away from the cells sampled.
    g.setCurrentIndex(g.model()->index(0, 0));
    const int inserted = g.model()->rowCount() - 1;
    const QColor blue(0, 0, 0xFF), green(0, 0x80, 0), black(0, 0, 0);
    // The text colour tells the row's status: blue for modified, green for inserted, black for
    // unmodified. More than 10 pixels of one colour count as text drawn in it.
    QVERIFY(countPixels(g, 1, 1, blue) > 10);
    QCOMPARE(countPixels(g, 1, 1, black), 0);
    QVERIFY(countPixels(g, 1, 2, blue) > 10);  // every cell of the row
    QVERIFY(countPixels(g, inserted, 1, green) > 10);
    QVERIFY(countPixels(g, 2, 1, black) > 10);
    QCOMPARE(countPixels(g, 2, 1, blue), 0);
}

void TestGrids::deletedRowsStruckThrough() {
    fixture::Dialogs d;
    auto t = fixture::makeTable(4);
    // Deleted is in the filter, so a removed row stays in view and the model still has 4 rows.
    t->setStatusFilter({dataset::RowStatus::Unmodified, dataset::RowStatus::Modified,
                        dataset::RowStatus::Inserted, dataset::RowStatus::Deleted});
    TVELTDBGridUso g(d);
    QFont f = g.font();
    f.setStyleStrategy(QFont::NoAntialias);
    g.setFont(f);
    g.setColumns(standardColumns());
    g.setDataSource(t.get());
    showAndFocus(g);
    t->setRecNo(2);
    t->remove();
    QCOMPARE(g.model()->rowCount(), 4);
    QCOMPARE(t->statusAt(1), dataset::RowStatus::Deleted);
    g.setCurrentIndex(g.model()->index(0, 0));
    // Red text, and a red line through it wider than any letter.
    const QColor red(0xFF, 0, 0);
    QVERIFY(countPixels(g, 1, 1, red) > 10);
    QCOMPARE(countPixels(g, 1, 1, QColor(0, 0, 0)), 0);
    const QImage img = g.grab().toImage();
    QRect r = g.visualRect(g.model()->index(1, 1));
    r.moveTopLeft(g.viewport()->mapTo(&g, r.topLeft()));
    // longest holds the longest unbroken run of red on any pixel row of the cell. It is printed if
    // the check fails.
    int longest = 0;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        int run = 0;
        for (int x = r.left(); x <= r.right(); ++x) {
            run = img.pixelColor(x, y) == red ? run + 1 : 0;
            longest = std::max(longest, run);
        }
    }
    QVERIFY2(longest > 20, qPrintable(QString::number(longest)));
    // A deleted row is read, not typed in.
    g.setCurrentIndex(g.model()->index(1, 1));
    QTest::keyClicks(&g, QStringLiteral("x"));
    QVERIFY(!g.editorOpen());
    QCOMPARE(t->state(), dataset::TableState::Browse);
    QCOMPARE(d.log, QStringList());
    qInfo("%s", qPrintable(fixture::saveGrab(g, QStringLiteral("controls-grid-uso-deleted"))));
}

// Frames and edges take the button highlight and shadow of the palette.
void TestGrids::edgesFollowThePalette() {
    fixture::Dialogs d;
    auto t = fixture::makeTable(5);
    TVELTDBGridConsulta g(d);
    QPalette pal = g.palette();
    const QColor light(0xFF, 0x00, 0x00), dark(0x00, 0xFF, 0x00);
    pal.setColor(QPalette::Light, light);
    pal.setColor(QPalette::Dark, dark);
    g.setPalette(pal);
    g.setColumns(standardColumns());
    g.setDataSource(t.get());
    showAndFocus(g);
    g.setCurrentIndex(g.model()->index(0, 0));
    QHeaderView* h = g.horizontalHeader();
    const QImage title = h->grab().toImage();
    const int x = h->sectionViewportPosition(1) + 10;
    // A title's top edge takes Light and its bottom edge Dark. Cells follow the same pattern,
    // sampled 10 pixels in from their left.
    QCOMPARE(title.pixelColor(x, 0), light);
    QCOMPARE(title.pixelColor(x, h->height() - 1), dark);
    const QImage cells = g.grab().toImage();
    QRect r = g.visualRect(g.model()->index(2, 1));
    r.moveTopLeft(g.viewport()->mapTo(&g, r.topLeft()));
    QCOMPARE(cells.pixelColor(r.left() + 10, r.top()), light);
    QCOMPARE(cells.pixelColor(r.left() + 10, r.bottom()), dark);
}

// The title colours belong to the titles, the indicator and the corner above it: the scroll
// bars keep the style's look, with their handle and arrows, so that a person sees there is more.
void TestGrids::scrollBarsAreTheStyles_data() {
    QTest::addColumn<Qt::Orientation>("orientation");
    QTest::newRow("vertical") << Qt::Vertical;
    QTest::newRow("horizontal") << Qt::Horizontal;
}

void TestGrids::scrollBarsAreTheStyles() {
    QFETCH(Qt::Orientation, orientation);
    fixture::Dialogs d;
    auto t = fixture::makeTable(40);
    TVELTDBGridConsulta g(d);
    g.setColumns(standardColumns());
    g.setDataSource(t.get());
    showAndFocus(g);
    g.resize(200, 150);  // narrower and lower than the rows: both bars show
    QTRY_VERIFY(g.horizontalScrollBar()->isVisible() && g.verticalScrollBar()->isVisible());
    QScrollBar* bar = orientation == Qt::Vertical ? g.verticalScrollBar() : g.horizontalScrollBar();
    bar->setValue(bar->maximum() / 2);

    // The same bar as the style draws it anywhere else.
    QScrollBar plain(orientation);
    plain.setPalette(bar->palette());
    plain.setFont(bar->font());
    plain.setRange(bar->minimum(), bar->maximum());
    plain.setPageStep(bar->pageStep());
    plain.setSingleStep(bar->singleStep());
    plain.setValue(bar->value());
    plain.resize(bar->size());
    // Both grabs are converted to one format so that only pixel colours are compared.
    QCOMPARE(bar->grab().toImage().convertToFormat(QImage::Format_RGB32),
             plain.grab().toImage().convertToFormat(QImage::Format_RGB32));

    // The corner above the indicator column still wears the title gradient.
    auto* corner = g.findChild<QAbstractButton*>();
    QVERIFY(corner);
    // A middle sample is checked against ranges, not against one colour, since a gradient changes
    // across the button.
    const QColor mid = corner->grab().toImage().pixelColor(corner->width() / 2,
                                                           corner->height() / 2);
    QVERIFY2(mid.red() >= 0x40 && mid.red() <= 0x53 && mid.green() >= 0x80 &&
                 mid.green() <= 0xA6 && mid.blue() >= 0x80 && mid.blue() <= 0xA7,
             qPrintable(mid.name()));
}

// ---- check column

void TestGrids::checkColumn_data() {
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("clickColumn");
    QTest::addColumn<bool>("autoCheck");
    QTest::addColumn<bool>("editable");
    QTest::addColumn<QString>("column");  // field name the check column is given
    QTest::addColumn<QString>("after");
    QTest::newRow("S becomes N") << "S" << 3 << false << true << "MARCA"
                                 << "N";
    QTest::newRow("N becomes S") << "N" << 3 << false << true << "MARCA"
                                 << "S";
    QTest::newRow("anything else becomes S") << "X" << 3 << false << true << "MARCA"
                                             << "S";
    QTest::newRow("empty becomes S") << "" << 3 << false << true << "MARCA"
                                     << "S";
    QTest::newRow("another column does not toggle") << "S" << 1 << false << true << "MARCA"
                                                    << "S";
    QTest::newRow("any column with AutoCheck") << "S" << 1 << true << true << "MARCA"
                                               << "N";
    QTest::newRow("nothing without CampoCKEditar") << "S" << 3 << true << false << "MARCA"
                                                   << "S";
    // Bound to the field whatever the letter case, as it is painted.
    QTest::newRow("column named in lower case") << "S" << 3 << false << true << "marca"
                                                << "N";
}

// Record 2, which is row 1, gets the before value in MARCA, and the click falls on row 1. By the
// rows, only the check column toggles unless AutoCheck is on, and nothing toggles without
// CampoCKEditar. The table is back in Browse afterwards, so a toggle is posted.
void TestGrids::checkColumn() {
    fixture::Dialogs d;
    QFETCH(QString, before);
    QFETCH(int, clickColumn);
    QFETCH(bool, autoCheck);
    QFETCH(bool, editable);
    QFETCH(QString, column);
    QFETCH(QString, after);
    auto t = fixture::makeTable(3);
    t->setRecNo(2);
    t->edit();
    t->field("MARCA").setString(before.toStdString());
    t->post();
    TVELTDBGridConsulta g(d);
    QList<GridColumn> cols = standardColumns();
    cols[3].fieldName = column;
    g.setColumns(cols);
    g.setDataSource(t.get());
    g.setCampoCK(QStringLiteral("MARCA"));
    g.setCheckBox(true);
    g.setAutoCheck(autoCheck);
    g.setCampoCKEditar(editable);
    showAndFocus(g);
    QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, cellCentre(g, 1, clickColumn));
    QCOMPARE(QString::fromStdString(t->field("MARCA").asString()), after);
    QCOMPARE(t->state(), dataset::TableState::Browse);
}

// valueAt(row, 4) reads MARCA. Marking row 2 clears the mark on row 0, so only one row holds S at
// a time.
void TestGrids::radioMarksOneRowOnly() {
    fixture::Dialogs d;
    auto t = fixture::makeTable(4);
    TVELTDBGridUso g(d);
    g.setColumns(standardColumns());
    g.setDataSource(t.get());
    g.setCampoCK(QStringLiteral("MARCA"));
    g.setRadioButton(true);
    g.setCampoCKEditar(true);
    showAndFocus(g);
    // Another unsaved edit, which the radio toggling throws away with the previous mark.
    t->setRecNo(4);
    t->edit();
    t->field("NOME").setString("perdido");
    t->post();
    QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, cellCentre(g, 0, 3));
    QCOMPARE(t->valueAt(0, 4).asBytes(), "S");
    QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, cellCentre(g, 2, 3));
    QCOMPARE(t->valueAt(0, 4).asBytes(), "N");
    QCOMPARE(t->valueAt(2, 4).asBytes(), "S");
    QCOMPARE(t->valueAt(3, 1).asBytes(), "Item 00001");
    // The table ends on record 3, the row clicked last.
    QCOMPARE(t->recNo(), 3);
}

void TestGrids::checkPicturePosition_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("offset");
    // Half the width less 8, a half going to the even neighbour.
    QTest::newRow("33 wide") << 33 << 8;
    QTest::newRow("35 wide") << 35 << 10;
    QTest::newRow("40 wide") << 40 << 12;
}

// Worked through the rule: 33 / 2 is 16.5, which goes to 16, less 8 gives 8; 35 / 2 is 17.5, which
// goes to 18, giving 10; 40 / 2 is 20, giving 12.
void TestGrids::checkPicturePosition() {
    fixture::Dialogs d;
    QFETCH(int, width);
    QFETCH(int, offset);
    auto t = fixture::makeTable(2);
    t->edit();
    t->field("MARCA").setString("S");
    t->post();
    TVELTDBGridConsulta g(d);
    QList<GridColumn> cols = standardColumns();
    cols[3].width = width;
    g.setColumns(cols);
    g.setDataSource(t.get());
    g.setCampoCK(QStringLiteral("MARCA"));
    g.setCheckBox(true);
    showAndFocus(g);
    // Row 1 is made current so row 0, the row sampled, is drawn without the current-row colour.
    g.setCurrentIndex(g.model()->index(1, 0));
    // The box's left edge is drawn two pixels into the picture.
    const QImage img = g.grab().toImage();
    QRect r = g.visualRect(g.model()->index(0, 3));
    r.moveTopLeft(g.viewport()->mapTo(&g, r.topLeft()));
    const QColor edge(0x1C, 0x51, 0x80);
    QCOMPARE(img.pixelColor(r.left() + offset + 2, r.top() + 1 + 7), edge);
    // The pixel one to the left must differ, which pins the picture's position to the exact pixel.
    QVERIFY(img.pixelColor(r.left() + offset + 1, r.top() + 1 + 7) != edge);
}

// The duplicate NOME appended at index 5 does not change the answer: the first match, 1, is
// returned.
void TestGrids::indiceColuna() {
    fixture::Dialogs d;
    TVELTDBGridUso g(d);
    g.setColumns(standardColumns());
    g.addColumn(GridColumn::of(QStringLiteral("NOME"), QStringLiteral("Outra vez")));
    QCOMPARE(controls::IndiceColuna(QStringLiteral("NOME"), g), 1);
    QCOMPARE(controls::IndiceColuna(QStringLiteral("OBS"), g), 4);
    QCOMPARE(controls::IndiceColuna(QStringLiteral("nome"), g), -1);  // case counts
    QCOMPARE(controls::IndiceColuna(QStringLiteral("XYZ"), g), -1);
}

// Two title clicks leave NOME descending, and the reserved row shows the host colour and a checked
// MARCA. The usage grid then gets a modified row and an appended one, so its status colours appear
// in the picture.
void TestGrids::screenshots() {
    fixture::Dialogs d;
    auto t = fixture::makeTable(12);
    t->setRecNo(3);
    t->edit();
    t->field("MARCA").setString("S");
    t->field("NOME").setString("reservado");
    t->post();
    TVELTDBGridConsulta g(d);
    g.setColumns(standardColumns());
    g.setDataSource(t.get());
    g.setCampoCK(QStringLiteral("MARCA"));
    g.setCheckBox(true);
    g.OnDrawColumnCell = [&t](DBGrid& grid, controls::CellCanvas& c) {
        if (c.state) return;
        if (t->valueAt(c.row, 1).asBytes() == "reservado") {
            c.brush = kReserved;
            grid.DefaultDrawColumnCell(c);
        }
    };
    showAndFocus(g);
    clickTitle(g, 1);
    clickTitle(g, 1);
    g.setCurrentIndex(g.model()->index(4, 2));
    // Prints what fixture::saveGrab returns for the consultation grid.
    qInfo("%s", qPrintable(fixture::saveGrab(g, QStringLiteral("controls-grid-consulta"))));

    auto u = fixture::makeTable(8);
    TVELTDBGridUso ug(d);
    ug.setColumns(standardColumns());
    ug.setDataSource(u.get());
    showAndFocus(ug);
    u->setRecNo(2);
    u->edit();
    u->field("VALOR").setFloat(12.5);
    u->post();
    u->append();
    u->field("CODIGO").setInteger(9);
    u->field("NOME").setString("Novo item");
    u->post();
    ug.setCurrentIndex(ug.model()->index(4, 1));
    // Prints what fixture::saveGrab returns for the usage grid.
    qInfo("%s", qPrintable(fixture::saveGrab(ug, QStringLiteral("controls-grid-uso"))));
}

QTEST_MAIN(TestGrids)
#include "tst_grids.moc"
