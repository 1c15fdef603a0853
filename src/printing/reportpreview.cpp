#include "printing/reportpreview.h"

#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPaintEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStandardPaths>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include "printing/pagepainter.h"
#include "printing/pdfexport.h"
#include "printing/textshaper.h"
#include "printing/xlsxexport.h"

namespace printing {

namespace {
constexpr int kGap = 12;  // pixels between pages
const QString kSearchDefault = QStringLiteral("<Texto a localizar>");
}  // namespace

// The continuous pages, painted from the document's primitives at the current zoom.
class PagesView : public QWidget {
  public:
    explicit PagesView(const Document& doc) : doc_(doc) { setBackgroundRole(QPalette::Dark); }

    int zoom = 100;
    std::vector<std::vector<QRectF>> highlights;

    double scale() const { return zoom / 100.0 * logicalDpiX() / kRefDpi; }
    QSize pageSize() const {
        return QSize(int(doc_.pageWidth * scale() + 0.5), int(doc_.pageHeight * scale() + 0.5));
    }
    int pageTop(int page) const { return kGap + page * (pageSize().height() + kGap); }
    void relayout() {
        const QSize ps = pageSize();
        resize(ps.width() + 2 * kGap, kGap + doc_.pageCount() * (ps.height() + kGap));
        update();
    }

  protected:
    void paintEvent(QPaintEvent* ev) override {
        QPainter painter(this);
        const QSize ps = pageSize();
        for (int i = 0; i < doc_.pageCount(); ++i) {
            const QRect r(kGap, pageTop(i), ps.width(), ps.height());
            if (!r.intersects(ev->rect())) continue;
            painter.fillRect(r.translated(3, 3), QColor(0, 0, 0, 60));
            painter.fillRect(r, Qt::white);
            painter.save();
            painter.translate(r.topLeft());
            painter.setClipRect(QRect(QPoint(0, 0), ps));
            paintPage(painter, doc_, i, scale(),
                      i < int(highlights.size()) ? highlights[i] : std::vector<QRectF>{});
            painter.restore();
        }
    }

  private:
    const Document& doc_;
};

ReportPreview::ReportPreview(Document doc, PreviewOptions options, QWidget* parent)
    : QDialog(parent), doc_(std::move(doc)), options_(std::move(options)) {
    setWindowTitle(QStringLiteral("Visualização - %1").arg(doc_.title));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);
    askFileName = [this](const QString& def, const QString& filter) {
        return QFileDialog::getSaveFileName(this, QStringLiteral("Salvar como"), def, filter);
    };
    openFile = [](const QString& path) { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };

    auto* bar = new QToolBar(this);
    bar->addAction(QStringLiteral("Imprimir"), this, &ReportPreview::print);
    bar->addAction(QStringLiteral("Exportar PDF"), this, &ReportPreview::exportPdf);
    bar->addAction(QStringLiteral("Exportar Excel"), this, &ReportPreview::exportXlsx);
    bar->addSeparator();
    bar->addAction(QStringLiteral("Diminuir zoom"), this, &ReportPreview::zoomOut);
    bar->addAction(QStringLiteral("100 %"), this, [this] { setZoomPercent(100); });
    bar->addAction(QStringLiteral("Aumentar zoom"), this, &ReportPreview::zoomIn);
    bar->addAction(QStringLiteral("Ajustar à largura"), this, &ReportPreview::fitWidth);
    bar->addSeparator();
    search_ = new QLineEdit(kSearchDefault, this);
    search_->setObjectName(QStringLiteral("search"));
    search_->setMaximumWidth(240);
    bar->addWidget(search_);
    bar->addAction(QStringLiteral("Localizar"), this, [this] { find(search_->text()); });
    connect(search_, &QLineEdit::returnPressed, this, [this] { find(search_->text()); });
    bar->addSeparator();
    bar->addAction(QStringLiteral("Fechar"), this, &QDialog::accept);

    view_ = new PagesView(doc_);
    scroll_ = new QScrollArea(this);
    scroll_->setWidget(view_);
    scroll_->setAlignment(Qt::AlignHCenter);
    scroll_->setBackgroundRole(QPalette::Dark);

    auto* side = new QTabWidget(this);
    thumbs_ = new QListWidget(side);
    thumbs_->setViewMode(QListView::IconMode);
    thumbs_->setFlow(QListView::TopToBottom);
    thumbs_->setIconSize(QSize(90, 128));
    thumbs_->setMovement(QListView::Static);
    side->addTab(thumbs_, QStringLiteral("Miniaturas"));
    outline_ = new QTreeWidget(side);
    outline_->setHeaderHidden(true);
    side->addTab(outline_, QStringLiteral("Sumário"));
    side->setCurrentWidget(options_.outlineVisible ? static_cast<QWidget*>(outline_) : thumbs_);
    connect(thumbs_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0) showPage(row);
    });
    connect(outline_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item, int) {
        showPage(item->data(0, Qt::UserRole).toInt(), item->data(0, Qt::UserRole + 1).toDouble());
    });

    auto* split = new QSplitter(this);
    split->addWidget(side);
    split->addWidget(scroll_);
    split->setStretchFactor(1, 1);
    split->setSizes({160, 900});

    status_ = new QLabel(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(bar);
    layout->addWidget(split, 1);
    layout->addWidget(status_);

    buildThumbnails();
    buildOutline();
    setZoomPercent(options_.zoomPercent);
    status_->setText(QStringLiteral("%1 página(s)").arg(doc_.pageCount()));
    resize(1000, 700);
}

