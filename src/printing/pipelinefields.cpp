/*
 * Holds the fixed table of the four proposal pipelines, each with its report name, designer
 * caption and field names in order. findPipeline searches that table by report name, and hasField
 * checks one field of one pipeline against it.
 */
#include "printing/pipelinefields.h"

#include "printing/proposallayouts.h"

namespace printing {

using namespace Qt::StringLiterals;

const std::vector<PipelineFields>& proposalPipelines() {
    // A function-local static built once on first use, so the references and pointers handed out
    // stay valid for the rest of the program.
    static const std::vector<PipelineFields> pipes = {
        {kPpPrincipal,
         QStringLiteral("Principal"),
         {u"TITULO"_s, u"CNPJ"_s, u"NOME"_s, u"ENDERECO"_s, u"CONTATO"_s, u"AGRUPA_PRENDAL"_s,
          u"TIPO_JULGAMENTO"_s, u"DADOSFORNEC"_s, u"ITENSPRENDAL"_s, u"ITENSDOLOTE"_s, u"OBRA"_s,
          u"CHAMADAPUB"_s, u"LEI_12232_10"_s}},
        {kPpFornec,
         QStringLiteral("Fornec"),
         {u"CODIF"_s,
          u"NOME"_s,
          u"ENDERECO"_s,
          u"COMPL"_s,
          u"CEP"_s,
          u"CIDADE"_s,
          u"UF"_s,
          u"INSMF"_s,
          u"INEST"_s,
          u"BANCO"_s,
          u"AGENC"_s,
          u"CONTA"_s,
          u"TELEF"_s,
          u"FAX"_s,
          u"CONTATO"_s,
          u"EMAIL"_s,
          u"SITE"_s,
          u"VALIDADE_PROPOSTA"_s,
          u"PRAZO_ENTREGA"_s,
          u"CODICAO_ENTREGA"_s,
          u"PRAZO_PAG"_s,
          u"DTPREENCHE"_s,
          u"HRPREENCHE"_s,
          u"RESPREENCHE"_s,
          u"FATU_MINIMO"_s}},
        {kPpItens,
         QStringLiteral("Itens"),
         {u"CODIF"_s,
          u"NUMORC"_s,
          u"ITEM"_s,
          u"ITEMORC"_s,
          u"CADPRO"_s,
          u"DESCRICAO"_s,
          u"DESCRICAO_DETALHADA"_s,
          u"UNIDADE"_s,
          u"QTD"_s,
          u"VALOR"_s,
          u"TOTAL"_s,
          u"OBS"_s,
          u"OBS_ITEM"_s,
          u"VAMED1"_s,
          u"VATOMED1"_s,
          u"PERC"_s,
          u"LOTE"_s,
          u"VATOLOTE"_s,
          u"ITEM_LC147"_s,
          u"FLG_MARCA"_s,
          u"PERC_BDI"_s,
          u"PERC_ENCSOC"_s,
          u"COTA_QTD_FORNECIMENTO"_s,
          u"COTA_VALOR_FORNECIMENTO"_s,
          u"FLG_PRC_POR_ITEM"_s}},
        {kPpItensDoLote,
         QStringLiteral("ItensDoLote"),
         {u"NUMLIC"_s, u"SESSAO"_s, u"CODIF"_s, u"ITEMP"_s, u"ITEM"_s, u"CADPRO"_s, u"DISC1"_s,
          u"UNID1"_s, u"QUAN"_s, u"VAUN"_s, u"VATO"_s, u"MARCA"_s, u"PERC"_s, u"FLG_MARCA"_s,
          u"COTA_QTD_FORNECIMENTO"_s, u"COTA_VALOR_FORNECIMENTO"_s}},
    };
    return pipes;
}

// Linear search by report name (ppItens and so on), not by caption; an unknown name gives null.
const PipelineFields* findPipeline(const QString& name) {
    for (const auto& p : proposalPipelines())
        if (p.name == name) return &p;
    return nullptr;
}

// False for an unknown pipeline; field names match exactly and case-sensitively.
bool hasField(const QString& pipeline, const QString& field) {
    const PipelineFields* p = findPipeline(pipeline);
    return p && p->fields.contains(field);
}

}  // namespace printing
