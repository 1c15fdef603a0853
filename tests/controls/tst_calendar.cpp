// The drop-down calendar: the six-week grid, grey days, caption, month and year steps, keys,
// opening beside the edit near the screen's edges, choosing a day, hiding when left.

#include <QAbstractButton>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include "controls/edbdate.h"
#include "controls/edbdatecal.h"
#include "fixture.h"

using controls::TEvDBDateEdit;
using controls::TFrmDBDateEdCal;

namespace {

// Returns the same day number that the table stores and the calendar reports, so the tests compare
// dates as plain integers.
int32_t day(int y, int m, int d) {
    return dataset::encodeDate(y, m, d);
}

// Writes the date as year-month-day without zero padding, for example 2024-2-25, so a failing
// comparison shows a readable date instead of a day number.
QString dateText(int32_t d) {
    const dataset::CivilDate c = dataset::decodeDate(d);
    return QStringLiteral("%1-%2-%3").arg(c.year).arg(c.month).arg(c.day);
}

// Members are built top to bottom and destroyed in reverse, so the dialogs and the two-row table
// outlive the window that owns the edit using them. Fixing the clock at 18 July 2024 makes "today"
// the same on every run.
struct Form {
    fixture::Dialogs dialogs;
    std::unique_ptr<dataset::Table> table = fixture::makeTable(2);
    QWidget window;
    TEvDBDateEdit* edit = new TEvDBDateEdit(dialogs, &window);
    QLineEdit* other = new QLineEdit(&window);

    Form() {
        auto* lay = new QVBoxLayout(&window);
        lay->addWidget(edit);
        lay->addWidget(other);
        edit->setClock([] { return day(2024, 7, 18); });
        edit->setDataSource(table.get());
        edit->setDataField(QStringLiteral("DATA"));
        window.show();
        window.activateWindow();
        // Activation is waited for because several tests send activation events and move focus
        // between the edit and the other field.
        if (!QTest::qWaitForWindowActive(&window)) qWarning("window not active");
    }
};

}  // namespace

class TestCalendar : public QObject {
    Q_OBJECT
  private slots:
    // The calendar is a single instance shared by every test, so it is hidden after each test
    // function; otherwise one test's open window would change the next test's visibility and owner
    // checks.
    void cleanup() { TFrmDBDateEdCal::instance().hide(); }
    void marchOf2024();
    void clickOnAGreyDayTurnsTheMonth();
    void monthStartingOnSunday();
    void upDown_data();
    void upDown();
    void keysMoveTheDay_data();
    void keysMoveTheDay();
    void monthArrowsRepeatWhileHeld();
    void layoutOfTheWindow();
    void openingForAnEmptyEditShowsToday();
    void placement_data();
    void placement();
    void deactivation_data();
    void deactivation();
    void choosingWritesTheEdit();
    void oneWindowServesEveryEdit();
    void openingDoesNotCheckTheTypedDate();
    void outlivesItsEdit();
    void draggedByItsMonthStrip();
    void screenshot();
};

void TestCalendar::marchOf2024() {
    // Row 0 holds the day names and rows 1 to 6 hold the days, so cellDate and cellText take a
    // column (Sunday 0 to Saturday 6) and then a row.
    TFrmDBDateEdCal& cal = TFrmDBDateEdCal::instance();
    cal.setActiveDate(day(2024, 3, 15));
    // 1 March 2024 is a Friday: the grid starts on Sunday 25 February and ends on 6 April.
    QCOMPARE(dateText(cal.cellDate(0, 1)), QStringLiteral("2024-2-25"));
    QCOMPARE(dateText(cal.cellDate(6, 6)), QStringLiteral("2024-4-6"));
    QCOMPARE(cal.cellText(0, 1), QStringLiteral("25"));
    QCOMPARE(cal.cellText(5, 1), QStringLiteral("1"));
    QVERIFY(cal.cellGrey(4, 1));   // 29 February
    QVERIFY(!cal.cellGrey(5, 1));  // 1 March
    QVERIFY(!cal.cellGrey(0, 6));  // 31 March
    QVERIFY(cal.cellGrey(1, 6));   // 1 April
    QCOMPARE(cal.monthCaption(), QStringLiteral("Março/2024"));
    QCOMPARE(cal.cellText(0, 0), QStringLiteral("dom"));
    QCOMPARE(cal.cellText(6, 0), QStringLiteral("sáb"));
    // 15 March is a Friday, column 5, in the third week row: row 1 covers 25 February to 2 March
    // and row 2 covers 3 to 9 March.
    QCOMPARE(cal.selectedCell(), QPoint(5, 3));  // 15 March
}

