#pragma once
// TEvDBDateEdit: an edit for one date field of a table. The date is typed under a mask
// (dd/mm/yyyy), missing parts are completed from today when the edit is left, and the date can
// be picked from a drop-down month calendar (TFrmDBDateEdCal) through the calendar button
// TEvBtnDBDateEdit or the key "C".

#include <QAbstractButton>
#include <QImage>
#include <QLineEdit>
#include <functional>

#include "dataset/datetime.h"
#include "dataset/table.h"
#include "quotation/dialogs.h"

namespace controls {

class TEvDBDateEdit;

// The calendar button at the right end of the date edit.
class TEvBtnDBDateEdit : public QAbstractButton {
    Q_OBJECT
  public:
    explicit TEvBtnDBDateEdit(QWidget* parent = nullptr);
    // The picture: one image, or up to four side by side (the second is used when disabled).
    void setGlyph(const QImage& glyph);
    const QImage& glyph() const { return m_glyph; }
    int numGlyphs() const { return m_numGlyphs; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QImage m_glyph;
    int m_numGlyphs = 1;
};

class TEvDBDateEdit : public QLineEdit, private dataset::TableObserver {
    Q_OBJECT
  public:
    // A date the field refuses, and a rejected date when OnDateError is not set, are reported
    // through `dialogs`, which must outlive the edit.
    explicit TEvDBDateEdit(quotation::Dialogs& dialogs, QWidget* parent = nullptr);
    ~TEvDBDateEdit() override;
    quotation::Dialogs& dialogs() const { return m_dialogs; }

    // ---- binding (the table is not owned; a table destroyed first tells the edit, which then
    // shows nothing)
    void setDataSource(dataset::Table* table);
    dataset::Table* DataSource() const { return m_table; }
    void setDataField(const QString& name);
    QString DataField() const { return m_dataField; }
    dataset::Field* Field() const;

    // ---- properties
    bool AssumeDefault() const { return m_assumeDefault; }
    void setAssumeDefault(bool on) { m_assumeDefault = on; }
    bool AutoHideCalendar() const { return m_autoHideCalendar; }
    void setAutoHideCalendar(bool on) { m_autoHideCalendar = on; }
    QChar BaseChar() const { return m_baseChar; }
    void setBaseChar(QChar c);  // the null character is ignored
    bool Century() const { return m_century; }
    void setCentury(bool on);
    bool EnabledBtn() const;
    void setEnabledBtn(bool on);
    const QImage& Glyph() const;
    void setGlyph(const QImage& glyph);  // a null image restores the calendar picture
    QString HintBtn() const { return m_hintBtn; }
    void setHintBtn(const QString& hint);
    int OverCentury() const { return m_overCentury; }
    void setOverCentury(int years);  // 0 .. 99
    // A read-only edit never writes its field: not by typing, pasting, cutting or the calendar,
    // whoever puts the table into edit state.
    bool ReadOnly() const { return m_readOnly; }
    void setReadOnly(bool on);
    bool ShowButton() const { return m_showButton; }
    void setShowButton(bool on);
    TEvBtnDBDateEdit* button() const { return m_button; }

    // A button click or the key "C" runs this instead of opening the calendar.
    std::function<void(TEvDBDateEdit&)> OnBtnClick;
    // A rejected date runs this instead of the message.
    std::function<void(TEvDBDateEdit&)> OnDateError;

    // ---- reading
    // The typed date (completed; time part 0), or dataset::kEmptyDate when the text holds no
    // valid date. Reads the text on screen, so a date not yet written to the field counts.
    double DateValue() const;
    bool DateEmpty() const;
    // The separator and the texts derived from it.
    QChar separator() const { return QLatin1Char('/'); }
    QString EditMask() const;
    QString DisplayFormat() const;

    // Opens the calendar window for this edit.
    void ShowCalendar();

    // "Today" as a day count; the system date unless a test sets a fixed clock.
    void setClock(std::function<int32_t()> today);
    int32_t today() const;

    // Writes a modified text to the field now, as leaving the edit does; the table also asks for
    // it right before every post. Returns false when the text was refused (date error) or the
    // field refused it.
    bool UpdateRecord();

    // Puts the table into edit state for this field; false when it cannot.
    bool startEdit();
    bool modified() const { return m_modified; }

  signals:
    void exited();  // OnExit: the edit was left and its date accepted

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    friend class TFrmDBDateEdCal;
    void tableReset(dataset::Table&) override;
    void aboutToPost(dataset::Table&) override;
    void rowChanged(dataset::Table&, int viewIndex, int fieldIndex) override;
    void currentChanged(dataset::Table&, int, int) override;
    void stateChanged(dataset::Table&) override;
    void tableDestroyed(dataset::Table&) override;

    void dataChange();
    void editingChange();
    bool editing() const;
    bool writeToField();
    void dateError();
    void buttonClick();
    void placeButton();
    void applyMask();
    void setShownText(const QString& text);
    QString completedText() const;
    dataset::CivilDate todayCivil() const;
    QString filledText(const QString& completed) const;
    QString fieldText(const dataset::Field& f) const;

    quotation::Dialogs& m_dialogs;
    dataset::Table* m_table = nullptr;
    QString m_dataField;
    bool m_assumeDefault = true;
    bool m_autoHideCalendar = true;
    QChar m_baseChar = QLatin1Char('_');
    bool m_century = true;
    QString m_hintBtn;
    int m_overCentury = 0;
    bool m_readOnly = false;
    bool m_showButton = false;
    bool m_focused = false;
    bool m_modified = false;
    bool m_showing = false;  // the text is being set from the field
    bool m_selectOnRelease = false;
    TEvBtnDBDateEdit* m_button;
    std::function<int32_t()> m_clock;
};

// The edit's default calendar picture: a calendar sheet and its greyed copy, 26 x 13.
QImage defaultCalendarGlyph();

}  // namespace controls
