#include "printing/pipelinefields.h"

#include "printing/proposallayouts.h"

namespace printing {

const std::vector<PipelineFields>& proposalPipelines() {
    static const std::vector<PipelineFields> pipes = {
        {kPpPrincipal,
         QStringLiteral("Principal"),
         {"TITULO", "CNPJ", "NOME", "ENDERECO", "CONTATO", "AGRUPA_PRENDAL", "TIPO_JULGAMENTO",
          "DADOSFORNEC", "ITENSPRENDAL", "ITENSDOLOTE", "OBRA", "CHAMADAPUB", "LEI_12232_10"}},
        {kPpFornec,
         QStringLiteral("Fornec"),
         {"CODIF",
          "NOME",
          "ENDERECO",
          "COMPL",
          "CEP",
          "CIDADE",
          "UF",
          "INSMF",
          "INEST",
          "BANCO",
          "AGENC",
          "CONTA",
          "TELEF",
          "FAX",
          "CONTATO",
          "EMAIL",
          "SITE",
          "VALIDADE_PROPOSTA",
          "PRAZO_ENTREGA",
          "CODICAO_ENTREGA",
          "PRAZO_PAG",
          "DTPREENCHE",
          "HRPREENCHE",
          "RESPREENCHE",
          "FATU_MINIMO"}},
        {kPpItens,
         QStringLiteral("Itens"),
         {"CODIF",
          "NUMORC",
          "ITEM",
          "ITEMORC",
          "CADPRO",
          "DESCRICAO",
          "DESCRICAO_DETALHADA",
          "UNIDADE",
          "QTD",
          "VALOR",
          "TOTAL",
          "OBS",
          "OBS_ITEM",
          "VAMED1",
          "VATOMED1",
          "PERC",
          "LOTE",
          "VATOLOTE",
          "ITEM_LC147",
          "FLG_MARCA",
          "PERC_BDI",
          "PERC_ENCSOC",
          "COTA_QTD_FORNECIMENTO",
          "COTA_VALOR_FORNECIMENTO",
          "FLG_PRC_POR_ITEM"}},
        {kPpItensDoLote,
         QStringLiteral("ItensDoLote"),
         {"NUMLIC", "SESSAO", "CODIF", "ITEMP", "ITEM", "CADPRO", "DISC1", "UNID1", "QUAN", "VAUN",
          "VATO", "MARCA", "PERC", "FLG_MARCA", "COTA_QTD_FORNECIMENTO",
          "COTA_VALOR_FORNECIMENTO"}},
    };
    return pipes;
}

const PipelineFields* findPipeline(const QString& name) {
    for (const auto& p : proposalPipelines())
        if (p.name == name) return &p;
    return nullptr;
}

bool hasField(const QString& pipeline, const QString& field) {
    const PipelineFields* p = findPipeline(pipeline);
    return p && p->fields.contains(field);
}

}  // namespace printing
