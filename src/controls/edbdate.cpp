/*
 * Binds a masked line edit to one date field of a table and keeps the two in step. Table
 * notifications funnel into dataChange, which reloads the field's text under the mask, and
 * editingChange, which lets the user type only while the table is in Edit or Insert state. Typed
 * text is marked modified, completed from today's date through datetext, and written back by
 * UpdateRecord when the focus leaves or just before a post. A refused date keeps the focus and is
 * reported through the dialogs or OnDateError. The calendar button, painted from a strip of
 * glyphs, and the key "C" run OnBtnClick or open the calendar window.
 */
#include "controls/edbdate.h"

#include <QApplication>
#include <QDate>
#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <cmath>
#include <exception>

#include "controls/datetext.h"
#include "controls/edbdatecal.h"
#include "controls/guard.h"
#include "controls/syscolors.h"

namespace controls {

namespace {

// Today's date from the system clock as the table engine's day count; today() uses it only when no
// clock was set.
int32_t systemToday() {
    const QDate d = QDate::currentDate();
    return dataset::encodeDate(d.year(), d.month(), d.day());
}

// Paints one 11 x 11 calendar sheet at horizontal offset x: a white page, a 3-pixel band across
// the top, a border, and a 4 x 3 grid of dots 2 pixels apart. `grey` picks the colours of the
// disabled copy.
void drawSheet(QPainter& p, int x, bool grey) {
    const QColor ink = grey ? QColor(0x80, 0x80, 0x80) : QColor(0x00, 0x00, 0x00);
    const QColor band = grey ? QColor(0xA0, 0xA0, 0xA0) : QColor(0xC0, 0x00, 0x00);
    p.fillRect(QRect(x + 1, 1, 11, 11), Qt::white);
    p.fillRect(QRect(x + 1, 1, 11, 3), band);
    p.setPen(ink);
    p.drawRect(QRect(x + 1, 1, 10, 10));
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            p.drawPoint(x + 3 + c * 2, 6 + r * 2);
}

}  // namespace

// The two sheets sit 13 pixels apart, so the 26 x 13 image holds two square glyphs: setGlyph
// counts 26 / 13 = 2, and the button shows the second while disabled.
QImage defaultCalendarGlyph() {
    QImage img(26, 13, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    drawSheet(p, 0, false);
    drawSheet(p, 13, true);
    return img;
}

// ---- the button

TEvBtnDBDateEdit::TEvBtnDBDateEdit(QWidget* parent) : QAbstractButton(parent) {
    // The button never takes the focus, so a click on it leaves the focus in the edit.
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::ArrowCursor);
}

void TEvBtnDBDateEdit::setGlyph(const QImage& glyph) {
    m_glyph = glyph;
    const int w = glyph.width(), h = glyph.height();
    // The width must be a whole multiple of the height, with at most four glyphs. For example, 26
    // x 13 gives 2, 40 x 13 gives 1 because 40 % 13 != 0, and 65 x 13 would give 5, so it falls
    // back to 1.
    m_numGlyphs = (!glyph.isNull() && h > 0 && w % h == 0 && w / h <= 4) ? w / h : 1;
    update();
}

void TEvBtnDBDateEdit::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect r = rect();
    const QPalette& pal = palette();
    p.fillRect(r, syscolor::buttonFace(pal));
    if (!m_glyph.isNull()) {
        const int gw = m_glyph.width() / m_numGlyphs;
        // The second glyph is used only while disabled and only when the strip has at least two.
        const int index = (!isEnabled() && m_numGlyphs > 1) ? 1 : 0;
        const QRect src(index * gw, 0, gw, m_glyph.height());
        QPoint at((r.width() - gw) / 2, (r.height() - m_glyph.height()) / 2);
        if (isDown()) at += QPoint(1, 1);
        p.drawImage(at, m_glyph, src);
    }
    // Pressed or disabled, the button stays flat. Otherwise the two nested edges (frame outside,
    // highlight and shadow inside) raise it.
    if (isDown() || !isEnabled()) return;
    syscolor::drawEdge(p, r, syscolor::buttonFace(pal), syscolor::windowFrame(pal));
    syscolor::drawEdge(p, r.adjusted(1, 1, -1, -1), syscolor::buttonHighlight(pal),
                       syscolor::buttonShadow(pal));
}

// ---- the edit

