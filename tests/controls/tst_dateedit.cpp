// The date edit: completion of partly typed dates with a fixed "today", OverCentury, Century,
// invalid dates with and without AssumeDefault, the keys "C", "." and Esc, and writing back.

#include <QClipboard>
#include <QDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include "controls/datetext.h"
#include "controls/edbdate.h"
#include "controls/edbdatecal.h"
#include "fixture.h"

using controls::TEvDBDateEdit;
namespace datetext = controls::datetext;

namespace {

// DATA is the fourth field created by fixture::makeTable (CODIGO, NOME, VALOR, DATA), so index 3
// reads it without a name lookup.
constexpr int kDataField = 3;

int32_t day(int y, int m, int d) {
    return dataset::encodeDate(y, m, d);
}

// A window with the date edit bound to DATA of the first row, and a second edit to leave to.
struct Form {
    // The dialogs and the table are declared before the window, so they are destroyed after it and
    // its edit.
    fixture::Dialogs dialogs;
    std::unique_ptr<dataset::Table> table = fixture::makeTable(3);
    QDialog window;
    TEvDBDateEdit* edit = new TEvDBDateEdit(dialogs, &window);
    QLineEdit* other = new QLineEdit(&window);
    QPushButton* ok = new QPushButton(QStringLiteral("OK"), &window);

    // Each Form can have its own "today"; the clock lambda captures the value, so the date stays
    // fixed for the form's life.
    explicit Form(int32_t today = day(2024, 7, 18)) {
        auto* lay = new QVBoxLayout(&window);
        lay->addWidget(edit);
        lay->addWidget(other);
        lay->addWidget(ok);
        // The default button receives Return when the edit does not take the key, which
        // enterReachesTheDefaultButton depends on.
        ok->setDefault(true);
        // Esc would close the dialog; the tests look at the edit afterwards.
        window.setModal(false);
        edit->setClock([today] { return today; });
        edit->setDataSource(table.get());
        edit->setDataField(QStringLiteral("DATA"));
        window.show();
        window.activateWindow();
        if (!QTest::qWaitForWindowActive(&window)) qWarning("window not active");
    }
    // Focuses the edit, selects all and types: the typed text replaces the date.
    void type(const QString& text) {
        edit->setFocus();
        edit->selectAll();
        // Delete empties the selection, and the cursor goes back to 0, so the typed characters
        // fill the mask from the first day digit.
        QTest::keyClick(edit, Qt::Key_Delete);
        edit->setCursorPosition(0);
        QTest::keyClicks(edit, text);
    }
    // Moving focus to the other field triggers the edit's exit handling, which completes the date,
    // checks it and writes it.
    void leave() { other->setFocus(); }
    // Reads the current record, which is the first row because makeTable ends on first(); that
    // row's date is 2 July 2024 (1 + 1 % 28).
    const dataset::Value& stored() const { return table->field(kDataField).value(); }
};

}  // namespace

class TestDateEdit : public QObject {
    Q_OBJECT
  private slots:
    void completion_data();
    void completion();
    void derivedTexts_data();
    void derivedTexts();
    void leavingWritesTheCompletedDate_data();
    void leavingWritesTheCompletedDate();
    void invalidDateWithoutAssumeDefaultKeepsTheFocus_data();
    void invalidDateWithoutAssumeDefaultKeepsTheFocus();
    void dateTheFieldRefusesIsReported();
    void readOnlyNeverWrites_data();
    void readOnlyNeverWrites();
    void dateKeptAsTextFollowsCentury_data();
    void dateKeptAsTextFollowsCentury();
    void tableGoesBeforeTheEdit();
    void buttonFramesFollowThePalette();
    void postFromElsewhereTakesTheTypedDate();
    void clearedDateEmptiesTheField();
    void dateValueReadsTheScreen();
    void centuryOff();
    void keyCOpensTheCalendarOnlyWhenBound();
    void dotTypesTheSeparator();
    void escBringsTheFieldBack();
    void typingStartsEditing();
    void enterReachesTheDefaultButton();
    void unfocusedEmptyShowsNoPlaceholders();
    void glyphImages_data();
    void glyphImages();
    void screenshot();
};

