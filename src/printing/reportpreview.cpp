/*
 * Shows a laid-out Document in a dialog with page thumbnails, an outline, zoom, page navigation
 * and text search, and offers printing, PDF and spreadsheet export and sending as a mail
 * attachment. PreviewPages draws the pages inside a scroll area. showPage moves the scroll bar and
 * then sets the current page, while navigating_ keeps scrolled() from reading that move back as a
 * user scroll. Search builds a sorted list of match rectangles and per-page highlights on the
 * view, and findNext or findPrevious step through it, searching again when the text in the box has
 * changed. Save dialogs, opening files and running commands go through replaceable function
 * members, and messages go to a Dialogs object when one is set, otherwise to message boxes.
 */
#include "printing/reportpreview.h"

#include <QAbstractButton>
#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QSpinBox>
#include <QSplitter>
#include <QStandardPaths>
#include <QStyle>
#include <QTemporaryDir>
#include <QToolBar>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

#include "printing/pagepainter.h"
#include "printing/pdfexport.h"
#include "printing/previewpages.h"
#include "printing/textshaper.h"
#include "printing/xlsxexport.h"
#include "quotation/dialogs.h"

namespace printing {

namespace {

// Placeholder put in the search box; find() treats it like an empty search, and it also sets the
// box's minimum width.
const QString kSearchDefault = QStringLiteral("<Texto a localizar>");
// Lines are broken with \r; showError and ask turn it into a space for the status bar and into a
// newline for message boxes.
const QString kSemEmail = QStringLiteral(
    "Nenhum programa de e-mail está configurado neste computador.\r"
    "Deseja salvar a proposta em PDF para anexá-la a uma mensagem?");
const QString kFalhaEmail = QStringLiteral(
    "Não foi possível abrir o programa de e-mail.\r"
    "Deseja salvar a proposta em PDF para anexá-la a uma mensagem?");

// A titled part of the side panel.
QWidget* section(const QString& title, QWidget* content) {
    // Returns an unparented box whose content takes the stretch; the label's object name lets
    // buildSidePanel find every section title when it measures the panel's width.
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 4, 0, 0);
    layout->setSpacing(2);
    auto* label = new QLabel(title, box);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    label->setObjectName(QStringLiteral("titulo"));
    layout->addWidget(label);
    layout->addWidget(content, 1);
    return box;
}

}  // namespace