TEvDBDateEdit::TEvDBDateEdit(quotation::Dialogs& dialogs, QWidget* parent)
    : QLineEdit(parent), m_dialogs(dialogs), m_button(new TEvBtnDBDateEdit(this)) {
    // Calls the base class on purpose: the edit's own setReadOnly sets the ReadOnly property, not
    // the widget's typing state.
    QLineEdit::setReadOnly(true);  // writable only while the table is being edited
    m_button->setGlyph(defaultCalendarGlyph());
    m_button->setEnabled(false);
    connect(m_button, &QAbstractButton::clicked, this, [this] { buttonClick(); });
    // Text loaded from the field goes through setShownText with m_showing raised, so only other
    // changes mark the edit modified.
    connect(this, &QLineEdit::textChanged, this, [this] {
        if (!m_showing) m_modified = true;
    });
    placeButton();
}

// Detaches from the calendar window and the table so neither calls back into a destroyed edit.
TEvDBDateEdit::~TEvDBDateEdit() {
    TFrmDBDateEdCal::editGone(*this);
    if (m_table) m_table->removeObserver(this);
}

// Rebinding to the same table does nothing. Otherwise the observer moves from the old table to the
// new one before the text and the typing state are reloaded.
void TEvDBDateEdit::setDataSource(dataset::Table* table) {
    if (table == m_table) return;
    if (m_table) m_table->removeObserver(this);
    m_table = table;
    if (m_table) m_table->addObserver(this);
    dataChange();
    editingChange();
}

void TEvDBDateEdit::setDataField(const QString& name) {
    m_dataField = name;
    dataChange();
    editingChange();
}

dataset::Field* TEvDBDateEdit::Field() const {
    // There is no field without an open table and a non-empty field name.
    if (!m_table || !m_table->active() || m_dataField.isEmpty()) return nullptr;
    return m_table->findField(m_dataField.toStdString());
}

void TEvDBDateEdit::setClock(std::function<int32_t()> today) {
    m_clock = std::move(today);
}

int32_t TEvDBDateEdit::today() const {
    return m_clock ? m_clock() : systemToday();
}

dataset::CivilDate TEvDBDateEdit::todayCivil() const {
    return dataset::decodeDate(today());
}

// ---- properties

void TEvDBDateEdit::setBaseChar(QChar c) {
    if (c.isNull()) return;
    m_baseChar = c;
    dataChange();
}

void TEvDBDateEdit::setReadOnly(bool on) {
    m_readOnly = on;
    editingChange();
}

void TEvDBDateEdit::setCentury(bool on) {
    m_century = on;
    dataChange();
}

bool TEvDBDateEdit::EnabledBtn() const {
    return m_button->isEnabled();
}

void TEvDBDateEdit::setEnabledBtn(bool on) {
    m_button->setEnabled(on);
}

const QImage& TEvDBDateEdit::Glyph() const {
    return m_button->glyph();
}

void TEvDBDateEdit::setGlyph(const QImage& glyph) {
    m_button->setGlyph(glyph.isNull() ? defaultCalendarGlyph() : glyph);
}

void TEvDBDateEdit::setHintBtn(const QString& hint) {
    if (hint == m_hintBtn) return;
    m_hintBtn = hint;
    m_button->setToolTip(hint);
}

// Out-of-range values are pulled into 0 .. 99; for example, 150 becomes 99 and -5 becomes 0.
void TEvDBDateEdit::setOverCentury(int years) {
    m_overCentury = std::clamp(years, 0, 99);
}

void TEvDBDateEdit::setShowButton(bool on) {
    m_showButton = on;
    placeButton();
    update();
}

QString TEvDBDateEdit::EditMask() const {
    return datetext::editMask(separator(), m_century, m_baseChar);
}

QString TEvDBDateEdit::DisplayFormat() const {
    return datetext::displayFormat(separator(), m_century);
}

// ---- button placement

void TEvDBDateEdit::placeButton() {
    // The button is a square as tall as the area inside the frame, at the right edge, and the text
    // margin reserves its width plus 2. Example: height 21 with frame 2 gives ch 17, a button at x
    // = width - 19, and a margin of 19.
    const int fw = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
    const int ch = height() - 2 * fw;
    if (m_showButton && ch > 0) {
        m_button->setGeometry(width() - fw - ch, fw, ch, ch);
        m_button->show();
        setTextMargins(0, 0, ch + 2, 0);
    } else {
        m_button->setGeometry(0, 0, 0, 0);
        m_button->hide();
        setTextMargins(0, 0, 0, 0);
    }
}

