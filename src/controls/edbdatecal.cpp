/*
 * Implements one shared drop-down month calendar for date edits. open() places it beside the edit,
 * seeds the active date from the edit's value (or today when the value is empty) and calls fill().
 * fill() lays out 42 consecutive day counts, starting at the week that holds the first of the
 * month. The day-grid child paints those cells and forwards clicks, double clicks and keys to the
 * window, which moves the selection through selectCell() and gridClick(); a step into another
 * month refills the grid. The strip's arrows change the month or year through upDownClick(),
 * choose() writes the active date into the owner edit, and m_owner, cleared by editGone(), ties
 * the window to one edit at a time.
 */
#include "controls/edbdatecal.h"

#include <QApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QToolButton>

#include "controls/datetext.h"
#include "controls/edbdate.h"
#include "controls/syscolors.h"
#include "dataset/datetime.h"

namespace controls {

namespace {

const QColor kBack(0x00, 0x00, 0x40);
const QColor kStripActive(0x2B, 0x44, 0x53);
const QColor kGreyText(0x80, 0x80, 0x80);

// The close button's picture: a black cross of 9 x 9 pixels.
QIcon closeCross() {
    // Drawn in an ARGB image filled transparent, so only the cross pixels show over the button
    // face.
    QImage img(9, 9, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    // Each row i sets both diagonals plus one neighbouring pixel on each, making the strokes two
    // pixels thick; the i < 8 guard keeps i + 1 and 7 - i inside the nine columns.
    for (int i = 0; i < 9; ++i) {
        img.setPixelColor(i, i, Qt::black);
        img.setPixelColor(8 - i, i, Qt::black);
        if (i < 8) {
            img.setPixelColor(i + 1, i, Qt::black);
            img.setPixelColor(7 - i, i, Qt::black);
        }
    }
    return QIcon(QPixmap::fromImage(img));
}

}  // namespace

// The month strip: caption on the left, the month arrows and the close button on the right.
class CalendarMonthStrip : public QWidget {
  public:
    explicit CalendarMonthStrip(QWidget* parent) : QWidget(parent) {}
    // Set directly by the calendar window, which calls update() after changing them; the strip
    // reads no other state.
    QString caption;
    QColor background;
    QColor text;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), background);
        p.setPen(text);
        // Three pixels of left padding; the arrows and close button are child widgets laid over
        // the strip's right end.
        p.drawText(rect().adjusted(3, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, caption);
    }
};

// The day grid: seven columns of 25 x 15 cells, the day names in a fixed top row.
class CalendarDayGrid : public QWidget {
  public:
    explicit CalendarDayGrid(TFrmDBDateEdCal* cal) : QWidget(cal), m_cal(cal) {
        // StrongFocus lets the grid receive key presses, which it hands to gridKey.
        setFocusPolicy(Qt::StrongFocus);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const QPalette& pal = palette();
        p.fillRect(rect(), pal.color(QPalette::Base));
        // Row 0 holds the day names and rows 1..6 the six weeks; a cell's pixel rectangle comes
        // from the fixed cell size.
        for (int row = 0; row < 7; ++row) {
            for (int col = 0; col < 7; ++col) {
                const QRect cell(col * TFrmDBDateEdCal::kCellWidth,
                                 row * TFrmDBDateEdCal::kCellHeight, TFrmDBDateEdCal::kCellWidth,
                                 TFrmDBDateEdCal::kCellHeight);
                QColor back, fore;
                if (row == 0) {
                    back = syscolor::buttonFace(pal);
                    fore = syscolor::activeCaption(pal);
                } else if (QPoint(col, row) == m_cal->selectedCell()) {
                    back = syscolor::activeCaption(pal);
                    fore = syscolor::captionText(pal);
                } else {
                    back = pal.color(QPalette::Base);
                    fore = pal.color(QPalette::Text);
                }
                // Days outside the active month get grey text whatever their background, the
                // selected cell included.
                if (row > 0 && m_cal->cellGrey(col, row)) fore = kGreyText;
                p.fillRect(cell, back);
                p.setPen(fore);
                p.drawText(cell, Qt::AlignCenter, m_cal->cellText(col, row));
            }
        }
        // The only line: under the day names.
        p.setPen(pal.color(QPalette::Mid));
        // Drawn after the cells so their fills do not cover it.
        p.drawLine(0, TFrmDBDateEdCal::kCellHeight - 1, width(), TFrmDBDateEdCal::kCellHeight - 1);
    }
    void mousePressEvent(QMouseEvent* e) override {
        // Pixel to cell by integer division, e.g. x 60, y 20 gives column 2, row 1.
        const int col = static_cast<int>(e->position().x()) / TFrmDBDateEdCal::kCellWidth;
        const int row = static_cast<int>(e->position().y()) / TFrmDBDateEdCal::kCellHeight;
        // Presses on the day-name row, or below or right of the seven-by-six days, select nothing.
        if (e->button() == Qt::LeftButton && row >= 1 && row <= 6 && col >= 0 && col <= 6)
            m_cal->selectCell(col, row);
        QWidget::mousePressEvent(e);
    }
    // The press that began the double click has already selected the cell, so choose() takes that
    // day.
    void mouseDoubleClickEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton) m_cal->choose();
    }
    // Every key goes to gridKey; keys it does not handle are dropped, not passed to the base
    // class.
    void keyPressEvent(QKeyEvent* e) override { m_cal->gridKey(e->key(), e->modifiers()); }
    // Tab moves between the cells, not to another control.
    bool focusNextPrevChild(bool) override { return false; }

  private:
    TFrmDBDateEdCal* m_cal;
};