// complete takes the current year and OverCentury: a two-digit year above OverCentury goes to the
// previous century (99 > 50 gives 1999), one not above stays in this one (50 gives 2050), and
// OverCentury 0 keeps 99 as 2099. Missing parts become zeros; fillDefaults then takes today's
// parts and limits the day and month.
void TestDateEdit::completion_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("overCentury");
    QTest::addColumn<QString>("completed");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<bool>("empty");
    QTest::addColumn<QString>("filled");  // with today's parts, today 18/07/2024
    QTest::newRow("blanks in the mask places")
        << "5/3/24" << 0 << "05/03/2024" << true << false << "05/03/2024";
    QTest::newRow("day only") << "15" << 0 << "15/00/0000" << false << false << "15/07/2024";
    QTest::newRow("no year, day limited in a leap year")
        << "31/02" << 0 << "31/02/0000" << false << false << "29/02/2024";
    QTest::newRow("month 13 becomes December")
        << "15/13/2024" << 0 << "15/13/2024" << false << false << "15/12/2024";
    QTest::newRow("29 February of a common year")
        << "29/02/2023" << 0 << "29/02/2023" << false << false << "28/02/2023";
    QTest::newRow("two-digit year above OverCentury")
        << "1/1/99" << 50 << "01/01/1999" << true << false << "01/01/1999";
    QTest::newRow("two-digit year without OverCentury")
        << "1/1/99" << 0 << "01/01/2099" << true << false << "01/01/2099";
    QTest::newRow("two-digit year not above OverCentury")
        << "1/1/50" << 50 << "01/01/2050" << true << false << "01/01/2050";
    QTest::newRow("one-digit year above OverCentury")
        << "1/1/7" << 5 << "01/01/1927" << true << false << "01/01/1927";
    QTest::newRow("three-digit year keeps this century")
        << "1/1/123" << 5 << "01/01/2123" << true << false << "01/01/2123";
    QTest::newRow("all zeros is empty")
        << "00/00/0000" << 0 << "00/00/0000" << false << true << "18/07/2024";
    QTest::newRow("nothing typed is empty")
        << "__/__/____" << 0 << "00/00/0000" << false << true << "18/07/2024";
}

void TestDateEdit::completion() {
    QFETCH(QString, typed);
    QFETCH(int, overCentury);
    QFETCH(QString, completed);
    QFETCH(bool, valid);
    QFETCH(bool, empty);
    QFETCH(QString, filled);
    // 2024 is passed as the current year, the source of the century for short years.
    const QString c = datetext::complete(typed, QLatin1Char('/'), 2024, overCentury);
    QCOMPARE(c, completed);
    QCOMPARE(datetext::isValid(c), valid);
    QCOMPARE(datetext::isEmpty(c), empty);
    // Filling "31/02/0000" with today's year gives a February of leap 2024, so day 31 is limited
    // to 29.
    QCOMPARE(datetext::formatDate(datetext::fillDefaults(c, {2024, 7, 18}), QLatin1Char('/'), true),
             filled);
}

void TestDateEdit::derivedTexts_data() {
    QTest::addColumn<bool>("century");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("sentinel");
    QTest::newRow("century") << true << "!99/99/9999;1;_"
                             << "dd/mm/yyyy"
                             << "00/00/0000";
    QTest::newRow("two-digit years") << false << "!99/99/99;1;_"
                                     << "dd/mm/yy"
                                     << "00/00/00";
}

