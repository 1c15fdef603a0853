/*
 * Writes a report model as indented JSON under a fixed format name and version, and reads such
 * JSON back into a model, refusing the whole template when any value is wrong. Reading goes
 * through a Reader that walks report, bands, elements, child elements and sub-reports recursively.
 * Each check throws a Refusal carrying the problem kind and a Portuguese reason, and
 * templateFromJson catches it into a TemplateResult. The Reader keeps a location string for
 * messages and one element counter for the whole template. Kinds, alignments and line styles
 * travel as names through arrays indexed by enum value, and cloneReport and sameDesign give deep
 * copies and value comparison of the same tree.
 */
#include "printing/layouttemplate.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <set>

#include "printing/pipelinefields.h"

namespace printing {

using namespace Qt::StringLiterals;

namespace {

// Written as the root's "format" and required to match exactly when reading.
const QString kFormatName = QStringLiteral("PRENDAL.LAY");

// Bounds that keep a hand-edited or hostile template from making the layout pass run away
// (a band kilometres tall, a million elements, regions nested until the stack ends).
constexpr int kMaxDepth = 8;
constexpr int kMaxElements = 20000;
constexpr double kMaxMm = 2000;
// The limits on x, y, width, height and page size all use kMaxMm, while font sizes and pen widths
// are bounded in points.
constexpr double kMinPt = 1, kMaxPt = 200;
constexpr double kMaxPenPt = 20;
constexpr int kMaxFamilyLength = 100;

// Names are indexed by enum value: writing looks up names[value], and reading turns a matching
// index i back into the enum. Each array's order must therefore follow its enum's order, and a new
// enumerator needs its name here in the same place.
const char* const kElementKinds[] = {"Label", "DBText",   "Memo",   "RichText", "Line",
                                     "Calc",  "Variable", "Region", "SubReport"};
const char* const kBandKinds[] = {"Title", "PageHeader", "Detail", "Summary", "PageFooter"};
const char* const kAligns[] = {"Left", "Center", "Right"};
const char* const kLineStyles[] = {"Solid", "Dotted"};

// Used only for reading messages, in the same order as kBandKinds.
const char* const kBandNames[] = {"título", "cabeçalho de página", "detalhe", "sumário",
                                  "rodapé de página"};

template <typename E, size_t N>
QString enumName(E value, const char* const (&names)[N]) {
    // There is no bounds check, so value must be a valid enumerator. Models built by the Reader
    // satisfy this because choice only returns indexes below N.
    return QString::fromLatin1(names[static_cast<size_t>(value)]);
}

// ------------------------------------------------------------------------------------ writing

QJsonObject fontToJson(const FontSpec& f) {
    return {{u"family"_s, f.family},
            {u"size"_s, f.pointSize},
            {u"bold"_s, f.bold},
            {u"italic"_s, f.italic}};
}

// Declared ahead because elementToJson writes a SubReport's whole report and reportToJson writes
// elements, so the two recurse into each other.
QJsonObject reportToJson(const Report& r);

QJsonObject elementToJson(const Element& e) {
    QJsonObject o{{u"kind"_s, enumName(e.kind, kElementKinds)},
                  {u"name"_s, e.name},
                  {u"x"_s, e.x},
                  {u"y"_s, e.y},
                  {u"width"_s, e.width},
                  {u"height"_s, e.height},
                  {u"visible"_s, e.visible},
                  {u"font"_s, fontToJson(e.font)},
                  {u"align"_s, enumName(e.align, kAligns)},
                  {u"autoSize"_s, e.autoSize},
                  {u"wordWrap"_s, e.wordWrap},
                  {u"stretch"_s, e.stretch},
                  {u"caption"_s, e.caption},
                  {u"pipeline"_s, e.pipeline},
                  {u"field"_s, e.field},
                  {u"displayFormat"_s, e.displayFormat},
                  {u"script"_s, e.script},
                  {u"vertical"_s, e.vertical},
                  {u"lineStyle"_s, enumName(e.lineStyle, kLineStyles)},
                  {u"penWidth"_s, e.penWidthPt},
                  {u"parentHeight"_s, e.parentHeight},
                  {u"alignBottom"_s, e.alignBottom}};
    // shiftRelativeTo is written even when empty, while children and subReport are left out when
    // there are none. The reader accepts all three absent for an element that is not a SubReport.
    QJsonArray shift;
    for (const QString& s : e.shiftRelativeTo)
        shift.append(s);
    o.insert(u"shiftRelativeTo"_s, shift);
    if (!e.children.empty()) {
        QJsonArray children;
        for (const Element& c : e.children)
            children.append(elementToJson(c));
        o.insert(u"children"_s, children);
    }
    if (e.subReport) o.insert(u"subReport"_s, reportToJson(*e.subReport));
    return o;
}

QJsonObject reportToJson(const Report& r) {
    QJsonArray bands;
    for (const Band& b : r.bands) {
        QJsonArray elements;
        for (const Element& e : b.elements)
            elements.append(elementToJson(e));
        bands.append(QJsonObject{{u"kind"_s, enumName(b.kind, kBandKinds)},
                                 {u"height"_s, b.height},
                                 {u"closeAtPageBreak"_s, b.closeAtPageBreak},
                                 {u"elements"_s, elements}});
    }
    // The page object always carries all three sizes, and bands keep their model order, which the
    // reader also keeps.
    return {{u"name"_s, r.name},
            {u"title"_s, r.title},
            {u"mainPipeline"_s, r.mainPipeline},
            {u"outlineNode"_s, r.outlineNode},
            {u"outlineField"_s, r.outlineField},
            {u"page"_s, QJsonObject{{u"width"_s, r.page.widthMm},
                                    {u"height"_s, r.page.heightMm},
                                    {u"margin"_s, r.page.marginMm}}},
            {u"bands"_s, bands}};
}

// ------------------------------------------------------------------------------------ reading

QString syntaxError(QJsonParseError::ParseError e) {
    // Each message fills the first slot of the Corrupt reason; codes not listed fall back to a
    // generic text.
    switch (e) {
        case QJsonParseError::UnterminatedObject:
            return QStringLiteral("objeto não terminado");
        case QJsonParseError::MissingNameSeparator:
            return QStringLiteral("falta \":\" depois de um nome");
        case QJsonParseError::UnterminatedArray:
            return QStringLiteral("lista não terminada");
        case QJsonParseError::MissingValueSeparator:
            return QStringLiteral("falta \",\" entre dois valores");
        case QJsonParseError::IllegalValue:
            return QStringLiteral("valor inválido");
        case QJsonParseError::TerminationByNumber:
            return QStringLiteral("o texto termina no meio de um número");
        case QJsonParseError::IllegalNumber:
            return QStringLiteral("número inválido");
        case QJsonParseError::IllegalEscapeSequence:
            return QStringLiteral("sequência de escape inválida");
        case QJsonParseError::IllegalUTF8String:
            return QStringLiteral("texto que não é UTF-8");
        case QJsonParseError::UnterminatedString:
            return QStringLiteral("texto não terminado");
        case QJsonParseError::MissingObject:
            return QStringLiteral("falta um objeto");
        case QJsonParseError::DeepNesting:
            return QStringLiteral("aninhamento profundo demais");
        case QJsonParseError::DocumentTooLarge:
            return QStringLiteral("documento grande demais");
        case QJsonParseError::GarbageAtEnd:
            return QStringLiteral("conteúdo depois do fim");
        default:
            return QStringLiteral("erro de sintaxe");
    }
}

// Line and column (from 1) of a byte offset, as an editor shows them.
QString positionOf(const QByteArray& text, int offset) {
    int line = 1, column = 1;
    // Stops at the end of the text if the offset points beyond it.
    for (int i = 0; i < offset && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            ++column;
        }
    }
    return QStringLiteral("linha %1, coluna %2").arg(line).arg(column);
}

// Thrown by Reader at the first bad value and caught only in templateFromJson, which returns its
// problem and reason unchanged, so no partial model escapes.
struct Refusal {
    TemplateProblem problem;
    QString reason;
};

// at_ and elements_ carry over between calls. templateFromJson makes a new Reader for each read,
// so the location and the element count start afresh every time.
class Reader {
  public:
    std::unique_ptr<Report> report(const QJsonObject& o, const QString& parentMain, int depth);