// A parentless, frameless tool window that stays on top: the popup itself.
TFrmDBDateEdCal::TFrmDBDateEdCal()
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    // Set false, show() may activate the window, and activation is what gives the strip its active
    // colours in event().
    setAttribute(Qt::WA_ShowWithoutActivating, false);
    // placement() tests the desktop edges with this same kWidth x kHeight.
    setFixedSize(kWidth, kHeight);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, kBack);
    setPalette(pal);
    setAutoFillBackground(true);
    setFont(QFont(QStringLiteral("DejaVu Sans"), 8));

    // Inside the back panel's raised edge and its one-pixel border: the strip and the grid.
    m_strip = new CalendarMonthStrip(this);
    // The strip sits inside a 2-pixel rim and is 16 pixels tall; the grid starts right below it at
    // y 18.
    m_strip->setGeometry(2, 2, kWidth - 4, 16);
    m_strip->background = syscolor::activeCaption(palette());
    m_strip->text = syscolor::captionText(palette());
    auto* upDown = new QWidget(m_strip);
    upDown->setObjectName(QStringLiteral("UpDownMonth"));
    // kUpDownMonth and kBtnClose are in strip coordinates because the strip is their parent; the
    // arrows below are placed in upDown's own coordinates.
    upDown->setGeometry(kUpDownMonth);
    auto* left = new QToolButton(upDown);
    left->setArrowType(Qt::LeftArrow);
    // Each arrow takes half of the 30-pixel box, 15 pixels apiece.
    left->setGeometry(0, 0, kUpDownMonth.width() / 2, kUpDownMonth.height());
    auto* right = new QToolButton(upDown);
    right->setArrowType(Qt::RightArrow);
    right->setGeometry(kUpDownMonth.width() / 2, 0, kUpDownMonth.width() / 2,
                       kUpDownMonth.height());
    auto* close = new QToolButton(m_strip);
    close->setObjectName(QStringLiteral("BtnClose"));
    close->setIcon(closeCross());
    close->setIconSize(QSize(9, 9));
    close->setGeometry(kBtnClose);
    for (QToolButton* b : {left, right, close}) {
        b->setAutoRaise(false);
        // NoFocus keeps keyboard focus on the grid when these buttons are clicked.
        b->setFocusPolicy(Qt::NoFocus);
    }
    // Held down, the month arrows step on and on.
    for (QToolButton* b : {left, right})
        b->setAutoRepeat(true);
    // Modifiers are read when the click fires, so Shift or Ctrl held while clicking picks a one-
    // or ten-year step.
    connect(left, &QToolButton::clicked, this,
            [this] { upDownClick(-1, QApplication::keyboardModifiers()); });
    connect(right, &QToolButton::clicked, this,
            [this] { upDownClick(+1, QApplication::keyboardModifiers()); });
    // Closing only hides the window; m_owner stays until the next open or editGone.
    connect(close, &QToolButton::clicked, this, &QWidget::hide);

    m_grid = new CalendarDayGrid(this);
    // 175 x 111 pixels, covering the 7 x 7 cells of 25 x 15 (175 x 105).
    m_grid->setGeometry(2, 18, kWidth - 4, kHeight - 20);
    // Filters on both children let eventFilter drag the window from either.
    m_strip->installEventFilter(this);
    m_grid->installEventFilter(this);
    // Focus given to the window goes to the grid.
    setFocusProxy(m_grid);
}

