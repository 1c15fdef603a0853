#pragma once
// The preview window: the laid-out pages as one continuous scroll or one page at a time, zoom
// (100 % to start, in, out, fit to the width), page navigation ("Página k de n", first, previous,
// next, last, a typed page number), page thumbnails and the outline side by side, text search
// stepping through its matches, printing through the system's print dialog, export to PDF (the
// default) and to .xlsx, and sending the PDF by e-mail.

#include <QDialog>
#include <functional>
#include <vector>

#include "printing/document.h"
#include "printing/mailsender.h"
#include "printing/printflow.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPrinter;
class QScrollArea;
class QSpinBox;
class QTreeWidget;

namespace quotation {
class Dialogs;
}

namespace printing {

class PreviewPages;

class ReportPreview : public QDialog {
    Q_OBJECT
  public:
    ReportPreview(Document doc, PreviewOptions options, QWidget* parent = nullptr);
    ~ReportPreview() override;

    // Shows the window maximised and returns when it is closed.
    int run();

    const Document& document() const { return doc_; }
    const PreviewOptions& options() const { return options_; }
    int pageCount() const { return doc_.pageCount(); }
    int zoomPercent() const;
    void setZoomPercent(int percent);
    void zoomIn();
    void zoomOut();
    void fitWidth();

    // Highlights every match of `text` (case-insensitive) and stands on the first. Returns the
    // count.
    int find(const QString& text);
    // The next or previous match, round the ends; the search box's text is searched first when
    // it changed since the last search.
    void findNext();
    void findPrevious();
    int matchCount() const { return int(matches_.size()); }
    int currentMatch() const { return match_; }  // 0-based; -1 when none
    // "3 de 11", "Texto não encontrado.", or empty before a search.
    QString matchText() const;

    // The page being read (0-based): the one a navigation went to, or after a scroll the one
    // that takes most of the view.
    int currentPage() const { return page_; }
    void showPage(int page, double yRef = 0);
    void firstPage();
    void previousPage();
    void nextPage();
    void lastPage();
    // "Página k de n".
    QString pageIndicator() const;

    QLineEdit* searchEdit() const { return search_; }
    QSpinBox* pageEdit() const { return pageEdit_; }
    QListWidget* thumbnails() const { return thumbs_; }
    QTreeWidget* outline() const { return outline_; }
    QWidget* sidePanel() const { return side_; }

    bool exportPdfTo(const QString& path);
    // Prints pages `from` to `to` (1-based, inclusive; 0 for all) on a printer set up by the
    // caller.
    bool printTo(QPrinter& printer, int from = 0, int to = 0);
    bool exportXlsxTo(const QString& path);

    // Messages and questions go through the program's dialogs; without them, plain message
    // boxes are shown.
    void setDialogs(quotation::Dialogs* dialogs) { dialogs_ = dialogs; }
    // Seams for the file dialog, for opening a written spreadsheet and for running xdg-email.
    std::function<QString(const QString& defaultPath, const QString& filter)> askFileName;
    std::function<void(const QString& path)> openFile;
    CommandRunner runCommand;

    static QString defaultPdfPath();

  public slots:
    void exportPdf();
    void exportXlsx();
    void print();
    // Writes the PDF to a temporary file and opens a new message with it attached in the
    // desktop's mail client; without one, offers to save the PDF instead.
    void sendByEmail();

  protected:
    // Enter and Shift+Enter in the search box step through the matches.
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QWidget* buildSidePanel();
    void buildThumbnails();
    void buildOutline();
    void setCurrentPage(int page);
    void scrolled();
    void showMatch();
    void searchTyped(bool backwards);
    void showError(const QString& text);
    bool ask(const QString& text);

    Document doc_;
    PreviewOptions options_;
    quotation::Dialogs* dialogs_ = nullptr;
    PreviewPages* view_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QLineEdit* search_ = nullptr;
    QLabel* matchLabel_ = nullptr;
    QSpinBox* pageEdit_ = nullptr;
    QWidget* side_ = nullptr;
    QListWidget* thumbs_ = nullptr;
    QTreeWidget* outline_ = nullptr;
    QLabel* status_ = nullptr;

    struct Match {
        int page;
        QRectF rect;  // reference units
    };
    std::vector<Match> matches_;
    int match_ = -1;
    QString searched_;  // the text of the last search
    bool searchedOnce_ = false;
    int page_ = 0;
    bool navigating_ = false;  // a scroll made by a navigation, not by the reader
};

// The preview RBPrint shows in the program: a ReportPreview run modally over `parent`, its
// messages through `dialogs` when given.
PrintFlow::PreviewFn previewInWindow(QWidget* parent, quotation::Dialogs* dialogs = nullptr);

}  // namespace printing
