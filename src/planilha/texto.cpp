/*
 * Folds column titles into a form that compares equal despite case, accents and spacing, and reads
 * and writes numbers that a spreadsheet holds as text. normalizaTitulo decodes UTF-8 and folds
 * each character. leNumeroTexto strips blanks, sign, currency and percent, then checks the
 * thousands groups against the decimal separator. numeroComoTexto writes through arredonda15,
 * which trims a double to 15 significant digits, and uses a comma as the decimal point.
 */
#include "planilha/texto.h"

#include <charconv>
#include <cmath>
#include <cstdint>

#include "dataset/codepage.h"
#include "dataset/format.h"

namespace planilha {

namespace {

// The letter without its accent, for the Latin-1 letters Portuguese uses; 0 for any other.
char semAcento(uint32_t cp) {
    switch (cp) {
        case 0xE0:
        case 0xE1:
        case 0xE2:
        case 0xE3:
        case 0xE4:
        case 0xC0:
        case 0xC1:
        case 0xC2:
        case 0xC3:
        case 0xC4:
            return 'a';
        case 0xE8:
        case 0xE9:
        case 0xEA:
        case 0xEB:
        case 0xC8:
        case 0xC9:
        case 0xCA:
        case 0xCB:
            return 'e';
        case 0xEC:
        case 0xED:
        case 0xEE:
        case 0xEF:
        case 0xCC:
        case 0xCD:
        case 0xCE:
        case 0xCF:
            return 'i';
        case 0xF2:
        case 0xF3:
        case 0xF4:
        case 0xF5:
        case 0xF6:
        case 0xD2:
        case 0xD3:
        case 0xD4:
        case 0xD5:
        case 0xD6:
            return 'o';
        case 0xF9:
        case 0xFA:
        case 0xFB:
        case 0xFC:
        case 0xD9:
        case 0xDA:
        case 0xDB:
        case 0xDC:
            return 'u';
        case 0xE7:
        case 0xC7:
            return 'c';
        default:
            return 0;
    }
}

bool ehDigito(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

std::string normalizaTitulo(std::string_view utf8) {
    std::string out;
    bool espaco = false;
    for (size_t i = 0; i < utf8.size();) {
        uint32_t cp = 0;
        size_t n = dataset::decodeUtf8(utf8, i, cp);
        // A byte that is not valid UTF-8 is taken as the code point of the same value, so Latin-1
        // text still goes through the same folding.
        if (n == 0) {
            cp = static_cast<unsigned char>(utf8[i]);
            n = 1;
        }
        i += n;
        // Blanks of every kind, the no-break space included, count as one.
        if (cp <= ' ' || cp == 0xA0 || cp == 0x202F) {
            // espaco is only set once something was written, so leading blanks vanish; trailing
            // ones vanish too, since a space is only added before a following character.
            espaco = !out.empty();
            continue;
        }
        if (cp == '/') {
            espaco = false;
            out += '/';
            continue;
        }
        // Blanks next to a slash are dropped on both sides: "  Preço  Unit. / R$ " becomes "preco
        // unit./r$".
        if (espaco && out.back() != '/') out += ' ';
        espaco = false;
        if (cp < 0x80) {
            char c = static_cast<char>(cp);
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            out += c;
        } else if (char c = semAcento(cp)) {
            out += c;
        } else {
            dataset::appendUtf8(out, cp);
        }
    }
    return out;
}

bool leNumeroTexto(std::string_view texto, char decimal, double& valor, bool& comPercento) {
    std::string s;
    s.reserve(texto.size());
    // Blanks (also no-break ones) are dropped wherever they are: "1 234,50" and "R$ 12,00".
    for (size_t i = 0; i < texto.size();) {
        uint32_t cp = 0;
        size_t n = dataset::decodeUtf8(texto, i, cp);
        // Invalid UTF-8 fails the read, as does any non-blank character outside ASCII.
        if (n == 0) return false;
        i += n;
        if (cp <= ' ' || cp == 0xA0 || cp == 0x202F) continue;
        if (cp >= 0x80) return false;
        s += static_cast<char>(cp);
    }
    comPercento = false;
    // The percent sign is only noted: valor stays as written, so "10%" gives 10 with comPercento
    // set.
    if (!s.empty() && s.back() == '%') {
        comPercento = true;
        s.pop_back();
    }
    bool negativo = false;
    if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
        negativo = s.front() == '-';
        s.erase(0, 1);
    }
    // The sign may stand before or after "R$": "-R$ 5" and "R$ -5" both read as -5.
    if (s.size() >= 2 && (s[0] == 'R' || s[0] == 'r') && s[1] == '$') s.erase(0, 2);
    if (!negativo && !s.empty() && s.front() == '-') {
        negativo = true;
        s.erase(0, 1);
    }
    if (s.empty()) return false;
    if (decimal == 0) {
        double v = 0;
        if (!dataset::parseNumber(negativo ? "-" + s : s, v) || !std::isfinite(v)) return false;
        valor = v;
        return true;
    }

    // With a known decimal separator the other one is taken as the thousands separator, and a
    // second decimal separator fails the read.
    const char grupo = decimal == ',' ? '.' : ',';
    const size_t posDecimal = s.find(decimal);
    if (posDecimal != std::string::npos && s.find(decimal, posDecimal + 1) != std::string::npos)
        return false;
    const std::string_view inteiro =
        std::string_view(s).substr(0, posDecimal == std::string::npos ? s.size() : posDecimal);
    const std::string_view fracao = posDecimal == std::string::npos
                                        ? std::string_view()
                                        : std::string_view(s).substr(posDecimal + 1);
    std::string limpo = negativo ? "-" : "";
    // Thousands groups, when there are any, are of three digits after the first.
    if (inteiro.find(grupo) != std::string_view::npos) {
        size_t inicio = 0;
        bool primeiro = true;
        while (inicio <= inteiro.size()) {
            size_t fim = inteiro.find(grupo, inicio);
            if (fim == std::string_view::npos) fim = inteiro.size();
            const size_t tamanho = fim - inicio;
            // With ',' as decimal, "1.234,50" splits into "1" and "234", giving "1234.50";
            // "12.34,5" fails on a two-digit group and "1..234" on an empty one.
            if (tamanho == 0 || tamanho > 3 || (!primeiro && tamanho != 3)) return false;
            limpo += inteiro.substr(inicio, tamanho);
            primeiro = false;
            inicio = fim + 1;
        }
    } else {
        limpo += inteiro;
    }
    if (inteiro.empty() && fracao.empty()) return false;
    if (!fracao.empty()) {
        limpo += '.';
        limpo += fracao;
    }
    // This check keeps from_chars from taking an exponent such as "1e5"; a stray '.' or '-' passes
    // here but stops from_chars before the end, failing the read below.
    for (char c : limpo) {
        if (!ehDigito(c) && c != '.' && c != '-') return false;
    }
    double v = 0;
    const auto r = std::from_chars(limpo.data(), limpo.data() + limpo.size(), v);
    if (r.ec != std::errc() || r.ptr != limpo.data() + limpo.size() || !std::isfinite(v))
        return false;
    valor = v;
    return true;
}

double arredonda15(double v) {
    // Zero, infinities and NaN are returned unchanged; otherwise the value is written with 15
    // significant digits and read back, so 0.1 + 0.2 becomes the double nearest 0.3.
    if (!std::isfinite(v) || v == 0) return v;
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 15);
    double out = v;
    std::from_chars(buf, r.ptr, out);
    return out;
}

std::string numeroComoTexto(double v) {
    char buf[64];
    // Shortest round-trip form of the rounded value: 1234.5 gives "1234,5", with no thousands
    // grouping, and a very large or small value may come out in exponent form.
    const auto r = std::to_chars(buf, buf + sizeof buf, arredonda15(v));
    std::string s(buf, r.ptr);
    for (char& c : s) {
        if (c == '.') c = ',';
    }
    return s;
}

}  // namespace planilha
