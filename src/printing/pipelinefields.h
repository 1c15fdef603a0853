#pragma once
// What the layouts may read: the four pipelines over the quotation tables, each with the fields it
// offers, in order. A template may name nothing else, and the designer lists exactly these.

#include <QString>
#include <QStringList>
#include <vector>

namespace printing {

struct PipelineFields {
    QString name;     // report name: ppPrincipal, ppFornec, ppItens, ppItensDoLote
    QString caption;  // as the designer shows it: Principal, Fornec, Itens, ItensDoLote
    QStringList fields;
};

// The four pipelines, in the order the designer lists them.
const std::vector<PipelineFields>& proposalPipelines();
// The pipeline of that report name, or null.
const PipelineFields* findPipeline(const QString& name);
bool hasField(const QString& pipeline, const QString& field);

}  // namespace printing
