#pragma once
// XML of the spreadsheet files: the small parts read as documents with pugixml, the large ones
// (sheets, shared strings, .ods content) in one pass by VarreduraXml. Either way no document type,
// no entity declaration is expanded (only the five predefined ones and character references), so
// a file cannot make the reader fetch or multiply anything.

#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <optional>
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "planilha/planilha.h"

namespace planilha {

// Parses `texto` in place (it must outlive the document). `oque` names the part for the message
// when it is not well-formed XML.
void leXml(pugi::xml_document& doc, std::string& texto, std::string_view oque, unsigned extras = 0);

// The name without its namespace prefix ("x:row" is "row").
inline std::string_view nomeLocal(std::string_view n) {
    const size_t dois = n.find(':');
    return dois == std::string_view::npos ? n : n.substr(dois + 1);
}

// The first child element, or attribute, of a local name.
pugi::xml_node filho(pugi::xml_node no, std::string_view local);
pugi::xml_attribute atributo(pugi::xml_node no, std::string_view local);

// A text another thread is still writing, from its start on: a large part being unpacked while it
// is read.
class TextoEmCurso {
  public:
    virtual ~TextoEmCurso() = default;
    // Where the whole text will be; only what `espera` has handed over may be read.
    virtual std::string_view inteiro() const = 0;
    // Waits until the first `ate` bytes are written, or all of them, and gives how many are (0
    // waits for nothing). Throws ErroPlanilha when the text ends damaged before that.
    virtual size_t espera(size_t ate) = 0;
};

// One pass over the XML of a large part (a sheet, the shared strings, an .ods content), without a
// tree: each call to `proximo` gives the next start tag, end tag or piece of text, with names and
// values as views into the text. The text must be well-formed as far as the reader goes (tags
// closed in order, attributes quoted), or ErroPlanilha is thrown with the same sentence `leXml`
// gives. The document type and its entity declarations are skipped, never expanded; comments and
// processing instructions too.
class VarreduraXml {
  public:
    enum class Evento : uint8_t { Abre, Fecha, Texto, Fim };

    // `texto` must outlive the reader; `oque` names the part for the message.
    VarreduraXml(std::string_view texto, std::string oque);
    // The text as it is written: the reader waits for what it has not got yet, and never reads
    // past what has been handed over. `fonte` must outlive the reader.
    VarreduraXml(TextoEmCurso& fonte, std::string oque);

    Evento proximo();

    // Of the element just opened or closed: its name as written ("x:row").
    std::string_view nome() const { return nome_; }
    // Elements open around the reader, the one just opened included (the root is 1).
    size_t profundidade() const { return pilha_.size(); }
    // Of the element just opened: an attribute's value as written (references not decoded), or
    // nothing when it has no such attribute.
    std::optional<std::string_view> atributo(std::string_view nome) const {
        for (const auto& [n, v] : atributos_)
            if (n == nome) return v;
        return std::nullopt;
    }
    const std::vector<std::pair<std::string_view, std::string_view>>& atributos() const {
        return atributos_;
    }
    // Of a piece of text: appends it to `out`, references decoded (a CDATA section as it is).
    void texto(std::string& out) const;

    // After an element is opened: when it holds plain text only (no tag, comment or CDATA),
    // appends the text decoded, reads its end tag and gives true; otherwise reads nothing and
    // gives false. The common case of a value, taken without an event for each of its parts.
    bool textoSimples(std::string& out);

    // For a reader that knows the shapes its part is usually written in: the text from the
    // reader's place on (nothing while an empty element's end is still to be given), and a way
    // past a piece of it that reader has read and checked itself. The piece must be whole
    // elements, well-formed, such as `proximo` would have read without complaint.
    std::string_view adiante() {
        if (fechaPendente_) return {};
        // What has been written meanwhile, taken without waiting.
        if (fonte_ && t_.size() - i_ < kPerto && t_.size() < total_)
            t_ = std::string_view(t_.data(), fonte_->espera(0));
        return t_.substr(i_);
    }
    void avanca(size_t n) { i_ += n; }

