// prendal-cli sample PASTA: writes the sample quotation installed with the program, so that a
// first-time user can try it without an entity's file. Both files come from the program's own
// core: the entity's file as it arrives (XML form, nothing priced, a new supplier), and the return
// file the supplier sends back, priced through the price rules, with the reserved quota replicated
// and the proposal confirmed, so that its totals, lot sums and dates are the program's own.

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "cli.h"
#include "datapacket/datapacket.h"
#include "dataset/table.h"
#include "files/filesystem.h"
#include "pricing/cota.h"
#include "montagem/montagem.h"
#include "quotation/proposta.h"
#include "quotation/tables.h"

namespace {

const char* kUsage =
    "  sample PASTA\n"
    "      Grava em PASTA (criada se preciso) a cotação de exemplo que acompanha o programa:\n"
    "      cotacao-material-escolar.xml, como o órgão a envia (forma XML, sem preços), e\n"
    "      RET_COTACAO-MATERIAL-ESCOLAR.XML, o arquivo de retorno com os preços lançados, a\n"
    "      cota reservada replicada e a proposta confirmada pelas regras do programa.";

const char* kCotacao = "cotacao-material-escolar.xml";

struct Lote {
    const char* descricao;
};
const Lote kLotes[] = {
    {"LOTE 01 - MATERIAL DE PAPELARIA"},
    {"LOTE 02 - MATERIAL DE ARTES"},
    {"LOTE 03 - COTA RESERVADA ME/EPP (LC 123/2006, ART. 48, III)"},
};

// One line of the quotation. `preco` and `marca` are what the supplier offers; a reserved-quota
// item has none of its own: it takes those of the ordinary item of the same product code.
struct Item {
    int lote;  // index in kLotes
    const char* cadpro;
    const char* descricao;
    const char* detalhe;
    const char* unidade;
    double qtd;
    double estimado;  // the entity's estimated unit price
    const char* flgMarca;
    const char* obsItem;
    bool cotaReservada;
    double preco;
    const char* marca;
};

// The two products of the reserved quota, described as in their ordinary items.
const char* kCaderno = "CADERNO UNIVERSITÁRIO ESPIRAL, CAPA DURA, 10 MATÉRIAS, 200 FOLHAS";
const char* kCadernoDetalhe =
    "Capa dura em papelão 1.400 g/m² plastificada, miolo em papel offset 56 g/m² pautado, "
    "espiral metálico, 10 divisórias coloridas. Tamanho 200 x 275 mm.";
const char* kLapisDeCor = "LÁPIS DE COR, 24 CORES, CAIXA";
const char* kLapisDeCorDetalhe =
    "Lápis sextavados de madeira reflorestada, mina resistente de 3 mm, cores vivas.";
const char* kCota = "Cota reservada a microempresas e empresas de pequeno porte.";

const Item kItens[] = {
    {0, "12.0001", kCaderno, kCadernoDetalhe, "UN", 3000, 18.90, "Obrigatório",
     "Entrega em duas parcelas: fevereiro e julho.", false, 16.75, "AURORA ESCOLAR 10M"},
    {0, "12.0002", "LÁPIS PRETO Nº 2, SEXTAVADO, CAIXA COM 144 UNIDADES",
     "Madeira reflorestada, grafite HB nº 2 com diâmetro mínimo de 2 mm, apontado.", "CX", 60,
     54.00, "Obrigatório", "", false, 47.90, "TRAÇO FINO HB"},
    {0, "12.0003", "BORRACHA BRANCA MACIA, 40 X 20 X 10 MM",
     "Borracha atóxica, sem PVC, que apague grafite sem manchar o papel.", "UN", 4000, 0.85,
     "Alertar", "", false, 0.69, "TRAÇO FINO B40"},
    {0, "12.0004", "CANETA ESFEROGRÁFICA AZUL, PONTA MÉDIA 1,0 MM, CAIXA COM 50",
     "Corpo sextavado transparente, tampa e tampinha com respiro, tinta à base de óleo.", "CX", 80,
     42.00, "Obrigatório", "", false, 36.50, "ESCRIBA 1.0"},
    {0, "12.0005", "COLA BRANCA LÍQUIDA LAVÁVEL, FRASCO 90 G",
     "Atóxica, lavável, bico aplicador dosador; validade mínima de 12 meses na entrega.", "UN",
     4000, 2.40, "Perguntar", "", false, 1.98, "COLARTE 90"},
    {0, "12.0006", "PAPEL SULFITE A4, 75 G/M², RESMA COM 500 FOLHAS",
     "Papel alcalino branco, 210 x 297 mm, embalagem com proteção contra umidade.", "RESMA", 600,
     27.90, "Obrigatório", "Entrega no Almoxarifado Central.", false, 24.80, "PAPIRO OFFICE A4"},
    {1, "12.0010", kLapisDeCor, kLapisDeCorDetalhe, "CX", 3000, 14.50, "Obrigatório",
     "Amostra obrigatória em até 3 dias úteis.", false, 12.40, "COLORÊ 24"},
    {1, "12.0011", "GIZ DE CERA GROSSO, 12 CORES, CAIXA",
     "Formato cilíndrico grosso, atóxico, indicado para educação infantil.", "CX", 2000, 5.90,
     "Alertar", "", false, 4.85, "COLORÊ JUMBO 12"},
    {1, "12.0012", "TINTA GUACHE, 6 CORES, POTES DE 15 ML",
     "Tinta atóxica à base de água, cores miscíveis, potes com tampa rosqueável.", "CX", 1500, 7.20,
     "Obrigatório", "", false, 6.10, "COLORÊ GUACHE 6"},
    {2, "12.0001", kCaderno, kCadernoDetalhe, "UN", 1000, 18.90, "Obrigatório", kCota, true, 0, ""},
    {2, "12.0010", kLapisDeCor, kLapisDeCorDetalhe, "CX", 1000, 14.50, "Obrigatório", kCota, true,
     0, ""},
};

// What the supplier offers for `item`: its own price and brand, or, in the reserved quota, those
// of the ordinary item of the same product.
const Item& oferta(const Item& item) {
    if (item.cotaReservada) {
        for (const Item& i : kItens) {
            if (!i.cotaReservada && std::string(i.cadpro) == item.cadpro) return i;
        }
    }
    return item;
}

double centavos(double v) {
    return std::round(v * 100) / 100;
}

// The value each lot must add up to: the offered prices, as the auction closed them.
double valorDoLote(int lote) {
    double total = 0;
    for (const Item& i : kItens) {
        if (i.lote == lote) total += centavos(i.qtd * oferta(i).preco);
    }
    return centavos(total);
}

// The quotation as the entity's system writes it.
std::string cotacaoDoOrgao() {
    dataset::Table t;
    t.createDataSet(quotation::schemaPrincipal());
    t.append();
    t["TITULO"].setString(
        "PREGÃO ELETRÔNICO Nº 41/2026 - REGISTRO DE PREÇOS PARA AQUISIÇÃO DE MATERIAL ESCOLAR "
        "DESTINADO AOS ALUNOS DA REDE MUNICIPAL DE ENSINO, CONFORME TERMO DE REFERÊNCIA");
    t["CNPJ"].setString("11.222.333/0001-81");
    t["NOME"].setString("PREFEITURA MUNICIPAL DE ÁGUAS CLARAS DO EXEMPLO");
    t["ENDERECO"].setString("PRAÇA DA MATRIZ, 100 - CENTRO");
    t["CONTATO"].setString("SETOR DE COMPRAS E LICITAÇÕES - (35) 3333-0100");
    t["AGRUPA_PRENDAL"].setString("S");
    t["TIPO_JULGAMENTO"].setString("Menor Preço por Lote");
    t["OBRA"].setString("N");
    t["CHAMADAPUB"].setString("N");
    t["LEI_12232_10"].setString("N");
    t.post();

    // A supplier the entity does not know yet: its record is there, empty.
    dataset::Table& fornec = t.field(quotation::kDadosFornec).nested();
    fornec.append();
    fornec["CODIF"].setInteger(0);
    fornec.post();

    dataset::Table& itens = t.field(quotation::kItensPrendal).nested();
    int numero = 0;
    for (const Item& i : kItens) {
        ++numero;
        itens.append();
        itens["CODIF"].setInteger(0);
        itens["NUMORC"].setString("041/2026");
        itens["ITEM"].setInteger(numero);
        itens["ITEMORC"].setInteger(numero);
        itens["CADPRO"].setString(i.cadpro);
        itens["DESCRICAO"].setString(i.descricao);
        itens["DESCRICAO_DETALHADA"].setString(i.detalhe);
        itens["UNIDADE"].setString(i.unidade);
        itens["QTD"].setFloat(i.qtd);
        itens["VAMED1"].setFloat(i.estimado);
        itens["VATOMED1"].setFloat(centavos(i.qtd * i.estimado));
        itens["OBS_ITEM"].setString(i.obsItem);
        itens["LOTE"].setString(kLotes[i.lote].descricao);
        itens["VATOLOTE"].setFloat(valorDoLote(i.lote));
        itens["ITEM_LC147"].setString(i.cotaReservada ? "S" : "N");
        itens["FLG_MARCA"].setString(i.flgMarca);
        itens.post();
    }
    return datapacket::writeXml(t.store());
}

// Every message the rules show while the sample is priced and confirmed. The replication's
// question is answered Yes; any other question, or any message but the two expected ones, means
// the sample no longer passes the program's own rules.
class Mensagens : public quotation::Dialogs {
  public:
    std::vector<std::string> inesperadas;

