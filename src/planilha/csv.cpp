// .csv as spreadsheet programs save it: fields separated by ';' (the Brazilian default), ',' or a
// tab, quoted as RFC 4180 quotes them; text in UTF-8 (with or without its mark), UTF-16 (Excel's
// "Unicode text") or Windows-1252; decimal comma or point, found from the numbers of the file.

#include <algorithm>
#include <array>

#include "dataset/codepage.h"
#include "planilha/leitura.h"
#include "planilha/texto.h"

namespace planilha {

namespace {

// The text in UTF-8, whatever form it came in; throws when it is no text at all.
std::string emUtf8(std::string_view bytes) {
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF")
        bytes.remove_prefix(3);
    else if (bytes.substr(0, 2) == "\xFF\xFE")
        return dataset::utf16leToUtf8(bytes.substr(2));
    else if (bytes.substr(0, 2) == "\xFE\xFF") {
        std::string trocado(bytes.substr(2));
        for (size_t i = 0; i + 1 < trocado.size(); i += 2)
            std::swap(trocado[i], trocado[i + 1]);
        return dataset::utf16leToUtf8(trocado);
    }
    if (bytes.find('\0') != std::string_view::npos)
        throw ErroPlanilha(
            "o arquivo não é uma planilha que o programa leia (.xlsx, .ods ou .csv).");
    bool utf8 = true;
    for (size_t i = 0; i < bytes.size() && utf8;) {
        if (static_cast<unsigned char>(bytes[i]) < 0x80) {
            ++i;
            continue;
        }
        uint32_t cp = 0;
        const size_t n = dataset::decodeUtf8(bytes, i, cp);
        utf8 = n > 0;
        i += n;
    }
    return utf8 ? std::string(bytes) : dataset::cp1252ToUtf8(bytes);
}

// A record's fields; the strings are kept from record to record so that their room is reused.
struct Registro {
    std::vector<std::string> campos;
    size_t n = 0;

    size_t size() const { return n; }
    const std::string* begin() const { return campos.data(); }
    const std::string* end() const { return campos.data() + n; }
};

// Splits the text into records of fields. A quote opens a quoted field only at the field's start;
// inside one, "" is a quote and line breaks belong to the field.
class Divisor {
  public:
    Divisor(std::string_view texto, char separador) : t_(texto), sep_(separador) {}

    bool proximo(Registro& r) {
        r.n = 0;
        if (i_ >= t_.size()) return false;
        for (;;) {
            std::string& campo = proximoCampo(r);
            if (i_ < t_.size() && t_[i_] == '"') aspas(campo);
            // The plain stretch, to the separator or the line's end.
            const size_t inicio = i_;
            while (i_ < t_.size() && t_[i_] != sep_ && t_[i_] != '\n' && t_[i_] != '\r')
                ++i_;
            campo.append(t_.data() + inicio, i_ - inicio);
            if (i_ >= t_.size()) return true;
            const char c = t_[i_++];
            if (c == sep_) continue;
            if (c == '\r' && i_ < t_.size() && t_[i_] == '\n') ++i_;
            return true;
        }
    }

  private:
    // The field to fill: the next one kept, or a scratch one past the columns kept.
    std::string& proximoCampo(Registro& r) {
        if (r.n >= kMaxColunas) {
            descarte_.clear();
            return descarte_;
        }
        if (r.n == r.campos.size()) r.campos.emplace_back();
        std::string& campo = r.campos[r.n++];
        campo.clear();
        return campo;
    }

    // The quoted part of a field, from its opening quote to its closing one.
    void aspas(std::string& campo) {
        ++i_;
        for (;;) {
            const size_t fim = t_.find('"', i_);
            if (fim == std::string_view::npos) {
                campo.append(t_.substr(i_));
                i_ = t_.size();
                return;
            }
            campo.append(t_.data() + i_, fim - i_);
            i_ = fim + 1;
            if (i_ < t_.size() && t_[i_] == '"') {
                campo += '"';
                ++i_;
            } else {
                return;
            }
        }
    }

