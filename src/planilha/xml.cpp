#include "planilha/xml.h"

namespace planilha {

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

pugi::xml_node filho(pugi::xml_node no, std::string_view local) {
    for (pugi::xml_node c = no.first_child(); c; c = c.next_sibling()) {
        if (c.type() == pugi::node_element && nomeLocal(c.name()) == local) return c;
    }
    return {};
}

pugi::xml_attribute atributo(pugi::xml_node no, std::string_view local) {
    for (pugi::xml_attribute a = no.first_attribute(); a; a = a.next_attribute()) {
        if (nomeLocal(a.name()) == local) return a;
    }
    return {};
}

}  // namespace planilha
