/*
 * Lays text out as lines of positioned glyph runs in reference units, measured on a device at the
 * reference resolution. Design font names are first mapped to installed families, and built fonts
 * are cached per spec. shapeText splits the text into paragraphs and passes them through
 * shapeParagraph, which stacks their lines one below another and records the widest line.
 * textWidth, fontAscent and fitFigure all measure through shapeText, so their results agree with
 * the printed layout.
 */
#include "printing/textshaper.h"

#include <QFontDatabase>
#include <QHash>
#include <QImage>
#include <QTextLayout>
#include <cmath>

namespace printing {

namespace {

// A paint device reporting 1200 dpi, so that fonts resolve to their reference pixel sizes.
QPaintDevice* referenceDevice() {
    static QImage device = [] {
        QImage img(1, 1, QImage::Format_ARGB32);
        // Converts dots per inch to dots per metre, with 0.0254 metres to an inch: 1200 dpi gives
        // 47244.
        const int dpm = int(std::lround(kRefDpi / 0.0254));
        img.setDotsPerMeterX(dpm);
        img.setDotsPerMeterY(dpm);
        return img;
    }();
    return &device;
}

// Returns the first installed family in the list; when none is installed it returns "DejaVu Sans"
// without checking for it.
QString firstInstalled(std::initializer_list<const char*> families) {
    for (const char* f : families)
        if (QFontDatabase::hasFamily(QString::fromLatin1(f))) return QString::fromLatin1(f);
    return QStringLiteral("DejaVu Sans");
}

}  // namespace

QString resolveFamily(const QString& design) {
    // Keyed by the name exactly as given, while matching uses lower case. Nothing is ever removed,
    // so the first answer for a name lasts for the whole run.
    static QHash<QString, QString> cache;
    auto it = cache.constFind(design);
    if (it != cache.constEnd()) return *it;
    const QString key = design.toLower();
    QString family;
    if (key == QLatin1String("arial") || key == QLatin1String("helvetica"))
        family = firstInstalled({"Liberation Sans", "DejaVu Sans"});
    else if (key == QLatin1String("tahoma") || key == QLatin1String("ms sans serif") ||
             key == QLatin1String("verdana"))
        family = firstInstalled({"DejaVu Sans", "Liberation Sans"});
    else if (key.startsWith(QLatin1String("roman")) || key == QLatin1String("times new roman"))
        family = firstInstalled({"Liberation Serif", "DejaVu Serif"});
    else if (key == QLatin1String("courier new") || key == QLatin1String("courier"))
        family = firstInstalled({"Liberation Mono", "DejaVu Sans Mono"});
    else
        family = QFontDatabase::hasFamily(design) ? design : firstInstalled({"Liberation Sans"});
    cache.insert(design, family);
    return family;
}

QFont referenceFont(const FontSpec& spec) {
    QFont f(resolveFamily(spec.family));
    f.setPointSizeF(spec.pointSize);
    f.setBold(spec.bold);
    f.setItalic(spec.italic);
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setKerning(true);
    // Rebinding the font to the reference device makes its metrics resolve at reference pixel
    // sizes.
    return QFont(f, referenceDevice());
}

namespace {

const QFont& cachedFont(const FontSpec& spec) {
    static QHash<QString, QFont> cache;
    // Arial at 10 points, bold and not italic, gives the key "Arial|10|b-".
    const QString key = spec.family + u'|' + QString::number(spec.pointSize) + u'|' +
                        QLatin1Char(spec.bold ? 'b' : '-') + QLatin1Char(spec.italic ? 'i' : '-');
    auto it = cache.find(key);
    if (it == cache.end()) it = cache.insert(key, referenceFont(spec));
    return *it;
}

// Lays out one paragraph; appends its lines at `y`, returns the new y.
double shapeParagraph(const QString& para, const QFont& font, double boxWidth, bool wrap,
                      HAlign align, bool unbounded, double y, ShapedText& out) {
    QString text = para;
    // There are at most two passes: the first may shorten a single-line text that is too wide, and
    // the second lays out the shortened text.
    for (int attempt = 0; attempt < 2; ++attempt) {
        QTextLayout layout(text, font, referenceDevice());
        QTextOption opt;
        // Breaks at word boundaries, and breaks inside a word only when that word alone is wider
        // than the line.
        opt.setWrapMode(wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
        opt.setUseDesignMetrics(true);
        layout.setTextOption(opt);
        layout.setCacheEnabled(true);
        layout.beginLayout();
        std::vector<QTextLine> lines;
        double ly = y;
        for (;;) {
            QTextLine line = layout.createLine();
            if (!line.isValid()) break;
            if (wrap)
                line.setLineWidth(boxWidth);
            else
                line.setNumColumns(text.size());
            line.setPosition(QPointF(0, ly));
            ly += line.height();
            lines.push_back(line);
        }
        layout.endLayout();

        // A single-line box cuts what does not fit, at a character boundary.
        if (!wrap && !unbounded && attempt == 0 && !lines.empty() &&
            lines.front().naturalTextWidth() > boxWidth + 0.5) {
            const QTextLine& l = lines.front();
            int cut = l.xToCursor(boxWidth, QTextLine::CursorBetweenCharacters);
            while (cut > 0 && l.cursorToX(cut) > boxWidth + 0.5)
                --cut;
            text = text.left(cut);
            continue;
        }

        for (const QTextLine& l : lines) {
            ShapedLine sl;
            sl.text = text.mid(l.textStart(), l.textLength());
            while (sl.text.endsWith(QChar::LineSeparator))
                sl.text.chop(1);
            sl.width = l.naturalTextWidth();
            sl.height = l.height();
            sl.ascent = l.ascent();
            sl.y = l.y();
            // Wrapped or bounded lines are aligned within the box width. An unbounded single line
            // uses its own width, so it always starts at x = 0.
            const double room = (wrap || !unbounded) ? boxWidth : sl.width;
            if (align == HAlign::Right)
                sl.x = room - sl.width;
            else if (align == HAlign::Center)
                sl.x = (room - sl.width) / 2;
            sl.runs = l.glyphRuns();
            out.width = std::max(out.width, sl.width);
            out.lines.push_back(std::move(sl));
        }
        return ly;
    }
    return y;
}

}  // namespace

ShapedText shapeText(const QString& text, const FontSpec& spec, double boxWidth, bool wrap,
                     HAlign align, bool unbounded) {
    ShapedText out;
    const QFont& font = cachedFont(spec);
    QString norm = text;
    // CRLF is replaced before lone CR, so "a\r\nb" becomes two paragraphs and not three.
    norm.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    norm.replace(u'\r', u'\n');
    const QStringList paras = norm.split(u'\n');
    double y = 0;
    for (const QString& p : paras)
        y = shapeParagraph(p, font, boxWidth, wrap, align, unbounded, y, out);
    out.height = y;
    return out;
}

double textWidth(const QString& text, const FontSpec& spec) {
    // A zero box width with unbounded set keeps the whole text on one line and uncut, so the
    // result is its natural width.
    ShapedText s = shapeText(text, spec, 0, false, HAlign::Left, true);
    return s.width;
}

double fontAscent(const FontSpec& spec) {
    // As the laid-out lines measure it, so that baselines computed from it meet theirs.
    const ShapedText s = shapeText(QStringLiteral("0"), spec, 0, false, HAlign::Left, true);
    return s.lines.empty() ? 0 : s.lines.front().ascent;
}

// Shrinks the point size until the text fits the box, never going below kMinFigurePt. Example: 10
// pt text 120 wide in a box 100 wide gives a first guess of floor(83.3)/10 = 8.3 pt. The size then
// steps down by 0.1 pt while the text is still too wide.
FontSpec fitFigure(const QString& text, const FontSpec& font, double boxWidth) {
    constexpr double kTolerance = 0.5;  // reference units, as a box's own cut
    FontSpec f = font;
    double width = textWidth(text, f);
    if (width <= boxWidth + kTolerance || f.pointSize <= kMinFigurePt) return f;
    // Widths scale with the size; start from the proportional guess and step down from there.
    f.pointSize = std::max(kMinFigurePt, std::floor(font.pointSize * boxWidth / width * 10) / 10);
    // Keeps the guess no larger than the original size, rounded down to a tenth of a point.
    f.pointSize = std::min(f.pointSize, std::floor(font.pointSize * 10) / 10);
    for (width = textWidth(text, f); width > boxWidth + kTolerance && f.pointSize > kMinFigurePt;
         width = textWidth(text, f))
        f.pointSize = std::max(kMinFigurePt, std::round(f.pointSize * 10 - 1) / 10);
    return f;
}

}  // namespace printing