// The file, open and command hooks get their default behaviour first; being members, they can be
// replaced before they are used.
ReportPreview::ReportPreview(Document doc, PreviewOptions options, QWidget* parent)
    : QDialog(parent), doc_(std::move(doc)), options_(std::move(options)) {
    setWindowTitle(QStringLiteral("Visualização - %1").arg(doc_.title));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);
    askFileName = [this](const QString& def, const QString& filter) {
        return QFileDialog::getSaveFileName(this, QStringLiteral("Salvar como"), def, filter);
    };
    openFile = [](const QString& path) { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };
    runCommand = [](const QString& program, const QStringList& args) {
        return printing::runCommand(program, args);
    };

    // First line: output and zoom. Second line: search and pages, each with room to read.
    auto* bar = new QToolBar(this);
    bar->addAction(QStringLiteral("Imprimir"), this, &ReportPreview::print);
    bar->addAction(QStringLiteral("Exportar PDF"), this, &ReportPreview::exportPdf);
    bar->addAction(QStringLiteral("Exportar Excel"), this, &ReportPreview::exportXlsx);
    bar->addAction(QStringLiteral("Enviar por e-mail"), this, &ReportPreview::sendByEmail);
    bar->addSeparator();
    bar->addAction(QStringLiteral("Diminuir zoom"), this, &ReportPreview::zoomOut);
    bar->addAction(QStringLiteral("100 %"), this, [this] { setZoomPercent(100); });
    bar->addAction(QStringLiteral("Aumentar zoom"), this, &ReportPreview::zoomIn);
    bar->addAction(QStringLiteral("Ajustar à largura"), this, &ReportPreview::fitWidth);
    auto* spacer = new QWidget(bar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    bar->addWidget(spacer);
    bar->addAction(QStringLiteral("Fechar"), this, &QDialog::accept);

    auto* find = new QToolBar(this);
    search_ = new QLineEdit(kSearchDefault, this);
    search_->setObjectName(QStringLiteral("search"));
    // Wide enough for the placeholder plus 24 px, so the placeholder is never cut.
    search_->setMinimumWidth(search_->fontMetrics().horizontalAdvance(kSearchDefault) + 24);
    search_->setMaximumWidth(320);
    search_->setToolTip(
        QStringLiteral("Enter ou F3: próxima ocorrência; "
                       "Shift+Enter ou Shift+F3: anterior"));
    // eventFilter takes Return and Enter in the search box to step through the matches.
    search_->installEventFilter(this);
    find->addWidget(search_);
    find->addAction(QStringLiteral("Anterior"), this, &ReportPreview::findPrevious);
    find->addAction(QStringLiteral("Próxima"), this, &ReportPreview::findNext);
    matchLabel_ = new QLabel(this);
    matchLabel_->setObjectName(QStringLiteral("ocorrencias"));
    matchLabel_->setContentsMargins(6, 0, 6, 0);
    // Sized for the not-found message so the toolbar doesn't shift when the message appears.
    matchLabel_->setMinimumWidth(
        matchLabel_->fontMetrics().horizontalAdvance(QStringLiteral("Texto não encontrado.")) + 12);
    find->addWidget(matchLabel_);
    auto* next = new QShortcut(QKeySequence(Qt::Key_F3), this);
    connect(next, &QShortcut::activated, this, &ReportPreview::findNext);
    auto* previous = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F3), this);
    connect(previous, &QShortcut::activated, this, &ReportPreview::findPrevious);
    auto* focusSearch = new QShortcut(QKeySequence::Find, this);
    connect(focusSearch, &QShortcut::activated, this, [this] {
        search_->setFocus();
        search_->selectAll();
    });
    auto* gap = new QWidget(find);
    gap->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    find->addWidget(gap);
    find->addAction(QStringLiteral("|<"), this, &ReportPreview::firstPage)
        ->setToolTip(QStringLiteral("Primeira página"));
    find->addAction(QStringLiteral("<"), this, &ReportPreview::previousPage)
        ->setToolTip(QStringLiteral("Página anterior"));
    find->addWidget(new QLabel(QStringLiteral(" Página "), this));
    pageEdit_ = new QSpinBox(this);
    pageEdit_->setObjectName(QStringLiteral("pagina"));
    // The lower bound of 1 keeps the range valid for an empty document.
    pageEdit_->setRange(1, std::max(1, doc_.pageCount()));
    pageEdit_->setButtonSymbols(QAbstractSpinBox::NoButtons);
    pageEdit_->setKeyboardTracking(false);  // a typed number counts once it is complete
    pageEdit_->setAlignment(Qt::AlignRight);
    find->addWidget(pageEdit_);
    find->addWidget(new QLabel(QStringLiteral(" de %1 ").arg(doc_.pageCount()), this));
    find->addAction(QStringLiteral(">"), this, &ReportPreview::nextPage)
        ->setToolTip(QStringLiteral("Próxima página"));
    find->addAction(QStringLiteral(">|"), this, &ReportPreview::lastPage)
        ->setToolTip(QStringLiteral("Última página"));
    // The spin box counts from 1 and pages count from 0; setCurrentPage blocks this signal, which
    // avoids a loop.
    connect(pageEdit_, &QSpinBox::valueChanged, this, [this](int page) { showPage(page - 1); });

    view_ = new PreviewPages(doc_);
    // A single value of 0 switches the view to one page at a time, starting at the first page;
    // showPage then swaps which page is shown.
    if (!options_.continuous) view_->single = 0;
    scroll_ = new QScrollArea(this);
    scroll_->setWidget(view_);
    scroll_->setAlignment(Qt::AlignHCenter);
    scroll_->setBackgroundRole(QPalette::Dark);
    // Scrolling by the user updates the current page through scrolled().
    connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &ReportPreview::scrolled);

    auto* split = new QSplitter(this);
    split->addWidget(buildSidePanel());
    split->addWidget(scroll_);
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    split->setCollapsible(0, false);

    status_ = new QLabel(this);
    status_->setContentsMargins(6, 2, 6, 2);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(find);
    layout->addWidget(split, 1);
    layout->addWidget(status_);

    // Comes last because it calls showPage, which needs the thumbnails, the spin box and the
    // scroll area created above.
    setZoomPercent(options_.zoomPercent);
    status_->setText(QStringLiteral("%1 página(s)").arg(doc_.pageCount()));
    // At least 1000 px wide, or the side panel's width plus 820.
    resize(std::max(1000, side_->minimumWidth() + 820), 700);
}