  private:
    // Every structural or range error goes through here as TemplateProblem::Corrupt, with `what`
    // wrapped in the standard reason text. Unknown pipelines and fields are thrown separately as
    // UnknownSource.
    [[noreturn]] static void corrupt(const QString& what) {
        throw Refusal{TemplateProblem::Corrupt,
                      QStringLiteral("não é um modelo de layout válido (%1)").arg(what)};
    }

    // Every key of `o` must be one of `known`.
    void onlyKeys(const QJsonObject& o, std::initializer_list<const char*> known) const {
        // Keys are compared case-sensitively, so "Name" is refused even though "name" is known.
        for (auto it = o.begin(); it != o.end(); ++it) {
            bool ok = false;
            for (const char* k : known)
                ok = ok || it.key() == QLatin1String(k);
            if (!ok)
                corrupt(QStringLiteral("%1: propriedade desconhecida \"%2\"").arg(at_, it.key()));
        }
    }
    QString text(const QJsonObject& o, const char* key, int maxLength = -1) const {
        const QJsonValue v = o.value(QLatin1String(key));
        // An absent key and an empty string both come back empty, so callers that must tell them
        // apart check contains first, as font does.
        if (v.isUndefined()) return {};
        if (!v.isString())
            corrupt(QStringLiteral("%1: \"%2\" deve ser um texto").arg(at_, QLatin1String(key)));
        const QString s = v.toString();
        // maxLength counts the QString's UTF-16 code units, and a negative value means no limit.
        if (maxLength >= 0 && s.size() > maxLength)
            corrupt(QStringLiteral("%1: \"%2\" longo demais").arg(at_, QLatin1String(key)));
        return s;
    }
    bool flag(const QJsonObject& o, const char* key, bool fallback) const {
        const QJsonValue v = o.value(QLatin1String(key));
        // Only JSON true and false pass; 0, 1 or "true" are refused rather than converted.
        if (v.isUndefined()) return fallback;
        if (!v.isBool())
            corrupt(
                QStringLiteral("%1: \"%2\" deve ser true ou false").arg(at_, QLatin1String(key)));
        return v.toBool();
    }
    double number(const QJsonObject& o, const char* key, double fallback, double min,
                  double max) const {
        const QJsonValue v = o.value(QLatin1String(key));
        if (v.isUndefined()) return fallback;
        // A non-number becomes NaN here and fails isfinite as well as isDouble. Qt reads JSON
        // integers as doubles, so 12 and 12.0 are both accepted. Bounds are inclusive, so a width
        // of 0 passes when min is 0.
        const double d = v.toDouble(std::nan(""));
        if (!v.isDouble() || !std::isfinite(d) || d < min || d > max)
            corrupt(QStringLiteral("%1: \"%2\" deve ser um número de %3 a %4")
                        .arg(at_, QLatin1String(key))
                        .arg(min)
                        .arg(max));
        return d;
    }
    template <typename E, size_t N>
    E choice(const QJsonObject& o, const char* key, E fallback, const char* const (&names)[N],
             const QString& what) const {
        const QJsonValue v = o.value(QLatin1String(key));
        if (v.isUndefined()) return fallback;
        // Matching is exact and case-sensitive, and a non-string value never matches and is
        // reported as "?". The fallback applies only when the key is absent.
        for (size_t i = 0; i < N; ++i)
            if (v.isString() && v.toString() == QLatin1String(names[i])) return static_cast<E>(i);
        corrupt(QStringLiteral("%1: %2 desconhecido \"%3\"")
                    .arg(at_, what, v.isString() ? v.toString() : QStringLiteral("?")));
    }
    QJsonObject object(const QJsonObject& o, const char* key) const {
        const QJsonValue v = o.value(QLatin1String(key));
        // An absent key gives an empty object, so a missing "font" or "page" yields all defaults
        // through the same checks.
        if (v.isUndefined()) return {};
        if (!v.isObject())
            corrupt(QStringLiteral("%1: \"%2\" deve ser um objeto").arg(at_, QLatin1String(key)));
        return v.toObject();
    }
    QJsonArray array(const QJsonObject& o, const char* key) const {
        const QJsonValue v = o.value(QLatin1String(key));
        if (v.isUndefined()) return {};
        if (!v.isArray())
            corrupt(QStringLiteral("%1: \"%2\" deve ser uma lista").arg(at_, QLatin1String(key)));
        return v.toArray();
    }

