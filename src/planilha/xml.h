#pragma once
// XML of the spreadsheet files, read with pugixml: no document type, no entity declaration is
// expanded (only the five predefined ones and character references), so a file cannot make the
// reader fetch or multiply anything.

#include <pugixml.hpp>
#include <string>
#include <string_view>

#include "planilha/planilha.h"

namespace planilha {

// Parses `texto` in place (it must outlive the document). `oque` names the part for the message
// when it is not well-formed XML.
void leXml(pugi::xml_document& doc, std::string& texto, std::string_view oque, unsigned extras = 0);

// The name without its namespace prefix ("x:row" is "row").
inline std::string_view nomeLocal(const char* nome) {
    std::string_view n(nome);
    const size_t dois = n.find(':');
    return dois == std::string_view::npos ? n : n.substr(dois + 1);
}

// The first child element, or attribute, of a local name.
pugi::xml_node filho(pugi::xml_node no, std::string_view local);
pugi::xml_attribute atributo(pugi::xml_node no, std::string_view local);

}  // namespace planilha