void TestCalendar::clickOnAGreyDayTurnsTheMonth() {
    TFrmDBDateEdCal& cal = TFrmDBDateEdCal::instance();
    cal.setActiveDate(day(2024, 3, 15));
    // Cell (3, 1) is a grey February day; choosing it moves the active date there and rebuilds the
    // grid for February.
    cal.selectCell(3, 1);  // 28 February
    QCOMPARE(cal.activeDate(), day(2024, 2, 28));
    QCOMPARE(cal.monthCaption(), QStringLiteral("Fevereiro/2024"));
    QCOMPARE(dataset::decodeDate(cal.cellDate(cal.selectedCell().x(), cal.selectedCell().y())).day,
             28);
    // After the rebuild the same date lies in February's own weeks, so its cell is no longer grey.
    QVERIFY(!cal.cellGrey(cal.selectedCell().x(), cal.selectedCell().y()));
}

void TestCalendar::monthStartingOnSunday() {
    TFrmDBDateEdCal& cal = TFrmDBDateEdCal::instance();
    cal.setActiveDate(day(2024, 9, 10));  // 1 September 2024 is a Sunday
    // With no leading days from August, the month's first day takes the first day cell, column 0
    // of row 1.
    QCOMPARE(cal.cellDate(0, 1), day(2024, 9, 1));
    QCOMPARE(cal.monthCaption(), QStringLiteral("Setembro/2024"));
}

// Direction is one month forward or back, Ctrl makes it ten years and Shift one year; the day is
// limited to the target month's length, so 31 January plus a month gives 29 February in leap 2024.
// A step outside years 1 to 9999 (9995 plus ten is 10005) leaves the date and reports an error.
void TestCalendar::upDown_data() {
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("direction");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("expected");
    QTest::addColumn<QStringList>("messages");
    const QStringList none;
    const QStringList outOfRange{
        QStringLiteral("error: Data inválida: o ano deve ficar entre 1 e 9999.")};
    QTest::newRow("next month, day limited")
        << day(2024, 1, 31) << 1 << 0 << day(2024, 2, 29) << none;
    QTest::newRow("ten years with Ctrl")
        << day(2024, 1, 31) << 1 << int(Qt::ControlModifier) << day(2034, 1, 31) << none;
    QTest::newRow("a year with Shift, day limited")
        << day(2024, 2, 29) << 1 << int(Qt::ShiftModifier) << day(2025, 2, 28) << none;
    QTest::newRow("back over the new year")
        << day(2024, 1, 15) << -1 << 0 << day(2023, 12, 15) << none;
    QTest::newRow("on over the new year")
        << day(2024, 12, 15) << 1 << 0 << day(2025, 1, 15) << none;
    QTest::newRow("before year 1 the date stays, and the user is told")
        << day(1, 1, 10) << -1 << int(Qt::ShiftModifier) << day(1, 1, 10) << outOfRange;
    QTest::newRow("before January of year 1")
        << day(1, 1, 10) << -1 << 0 << day(1, 1, 10) << outOfRange;
    QTest::newRow("after year 9999 the date stays, and the user is told")
        << day(9995, 6, 1) << 1 << int(Qt::ControlModifier) << day(9995, 6, 1) << outOfRange;
}