    // After an element is opened: reads on to its end tag, whatever it holds.
    void pula();
    // Reads on to the end of the element opened at `profundidade` (the reader inside it).
    void fecha(size_t profundidade);

    [[noreturn]] void invalido() const;

  private:
    // A piece met the end of what has been written before its own end: it is read again, whole,
    // once more has been written.
    struct Falta {};
    static constexpr size_t kPerto = 4096;

    Evento le();
    Evento abre();
    void pulaDeclaracao();
    // At the end of what has been written: waits for more when more is coming, otherwise the
    // text ends where it should not.
    [[noreturn]] void faltaOuInvalido() const;
    void cresce();

    TextoEmCurso* fonte_ = nullptr;
    size_t total_ = 0;
    std::string_view t_;
    std::string oque_;
    size_t i_ = 0;
    std::string_view nome_, texto_;
    bool cdata_ = false, fechaPendente_ = false, raiz_ = false;
    std::vector<std::string_view> pilha_;
    std::vector<std::pair<std::string_view, std::string_view>> atributos_;
};

namespace detalhe {
// What each byte is to `atributoComum`: it may start a name, or go on with one.
enum : uint8_t { kComecaNome = 1, kSegueNome = 2 };
struct TabelaComum {
    uint8_t de[256] = {};
    constexpr TabelaComum() {
        for (int c = 0; c < 256; ++c) {
            const bool letra = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
            const bool segue = letra || (c >= '0' && c <= '9') || c == ':' || c == '-';
            de[c] = uint8_t((letra ? kComecaNome : 0) | (segue ? kSegueNome : 0));
        }
    }
};
inline constexpr TabelaComum kComum;

inline uint8_t de(const char* c) {
    return kComum.de[static_cast<unsigned char>(*c)];
}

#if defined(__SSE2__)
// Sixteen bytes at a time (never past `fim`, which may be where another thread is writing): the
// first that does not go on with a name.
inline const char* fimDoNome16(const char* p, const char* fim) {
    const __m128i a = _mm_set1_epi8('a' - 1), z = _mm_set1_epi8('z' + 1),
                  zero = _mm_set1_epi8('0' - 1), nove = _mm_set1_epi8('9' + 1),
                  dois = _mm_set1_epi8(':'), traco = _mm_set1_epi8('-'),
                  caixa = _mm_set1_epi8(0x20);
    while (fim - p >= 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i baixa = _mm_or_si128(x, caixa);
        const __m128i letra = _mm_and_si128(_mm_cmpgt_epi8(baixa, a), _mm_cmplt_epi8(baixa, z));
        const __m128i digito = _mm_and_si128(_mm_cmpgt_epi8(x, zero), _mm_cmplt_epi8(x, nove));
        const __m128i segue =
            _mm_or_si128(_mm_or_si128(letra, digito),
                         _mm_or_si128(_mm_cmpeq_epi8(x, dois), _mm_cmpeq_epi8(x, traco)));
        const unsigned fora = ~static_cast<unsigned>(_mm_movemask_epi8(segue)) & 0xFFFF;
        if (fora) return p + __builtin_ctz(fora);
        p += 16;
    }
    return p;
}

#endif

// The first byte from `p` on that is one of `Cs` (`fim` when none), sixteen at a time where the
// processor can (never past `fim`, which may be where another thread is writing).
template <char... Cs>
inline const char* primeiroDe(const char* p, const char* fim) {
#if defined(__SSE2__)
    while (fim - p >= 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        __m128i achou = _mm_setzero_si128();
        ((achou = _mm_or_si128(achou, _mm_cmpeq_epi8(x, _mm_set1_epi8(Cs)))), ...);
        if (const unsigned m = static_cast<unsigned>(_mm_movemask_epi8(achou)))
            return p + __builtin_ctz(m);
        p += 16;
    }
#endif
    while (p < fim && ((*p != Cs) && ...))
        ++p;
    return p;
}

// Where a text stops being what it reads as: its first '<', '&', '\r' or NUL.
inline const char* marcaOuReferencia(const char* p, const char* fim) {
    return primeiroDe<'<', '&', '\r', '\0'>(p, fim);
}

// Whether the `n` bytes at `a` and at `b` are the same: for the short, known texts of tags, where
// the library's routine spends more in choosing its way than in comparing.
inline bool mesmosBytes(const char* a, const char* b, size_t n) {
#if defined(__SSE2__)
    const auto bloco = [](const char* x, const char* y) {
        return _mm_movemask_epi8(
                   _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(x)),
                                  _mm_loadu_si128(reinterpret_cast<const __m128i*>(y)))) == 0xFFFF;
    };
    if (n >= 16) {
        // The last block overlaps the one before it rather than going past the end.
        for (size_t i = 0; i + 16 < n; i += 16)
            if (!bloco(a + i, b + i)) return false;
        return bloco(a + n - 16, b + n - 16);
    }
#endif
    if (n >= 8) {
        uint64_t x, y, u, v;
        std::memcpy(&x, a, 8);
        std::memcpy(&y, b, 8);
        std::memcpy(&u, a + n - 8, 8);
        std::memcpy(&v, b + n - 8, 8);
        return ((x ^ y) | (u ^ v)) == 0;
    }
    for (size_t i = 0; i < n; ++i)
        if (a[i] != b[i]) return false;
    return true;
}