void TestDateEdit::derivedTexts() {
    QFETCH(bool, century);
    QFETCH(QString, mask);
    QFETCH(QString, format);
    QFETCH(QString, sentinel);
    fixture::Dialogs d;
    TEvDBDateEdit e(d);
    // Century decides both the edit mask and the display format, which must keep the same year
    // width.
    e.setCentury(century);
    QCOMPARE(e.EditMask(), mask);
    QCOMPARE(e.DisplayFormat(), format);
    // The empty date formats as the all-zero text in the same width as the mask.
    QCOMPARE(datetext::formatDate(dataset::kEmptyDate, QLatin1Char('/'), century), sentinel);
}

void TestDateEdit::leavingWritesTheCompletedDate_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("today");
    QTest::addColumn<int>("expected");
    QTest::addColumn<QString>("shown");
    QTest::newRow("day only takes this month and year")
        << "15" << day(2024, 7, 18) << day(2024, 7, 15) << "15/07/2024";
    // Today's day 31 is taken, then limited to February 2023's 28 days.
    QTest::newRow("month and year take today's day, limited")
        << "__/02/2023" << day(2024, 7, 31) << day(2023, 2, 28) << "28/02/2023";
    QTest::newRow("a whole date") << "05032024" << day(2024, 7, 18) << day(2024, 3, 5)
                                  << "05/03/2024";
    // Month 13 is taken as December, as in fillDefaults, when AssumeDefault is left on.
    QTest::newRow("invalid month assumed December")
        << "15132024" << day(2024, 7, 18) << day(2024, 12, 15) << "15/12/2024";
}

void TestDateEdit::leavingWritesTheCompletedDate() {
    QFETCH(QString, typed);
    QFETCH(int, today);
    QFETCH(int, expected);
    QFETCH(QString, shown);
    Form f(today);
    QSignalSpy exited(f.edit, &TEvDBDateEdit::exited);
    f.type(typed);
    f.leave();
    QCOMPARE(f.stored().asDate(), expected);
    QCOMPARE(f.edit->text(), shown);
    // Leaving writes the field without posting, so the table stays in edit state and exited fires
    // once.
    QCOMPARE(exited.count(), 1);
    QCOMPARE(f.table->state(), dataset::TableState::Edit);
}

void TestDateEdit::invalidDateWithoutAssumeDefaultKeepsTheFocus_data() {
    QTest::addColumn<bool>("hostHandler");
    QTest::newRow("the host's OnDateError") << true;
    QTest::newRow("a message when the host has none") << false;
}

void TestDateEdit::invalidDateWithoutAssumeDefaultKeepsTheFocus() {
    QFETCH(bool, hostHandler);
    // Without AssumeDefault, leaving with "15" reports an error through OnDateError when the host
    // sets one, and through the dialogs otherwise; each later refusal counts one more.
    Form f;
    const int32_t before = f.stored().asDate();
    f.edit->setAssumeDefault(false);
    int handled = 0;
    if (hostHandler) f.edit->OnDateError = [&handled](TEvDBDateEdit&) { ++handled; };
    // Reads whichever counter this row's error path fills.
    const auto errors = [&] { return hostHandler ? handled : int(f.dialogs.log.size()); };
    QSignalSpy exited(f.edit, &TEvDBDateEdit::exited);
    f.type(QStringLiteral("15"));
    f.leave();
    QCOMPARE(errors(), 1);
    if (!hostHandler)
        QCOMPARE(f.dialogs.log[0], QStringLiteral("error: '15/__/____' não é uma data válida."));
    if (hostHandler) QCOMPARE(f.dialogs.log, QStringList());
    QCOMPARE(exited.count(), 0);
    QVERIFY(f.edit->hasFocus());
    // The whole text is selected so the user can type over the rejected date.
    QCOMPARE(f.edit->selectedText(), f.edit->displayText());
    QCOMPARE(f.stored().asDate(), before);
    // Writing on request (before a post) refuses the same text.
    QVERIFY(!f.edit->UpdateRecord());
    QCOMPARE(errors(), 2);
    // A post started elsewhere while the text is still typed is refused the same way.
    QVERIFY_THROWS_EXCEPTION(dataset::Abort, f.table->post());
    QCOMPARE(errors(), 3);
    QCOMPARE(f.table->state(), dataset::TableState::Edit);
}

