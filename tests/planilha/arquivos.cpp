/*
 * Builds zip archives in memory with libzip and reads them back, and on top of that writes the
 * spreadsheet files the tests feed the readers: a small one-sheet .xlsx, an exported .xlsx with
 * chosen cells rewritten, and an .ods made from rows of values. preencheXlsx unpacks with
 * entradas, finds the sheet's part through the workbook and its relationships, edits that sheet
 * with pugixml and packs every part again with zip. TextoAosPoucos releases a text in steps while
 * a reader runs over it, and eventos writes one reading as a single string to compare. substitui
 * and the two NaFormaGeral helpers reshape tags in text already written.
 */
#include "arquivos.h"

#include <zip.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <pugixml.hpp>
#include <sstream>
#include <stdexcept>

namespace arquivos {

namespace {

// Turns every failed libzip step into a runtime_error named after the step, prefixed "zip de
// teste: ".
void confere(bool ok, const char* oque) {
    if (!ok) throw std::runtime_error(std::string("zip de teste: ") + oque);
}

// "K12" into its column letters and row number.
std::pair<std::string, unsigned> partes(const std::string& ref) {
    // Only uppercase A to Z count as column letters. The rest goes to stoul, which throws when it
    // does not start with a digit.
    size_t i = 0;
    while (i < ref.size() && ref[i] >= 'A' && ref[i] <= 'Z')
        ++i;
    return {ref.substr(0, i), static_cast<unsigned>(std::stoul(ref.substr(i)))};
}

// Columns counted from 1 in base 26: "K" gives 11, and "AA" gives 1*26+1 = 27.
unsigned colunaDe(const std::string& letras) {
    unsigned c = 0;
    for (char l : letras)
        c = c * 26 + static_cast<unsigned>(l - 'A' + 1);
    return c;
}

std::string numeroTexto(double v) {
    char buf[64];
    // to_chars gives the shortest text that reads back to the same double, with no locale: 12.5
    // gives "12.5" and 3.0 gives "3".
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

bool pareceNumero(const std::string& s) {
    double v = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    // True only when the whole text is one double: "12.5" yes, "12.5x" and "" no.
    return !s.empty() && r.ec == std::errc() && r.ptr == s.data() + s.size();
}

std::string xml(const pugi::xml_document& doc) {
    std::ostringstream out;
    // format_raw writes the tree without indentation or line breaks.
    doc.save(out, "", pugi::format_raw);
    return out.str();
}

}  // namespace

std::string zip(const Entradas& entradas, bool armazena) {
    zip_error_t erro;
    zip_error_init(&erro);
    // An empty buffer source opened with ZIP_TRUNCATE, so the archive is built from nothing inside
    // memory.
    zip_source_t* fonte = zip_source_buffer_create(nullptr, 0, 0, &erro);
    confere(fonte, "fonte");
    zip_t* z = zip_open_from_source(fonte, ZIP_TRUNCATE, &erro);
    confere(z, "abrir");
    // The extra reference keeps the source alive after zip_close, so the written bytes can be read
    // from it.
    zip_source_keep(fonte);
    for (const auto& [nome, dados] : entradas) {
        // The entry's bytes are not copied here; they are read from `entradas` when zip_close
        // writes the archive.
        zip_source_t* s = zip_source_buffer(z, dados.data(), dados.size(), 0);
        confere(s, "entrada");
        const zip_int64_t i = zip_file_add(z, nome.c_str(), s, ZIP_FL_ENC_UTF_8);
        confere(i >= 0, "adicionar");
        // "mimetype" is always stored uncompressed, whatever `armazena` says. Entries keep the
        // order given, which ods relies on to put it first.
        if (armazena || nome == "mimetype")
            zip_set_file_compression(z, static_cast<zip_uint64_t>(i), ZIP_CM_STORE, 0);
    }
    confere(zip_close(z) == 0, "fechar");
    confere(zip_source_open(fonte) == 0, "reabrir");
    // The archive's size comes from seeking to its end and reading the position.
    zip_source_seek(fonte, 0, SEEK_END);
    const zip_int64_t tamanho = zip_source_tell(fonte);
    zip_source_seek(fonte, 0, SEEK_SET);
    std::string out(static_cast<size_t>(tamanho), '\0');
    confere(zip_source_read(fonte, out.data(), out.size()) == tamanho, "ler");
    zip_source_close(fonte);
    // Drops the reference taken by zip_source_keep.
    zip_source_free(fonte);
    zip_error_fini(&erro);
    return out;
}

std::map<std::string, std::string> entradas(const std::string& bytes) {
    std::map<std::string, std::string> out;
    zip_error_t erro;
    zip_error_init(&erro);
    // The source reads `bytes` in place, so the string must live until zip_discard.
    zip_source_t* fonte = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &erro);
    zip_t* z = zip_open_from_source(fonte, ZIP_RDONLY, &erro);
    confere(z, "abrir para ler");
    for (zip_int64_t i = 0, n = zip_get_num_entries(z, 0); i < n; ++i) {
        zip_stat_t st;
        zip_stat_index(z, static_cast<zip_uint64_t>(i), 0, &st);
        zip_file_t* f = zip_fopen_index(z, static_cast<zip_uint64_t>(i), 0);
        std::string dados(static_cast<size_t>(st.size), '\0');
        zip_fread(f, dados.data(), dados.size());
        zip_fclose(f);
        // Keyed by name, so callers see entries in name order, not archive order.
        out[st.name] = std::move(dados);
    }
    // Closes the archive without writing anything.
    zip_discard(z);
    zip_error_fini(&erro);
    return out;
}

std::string xlsx(const std::string& celulas, const std::string& textos, const std::string& estilos,
                 const std::string& nome) {
    // Sheet always rId1 at xl/worksheets/sheet1.xml. Shared strings (rId2) and styles (rId3) get a
    // relationship and a part only when their XML is given. `nome` goes into the attribute as
    // written, with no escaping.
    const std::string ns = "http://schemas.openxmlformats.org/";
    std::string tipos = "<Types xmlns=\"" + ns +
                        "package/2006/content-types\">"
                        "<Default Extension=\"rels\" "
                        "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                        "<Default Extension=\"xml\" ContentType=\"application/xml\"/></Types>";
    const std::string rels =
        "<Relationships xmlns=\"" + ns +
        "package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"" +
        ns +
        "officeDocument/2006/relationships/officeDocument\" Target=\"xl/workbook.xml\"/>"
        "</Relationships>";
    const std::string livro = "<workbook xmlns=\"" + ns + "spreadsheetml/2006/main\" xmlns:r=\"" +
                              ns + "officeDocument/2006/relationships\"><sheets><sheet name=\"" +
                              nome + "\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
    std::string relsLivro =
        "<Relationships xmlns=\"" + ns +
        "package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"" +
        ns + "officeDocument/2006/relationships/worksheet\" Target=\"worksheets/sheet1.xml\"/>";
    if (!textos.empty())
        relsLivro +=
            "<Relationship Id=\"rId2\" Type=\"" + ns +
            "officeDocument/2006/relationships/sharedStrings\" Target=\"sharedStrings.xml\"/>";
    if (!estilos.empty())
        relsLivro += "<Relationship Id=\"rId3\" Type=\"" + ns +
                     "officeDocument/2006/relationships/styles\" Target=\"styles.xml\"/>";
    relsLivro += "</Relationships>";
    const std::string folha = "<worksheet xmlns=\"" + ns + "spreadsheetml/2006/main\"><sheetData>" +
                              celulas + "</sheetData></worksheet>";
    Entradas e = {{"[Content_Types].xml", tipos},
                  {"_rels/.rels", rels},
                  {"xl/workbook.xml", livro},
                  {"xl/_rels/workbook.xml.rels", relsLivro},
                  {"xl/worksheets/sheet1.xml", folha}};
    if (!textos.empty()) e.emplace_back("xl/sharedStrings.xml", textos);
    if (!estilos.empty()) e.emplace_back("xl/styles.xml", estilos);
    return zip(e);
}

std::string parte(const std::string& xlsx, const std::string& nome) {
    // Unpacks the whole archive; at throws std::out_of_range when there is no part of that name.
    return entradas(xlsx).at(nome);
}

std::string preencheXlsx(const std::string& xlsx, const std::string& folha,
                         const std::map<std::string, Valor>& celulas) {
    std::map<std::string, std::string> e = entradas(xlsx);
    // The sheet's part, from the workbook's list and its relationships.
    pugi::xml_document livro, rels;
    // Sheet name to r:id in the workbook, then Id to Target in its relationships. When several
    // match, the last match wins. The attribute is looked up by the literal name "r:id".
    livro.load_string(e.at("xl/workbook.xml").c_str());
    rels.load_string(e.at("xl/_rels/workbook.xml.rels").c_str());
    std::string id;
    for (pugi::xml_node s : livro.document_element().child("sheets").children("sheet"))
        if (folha == s.attribute("name").value()) id = s.attribute("r:id").value();
    std::string alvo;
    for (pugi::xml_node r : rels.document_element().children("Relationship"))
        if (id == r.attribute("Id").value()) alvo = r.attribute("Target").value();
    if (alvo.empty()) throw std::runtime_error("folha " + folha + " não encontrada");
    // An absolute target "/xl/worksheets/sheet1.xml" loses its slash, and a relative
    // "worksheets/sheet1.xml" becomes "xl/worksheets/sheet1.xml".
    const std::string caminho = alvo.rfind("/", 0) == 0 ? alvo.substr(1) : "xl/" + alvo;

    pugi::xml_document doc;
    doc.load_string(e.at(caminho).c_str());
    pugi::xml_node dados = doc.document_element().child("sheetData");
    // Cells come in map order ("K10" before "K2"). This does not matter, because each cell
    // searches its row and column again.
    for (const auto& [ref, valor] : celulas) {
        const auto [letras, numero] = partes(ref);
        pugi::xml_node row;
        // Rows are taken as sorted by r. The first row with r at or past the target is reused if
        // equal, or gets the new row inserted before it. With rows 1 and 3, row 2 goes before 3.
        // With no such row, the new one goes at the end.
        for (pugi::xml_node r : dados.children("row")) {
            const unsigned n = r.attribute("r").as_uint();
            if (n == numero) row = r;
            if (n >= numero) {
                if (!row) {
                    row = dados.insert_child_before("row", r);
                    row.append_attribute("r") = numero;
                }
                break;
            }
        }
        if (!row) {
            row = dados.append_child("row");
            row.append_attribute("r") = numero;
        }
        pugi::xml_node c;
        // The same placement by column number inside the row: writing "C5" into a row holding A5
        // and D5 inserts it before D5.
        for (pugi::xml_node x : row.children("c")) {
            const unsigned col = colunaDe(partes(x.attribute("r").value()).first);
            if (col == colunaDe(letras)) c = x;
            if (col >= colunaDe(letras)) {
                if (!c) {
                    c = row.insert_child_before("c", x);
                    c.append_attribute("r") = ref.c_str();
                }
                break;
            }
        }
        if (!c) {
            c = row.append_child("c");
            c.append_attribute("r") = ref.c_str();
        }
        // Removes the cell's old value, formula or inline string and its type. Any other
        // attribute, such as the style, stays.
        while (c.first_child())
            c.remove_child(c.first_child());
        c.remove_attribute("t");
        // A number is a bare <v> with no type attribute.
        if (const double* n = std::get_if<double>(&valor)) {
            c.append_child("v").text() = numeroTexto(*n).c_str();
        } else if (const std::string* s = std::get_if<std::string>(&valor)) {
            // An inline string needs no shared strings part. xml:space keeps its leading and
            // trailing blanks.
            c.append_attribute("t") = "inlineStr";
            pugi::xml_node t = c.append_child("is").append_child("t");
            t.append_attribute("xml:space") = "preserve";
            t.text() = s->c_str();
        } else {
            const Formula& f = std::get<Formula>(valor);
            // Typed "str" only when the saved value is not a number: value "ACME" gets t="str",
            // and value "25" gets no type. A formula with no saved value gets only <f>.
            if (!f.valor.empty() && !pareceNumero(f.valor)) c.append_attribute("t") = "str";
            c.append_child("f").text() = f.formula.c_str();
            if (!f.valor.empty()) c.append_child("v").text() = f.valor.c_str();
        }
    }
    // Only the edited sheet changes; every other part goes back with its unpacked bytes.
    e[caminho] = xml(doc);
    Entradas novas;
    // [Content_Types].xml goes first, as office programs write it.
    novas.emplace_back("[Content_Types].xml", e.at("[Content_Types].xml"));
    // The other parts follow in name order.
    for (auto& [nome, bytes] : e)
        if (nome != "[Content_Types].xml") novas.emplace_back(nome, bytes);
    return zip(novas);
}

std::string ods(const std::vector<FolhaOds>& folhas) {
    pugi::xml_document doc;
    // The only content part is content.xml; no styles or meta part is written.
    pugi::xml_node raiz = doc.append_child("office:document-content");
    raiz.append_attribute("xmlns:office") = "urn:oasis:names:tc:opendocument:xmlns:office:1.0";
    raiz.append_attribute("xmlns:table") = "urn:oasis:names:tc:opendocument:xmlns:table:1.0";
    raiz.append_attribute("xmlns:text") = "urn:oasis:names:tc:opendocument:xmlns:text:1.0";
    raiz.append_attribute("office:version") = "1.3";
    pugi::xml_node planilha = raiz.append_child("office:body").append_child("office:spreadsheet");
    for (const FolhaOds& f : folhas) {
        pugi::xml_node t = planilha.append_child("table:table");
        t.append_attribute("table:name") = f.nome.c_str();
        for (const auto& linha : f.linhas) {
            pugi::xml_node r = t.append_child("table:table-row");
            for (const Valor& v : linha) {
                pugi::xml_node c = r.append_child("table:table-cell");
                // A number goes both as the typed value and as the cell's shown text.
                if (const double* n = std::get_if<double>(&v)) {
                    c.append_attribute("office:value-type") = "float";
                    c.append_attribute("office:value") = numeroTexto(*n).c_str();
                    c.append_child("text:p").text() = numeroTexto(*n).c_str();
                } else if (const std::string* s = std::get_if<std::string>(&v)) {
                    // An empty text still leaves its cell element, with no type or text, so later
                    // cells keep their columns.
                    if (s->empty()) continue;
                    c.append_attribute("office:value-type") = "string";
                    c.append_child("text:p").text() = s->c_str();
                } else {
                    const Formula& fo = std::get<Formula>(v);
                    // The formula gets the "of:=" prefix: "B2*2" becomes "of:=B2*2". A saved value
                    // goes in as a float value and as shown text.
                    c.append_attribute("table:formula") = ("of:=" + fo.formula).c_str();
                    if (!fo.valor.empty()) {
                        c.append_attribute("office:value-type") = "float";
                        c.append_attribute("office:value") = fo.valor.c_str();
                        c.append_child("text:p").text() = fo.valor.c_str();
                    }
                }
            }
        }
        // As an office program saves a sheet: the rest of the rows, empty, in one repeated row.
        pugi::xml_node resto = t.append_child("table:table-row");
        resto.append_attribute("table:number-rows-repeated") = 1048000;
        pugi::xml_node vazia = resto.append_child("table:table-cell");
        vazia.append_attribute("table:number-columns-repeated") = 1024;
    }
    const std::string manifesto =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
        "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\">"
        "<manifest:file-entry manifest:full-path=\"/\" "
        "manifest:media-type=\"application/vnd.oasis.opendocument.spreadsheet\"/>"
        "<manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/>"
        "</manifest:manifest>";
    // mimetype first in the archive and stored, through the rule in zip.
    return zip({{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"},
                {"META-INF/manifest.xml", manifesto},
                {"content.xml", xml(doc)}});
}

// bloco_ starts as the text's length in '<', and nothing is ready yet.
TextoAosPoucos::TextoAosPoucos(std::string texto, size_t passo)
    : texto_(std::move(texto)), bloco_(texto_.size(), '<'), passo_(passo) {}

size_t TextoAosPoucos::espera(size_t ate) {
    // Moves at least passo_ past what is ready, or to `ate` if that is further, but never past the
    // end. With 100 bytes and passo 16: espera(5) gives 16, espera(40) gives 40, and from 90
    // espera(0) gives 100. It never goes back.
    const size_t novo = std::min(texto_.size(), std::max(ate, pronto_ + passo_));
    // Only the newly ready bytes are copied into the block; the rest stays '<'.
    std::copy(texto_.begin() + long(pronto_), texto_.begin() + long(novo),
              bloco_.begin() + long(pronto_));
    pronto_ = novo;
    return pronto_;
}

std::string eventos(planilha::VarreduraXml& x, const TextoAosPoucos* fonte) {
    using Evento = planilha::VarreduraXml::Evento;
    std::string out;
    try {
        for (;;) {
            if (fonte) {
                // Before each step, the view the reader looks ahead into must end inside the ready
                // part. Otherwise the output ends with "!lido adiante".
                const std::string_view a = x.adiante();
                if (a.data() + a.size() > fonte->fimDoPronto()) return out + "!lido adiante";
            }
            const Evento e = x.proximo();
            if (e == Evento::Fim) return out;
            // End tags as "</name>", texts in brackets, and start tags with each attribute decoded
            // after "name=".
            if (e == Evento::Fecha) {
                out += "</" + std::string(x.nome()) + ">";
            } else if (e == Evento::Texto) {
                out += "[";
                x.texto(out);
                out += "]";
            } else {
                out += "<" + std::string(x.nome());
                for (const auto& [n, v] : x.atributos()) {
                    out += " " + std::string(n) + "=";
                    planilha::decodificaXml(v, out, true);
                }
                out += ">";
                if (x.nome() == "v") {
                    // As the readers take a value: in one step, or else its pieces of text.
                    std::string v;
                    // When the value does not come in one step, events are read up to the end tag
                    // whose depth falls below the inside of v. Only the texts at that inside depth
                    // are joined. Either way, the value is written in braces, followed by v's end
                    // tag.
                    if (!x.textoSimples(v)) {
                        const size_t dentro = x.profundidade();
                        for (Evento f;
                             (f = x.proximo()) != Evento::Fecha || x.profundidade() >= dentro;)
                            if (f == Evento::Texto && x.profundidade() == dentro) x.texto(v);
                    }
                    out += "{" + v + "}</v>";
                }
            }
        }
    } catch (const planilha::ErroPlanilha& e) {
        // A reader complaint ends the output with "!" and its message, after the events read so
        // far.
        return out + "!" + e.what();
    }
}

std::string substitui(std::string s, std::string_view de, std::string_view por) {
    // The search resumes after the inserted text, so a `por` that contains `de` is not replaced
    // again: "aa" with "a" to "aa" gives "aaaa".
    for (size_t i = s.find(de); i != std::string::npos; i = s.find(de, i + por.size()))
        s.replace(i, de.size(), por);
    return s;
}

std::string odsNaFormaGeral(const std::string& conteudo, std::string_view tabela) {
    const std::string celula = std::string(tabela) + ":table-cell";
    // "<table:table-cell office:..." becomes "<table:table-cell\toffice:...", and
    // "</table:table-cell>" becomes "</table:table-cell >". Self-closing cells are untouched.
    return substitui(substitui(conteudo, "<" + celula + " ", "<" + celula + "\t"),
                     "</" + celula + ">", "</" + celula + " >");
}

std::string xlsxNaFormaGeral(const std::string& folha) {
    // Tags with attributes get a tab after the name ("<c r=" becomes "<c\tr="). Bare start and end
    // tags of c, row and v get a blank before '>' ("</c>" becomes "</c >").
    std::string geral = substitui(substitui(folha, "<c ", "<c\t"), "<row ", "<row\t");
    for (const std::string_view marca : {"<c>", "<row>", "</c>", "</row>", "<v>", "</v>"})
        geral = substitui(geral, marca, std::string(marca.substr(0, marca.size() - 1)) + " >");
    return geral;
}

}  // namespace arquivos
