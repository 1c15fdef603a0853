/*
 * Reads a produced PDF back by running poppler's pdftotext and pdfinfo and parsing their standard
 * output. This gives the text of each page, the page count, and each word with its page and its
 * box. runTool is the only place a process is started; the other functions build its arguments and
 * parse what it prints.
 */
#pragma once
// Reading produced PDFs back with poppler's command-line tools.

#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace printing::test {

inline QString runTool(const QString& program, const QStringList& args, int* exitCode = nullptr) {
    QProcess p;
    p.start(program, args);
    // Waits at most 60 seconds, then reads whatever output has arrived.
    p.waitForFinished(60000);
    // A process that crashed or was killed reports -1 instead of an exit code.
    if (exitCode) *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The text of each page (pdftotext -layout), split at the form feeds.
inline QStringList pdfPagesText(const QString& pdf, bool layout = true) {
    QStringList args;
    if (layout) args << "-layout";
    args << pdf << "-";
    QStringList pages = runTool("pdftotext", args).split(QChar('\f'));
    // A form feed after the last page leaves a blank piece at the end of the split. It is dropped
    // so the list holds one entry per page.
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty()) pages.removeLast();
    return pages;
}

inline int pdfPageCount(const QString& pdf) {
    const QString info = runTool("pdfinfo", {pdf});
    const auto m = QRegularExpression(R"(Pages:\s+(\d+))").match(info);
    // Returns -1 when the output has no "Pages:" line, for example when the file cannot be read.
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// One word of the PDF with its page (0-based) and its box in points.
struct PdfWord {
    int page;
    double xMin, yMin, xMax, yMax;
    QString text;
};

inline std::vector<PdfWord> pdfWords(const QString& pdf) {
    std::vector<PdfWord> out;
    const QString html = runTool("pdftotext", {"-bbox", pdf, "-"});
    // Starts at -1 so the first page tag brings it to 0, which makes pages 0-based.
    int page = -1;
    static const QRegularExpression re(
        R"re(<page |<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
    auto it = re.globalMatch(html);
    while (it.hasNext()) {
        auto m = it.next();
        // The page-tag branch of the pattern captures nothing; it only advances the page that the
        // following words belong to.
        if (m.captured(0).startsWith("<page")) {
            ++page;
            continue;
        }
        QString w = m.captured(5);
        // Turns the four HTML escapes that pdftotext writes in the bbox output back into their
        // characters.
        w.replace("&amp;", "&").replace("&lt;", "<").replace("&gt;", ">").replace("&quot;", "\"");
        out.push_back({page, m.captured(1).toDouble(), m.captured(2).toDouble(),
                       m.captured(3).toDouble(), m.captured(4).toDouble(), w});
    }
    return out;
}

}  // namespace printing::test