// The field's own rule refuses the date: the user reads why, and the edit keeps the focus.
void TestDateEdit::dateTheFieldRefusesIsReported() {
    Form f;
    // The field's onChange runs when the edit writes the date; its exception is shown as an error
    // and stops the exit.
    f.table->field("DATA").onChange = [](dataset::Field& fld) {
        if (fld.asDate() < dataset::encodeDate(2024, 1, 1))
            throw dataset::DatasetError("A data não pode ser anterior a 2024.");
    };
    QSignalSpy exited(f.edit, &TEvDBDateEdit::exited);
    f.type(QStringLiteral("05032023"));
    f.leave();
    QCOMPARE(f.dialogs.log,
             QStringList{QStringLiteral("error: A data não pode ser anterior a 2024.")});
    QVERIFY(f.edit->hasFocus());
    QCOMPARE(exited.count(), 0);
    // The text stays as typed and completed, so the user can correct it.
    QCOMPARE(f.edit->text(), QStringLiteral("05/03/2023"));
}

void TestDateEdit::readOnlyNeverWrites_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("typing") << "type";
    QTest::newRow("paste from the menu") << "paste";
    QTest::newRow("cut from the menu") << "cut";
    QTest::newRow("Ctrl+V") << "ctrl+v";
    QTest::newRow("the calendar") << "calendar";
    QTest::newRow("text set by the host") << "setText";
}

// Another control puts the table into edit state; the read-only date edit stays read-only.
void TestDateEdit::readOnlyNeverWrites() {
    QFETCH(QString, how);
    Form f;
    const int32_t before = f.stored().asDate();
    const QString shown = f.edit->text();
    f.edit->setReadOnly(true);
    // Another control puts the table into edit state and changes NOME, so a write to DATA by the
    // edit would be carried by the post below.
    f.table->edit();
    f.table->field("NOME").setString("outro controle");
    // The clipboard holds a valid date, so paste and Ctrl+V would change the text if read-only let
    // them.
    QApplication::clipboard()->setText(QStringLiteral("01012020"));
    f.edit->setFocus();
    f.edit->selectAll();
    if (how == QStringLiteral("type")) {
        QTest::keyClicks(f.edit, QStringLiteral("01012020"));
    } else if (how == QStringLiteral("paste")) {
        f.edit->paste();
    } else if (how == QStringLiteral("cut")) {
        f.edit->cut();
    } else if (how == QStringLiteral("ctrl+v")) {
        QTest::keyClick(f.edit, Qt::Key_V, Qt::ControlModifier);
    } else if (how == QStringLiteral("calendar")) {
        f.edit->ShowCalendar();
        // ShowCalendar does not open for a read-only edit.
        QVERIFY(!controls::TFrmDBDateEdCal::instance().isVisible());
        controls::TFrmDBDateEdCal::open(*f.edit);  // even when the window is opened anyway
        controls::TFrmDBDateEdCal::instance().choose();
    } else {
        f.edit->setText(QStringLiteral("01/01/2020"));
    }
    f.leave();
    f.table->post();
    // Every way of entering the date leaves DATA and the shown text as they were, logs nothing,
    // and the post keeps the other control's change.
    QCOMPARE(f.stored().asDate(), before);
    QCOMPARE(f.edit->text(), shown);
    QCOMPARE(f.table->field("NOME").asString(), std::string("outro controle"));
    QCOMPARE(f.dialogs.log, QStringList());
}

