#pragma once
// The four built-in proposal layouts, built in code from their millimetre tables:
//   1 "Usando o Cabeçalho do Cliente"                  Relatorio     entity letterhead, items
//   2 "Usando o Cabeçalho do Fornecedor"               Relatorio1    supplier letterhead, items
//   3 "Usando o Cabeçalho do Cliente - Lote e Itens"   RelLoteItem   entity letterhead, lots +
//   items 4 "Usando o Cabeçalho do Fornecedor - Lote e Itens" RelLoteItem1 supplier letterhead,
//   lots + items
// Pipelines by report name: ppPrincipal, ppFornec, ppItens (the main one), ppItensDoLote.

#include <memory>

#include "printing/report.h"

namespace printing {

inline const QString kPpPrincipal = QStringLiteral("ppPrincipal");
inline const QString kPpFornec = QStringLiteral("ppFornec");
inline const QString kPpItens = QStringLiteral("ppItens");
inline const QString kPpItensDoLote = QStringLiteral("ppItensDoLote");

inline const QString kTituloAtualizacao =
    QStringLiteral("Prendal / Proposta Escrita / Atualização Cadastral");
inline const QString kTituloProposta = QStringLiteral("Prendal / Proposta Escrita");

// Layout n (1 to 4) as built into the program. Captions are measured, so a QGuiApplication must
// exist. Throws std::out_of_range for another n.
std::unique_ptr<Report> buildLayout(int n);
// The layout's caption in the print menu, without its number.
QString layoutCaption(int n);

}  // namespace printing