namespace {
// QPointer becomes null once the window is deleted, so instance() builds a new one and editGone
// finds none.
QPointer<TFrmDBDateEdCal> theWindow;
}

TFrmDBDateEdCal& TFrmDBDateEdCal::instance() {
    if (!theWindow) {
        theWindow = new TFrmDBDateEdCal();
        // Kept for the run; goes with the application.
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, theWindow, &QObject::deleteLater);
    }
    return *theWindow;
}

void TFrmDBDateEdCal::editGone(TEvDBDateEdit& edit) {
    // Only the current owner dismisses it; an edit that never opened it, or was replaced by a
    // later open, leaves it alone.
    if (!theWindow || theWindow->m_owner != &edit) return;
    theWindow->m_owner = nullptr;
    theWindow->hide();
}

QPoint TFrmDBDateEdCal::placement(QPoint p, QSize edit, QSize window, QRect desktop) {
    const int right = desktop.x() + desktop.width();
    const int bottom = desktop.y() + desktop.height();
    // Past the desktop's right edge, the window's right end lines up with the edit's; otherwise
    // its left is 2 pixels left of the edit. E.g. desktop width 1024, edit at x 900 and width 100:
    // 900 + 179 > 1024, so left = 900 + 100 - 179 - 2 = 819.
    const int left = right < p.x() + kWidth ? p.x() + edit.width() - window.width() - 2 : p.x() - 2;
    // Below the edit with a 3-pixel overlap, unless that passes the bottom; then above it. Edit at
    // y 700 on a 768-high desktop: 700 + 131 > 768, so top = 700 - 131 - 2 = 567.
    const int top =
        bottom < p.y() + kHeight ? p.y() - window.height() - 2 : p.y() + edit.height() - 3;
    return {left, top};
}

void TFrmDBDateEdCal::open(TEvDBDateEdit& edit) {
    dataset::Table* t = edit.DataSource();
    // With no active data source the calendar is not shown, nor even created.
    if (!t || !t->active()) return;
    TFrmDBDateEdCal& cal = instance();
    const QPoint p = edit.mapToGlobal(QPoint(0, 0));
    QScreen* screen = edit.screen() ? edit.screen() : QGuiApplication::primaryScreen();
    // virtualGeometry spans the whole virtual desktop; a fixed 1024 x 768 rectangle serves when
    // there is no screen at all.
    const QRect desktop = screen ? screen->virtualGeometry() : QRect(0, 0, 1024, 768);
    cal.move(placement(p, edit.size(), cal.size(), desktop));
    cal.m_owner = &edit;
    const double value = edit.DateValue();
    // An empty value starts at the edit's today(); otherwise the cast keeps the whole-day part,
    // truncating toward zero.
    cal.m_activeDate = value == dataset::kEmptyDate ? edit.today() : static_cast<int32_t>(value);
    // m_activeDate must be set before fill(), which builds the grid from it.
    cal.fill();
    cal.show();
    cal.raise();
    // Activation brings the active strip colours; focus on the grid routes keys to gridKey.
    cal.activateWindow();
    cal.m_grid->setFocus();
}

void TFrmDBDateEdCal::fill() {
    const dataset::CivilDate a = dataset::decodeDate(m_activeDate);
    const int32_t firstOfMonth = dataset::encodeDate(a.year, a.month, 1);
    // Steps back from the first of the month to the first column, which has dayOfWeek 1. E.g. a
    // first with dayOfWeek 4 starts the grid 3 days earlier.
    const int32_t first = firstOfMonth - (dataset::dayOfWeek(firstOfMonth) - 1);
    // Six weeks hold any month whatever weekday it starts on.
    for (int i = 0; i < 42; ++i)
        m_days[static_cast<size_t>(i)] = first + i;
    // Month name, a slash and the year zero-padded to four digits, e.g. year 987 shows as 0987.
    QString caption = datetext::longMonthName(a.month) + QLatin1Char('/') +
                      QStringLiteral("%1").arg(a.year, 4, 10, QLatin1Char('0'));
    // Only a lowercase ASCII first letter is raised; any other initial stays as the name gives it.
    if (!caption.isEmpty() && caption[0] >= QLatin1Char('a') && caption[0] <= QLatin1Char('z'))
        caption[0] = caption[0].toUpper();
    m_caption = caption;
    m_strip->caption = caption;
    // m_changingCel makes gridClick return at once while this block resets the selection.
    m_changingCel = true;
    // Selection from the active date's offset into the grid: offset 10 gives column 3, row 2.
    const int offset = m_activeDate - first;
    m_selected = QPoint(offset % 7, offset / 7 + 1);
    m_changingCel = false;
    m_strip->update();
    m_grid->update();
}