void TestCalendar::upDown() {
    QFETCH(int, start);
    QFETCH(int, direction);
    QFETCH(int, modifiers);
    QFETCH(int, expected);
    QFETCH(QStringList, messages);
    Form f;
    // Opening from the edit gives the calendar an owner whose dialogs receive the range error; the
    // whole log is compared, so no other message may appear.
    f.edit->ShowCalendar();
    TFrmDBDateEdCal& cal = TFrmDBDateEdCal::instance();
    cal.setActiveDate(start);
    cal.upDownClick(direction, Qt::KeyboardModifiers(modifiers));
    QCOMPARE(dateText(cal.activeDate()), dateText(expected));
    QCOMPARE(f.dialogs.log, messages);
}

// From Thursday 28 March (column 4, row 5): Up and Down move seven days, Home and End go to that
// week's Sunday 24 and Saturday 30, Page Up and Page Down keep column 4 in rows 1 and 6 (29
// February and 4 April). Moving onto a grey day changes the caption's month.
void TestCalendar::keysMoveTheDay_data() {
    QTest::addColumn<QString>("from");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("expected");
    QTest::addColumn<QString>("caption");
    // March 2024 runs from Sunday 25 February (column 0, row 1) to Saturday 6 April (6, 6);
    // Thursday 28 March is column 4, row 5.
    const QString thu28 = QStringLiteral("28/03/2024");
    // Modifiers are held as int because the data column is declared int; the test casts them back
    // to Qt::KeyboardModifiers.
    const int none = 0, ctrl = int(Qt::ControlModifier), shift = int(Qt::ShiftModifier);
    QTest::newRow("right") << thu28 << int(Qt::Key_Right) << none << day(2024, 3, 29)
                           << "Março/2024";
    QTest::newRow("up") << thu28 << int(Qt::Key_Up) << none << day(2024, 3, 21) << "Março/2024";
    QTest::newRow("down onto April turns the month")
        << thu28 << int(Qt::Key_Down) << none << day(2024, 4, 4) << "Abril/2024";
    QTest::newRow("Home: start of the week")
        << thu28 << int(Qt::Key_Home) << none << day(2024, 3, 24) << "Março/2024";
    QTest::newRow("End: end of the week")
        << thu28 << int(Qt::Key_End) << none << day(2024, 3, 30) << "Março/2024";
    QTest::newRow("Ctrl+Home: first cell")
        << thu28 << int(Qt::Key_Home) << ctrl << day(2024, 2, 25) << "Fevereiro/2024";
    QTest::newRow("Ctrl+End: last cell")
        << thu28 << int(Qt::Key_End) << ctrl << day(2024, 4, 6) << "Abril/2024";
    QTest::newRow("Page Up: first week")
        << thu28 << int(Qt::Key_PageUp) << none << day(2024, 2, 29) << "Fevereiro/2024";
    QTest::newRow("Page Down: last week")
        << thu28 << int(Qt::Key_PageDown) << none << day(2024, 4, 4) << "Abril/2024";
    QTest::newRow("Tab: next cell")
        << thu28 << int(Qt::Key_Tab) << none << day(2024, 3, 29) << "Março/2024";
    QTest::newRow("Tab at the end of a week: next week")
        << QStringLiteral("23/03/2024") << int(Qt::Key_Tab) << none << day(2024, 3, 24)
        << "Março/2024";
    QTest::newRow("Shift+Tab: previous cell")
        << thu28 << int(Qt::Key_Backtab) << shift << day(2024, 3, 27) << "Março/2024";
    QTest::newRow("Shift+Tab at the start of a week: previous week")
        << QStringLiteral("17/03/2024") << int(Qt::Key_Backtab) << shift << day(2024, 3, 16)
        << "Março/2024";
}