    // An empty pipeline means no data source, so a field without one is a malformed template
    // (Corrupt). A named pipeline or field that findPipeline or hasField does not find is
    // UnknownSource instead, which lets callers tell a broken file from one made for other data.
    void source(const QString& pipeline, const QString& field) const {
        if (pipeline.isEmpty()) {
            if (!field.isEmpty())
                corrupt(QStringLiteral("%1: campo \"%2\" sem pipeline").arg(at_, field));
            return;
        }
        if (!findPipeline(pipeline))
            throw Refusal{TemplateProblem::UnknownSource,
                          QStringLiteral("usa o pipeline \"%1\", que não existe").arg(pipeline)};
        if (!field.isEmpty() && !hasField(pipeline, field))
            throw Refusal{TemplateProblem::UnknownSource,
                          QStringLiteral("usa o campo \"%1\" do pipeline \"%2\", que não existe")
                              .arg(field, pipeline)};
    }

    FontSpec font(const QJsonObject& o) const {
        onlyKeys(o, {"family", "size", "bold", "italic"});
        FontSpec f;
        const QString family = text(o, "family", kMaxFamilyLength);
        // family is replaced only when the key is present, so an absent family keeps FontSpec's
        // default while an explicit "" sets an empty family.
        if (o.contains(QLatin1String("family"))) f.family = family;
        // An absent size keeps FontSpec's own value; a given one must lie within 1 to 200 points.
        f.pointSize = number(o, "size", f.pointSize, kMinPt, kMaxPt);
        f.bold = flag(o, "bold", f.bold);
        f.italic = flag(o, "italic", f.italic);
        return f;
    }

