#include "printing/richtext.h"

#include <QStringDecoder>
#include <vector>

namespace printing {

namespace {

// True for the control words that open groups with no printable text, such as font and colour
// tables. The caller then marks the current group hidden, and groups nested inside it inherit that
// flag.
bool isHiddenDestination(const QString& word) {
    static const char* const hidden[] = {
        "fonttbl",  "colortbl",  "stylesheet",        "info",      "pict",      "header",
        "footer",   "listtable", "listoverridetable", "generator", "themedata", "latentstyles",
        "datastore"};
    for (const char* h : hidden)
        if (word == QLatin1String(h)) return true;
    return false;
}

// Decodes the single byte of a \'hh escape as Windows-1252; '?' is used when the decoder yields
// nothing.
QChar cp1252(int byte) {
    const char c = char(byte);
    QStringDecoder dec("Windows-1252");
    const QString s = dec.decode(QByteArrayView(&c, 1));
    return s.isEmpty() ? QLatin1Char('?') : s.front();
}

}  // namespace

QString richTextToPlain(const QString& text) {
    if (!text.startsWith(QLatin1String("{\\rtf"))) return text;
    QString out;
    struct Group {
        bool hidden;
        int ucSkip;
    };
    std::vector<Group> stack{{false, 1}};
    int skip = 0;  // characters to drop after a \uN
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c == u'{') {
            stack.push_back(stack.back());
            // "{\*\dest ...}" is a destination a reader may ignore.
            if (i + 2 < n && text[i + 1] == u'\\' && text[i + 2] == u'*')
                stack.back().hidden = true;
            continue;
        }
        if (c == u'}') {
            if (stack.size() > 1) stack.pop_back();
            continue;
        }
        const bool hidden = stack.back().hidden;
        if (c == u'\r' || c == u'\n') continue;
        if (c != u'\\') {
            if (skip > 0)
                --skip;
            else if (!hidden)
                out += c;
            continue;
        }
        // A lone backslash at the very end stops the scan.
        if (i + 1 >= n) break;
        const QChar k = text[i + 1];
        if (k == u'\\' || k == u'{' || k == u'}') {
            if (!hidden) out += k;
            ++i;
            continue;
        }
        if (k == u'\'') {
            bool ok = false;
            const int byte = text.mid(i + 2, 2).toInt(&ok, 16);
            // Moves past the apostrophe and both hex digits; the loop's ++i then lands on the next
            // character. A \'hh escape counts as one fallback character.
            i += 3;
            if (skip > 0)
                --skip;
            else if (ok && !hidden)
                out += cp1252(byte);
            continue;
        }
        if (!k.isLetter()) {  // control symbols: \~ non-breaking space, \- optional hyphen...
            if (k == u'~' && !hidden) out += QChar(0xA0);
            ++i;
            continue;
        }
        qsizetype j = i + 1;
        while (j < n && text[j].isLetter())
            ++j;
        const QString word = text.mid(i + 1, j - i - 1);
        qsizetype k2 = j;
        if (k2 < n && (text[k2] == u'-' || text[k2].isDigit())) {
            ++k2;
            while (k2 < n && text[k2].isDigit())
                ++k2;
        }
        const int param = text.mid(j, k2 - j).toInt();
        if (k2 < n && text[k2] == u' ') ++k2;  // the delimiter belongs to the control word
        i = k2 - 1;
        // Hiddenness is tested both before and after this word, so the destination word itself
        // emits nothing.
        if (isHiddenDestination(word)) stack.back().hidden = true;
        if (hidden || stack.back().hidden) continue;
        if (word == QLatin1String("par") || word == QLatin1String("line"))
            out += u'\n';
        else if (word == QLatin1String("tab"))
            out += u'\t';
        else if (word == QLatin1String("uc"))
            stack.back().ucSkip = param;
        else if (word == QLatin1String("u")) {
            // A negative parameter is the signed 16-bit form: -3913 + 65536 = 61623.
            out += QChar(char16_t(param < 0 ? param + 65536 : param));
            skip = stack.back().ucSkip;
        }
    }
    // Trailing line breaks from closing \par words are dropped.
    while (out.endsWith(u'\n'))
        out.chop(1);
    return out;
}

}  // namespace printing