// The button's size follows the edit's height, so it is placed again on every resize.
void TEvDBDateEdit::resizeEvent(QResizeEvent* event) {
    QLineEdit::resizeEvent(event);
    placeButton();
}

// ---- reading the text

QString TEvDBDateEdit::completedText() const {
    // The typed text completed by datetext with today's year and OverCentury. Value reading,
    // painting, focus-out and writing all start from this text.
    return datetext::complete(text(), separator(), todayCivil().year, m_overCentury);
}

// Parts still missing are taken from today, and the result is formatted back in the display
// format.
QString TEvDBDateEdit::filledText(const QString& completed) const {
    return datetext::formatDate(datetext::fillDefaults(completed, todayCivil()), separator(),
                                m_century);
}

// Reads the text on screen, not the field. An empty or invalid completion gives kEmptyDate;
// otherwise the parts are encoded as a day count.
double TEvDBDateEdit::DateValue() const {
    const QString c = completedText();
    if (!datetext::isValid(c) || datetext::isEmpty(c)) return dataset::kEmptyDate;
    const datetext::Parts p = datetext::read(c);
    return dataset::encodeDate(p.year, p.month, p.day);
}

bool TEvDBDateEdit::DateEmpty() const {
    return DateValue() == dataset::kEmptyDate;
}

// ---- the field

bool TEvDBDateEdit::editing() const {
    return Field() && (m_table->state() == dataset::TableState::Edit ||
                       m_table->state() == dataset::TableState::Insert);
}

bool TEvDBDateEdit::startEdit() {
    if (!Field() || m_readOnly) return false;
    // edit() runs under guarded with the dialogs, and a false result from guarded stops here.
    // editing() is asked again because the table's state decides.
    if (!editing() && !guarded(m_dialogs, [&] { m_table->edit(); })) return false;
    return editing();
}

void TEvDBDateEdit::applyMask() {
    // '0' requires a digit and ';' introduces the blank character. With Century on and '_', the
    // mask is "00/00/0000;_".
    const QString qtMask = QStringLiteral("00") + separator() + QStringLiteral("00") + separator() +
                           (m_century ? QStringLiteral("0000") : QStringLiteral("00")) +
                           QLatin1Char(';') + m_baseChar;
    // The mask is set only when it differs, so a reload does not reapply an unchanged mask.
    if (inputMask() != qtMask) setInputMask(qtMask);
}

void TEvDBDateEdit::setShownText(const QString& text) {
    // The previous flag is restored rather than cleared, so a nested call does not end the outer
    // one early.
    const bool was = m_showing;
    m_showing = true;
    setText(text);
    m_showing = was;
}

void TEvDBDateEdit::dataChange() {
    dataset::Field* f = Field();
    // Each reload sets the button's enabled state from the binding, overriding what setEnabledBtn
    // set.
    m_button->setEnabled(f != nullptr);
    if (f) {
        Qt::Alignment a = Qt::AlignLeft;
        switch (f->def().alignment) {
            case dataset::Alignment::Right:
                a = Qt::AlignRight;
                break;
            case dataset::Alignment::Center:
                a = Qt::AlignHCenter;
                break;
            default:
                break;
        }
        // Only the horizontal part is compared, so an alignment that already matches is left
        // alone.
        if ((alignment() & Qt::AlignHorizontal_Mask) != a) setAlignment(a | Qt::AlignVCenter);
        applyMask();
        setShownText(fieldText(*f));
    } else {
        // When unbound, the mask is removed so no placeholders show, and the text is blanked.
        if (!inputMask().isEmpty()) setInputMask(QString());
        setShownText(QString());
    }
    m_modified = false;
    // With the focus but no edit state, the whole text is selected so the first key replaces it.
    if (hasFocus() && !editing()) selectAll();
    update();
}

// The field's date in the display format; empty for a null field.
QString TEvDBDateEdit::fieldText(const dataset::Field& f) const {
    if (f.isNull()) return {};
    if (dataset::isTextType(f.type())) {
        // A date kept as text is read by the edit's own rules, whatever its year length.
        const QString text = QString::fromStdString(f.asString());
        const QString c = datetext::complete(text, separator(), todayCivil().year, m_overCentury);
        if (!datetext::isValid(c)) return text;
        const datetext::Parts p = datetext::read(c);
        return datetext::formatDate(dataset::CivilDate{p.year, p.month, p.day}, separator(),
                                    m_century);
    }
    // A DateTime value is floored to its day, dropping the time part; for example, 10.75 becomes
    // day 10.
    const int32_t day = f.type() == dataset::FieldType::DateTime
                            ? static_cast<int32_t>(std::floor(f.asDateTime()))
                            : f.asDate();
    return datetext::formatDate(day, separator(), m_century);
}

