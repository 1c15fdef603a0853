/*
 * Reads a spreadsheet's XML parts in one of two ways. For small parts, leXml builds a pugixml
 * tree, and filho and atributo search it by local name. For large parts, VarreduraXml is a pull
 * reader over a view of the text: it keeps its place i_ in t_, a stack of open element names, and
 * the attributes of the last start tag, all as views into the text. le reads one event at a time.
 * When the text is still being written, a piece cut short throws Falta; proximo catches it, cresce
 * waits for more text, and le reads the same piece again, because i_ only moves once a whole piece
 * has been taken. decodificaXml and inteiroXml turn raw text and counts into values.
 */
#include "planilha/xml.h"

#include <cstring>

#include "dataset/codepage.h"

namespace planilha {

// pugixml parses in place, so it rewrites texto and leaves the document's names and values
// pointing into it; a parse failure becomes ErroPlanilha naming the part.
void leXml(pugi::xml_document& doc, std::string& texto, std::string_view oque, unsigned extras) {
    // Without parse_doctype the document type is skipped, entity declarations with it.
    const unsigned opcoes = pugi::parse_default | pugi::parse_ws_pcdata_single | extras;
    const pugi::xml_parse_result r =
        doc.load_buffer_inplace(texto.data(), texto.size(), opcoes, pugi::encoding_auto);
    if (!r) {
        throw ErroPlanilha("a planilha está danificada: " + std::string(oque) +
                           " não é um XML válido.");
    }
}

// Children that are not elements are skipped, and the prefix is ignored: "x:row" and "row" both
// match "row". Gives an empty, false node when there is no match.
pugi::xml_node filho(pugi::xml_node no, std::string_view local) {
    for (pugi::xml_node c = no.first_child(); c; c = c.next_sibling()) {
        if (c.type() == pugi::node_element && nomeLocal(c.name()) == local) return c;
    }
    return {};
}

// Matches by local name, so "r:id" is found as "id"; gives an empty, false attribute when there is
// no match.
pugi::xml_attribute atributo(pugi::xml_node no, std::string_view local) {
    for (pugi::xml_attribute a = no.first_attribute(); a; a = a.next_attribute()) {
        if (nomeLocal(a.name()) == local) return a;
    }
    return {};
}

}  // namespace planilha