    Element element(const QJsonObject& o, const QString& main, int depth);

    QString at_;  // where the reader is, for messages: "banda detalhe, elemento 3"
    // Counts every element read so far in the whole template, at any depth and in every
    // sub-report, so kMaxElements bounds the total rather than each band.
    int elements_ = 0;
};

Element Reader::element(const QJsonObject& o, const QString& main, int depth) {
    // Counted before anything else, so the 20001st element is refused before its keys are even
    // checked.
    if (++elements_ > kMaxElements)
        corrupt(QStringLiteral("mais de %1 elementos").arg(kMaxElements));
    onlyKeys(o, {"kind",
                 "name",
                 "x",
                 "y",
                 "width",
                 "height",
                 "visible",
                 "font",
                 "align",
                 "autoSize",
                 "wordWrap",
                 "stretch",
                 "caption",
                 "pipeline",
                 "field",
                 "displayFormat",
                 "script",
                 "vertical",
                 "lineStyle",
                 "penWidth",
                 "parentHeight",
                 "alignBottom",
                 "shiftRelativeTo",
                 "children",
                 "subReport"});
    // kind is required, so choice's Label fallback never applies; a missing kind is refused rather
    // than read as a label.
    if (!o.contains(QLatin1String("kind"))) corrupt(at_ + QStringLiteral(": falta \"kind\""));
    Element e;
    e.kind =
        choice(o, "kind", ElementKind::Label, kElementKinds, QStringLiteral("tipo de elemento"));
    e.name = text(o, "name");
    // Appending the name lets later messages for this element and its children say which element
    // is meant; callers reset at_ before the next element.
    if (!e.name.isEmpty()) at_ += QStringLiteral(" (%1)").arg(e.name);
    // x and y may be negative but width and height may not, and all stay within 2000 in absolute
    // value.
    e.x = number(o, "x", 0, -kMaxMm, kMaxMm);
    e.y = number(o, "y", 0, -kMaxMm, kMaxMm);
    e.width = number(o, "width", 0, 0, kMaxMm);
    e.height = number(o, "height", 0, 0, kMaxMm);
    e.visible = flag(o, "visible", e.visible);
    e.font = font(object(o, "font"));
    e.align = choice(o, "align", e.align, kAligns, QStringLiteral("alinhamento"));
    e.autoSize = flag(o, "autoSize", e.autoSize);
    e.wordWrap = flag(o, "wordWrap", e.wordWrap);
    e.stretch = flag(o, "stretch", e.stretch);
    e.caption = text(o, "caption");
    e.pipeline = text(o, "pipeline");
    e.field = text(o, "field");
    // Checked as soon as both are read, so a bad source is reported before any problem in keys
    // read after it.
    source(e.pipeline, e.field);
    e.displayFormat = text(o, "displayFormat", 200);
    e.script = text(o, "script");
    e.vertical = flag(o, "vertical", e.vertical);
    e.lineStyle = choice(o, "lineStyle", e.lineStyle, kLineStyles, QStringLiteral("traço"));
    e.penWidthPt = number(o, "penWidth", e.penWidthPt, 0, kMaxPenPt);
    e.parentHeight = flag(o, "parentHeight", e.parentHeight);
    e.alignBottom = flag(o, "alignBottom", e.alignBottom);
    // The names are kept as given; this reader does not check whether they name other elements.
    for (const QJsonValue v : array(o, "shiftRelativeTo")) {
        if (!v.isString())
            corrupt(at_ + QStringLiteral(": \"shiftRelativeTo\" deve ser uma lista de nomes"));
        e.shiftRelativeTo.push_back(v.toString());
    }

    const QJsonArray children = array(o, "children");
    if (!children.isEmpty() && e.kind != ElementKind::Region)
        corrupt(at_ + QStringLiteral(": só uma região tem elementos dentro de si"));
    // depth counts region nesting and sub-report nesting together. Band elements of the top report
    // start at 0, and each child level or sub-report adds 1. An element at depth 8 may therefore
    // have neither children nor a sub-report.
    if (depth >= kMaxDepth && !children.isEmpty())
        corrupt(at_ + QStringLiteral(": regiões aninhadas demais"));
    // here holds the location including this element's name, so each child's location is built
    // from it and at_ is put back after the loop.
    const QString here = at_;
    for (int i = 0; i < children.size(); ++i) {
        if (!children[i].isObject()) corrupt(here + QStringLiteral(": elemento que não é objeto"));
        at_ = here + QStringLiteral(", elemento %1").arg(i + 1);
        e.children.push_back(element(children[i].toObject(), main, depth + 1));
    }
    at_ = here;

    const QJsonValue sub = o.value(QLatin1String("subReport"));
    // A SubReport must have a definition object, and any other kind must have none. The sub-report
    // is read with `main`, the main pipeline of the report holding this element, so its
    // outlineField is checked against that pipeline.
    if (e.kind == ElementKind::SubReport) {
        if (!sub.isObject()) corrupt(at_ + QStringLiteral(": sub-relatório sem definição"));
        if (depth >= kMaxDepth) corrupt(at_ + QStringLiteral(": sub-relatórios aninhados demais"));
        e.subReport = report(sub.toObject(), main, depth + 1);
        at_ = here;
    } else if (!sub.isUndefined()) {
        corrupt(at_ + QStringLiteral(": só um sub-relatório tem definição própria"));
    }
    return e;
}

std::unique_ptr<Report> Reader::report(const QJsonObject& o, const QString& parentMain, int depth) {
    const QString outer = at_;
    // A nested report extends the location of the element that holds it, so messages read like
    // "relatório, banda detalhe, elemento 2 (Sub), sub-relatório, ...".
    at_ = outer.isEmpty() ? QStringLiteral("relatório") : outer + QStringLiteral(", sub-relatório");
    onlyKeys(o, {"name", "title", "mainPipeline", "outlineNode", "outlineField", "page", "bands"});
    auto r = std::make_unique<Report>();
    r->name = text(o, "name");
    r->title = text(o, "title");
    r->mainPipeline = text(o, "mainPipeline");
    // An empty main pipeline is allowed, but a named one must exist.
    source(r->mainPipeline, {});
    r->outlineNode = text(o, "outlineNode");
    r->outlineField = text(o, "outlineField");
    // outlineField names a field of the enclosing report's main pipeline. At the top level
    // parentMain is empty, so any outlineField there is refused.
    if (!r->outlineField.isEmpty()) {
        if (parentMain.isEmpty())
            corrupt(at_ + QStringLiteral(": \"outlineField\" sem relatório principal"));
        source(parentMain, r->outlineField);
    }
    const QJsonObject page = object(o, "page");
    onlyKeys(page, {"width", "height", "margin"});
    r->page.widthMm = number(page, "width", r->page.widthMm, 50, kMaxMm);
    r->page.heightMm = number(page, "height", r->page.heightMm, 50, kMaxMm);
    // The margin's upper bound uses the width and height just read, so they must be read first.
    // Example: a 210 by 297 mm page allows at most 210 / 2 - 10 = 95 mm, and a 50 mm wide page
    // allows 15 mm.
    r->page.marginMm = number(page, "margin", r->page.marginMm, 0,
                              std::min(r->page.widthMm, r->page.heightMm) / 2 - 10);

    const QString here = at_;
    // Each band kind may appear at most once per report, and bands are kept in file order.
    std::set<BandKind> seen;
    const QJsonArray bands = array(o, "bands");
    for (const QJsonValue v : bands) {
        // Reset for each band because the previous band and its elements left their own location
        // in at_.
        at_ = here;
        if (!v.isObject()) corrupt(at_ + QStringLiteral(": banda que não é objeto"));
        const QJsonObject bo = v.toObject();
        onlyKeys(bo, {"kind", "height", "closeAtPageBreak", "elements"});
        if (!bo.contains(QLatin1String("kind")))
            corrupt(at_ + QStringLiteral(": banda sem \"kind\""));
        Band b;
        b.kind = choice(bo, "kind", BandKind::Detail, kBandKinds, QStringLiteral("tipo de banda"));
        at_ = here + QStringLiteral(", banda ") +
              QString::fromUtf8(kBandNames[static_cast<size_t>(b.kind)]);
        if (!seen.insert(b.kind).second) corrupt(at_ + QStringLiteral(" repetida"));
        b.height = number(bo, "height", 0, 0, kMaxMm);
        b.closeAtPageBreak = flag(bo, "closeAtPageBreak", false);
        const QString band = at_;
        const QJsonArray elements = array(bo, "elements");
        for (int i = 0; i < elements.size(); ++i) {
            at_ = band + QStringLiteral(", elemento %1").arg(i + 1);
            if (!elements[i].isObject()) corrupt(at_ + QStringLiteral(": não é um objeto"));
            // Elements get this report's main pipeline, which their sub-reports use to check an
            // outlineField. depth passes unchanged, so a sub-report's band elements sit one level
            // below the element that holds the sub-report.
            b.elements.push_back(element(elements[i].toObject(), r->mainPipeline, depth));
        }
        r->bands.push_back(std::move(b));
    }
    // Restored so the enclosing element's location is back in at_ when a sub-report returns.
    at_ = outer;
    return r;
}

// ------------------------------------------------------------------------------------ copies

void deepenChildren(std::vector<Element>& elements) {
    // Replaces each sub-report pointer in the tree, including those inside region children, with a
    // fresh clone of its report. cloneReport calls back into this for the clone's own bands, so
    // sub-reports are copied at every level of nesting.
    for (Element& e : elements) {
        deepenChildren(e.children);
        if (e.subReport) e.subReport = std::shared_ptr<Report>(cloneReport(*e.subReport));
    }
}

// Declared ahead because sameElement and sameElements call each other for region children.
bool sameElements(const std::vector<Element>& a, const std::vector<Element>& b);

bool sameElement(const Element& a, const Element& b) {
    auto fontEq = [](const FontSpec& x, const FontSpec& y) {
        return x.family == y.family && x.pointSize == y.pointSize && x.bold == y.bold &&
               x.italic == y.italic;
    };
    if (!(a.kind == b.kind && a.name == b.name && a.x == b.x && a.y == b.y && a.width == b.width &&
          a.height == b.height && a.visible == b.visible && fontEq(a.font, b.font) &&
          a.align == b.align && a.autoSize == b.autoSize && a.wordWrap == b.wordWrap &&
          a.stretch == b.stretch && a.caption == b.caption && a.pipeline == b.pipeline &&
          a.field == b.field && a.displayFormat == b.displayFormat && a.script == b.script &&
          a.vertical == b.vertical && a.lineStyle == b.lineStyle && a.penWidthPt == b.penWidthPt &&
          a.parentHeight == b.parentHeight && a.alignBottom == b.alignBottom &&
          a.shiftRelativeTo == b.shiftRelativeTo))
        return false;
    if (!sameElements(a.children, b.children)) return false;
    // One side with a sub-report and the other without counts as different, while two absent
    // sub-reports count as equal.
    if (bool(a.subReport) != bool(b.subReport)) return false;
    return !a.subReport || sameDesign(*a.subReport, *b.subReport);
}

bool sameElements(const std::vector<Element>& a, const std::vector<Element>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!sameElement(a[i], b[i])) return false;
    return true;
}

}  // namespace