void TestDateEdit::dateKeptAsTextFollowsCentury_data() {
    QTest::addColumn<bool>("century");
    QTest::addColumn<QString>("stored");  // text in the field at the start
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("written");
    QTest::newRow("four-digit years") << true << "05/03/24"
                                      << "05/03/2024"
                                      << "01022025"
                                      << "01/02/2025";
    QTest::newRow("two-digit years") << false << "05/03/2024"
                                     << "05/03/24"
                                     << "010225"
                                     << "01/02/25";
}

// The date is held in a text field: the edit reads the stored text in either year width and shows
// it in the width Century sets, and writes back in that width too.
void TestDateEdit::dateKeptAsTextFollowsCentury() {
    QFETCH(bool, century);
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    QFETCH(QString, typed);
    QFETCH(QString, written);
    fixture::Dialogs d;
    dataset::Table t("TEXTO");
    // A separate table with text fields instead of fixture::makeTable, so DATA holds a string
    // instead of a date.
    t.createDataSet({dataset::FieldDef::string("DATA", 10), dataset::FieldDef::string("NOME", 10)});
    t.append();
    t.field("DATA").setString(stored.toStdString());
    t.post();
    QDialog window;
    auto* edit = new TEvDBDateEdit(d, &window);
    auto* other = new QLineEdit(&window);
    auto* lay = new QVBoxLayout(&window);
    lay->addWidget(edit);
    lay->addWidget(other);
    edit->setClock([] { return day(2024, 7, 18); });
    edit->setCentury(century);
    edit->setDataSource(&t);
    edit->setDataField(QStringLiteral("DATA"));
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QCOMPARE(edit->text(), shown);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    edit->setCursorPosition(0);
    QTest::keyClicks(edit, typed);
    other->setFocus();
    QCOMPARE(QString::fromStdString(t.field("DATA").asString()), written);
    QCOMPARE(d.log, QStringList());
}

// A window torn down tables first: the edit lets go of its table and stays usable until it goes.
void TestDateEdit::tableGoesBeforeTheEdit() {
    Form f;
    f.edit->setShowButton(true);
    f.type(QStringLiteral("0503"));
    // The table is destroyed while the edit still holds typed text and stays bound to it.
    f.table.reset();
    // The edit lets go of the field and disables its button once the table is gone.
    QVERIFY(!f.edit->Field());
    QVERIFY(!f.edit->EnabledBtn());
    f.leave();
    f.edit->grab();
    f.edit->setFocus();
    // Leaving, painting, typing and the C key must all work without the table; nothing is logged,
    // the calendar stays hidden and the date reads as empty.
    QTest::keyClicks(f.edit, QStringLiteral("c1"));
    f.edit->ShowCalendar();
    QVERIFY(!controls::TFrmDBDateEdCal::instance().isVisible());
    QVERIFY(f.edit->DateEmpty());
    QCOMPARE(f.dialogs.log, QStringList());
}

// The button's frames take the face, frame, highlight and shadow colours of the palette.
void TestDateEdit::buttonFramesFollowThePalette() {
    Form f;
    f.edit->setShowButton(true);
    f.edit->resize(140, 26);
    QPalette pal = f.edit->palette();
    const QColor face(0x10, 0x20, 0x30), frame(0x40, 0x00, 0x40), light(0xFF, 0, 0),
        dark(0, 0xFF, 0);
    pal.setColor(QPalette::Button, face);
    pal.setColor(QPalette::WindowText, frame);
    pal.setColor(QPalette::Light, light);
    pal.setColor(QPalette::Dark, dark);
    f.edit->setPalette(pal);
    f.leave();
    const QImage img = f.edit->button()->grab().toImage();
    const int w = img.width(), h = img.height();
    QVERIFY(w > 4 && h > 4);
    // Row 0 and the last row are the outer frame, row 1 and column w - 2 the inner frame; (2, 2)
    // lies inside both frames.
    QCOMPARE(img.pixelColor(w / 2, 0), face);       // outer frame, top
    QCOMPARE(img.pixelColor(w / 2, h - 1), frame);  // outer frame, bottom
    QCOMPARE(img.pixelColor(w / 2, 1), light);      // inner frame, top
    QCOMPARE(img.pixelColor(w - 2, h / 2), dark);   // inner frame, right
    QCOMPARE(img.pixelColor(2, 2), face);           // the face inside
}

