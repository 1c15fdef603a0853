// The spreadsheet readers on hostile bytes: whatever comes in ends in cells or in ErroPlanilha,
// never in a crash, a hang or memory past the limits. The first byte chooses where the rest goes:
// 'X' the XML of an .xlsx sheet, 'S' its shared strings (the sheet pointing at the first ones),
// 'O' the content of an .ods, each packed in an archive as a spreadsheet program packs it; 'V' the
// XML reader alone, every event and text decoded, read whole and handed over in pieces (the two
// must agree); anything else is a whole file (an archive, or text read as .csv). The rows the
// readers tell as they go are checked against what they end with.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "arquivos.h"
#include "planilha/planilha.h"
#include "planilha/xml.h"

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

void le(const std::string& bytes) {
    Conferente conferente;
    try {
        const planilha::Pasta pasta = planilha::lePlanilha(bytes, &conferente);
        conferente.confere(pasta);
    } catch (const planilha::ErroPlanilha&) {
        if (conferente.disse()) __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view tudo(reinterpret_cast<const char*>(data), size);
    if (tudo.empty()) return 0;
    const std::string resto(tudo.substr(1));
    switch (tudo[0]) {
        case 'X':
            le(xlsx(resto, "<sst><si><t>Item</t></si></sst>"));
            break;
        case 'S':
            le(xlsx("<worksheet><sheetData><row><c t=\"s\"><v>0</v></c><c t=\"s\"><v>1</v></c>"
                    "</row></sheetData></worksheet>",
                    resto));
            break;
        case 'O':
            le(arquivos::zip({{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"},
                         {"content.xml", resto}}));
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