// Always written as kTemplateFormatVersion, the newest format this program reads.
QByteArray templateToJson(const Report& report) {
    const QJsonObject root{{u"format"_s, kFormatName},
                           {u"version"_s, kTemplateFormatVersion},
                           {u"report"_s, reportToJson(report)}};
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

TemplateResult templateFromJson(const QByteArray& json, std::unique_ptr<Report>& out) {
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &err);
    // A syntax error is reported with its kind and with the line and column of err.offset.
    if (err.error != QJsonParseError::NoError)
        return {TemplateProblem::Corrupt,
                QStringLiteral("não é um modelo de layout válido (%1, %2)")
                    .arg(syntaxError(err.error), positionOf(json, err.offset))};
    const QJsonObject root = doc.object();
    // doc.object() is empty for an array document, so both the isObject check and the format name
    // must pass.
    if (!doc.isObject() || root.value(QLatin1String("format")).toString() != kFormatName)
        return {TemplateProblem::Corrupt, QStringLiteral("não é um modelo de layout do Prendal")};
    const QJsonValue version = root.value(QLatin1String("version"));
    const double v = version.toDouble(-1);
    // The version must be a JSON number holding a whole value of at least 1. So 1 and 1.0 pass,
    // while "1", 0 and 1.5 are refused as Corrupt.
    if (!version.isDouble() || v < 1 || v != std::floor(v))
        return {TemplateProblem::Corrupt,
                QStringLiteral("não é um modelo de layout válido (versão do formato ausente ou "
                               "inválida)")};
    // Checked before any other content, so a file from a newer program is reported as NewerVersion
    // even if its report holds keys or values this version would refuse.
    if (v > kTemplateFormatVersion)
        return {TemplateProblem::NewerVersion,
                QStringLiteral("foi gravado por uma versão mais nova do programa (formato %1; "
                               "esta versão lê até o formato %2)")
                    .arg(v, 0, 'f', 0)
                    .arg(kTemplateFormatVersion)};
    try {
        Reader reader;
        // Only format, version and report may sit at the root.
        for (auto it = root.begin(); it != root.end(); ++it)
            if (it.key() != QLatin1String("format") && it.key() != QLatin1String("version") &&
                it.key() != QLatin1String("report"))
                return {TemplateProblem::Corrupt,
                        QStringLiteral("não é um modelo de layout válido (propriedade "
                                       "desconhecida \"%1\")")
                            .arg(it.key())};
        if (!root.value(QLatin1String("report")).isObject())
            return {TemplateProblem::Corrupt,
                    QStringLiteral("não é um modelo de layout válido (falta o relatório)")};
        // out is assigned only after report returns, so a Refusal thrown while reading leaves out
        // as the caller had it.
        out = reader.report(root.value(QLatin1String("report")).toObject(), {}, 0);
    } catch (const Refusal& r) {
        return {r.problem, r.reason};
    }
    return {TemplateProblem::None, {}};
}

std::unique_ptr<Report> cloneReport(const Report& report) {
    // deepenChildren then gives each sub-report in the copy its own clone, so no sub-report object
    // of the original is left in the copy.
    auto copy = std::make_unique<Report>(report);
    for (Band& b : copy->bands)
        deepenChildren(b.elements);
    return copy;
}

// Bands are compared position by position, so the same bands in another order count as different
// designs.
bool sameDesign(const Report& a, const Report& b) {
    if (!(a.name == b.name && a.title == b.title && a.mainPipeline == b.mainPipeline &&
          a.outlineNode == b.outlineNode && a.outlineField == b.outlineField &&
          a.page.widthMm == b.page.widthMm && a.page.heightMm == b.page.heightMm &&
          a.page.marginMm == b.page.marginMm && a.bands.size() == b.bands.size()))
        return false;
    for (size_t i = 0; i < a.bands.size(); ++i) {
        const Band& x = a.bands[i];
        const Band& y = b.bands[i];
        if (x.kind != y.kind || x.height != y.height || x.closeAtPageBreak != y.closeAtPageBreak ||
            !sameElements(x.elements, y.elements))
            return false;
    }
    return true;
}

}  // namespace printing
