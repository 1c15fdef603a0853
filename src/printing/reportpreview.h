#pragma once
// The preview window: the laid-out pages as one continuous scroll, zoom (100 % to start, in, out,
// fit to the width), page thumbnails, the outline, text search highlighting every match, printing
// through the system's print dialog, and export to PDF (the default) and to .xlsx.

#include <QDialog>
#include <functional>
#include <vector>

#include "printing/document.h"
#include "printing/printflow.h"

class QLineEdit;
class QListWidget;
class QScrollArea;
class QTreeWidget;
class QLabel;
class QPrinter;

namespace printing {

class PagesView;

class ReportPreview : public QDialog {
    Q_OBJECT
  public:
    ReportPreview(Document doc, PreviewOptions options, QWidget* parent = nullptr);
    ~ReportPreview() override;

    // Shows the window maximised and returns when it is closed.
    int run();

    const Document& document() const { return doc_; }
    int pageCount() const { return doc_.pageCount(); }
    int zoomPercent() const;
    void setZoomPercent(int percent);
    void zoomIn();
    void zoomOut();
    void fitWidth();

    // Highlights every match of `text` (case-insensitive) and shows the first. Returns the count.
    int find(const QString& text);
    int matchCount() const;
    // Page shown at the top of the scroll area (0-based).
    int currentPage() const;
    void showPage(int page, double yRef = 0);

    QLineEdit* searchEdit() const { return search_; }
    QListWidget* thumbnails() const { return thumbs_; }
    QTreeWidget* outline() const { return outline_; }

    bool exportPdfTo(const QString& path);
    // Prints pages `from` to `to` (1-based, inclusive; 0 for all) on a printer set up by the
    // caller.
    bool printTo(QPrinter& printer, int from = 0, int to = 0);
    bool exportXlsxTo(const QString& path);

    // Seams for the file dialog and for opening a written spreadsheet.
    std::function<QString(const QString& defaultPath, const QString& filter)> askFileName;
    std::function<void(const QString& path)> openFile;

    static QString defaultPdfPath();

  public slots:
    void exportPdf();
    void exportXlsx();
    void print();

  private:
    void buildThumbnails();
    void buildOutline();
    void showError(const QString& text);

    Document doc_;
    PreviewOptions options_;
    PagesView* view_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QLineEdit* search_ = nullptr;
    QListWidget* thumbs_ = nullptr;
    QTreeWidget* outline_ = nullptr;
    QLabel* status_ = nullptr;
};

// The preview RBPrint shows in the program: a ReportPreview run modally over `parent`.
PrintFlow::PreviewFn previewInWindow(QWidget* parent);

}  // namespace printing