ReportPreview::~ReportPreview() = default;

// Thumbnails over the outline in a vertical splitter at 3:2; the outline section shows only when
// the options ask for it. Also sets side_, which the constructor reads to size the window.
QWidget* ReportPreview::buildSidePanel() {
    auto* panel = new QSplitter(Qt::Vertical, this);
    thumbs_ = new QListWidget;
    thumbs_->setViewMode(QListView::IconMode);
    thumbs_->setFlow(QListView::TopToBottom);
    thumbs_->setWrapping(false);  // one column, scrolled down
    thumbs_->setIconSize(QSize(90, 128));
    thumbs_->setMovement(QListView::Static);
    thumbs_->setSpacing(4);
    outline_ = new QTreeWidget;
    outline_->setHeaderHidden(true);
    buildThumbnails();
    buildOutline();
    QWidget* thumbsPart = section(QStringLiteral("Miniaturas"), thumbs_);
    QWidget* outlinePart = section(QStringLiteral("Sumário"), outline_);
    panel->addWidget(thumbsPart);
    panel->addWidget(outlinePart);
    panel->setStretchFactor(0, 3);
    panel->setStretchFactor(1, 2);
    panel->setChildrenCollapsible(false);
    outlinePart->setVisible(options_.outlineVisible);

    // The row is -1 when the selection is cleared, which must not move the view.
    connect(thumbs_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0) showPage(row);
    });
    auto goTo = [this](QTreeWidgetItem* item) {
        // buildOutline stores the page in UserRole and the y position in UserRole + 1.
        showPage(item->data(0, Qt::UserRole).toInt(), item->data(0, Qt::UserRole + 1).toDouble());
    };
    connect(outline_, &QTreeWidget::itemClicked, this, goTo);
    connect(outline_, &QTreeWidget::itemActivated, this, goTo);

    // Wide enough for a thumbnail, the titles and the outline's open lines, none of them cut.
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // With a 90 px icon and a spacing of 4, this is 106 px plus both frames and a scroll bar.
    const int thumbsWidth = thumbs_->iconSize().width() + 4 * thumbs_->spacing() +
                            2 * thumbs_->frameWidth() + scrollBar;
    // (The tree's own hint counts each line's indentation.)
    const int outlineWidth = static_cast<QAbstractItemView*>(outline_)->sizeHintForColumn(0) +
                             2 * outline_->frameWidth() + scrollBar;
    int titles = 0;
    for (auto* title : panel->findChildren<QLabel*>(QStringLiteral("titulo")))
        titles = std::max(titles, title->sizeHint().width());
    // Adds 8 px of margin to the widest of the three needs.
    panel->setMinimumWidth(std::max({thumbsWidth, outlineWidth, titles}) + 8);
    side_ = panel;
    return panel;
}

// Opens maximized and blocks until the dialog closes.
int ReportPreview::run() {
    setWindowState(windowState() | Qt::WindowMaximized);
    return exec();
}

int ReportPreview::zoomPercent() const {
    return view_->zoom;
}

void ReportPreview::setZoomPercent(int percent) {
    const int page = page_;
    // Zoom is limited to 10–400 %; the page is read before relayout because resizing the view can
    // move the scroll bar and, through scrolled(), change page_.
    view_->zoom = std::clamp(percent, 10, 400);
    view_->relayout();
    showPage(page);
}

// Steps of 25 %, limited by setZoomPercent.
void ReportPreview::zoomIn() {
    setZoomPercent(zoomPercent() + 25);
}
void ReportPreview::zoomOut() {
    setZoomPercent(zoomPercent() - 25);
}

void ReportPreview::fitWidth() {
    // The viewport's width minus the gaps on both sides, divided by the page's screen width at 100
    // %: 900 px over a 600 px page gives 150 %, truncated to an integer.
    const double avail = scroll_->viewport()->width() - 2 * PreviewPages::kGap;
    const double pageAt100 = doc_.pageWidth * view_->logicalDpiX() / kRefDpi;
    setZoomPercent(int(avail / pageAt100 * 100));
}