void TFrmDBDateEdCal::setActiveDate(int32_t dayCount) {
    m_activeDate = dayCount;
    fill();
}

QString TFrmDBDateEdCal::cellText(int column, int row) const {
    // Cells off the grid give an empty string instead of reading outside m_days.
    if (column < 0 || column > 6 || row < 0 || row > 6) return {};
    // The day names take 1-based weekday numbers, column 0 being 1.
    if (row == 0) return datetext::shortDayName(column + 1);
    return QString::number(dataset::decodeDate(cellDate(column, row)).day);
}

int32_t TFrmDBDateEdCal::cellDate(int column, int row) const {
    // kEmptyDate for the name row and anything off the grid.
    if (column < 0 || column > 6 || row < 1 || row > 6) return dataset::kEmptyDate;
    // Row-major: row 1, column 0 is m_days[0]; row 6, column 6 is m_days[41].
    return m_days[static_cast<size_t>((row - 1) * 7 + column)];
}

bool TFrmDBDateEdCal::cellGrey(int column, int row) const {
    // The name row is never grey.
    if (row < 1) return false;
    // Compares month numbers only; 42 consecutive days cannot reach the same month of another
    // year.
    return dataset::decodeDate(cellDate(column, row)).month !=
           dataset::decodeDate(m_activeDate).month;
}

void TFrmDBDateEdCal::selectCell(int column, int row) {
    // Clamped so no caller can select the name row or leave the grid.
    column = std::clamp(column, 0, 6);
    row = std::clamp(row, 1, 6);
    m_selected = QPoint(column, row);
    // gridClick moves the active date to the cell and refills on a month change; update() repaints
    // the selection either way.
    gridClick();
    m_grid->update();
}

void TFrmDBDateEdCal::gridClick() {
    if (m_changingCel) return;
    const int previousMonth = dataset::decodeDate(m_activeDate).month;
    // A grey day of a neighbouring month becomes the active date, and the grid then turns to that
    // month.
    m_activeDate = cellDate(m_selected.x(), m_selected.y());
    // Within the same month, the cells and caption stay as they are and only the selection moves.
    if (dataset::decodeDate(m_activeDate).month != previousMonth) fill();
}

void TFrmDBDateEdCal::gridKey(int key, Qt::KeyboardModifiers modifiers) {
    // Copied first, because a refill inside selectCell can move m_selected.
    const QPoint s = m_selected;
    const bool ctrl = modifiers & Qt::ControlModifier;
    switch (key) {
        // As in a grid: Home and End go to the ends of the row (with Ctrl, of the grid), the page
        // keys to the first and last week, Tab on to the next cell and round.
        case Qt::Key_Home:
            selectCell(0, ctrl ? 1 : s.y());
            break;
        case Qt::Key_End:
            selectCell(6, ctrl ? 6 : s.y());
            break;
        case Qt::Key_PageUp:
            selectCell(s.x(), 1);
            break;
        case Qt::Key_PageDown:
            selectCell(s.x(), 6);
            break;
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            // Backtab, or Tab with Shift, steps back: from column 0 to the end of the previous
            // row, and from row 1 round to row 6.
            if (key == Qt::Key_Backtab || (modifiers & Qt::ShiftModifier)) {
                if (s.x() > 0)
                    selectCell(s.x() - 1, s.y());
                else
                    selectCell(6, s.y() > 1 ? s.y() - 1 : 6);
            } else if (s.x() < 6) {
                selectCell(s.x() + 1, s.y());
            } else {
                // Forward from column 6 goes to the start of the next row, and from row 6 round to
                // row 1.
                selectCell(0, s.y() < 6 ? s.y() + 1 : 1);
            }
            break;
        case Qt::Key_Left:
            // Arrows stop at the grid's edges rather than wrapping, but can still reach another
            // month through its grey days.
            if (s.x() > 0) selectCell(s.x() - 1, s.y());
            break;
        case Qt::Key_Right:
            if (s.x() < 6) selectCell(s.x() + 1, s.y());
            break;
        case Qt::Key_Up:
            if (s.y() > 1) selectCell(s.x(), s.y() - 1);
            break;
        case Qt::Key_Down:
            if (s.y() < 6) selectCell(s.x(), s.y() + 1);
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            choose();
            break;
        case Qt::Key_Escape:
            // Escape hides without writing anything and keeps the owner.
            hide();
            break;
        default:
            break;
    }
}

