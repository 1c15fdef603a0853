// The spreadsheet readers on hostile bytes: whatever comes in ends in cells or in ErroPlanilha,
// never in a crash, a hang or memory past the limits. The first byte chooses where the rest goes:
// 'X' the XML of an .xlsx sheet, 'S' its shared strings (the sheet pointing at the first ones;
// what is wrong with them told whatever the sheet points at), 'O' the content of an .ods, each
// packed in an archive as a spreadsheet program packs it; 'V' the XML reader alone, every event
// and text decoded, read whole and handed over in pieces (the two must agree); anything else is a
// whole file (an archive, or text read as .csv). The rows the readers tell as they go are checked
// against what they end with, a read that keeps only some columns against the whole one, and an
// .ods read against the same content in a shape only the general reading takes.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "arquivos.h"
#include "planilha/planilha.h"
#include "planilha/xml.h"
#include "planilha/zip.h"

namespace {

std::string xlsx(std::string folha, std::string textos) {
    const std::string r = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    arquivos::Entradas e = {
        {"xl/workbook.xml",
         "<workbook xmlns:r=\"" + r + "\"><sheets><sheet name=\"A\" r:id=\"f\"/></sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels",
         "<Relationships><Relationship Id=\"f\" Type=\"" + r +
             "worksheet\" Target=\"f.xml\"/><Relationship Id=\"t\" Type=\"" + r +
             "sharedStrings\" Target=\"t.xml\"/></Relationships>"},
        {"xl/f.xml", std::move(folha)},
        {"xl/t.xml", std::move(textos)}};
    return arquivos::zip(e);
}

// Hears the rows as the import does, and holds the readers to what they promise it: rows told in
// ascending order within their sheet, nothing told after giving up, and, when the read ends well
// without giving up, every row told still the very cells the Pasta holds. A read that fails must
// have given up if it told anything.
class Conferente : public planilha::OuvinteDeLinhas {
  public:
    void folha(size_t indice, const std::string&) override {
        if (desistiu_) __builtin_trap();
        folha_ = indice;
        proxima_ = 0;
    }
    void linha(size_t linha, std::span<const planilha::Celula> celulas) override {
        if (desistiu_ || linha < proxima_) __builtin_trap();
        proxima_ = linha + 1;
        ditas_.push_back({folha_, linha, celulas.data(),
                          std::vector<planilha::Celula>(celulas.begin(), celulas.end())});
    }
    void desiste() noexcept override {
        desistiu_ = true;
        ditas_.clear();
    }
    bool disse() const { return !ditas_.empty(); }
    void confere(const planilha::Pasta& pasta) const {
        for (const Dita& d : ditas_) {
            if (d.folha >= pasta.folhas.size() || d.linha >= pasta.folhas[d.folha].linhas.size())
                __builtin_trap();
            const std::vector<planilha::Celula>& agora = pasta.folhas[d.folha].linhas[d.linha];
            if (agora.data() != d.onde || agora.size() != d.copia.size()) __builtin_trap();
            for (size_t c = 0; c < agora.size(); ++c) {
                const planilha::Celula &a = agora[c], &b = d.copia[c];
                if (a.tipo != b.tipo || a.percentual != b.percentual || a.texto != b.texto ||
                    !(a.numero == b.numero || (a.numero != a.numero && b.numero != b.numero)))
                    __builtin_trap();
            }
        }
    }

  private:
    struct Dita {
        size_t folha, linha;
        const planilha::Celula* onde;
        std::vector<planilha::Celula> copia;
    };
    std::vector<Dita> ditas_;
    size_t folha_ = 0, proxima_ = 0;
    bool desistiu_ = false;
};

// Keeps, as the import does once a sheet's title row has named its columns, every cell of a
// sheet's rows up to the first whose first cell is a text, and of the rows after it only the
// even columns; past row 8 without such a row, nothing.
class RecortePar : public planilha::Recorte {
  public:
    void folha() override {
        decidido_ = false;
        desde_.push_back(SIZE_MAX);
    }
    const planilha::Colunas* colunas(size_t linha) override {
        if (!decidido_ && linha >= 8) decide(linha, false);
        return decidido_ ? &colunas_ : nullptr;
    }
    void lida(size_t linha, std::span<const planilha::Celula> celulas) override {
        if (!decidido_ && !celulas.empty() && celulas[0].tipo == planilha::Celula::Tipo::Texto)
            decide(linha + 1, true);
    }
    // The first row of sheet `folha` read with only the kept columns (SIZE_MAX: none).
    size_t desde(size_t folha) const { return folha < desde_.size() ? desde_[folha] : SIZE_MAX; }
    const planilha::Colunas& mantidas() const { return colunas_; }