void ReportPreview::showPage(int page, double yRef) {
    // Does nothing on an empty document; the page is clamped into range and yRef, in reference
    // units, is scaled into the page.
    if (doc_.pageCount() == 0) return;
    page = std::clamp(page, 0, doc_.pageCount() - 1);
    navigating_ = true;
    // In single-page mode the view switches to the requested page before the scroll position is
    // computed.
    if (view_->single >= 0 && view_->single != page) {
        view_->single = page;
        view_->relayout();
    }
    // Puts the page's top, less the gap, at the top of the viewport, then moves down by yRef at
    // the current scale.
    scroll_->verticalScrollBar()->setValue(view_->pageTop(page) - PreviewPages::kGap +
                                           int(yRef * view_->scale()));
    navigating_ = false;
    setCurrentPage(page);
}

void ReportPreview::firstPage() {
    showPage(0);
}
void ReportPreview::previousPage() {
    showPage(page_ - 1);
}
void ReportPreview::nextPage() {
    showPage(page_ + 1);
}
void ReportPreview::lastPage() {
    showPage(doc_.pageCount() - 1);
}

QString ReportPreview::pageIndicator() const {
    return QStringLiteral("Página %1 de %2").arg(page_ + 1).arg(doc_.pageCount());
}

// The signal blockers keep these updates from calling showPage again through currentRowChanged or
// valueChanged.
void ReportPreview::setCurrentPage(int page) {
    page_ = page;
    const QSignalBlocker thumbsQuiet(thumbs_), editQuiet(pageEdit_);
    thumbs_->setCurrentRow(page);
    if (QListWidgetItem* item = thumbs_->item(page)) thumbs_->scrollToItem(item);
    pageEdit_->setValue(page + 1);
}

void ReportPreview::scrolled() {
    if (navigating_) return;
    const int top = scroll_->verticalScrollBar()->value();
    // The current page is whichever page pageAt picks for the visible range of the scroll area.
    setCurrentPage(view_->pageAt(top, top + scroll_->viewport()->height()));
}