void TestDateEdit::postFromElsewhereTakesTheTypedDate() {
    Form f(day(2024, 7, 18));
    f.type(QStringLiteral("05032024"));
    QVERIFY(f.edit->hasFocus());
    // The post takes the text still typed in the focused edit, writes 5 March 2024 and returns the
    // table to browse state.
    f.table->post();
    QCOMPARE(f.table->state(), dataset::TableState::Browse);
    QCOMPARE(f.stored().asDate(), day(2024, 3, 5));
}

void TestDateEdit::clearedDateEmptiesTheField() {
    Form f;
    f.type(QString());
    QVERIFY(f.edit->DateEmpty());
    // With no date on screen, DateValue gives the empty-date value as a double, and leaving stores
    // null.
    QCOMPARE(f.edit->DateValue(), double(dataset::kEmptyDate));
    f.leave();
    QVERIFY(f.stored().isNull());
}

void TestDateEdit::dateValueReadsTheScreen() {
    Form f;
    const int32_t before = f.stored().asDate();
    f.type(QStringLiteral("050324"));
    // DateValue completes and parses the screen text on each call: "050324" gives 5 March 2024
    // before anything is written.
    QCOMPARE(f.edit->DateValue(), double(day(2024, 3, 5)));
    QVERIFY(!f.edit->DateEmpty());
    QCOMPARE(f.stored().asDate(), before);  // not written until the edit is left
}

void TestDateEdit::centuryOff() {
    Form f;
    // Without Century the mask takes a two-digit year, yet the field still stores 2024.
    f.edit->setCentury(false);
    f.type(QStringLiteral("050324"));
    f.leave();
    QCOMPARE(f.stored().asDate(), day(2024, 3, 5));
    QCOMPARE(f.edit->text(), QStringLiteral("05/03/24"));
}

void TestDateEdit::keyCOpensTheCalendarOnlyWhenBound() {
    Form f;
    int clicks = 0;
    f.edit->OnBtnClick = [&clicks](TEvDBDateEdit&) { ++clicks; };
    // The button is hidden, yet C and Shift+C both reach OnBtnClick while the edit is bound to a
    // field.
    QVERIFY(!f.edit->ShowButton());
    f.edit->setFocus();
    QTest::keyClick(f.edit, Qt::Key_C);
    QTest::keyClick(f.edit, Qt::Key_C, Qt::ShiftModifier);
    QCOMPARE(clicks, 2);
    // With no data field the button is disabled, and C no longer calls the handler.
    f.edit->setDataField(QString());
    QTest::keyClick(f.edit, Qt::Key_C);
    QCOMPARE(clicks, 2);
    QVERIFY(!f.edit->EnabledBtn());
}

void TestDateEdit::dotTypesTheSeparator() {
    Form f;
    // A typed dot is taken as the separator, so "5.3.24" reads as 5 March 2024.
    f.type(QStringLiteral("5.3.24"));
    QCOMPARE(f.edit->DateValue(), double(day(2024, 3, 5)));
}

void TestDateEdit::escBringsTheFieldBack() {
    Form f;
    const QString before = f.edit->text();
    f.type(QStringLiteral("01012020"));
    QVERIFY(f.edit->text() != before);
    QSignalSpy rejected(&f.window, &QDialog::rejected);
    QTest::keyClick(f.edit, Qt::Key_Escape);
    QCOMPARE(f.edit->text(), before);
    // Esc restores the text from the field, and the field keeps the first row's 2 July 2024.
    QCOMPARE(f.stored().asDate(), day(2024, 7, 2));
    // The window's cancel handling still gets the key.
    QCOMPARE(rejected.count(), 1);
}

