#pragma once
// TFrmDBDateEdCal: the small borderless month calendar that drops below a date edit. Six weeks
// around the month of the edit's date; days are chosen with the mouse or the keys of a grid
// (arrows, Home, End, Page Up, Page Down, Tab), months and years with the arrows of the month
// strip (Shift: a year, Ctrl: ten years), which repeat while held; a double click or Enter writes
// the day into the edit. One window serves every date edit of the run; it reports through the
// dialogs of the edit that opened it.

#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <array>
#include <cstdint>

namespace controls {

class TEvDBDateEdit;
class CalendarDayGrid;
class CalendarMonthStrip;

class TFrmDBDateEdCal : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kWidth = 179;
    static constexpr int kHeight = 131;
    static constexpr int kCellWidth = 25;
    static constexpr int kCellHeight = 15;
    // The month strip's controls, in the strip's coordinates.
    static constexpr QRect kUpDownMonth{127, 2, 30, 13};
    static constexpr QRect kBtnClose{159, 2, 15, 13};

    // The window, created on first use and kept for the rest of the run.
    static TFrmDBDateEdCal& instance();
    // Positions and shows the window for the edit (the edit's ShowCalendar).
    static void open(TEvDBDateEdit& edit);
    // The edit is being destroyed: a window open for it closes and forgets it.
    static void editGone(TEvDBDateEdit& edit);
    // Where the window goes for an edit at editTopLeft (screen coordinates): below the edit, or
    // above it near the bottom of the desktop, aligned to the edit's right end near its right.
    static QPoint placement(QPoint editTopLeft, QSize editSize, QSize windowSize, QRect desktop);

    TEvDBDateEdit* owner() const { return m_owner; }
    int32_t activeDate() const { return m_activeDate; }
    void setActiveDate(int32_t dayCount);  // fills the grid again

    // ---- the grid: row 0 holds the day names, rows 1..6 the days
    QString cellText(int column, int row) const;
    int32_t cellDate(int column, int row) const;  // rows 1..6
    bool cellGrey(int column, int row) const;     // a day of another month
    QPoint selectedCell() const { return m_selected; }
    // Moves the selection as a click or an arrow key does (the grid turns to another month).
    void selectCell(int column, int row);
    QString monthCaption() const { return m_caption; }
    // The month strip's arrows: +1 right, -1 left. A step beyond the years 1 to 9999 is refused
    // with a message.
    void upDownClick(int direction, Qt::KeyboardModifiers modifiers);
    // Writes the chosen day into the owner edit and closes (double click, Enter).
    void choose();
    // The month strip is in its active colours.
    bool stripActive() const { return m_stripActive; }

  protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    friend class CalendarDayGrid;
    TFrmDBDateEdCal();
    void fill();
    void gridClick();
    void gridKey(int key, Qt::KeyboardModifiers modifiers);

    TEvDBDateEdit* m_owner = nullptr;  // cleared by editGone
    int32_t m_activeDate = 0;
    std::array<int32_t, 42> m_days{};
    QPoint m_selected{0, 1};
    QString m_caption;
    bool m_changingCel = false;
    bool m_stripActive = false;
    QPoint m_lastMouse;
    CalendarMonthStrip* m_strip;
    CalendarDayGrid* m_grid;
};

}  // namespace controls