// Return and Enter in the search box step to the next match, or to the previous one with Shift;
// returning true keeps the key from going any further.
bool ReportPreview::eventFilter(QObject* watched, QEvent* event) {
    if (watched == search_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (key->modifiers() & Qt::ShiftModifier)
                findPrevious();
            else
                findNext();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Searches every text primitive of every page for the trimmed text, ignoring case, and measures
// each match with the font's metrics: the width of the text before it gives the left edge, and the
// width of the match gives its size. Returns the number of matches and shows the first.
int ReportPreview::find(const QString& text) {
    matches_.clear();
    view_->highlights.assign(size_t(doc_.pageCount()), {});
    searched_ = text;
    searchedOnce_ = true;
    // Setting the same text again is skipped, which leaves the box's cursor alone.
    if (search_->text() != text) search_->setText(text);  // what was searched stays in view
    const QString needle = text.trimmed();
    if (!needle.isEmpty() && needle != kSearchDefault) {
        for (int i = 0; i < doc_.pageCount(); ++i)
            for (const Primitive& p : doc_.pages[size_t(i)].items) {
                if (p.type != Primitive::Type::Text) continue;
                const QFontMetricsF fm(referenceFont(p.font));
                for (qsizetype at = p.text.indexOf(needle, 0, Qt::CaseInsensitive); at >= 0;
                     at = p.text.indexOf(needle, at + 1, Qt::CaseInsensitive)) {
                    const double x0 = fm.horizontalAdvance(p.text.left(at));
                    const double w = fm.horizontalAdvance(p.text.mid(at, needle.size()));
                    const QRectF r(p.rect.left() + x0, p.rect.top(), w, p.rect.height());
                    view_->highlights[size_t(i)].push_back(r);
                    matches_.push_back({i, r});
                }
            }
    }
    // In reading order: a page's footer is laid out before its body.
    std::stable_sort(matches_.begin(), matches_.end(), [](const Match& a, const Match& b) {
        if (a.page != b.page) return a.page < b.page;
        if (a.rect.top() != b.rect.top()) return a.rect.top() < b.rect.top();
        return a.rect.left() < b.rect.left();
    });
    // -1 means there is no current match.
    match_ = matches_.empty() ? -1 : 0;
    showMatch();
    return matchCount();
}

// A new or changed text searches again; a backward step after a fresh search jumps to the last
// match. Otherwise the step wraps around: with 3 matches, going back from the first reaches the
// third.
void ReportPreview::searchTyped(bool backwards) {
    if (!searchedOnce_ || search_->text() != searched_) {
        find(search_->text());
        if (backwards && matchCount() > 1) {
            match_ = matchCount() - 1;
            showMatch();
        }
        return;
    }
    if (matches_.empty()) return;
    const int n = matchCount();
    match_ = backwards ? (match_ - 1 + n) % n : (match_ + 1) % n;
    showMatch();
}

void ReportPreview::findNext() {
    searchTyped(false);
}
void ReportPreview::findPrevious() {
    searchTyped(true);
}

// Empty before any search, a not-found message when there are no matches, otherwise the 1-based
// position of the current match and the count.
QString ReportPreview::matchText() const {
    if (!searchedOnce_) return {};
    if (matches_.empty()) return QStringLiteral("Texto não encontrado.");
    return QStringLiteral("%1 de %2").arg(match_ + 1).arg(matchCount());
}

// Clears the current match on the view, then sets it again when there is one and scrolls so that
// it sits 20 mm below the top of the viewport, or at the page's top when it lies higher.
void ReportPreview::showMatch() {
    view_->currentMatchPage = -1;
    view_->currentMatch = QRectF();
    if (match_ >= 0) {
        const Match& m = matches_[size_t(match_)];
        view_->currentMatchPage = m.page;
        view_->currentMatch = m.rect;
        showPage(m.page, std::max(0.0, m.rect.top() - mmToRef(20)));
    }
    view_->update();
    matchLabel_->setText(matchText());
    status_->setText(matches_.empty() ? matchText()
                                      : QStringLiteral("%1 ocorrência(s)").arg(matchCount()));
}

void ReportPreview::buildThumbnails() {
    for (int i = 0; i < doc_.pageCount(); ++i) {
        // Each page is rendered once, when the panel is built; the row index equals the page
        // index, and the item's text is the page number counted from 1.
        const QImage img = renderPage(doc_, i, 24);
        auto* item = new QListWidgetItem(QIcon(QPixmap::fromImage(img)), QString::number(i + 1));
        thumbs_->addItem(item);
    }
}

void ReportPreview::buildOutline() {
    // Levels are clamped to 0–2; an entry goes under the most recent item of the level above it,
    // or to the top when there is none.
    QTreeWidgetItem* levels[3] = {};
    for (const OutlineEntry& e : doc_.outline) {
        const int level = std::clamp(e.level, 0, 2);
        QTreeWidgetItem* item = level == 0 || !levels[level - 1]
                                    ? new QTreeWidgetItem(outline_)
                                    : new QTreeWidgetItem(levels[level - 1]);
        item->setText(0, e.title);
        item->setData(0, Qt::UserRole, e.page);
        item->setData(0, Qt::UserRole + 1, e.y);
        levels[level] = item;
    }
    // Opens the top level so its children show.
    outline_->expandToDepth(0);
}

// The documents folder, or the home folder when it is unavailable.
QString ReportPreview::defaultPdfPath() {
    QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (docs.isEmpty()) docs = QDir::homePath();
    return QDir(docs).filePath(QStringLiteral("Report.pdf"));
}

// The status bar always gets the message on one line; without a Dialogs object, a message box
// appears only while the window is visible.
void ReportPreview::showError(const QString& text) {
    status_->setText(QString(text).replace(u'\r', u' '));
    if (dialogs_)
        dialogs_->error(text.toStdString());
    else if (isVisible())
        QMessageBox::critical(this, QStringLiteral("Atenção"), QString(text).replace(u'\r', u'\n'));
}

// Yes is the default answer in both paths.
bool ReportPreview::ask(const QString& text) {
    if (dialogs_) return dialogs_->askYesNo(text.toStdString(), true);
    QMessageBox box(QMessageBox::Question, QStringLiteral("Atenção"),
                    QString(text).replace(u'\r', u'\n'), QMessageBox::Yes | QMessageBox::No, this);
    box.button(QMessageBox::Yes)->setText(QStringLiteral("Sim"));
    box.button(QMessageBox::No)->setText(QStringLiteral("Não"));
    box.setDefaultButton(QMessageBox::Yes);
    return box.exec() == QMessageBox::Yes;
}

// Returns false after showing the export's error message.
bool ReportPreview::exportPdfTo(const QString& path) {
    QString error;
    if (!printing::exportPdf(doc_, path, &error)) {
        showError(error);
        return false;
    }
    status_->setText(QStringLiteral("Arquivo gravado: %1").arg(path));
    return true;
}

bool ReportPreview::exportXlsxTo(const QString& path) {
    QString error;
    if (!printing::exportXlsx(doc_, path, options_.spreadsheetTextOnly, &error)) {
        showError(error);
        return false;
    }
    status_->setText(QStringLiteral("Arquivo gravado: %1").arg(path));
    // Opens the written file only when the options ask for it and an open hook is set.
    if (options_.openSpreadsheetWhenWritten && openFile) openFile(path);
    return true;
}

void ReportPreview::exportPdf() {
    const QString path = askFileName(defaultPdfPath(), QStringLiteral("Arquivo PDF (*.pdf)"));
    if (!path.isEmpty()) exportPdfTo(path);
}

void ReportPreview::exportXlsx() {
    QString def = defaultPdfPath();
    // Same folder and name as the default PDF path, with the .xlsx extension.
    def.replace(QRegularExpression(QStringLiteral("\\.pdf$")), QStringLiteral(".xlsx"));
    const QString path = askFileName(def, QStringLiteral("Planilha do Excel (*.xlsx)"));
    if (!path.isEmpty()) exportXlsxTo(path);
}

void ReportPreview::sendByEmail() {
    // The mail client reads the attachment while the message is being written, maybe after this
    // window has closed: the file stays in the temporary folder.
    QTemporaryDir dir(QDir::temp().filePath(QStringLiteral("prendal-XXXXXX")));
    if (!dir.isValid()) {
        showError(QStringLiteral("Não foi possível criar o arquivo temporário da mensagem."));
        return;
    }
    const QString pdf = dir.filePath(QStringLiteral("Proposta.pdf"));
    QString error;
    if (!printing::exportPdf(doc_, pdf, &error)) {
        showError(error);
        return;
    }
    const MailResult result = attachToMail(pdf, runCommand);
    if (result == MailResult::Opened) {
        // The file is kept only when the mail client was opened; on every other path the directory
        // is removed on return.
        dir.setAutoRemove(false);
        status_->setText(QStringLiteral("Proposta anexada a uma nova mensagem de e-mail."));
        return;
    }
    // When the mail client can't be used, the user may save the PDF instead through the usual save
    // dialog.
    if (ask(result == MailResult::NoMailClient ? kSemEmail : kFalhaEmail)) exportPdf();
}

// Full-page A4 printing, offering every page of the document as the range.
void ReportPreview::print() {
    QPrinter printer(QPrinter::HighResolution);
    printer.setFullPage(true);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setDocName(doc_.title);
    printer.setFromTo(1, doc_.pageCount());
    QPrintDialog dialog(&printer, this);
    dialog.setWindowTitle(QStringLiteral("Imprimir"));
    if (dialog.exec() != QDialog::Accepted) return;
    printTo(printer, printer.fromPage(), printer.toPage());
}

// A from of 0 or less prints every page, and to is clamped to the page count. Returns false when
// painting can't start, otherwise the result of ending the painter.
bool ReportPreview::printTo(QPrinter& printer, int from, int to) {
    if (from <= 0) {
        from = 1;
        to = doc_.pageCount();
    }
    to = std::min(to, doc_.pageCount());
    printer.setFullPage(true);
    QPainter painter;
    if (!painter.begin(&printer)) {
        showError(QStringLiteral("Não foi possível iniciar a impressão."));
        return false;
    }
    // The printer's own resolution; the page's corner is the paper's (full-page printing).
    const double scale = printer.resolution() / kRefDpi;
    for (int i = from - 1; i < to; ++i) {
        // A new sheet is started before each page except the first.
        if (i > from - 1) printer.newPage();
        paintPage(painter, doc_, i, scale);
    }
    return painter.end();
}

// Each call of the returned function opens a modal preview of a copy of the document; the Report
// argument is not used.
PrintFlow::PreviewFn previewInWindow(QWidget* parent, quotation::Dialogs* dialogs) {
    return [parent, dialogs](Report&, Document& doc, const PreviewOptions& options) {
        ReportPreview preview(doc, options, parent);
        preview.setDialogs(dialogs);
        preview.run();
    };
}

}  // namespace printing