ReportPreview::~ReportPreview() = default;

int ReportPreview::run() {
    setWindowState(windowState() | Qt::WindowMaximized);
    return exec();
}

int ReportPreview::zoomPercent() const {
    return view_->zoom;
}

void ReportPreview::setZoomPercent(int percent) {
    const int page = currentPage();
    view_->zoom = std::clamp(percent, 10, 400);
    view_->relayout();
    showPage(page);
}

void ReportPreview::zoomIn() {
    setZoomPercent(zoomPercent() + 25);
}
void ReportPreview::zoomOut() {
    setZoomPercent(zoomPercent() - 25);
}

void ReportPreview::fitWidth() {
    const double avail = scroll_->viewport()->width() - 2 * kGap;
    const double pageAt100 = doc_.pageWidth * view_->logicalDpiX() / kRefDpi;
    setZoomPercent(int(avail / pageAt100 * 100));
}

int ReportPreview::currentPage() const {
    const int y = scroll_->verticalScrollBar()->value();
    const int step = view_->pageSize().height() + kGap;
    return std::clamp(step > 0 ? y / step : 0, 0, std::max(0, doc_.pageCount() - 1));
}

void ReportPreview::showPage(int page, double yRef) {
    scroll_->verticalScrollBar()->setValue(view_->pageTop(page) - kGap +
                                           int(yRef * view_->scale()));
}

int ReportPreview::find(const QString& text) {
    view_->highlights.assign(size_t(doc_.pageCount()), {});
    int count = 0, firstPage = -1;
    double firstY = 0;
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
                    view_->highlights[size_t(i)].push_back(
                        QRectF(p.rect.left() + x0, p.rect.top(), w, p.rect.height()));
                    if (count++ == 0) {
                        firstPage = i;
                        firstY = p.rect.top();
                    }
                }
            }
    }
    view_->update();
    if (firstPage >= 0) showPage(firstPage, std::max(0.0, firstY - mmToRef(20)));
    status_->setText(count ? QStringLiteral("%1 ocorrência(s)").arg(count)
                           : QStringLiteral("Texto não encontrado."));
    return count;
}

int ReportPreview::matchCount() const {
    int n = 0;
    for (auto& h : view_->highlights)
        n += int(h.size());
    return n;
}

void ReportPreview::buildThumbnails() {
    for (int i = 0; i < doc_.pageCount(); ++i) {
        const QImage img = renderPage(doc_, i, 24);
        auto* item = new QListWidgetItem(QIcon(QPixmap::fromImage(img)), QString::number(i + 1));
        thumbs_->addItem(item);
    }
}

void ReportPreview::buildOutline() {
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
    outline_->expandToDepth(0);
}

QString ReportPreview::defaultPdfPath() {
    QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (docs.isEmpty()) docs = QDir::homePath();
    return QDir(docs).filePath(QStringLiteral("Report.pdf"));
}

void ReportPreview::showError(const QString& text) {
    status_->setText(text);
    if (isVisible()) QMessageBox::critical(this, QStringLiteral("Atenção"), text);
}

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
    if (!printing::exportXlsx(doc_, path, &error)) {
        showError(error);
        return false;
    }
    status_->setText(QStringLiteral("Arquivo gravado: %1").arg(path));
    if (options_.openSpreadsheetWhenWritten && openFile) openFile(path);
    return true;
}

void ReportPreview::exportPdf() {
    const QString path = askFileName(defaultPdfPath(), QStringLiteral("Arquivo PDF (*.pdf)"));
    if (!path.isEmpty()) exportPdfTo(path);
}

void ReportPreview::exportXlsx() {
    QString def = defaultPdfPath();
    def.replace(QRegularExpression(QStringLiteral("\\.pdf$")), QStringLiteral(".xlsx"));
    const QString path = askFileName(def, QStringLiteral("Planilha do Excel (*.xlsx)"));
    if (!path.isEmpty()) exportXlsxTo(path);
}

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
        if (i > from - 1) printer.newPage();
        paintPage(painter, doc_, i, scale);
    }
    return painter.end();
}

PrintFlow::PreviewFn previewInWindow(QWidget* parent) {
    return [parent](Report&, Document& doc, const PreviewOptions& options) {
        ReportPreview preview(doc, options, parent);
        preview.run();
    };
}

}  // namespace printing