  private:
    void decide(size_t linha, bool pares) {
        decidido_ = true;
        desde_.back() = linha;
        colunas_.reset();
        for (size_t c = 0; pares && c < planilha::kMaxColunas; c += 2)
            colunas_.set(c);
    }
    bool decidido_ = false;
    std::vector<size_t> desde_;
    planilha::Colunas colunas_;
};

bool iguais(const planilha::Celula& a, const planilha::Celula& b) {
    return a.tipo == b.tipo && a.percentual == b.percentual && a.texto == b.texto &&
           (a.numero == b.numero || (a.numero != a.numero && b.numero != b.numero));
}

// Two readings of one spreadsheet: the same complaint, or the very same sheets and cells.
void confereIguais(const std::string (&erros)[2], const planilha::Pasta (&pastas)[2]) {
    if (erros[0] != erros[1] || pastas[0].folhas.size() != pastas[1].folhas.size())
        __builtin_trap();
    for (size_t f = 0; f < pastas[0].folhas.size(); ++f) {
        const planilha::Folha &a = pastas[0].folhas[f], &b = pastas[1].folhas[f];
        if (a.nome != b.nome || a.linhas.size() != b.linhas.size()) __builtin_trap();
        for (size_t r = 0; r < a.linhas.size(); ++r) {
            if (a.linhas[r].size() != b.linhas[r].size()) __builtin_trap();
            for (size_t c = 0; c < a.linhas[r].size(); ++c)
                if (!iguais(a.linhas[r][c], b.linhas[r][c])) __builtin_trap();
        }
    }
}

// Read keeping only some columns, the file must read as it reads whole: the same complaint (the
// cell limit aside: cells not kept are not counted), the same sheets, the cells kept the same.
// A cell not kept may still be there (a file read again whole when its rows come out of order).
void leRecortada(const std::string& bytes) {
    std::string erroTodas, erroRecortada;
    planilha::Pasta todas, recortada;
    try {
        todas = planilha::lePlanilha(bytes);
    } catch (const planilha::ErroPlanilha& e) {
        erroTodas = e.what();
    }
    RecortePar recorte;
    try {
        recortada = planilha::lePlanilha(bytes, nullptr, &recorte);
    } catch (const planilha::ErroPlanilha& e) {
        erroRecortada = e.what();
    }
    if (erroTodas.find("células demais") != std::string::npos) return;
    if (erroTodas != erroRecortada || todas.folhas.size() != recortada.folhas.size())
        __builtin_trap();
    static const planilha::Celula vazia;
    for (size_t f = 0; f < todas.folhas.size(); ++f) {
        const planilha::Folha &a = todas.folhas[f], &b = recortada.folhas[f];
        if (a.nome != b.nome) __builtin_trap();
        const size_t desde = recorte.desde(f);
        for (size_t r = 0; r < std::max(a.linhas.size(), b.linhas.size()); ++r) {
            for (size_t c = 0; c < planilha::kMaxColunas; ++c) {
                const planilha::Celula& x = a.celula(r, c);
                const planilha::Celula& y = b.celula(r, c);
                const bool mantida = r < desde || recorte.mantidas().test(c);
                if (!iguais(x, y) && (mantida || !iguais(y, vazia))) __builtin_trap();
            }
        }
    }
}

// The entries unpacked a step at a time by the reading thread itself (as while the import tries
// the rows on the other core) must read as when they are unpacked on a thread of their own: the
// same sheets and cells, or the same complaint.
void leDescompactandoNaLeitura(const std::string& bytes) {
    std::string erros[2];
    planilha::Pasta pastas[2];
    for (const size_t i : {0, 1}) {
        std::optional<planilha::DescompactaNaLeitura> aqui;
        if (i) aqui.emplace();
        try {
            pastas[i] = planilha::lePlanilha(bytes);
        } catch (const planilha::ErroPlanilha& e) {
            erros[i] = e.what();
        }
    }
    confereIguais(erros, pastas);
}

void le(const std::string& bytes) {
    leDescompactandoNaLeitura(bytes);
    Conferente conferente;
    try {
        const planilha::Pasta pasta = planilha::lePlanilha(bytes, &conferente);
        conferente.confere(pasta);
    } catch (const planilha::ErroPlanilha&) {
        if (conferente.disse()) __builtin_trap();
    }
    leRecortada(bytes);
}

// The same file read as written and with its tags in a shape only the general reading takes
// (`geral`): the cells read from the text as spreadsheet programs write them, and under tags of
// the general shape, must be the very cells, or the same complaint. Not where the change could
// fall in a comment, a CDATA section or an instruction.
void mesmaLeitura(const std::string& comum, const std::string& geral) {
    std::string erros[2];
    planilha::Pasta pastas[2];
    for (const size_t i : {0, 1}) {
        try {
            pastas[i] = planilha::lePlanilha(i ? geral : comum);
        } catch (const planilha::ErroPlanilha& e) {
            erros[i] = e.what();
        }
    }
    confereIguais(erros, pastas);
}

bool semDeclaracoes(const std::string& xml) {
    return xml.find("<!") == std::string::npos && xml.find("<?") == std::string::npos;
}

// An .ods content, with its cells' start and end tags in the general shape (a tab after the
// cell's name, a blank before its end tag's '>').
void leComoGeral(const std::string& conteudo) {
    if (!semDeclaracoes(conteudo)) return;
    const auto ods = [](const std::string& c) {
        return arquivos::zip(
            {{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"}, {"content.xml", c}});
    };
    mesmaLeitura(ods(conteudo), ods(arquivos::odsNaFormaGeral(conteudo)));
}

// Shared strings are read as far as the sheet's cells ask for them; what is wrong with the part
// must still be told whatever the cells ask for: a sheet naming no string past the first two
// gives the complaint a sheet naming one past them all gives (the whole part read first), unless
// that complaint is only that no such string exists.
void textosPrimeiro(const std::string& textos) {
    const auto erro = [&](const char* indices) {
        try {
            planilha::lePlanilha(
                xlsx(std::string("<worksheet><sheetData><row>") + indices + "</row></sheetData>"
                     "</worksheet>", textos));
        } catch (const planilha::ErroPlanilha& e) {
            return std::string(e.what());
        }
        return std::string();
    };
    const std::string todos = erro("<c t=\"s\"><v>99999999</v></c>");
    if (todos.find("não existe") != std::string::npos) return;
    if (todos.empty() || erro("<c t=\"s\"><v>0</v></c>") != todos) __builtin_trap();
}

// An .xlsx sheet, with each tag its reader takes in a shape of its own (a row's and a cell's
// start and end tags, a value's) in the general shape.
void leFolhaComoGeral(const std::string& folha) {
    if (!semDeclaracoes(folha)) return;
    const std::string textos = "<sst><si><t>Item</t></si></sst>";
    mesmaLeitura(xlsx(folha, textos), xlsx(arquivos::xlsxNaFormaGeral(folha), textos));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view tudo(reinterpret_cast<const char*>(data), size);
    if (tudo.empty()) return 0;
    const std::string resto(tudo.substr(1));
    switch (tudo[0]) {
        case 'X':
            le(xlsx(resto, "<sst><si><t>Item</t></si></sst>"));
            leFolhaComoGeral(resto);
            break;
        case 'S':
            le(xlsx("<worksheet><sheetData><row><c t=\"s\"><v>0</v></c><c t=\"s\"><v>1</v></c>"
                    "</row></sheetData></worksheet>",
                    resto));
            textosPrimeiro(resto);
            break;
        case 'O':
            le(arquivos::zip({{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"},
                         {"content.xml", resto}}));
            leComoGeral(resto);
            break;
        case 'V': {
            // The XML reader alone, every event and text decoded; and read again as handed over
            // in pieces (of the size the next byte says), which must read the same.
            if (resto.empty()) break;
            const std::string xml = resto.substr(1);
            planilha::VarreduraXml inteiro(xml, "o texto");
            const std::string esperado = arquivos::eventos(inteiro);
            arquivos::TextoAosPoucos fonte(xml, 1 + static_cast<unsigned char>(resto[0]) % 17);
            planilha::VarreduraXml aosPoucos(fonte, "o texto");
            if (arquivos::eventos(aosPoucos, &fonte) != esperado) __builtin_trap();
            break;
        }
        default:
            le(std::string(tudo));
    }
    return 0;
}