    std::string_view t_;
    char sep_;
    size_t i_ = 0;
    std::string descarte_;
};

// The separator whose first records make a title row with "Item", the most columns winning; with
// no such row, the one that splits the first records into the most columns alike.
char separadorDe(std::string_view texto) {
    char melhor = ';';
    size_t melhorItem = 0, melhorColunas = 0;
    for (const char sep : {';', ',', '\t'}) {
        Divisor d(texto, sep);
        Registro r;
        size_t colunasItem = 0, colunas = SIZE_MAX;
        for (int n = 0; n < 30 && d.proximo(r); ++n) {
            if (r.size() <= 1) continue;
            colunas = std::min(colunas, r.size());
            for (const std::string& campo : r) {
                if (normalizaTitulo(campo) == "item") colunasItem = std::max(colunasItem, r.size());
            }
        }
        if (colunas == SIZE_MAX) colunas = 0;
        if (colunasItem > melhorItem ||
            (melhorItem == 0 && colunasItem == 0 && colunas > melhorColunas)) {
            melhor = sep;
            melhorItem = colunasItem;
            melhorColunas = colunas;
        }
    }
    return melhor;
}

// Whether the numbers of the file use a decimal comma or point. A number with both separators
// tells by the last one; a number with one separator tells unless three digits follow it (then
// it may group thousands). Undecided, the field separator tells: ',' fields go with points.
char decimalDe(const Folha& folha, char separador) {
    int virgulas = 0, pontos = 0;
    for (const auto& linha : folha.linhas) {
        for (const Celula& c : linha) {
            const std::string& s = c.texto;
            if (s.empty() || s.size() > 40) continue;
            size_t digitos = 0;
            bool outro = false;
            for (char ch : s) {
                if (ch >= '0' && ch <= '9')
                    ++digitos;
                else if (ch != '.' && ch != ',' && ch != '-' && ch != ' ' && ch != '%' &&
                         ch != 'R' && ch != '$')
                    outro = true;
            }
            if (outro || digitos == 0) continue;
            const size_t v = s.rfind(','), p = s.rfind('.');
            if (v != std::string::npos && p != std::string::npos) {
                (v > p ? virgulas : pontos)++;
                continue;
            }
            const size_t sepPos = v != std::string::npos ? v : p;
            if (sepPos == std::string::npos) continue;
            const bool varios = s.find(s[sepPos]) != sepPos;
            size_t depois = 0;
            for (size_t k = sepPos + 1; k < s.size() && s[k] >= '0' && s[k] <= '9'; ++k)
                ++depois;
            if (varios) {
                // "1.234.567" groups: the other one is the decimal.
                (s[sepPos] == '.' ? virgulas : pontos)++;
            } else if (depois != 3) {
                (s[sepPos] == ',' ? virgulas : pontos)++;
            }
        }
    }
    if (virgulas != pontos) return virgulas > pontos ? ',' : '.';
    return separador == ',' ? '.' : ',';
}

}  // namespace

Pasta leCsv(std::string_view bytes) {
    if (bytes.size() > kMaxCsv)
        throw ErroPlanilha("a planilha é grande demais para ser importada (passa de " +
                           std::to_string(kMaxCsv >> 20) + " MB).");
    const std::string texto = emUtf8(bytes);
    std::string_view resto = texto;
    char separador = 0;
    // Excel's own line naming the separator.
    if (resto.size() >= 5 && normalizaTitulo(resto.substr(0, 4)) == "sep=") {
        separador = resto[4];
        const size_t fim = resto.find('\n');
        resto = fim == std::string_view::npos ? std::string_view() : resto.substr(fim + 1);
    }
    if (separador == 0) separador = separadorDe(resto);

    Pasta pasta;
    pasta.formato = Formato::Csv;
    Folha folha;
    Limite limite;
    Divisor d(resto, separador);
    Registro r;
    std::vector<Celula> celulas;
    for (size_t linha = 0; linha < kMaxLinhas && d.proximo(r); ++linha) {
        celulas.resize(r.size());
        for (size_t col = 0; col < r.size(); ++col) {
            std::string& campo = r.campos[col];
            if (campo.empty()) continue;
            celulas[col].tipo = Celula::Tipo::Texto;
            celulas[col].texto.swap(campo);
        }
        limite.guardaLinha(folha, linha, celulas);
    }
    pasta.separadorDecimal = decimalDe(folha, separador);
    pasta.folhas.push_back(std::move(folha));
    return pasta;
}

}  // namespace planilha