void TEvDBDateEdit::editingChange() {
    // Typing is allowed only when ReadOnly is off and the table is in Edit or Insert state.
    QLineEdit::setReadOnly(m_readOnly || !editing());
}

bool TEvDBDateEdit::writeToField() {
    dataset::Field* f = Field();
    // With no field there is nothing to write, and that counts as success.
    if (!f) return true;
    const QString c = completedText();
    // An empty date clears the field instead of writing a day.
    if (datetext::isEmpty(c)) {
        f->clear();
    } else if (datetext::isValid(c) || m_assumeDefault) {
        const dataset::CivilDate d = datetext::fillDefaults(c, todayCivil());
        const int32_t day = dataset::encodeDate(d.year, d.month, d.day);
        if (f->type() == dataset::FieldType::DateTime)
            f->setDateTime(day);
        else if (f->type() == dataset::FieldType::Date)
            f->setDate(day);
        else
            f->setString(datetext::formatDate(d, separator(), m_century).toStdString());
    } else {
        // An invalid date with AssumeDefault off is reported, and the write fails.
        dateError();
        return false;
    }
    return true;
}

bool TEvDBDateEdit::UpdateRecord() {
    // An unmodified or unbound edit has nothing to write.
    if (!m_modified || !Field()) return true;
    if (m_readOnly) {
        dataChange();  // text set by code is not written; the field's date comes back
        return true;
    }
    if (!editing() && !startEdit()) return false;
    bool written = false;
    // This fails when guarded reports the field's refusal or writeToField rejects the date.
    // m_modified then stays true, so the next exit or post tries again.
    if (!guarded(m_dialogs, [&] { written = writeToField(); }) || !written) return false;
    m_modified = false;
    return true;
}

void TEvDBDateEdit::dateError() {
    // The focus stays here until the date is mended: the user is told why, not only beeped at.
    if (OnDateError)
        OnDateError(*this);
    else
        m_dialogs.error(
            QStringLiteral("'%1' não é uma data válida.").arg(displayText()).toStdString());
    // After the report, the text is selected and the focus returned so the user can mend the date.
    selectAll();
    setFocus();
}

// ---- table notifications

// A post started elsewhere while a date is still being typed: the typed date goes in first, and a
// date that cannot be accepted refuses the post, as leaving the edit would.
void TEvDBDateEdit::aboutToPost(dataset::Table&) {
    // UpdateRecord has already reported the refusal, so the post is stopped through silentAbort.
    if (m_modified && !UpdateRecord()) dataset::silentAbort();
}

void TEvDBDateEdit::tableReset(dataset::Table&) {
    dataChange();
    editingChange();
}

void TEvDBDateEdit::rowChanged(dataset::Table& t, int viewIndex, int fieldIndex) {
    const dataset::Field* f = Field();
    if (!f) return;
    // A view index or field index of -1 covers any row or field. For example, (-1, -1) always
    // reloads, while (currentIndex, 3) reloads only when the bound field's index is 3.
    const bool thisRow = viewIndex == t.currentIndex() || viewIndex < 0;
    if (thisRow && (fieldIndex < 0 || fieldIndex == f->index())) dataChange();
}

void TEvDBDateEdit::currentChanged(dataset::Table&, int, int) {
    dataChange();
}

void TEvDBDateEdit::stateChanged(dataset::Table&) {
    editingChange();
}

void TEvDBDateEdit::tableDestroyed(dataset::Table&) {
    m_table = nullptr;
    dataChange();
    editingChange();
}

// ---- focus, keys and mouse

void TEvDBDateEdit::focusInEvent(QFocusEvent* event) {
    // dateError and a refused UpdateRecord call setFocus while m_focused is still true. Skipping
    // the reload in that case keeps the typed text for mending.
    if (!m_focused) {
        m_focused = true;
        dataChange();  // the field's value is shown again, under the mask
    }
    QLineEdit::focusInEvent(event);
    selectAll();
    // With mouse focus, the click's release places the cursor, so the selection is applied again
    // in mouseReleaseEvent.
    m_selectOnRelease = event->reason() == Qt::MouseFocusReason;
    update();
}