void TestDateEdit::typingStartsEditing() {
    Form f;
    QCOMPARE(f.table->state(), dataset::TableState::Browse);
    // Bound to a table in browse state, the edit stays read-only until a key asks the table to
    // enter edit state.
    QVERIFY(f.edit->isReadOnly());
    f.edit->setFocus();
    QTest::keyClick(f.edit, Qt::Key_1);
    QCOMPARE(f.table->state(), dataset::TableState::Edit);
    QVERIFY(!f.edit->isReadOnly());
    f.table->cancel();
    // Cancelling the table's edit makes the edit read-only again.
    QVERIFY(f.edit->isReadOnly());

    // A guard refusing the edit: the key is not typed.
    f.table->beforeEdit = [](dataset::Table&) { dataset::silentAbort(); };
    const QString before = f.edit->text();
    QTest::keyClick(f.edit, Qt::Key_2);
    QCOMPARE(f.edit->text(), before);
    QCOMPARE(f.table->state(), dataset::TableState::Browse);
}

void TestDateEdit::enterReachesTheDefaultButton() {
    Form f;
    QSignalSpy clicked(f.ok, &QPushButton::clicked);
    f.edit->setFocus();
    QTest::keyClick(f.edit, Qt::Key_Return);
    // Return is not consumed by the edit, so the dialog's default button is clicked.
    QCOMPARE(clicked.count(), 1);
}

void TestDateEdit::unfocusedEmptyShowsNoPlaceholders() {
    Form f;
    f.type(QString());
    auto darkPixels = [&f] {
        const QImage img = f.edit->grab().toImage();
        int n = 0;
        // A three-pixel margin skips the edit's frame; pixels with grey below 100 count as drawn
        // text.
        for (int y = 3; y < img.height() - 3; ++y)
            for (int x = 3; x < img.width() - 3; ++x)
                if (qGray(img.pixel(x, y)) < 100) ++n;
        return n;
    };
    QVERIFY(darkPixels() > 0);  // focused: the mask's blanks and separators
    f.leave();
    QCOMPARE(darkPixels(), 0);
}

void TestDateEdit::glyphImages_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("images");
    // A picture whose width is a multiple of its height, from one to four times, is split into
    // that many images; any other width gives one image.
    QTest::newRow("picture and its greyed copy") << QSize(26, 13) << 2;
    QTest::newRow("one square picture") << QSize(13, 13) << 1;
    QTest::newRow("four side by side") << QSize(52, 13) << 4;
    QTest::newRow("five is too many") << QSize(65, 13) << 1;
    QTest::newRow("not a multiple of the height") << QSize(30, 13) << 1;
}

void TestDateEdit::glyphImages() {
    QFETCH(QSize, size);
    QFETCH(int, images);
    fixture::Dialogs d;
    TEvDBDateEdit e(d);
    QImage glyph(size, QImage::Format_ARGB32);
    glyph.fill(Qt::red);
    e.setGlyph(glyph);
    QCOMPARE(e.button()->numGlyphs(), images);
    // An empty image restores the built-in 26 by 13 calendar picture, which holds two images.
    e.setGlyph(QImage());  // back to the calendar picture
    QCOMPARE(e.Glyph().size(), QSize(26, 13));
    QCOMPARE(e.button()->numGlyphs(), 2);
}

void TestDateEdit::screenshot() {
    Form f;
    f.edit->setShowButton(true);
    // The button is shown and the width set before leaving, so the saved picture shows the
    // unfocused edit with its button.
    f.edit->resize(120, f.edit->height());
    f.leave();
    qInfo("%s", qPrintable(fixture::saveGrab(f.window, QStringLiteral("controls-dateedit"))));
}

QTEST_MAIN(TestDateEdit)
#include "tst_dateedit.moc"