void TFrmDBDateEdCal::upDownClick(int direction, Qt::KeyboardModifiers modifiers) {
    if (!m_owner) return;  // shown only for an edit
    const dataset::CivilDate a = dataset::decodeDate(m_activeDate);
    int year = a.year, month = a.month;
    // Shift wins over Ctrl when both are held.
    if (modifiers & Qt::ShiftModifier) {
        year += direction;
    } else if (modifiers & Qt::ControlModifier) {
        year += 10 * direction;
    } else {
        // The month carries into the year, e.g. December + 1 gives January of the next year.
        month += direction;
        if (month == 13) {
            month = 1;
            ++year;
        } else if (month == 0) {
            month = 12;
            --year;
        }
    }
    // Dates before year 1 or after 9999 do not exist: the active date stays, and the user is
    // told why nothing moved.
    if (year < 1 || year > 9999) {
        // The message goes through the owner's dialogs, which is why this method returns at once
        // without an owner.
        m_owner->dialogs().error("Data inválida: o ano deve ficar entre 1 e 9999.");
        return;
    }
    // Clamped to the new month's length: 31 January + 1 month gives 28 or 29 February.
    const int day = std::min(a.day, datetext::monthLength(year, month));
    setActiveDate(dataset::encodeDate(year, month, day));
}

void TFrmDBDateEdCal::choose() {
    // The owner is taken before hiding and is not cleared here.
    TEvDBDateEdit* edit = m_owner;
    hide();
    // A read-only edit, or a table that refuses to edit, takes no date.
    if (!edit || !edit->startEdit()) return;
    edit->setFocus();
    // Formatted with the edit's own separator and century setting.
    edit->setText(datetext::formatDate(m_activeDate, edit->separator(), edit->Century()));
    // Everything is selected, so typing replaces the written date.
    edit->selectAll();
}

bool TFrmDBDateEdCal::event(QEvent* e) {
    // Active, the strip takes fixed colours; inactive, the palette's inactive-caption colours.
    if (e->type() == QEvent::WindowActivate) {
        m_stripActive = true;
        m_strip->background = kStripActive;
        m_strip->text = Qt::white;
        m_strip->update();
    } else if (e->type() == QEvent::WindowDeactivate) {
        m_stripActive = false;
        m_strip->background = syscolor::inactiveCaption(palette());
        m_strip->text = syscolor::inactiveCaptionText(palette());
        m_strip->update();
        // With the owner's AutoHideCalendar on, clicking elsewhere hides the calendar.
        if (m_owner && m_owner->AutoHideCalendar()) hide();
    }
    // Every event, these two included, still goes to the base handler.
    return QWidget::event(e);
}

void TFrmDBDateEdCal::paintEvent(QPaintEvent*) {
    // The back panel's raised edge, one pixel wide.
    QPainter p(this);
    // Only the rim is drawn here; the strip and grid cover the inside from 2 pixels in.
    syscolor::drawEdge(p, rect(), syscolor::buttonHighlight(palette()),
                       syscolor::buttonShadow(palette()));
}

bool TFrmDBDateEdCal::eventFilter(QObject* watched, QEvent* e) {
    // The window is dragged by its month strip or its day grid.
    if (watched == m_strip || watched == m_grid) {
        if (e->type() == QEvent::MouseButtonPress) {
            // Global positions are used because the window moves under the mouse, and local
            // coordinates would shift with it.
            m_lastMouse = static_cast<QMouseEvent*>(e)->globalPosition().toPoint();
        } else if (e->type() == QEvent::MouseMove) {
            auto* me = static_cast<QMouseEvent*>(e);
            if (me->buttons() & Qt::LeftButton) {
                const QPoint now = me->globalPosition().toPoint();
                // The window moves by the mouse's global travel since the last event.
                move(pos() + now - m_lastMouse);
                m_lastMouse = now;
            }
        }
    }
    // The event is never swallowed, so the same press still selects a grid cell.
    return QWidget::eventFilter(watched, e);
}

}  // namespace controls