namespace planilha {

namespace {

// The four blank characters XML allows between markup.
bool branco(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The characters of a name: letters, digits, '-', '.', '_', ':' and any byte of a character
// past ASCII; a name ends at the first other one.
struct CaracteresDeNome {
    bool tabela[256] = {};
    constexpr CaracteresDeNome() {
        for (int c = 0; c < 256; ++c)
            tabela[c] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                        c == '-' || c == '.' || c == '_' || c == ':' || c >= 0x80;
    }
};
// Built at compile time, so each name byte costs one table lookup.
constexpr CaracteresDeNome kNome;

// Where a name ends.
size_t fimDoNome(std::string_view t, size_t i) {
    const char* p = t.data();
    const size_t n = t.size();
    // Returns i unchanged when the first byte cannot be in a name; callers treat that as an empty
    // name.
    while (i < n && kNome.tabela[static_cast<unsigned char>(p[i])])
        ++i;
    return i;
}

// The reference at the start of `s` ("&amp;", "&#233;"): how long it is and what it stands for;
// 0 when it is none the reader decodes.
size_t referencia(std::string_view s, std::string& out) {
    // The search starts at 1 to skip the '&'. The ';' must come within 12 bytes, which is enough
    // for "&#x10FFFF;" and the five names, so a stray '&' never scans far.
    const size_t fim = s.find(';', 1);
    if (fim == std::string_view::npos || fim > 12) return 0;
    const std::string_view nome = s.substr(1, fim - 1);
    // For "&#x41;", nome is "#x41": hexadecimal digits "41" give cp = 4*16+1 = 65, appended as
    // "A". Only a lowercase 'x' marks hexadecimal.
    if (nome.size() >= 2 && nome[0] == '#') {
        uint32_t cp = 0;
        const bool hexa = nome[1] == 'x';
        const std::string_view digitos = nome.substr(hexa ? 2 : 1);
        if (digitos.empty()) return 0;
        for (const char c : digitos) {
            uint32_t d;
            if (c >= '0' && c <= '9')
                d = static_cast<uint32_t>(c - '0');
            else if (hexa && c >= 'a' && c <= 'f')
                d = static_cast<uint32_t>(c - 'a' + 10);
            else if (hexa && c >= 'A' && c <= 'F')
                d = static_cast<uint32_t>(c - 'A' + 10);
            else
                return 0;
            cp = cp * (hexa ? 16 : 10) + d;
            // Checked after each digit, so cp can never wrap.
            if (cp > 0x10FFFF) return 0;
        }
        // Zero and the surrogate range are not characters, so the reference is treated as unknown
        // and kept as written.
        if (cp == 0 || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
        dataset::appendUtf8(out, cp);
        return fim + 1;
    }
    static constexpr std::pair<std::string_view, char> kNomes[] = {
        {"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"quot", '"'}, {"apos", '\''}};
    for (const auto& [n, c] : kNomes) {
        if (nome == n) {
            out += c;
            return fim + 1;
        }
    }
    // Any other name, such as "&nbsp;", gives 0.
    return 0;
}

}  // namespace

bool decodificaXml(std::string_view cru, std::string& out, bool atributo) {
    for (size_t i = 0; i < cru.size();) {
        // The plain stretch up to the next character that needs a look.
        size_t j = i;
        // Stops at '&', '\r' or NUL, and in an attribute also at '\n' and '\t'; everything else is
        // copied as one stretch.
        while (j < cru.size() && cru[j] != '&' && cru[j] != '\r' && cru[j] != '\0' &&
               !(atributo && (cru[j] == '\n' || cru[j] == '\t')))
            ++j;
        out.append(cru.data() + i, j - i);
        if (j == cru.size()) break;
        const char c = cru[j];
        if (c == '\0') return false;
        if (c == '&') {
            const size_t n = referencia(cru.substr(j), out);
            // Only the '&' is emitted, and scanning resumes right after it, so the rest of an
            // unknown reference goes out as plain text.
            if (n == 0) {
                out += '&';
                i = j + 1;
            } else {
                i = j + n;
            }
        } else if (c == '\r') {
            // "\r\n" and a lone "\r" end a line as "\n" does.
            out += atributo ? ' ' : '\n';
            // "a\r\nb" becomes "a\nb" (or "a b" in an attribute): the '\n' after a '\r' is
            // consumed with it.
            i = j + 1 + (j + 1 < cru.size() && cru[j + 1] == '\n');
        } else {
            // A tab or newline in an attribute value.
            out += ' ';
            i = j + 1;
        }
    }
    return true;
}

unsigned long long inteiroXml(std::string_view v, unsigned long long seNada) {
    // Only a truly empty value gives seNada; "  " trims to nothing and gives 0.
    if (v.empty()) return seNada;
    while (!v.empty() && branco(v.front()))
        v.remove_prefix(1);
    if (!v.empty() && v.front() == '+') v.remove_prefix(1);
    unsigned long long n = 0;
    for (const char c : v) {
        // Digits end at the first other character: "12px" gives 12, "x" gives 0.
        if (c < '0' || c > '9') break;
        const unsigned d = static_cast<unsigned>(c - '0');
        // Tests whether n*10+d would pass the maximum, and saturates instead of wrapping.
        if (n > (~0ull - d) / 10) return ~0ull;
        n = n * 10 + d;
    }
    return n;
}

VarreduraXml::VarreduraXml(std::string_view texto, std::string oque)
    : total_(texto.size()), t_(texto), oque_(std::move(oque)) {
    // A UTF-8 byte order mark is skipped.
    if (t_.substr(0, 3) == "\xEF\xBB\xBF") i_ = 3;

    pilha_.reserve(16);
    atributos_.reserve(8);
}

VarreduraXml::VarreduraXml(TextoEmCurso& fonte, std::string oque)
    : fonte_(&fonte), total_(fonte.inteiro().size()), oque_(std::move(oque)) {
    // Waits for at most three bytes, just enough to test for the byte order mark; t_ only ever
    // covers what espera has handed over.
    t_ = std::string_view(fonte.inteiro().data(), fonte.espera(std::min<size_t>(total_, 3)));
    if (t_.substr(0, 3) == "\xEF\xBB\xBF") i_ = 3;

    pilha_.reserve(16);
    atributos_.reserve(8);
}

void VarreduraXml::invalido() const {
    throw ErroPlanilha("a planilha está danificada: " + oque_ + " não é um XML válido.");
}

void VarreduraXml::faltaOuInvalido() const {
    // Falta means more text is coming and the piece will be read again whole.
    if (t_.size() < total_) throw Falta{};
    invalido();
}

void VarreduraXml::cresce() {
    // At least twice what the piece has now, so that a long one is read again only a few times.
    const size_t ha = t_.size();
    // Adds as many bytes as are still unread, doubling the unread part: with 10000 held and i_ at
    // 9000, it asks for 11000. It always asks for at least one more byte and never for more than
    // total_.
    const size_t quer = std::min(total_, ha + std::max<size_t>(1, ha - i_));
    t_ = std::string_view(t_.data(), fonte_->espera(quer));
}

VarreduraXml::Evento VarreduraXml::proximo() {
    // Falta is only thrown while t_ is shorter than total_, which never holds for the reader over
    // a whole text.
    if (!fonte_) return le();
    for (;;) {
        try {
            // le restarts the cut-short piece from its beginning, since i_ was left there.
            return le();
        } catch (const Falta&) {
            cresce();
        }
    }
}

void VarreduraXml::texto(std::string& out) const {
    // XML holds no NUL character; a part with one is damaged (and texts made of it would be cut
    // short where they are used as C strings).
    if (cdata_ ? std::memchr(texto_.data(), '\0', texto_.size()) != nullptr
               : !decodificaXml(texto_, out))
        invalido();
    // CDATA is appended unchanged once it has been checked for NUL; decoded text was already
    // appended by decodificaXml in the test above.
    if (cdata_) out.append(texto_);
}

bool VarreduraXml::textoSimples(std::string& out) {
    // After a self-closing tag there is no text: proximo gives the pending end, and true is
    // returned with nothing appended.
    if (fechaPendente_) {
        proximo();
        return true;
    }
    // Only text already held is looked at, so with a source still being written this returns false
    // rather than wait, and the caller falls back to events.
    const void* menor = std::memchr(t_.data() + i_, '<', t_.size() - i_);
    if (!menor) return false;
    const size_t p = static_cast<size_t>(static_cast<const char*>(menor) - t_.data());
    // The element just opened; this must be called right after an Abre.
    const std::string_view nome = pilha_.back();
    // "</" name ">" right after the text.
    if (p + 3 + nome.size() > t_.size() || t_[p + 1] != '/' ||
        t_.compare(p + 2, nome.size(), nome) != 0 || t_[p + 2 + nome.size()] != '>')
        return false;
    if (!decodificaXml(t_.substr(i_, p - i_), out)) invalido();
    // Consumes the end tag as an end event would, setting nome_ and popping the stack.
    i_ = p + 3 + nome.size();
    nome_ = nome;
    pilha_.pop_back();
    return true;
}

void VarreduraXml::pula() {
    // Reads until the element just opened is popped.
    fecha(pilha_.size());
}

void VarreduraXml::fecha(size_t profundidade) {
    // With profundidade 3, reading stops once only two elements remain open.
    while (pilha_.size() >= profundidade) {
        if (proximo() == Evento::Fim) invalido();
    }
}

// The document type, with the declarations between its brackets: skipped whole.
void VarreduraXml::pulaDeclaracao() {
    int colchetes = 0;
    char aspas = 0;
    // Starts past "<!". Brackets and '>' inside quotes are ignored, so in <!DOCTYPE a [<!ENTITY e
    // "x>">]> only the final '>' ends it.
    for (size_t i = i_ + 2; i < t_.size(); ++i) {
        const char c = t_[i];
        if (aspas) {
            if (c == aspas) aspas = 0;
        } else if (c == '"' || c == '\'') {
            aspas = c;
        } else if (c == '[') {
            ++colchetes;
        } else if (c == ']') {
            --colchetes;
        } else if (c == '>' && colchetes <= 0) {
            i_ = i + 1;
            return;
        }
    }
    // i_ was not moved, so after more text arrives the whole declaration is scanned again.
    faltaOuInvalido();
}

VarreduraXml::Evento VarreduraXml::le() {
    // A self-closing tag gives its Abre on one call and its Fecha on the next, with no text
    // between.
    if (fechaPendente_) {
        fechaPendente_ = false;
        nome_ = pilha_.back();
        pilha_.pop_back();
        return Evento::Fecha;
    }
    for (;;) {
        // A finished text is only valid with the root seen and every element closed.
        if (i_ >= t_.size()) {
            if (t_.size() < total_) throw Falta{};
            if (!pilha_.empty() || !raiz_) invalido();
            return Evento::Fim;
        }
        if (t_[i_] != '<') {
            const void* menor = std::memchr(t_.data() + i_, '<', t_.size() - i_);
            // Text that runs into the end of what has been written is read again whole, so one
            // stretch of text never comes as two events.
            if (!menor && t_.size() < total_) throw Falta{};
            const size_t fim =
                menor ? static_cast<size_t>(static_cast<const char*>(menor) - t_.data())
                      : t_.size();
            texto_ = t_.substr(i_, fim - i_);
            i_ = fim;
            // Outside the root only blanks may stand, and they say nothing.
            if (pilha_.empty()) {
                for (const char c : texto_)
                    if (!branco(c)) invalido();
                continue;
            }
            cdata_ = false;
            return Evento::Texto;
        }
        // A lone '<' at the end of what has been written.
        if (i_ + 1 >= t_.size()) faltaOuInvalido();
        const char c = t_[i_ + 1];
        if (c == '/') {
            const size_t fimNome = fimDoNome(t_, i_ + 2);
            const std::string_view nome = t_.substr(i_ + 2, fimNome - i_ - 2);
            size_t k = fimNome;
            while (k < t_.size() && branco(t_[k]))
                ++k;
            if (k >= t_.size()) faltaOuInvalido();
            // The end tag must repeat the open name exactly, prefix included; blanks may come
            // before its '>'.
            if (t_[k] != '>' || pilha_.empty() || pilha_.back() != nome) invalido();
            i_ = k + 1;
            nome_ = nome;
            pilha_.pop_back();
            return Evento::Fecha;
        }
        // A processing instruction, the XML declaration included, is skipped whole.
        if (c == '?') {
            const size_t fim = t_.find("?>", i_ + 2);
            if (fim == std::string_view::npos) faltaOuInvalido();
            i_ = fim + 2;
            continue;
        }
        if (c == '!') {
            const std::string_view resto = t_.substr(i_);
            // What kind of declaration it is shows in its first nine characters.
            if (resto.size() < 9 && t_.size() < total_) throw Falta{};
            if (resto.substr(0, 4) == "<!--") {
                const size_t fim = t_.find("-->", i_ + 4);
                if (fim == std::string_view::npos) faltaOuInvalido();
                i_ = fim + 3;
                continue;
            }
            if (resto.substr(0, 9) == "<![CDATA[") {
                const size_t fim = t_.find("]]>", i_ + 9);
                if (fim == std::string_view::npos) faltaOuInvalido();
                // CDATA outside the root is invalid.
                if (pilha_.empty()) invalido();
                texto_ = t_.substr(i_ + 9, fim - i_ - 9);
                i_ = fim + 3;
                cdata_ = true;
                return Evento::Texto;
            }
            // A document type is allowed only before the root; anything else after "<!" is
            // invalid.
            if (resto.substr(0, 9) == "<!DOCTYPE" && !raiz_) {
                pulaDeclaracao();
                continue;
            }
            invalido();
        }
        // Anything else after '<' is a start tag.
        return abre();
    }
}

VarreduraXml::Evento VarreduraXml::abre() {
    // One root only.
    if (pilha_.empty() && raiz_) invalido();
    const size_t fimNome = fimDoNome(t_, i_ + 1);
    // A name that reaches the end of what has been written may not be complete yet.
    if (fimNome >= t_.size()) faltaOuInvalido();
    // A name starts with a letter, '_', ':' or a character past ASCII.
    if (fimNome == i_ + 1 || (t_[i_ + 1] >= '0' && t_[i_ + 1] <= '9') || t_[i_ + 1] == '-' ||
        t_[i_ + 1] == '.')
        invalido();
    // Kept in a local until the end: stored and read back at once, the name would wait for
    // the store on every tag.
    const std::string_view elemento = t_.substr(i_ + 1, fimNome - i_ - 1);
    // Views from the previous start tag's attributes are dropped here; they stay valid only until
    // the next start tag.
    atributos_.clear();
    size_t k = fimNome;
    // The name must be followed by a blank, '/' or '>': "<a\"" is invalid.
    if (k < t_.size() && !branco(t_[k]) && t_[k] != '/' && t_[k] != '>') invalido();
    for (;;) {
        while (k < t_.size() && branco(t_[k]))
            ++k;
        if (k >= t_.size()) faltaOuInvalido();
        if (t_[k] == '>') {
            ++k;
            break;
        }
        if (t_[k] == '/') {
            if (k + 1 >= t_.size()) faltaOuInvalido();
            if (t_[k + 1] != '>') invalido();
            k += 2;
            // For "<a/>", the element is pushed now and popped by the next call to le.
            fechaPendente_ = true;
            break;
        }
        const size_t fimAtributo = fimDoNome(t_, k);
        // A missing attribute name, as in "<a =", is invalid.
        if (fimAtributo == k) invalido();
        const std::string_view nome = t_.substr(k, fimAtributo - k);
        k = fimAtributo;
        while (k < t_.size() && branco(t_[k]))
            ++k;
        if (k >= t_.size()) faltaOuInvalido();
        if (t_[k] != '=') invalido();
        ++k;
        while (k < t_.size() && branco(t_[k]))
            ++k;
        if (k >= t_.size()) faltaOuInvalido();
        if (t_[k] != '"' && t_[k] != '\'') invalido();
        // A '<' or a NUL in a value is not XML; refusing the '<' also keeps a lost quote from
        // taking the next tags into the value.
        const char aspas = t_[k];
        size_t fimValor = k + 1;
        while (fimValor < t_.size() && t_[fimValor] != aspas && t_[fimValor] != '<' &&
               t_[fimValor] != '\0')
            ++fimValor;
        if (fimValor >= t_.size()) faltaOuInvalido();
        if (t_[fimValor] != aspas) invalido();
        // Duplicate names are all kept; atributo gives the first one.
        atributos_.emplace_back(nome, t_.substr(k + 1, fimValor - k - 1));
        k = fimValor + 1;
    }
    i_ = k;
    // Marks the root as seen, so a second top-level element is refused, and so is an end of text
    // with no root.
    raiz_ = true;
    nome_ = elemento;
    pilha_.push_back(elemento);
    return Evento::Abre;
}

}  // namespace planilha