    void information(std::string_view t) override {
        if (t != "Replicação efetuada com sucesso!" && t != "Arquivo salvo com sucesso!")
            inesperadas.emplace_back(t);
    }
    void warning(std::string_view t) override { inesperadas.emplace_back(t); }
    void error(std::string_view t) override { inesperadas.emplace_back(t); }
    bool askYesNo(std::string_view t, bool) override {
        if (t == "Confirma replicar os Preços e Marcas para os itens da Cota Reservada?")
            return true;
        inesperadas.emplace_back(t);
        return false;
    }
    void focus(const quotation::FocusTarget&) override {}
};

// The proposal is dated, so that the sample is the same at every build.
class DataDaProposta : public quotation::Clock {
  public:
    quotation::DateTimeNow now() const override {
        return {46346, (10 * 60 + 30) * 60 * 1000};  // 20/11/2026 10:30
    }
};

// Opens the entity's file at `path`, prices it as a supplier would and confirms it; the core
// writes the return file beside it and deletes the opened file.
bool precificaEConfirma(const std::string& path, Mensagens& mensagens) {
    DataDaProposta relogio;
    quotation::LocalFileSystem disco;
    quotation::Proposta p(mensagens, relogio, disco);
    montagem::montaProposta(p);
    if (!p.abreArquivo(path)) return false;

    dataset::Table& itens = p.cdsItens();
    int numero = 0;
    for (const Item& i : kItens) {
        ++numero;
        if (i.cotaReservada) continue;
        if (!itens.locate("ITEM", dataset::Value::integer(numero))) return false;
        itens.edit();
        itens["VALOR"].setFloat(i.preco);
        itens["OBS"].setString(i.marca);
        itens.post();
    }
    pricing::replicaCotaReservada(p);

    dataset::Table& f = p.cdsFornec();
    f.edit();
    f["NOME"].setString("PAPELARIA MODELO COMÉRCIO DE MATERIAIS LTDA");
    f["ENDERECO"].setString("AVENIDA BRASIL, 1500");
    f["COMPL"].setString("SALA 2");
    f["CEP"].setString("37500-000");
    f["CIDADE"].setString("ÁGUAS CLARAS DO EXEMPLO");
    f["UF"].setString("MG");
    f["INSMF"].setString("12.ABC.345/01DE-35");
    f["INEST"].setString("001.234.567.0089");
    f["BANCO"].setString("001");
    f["AGENC"].setString("1234-5");
    f["CONTA"].setString("56789-0");
    f["TELEF"].setString("(35) 3333-2200");
    f["CONTATO"].setString("MARIA APARECIDA SOUZA");
    f["EMAIL"].setString("vendas@example.com");
    f["VALIDADE_PROPOSTA"].setString("60 (SESSENTA) DIAS");
    f["PRAZO_ENTREGA"].setString("15 DIAS APÓS A ORDEM DE FORNECIMENTO");
    f["CODICAO_ENTREGA"].setString("CIF, NO ALMOXARIFADO CENTRAL");
    f["PRAZO_PAG"].setString("30 DIAS APÓS A ENTREGA E ACEITE");
    f["RESPREENCHE"].setString("MARIA APARECIDA SOUZA");
    f["FATU_MINIMO"].setFloat(500);
    f.post();
    return p.confirma();
}

int run(const cli::Args& args) {
    if (args.size() != 1) {
        std::fprintf(stderr, "Uso:\n%s\n", kUsage);
        return 1;
    }
    namespace fs = std::filesystem;
    const fs::path pasta = args[0];
    std::error_code ec;
    fs::create_directories(pasta, ec);
    if (ec) {
        std::fprintf(stderr, "Não foi possível criar a pasta \"%s\": %s\n", pasta.c_str(),
                     ec.message().c_str());
        return 1;
    }
    const std::string cotacao = cotacaoDoOrgao();
    const std::string caminho = (pasta / kCotacao).string();
    quotation::LocalFileSystem disco;
    Mensagens mensagens;
    try {
        if (auto r = files::saveFile(disco, caminho, cotacao); !r) {
            std::fprintf(stderr, "%s\n", r.error.c_str());
            return 1;
        }
        const bool confirmada = precificaEConfirma(caminho, mensagens);
        for (const auto& m : mensagens.inesperadas)
            std::fprintf(stderr, "%s\n", m.c_str());
        if (!confirmada || !mensagens.inesperadas.empty()) {
            std::fprintf(stderr, "A cotação de exemplo não passou pelas regras do programa.\n");
            return 1;
        }
        // The confirmation took the entity's file away; the sample keeps both.
        if (auto r = files::saveFile(disco, caminho, cotacao); !r) {
            std::fprintf(stderr, "%s\n", r.error.c_str());
            return 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}

const bool registered = cli::registerCommand({"sample", kUsage, run});

}  // namespace