void TEvDBDateEdit::mouseReleaseEvent(QMouseEvent* event) {
    QLineEdit::mouseReleaseEvent(event);
    // A click into the edit selects the whole date.
    if (m_selectOnRelease && !hasSelectedText()) selectAll();
    m_selectOnRelease = false;
}

void TEvDBDateEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    // Nothing to check when the edit was already left.
    if (!m_focused) return;
    // A popup menu, the calendar window or another program taking the focus is not leaving the
    // edit: the date is checked when the focus moves on inside the window.
    if (event->reason() == Qt::PopupFocusReason || event->reason() == Qt::ActiveWindowFocusReason)
        return;
    const QString c = completedText();
    const bool empty = datetext::isEmpty(c);
    // A valid date is rewritten in its filled form, for example a day and month with a blank year
    // get today's year. An empty one stays empty.
    if (datetext::isValid(c) || empty) {
        if (!empty && filledText(c) != text()) setText(filledText(c));
    } else if (m_assumeDefault) {
        setText(filledText(c));
    } else {
        dateError();
        return;
    }
    // When the field refuses the date, the focus stays here with the typed text.
    if (!UpdateRecord()) {
        selectAll();
        setFocus();
        return;
    }
    // Once accepted, the edit counts as left: the field's value is shown again and exited is
    // emitted.
    m_focused = false;
    if (Field()) dataChange();
    update();
    emit exited();
}

void TEvDBDateEdit::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    const QString t = event->text();
    // Enter is handled by the base class and then ignored, so it travels on to the window.
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // The window's default button still gets the key.
        QLineEdit::keyPressEvent(event);
        event->ignore();
        return;
    }
    if (key == Qt::Key_Escape) {
        dataChange();  // the field's value comes back
        selectAll();
        event->ignore();  // and the window's cancel button still gets the key
        return;
    }
    // The key "C" without Ctrl opens the calendar only while the button is enabled; otherwise it
    // goes on to the base class.
    if ((t == QStringLiteral("c") || t == QStringLiteral("C")) &&
        !(event->modifiers() & Qt::ControlModifier)) {
        if (EnabledBtn()) {
            buttonClick();
            event->accept();
            return;
        }
    }
    const bool dot = t == QStringLiteral(".");
    const bool digit = t.size() == 1 && t[0].isDigit();
    const bool changing = digit || dot || t == QString(separator()) || key == Qt::Key_Backspace ||
                          event->matches(QKeySequence::Paste) ||
                          event->matches(QKeySequence::Cut) || key == Qt::Key_Delete ||
                          (key == Qt::Key_Insert && (event->modifiers() & Qt::ShiftModifier));
    // Keys that change the text first put the table into edit state. When that fails (ReadOnly, no
    // field, or the table refuses), the key is swallowed.
    if (changing && !startEdit()) {
        event->accept();
        return;
    }
    if (dot) {
        // The dot is replaced by a key carrying the separator, so typing '.' enters '/'.
        QKeyEvent sep(event->type(), Qt::Key_Slash, event->modifiers(), QString(separator()));
        QLineEdit::keyPressEvent(&sep);
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void TEvDBDateEdit::buttonClick() {
    if (OnBtnClick)
        OnBtnClick(*this);
    else
        ShowCalendar();
}

void TEvDBDateEdit::ShowCalendar() {
    // A read-only or unbound edit opens no calendar.
    if (!Field() || m_readOnly) return;
    TFrmDBDateEdCal::open(*this);
}

// ---- painting

void TEvDBDateEdit::paintEvent(QPaintEvent* event) {
    // With the focus, the normal masked painting shows the placeholders.
    if (hasFocus()) {
        QLineEdit::paintEvent(event);
        return;
    }
    // Unfocused, the edit shows only a valid date: no mask placeholders for an empty one.
    QPainter p(this);
    QStyleOptionFrame opt;
    initStyleOption(&opt);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &opt, &p, this);
    const QString c = completedText();
    // An empty or invalid date paints only the frame.
    if (!datetext::isValid(c) || datetext::isEmpty(c)) return;
    QRect r = style()->subElementRect(QStyle::SE_LineEditContents, &opt, this);
    r.adjust(2, 0, -2, 0);
    p.setPen(isEnabled() ? palette().color(QPalette::Text)
                         : palette().color(QPalette::Disabled, QPalette::Text));
    p.setFont(font());
    p.drawText(r, static_cast<int>((alignment() & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter),
               displayText());
}

}  // namespace controls
