/*
 * Writes a document to PDF in two passes over temporary files beside the target. Qt's PDF writer
 * paints every page into path.part; finishPdf then loads that file with PoDoFo, adds the outline
 * from the document, makes viewers open on it, renames the embedded font subsets, and writes
 * path.part2. Only when both steps succeed does path.part2 replace the target; the temporary files
 * are removed on every return.
 */
#include "printing/pdfexport.h"

#include <podofo/podofo.h>
#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>

#include "prendal_version.h"
#include "printing/pagepainter.h"
#include "printing/textshaper.h"

namespace printing {

namespace {

// `error` is optional: callers that pass null just get the false return.
void setError(QString* error, const QString& text) {
    if (error) *error = text;
}

// Built from UTF-8 so that accented titles reach the outline intact.
PoDoFo::PdfString pdfText(const QString& s) {
    const QByteArray utf8 = s.toUtf8();
    return PoDoFo::PdfString(reinterpret_cast<const PoDoFo::pdf_utf8*>(utf8.constData()));
}

// Qt tags the descriptor of each embedded subset ("QYAAAA+LiberationSans") but leaves the fonts'
// own names bare, so readers take the subsets for whole fonts. Both names of a composite font
// must be the tagged one (its descendant is a TrueType CIDFont).
void nameSubsets(PoDoFo::PdfMemDocument& pdf) {
    using PoDoFo::PdfName;
    // Only Type0 fonts are changed: the tagged FontName is read from the descriptor of the first
    // descendant font and set as BaseFont on both the Type0 font and that descendant.
    const PdfName font("Font"), type0("Type0"), baseFont("BaseFont");
    for (PoDoFo::PdfObject* obj : pdf.GetObjects()) {
        if (!obj || !obj->IsDictionary()) continue;
        PoDoFo::PdfDictionary& dict = obj->GetDictionary();
        const PoDoFo::PdfObject* type = dict.GetKey(PdfName::KeyType);
        const PoDoFo::PdfObject* subtype = dict.GetKey(PdfName::KeySubtype);
        if (!type || !type->IsName() || type->GetName() != font || !subtype || !subtype->IsName() ||
            subtype->GetName() != type0)
            continue;
        PoDoFo::PdfObject* descendants = obj->GetIndirectKey("DescendantFonts");
        if (!descendants || !descendants->IsArray() || descendants->GetArray().empty()) continue;
        // The array entry may hold the descendant directly or refer to it, so a reference is
        // looked up in the document.
        PoDoFo::PdfObject* cidFont =
            descendants->GetArray()[0].IsReference()
                ? pdf.GetObjects().GetObject(descendants->GetArray()[0].GetReference())
                : &descendants->GetArray()[0];
        if (!cidFont || !cidFont->IsDictionary()) continue;
        const PoDoFo::PdfObject* descriptor = cidFont->GetIndirectKey("FontDescriptor");
        if (!descriptor || !descriptor->IsDictionary()) continue;
        const PoDoFo::PdfObject* name = descriptor->GetDictionary().GetKey("FontName");
        if (!name || !name->IsName()) continue;
        const std::string tagged = name->GetName().GetName();
        // A subset tag is six characters followed by '+', so only names of at least eight
        // characters with '+' in that position are copied.
        if (tagged.size() < 8 || tagged[6] != '+') continue;
        dict.AddKey(baseFont, PdfName(tagged));
        cidFont->GetDictionary().AddKey(baseFont, PdfName(tagged));
    }
}

}  // namespace

bool exportPdf(const Document& doc, const QString& path, QString* error) {
    const QString temp = path + QStringLiteral(".part");
    const QString outlined = path + QStringLiteral(".part2");
    {
        QPdfWriter writer(temp);
        writer.setResolution(int(kRefDpi));
        writer.setTitle(doc.title);
        writer.setCreator(QStringLiteral("Prendal / Proposta Escrita " PRENDAL_VERSION));
        const QSizeF mm(refToMm(doc.pageWidth), refToMm(doc.pageHeight));
        // When the page matches a standard size, that named size is used; any other size is given
        // as custom millimetres.
        const QPageSize::PageSizeId id = QPageSize::id(mm, QPageSize::Millimeter);
        const QPageSize size =
            id != QPageSize::Custom ? QPageSize(id) : QPageSize(mm, QPageSize::Millimeter);
        writer.setPageLayout(QPageLayout(size, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
        QPainter painter;
        if (!painter.begin(&writer)) {
            QFile::remove(temp);
            setError(error, QStringLiteral("Não foi possível gravar o arquivo %1.").arg(path));
            return false;
        }
        // Taken from the writer rather than assumed, since the resolution set above was truncated
        // to an integer.
        const double scale = writer.resolution() / kRefDpi;
        for (int i = 0; i < doc.pageCount(); ++i) {
            if (i > 0) writer.newPage();
            paintPage(painter, doc, i, scale);
        }
        painter.end();
    }
    // An empty file means the Qt writer produced nothing, and finishPdf is not tried.
    const bool ok = QFileInfo(temp).size() > 0 && finishPdf(doc, temp, outlined, error);
    QFile::remove(temp);
    if (!ok) {
        QFile::remove(outlined);
        // A message already set by finishPdf is kept; only otherwise is the generic one given.
        if (error && error->isEmpty())
            *error = QStringLiteral("Não foi possível gravar o arquivo %1.").arg(path);
        return false;
    }
    // QFile::rename does not overwrite an existing file, so the old target is removed first.
    QFile::remove(path);
    if (!QFile::rename(outlined, path)) {
        QFile::remove(outlined);
        setError(error, QStringLiteral("Não foi possível gravar o arquivo %1.").arg(path));
        return false;
    }
    return true;
}

// Loads the file Qt wrote, rebuilds its outline from `doc.outline`, turns on the outline panel and
// renames the font subsets before writing `out`. Any PoDoFo error makes it return false with a
// message naming `out`.
bool finishPdf(const Document& doc, const QString& in, const QString& out, QString* error) {
    PoDoFo::PdfError::EnableDebug(false);
    PoDoFo::PdfError::EnableLogging(false);
    try {
        PoDoFo::PdfMemDocument pdf;
        pdf.Load(QFile::encodeName(in).constData());
        const int pages = pdf.GetPageCount();
        // PDF y runs up from the page bottom in points, so a y in reference units becomes height −
        // y·72/kRefDpi; y 0 is the page top. Page indexes are clamped into the loaded pages.
        auto dest = [&](int page, double yRef) {
            const PoDoFo::PdfPage* p = pdf.GetPage(std::clamp(page, 0, pages - 1));
            const double top = p->GetPageSize().GetHeight() - yRef * 72.0 / kRefDpi;
            return PoDoFo::PdfDestination(p, 0, top, 0);
        };
        PoDoFo::PdfOutlines* outlines = pdf.GetOutlines(true);
        // levels holds the last item at each depth: an entry follows the last one at its level, or
        // becomes the first child of the last one a level up, and every deeper level is reset.
        PoDoFo::PdfOutlineItem* levels[3] = {nullptr, nullptr, nullptr};
        for (const OutlineEntry& e : doc.outline) {
            const int level = std::clamp(e.level, 0, 2);
            PoDoFo::PdfOutlineItem* item = nullptr;
            if (level == 0) {
                item = levels[0] ? levels[0]->CreateNext(pdfText(e.title), dest(e.page, e.y))
                                 : outlines->CreateRoot(pdfText(e.title));
                // The first top entry is made as the outline root, which takes no destination, so
                // it is given one afterwards.
                if (!levels[0]) item->SetDestination(dest(e.page, e.y));
            } else {
                PoDoFo::PdfOutlineItem* parent = levels[level - 1];
                // An entry with no parent item yet is dropped.
                if (!parent) continue;
                item = levels[level]
                           ? levels[level]->CreateNext(pdfText(e.title), dest(e.page, e.y))
                           : parent->CreateChild(pdfText(e.title), dest(e.page, e.y));
            }
            levels[level] = item;
            for (int l = level + 1; l < 3; ++l)
                levels[l] = nullptr;
        }
        // UseOutlines makes viewers open the file with the outline panel shown.
        pdf.GetCatalog()->GetDictionary().AddKey(PoDoFo::PdfName("PageMode"),
                                                 PoDoFo::PdfName("UseOutlines"));
        nameSubsets(pdf);
        pdf.Write(QFile::encodeName(out).constData());
    } catch (const PoDoFo::PdfError&) {
        setError(error, QStringLiteral("Não foi possível gravar o sumário do PDF %1.").arg(out));
        return false;
    }
    return true;
}

}  // namespace printing