void TestCalendar::keysMoveTheDay() {
    QFETCH(QString, from);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, expected);
    QFETCH(QString, caption);
    Form f;
    // The text in the edit is the date the calendar opens on.
    f.edit->setText(from);
    f.edit->ShowCalendar();
    TFrmDBDateEdCal& cal = TFrmDBDateEdCal::instance();
    // Keys go to the calendar's focus proxy, the child that takes keyboard input while the
    // calendar is open.
    QTest::keyClick(cal.focusProxy(), static_cast<Qt::Key>(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(dateText(cal.activeDate()), dateText(expected));
    QCOMPARE(cal.monthCaption(), caption);
}

void TestCalendar::monthArrowsRepeatWhileHeld() {
    Form f;
    f.edit->setText(QStringLiteral("15/03/2024"));
    f.edit->ShowCalendar();
    TFrmDBDateEdCal& cal = TFrmDBDateEdCal::instance();
    auto* upDown = cal.findChild<QWidget*>(QStringLiteral("UpDownMonth"));
    QVERIFY(upDown);
    // By the layout test the up-down control is 30 by 13 pixels, so x 22 falls in its right half,
    // the forward arrow.
    auto* right = qobject_cast<QAbstractButton*>(upDown->childAt(22, 6));
    QVERIFY(right);
    QTest::mousePress(right, Qt::LeftButton, {}, QPoint(7, 6));
    // Holding the button through the repeat delay and four repeat intervals lets the button's
    // auto-repeat fire several times before release.
    QTest::qWait(right->autoRepeatDelay() + 4 * right->autoRepeatInterval());
    QTest::mouseRelease(right, Qt::LeftButton, {}, QPoint(7, 6));
    // Held down, the arrow went on by itself past April.
    const dataset::CivilDate reached = dataset::decodeDate(cal.activeDate());
    // One press from March reaches only April, so any later month shows the arrow repeated.
    QVERIFY2(reached.year == 2024 && reached.month > 4, qPrintable(dateText(cal.activeDate())));
}

// The panel's raised edge in the palette's highlight and shadow, the month strip's arrows and
// close button where the window has them, and its 8-point font.
void TestCalendar::layoutOfTheWindow() {
    Form f;
    f.edit->ShowCalendar();
    TFrmDBDateEdCal& cal = TFrmDBDateEdCal::instance();
    auto* upDown = cal.findChild<QWidget*>(QStringLiteral("UpDownMonth"));
    auto* close = cal.findChild<QWidget*>(QStringLiteral("BtnClose"));
    QVERIFY(upDown && close);
    const QPoint strip(2, 2);  // inside the one-pixel edge and the one-pixel border
    // In calendar coordinates the up-down control spans x 129 to 158 and the close button 161 to
    // 175, inside the 179-pixel width checked in the screenshot test.
    QCOMPARE(QRect(upDown->mapTo(&cal, QPoint(0, 0)), upDown->size()),
             QRect(strip + QPoint(127, 2), QSize(30, 13)));
    QCOMPARE(QRect(close->mapTo(&cal, QPoint(0, 0)), close->size()),
             QRect(strip + QPoint(159, 2), QSize(15, 13)));
    QCOMPARE(cal.font().pointSize(), 8);
    const QPalette saved = cal.palette();
    QPalette pal = saved;
    // Three distinct colours let each pixel check tell which palette role painted it.
    const QColor light(0xFF, 0, 0), dark(0, 0xFF, 0), face(0x10, 0x20, 0x30);
    pal.setColor(QPalette::Light, light);
    pal.setColor(QPalette::Dark, dark);
    pal.setColor(QPalette::Button, face);
    cal.setPalette(pal);
    QEvent deactivate(QEvent::WindowDeactivate);
    // With auto-hide off, the deactivation leaves the window visible so it can be grabbed with its
    // strip drawn inactive.
    f.edit->setAutoHideCalendar(false);
    QApplication::sendEvent(&cal, &deactivate);
    const QImage img = cal.grab().toImage();
    // The palette is restored right after the grab because the instance outlives this test.
    cal.setPalette(saved);
    // Light on the top and left edges and dark on the bottom and right edges draws the raised
    // border.
    QCOMPARE(img.pixelColor(60, 0), light);
    QCOMPARE(img.pixelColor(0, 60), light);
    QCOMPARE(img.pixelColor(60, cal.height() - 1), dark);
    QCOMPARE(img.pixelColor(cal.width() - 1, 60), dark);
    // The inactive strip: button shadow, as an inactive caption is.
    QCOMPARE(img.pixelColor(strip + QPoint(100, 1)), dark);
}

void TestCalendar::openingForAnEmptyEditShowsToday() {
    Form f;
    // Clearing the field needs the table in edit state; with no date in the field, the calendar
    // falls back to the edit's clock.
    f.table->edit();
    f.table->field("DATA").clear();
    f.edit->ShowCalendar();
    TFrmDBDateEdCal& cal = TFrmDBDateEdCal::instance();
    QVERIFY(cal.isVisible());
    QCOMPARE(cal.owner(), f.edit);
    QCOMPARE(cal.activeDate(), day(2024, 7, 18));
    QCOMPARE(cal.cellDate(cal.selectedCell().x(), cal.selectedCell().y()), day(2024, 7, 18));
    QCOMPARE(cal.monthCaption(), QStringLiteral("Julho/2024"));
}

void TestCalendar::placement_data() {
    QTest::addColumn<QPoint>("edit");
    QTest::addColumn<QPoint>("expected");
    // Edit 120 x 22 on a 1024 x 768 desktop.
    QTest::newRow("below, left ends aligned") << QPoint(100, 100) << QPoint(98, 119);
    // 950 plus the 179-pixel calendar would pass 1024, so the right ends align: 950 + 120 - 179 -
    // 2 = 889.
    QTest::newRow("near the right edge: right ends aligned")
        << QPoint(950, 100) << QPoint(950 + 120 - 179 - 2, 119);
    // 700 + 22 + 131 passes 768, so the calendar goes above: 700 - 131 - 2 = 567.
    QTest::newRow("near the bottom: above the edit")
        << QPoint(100, 700) << QPoint(98, 700 - 131 - 2);
}

void TestCalendar::placement() {
    QFETCH(QPoint, edit);
    QFETCH(QPoint, expected);
    // placement is static and uses only the numbers passed in, so it is checked without a screen
    // or a shown window.
    QCOMPARE(TFrmDBDateEdCal::placement(edit, QSize(120, 22),
                                        QSize(TFrmDBDateEdCal::kWidth, TFrmDBDateEdCal::kHeight),
                                        QRect(0, 0, 1024, 768)),
             expected);
}

void TestCalendar::deactivation_data() {
    QTest::addColumn<bool>("autoHide");
    QTest::newRow("hides itself") << true;
    QTest::newRow("stays with a greyed strip") << false;
}

void TestCalendar::deactivation() {
    QFETCH(bool, autoHide);
    Form f;
    f.edit->setAutoHideCalendar(autoHide);
    f.edit->ShowCalendar();
    TFrmDBDateEdCal& cal = TFrmDBDateEdCal::instance();
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(&cal, &activate);
    // Activation lights the month strip; deactivation always greys it, whether or not the window
    // hides.
    QVERIFY(cal.stripActive());
    QEvent deactivate(QEvent::WindowDeactivate);
    QApplication::sendEvent(&cal, &deactivate);
    QCOMPARE(cal.isVisible(), !autoHide);
    QVERIFY(!cal.stripActive());
}

void TestCalendar::choosingWritesTheEdit() {
    Form f;
    f.edit->setText(QStringLiteral("15/03/2024"));
    f.edit->ShowCalendar();
    TFrmDBDateEdCal& cal = TFrmDBDateEdCal::instance();
    cal.selectCell(3, 1);  // 28 February
    // Return chooses the selected cell: the calendar hides and the edit's text changes at once.
    QTest::keyClick(cal.focusProxy(), Qt::Key_Return);
    QVERIFY(!cal.isVisible());
    QCOMPARE(f.edit->text(), QStringLiteral("28/02/2024"));
    // The table enters edit state on the choice, but the field takes the date only when focus
    // leaves the edit.
    QCOMPARE(f.table->state(), dataset::TableState::Edit);
    f.other->setFocus();
    QCOMPARE(f.table->field("DATA").asDate(), day(2024, 2, 28));
}

void TestCalendar::oneWindowServesEveryEdit() {
    Form a, b;
    a.edit->ShowCalendar();
    TFrmDBDateEdCal* first = &TFrmDBDateEdCal::instance();
    b.edit->ShowCalendar();
    // Both forms are open at once; the second ShowCalendar reuses the instance and moves ownership
    // to its own edit.
    QCOMPARE(&TFrmDBDateEdCal::instance(), first);
    QCOMPARE(first->owner(), b.edit);
}

void TestCalendar::openingDoesNotCheckTheTypedDate() {
    Form f;
    // Without AssumeDefault an incomplete "15" counts as an invalid date when the edit is left, so
    // an error would be counted here if opening the calendar checked the text.
    f.edit->setAssumeDefault(false);
    int errors = 0;
    f.edit->OnDateError = [&errors](TEvDBDateEdit&) { ++errors; };
    f.edit->setFocus();
    f.edit->selectAll();
    QTest::keyClicks(f.edit, QStringLiteral("15"));
    // Typing C opens the calendar, which takes the focus from the edit.
    QTest::keyClick(f.edit, Qt::Key_C);
    TFrmDBDateEdCal& cal = TFrmDBDateEdCal::instance();
    QVERIFY(cal.isVisible());
    // The short wait lets queued events run, so a late date check would still be counted.
    QTest::qWait(20);
    QCOMPARE(errors, 0);
    QCOMPARE(cal.owner(), f.edit);
}

void TestCalendar::outlivesItsEdit() {
    {
        Form f;
        // The form is destroyed at the end of this block, edit included, while the calendar it
        // opened is still shown.
        f.edit->ShowCalendar();
        QVERIFY(TFrmDBDateEdCal::instance().isVisible());
    }
    // The window stays for the run, hidden with the edit that had it open; losing activation,
    // a month step or a choice must not reach the edit that is gone.
    TFrmDBDateEdCal& cal = TFrmDBDateEdCal::instance();
    QVERIFY(!cal.isVisible());
    QCOMPARE(cal.owner(), nullptr);
    // With no owner, each of these calls must leave the calendar hidden.
    cal.upDownClick(1, {});
    QEvent deactivate(QEvent::WindowDeactivate);
    QApplication::sendEvent(&cal, &deactivate);
    cal.choose();
    QVERIFY(!cal.isVisible());
}

void TestCalendar::draggedByItsMonthStrip() {
    Form f;
    f.edit->ShowCalendar();
    TFrmDBDateEdCal& cal = TFrmDBDateEdCal::instance();
    const QPoint before = cal.pos();
    // The point (10, 8) lies on the month strip, left of the arrows and the close button.
    QWidget* strip = cal.childAt(10, 8);
    QVERIFY(strip);
    const QPoint at(10, 6);
    // The events go straight to the strip with both local and global positions, so the drag does
    // not depend on real mouse input.
    QMouseEvent press(QEvent::MouseButtonPress, at, strip->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(strip, &press);
    const QPoint to(30, 26);
    QMouseEvent move(QEvent::MouseMove, to, strip->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(strip, &move);
    // A move of (20, 20) with the left button held moves the window by the same offset.
    QCOMPARE(cal.pos(), before + QPoint(20, 20));
}

void TestCalendar::screenshot() {
    Form f;
    f.edit->setText(QStringLiteral("15/03/2024"));
    f.edit->ShowCalendar();
    TFrmDBDateEdCal& cal = TFrmDBDateEdCal::instance();
    // 179 by 131 are the same sizes the placement rows use for the calendar.
    QCOMPARE(cal.size(), QSize(179, 131));
    QEvent activate(QEvent::WindowActivate);
    // The activation event makes the saved picture show the strip in its active colours.
    QApplication::sendEvent(&cal, &activate);
    qInfo("%s", qPrintable(fixture::saveGrab(cal, QStringLiteral("controls-calendar"))));
}

QTEST_MAIN(TestCalendar)
#include "tst_calendar.moc"