// The closing quote of an attribute's value in double quotes that starts at `p`, as the readers of
// the usual shapes take it (no '<' or NUL in it); null when there is none before `fim`.
inline const char* fimDoValor(const char* p, const char* fim) {
    p = primeiroDe<'"', '<', '\0'>(p, fim);
    return p < fim && *p == '"' ? p : nullptr;
}

// Where a text that needs nothing decoded ends: its first '<', '&' or NUL.
inline const char* marcaOuNul(const char* p, const char* fim) {
    return primeiroDe<'<', '&', '\0'>(p, fim);
}

#if !defined(__SSE2__)
inline const char* fimDoNome16(const char* p, const char*) {
    return p;
}
#endif
}  // namespace detalhe

// For the readers of the shapes programs usually write: the attribute ` name="value"` starting at
// `p` (at its blank), its name and value as written, and where it ends; null when what is there
// has any other shape (another blank, single quotes, a name of other characters than letters,
// digits past the first, ':' and '-' past the first) or breaks off, or when the value holds a '<'
// or a NUL. What it accepts the general reading takes alike.
inline const char* atributoComum(const char* p, const char* fim, std::string_view& nome,
                                 std::string_view& valor) {
    using namespace detalhe;
    if (fim - p < 2 || *p != ' ' || !(de(p + 1) & kComecaNome)) return nullptr;
    const char* const n = ++p;
    p = fimDoNome16(p + 1, fim);
    while (p < fim && (de(p) & kSegueNome))
        ++p;
    if (fim - p < 2 || p[0] != '=' || p[1] != '"') return nullptr;
    nome = std::string_view(n, static_cast<size_t>(p - n));
    p += 2;
    const char* const v = p;
    if (!(p = fimDoValor(p, fim))) return nullptr;
    valor = std::string_view(v, static_cast<size_t>(p - v));
    return p + 1;
}

// Appends raw XML text to `out` with the five predefined entities and character references
// decoded, line ends as "\n"; any other reference is kept as written (no entity is declared).
// In an attribute's value (`atributo`), tabs and line breaks are blanks, as XML reads them.
// False, with what comes before it appended, at a NUL byte, which XML never holds.
bool decodificaXml(std::string_view cru, std::string& out, bool atributo = false);

// An attribute or text holding a count ("3", " 12"): digits after blanks; a number too large is
// the largest; `seNada` when there is none, 0 when it is no number.
unsigned long long inteiroXml(std::string_view valor, unsigned long long seNada);
inline unsigned long long inteiroXml(const std::optional<std::string_view>& valor,
                                     unsigned long long seNada) {
    return valor ? inteiroXml(*valor, seNada) : seNada;
}

}  // namespace planilha
