// Reading spreadsheet files: the cells of .xlsx, .ods and .csv as the import takes them, and
// files that are damaged, not spreadsheets, or built to exhaust the reader.

#include <QtTest>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>
#include <span>
#include <tuple>

#include "arquivos.h"
#include "planilha/leitura.h"
#include "planilha/planilha.h"
#include "planilha/xml.h"
#include "planilha/zip.h"

using planilha::Celula;
using Tipo = planilha::Celula::Tipo;

// Lets the cell kind travel through Qt Test's data rows, so `QTest::addColumn<Tipo>` and
// `QFETCH(Tipo, ...)` below can carry it.
Q_DECLARE_METATYPE(Tipo)

namespace {

// Gives the `ErroPlanilha` message for `bytes`, or an empty string when the read succeeds. The
// `Pasta` read is thrown away. Any other exception type is not caught here, so it escapes to Qt
// Test and fails the row.
QString erroDe(const std::string& bytes) {
    try {
        planilha::lePlanilha(bytes);
    } catch (const planilha::ErroPlanilha& e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

// Four cell formats, picked by a cell's `s` attribute: 0 with format 0, 1 with built-in format 10,
// 2 with the custom "0.0%" and 3 with a '%' inside quotes. The rows of xlsxCelulas expect s="1"
// and s="2" to be read as percentages and s="3" not.
const char* const kEstilos =
    "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
    "<numFmts><numFmt numFmtId=\"164\" formatCode=\"0.0%\"/>"
    "<numFmt numFmtId=\"165\" formatCode=\"0&quot;%&quot;\"/></numFmts>"
    "<cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"10\"/><xf numFmtId=\"164\"/><xf numFmtId=\"165\"/>"
    "</cellXfs></styleSheet>";

// Five shared strings, indices 0 to 4. They are plain text, runs with a phonetic guide, references
// (one unknown), runs with CDATA and preserved spaces, and a text with CRLF. xlsxCelulas reads
// each through a `t="s"` cell and states the text each must give.
const char* const kTextos =
    "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
    "<si><t>Item</t></si>"
    "<si><r><t>Mar</t></r><r><rPr><b/></rPr><t>ca</t></r><rPh sb=\"0\" eb=\"1\"><t>x</t></rPh></si>"
    "<si><t>P&amp;D &lt;novo&gt; &#8364;&#x20AC; &unknown;</t></si>"
    "<si><r><t xml:space=\"preserve\">Caneta </t></r><r><rPr><i/></rPr><t><![CDATA[<azul> & ]]>"
    "</t></r><r><t>fina</t></r></si>"
    "<si><t xml:space=\"preserve\"> a&amp;b\r\n </t></si>"
    "</sst>";

using arquivos::substitui;

// The offsets of a field in an archive's local headers ("PK\3\4") and central directory
// ("PK\1\2"): the checksum and the size unpacked.
struct Campo {
    // Byte offsets counted from the start of the header's four-byte signature.
    size_t local, central;
};
// These are the zip headers' CRC-32 and uncompressed-size fields. They sit 14 and 22 bytes into a
// local header and 16 and 24 into a central directory header.
constexpr Campo kCrc{14, 16}, kTamanho{22, 24};

// `bytes` with the 32-bit field `campo` of the entry `nome` set to `valor` in both headers, as a
// damaged or forged archive has it.
std::string altera(std::string bytes, const std::string& nome, Campo campo, uint32_t valor) {
    // Each header kind is paired with its field offset and the length of its fixed part, after
    // which the entry's name begins: 30 bytes for a local header and 46 for a central one.
    for (const auto& [assinatura, deslocamento, nomeEm] :
         {std::tuple{std::string("PK\x03\x04", 4), campo.local, size_t(30)},
          std::tuple{std::string("PK\x01\x02", 4), campo.central, size_t(46)}}) {
        // Every occurrence of the signature is visited, including any that happen to appear inside
        // compressed data. Only those followed, at the name's place, by `nome` are changed.
        for (size_t i = bytes.find(assinatura); i != std::string::npos;
             i = bytes.find(assinatura, i + 1)) {
            // Only `nome.size()` bytes are compared, so an entry whose name merely begins with
            // `nome` is changed as well.
            if (bytes.compare(i + nomeEm, nome.size(), nome) != 0) continue;
            // Writes the value least significant byte first, as zip stores its fields. 12345 is
            // 0x3039, so it becomes the bytes 0x39 0x30 0x00 0x00.
            for (int k = 0; k < 4; ++k)
                bytes[i + deslocamento + size_t(k)] = static_cast<char>((valor >> (8 * k)) & 0xFF);
        }
    }
    // The compressed data is untouched, so the entry still unpacks to the same bytes. Only what
    // the headers declare about it now disagrees.
    return bytes;
}

// One well-formed document that packs in every construct the scanner must cross. It has a UTF-8
// BOM, a CRLF, a DOCTYPE with an internal entity and a comment, and a comment holding '>'. It also
// has both quote kinds and blanks around '=', an unknown reference, a CDATA section ending in
// "]]]]>", a processing instruction holding '>', a four-byte character and a newline after the
// root.
const char* const kXmlCompleto =
    "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
    "<!DOCTYPE r [<!ENTITY e \"x>y\"><!-- x -->]><!-- um > no comentário -->"
    "<r a=\"1\" b='dois &amp; três' c = \"ç€\tx\"><v>12</v><v>a&lt;b &#233;&#x20AC; &unknown;</v>"
    "<v>um<![CDATA[<não é> ]]]]><x/></v><?pi a>b?><y z=\"&quot;\"/>"
    "texto com ç e 😀\r\nfim<row r=\"2\"><c r=\"A2\" t=\"s\"><v>0</v></c></row></r>\n";

}  // namespace

// Each slot with a `_data` companion runs once per row that companion adds. The others run once.
class TestLeitura : public QObject {
    Q_OBJECT

  private slots:
    void xlsxCelulas_data();
    void xlsxCelulas();
    void xlsxReferencias_data();
    void xlsxReferencias();
    void xlsxFolhas();
    void odsCelulas_data();
    void odsCelulas();
    void odsCelulaSobOutra_data();
    void odsCelulaSobOutra();
    void odsLinhas_data();
    void odsLinhas();
    void xlsxLinhas_data();
    void xlsxLinhas();
    void xlsxTextosAoPedir_data();
    void xlsxTextosAoPedir();
    void odsRepeticoes();
    void odsRepeticoesExtremas_data();
    void odsRepeticoesExtremas();
    void entradasArmazenadas();
    void csv_data();
    void csv();
    void malformados_data();
    void malformados();
    void entidadesNaoSaoExpandidas();
    void linhaEscritaDuasVezes();
    void numerosSalvos_data();
    void numerosSalvos();
    void xmlEntregueAosPoucos_data();
    void xmlEntregueAosPoucos();
    void descompactacaoAosPoucos_data();
    void descompactacaoAosPoucos();
    void folhasGrandes_data();
    void folhasGrandes();
    void mesmosBytes();
};

// One row of cells, each written as a spreadsheet program writes it.
void TestLeitura::xlsxCelulas_data() {
    // The expected cell at row index 1, column 0, which is row 2 and column A as the file writes
    // it.
    QTest::addColumn<QString>("celula");
    QTest::addColumn<Tipo>("tipo");
    QTest::addColumn<double>("numero");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<bool>("percentual");

    // The cell is in row 2 so the sheet reads as two rows: index 0 stays empty and index 1 holds
    // the cell.
    QTest::newRow("número") << "<c r=\"A2\"><v>12.5</v></c>" << Tipo::Numero << 12.5 << "" << false;
    QTest::newRow("número com expoente")
        << "<c r=\"A2\" t=\"n\"><v>1.25E-3</v></c>" << Tipo::Numero << 0.00125 << "" << false;
    // Index 0 of kTextos.
    QTest::newRow("texto compartilhado")
        << "<c r=\"A2\" t=\"s\"><v>0</v></c>" << Tipo::Texto << 0.0 << "Item" << false;
    // Index 1: the runs "Mar" and "ca" are joined, and the phonetic run's "x" is left out.
    QTest::newRow("texto com trechos, sem a guia fonética")
        << "<c r=\"A2\" t=\"s\"><v>1</v></c>" << Tipo::Texto << 0.0 << "Marca" << false;
    // Index 2: predefined and numeric references (decimal and hex giving the same character) are
    // decoded, and `&unknown;` is kept as written.
    QTest::newRow("texto compartilhado com referências, a desconhecida como está")
        << "<c r=\"A2\" t=\"s\"><v>2</v></c>" << Tipo::Texto << 0.0
        << "P&D <novo> €€ &unknown;" << false;
    QTest::newRow("texto compartilhado em trechos, um deles em CDATA")
        << "<c r=\"A2\" t=\"s\"><v>3</v></c>" << Tipo::Texto << 0.0 << "Caneta <azul> & fina"
        << false;
    // A cell holding its own text, with no shared string behind it.
    QTest::newRow("texto na célula") << "<c r=\"A2\" t=\"inlineStr\"><is><t>Açúcar</t></is></c>"
                                     << Tipo::Texto << 0.0 << "Açúcar" << false;
    QTest::newRow("texto na célula em trechos")
        << "<c r=\"A2\" t=\"inlineStr\"><is><r><t>A&amp;</t></r><r><t>B</t></r></is></c>"
        << Tipo::Texto << 0.0 << "A&B" << false;
    // CDATA inside `<v>` is read as the number it holds.
    QTest::newRow("valor em CDATA, atributos com aspas simples")
        << "<c r='A2' t='n'><v><![CDATA[7.5]]></v></c>" << Tipo::Numero << 7.5 << "" << false;
    // The `<v>` inside the comment is not read; only the one after the processing instruction
    // counts.
    QTest::newRow("comentário e instrução entre as partes")
        << "<c r=\"A2\"><!-- <v>1</v> --><?x y?><v>3</v></c>" << Tipo::Numero << 3.0 << ""
        << false;
    QTest::newRow("só espaço")
        << "<c r=\"A2\" t=\"inlineStr\"><is><t xml:space=\"preserve\"> </t></is></c>" << Tipo::Texto
        << 0.0 << " " << false;
    // With a cached value the formula itself is not kept.
    QTest::newRow("fórmula com valor")
        << "<c r=\"A2\"><f>B2*2</f><v>25</v></c>" << Tipo::Numero << 25.0 << "" << false;
    // `t="str"`: a formula whose cached value is text.
    QTest::newRow("fórmula de texto com valor")
        << "<c r=\"A2\" t=\"str\"><f>B2&amp;\"x\"</f><v>12x</v></c>" << Tipo::Texto << 0.0 << "12x"
        << false;
    // With no cached value the cell is SemValor, and its text is '=' followed by the formula.
    QTest::newRow("fórmula sem valor")
        << "<c r=\"A2\"><f>B2*2</f></c>" << Tipo::SemValor << 0.0 << "=B2*2" << false;
    // References in the formula are decoded before '=' is put in front.
    QTest::newRow("fórmula sem valor, com referências")
        << "<c r=\"A2\"><f>IF(B2&gt;0,B2,\"-\")</f></c>" << Tipo::SemValor << 0.0
        << "=IF(B2>0,B2,\"-\")" << false;
    // An error cell is SemValor and carries the error text, not the formula.
    QTest::newRow("erro") << "<c r=\"A2\" t=\"e\"><f>1/0</f><v>#DIV/0!</v></c>" << Tipo::SemValor
                          << 0.0 << "#DIV/0!" << false;
    // Style 1 points to built-in format 10.
    QTest::newRow("percentual embutido")
        << "<c r=\"A2\" s=\"1\"><v>0.1</v></c>" << Tipo::Numero << 0.1 << "" << true;
    // Style 2 points to the custom "0.0%".
    QTest::newRow("percentual próprio")
        << "<c r=\"A2\" s=\"2\"><v>0.1</v></c>" << Tipo::Numero << 0.1 << "" << true;
    // Style 3's '%' is inside quotes, so it is literal text in the format and does not make the
    // cell a percentage.
    QTest::newRow("% entre aspas não é percentual")
        << "<c r=\"A2\" s=\"3\"><v>10</v></c>" << Tipo::Numero << 10.0 << "" << false;
    // Booleans become the words VERDADEIRO and FALSO, as Texto.
    QTest::newRow("lógico") << "<c r=\"A2\" t=\"b\"><v>1</v></c>" << Tipo::Texto << 0.0
                            << "VERDADEIRO" << false;
    // A format alone does not make a cell. xlsxCelulas then expects no rows at all.
    QTest::newRow("vazia com formato")
        << "<c r=\"A2\" s=\"1\"/>" << Tipo::Vazia << 0.0 << "" << false;
    // Shapes near the one spreadsheet programs write, each taken as the general reading takes it.
    QTest::newRow("atributos noutra ordem, um desconhecido")
        << "<c t=\"s\" cm=\"1\" s=\"0\" r=\"A2\"><v>0</v></c>" << Tipo::Texto << 0.0 << "Item"
        << false;
    // Index 4: the preserved blanks stay, the reference is decoded and CRLF becomes a single '\n'.
    QTest::newRow("texto compartilhado com espaços guardados, referência e fim de linha")
        << "<c r=\"A2\" t=\"s\"><v>4</v></c>" << Tipo::Texto << 0.0 << " a&b\n " << false;
    // Blanks around a shared-string index are accepted, and so are blanks around a number in the
    // next row.
    QTest::newRow("índice com espaços")
        << "<c r=\"A2\" t=\"s\"><v> 0 </v></c>" << Tipo::Texto << 0.0 << "Item" << false;
    QTest::newRow("número com espaços")
        << "<c r=\"A2\"><v> 12 </v></c>" << Tipo::Numero << 12.0 << "" << false;
    // A decimal comma is not a number here, so the value is kept as text.
    QTest::newRow("valor que não é número")
        << "<c r=\"A2\"><v>1,5</v></c>" << Tipo::Texto << 0.0 << "1,5" << false;
    // The value is taken whatever its place relative to `<f>`.
    QTest::newRow("valor antes da fórmula")
        << "<c r=\"A2\"><v>4</v><f>B2*2</f></c>" << Tipo::Numero << 4.0 << "" << false;
    // A second `<v>` is ignored.
    QTest::newRow("o primeiro valor é o que vale")
        << "<c r=\"A2\"><v>1</v><v>2</v></c>" << Tipo::Numero << 1.0 << "" << false;
    // A shared formula with no text of its own still gives its cached value.
    QTest::newRow("fórmula compartilhada") << "<c r=\"A2\"><f t=\"shared\" si=\"0\"/><v>7</v></c>"
                                           << Tipo::Numero << 7.0 << "" << false;
    // A `str` value gets references decoded and CRLF turned into '\n', like shared strings.
    QTest::newRow("texto de fórmula com referência e fim de linha")
        << "<c r=\"A2\" t=\"str\"><v>A&amp;B\r\nC</v></c>" << Tipo::Texto << 0.0 << "A&B\nC"
        << false;
    // A shared-string cell with no index stays Vazia, while an inline-string cell with no text
    // becomes an empty Texto.
    QTest::newRow("texto compartilhado sem valor")
        << "<c r=\"A2\" t=\"s\"/>" << Tipo::Vazia << 0.0 << "" << false;
    QTest::newRow("texto na célula vazio")
        << "<c r=\"A2\" t=\"inlineStr\"/>" << Tipo::Texto << 0.0 << "" << false;
    QTest::newRow("lógico falso") << "<c r=\"A2\" t=\"b\"><v>0</v></c>" << Tipo::Texto << 0.0
                                  << "FALSO" << false;
    // A `t="d"` value is not turned into a number; the text stays as written.
    QTest::newRow("data") << "<c r=\"A2\" t=\"d\"><v>2026-12-13</v></c>" << Tipo::Texto << 0.0
                          << "2026-12-13" << false;
    // An error is SemValor even with no formula.
    QTest::newRow("erro sem fórmula")
        << "<c r=\"A2\" t=\"e\"><v>#N/A</v></c>" << Tipo::SemValor << 0.0 << "#N/A" << false;
    // Start and end tags with nothing between them read as an empty cell.
    QTest::newRow("célula sem nada") << "<c r=\"A2\"></c>" << Tipo::Vazia << 0.0 << "" << false;
    // A cell written twice: the last one stays, whether it is the shared string or the number.
    QTest::newRow("texto compartilhado trocado por número")
        << "<c r=\"A2\" t=\"s\"><v>0</v></c><c r=\"A2\"><v>5</v></c>" << Tipo::Numero << 5.0 << ""
        << false;
    // The reverse order: a number replaced by a shared string.
    QTest::newRow("número trocado por texto compartilhado")
        << "<c r=\"A2\"><v>5</v></c><c r=\"A2\" t=\"s\"><v>0</v></c>" << Tipo::Texto << 0.0
        << "Item" << false;
    // Neither the empty shared-string cell nor the self-closed cell erases the number written
    // earlier in the same column.
    QTest::newRow("sem nada depois de um número na mesma coluna")
        << "<c r=\"A2\"><v>5</v></c><c r=\"A2\" t=\"s\"></c><c r=\"A2\"/>" << Tipo::Numero
        << 5.0 << "" << false;
    // A reference that is no use (another row, a number past what a count holds) leaves the
    // cell where the one before it puts it: here the first column.
    QTest::newRow("referência com zeros à esquerda")
        << "<c r=\"A0002\"><v>6</v></c>" << Tipo::Numero << 6.0 << "" << false;
    // C3 belongs to another row than the `<row r="2">` around it, so the cell goes after the one
    // before it, which here is column 0.
    QTest::newRow("referência de outra linha")
        << "<c r=\"C3\"><v>6</v></c>" << Tipo::Numero << 6.0 << "" << false;
    // 2^64 is 18446744073709551616, so this row number is 2^64 + 2. It cannot be held in 64 bits
    // and must not wrap around to row 2.
    QTest::newRow("referência com número grande demais")
        << "<c r=\"C18446744073709551618\"><v>6</v></c>" << Tipo::Numero << 6.0 << "" << false;
    // 2^64 − 1, the largest 64-bit count, which is still not row 2.
    QTest::newRow("referência com número no limite")
        << "<c r=\"C18446744073709551615\"><v>6</v></c>" << Tipo::Numero << 6.0 << "" << false;
    // "-1" is not read as an index, and the cell still gets the first shared string.
    QTest::newRow("índice que não é número: o primeiro texto")
        << "<c r=\"A2\" t=\"s\"><v>-1</v></c>" << Tipo::Texto << 0.0 << "Item" << false;
}

// Each row of xlsxCelulas_data is read in four shapes of the same sheet, and every shape must give
// the same cell.
void TestLeitura::xlsxCelulas() {
    QFETCH(QString, celula);
    QFETCH(Tipo, tipo);
    QFETCH(double, numero);
    QFETCH(QString, texto);
    QFETCH(bool, percentual);
    // As written; with the cells in a shape only the general reading takes (a tab after the
    // element's name, a blank before an end tag's '>'); with the row's tags in such a shape; and
    // with such a cell after the cell, for a row left to the general reading halfway: the same
    // cell from all.
    enum Forma { Comum, CelulasGerais, LinhaGeral, GeralNoFim };
    // The expected cell is the same in all four, so any disagreement between the fast and the
    // general reading shows up as a failed comparison.
    for (const Forma forma : {Comum, CelulasGerais, LinhaGeral, GeralNoFim}) {
        // GeralNoFim adds an empty Z2 cell after the tested one, with a tab after its name. The
        // row therefore switches to the general reading only after the tested cell has been read.
        std::string linhas = "<row r=\"2\">" + celula.toStdString() +
                             (forma == GeralNoFim ? "<c\tr=\"Z2\"/>" : "") + "</row>";
        std::string textos = kTextos;
        if (forma == CelulasGerais) {
            // A tab after `<c` and a blank before `>` in `</c >` are both legal XML that the
            // common shape does not match.
            linhas = substitui(substitui(linhas, "<c ", "<c\t"), "</c>", "</c >");
            // The shared strings get the same treatment, so their part is also read the general
            // way.
            textos = substitui(textos, "</si>", "</si >");
        } else if (forma == LinhaGeral) {
            linhas = substitui(substitui(linhas, "<row ", "<row\t"), "</row>", "</row >");
        }
        // The sheet is named "Itens" and uses kTextos and kEstilos, so `t="s"` and `s=` in the
        // rows resolve against them.
        const planilha::Pasta p =
            planilha::lePlanilha(arquivos::xlsx(linhas, textos, kEstilos, "Itens"));
        QCOMPARE(p.formato, planilha::Formato::Xlsx);
        QCOMPARE(p.folhas.size(), size_t(1));
        QCOMPARE(QString::fromStdString(p.folhas[0].nome), QStringLiteral("Itens"));
        // An empty cell adds no row, so a Vazia row leaves the sheet with no rows even in the
        // GeralNoFim shape, whose Z2 cell is empty too.
        QCOMPARE(p.folhas[0].linhas.size(), size_t(tipo == Tipo::Vazia ? 0 : 2));
        // For Vazia rows there is no row 1. The comparisons then rely on `celula` giving an empty
        // cell outside the rows read.
        const Celula& c = p.folhas[0].celula(1, 0);
        QCOMPARE(c.tipo, tipo);
        // QCOMPARE on doubles uses Qt's fuzzy comparison, so 1.25E-3 and 0.00125 compare equal.
        QCOMPARE(c.numero, numero);
        QCOMPARE(QString::fromStdString(c.texto), texto);
        QCOMPARE(c.percentual, percentual);
    }
}

// Where a cell's reference puts it: a column of its own row, however its letters are written; any
// other reference (another row, a number written otherwise, no letters or too many) leaves the
// cell after the one before it. Numbers as the cells hold them, by column ("1:5" is column B).
void TestLeitura::xlsxReferencias_data() {
    // The row number the `<row>` tag carries, the cells inside it, and the expected
    // "column:number" pairs.
    QTest::addColumn<int>("linha");
    QTest::addColumn<QString>("celulas");
    QTest::addColumn<QString>("esperado");
    // Lowercase letters count: b is column 1 and d is column 3.
    QTest::newRow("uma letra, minúscula")
        << 12 << "<c r=\"b12\"><v>1</v></c><c r=\"d12\"><v>2</v></c>" << "1:1 3:2";
    // AA is 26 and IV is 255. IW would be 256, one past the last column kept, so its 3 is dropped.
    QTest::newRow("duas letras, até a última coluna lida")
        << 12 << "<c r=\"AA12\"><v>1</v></c><c r=\"IV12\"><v>2</v></c><c r=\"IW12\"><v>3</v></c>"
        << "26:1 255:2";
    // Four letters is not taken as a reference, so the 2 goes right after B, in column 2.
    QTest::newRow("quatro letras não é referência")
        << 12 << "<c r=\"B12\"><v>1</v></c><c r=\"AAAA12\"><v>2</v></c>" << "1:1 2:2";
    // D13 and F1 name other rows, so each cell follows the one before it: columns 2 and 3.
    QTest::newRow("outra linha")
        << 12 << "<c r=\"B12\"><v>1</v></c><c r=\"D13\"><v>2</v></c><c r=\"F1\"><v>3</v></c>"
        << "1:1 2:2 3:3";
    // D123 is row 123, not row 12 with a stray digit.
    QTest::newRow("número da linha e mais um dígito")
        << 12 << "<c r=\"B12\"><v>1</v></c><c r=\"D123\"><v>2</v></c>" << "1:1 2:2";
    // Leading zeros still name row 12, so D and F give columns 3 and 5.
    QTest::newRow("zeros à esquerda: a mesma linha")
        << 12 << "<c r=\"D012\"><v>2</v></c><c r=\"F0012\"><v>3</v></c>" << "3:2 5:3";
    // None of these six is a reference, so the cells fill columns 0 to 5 one after another. Even
    // "D12 " counts as none, because of its trailing blank.
    QTest::newRow("sem número, sem letras, outros caracteres")
        << 12
        << "<c r=\"D\"><v>1</v></c><c r=\"12\"><v>2</v></c><c r=\"@12\"><v>3</v></c>"
           "<c r=\"[12\"><v>4</v></c><c r=\"D12 \"><v>5</v></c><c r=\"\"><v>6</v></c>"
        << "0:1 1:2 2:3 3:4 4:5 5:6";
    // With a repeated `r`, only the first is used: B12 gives column 1. In the second cell the
    // first `r` is "x", so it goes to column 2 and F12 is ignored.
    QTest::newRow("a primeira referência é a que vale")
        << 12 << "<c r=\"B12\" r=\"D12\"><v>1</v></c><c r=\"x\" r=\"F12\"><v>2</v></c>"
        << "1:1 2:2";
    // The tab-shaped third cell moves the row to the general reading, and the column count carries
    // on across that switch.
    QTest::newRow("sem referência, cada uma depois da de antes, até uma de outra forma")
        << 12 << "<c><v>1</v></c><c><v>2</v></c><c\tt=\"n\"><v>3</v></c><c><v>4</v></c>"
        << "0:1 1:2 2:3 3:4";
    QTest::newRow("linha de um dígito") << 9 << "<c r=\"C9\"><v>1</v></c>" << "2:1";
    // 1048576 has seven digits. E104857 names another row, so its cell follows C at column 3.
    QTest::newRow("linha de sete dígitos, a última lida")
        << 1048576 << "<c r=\"C1048576\"><v>1</v></c><c r=\"E104857\"><v>2</v></c>"
        << "2:1 3:2";
    // E12345 is one digit short of the row number, so it is another row as well.
    QTest::newRow("linha de seis dígitos")
        << 123456 << "<c r=\"C123456\"><v>1</v></c><c r=\"E12345\"><v>2</v></c>" << "2:1 3:2";
}

// Checks where the cells of one row land, for the same row in the common shape and in the general
// one.
void TestLeitura::xlsxReferencias() {
    QFETCH(int, linha);
    QFETCH(QString, celulas);
    QFETCH(QString, esperado);
    // As written, and with the cells in a shape only the general reading takes.
    for (const bool geral : {false, true}) {
        // The row number is always given, so the cells sit in row index `linha - 1`.
        std::string xml = "<row r=\"" + std::to_string(linha) + "\">" + celulas.toStdString() +
                          "</row>";
        if (geral) xml = substitui(xml, "<c ", "<c\t");
        const planilha::Pasta p = planilha::lePlanilha(arquivos::xlsx(xml));
        // No rows come after that one, so the row count equals the row number.
        QCOMPARE(p.folhas.at(0).linhas.size(), size_t(linha));
        QStringList lidas;
        // The last row is the only one holding cells.
        const std::vector<Celula>& cells = p.folhas[0].linhas.back();
        for (size_t c = 0; c < cells.size(); ++c)
            if (cells[c].tipo != Tipo::Vazia) lidas << QStringLiteral("%1:%2").arg(c).arg(cells[c].numero);
        QCOMPARE(lidas.join(' '), esperado);
    }
}

// Sheets in the workbook's order, found through relationships however they are spelt: a prefix on
// every element, an absolute target, a chart sheet among them; cells without references follow
// the one before.
void TestLeitura::xlsxFolhas() {
    // The workbook binds its namespace to the prefix "x". It lists, in order, a chart sheet,
    // "Itens dos Lotes" and "Itens", and the sheetIds run opposite to that order.
    const std::string ns = "http://schemas.openxmlformats.org/";
    const std::string livro =
        "<x:workbook xmlns:x=\"" + ns + "spreadsheetml/2006/main\" xmlns:r=\"" + ns +
        "officeDocument/2006/relationships\"><x:sheets>"
        "<x:sheet name=\"Gráfico\" sheetId=\"3\" r:id=\"g\"/>"
        "<x:sheet name=\"Itens dos Lotes\" sheetId=\"2\" r:id=\"b\"/>"
        "<x:sheet name=\"Itens\" sheetId=\"1\" r:id=\"a\"/></x:sheets></x:workbook>";
    // Relationship a is an absolute target and b a relative one with "..". Relationship g has the
    // chartsheet type, which does not yield a worksheet.
    const std::string rels = "<Relationships xmlns=\"" + ns +
                             "package/2006/relationships\">"
                             "<Relationship Id=\"a\" Type=\"" +
                             ns +
                             "officeDocument/2006/relationships/worksheet\" "
                             "Target=\"/xl/worksheets/um.xml\"/>"
                             "<Relationship Id=\"b\" Type=\"" +
                             ns +
                             "officeDocument/2006/relationships/worksheet\" "
                             "Target=\"worksheets/../worksheets/dois.xml\"/>"
                             "<Relationship Id=\"g\" Type=\"" +
                             ns +
                             "officeDocument/2006/relationships/chartsheet\" "
                             "Target=\"chartsheets/g.xml\"/></Relationships>";
    // Wraps rows in a prefixed worksheet and sheetData.
    const auto folha = [&](const std::string& celulas) {
        return "<x:worksheet xmlns:x=\"" + ns + "spreadsheetml/2006/main\"><x:sheetData>" +
               celulas + "</x:sheetData></x:worksheet>";
    };
    // The archive holds only these five entries.
    const std::string bytes = arquivos::zip(
        {{"xl/workbook.xml", livro},
         {"xl/_rels/workbook.xml.rels", rels},
         {"xl/worksheets/um.xml",
          folha("<x:row><x:c t=\"inlineStr\"><x:is><x:t>Item</x:t></x:is></x:c><x:c><x:v>7</x:v>"
                "</x:c></x:row><x:row><x:c r=\"C2\"><x:v>3</x:v></x:c><x:c><x:v>4</x:v></x:c>"
                "</x:row>")},
         {"xl/worksheets/dois.xml",
          folha("<x:row r=\"5\"><x:c r=\"B5\"><x:v>1</x:v></x:c></x:row>")},
         {"xl/chartsheets/g.xml", "<chartsheet/>"}});
    // The chart sheet is skipped, and the other two keep the workbook's order, not their sheetIds.
    const planilha::Pasta p = planilha::lePlanilha(bytes);
    QCOMPARE(p.folhas.size(), size_t(2));
    QCOMPARE(QString::fromStdString(p.folhas[0].nome), QStringLiteral("Itens dos Lotes"));
    // dois.xml's `<x:row r="5">` with B5 lands in row index 4, column 1.
    QCOMPARE(p.folhas[0].celula(4, 1).numero, 1.0);
    const planilha::Folha& itens = p.folhas[1];
    // um.xml's first row has no `r`, so it is row 0, and its cells without references take columns
    // 0 and 1.
    QCOMPARE(QString::fromStdString(itens.celula(0, 0).texto), QStringLiteral("Item"));
    QCOMPARE(itens.celula(0, 1).numero, 7.0);
    // The second row, also without `r`, is row 1. C2 puts its cell in column 2, and the cell after
    // it, with no reference, goes to column 3.
    QCOMPARE(itens.celula(1, 2).numero, 3.0);
    QCOMPARE(itens.celula(1, 3).numero, 4.0);
}

// Same columns as xlsxCelulas_data. Here the tested cell is read at row 0, column 1.
void TestLeitura::odsCelulas_data() {
    QTest::addColumn<QString>("celula");
    QTest::addColumn<Tipo>("tipo");
    QTest::addColumn<double>("numero");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<bool>("percentual");

    // The number comes from office:value, not from the "12,50" displayed in the paragraph.
    QTest::newRow("número")
        << "<table:table-cell office:value-type=\"float\" office:value=\"12.5\">"
           "<text:p>12,50</text:p></table:table-cell>"
        << Tipo::Numero << 12.5 << "" << false;
    // A currency cell is read as a plain number.
    QTest::newRow("moeda") << "<table:table-cell office:value-type=\"currency\" "
                              "office:currency=\"BRL\" office:value=\"3\"/>"
                           << Tipo::Numero << 3.0 << "" << false;
    // The percentage value type sets the percent flag.
    QTest::newRow("percentual") << "<table:table-cell office:value-type=\"percentage\" "
                                   "office:value=\"0.05\"><text:p>5%</text:p></table:table-cell>"
                                << Tipo::Numero << 0.05 << "" << true;
    // `text:s c="2"` gives two blanks, the span's text is taken in place, and paragraphs are
    // joined with '\n'.
    QTest::newRow("texto em trechos e espaços")
        << "<table:table-cell office:value-type=\"string\"><text:p>Marca<text:s text:c=\"2\"/>"
           "<text:span>X</text:span></text:p><text:p>linha 2</text:p></table:table-cell>"
        << Tipo::Texto << 0.0 << "Marca  X\nlinha 2" << false;
    // office:string-value wins over the paragraph "outro", and its reference is decoded.
    QTest::newRow("texto com referências no atributo")
        << "<table:table-cell office:value-type=\"string\" office:string-value=\"A &amp; B\">"
           "<text:p>outro</text:p></table:table-cell>"
        << Tipo::Texto << 0.0 << "A & B" << false;
    // CDATA is literal, so its "&amp;" stays as five characters, while the references outside it
    // are decoded.
    QTest::newRow("texto com referências e CDATA")
        << "<table:table-cell office:value-type=\"string\"><text:p>&lt;x&gt; "
           "<![CDATA[&amp;]]>&#233;</text:p></table:table-cell>"
        << Tipo::Texto << 0.0 << "<x> &amp;é" << false;
    // The annotation's paragraph "nota" is not part of the cell's text.
    QTest::newRow("texto sem a anotação")
        << "<table:table-cell office:value-type=\"string\"><office:annotation><text:p>nota"
           "</text:p></office:annotation><text:p>ACME</text:p></table:table-cell>"
        << Tipo::Texto << 0.0 << "ACME" << false;
    // The cached office:value is used and the formula is dropped.
    QTest::newRow("fórmula com valor")
        << "<table:table-cell table:formula=\"of:=[.B1]*2\" office:value-type=\"float\" "
           "office:value=\"25\"/>"
        << Tipo::Numero << 25.0 << "" << false;
    // Without a value the text is the formula after its "of:" prefix, with '=' kept.
    QTest::newRow("fórmula sem valor") << "<table:table-cell table:formula=\"of:=[.B1]*2\"/>"
                                       << Tipo::SemValor << 0.0 << "=[.B1]*2" << false;
    // calcext's error type beats the float value type, and the cell carries the displayed error
    // text.
    QTest::newRow("erro")
        << "<table:table-cell table:formula=\"of:=1/0\" office:value-type=\"float\" "
           "office:value=\"0\" calcext:value-type=\"error\"><text:p>#DIV/0!"
           "</text:p></table:table-cell>"
        << Tipo::SemValor << 0.0 << "#DIV/0!" << false;
    // Boolean false gives FALSO, as in .xlsx.
    QTest::newRow("lógico") << "<table:table-cell office:value-type=\"boolean\" "
                               "office:boolean-value=\"false\"/>"
                            << Tipo::Texto << 0.0 << "FALSO" << false;
    // Shapes near the one spreadsheet programs write, each taken as the general reading takes it.
    QTest::newRow("número com o texto mostrado, como o LibreOffice grava")
        << "<table:table-cell table:style-name=\"ce1\" office:value-type=\"float\" "
           "office:value=\"3.1\" calcext:value-type=\"float\"><text:p>3,1 &amp; &#0;"
           "</text:p></table:table-cell>"
        << Tipo::Numero << 3.1 << "" << false;
    // CRLF in the paragraph becomes '\n', and both references are decoded.
    QTest::newRow("texto com referências e fim de linha")
        << "<table:table-cell office:value-type=\"string\" calcext:value-type=\"string\">"
           "<text:p>P&amp;D\r\n&#233;</text:p></table:table-cell>"
        << Tipo::Texto << 0.0 << "P&D\né" << false;
    // An empty paragraph still makes an empty Texto, not a Vazia cell.
    QTest::newRow("parágrafo vazio")
        << "<table:table-cell office:value-type=\"string\"><text:p></text:p></table:table-cell>"
        << Tipo::Texto << 0.0 << "" << false;
    // With no value type the paragraph's text is taken.
    QTest::newRow("sem tipo, com texto")
        << "<table:table-cell><text:p>ACME</text:p></table:table-cell>" << Tipo::Texto << 0.0
        << "ACME" << false;
    // A style alone leaves the cell Vazia.
    QTest::newRow("sem tipo nem texto")
        << "<table:table-cell table:style-name=\"ce1\"/>" << Tipo::Vazia << 0.0 << "" << false;
    // A float whose value does not parse falls back to the displayed text, as Texto.
    QTest::newRow("número que não é número, com o texto mostrado")
        << "<table:table-cell office:value-type=\"float\" office:value=\"1,5\">"
           "<text:p>1,5</text:p></table:table-cell>"
        << Tipo::Texto << 0.0 << "1,5" << false;
    // The formula wins when the value does not parse, and the attribute's references are decoded
    // in the formula text.
    QTest::newRow("fórmula com referência e valor que não é número")
        << "<table:table-cell table:formula=\"of:=[.B1]&amp;&quot;x&quot;\" "
           "office:value-type=\"float\" office:value=\"x\"><text:p>x</text:p>"
           "</table:table-cell>"
        << Tipo::SemValor << 0.0 << "=[.B1]&\"x\"" << false;
    // Dates are kept as the text of office:date-value.
    QTest::newRow("data") << "<table:table-cell office:value-type=\"date\" "
                             "office:date-value=\"2026-12-13\"><text:p>13/12/26</text:p>"
                             "</table:table-cell>"
                          << Tipo::Texto << 0.0 << "2026-12-13" << false;
    // Long names and values, read sixteen bytes at a time: what ends them at every place.
    QTest::newRow("atributo de nome longo e desconhecido")
        << "<table:table-cell table:content-validation-name=\"val1\" "
           "office:value-type=\"float\" office:value=\"2\"/>"
        << Tipo::Numero << 2.0 << "" << false;
    // The reference sits past the first sixteen bytes of the value, so it must still be found
    // there.
    QTest::newRow("texto longo no atributo, com referência")
        << "<table:table-cell office:value-type=\"string\" office:string-value=\"abcdefghijklmn"
           "opq&amp;rstuvwxyz0123456789\"/>"
        << Tipo::Texto << 0.0 << "abcdefghijklmnopq&rstuvwxyz0123456789" << false;
    // An unknown attribute's name with a multibyte letter past its first sixteen bytes must not
    // end the name early or fail the read.
    QTest::newRow("nome com letra acentuada depois do décimo sexto caractere")
        << "<table:table-cell office:value-type=\"float\" office:value=\"3\" "
           "calcext:nome-muito-longoçx=\"1\"/>"
        << Tipo::Numero << 3.0 << "" << false;
    // A value exactly sixteen characters long ends right at a block's end.
    QTest::newRow("valor de dezesseis caracteres")
        << "<table:table-cell office:value-type=\"string\" "
           "office:string-value=\"0123456789abcdef\"/>"
        << Tipo::Texto << 0.0 << "0123456789abcdef" << false;
    // The second office:value is ignored.
    QTest::newRow("o primeiro de dois atributos iguais")
        << "<table:table-cell office:value-type=\"float\" office:value=\"1\" "
           "office:value=\"2\"/>"
        << Tipo::Numero << 1.0 << "" << false;
}

// Each row is read inside a one-row sheet, after a covered cell and before a float 9 cell, under
// renamed prefixes and in two shapes.
void TestLeitura::odsCelulas() {
    QFETCH(QString, celula);
    QFETCH(Tipo, tipo);
    QFETCH(double, numero);
    QFETCH(QString, texto);
    QFETCH(bool, percentual);
    // Other prefixes than LibreOffice's, bound to the same namespaces.
    QString c = celula;
    // Renaming "office:" also turns nothing in the formula's own "of:=" into a prefix; the last
    // replace makes it "office:=". The expected texts still show "=[...]", so whatever sits before
    // ":=" is not kept.
    c.replace(QStringLiteral("table:"), QStringLiteral("tb:"))
        .replace(QStringLiteral("office:"), QStringLiteral("of:"))
        .replace(QStringLiteral("of:="), QStringLiteral("office:="));
    // As written, and once more in a shape only the general reading takes (a tab after the
    // element's name, a blank before its end tag's '>'), with the same cell from both.
    for (const bool geral : {false, true}) {
        // Without `geral` the cell goes in exactly as the data row gives it.
        std::string celulas = c.toStdString();
        // "tb" tells the helper which prefix the table elements use after the renaming.
        if (geral) celulas = arquivos::odsNaFormaGeral(celulas, "tb");
        // Binds the same namespaces to "of" and "tb", so only the prefixes differ from what
        // LibreOffice writes.
        const std::string conteudo =
            "<of:document-content xmlns:of=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
            "xmlns:tb=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
            "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
            "xmlns:calcext=\"urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1."
            "0\">"
            "<of:body><of:spreadsheet><tb:table tb:name=\"Itens\"><tb:table-row>"
            "<tb:covered-table-cell/>" +
            celulas +
            "<tb:table-cell of:value-type=\"float\" of:value=\"9\"/>"
            "</tb:table-row></tb:table></of:spreadsheet></of:body></of:document-content>";
        // The mimetype entry comes first, before content.xml.
        const planilha::Pasta p = planilha::lePlanilha(
            arquivos::zip({{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"},
                           {"content.xml", conteudo}}));
        QCOMPARE(p.formato, planilha::Formato::Ods);
        // The covered cell takes column 0, so the tested cell is column 1.
        const Celula& cel = p.folhas.at(0).celula(0, 1);
        QCOMPARE(cel.tipo, tipo);
        QCOMPARE(cel.numero, numero);
        QCOMPARE(QString::fromStdString(cel.texto), texto);
        QCOMPARE(cel.percentual, percentual);
        // The cell after it is in its place.
        QCOMPARE(p.folhas.at(0).celula(0, 2).numero, 9.0);
    }
}

namespace {

// Keeps every cell of the first row, then only the column `coluna`.
class RecorteDeUmaColuna : public planilha::Recorte {
  public:
    // Only `coluna` is set in the kept set.
    explicit RecorteDeUmaColuna(size_t coluna) { so_.set(coluna); }
    // Only `colunas` shapes what is kept; the other overrides do nothing.
    void folha() override {}
    // A null set for row 0 keeps that row whole. Every later row gets the member set, which lives
    // as long as this object.
    const planilha::Colunas* colunas(size_t linha) override { return linha == 0 ? nullptr : &so_; }
    void lida(size_t, std::span<const Celula>) override {}

  private:
    planilha::Colunas so_;
};

// `erro` stays empty when the read succeeds, and `linhas` stays empty when it fails.
struct LidaOds {
    QString erro;
    std::vector<std::vector<Celula>> linhas;
};

// Works for any format the reader takes; xlsxLinhas uses it for .xlsx. Only the first sheet's rows
// are kept, and `at(0)` throws std::out_of_range, which is not caught here, if no sheet comes
// back.
LidaOds leOds(const std::string& bytes, planilha::Recorte* recorte = nullptr) {
    LidaOds out;
    try {
        planilha::Pasta p = planilha::lePlanilha(bytes, nullptr, recorte);
        out.linhas = std::move(p.folhas.at(0).linhas);
    } catch (const planilha::ErroPlanilha& e) {
        out.erro = QString::fromUtf8(e.what());
    }
    return out;
}

// One line per cell, empty ones included: "row,column: kind number percent [text]". In the
// expected lines of this file, Numero prints as 1 and Texto as 2, and the percent flag prints as 1
// or 0.
QString descreve(const std::vector<std::vector<Celula>>& linhas) {
    QStringList out;
    for (size_t r = 0; r < linhas.size(); ++r)
        for (size_t c = 0; c < linhas[r].size(); ++c) {
            const Celula& x = linhas[r][c];
            out << QStringLiteral("%1,%2: %3 %4 %5 [%6]")
                       .arg(r)
                       .arg(c)
                       .arg(int(x.tipo))
                       .arg(x.numero)
                       .arg(x.percentual)
                       .arg(QString::fromStdString(x.texto));
        }
    // Lines are in row then column order, so two reads compare equal only if every cell matches in
    // place.
    return out.join('\n');
}

// An .ods of one sheet of `linhas`; with `geral`, every cell in a shape only the general reading
// takes (a tab after the cell's name, a blank before its end tag's '>').
std::string odsDeLinhas(std::string linhas, bool geral) {
    // Without a prefix argument, unlike odsCelulas, which passes "tb".
    if (geral) linhas = arquivos::odsNaFormaGeral(linhas);
    // A one-sheet archive named "Itens". The text namespace is bound so paragraphs and spans
    // resolve.
    return arquivos::zip(
        {{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"},
         {"content.xml",
          "<office:document-content "
          "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
          "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
          "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
          "xmlns:calcext=\"urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0\">"
          "<office:body><office:spreadsheet><table:table table:name=\"Itens\">" +
              linhas +
              "</table:table></office:spreadsheet></office:body></office:document-content>"}});
}

// `linhas` read by the general reading, with `esperado` (a line of its cells, or its complaint),
// and read as written, with the same cells or the same complaint: the general reading's.
LidaOds lidaComoAGeral(const std::string& linhas, const QString& esperado) {
    // The general-shape read is the reference that the common shape must match.
    LidaOds geral = leOds(odsDeLinhas(linhas, true));
    const QString cells = descreve(geral.linhas);
    // QVERIFY2 and QCOMPARE return from the function they are in when they fail, so they run in a
    // lambda that returns void. The caller checks `currentTestFailed()` afterwards.
    [&] {
        // `esperado` passes either as the whole complaint or, when not empty, as one line found in
        // the listed cells.
        QVERIFY2(geral.erro == esperado || (!esperado.isEmpty() && cells.contains(esperado)),
                 qPrintable(geral.erro + cells));
        // The common-shape read must then give byte for byte the same complaint and cells,
        // whatever they are.
        const LidaOds lida = leOds(odsDeLinhas(linhas, false));
        QCOMPARE(lida.erro, geral.erro);
        QCOMPARE(descreve(lida.linhas), cells);
    }();
    return geral;
}

}  // namespace

// A cell under one of a column above it, in the same shape or one near it: read as the general
// reading reads it (the same cells, or the same complaint), whether its column is kept or not.
void TestLeitura::odsCelulaSobOutra_data() {
    // The cell in the row above, the tested cell, and one expected line or complaint.
    QTest::addColumn<QString>("acima");
    QTest::addColumn<QString>("celula");
    QTest::addColumn<QString>("esperado");  // a line of the cells read, or the complaint

    // A number cell as LibreOffice writes it, with style, calcext and the displayed text.
    const QString numero = QStringLiteral(
        "<table:table-cell table:style-name=\"ce1\" office:value-type=\"float\" "
        "office:value=\"12.5\" calcext:value-type=\"float\"><text:p>12,5</text:p>"
        "</table:table-cell>");
    // A text cell of the same common shape.
    const QString texto = QStringLiteral(
        "<table:table-cell office:value-type=\"string\" calcext:value-type=\"string\">"
        "<text:p>Caneta</text:p></table:table-cell>");
    const QString danificado =
        QStringLiteral("a planilha está danificada: o conteúdo não é um XML válido.");
    // Every value differs from the cell above, yet the percentage is still read: row 1, column 0,
    // Numero 0.05, percent 1.
    QTest::newRow("outros valores e outro texto")
        << numero
        << "<table:table-cell table:style-name=\"ce22\" office:value-type=\"percentage\" "
           "office:value=\"0.05\" calcext:value-type=\"float\"><text:p>5%</text:p>"
           "</table:table-cell>"
        << "1,0: 1 0.05 1 []";
    // Empty attribute values leave the cell in column 0, so the 9 after it is expected in column
    // 1.
    QTest::newRow("valores vazios") << numero
                                    << "<table:table-cell table:style-name=\"\" "
                                       "office:value-type=\"\" office:value=\"\" "
                                       "calcext:value-type=\"\"><text:p></text:p>"
                                       "</table:table-cell>"
                                    << "1,1: 1 9 0 []";
    // `&x;` is unknown and stays as written.
    QTest::newRow("texto com referências e fim de linha")
        << texto
        << "<table:table-cell office:value-type=\"string\" calcext:value-type=\"string\">"
           "<text:p>P&amp;D\r\n&#233; &x;</text:p></table:table-cell>"
        << "1,0: 2 0 0 [P&D\né &x;]";
    // A `text:s` element inside the paragraph gives two blanks.
    QTest::newRow("texto com um elemento")
        << texto
        << "<table:table-cell office:value-type=\"string\" calcext:value-type=\"string\">"
           "<text:p>a<text:s text:c=\"2\"/>b</text:p></table:table-cell>"
        << "1,0: 2 0 0 [a  b]";
    // A bare '>' is legal in character data.
    QTest::newRow("texto com '>'")
        << texto
        << "<table:table-cell office:value-type=\"string\" calcext:value-type=\"string\">"
           "<text:p>a > b</text:p></table:table-cell>"
        << "1,0: 2 0 0 [a > b]";
    // A NUL character is never legal XML, and the expected result is the same complaint in either
    // shape.
    QTest::newRow("NUL no texto")
        << texto
        << "<table:table-cell office:value-type=\"string\" calcext:value-type=\"string\">"
           "<text:p>a" + QString(QChar(0)) + "b</text:p></table:table-cell>"
        << danificado;
    QTest::newRow("NUL num valor")
        << numero
        << "<table:table-cell table:style-name=\"ce1\" office:value-type=\"float\" "
           "office:value=\"1" + QString(QChar(0)) + "\" calcext:value-type=\"float\">"
           "<text:p>12,5</text:p></table:table-cell>"
        << danificado;
    // '<' is not legal inside an attribute value.
    QTest::newRow("'<' num valor")
        << numero
        << "<table:table-cell table:style-name=\"ce1\" office:value-type=\"float\" "
           "office:value=\"1<2\" calcext:value-type=\"float\"><text:p>12,5</text:p>"
           "</table:table-cell>"
        << danificado;
    // A reference inside string-value is decoded even when the attribute above had none.
    QTest::newRow("referência num valor")
        << "<table:table-cell office:value-type=\"string\" office:string-value=\"x\"/>"
        << "<table:table-cell office:value-type=\"string\" office:string-value=\"A &amp; B\"/>"
        << "1,0: 2 0 0 [A & B]";
    // office:valuf is not office:value, so the float has no value and the cell falls back to its
    // displayed "3" as Texto.
    QTest::newRow("nome que difere no último caractere")
        << numero
        << "<table:table-cell table:style-name=\"ce1\" office:value-type=\"float\" "
           "office:valuf=\"3\" calcext:value-type=\"float\"><text:p>3</text:p>"
           "</table:table-cell>"
        << "1,0: 2 0 0 [3]";
    // Single quotes are read as double ones.
    QTest::newRow("aspas simples")
        << numero
        << "<table:table-cell table:style-name=\"ce1\" office:value-type=\"float\" "
           "office:value='3' calcext:value-type=\"float\"><text:p>3</text:p></table:table-cell>"
        << "1,0: 1 3 0 []";
    // The quote opened after `office:value=` runs on into the next attribute, which leaves the tag
    // broken.
    QTest::newRow("aspas que não fecham")
        << numero
        << "<table:table-cell table:style-name=\"ce1\" office:value-type=\"float\" "
           "office:value=\"3 calcext:value-type=\"float\"><text:p>3</text:p></table:table-cell>"
        << danificado;
    // The empty cell still takes column 0, so the 9 is at column 1.
    QTest::newRow("vazia sob uma com texto")
        << numero << "<table:table-cell table:style-name=\"ce1\"/>" << "1,1: 1 9 0 []";
    QTest::newRow("com texto sob uma vazia")
        << "<table:table-cell table:style-name=\"ce1\"/>"
        << "<table:table-cell table:style-name=\"ce1\"><text:p>x</text:p></table:table-cell>"
        << "1,0: 2 0 0 [x]";
    // Start and end tags with no paragraph count as one empty cell.
    QTest::newRow("sem parágrafo, não vazia")
        << "<table:table-cell table:style-name=\"ce1\"></table:table-cell>"
        << "<table:table-cell table:style-name=\"ce2\"></table:table-cell>" << "1,1: 1 9 0 []";
    // Three cells of 5 fill columns 0 to 2; the line checks the last of them, and the 9 is at
    // column 3.
    QTest::newRow("repetida sob repetida")
        << "<table:table-cell table:number-columns-repeated=\"2\" office:value-type=\"float\" "
           "office:value=\"4\"/>"
        << "<table:table-cell table:number-columns-repeated=\"3\" office:value-type=\"float\" "
           "office:value=\"5\"/>"
        << "1,2: 1 5 0 []";
    // The first of the repeated attributes wins, as with the cell above.
    QTest::newRow("dois atributos de um nome")
        << "<table:table-cell office:value-type=\"float\" office:value=\"1\" office:value=\"2\"/>"
        << "<table:table-cell office:value-type=\"float\" office:value=\"5\" office:value=\"6\"/>"
        << "1,0: 1 5 0 []";
    // `text:q` does not close `text:p`.
    QTest::newRow("fim de parágrafo errado")
        << texto
        << "<table:table-cell office:value-type=\"string\" calcext:value-type=\"string\">"
           "<text:p>x</text:q></table:table-cell>"
        << danificado;
    // `table:table-cel` does not close `table:table-cell`.
    QTest::newRow("fim de célula errado")
        << texto
        << "<table:table-cell office:value-type=\"string\" calcext:value-type=\"string\">"
           "<text:p>x</text:p></table:table-cel>"
        << danificado;
    // A covered cell takes a column just as an empty one does.
    QTest::newRow("célula coberta") << numero << "<table:covered-table-cell/>" << "1,1: 1 9 0 []";
}

// Two rows: "acima" and then the tested cell, each ending in a float 9 cell. The read is checked
// whole, and again keeping only the 9's column.
void TestLeitura::odsCelulaSobOutra() {
    QFETCH(QString, acima);
    QFETCH(QString, celula);
    QFETCH(QString, esperado);
    // Row 0 holds "acima" and row 1 the tested cell, so every expected line names row 1.
    const std::string linhas =
        "<table:table-row>" + acima.toStdString() +
        "<table:table-cell office:value-type=\"float\" office:value=\"9\"/>"
        "</table:table-row><table:table-row>" +
        celula.toStdString() +
        "<table:table-cell office:value-type=\"float\" office:value=\"9\"/></table:table-row>";
    const LidaOds geral = lidaComoAGeral(linhas, esperado);
    // The lambda inside `lidaComoAGeral` cannot stop this function, so its failure is checked
    // here.
    if (QTest::currentTestFailed()) return;
    // The column read past: the same complaint, and the cell after it in its place.
    const size_t depois = geral.linhas.size() > 1 ? geral.linhas[1].size() - 1 : 1;
    // `depois` is the 9's column in row 1; a failed read has no row 1, so 1 is used. In "repetida
    // sob repetida" row 1 has three 5s and the 9, so its size is 4 and `depois` is 3.
    RecorteDeUmaColuna recorte(depois);
    const LidaOds passada = leOds(odsDeLinhas(linhas, false), &recorte);
    QCOMPARE(passada.erro, geral.erro);
    if (geral.erro.isEmpty()) {
        // Only the kept column is filled in, but the tested cell before it is still read past, so
        // the 9 keeps its place.
        QCOMPARE(passada.linhas.size(), size_t(2));
        QCOMPARE(passada.linhas[1].size(), depois + 1);
        QCOMPARE(passada.linhas[1][depois].numero, 9.0);
    }
}

// Rows read whole from the text, and rows near that shape: every row read as the general reading
// reads it (the same cells, or the same complaint); read keeping one column, the other columns
// are still read past (a row given back to the general reading does not undo the filter).
void TestLeitura::odsLinhas_data() {
    // Rows after a title row, and one expected line or complaint.
    QTest::addColumn<QString>("linhas");
    QTest::addColumn<QString>("esperado");  // a line of the cells read, or the complaint

    // Row `a` is 1 and "Caneta", row `b` is 2 and "Lápis", both in the common shape.
    const QString a = QStringLiteral(
        "<table:table-cell office:value-type=\"float\" office:value=\"1\" "
        "calcext:value-type=\"float\"><text:p>1</text:p></table:table-cell>"
        "<table:table-cell office:value-type=\"string\" calcext:value-type=\"string\">"
        "<text:p>Caneta</text:p></table:table-cell>");
    const QString b = QStringLiteral(
        "<table:table-cell office:value-type=\"float\" office:value=\"2\" "
        "calcext:value-type=\"float\"><text:p>2</text:p></table:table-cell>"
        "<table:table-cell office:value-type=\"string\" calcext:value-type=\"string\">"
        "<text:p>Lápis</text:p></table:table-cell>");
    const QString danificado =
        QStringLiteral("a planilha está danificada: o conteúdo não é um XML válido.");
    // Builds one row with optional attributes on its start tag.
    const auto linha = [](const QString& atributos, const QString& celulas) {
        return "<table:table-row" + atributos + ">" + celulas + "</table:table-row>";
    };
    // The title row is row 0, so a is row 1 and b row 2.
    QTest::newRow("linhas com atributos")
        << linha(" table:style-name=\"ro1\"", a) + linha(" table:style-name=\"ro2\"", b)
        << "2,1: 2 0 0 [Lápis]";
    // A self-closed row still counts as a row, which pushes b to row 3.
    QTest::newRow("linha vazia entre outras")
        << linha("", a) + "<table:table-row table:style-name=\"ro1\"/>" + linha("", b)
        << "3,1: 2 0 0 [Lápis]";
    // b repeated three times fills rows 2 to 4, and the last a lands in row 5.
    QTest::newRow("linha repetida")
        << linha("", a) + linha(" table:number-rows-repeated=\"3\"", b) + linha("", a)
        << "4,1: 2 0 0 [Lápis]\n5,0: 1 1 0 []";
    // Row 2 holds b at columns 0 and 1 and the covered cell at 2. The a after them takes columns 3
    // and 4.
    QTest::newRow("célula coberta depois das lidas")
        << linha("", a) + linha("", b + "<table:covered-table-cell/>" + a) << "2,4: 2 0 0 [Caneta]";
    // The tab-shaped first cell takes column 0, so b's cells follow at 1 and 2.
    QTest::newRow("célula de outra forma no começo")
        << linha("", a) + linha("", "<table:table-cell\toffice:value-type=\"float\" "
                                    "office:value=\"5\"/>" + b)
        << "2,2: 2 0 0 [Lápis]";
    // Whitespace between rows and cells is not a cell.
    QTest::newRow("espaços entre as células e as linhas")
        << linha("", a) + "\n " + linha("", " " + b + "\n")
        << "2,1: 2 0 0 [Lápis]";
    // A blank before the end tag's '>' still closes the row. The third row is read as a at row 3.
    QTest::newRow("fim de linha com espaço")
        << linha("", a) + "<table:table-row>" + b + "</table:table-row >" + linha("", a)
        << "3,0: 1 1 0 []";
    // The rows inside a table-rows group are numbered with the rest: a at 1, b at 2, a at 3.
    QTest::newRow("grupo de linhas")
        << "<table:table-rows>" + linha("", a) + linha("", b) + "</table:table-rows>" +
               linha("", a)
        << "3,1: 2 0 0 [Caneta]";
    // Single quotes on a row attribute.
    QTest::newRow("marca da linha de outra forma")
        << linha("", a) + linha(" table:style-name='ro1'", b) << "2,1: 2 0 0 [Lápis]";
    // Each of these four rows gives the same "not valid XML" complaint.
    QTest::newRow("fim de linha errado")
        << linha("", a) + "<table:table-row>" + b + "</table:table-rox>" << danificado;
    QTest::newRow("linha sem fim") << linha("", a) + "<table:table-row>" + b << danificado;
    // `<table:table-row/>` is already closed, so the end tag after it closes nothing.
    QTest::newRow("linha vazia e um fim de linha a mais")
        << linha("", a) + "<table:table-row/></table:table-row>" << danificado;
    // Rows cannot nest, and the inner one has no end.
    QTest::newRow("linha que não se fecha dentro de outra")
        << linha("", a) + "<table:table-row>" + b + "<table:table-row>" + b +
               "</table:table-row>"
        << danificado;
}

// The full read is checked as in lidaComoAGeral. A read keeping column 0 after the title must give
// the same rows with only that column.
void TestLeitura::odsLinhas() {
    QFETCH(QString, linhas);
    QFETCH(QString, esperado);
    // A title row first, as a sheet to import has.
    const std::string texto =
        "<table:table-row><table:table-cell office:value-type=\"string\"><text:p>Item</text:p>"
        "</table:table-cell></table:table-row>" +
        linhas.toStdString();
    // Returns early, because a failure inside the helper's lambda does not stop this function.
    const LidaOds geral = lidaComoAGeral(texto, esperado);
    if (QTest::currentTestFailed()) return;
    // Column 0 is kept in every row after the title.
    RecorteDeUmaColuna recorte(0);
    const LidaOds passada = leOds(odsDeLinhas(texto, false), &recorte);
    QCOMPARE(passada.erro, geral.erro);
    // A failed read has no rows to compare.
    if (!geral.erro.isEmpty()) return;
    // Dropping columns must not drop rows, even empty ones.
    QCOMPARE(passada.linhas.size(), geral.linhas.size());
    for (size_t r = 1; r < geral.linhas.size(); ++r) {
        // A later row holds at most its column 0, since the other cells are read past and not
        // stored.
        QVERIFY2(passada.linhas[r].size() <= 1, qPrintable(QString::number(r)));
        // Column 0 must be the cell the full read has there.
        if (!geral.linhas[r].empty())
            QCOMPARE(descreve({{passada.linhas[r].at(0)}}), descreve({{geral.linhas[r][0]}}));
    }
}

// Rows of an .xlsx read from the text, and rows near that shape: read as written, every row is
// read as the general reading reads it (the same cells, or the same complaint), whole and keeping
// one column; a row given back to the general reading halfway keeps the cells read before it and
// the filter.
void TestLeitura::xlsxLinhas_data() {
    // Rows after an .xlsx title row, and one expected line or complaint.
    QTest::addColumn<QString>("linhas");
    QTest::addColumn<QString>("esperado");  // a line of the cells read, or the complaint

    // `a` is A2 = 1 and B2 = shared string 1, which is "Caneta" in the strings of xlsxLinhas. `c`
    // is C2, a formula whose cached value is 3.
    const QString a = QStringLiteral("<c r=\"A2\"><v>1</v></c><c r=\"B2\" t=\"s\"><v>1</v></c>");
    const QString c = QStringLiteral("<c r=\"C2\" s=\"1\"><f>A2*3</f><v>3</v></c>");
    // "Plan1" is the sheet name arquivos::xlsx gives when none is passed, as the messages in this
    // file show.
    const QString danificado =
        QStringLiteral("a planilha está danificada: a folha \"Plan1\" não é um XML válido.");
    // Each row carries `spans`, as spreadsheet programs write it.
    const auto linha = [](const QString& r, const QString& celulas) {
        return "<row r=\"" + r + "\" spans=\"1:3\">" + celulas + "</row>";
    };
    // The inline-string cell sits between A–B and C. C2's reference still puts it at column 2, and
    // D2 is at 3.
    QTest::newRow("texto na célula no meio da linha")
        << linha("2", a + "<c r=\"D2\" t=\"inlineStr\"><is><t>x</t></is></c>" + c)
        << "1,3: 2 0 0 [x]";
    // The commented-out cell is not read, so C2 keeps 3.
    QTest::newRow("comentário e espaço entre as células")
        << linha("2", a + "<!-- <c r=\"C2\"><v>9</v></c> -->\n" + c) << "1,2: 1 3 0 []";
    // Only indices 0 and 1 exist, so 9 gets the complaint.
    QTest::newRow("texto compartilhado que não existe, em qualquer coluna")
        << linha("2", a + "<c r=\"C2\" t=\"s\"><v>9</v></c>")
        << "a planilha está danificada: uma célula aponta para um texto que não existe.";
    // IW2 lies past the last column kept, and so does the cell with no reference that follows it.
    // Neither is kept, and C2 still lands at column 2.
    QTest::newRow("células além da última coluna lida, depois sem referência")
        << linha("2", a + "<c r=\"IW2\"><v>7</v></c><c><v>8</v></c><c r=\"C2\"><v>3</v></c>")
        << "1,2: 1 3 0 []";
    // The second row 2 replaces B2 with 5 and keeps A2's 1.
    QTest::newRow("linha escrita duas vezes")
        << linha("2", a) + linha("2", "<c r=\"B2\"><v>5</v></c>" + c) << "1,1: 1 5 0 []";
    // Rows keep their numbers whatever the order: row 3 stays at index 2.
    QTest::newRow("linhas fora de ordem")
        << linha("3", "<c r=\"A3\"><v>6</v></c>") + linha("2", a + c) << "2,0: 1 6 0 []";
    // Rows without `r` follow the one before. `<row/>` is index 2, and the next row, with 4 and
    // "Caneta", is index 3.
    QTest::newRow("linhas sem número, uma vazia entre elas")
        << linha("2", a) + "<row/><row><c><v>4</v></c><c t=\"s\"><v>1</v></c></row>"
        << "3,0: 1 4 0 []";
    // C2 inside row 3 names another row, so that cell goes to column 0.
    QTest::newRow("fim de linha com espaço")
        << "<row r=\"2\">" + a + "</row >" + linha("3", c) << "2,0: 1 3 0 []";
    // The second row has no end tag.
    QTest::newRow("linha sem fim") << linha("2", a) + "<row r=\"3\">" + c << danificado;
    // The extra `</row>` closes the row early, and the row's real `</row>` then closes nothing.
    QTest::newRow("um fim de linha a mais") << linha("2", a + "</row>" + c) << danificado;
}

// The general-shape sheet gives the reference read, which must match `esperado`. Then each of four
// filters (none, or column 0, 1 or 2) is applied to both shapes, and they must agree.
void TestLeitura::xlsxLinhas() {
    QFETCH(QString, linhas);
    QFETCH(QString, esperado);
    // A title row first, as a sheet to import has.
    const std::string comum =
        "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>" + linhas.toStdString();
    // Rows, cells and values in a shape only the general reading takes.
    const std::string geral = arquivos::xlsxNaFormaGeral(comum);
    // Two shared strings: 0 is "Item" and 1 is "Caneta".
    const std::string textos = "<sst><si><t>Item</t></si><si><t>Caneta</t></si></sst>";
    // Despite its name, `leOds` reads whatever format the bytes are.
    const LidaOds todas = leOds(arquivos::xlsx(geral, textos));
    const QString cells = descreve(todas.linhas);
    QVERIFY2(todas.erro == esperado || (!esperado.isEmpty() && cells.contains(esperado)),
             qPrintable(todas.erro + cells));
    // -1 stands for no filter.
    for (const int coluna : {-1, 0, 1, 2}) {
        // Each read gets its own filter object, so the two reads share no state.
        std::optional<RecorteDeUmaColuna> a, b;
        if (coluna >= 0) {
            a.emplace(size_t(coluna));
            b.emplace(size_t(coluna));
        }
        // The common shape is compared with the general one under the same filter, complaint
        // included.
        const LidaOds lida = leOds(arquivos::xlsx(comum, textos), a ? &*a : nullptr);
        const LidaOds esperada = leOds(arquivos::xlsx(geral, textos), b ? &*b : nullptr);
        QCOMPARE(lida.erro, esperada.erro);
        QCOMPARE(descreve(lida.linhas), descreve(esperada.linhas));
    }
}

namespace {

// The shared strings of a sheet read along with it: `n` strings long enough for the part to be
// unpacked in several steps, some with a reference to decode, some in runs (the shape only the
// general reading takes); `depois` is written after the last one.
struct TextosDeTeste {
    // The part's XML and, in order, the decoded text each index must give.
    std::string xml;
    // Indexed like the `<si>` entries, so `textos[i]` is what shared-string index i reads to.
    std::vector<std::string> textos;
};

// The `i % 7 == 3` test comes first, so an index matching both rules (38, for one) is written with
// references.
TextosDeTeste textosDeTeste(int n, const std::string& depois = {}) {
    TextosDeTeste out;
    out.xml = "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";
    for (int i = 0; i < n; ++i) {
        // About a hundred bytes a string, so 3000 of them make a part of roughly 300 KB.
        const std::string item =
            " esferográfica azul, corpo transparente, ponta média de 1,0 mm, tinta à base de "
            "óleo, item " +
            std::to_string(i);
        // These strings have "&amp;" and a character reference to decode. Index 3, for example, is
        // read back as "Caneta & lápis" followed by the item text.
        if (i % 7 == 3) {
            out.xml += "<si><t>Caneta &amp; l&#225;pis" + item + "</t></si>";
            out.textos.push_back("Caneta & lápis" + item);
        } else if (i % 11 == 5) {
            // Two runs, the second with formatting, that join into "Caneta…" like the plain
            // strings.
            out.xml += "<si><r><t>Can</t></r><r><rPr><b/></rPr><t>eta" + item + "</t></r></si>";
            out.textos.push_back("Caneta" + item);
        } else {
            out.xml += "<si><t>Caneta" + item + "</t></si>";
            out.textos.push_back("Caneta" + item);
        }
    }
    // `depois` goes after the last good string, so a sheet that uses only early indices reaches it
    // only if the part is read to its end.
    out.xml += depois + "</sst>";
    return out;
}

// A sheet whose row r (from 1) holds the number r in column A and, in column B, the shared string
// `indices[r - 1]` (written as given); with the cells it reads to, when every index is a string.
struct FolhaDeTeste {
    // The rows' XML and the cells they read to; the row after the last gets no cells.
    std::string xml;
    std::vector<std::vector<Celula>> celulas;
};

// Row r (from 1) has the number r in A and shared-string index `indices[r-1]` in B.
FolhaDeTeste folhaDeTeste(const std::vector<std::string>& indices,
                          const std::vector<std::string>& textos) {
    FolhaDeTeste out;
    for (size_t r = 1; r <= indices.size(); ++r) {
        const std::string n = std::to_string(r);
        out.xml += "<row r=\"" + n + "\"><c r=\"A" + n + "\"><v>" + n + "</v></c><c r=\"B" + n +
                   "\" t=\"s\"><v>" + indices[r - 1] + "</v></c></row>";
        // Two cells per row, column A and then column B.
        auto& linha = out.celulas.emplace_back(2);
        linha[0].tipo = Tipo::Numero;
        linha[0].numero = double(r);
        linha[1].tipo = Tipo::Texto;
        size_t i = 0;
        // An index that does not parse as a whole number, or that is past the strings, leaves the
        // expected text empty. Those rows appear only where an error is expected and the cells are
        // not compared.
        if (std::from_chars(indices[r - 1].data(), indices[r - 1].data() + indices[r - 1].size(),
                            i)
                    .ec == std::errc() &&
            i < textos.size())
            linha[1].texto = textos[i];
    }
    return out;
}

// A half-open range as strings. With a negative step it counts down, so (2999, -1, -1) gives
// "2999" down to "0".
std::vector<std::string> indicesDe(int de, int ate, int passo = 1) {
    std::vector<std::string> out;
    for (int i = de; passo > 0 ? i < ate : i > ate; i += passo)
        out.push_back(std::to_string(i));
    return out;
}

// Hears the rows as the import does: a copy of each, and whether the reader gave up.
class OuvinteDeTeste : public planilha::OuvinteDeLinhas {
  public:
    // Sheet starts are not recorded.
    void folha(size_t, const std::string&) override {}
    // Rows may be heard in any order, and a row heard again replaces the earlier copy.
    void linha(size_t linha, std::span<const Celula> celulas) override {
        if (ouvidas.size() <= linha) ouvidas.resize(linha + 1);
        ouvidas[linha].assign(celulas.begin(), celulas.end());
    }
    // Only records that the reader gave up. The test then does not require the heard rows to
    // match.
    void desiste() noexcept override { desistiu = true; }
    std::vector<std::vector<Celula>> ouvidas;
    bool desistiu = false;
};

// The first row whole, and of the rows after it the column `coluna` only.
QString descreveColuna(const std::vector<std::vector<Celula>>& linhas, size_t coluna) {
    // A row too short to have `coluna` stays empty and prints nothing.
    std::vector<std::vector<Celula>> so(linhas.size());
    for (size_t r = 0; r < linhas.size(); ++r) {
        if (r == 0)
            so[r] = linhas[r];
        else if (coluna < linhas[r].size())
            so[r] = {linhas[r][coluna]};
    }
    return descreve(so);
}

}  // namespace

// An .xlsx's shared strings are read as far as the cells ask for them, whatever order the cells
// name them in: the same cells, and where anything is wrong the same complaint, as if the whole
// part were read first (what is wrong with the part itself wins, as it comes first in the file),
// whether the entries are unpacked on their own thread or by the reading thread itself, with a
// listener hearing the rows or not, whole or keeping one column.
void TestLeitura::xlsxTextosAoPedir_data() {
    // A whole .xlsx, the complaint expected (empty for none), the listed cells when there is none,
    // and whether rows must reach a listener before the complaint.
    QTest::addColumn<QByteArray>("arquivo");
    QTest::addColumn<QString>("erro");
    QTest::addColumn<QString>("celulas");  // when there is no complaint
    // The rows reach a listener before the part's complaint: they did not wait for the whole part.
    QTest::addColumn<bool>("ouvidasAntes");

    // A cell named an index the part does not have.
    const QString naoExiste =
        QStringLiteral("a planilha está danificada: uma célula aponta para um texto que não existe.");
    const QString textosInvalidos =
        QStringLiteral("a planilha está danificada: a lista de textos não é um XML válido.");
    // The archive entry itself failed its size or checksum check.
    const QString danificado = QStringLiteral("o arquivo compactado da planilha está danificado.");
    // The part holds more strings than the reader accepts.
    const QString demais = QStringLiteral("a planilha tem textos demais para ser importada.");
    // Enough strings that the part is unpacked in several steps.
    constexpr int n = 3000;
    const TextosDeTeste textos = textosDeTeste(n);
    // ouvidasAntes is true only for rows whose names contain "depois dos que a folha usa", where
    // the sheet uses only early strings and the damage lies past them.
    const auto caso = [&](const char* nome, const std::vector<std::string>& indices,
                          const QString& erro, const std::string& sst) {
        const FolhaDeTeste f = folhaDeTeste(indices, textos.textos);
        QTest::newRow(nome) << QByteArray::fromStdString(arquivos::xlsx(f.xml, sst)) << erro
                            << (erro.isEmpty() ? descreve(f.celulas) : QString())
                            << (std::string_view(nome).find("depois dos que a folha usa") !=
                                std::string_view::npos);
    };

    // Indices in file order: each string is needed just as it is decoded.
    caso("na ordem em que aparecem", indicesDe(0, n), {}, textos.xml);
    std::vector<std::string> ultimoPrimeiro = {std::to_string(n - 1)};
    for (const std::string& i : indicesDe(0, n - 1))
        ultimoPrimeiro.push_back(i);
    // The first cell asks for the last string, so the whole part has to be read before row 1.
    caso("o último primeiro", ultimoPrimeiro, {}, textos.xml);
    caso("em ordem inversa", indicesDe(n - 1, -1, -1), {}, textos.xml);
    // Only indices 0 to 39 are used, and the rest of the part is read after the sheet.
    caso("só os primeiros", indicesDe(0, 40), {}, textos.xml);

    // Index 3000 equals n, one past the last string.
    std::vector<std::string> alem = indicesDe(0, 40);
    alem.push_back(std::to_string(n));
    caso("índice além do último texto", alem, naoExiste, textos.xml);
    // Too large for any integer type.
    alem.back() = "99999999999999999999999";
    caso("índice enorme", alem, naoExiste, textos.xml);
    // The part's damage comes before the index is found missing, since that needs the whole part
    // read, so the part's complaint wins.
    caso("índice além do último, com os textos danificados no fim", alem, textosInvalidos,
         textosDeTeste(n, "<si><t>x</si>").xml);
    // The sheet's 40 rows are read before the damage, and they reach a listener first.
    caso("textos danificados depois dos que a folha usa", indicesDe(0, 40), textosInvalidos,
         textosDeTeste(n, "<si><t>x</si>").xml);
    // Ten nested runs inside one string, placed after the strings the sheet uses.
    caso("texto aninhado demais depois dos que a folha usa", indicesDe(0, 40),
         QStringLiteral("a planilha está danificada: tem elementos aninhados demais."),
         textosDeTeste(n, "<si><r><r><r><r><r><r><r><r><r><r><t>x</t></r></r></r></r></r></r>"
                          "</r></r></r></r></si>")
             .xml);
    {
        // One more empty string for each cell the reader allows, after the 3000 test strings.
        std::string muitos;
        for (size_t i = 0; i < planilha::kMaxCelulas; ++i)
            muitos += "<si><t></t></si>";
        caso("textos demais, depois dos que a folha usa", indicesDe(0, 40), demais,
             textosDeTeste(n, muitos).xml);
    }
    // The entry of the part itself damaged past what the sheet uses.
    for (const auto& [nome, campo, valor] :
         {std::tuple{"soma de verificação dos textos errada", kCrc, uint32_t(12345)},
          std::tuple{"tamanho declarado menor dos textos", kTamanho, uint32_t(100000)},
          std::tuple{"tamanho declarado maior dos textos", kTamanho,
                     uint32_t(textos.xml.size() + 1000)}}) {
        // Each rewrites one field of the strings' entry in both headers. The 100000 is below the
        // part's real size of roughly 300 KB, and the other size is 1000 bytes over it. The sheet
        // uses only the first 40 strings, so the damage shows only once the part is read to its
        // end.
        const FolhaDeTeste f = folhaDeTeste(indicesDe(0, 40), textos.textos);
        // The archive as written, before its header field is changed.
        const std::string tamanhoCerto = arquivos::xlsx(f.xml, textos.xml);
        QTest::newRow(nome) << QByteArray::fromStdString(
                                   altera(tamanhoCerto, "xl/sharedStrings.xml", campo, valor))
                            << danificado << QString() << false;
    }

    // Both the sheet and the part wrong: the part's complaint, wherever the sheet's comes.
    {
        // Four hundred good rows, sharing the first 400 strings.
        FolhaDeTeste f = folhaDeTeste(indicesDe(0, 400), textos.textos);
        // The sheet breaks after its good rows. The part is damaged at its end, and the part's
        // complaint is the one expected.
        QTest::newRow("folha danificada depois de textos, textos danificados no fim")
            << QByteArray::fromStdString(
                   arquivos::xlsx(f.xml + "<row><c><v>1</c></row>",
                                  textosDeTeste(n, "<si><t>x</si>").xml))
            << textosInvalidos << QString() << false;
        // Here the sheet breaks before any string is asked for, and the part's complaint still
        // wins.
        QTest::newRow("folha danificada antes de qualquer texto, textos danificados no fim")
            << QByteArray::fromStdString(arquivos::xlsx(
                   "<row><c><v>1</c></row>" + f.xml, textosDeTeste(n, "<si><t>x</si>").xml))
            << textosInvalidos << QString() << false;
        // Row 401 asks for index 3000, past the last, but the checksum failure on the part comes
        // first.
        QTest::newRow("índice além do último e textos com soma errada")
            << QByteArray::fromStdString(altera(
                   arquivos::xlsx(f.xml + "<row r=\"401\"><c t=\"s\"><v>3000</v></c></row>",
                                  textos.xml),
                   "xl/sharedStrings.xml", kCrc, 12345))
            << danificado << QString() << false;
    }

    // No shared strings part: a cell naming one names one that does not exist.
    caso("sem textos, e uma célula de texto", indicesDe(0, 1), naoExiste, "");
    // A sheet with no shared-string cell.
    const std::string soNumeros = "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>";
    // No strings part and no cell needing one: the single number cell is read.
    QTest::newRow("sem textos, nem célula de texto")
        << QByteArray::fromStdString(arquivos::xlsx(soNumeros, "")) << QString()
        << QStringLiteral("0,0: 1 1 0 []") << false;
    // Damaged strings that no cell uses still get the complaint.
    QTest::newRow("textos que nenhuma célula usa, danificados")
        << QByteArray::fromStdString(arquivos::xlsx(soNumeros, "<sst><si><t>a</si></sst>"))
        << textosInvalidos << QString() << false;
}

// Every row of xlsxTextosAoPedir_data is read with the entries unpacked either on their own thread
// or by the reading thread, with and without a listener, and whole or keeping column 0 or 1.
void TestLeitura::xlsxTextosAoPedir() {
    QFETCH(QByteArray, arquivo);
    QFETCH(QString, erro);
    QFETCH(QString, celulas);
    QFETCH(bool, ouvidasAntes);
    const std::string bytes = arquivo.toStdString();
    // Two million strings take a while to read: each unpacking once, whole, heard on one.
    const bool longo = QByteArrayView(QTest::currentDataTag()).startsWith("textos demais");
    // While `aqui` holds a value, entries are unpacked by the reading thread. It stays alive for
    // every read in this pass.
    for (const bool naLeitura : {false, true}) {
        // The whole read from the first `coluna` pass. The column reads after it are compared
        // against it.
        std::vector<std::vector<Celula>> todas;
        std::optional<planilha::DescompactaNaLeitura> aqui;
        if (naLeitura) aqui.emplace();
        for (const bool comOuvinte : {false, true}) {
            // For the long row only two of the four unpacking and listener pairs run.
            if (longo && comOuvinte != naLeitura) continue;
            // -1 runs first, so `todas` is filled before columns 0 and 1 are compared against it.
            for (const int coluna : {-1, 0, 1}) {
                if (longo && coluna >= 0) continue;
                const QString modo = QStringLiteral("unpacked %1, %2, column %3")
                                         .arg(naLeitura ? "by the reader" : "on its own thread")
                                         .arg(comOuvinte ? "heard" : "not heard")
                                         .arg(coluna);
                // A new listener and filter for each read, so nothing heard carries over.
                OuvinteDeTeste ouvinte;
                std::optional<RecorteDeUmaColuna> recorte;
                if (coluna >= 0) recorte.emplace(size_t(coluna));
                QString obtido;
                std::vector<std::vector<Celula>> linhas;
                try {
                    planilha::Pasta p = planilha::lePlanilha(
                        bytes, comOuvinte ? &ouvinte : nullptr, recorte ? &*recorte : nullptr);
                    linhas = std::move(p.folhas.at(0).linhas);
                    // A listener that was not told to give up must have heard exactly the rows the
                    // read returned.
                    if (comOuvinte && !ouvinte.desistiu)
                        QVERIFY2(descreve(ouvinte.ouvidas) == descreve(linhas), qPrintable(modo));
                } catch (const planilha::ErroPlanilha& e) {
                    obtido = QString::fromUtf8(e.what());
                    // Whatever was told is taken back.
                    QVERIFY2(ouvinte.ouvidas.empty() || ouvinte.desistiu, qPrintable(modo));
                    // These rows use 40 rows, so more than 30 heard shows the rows were passed on
                    // before the part's end was reached.
                    if (comOuvinte && ouvidasAntes)
                        QVERIFY2(ouvinte.ouvidas.size() > 30, qPrintable(modo));
                }
                QVERIFY2(obtido == erro, qPrintable(modo + ": " + obtido));
                // With a complaint expected, there are no cells to check.
                if (!erro.isEmpty()) continue;
                if (coluna < 0) {
                    // The whole read must match the cells folhaDeTeste predicts.
                    QVERIFY2(descreve(linhas) == celulas, qPrintable(modo));
                    todas = std::move(linhas);
                } else {
                    // The column kept is as the whole read has it.
                    QVERIFY2(descreveColuna(linhas, size_t(coluna)) ==
                                 descreveColuna(todas, size_t(coluna)),
                             qPrintable(modo));
                }
            }
        }
    }
}

// Runs of equal cells and rows: empty runs move on without being spelt out (a sheet saved to its
// last row), filled runs are repeated, row groups are walked into.
void TestLeitura::odsRepeticoes() {
    using arquivos::FolhaOds;
    // Prefixes as LibreOffice binds them.
    const std::string ns =
        "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
        "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
        "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"";
    // The header group holds one row: two 1s, a run of 16000 empty cells, then a 9. Then come
    // 1000000 empty rows, a group of three rows of "x", and 1048000 empty rows.
    const std::string conteudo =
        "<office:document-content " + ns +
        "><office:body><office:spreadsheet><table:table table:name=\"A\">"
        "<table:table-header-rows><table:table-row><table:table-cell "
        "table:number-columns-repeated=\"2\" office:value-type=\"float\" office:value=\"1\"/>"
        "<table:table-cell table:number-columns-repeated=\"16000\"/>"
        "<table:table-cell office:value-type=\"float\" office:value=\"9\"/></table:table-row>"
        "</table:table-header-rows>"
        "<table:table-row table:number-rows-repeated=\"1000000\"><table:table-cell "
        "table:number-columns-repeated=\"1024\"/></table:table-row>"
        "<table:table-row-group><table:table-row table:number-rows-repeated=\"3\">"
        "<table:table-cell office:value-type=\"string\"><text:p>x</text:p></table:table-cell>"
        "</table:table-row></table:table-row-group>"
        "<table:table-row "
        "table:number-rows-repeated=\"1048000\"><table:table-cell/></table:table-row>"
        "</table:table></office:spreadsheet></office:body></office:document-content>";
    // An archive with content.xml only, no mimetype.
    const planilha::Pasta p = planilha::lePlanilha(arquivos::zip({{"content.xml", conteudo}}));
    const planilha::Folha& f = p.folhas.at(0);
    // The two repeated cells each get the 1.
    QCOMPARE(f.celula(0, 0).numero, 1.0);
    QCOMPARE(f.celula(0, 1).numero, 1.0);
    // The cell after 16,000 empty ones is past the columns kept.
    QCOMPARE(f.linhas[0].size(), size_t(2));
    // That is 1 header row, 1000000 empty rows and 3 rows of "x". The trailing run of empty rows
    // adds none.
    QCOMPARE(f.linhas.size(), size_t(1000004));
    // The three "x" rows come right after the empty run.
    for (size_t r = 1000001; r <= 1000003; ++r)
        QCOMPARE(QString::fromStdString(f.celula(r, 0).texto), QStringLiteral("x"));
}

// Counts a spreadsheet program never writes: past the largest number, not a number, zero. A run
// of cells is kept to the last column kept; a run of empty rows moves the next row on, past the
// last row kept when it is that long.
void TestLeitura::odsRepeticoesExtremas_data() {
    // Repeat count as written, then the expected cell count of row 0 and the expected number of
    // rows.
    QTest::addColumn<QString>("vezes");
    QTest::addColumn<int>("colunas");
    QTest::addColumn<int>("linhas");

    // Row 0 is cut at 256 cells. The empty-row run is so long that the row with 2 would be past
    // the last row kept, so only row 0 remains.
    QTest::newRow("maior que tudo") << "99999999999999999999999" << 256 << 1;
    // 2^64 − 1 behaves like the larger value above.
    QTest::newRow("no limite") << "18446744073709551615" << 256 << 1;
    // A count that does not parse counts as one, so there is one cell, then one empty row, then
    // the 2 at row 2.
    QTest::newRow("não é número") << "muitas" << 1 << 3;
    // Zero also counts as one.
    QTest::newRow("zero") << "0" << 1 << 3;
    // " +3" is read as 3. That gives three cells, three empty rows and the 2 at row 4, five rows
    // in all.
    QTest::newRow("com espaço e sinal") << " +3" << 3 << 5;
}

// The same count is used for both runs: the run of cells with 1 in row 0 and the run of empty rows
// before the row with 2.
void TestLeitura::odsRepeticoesExtremas() {
    QFETCH(QString, vezes);
    QFETCH(int, colunas);
    QFETCH(int, linhas);
    const std::string v = vezes.toStdString();
    const std::string conteudo =
        "<office:document-content "
        "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
        "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\"><office:body>"
        "<office:spreadsheet><table:table table:name=\"A\"><table:table-row>"
        "<table:table-cell table:number-columns-repeated=\"" + v +
        "\" office:value-type=\"float\" office:value=\"1\"/></table:table-row>"
        "<table:table-row table:number-rows-repeated=\"" + v +
        "\"><table:table-cell/></table:table-row><table:table-row><table:table-cell "
        "office:value-type=\"float\" office:value=\"2\"/></table:table-row></table:table>"
        "</office:spreadsheet></office:body></office:document-content>";
    const planilha::Pasta p = planilha::lePlanilha(arquivos::zip({{"content.xml", conteudo}}));
    const planilha::Folha& f = p.folhas.at(0);
    QCOMPARE(f.linhas.at(0).size(), size_t(colunas));
    // The last cell kept still carries the repeated value.
    QCOMPARE(f.celula(0, size_t(colunas - 1)).numero, 1.0);
    QCOMPARE(f.linhas.size(), size_t(linhas));
    // With a single row there is no row holding the 2 to check.
    if (linhas > 1) QCOMPARE(f.celula(size_t(linhas - 1), 0).numero, 2.0);
}

// Entries stored without compression, as some programs write small archives, read as deflated
// ones are.
void TestLeitura::entradasArmazenadas() {
    // Takes apart an .xlsx built with kTextos, to pack its entries again.
    auto e = arquivos::entradas(
        arquivos::xlsx("<row r=\"1\"><c r=\"B1\" t=\"s\"><v>0</v></c><c><v>4.5</v></c></row>",
                       kTextos));
    // `true` stores every entry uncompressed.
    const planilha::Pasta p =
        planilha::lePlanilha(arquivos::zip(arquivos::Entradas(e.begin(), e.end()), true));
    QCOMPARE(QString::fromStdString(p.folhas.at(0).celula(0, 1).texto), QStringLiteral("Item"));
    QCOMPARE(p.folhas.at(0).celula(0, 2).numero, 4.5);
}

void TestLeitura::csv_data() {
    // The raw file, the second row's texts, and the decimal separator expected.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("segundaLinha");
    QTest::addColumn<char>("decimal");

    // The ';' separator points to a comma decimal, and "1.234,50" is kept as text.
    QTest::newRow("ponto e vírgula, vírgula decimal, UTF-8")
        << QByteArray("Item;Valor Unitário;Marca / Modelo\r\n1;1.234,50;Açúcar\r\n")
        << QStringList{"1", "1.234,50", "Açúcar"} << ',';
    // Doubled quotes inside a quoted field stand for one quote, and the comma inside it does not
    // split the field.
    QTest::newRow("vírgula, ponto decimal, aspas")
        << QByteArray("Item,Valor Unitário,Marca / Modelo\n1,1234.5,\"ACME, \"\"top\"\"\"\n")
        << QStringList{"1", "1234.5", "ACME, \"top\""} << '.';
    // A newline inside quotes stays in the field instead of ending the row.
    QTest::newRow("quebra de linha entre aspas")
        << QByteArray("Item;Marca / Modelo\n1;\"linha 1\nlinha 2\";x\n")
        << QStringList{"1", "linha 1\nlinha 2", "x"} << ',';
    // These bytes are not valid UTF-8 and must be read as Windows-1252 to give "Açúcar".
    QTest::newRow("Windows-1252") << QByteArray("Item;Marca\r\n2;A\xE7\xFA\x63\x61r\r\n")
                                  << QStringList{"2", "Açúcar"} << ',';
    // The BOM is skipped, and the "sep=," line sets the separator without becoming a row: row 0 is
    // "Item".
    QTest::newRow("marca UTF-8 e sep=") << QByteArray("\xEF\xBB\xBFsep=,\nItem,Valor\n3,\"2,5\"\n")
                                        << QStringList{"3", "2,5"} << ',';
    // `utf16()` gives code units in the machine's byte order, which matches the FF FE mark that
    // follows on little-endian hosts.
    const QString unicode = QStringLiteral("Item\tV\n4\t1.5\n");
    QTest::newRow("tabulação em UTF-16")
        << QByteArray("\xFF\xFE") +
               QByteArray(reinterpret_cast<const char*>(unicode.utf16()), unicode.size() * 2)
        << QStringList{"4", "1.5"} << '.';
    // "1.234" with ';' reads as a thousands separator, so the decimal is ','.
    QTest::newRow("milhar com ponto decide a vírgula")
        << QByteArray("Item;Valor\n1;1.234\n2;10,5\n") << QStringList{"1", "1.234"} << ',';
}

// Every cell's `texto` is compared, so CSV cells carry their text, numbers included.
void TestLeitura::csv() {
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, segundaLinha);
    QFETCH(char, decimal);
    const planilha::Pasta p = planilha::lePlanilha(bytes.toStdString());
    QCOMPARE(p.formato, planilha::Formato::Csv);
    QCOMPARE(p.separadorDecimal, decimal);
    const planilha::Folha& f = p.folhas.at(0);
    QCOMPARE(QString::fromStdString(f.celula(0, 0).texto), QStringLiteral("Item"));
    QStringList lida;
    for (const Celula& c : f.linhas.at(1))
        lida << QString::fromStdString(c.texto);
    QCOMPARE(lida, segundaLinha);
}

// The bytes and the complaint they must give.
void TestLeitura::malformados_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("mensagem");

    const QString semFolha = QStringLiteral("o arquivo não tem nenhuma folha de planilha.");
    const QString danificado = QStringLiteral("o arquivo compactado da planilha está danificado.");
    // A valid one-cell .xlsx that the damaged cases below change.
    const std::string bom = arquivos::xlsx("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>");

    // The explicit length keeps the bytes after the NULs, which a plain C string would cut off.
    QTest::newRow("binário") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)
                             << QStringLiteral(
                                    "o arquivo não é uma planilha que o programa leia "
                                    "(.xlsx, .ods ou .csv).");
    // Explicit length again, for the trailing NULs.
    QTest::newRow("xls antigo") << QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1\0\0", 10)
                                << QStringLiteral(
                                       "a planilha está no formato antigo do Excel (.xls) ou "
                                       "protegida por senha: salve-a como .xlsx, .ods ou .csv, sem "
                                       "senha, e importe de novo.");
    // Cutting the archive in half loses its central directory.
    QTest::newRow("zip cortado") << QByteArray::fromStdString(bom.substr(0, bom.size() / 2))
                                 << danificado;
    // An archive that holds neither a workbook nor content.
    QTest::newRow("zip sem folha")
        << QByteArray::fromStdString(arquivos::zip({{"leia-me.txt", "nada"}})) << semFolha;
    // A workbook whose sheet list is empty.
    QTest::newRow("livro sem folhas")
        << QByteArray::fromStdString(
               arquivos::zip({{"xl/workbook.xml", "<workbook><sheets/></workbook>"}}))
        << semFolha;
    // The mimetype is right, but content.xml is missing.
    QTest::newRow("ods sem conteúdo")
        << QByteArray::fromStdString(
               arquivos::zip({{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"}}))
        << semFolha;
    // The `<v>` is closed by `</c>`.
    QTest::newRow("folha que não é XML")
        << QByteArray::fromStdString(arquivos::xlsx("<row><c><v>1</c></row>"))
        << QStringLiteral("a planilha está danificada: a folha \"Plan1\" não é um XML válido.");
    // What the archive says of an entry is checked against what it unpacks to.
    QTest::newRow("tamanho declarado menor")
        << QByteArray::fromStdString(altera(bom, "xl/worksheets/sheet1.xml", kTamanho, 10))
        << danificado;
    // Declared sizes of 10 and 100000, neither matching what the sheet unpacks to.
    QTest::newRow("tamanho declarado maior")
        << QByteArray::fromStdString(altera(bom, "xl/worksheets/sheet1.xml", kTamanho, 100000))
        << danificado;
    // The sheet's bytes are intact; only the declared checksum is wrong.
    QTest::newRow("soma de verificação errada")
        << QByteArray::fromStdString(altera(bom, "xl/worksheets/sheet1.xml", kCrc, 12345))
        << danificado;
    // The sheet is broken XML and the strings' checksum is wrong. The strings' complaint is the
    // one given.
    QTest::newRow("textos danificados e folha sem XML válido: os textos primeiro")
        << QByteArray::fromStdString(altera(arquivos::xlsx("<row><c><v>1</c></row>", kTextos),
                                            "xl/sharedStrings.xml", kCrc, 1))
        << danificado;
    // `<t>` inside `<si>` is never closed.
    QTest::newRow("textos que não são XML")
        << QByteArray::fromStdString(arquivos::xlsx("<row><c t=\"s\"><v>0</v></c></row>",
                                                    "<sst><si><t>a</si></sst>"))
        << QStringLiteral("a planilha está danificada: a lista de textos não é um XML válido.");
    // The part ends inside an attribute value.
    QTest::newRow("folha cortada no meio de uma marca")
        << QByteArray::fromStdString(arquivos::xlsx("<row><c r=\"A1\"><v>1</v></c><c r=\"B1"))
        << QStringLiteral("a planilha está danificada: a folha \"Plan1\" não é um XML válido.");
    // What is not XML is refused even where a reader could make something of it.
    for (const auto& [caso, celulas] :
         {std::pair{"< no nome de um atributo", std::string("<row><c r=\"A1\" o<x=\"1\"><v>1</v></c></row>")},
          std::pair{"< num valor", std::string("<row><c r=\"A<1\"><v>1</v></c></row>")},
          std::pair{"caractere de controle num nome", std::string("<row><c r\x17=\"A1\"><v>1</v></c></row>")},
          std::pair{"nome que começa por dígito", std::string("<row><1c/></row>")},
          std::pair{"texto fora da raiz", std::string("</sheetData></worksheet>x<worksheet><sheetData>")},
          std::pair{"duas raízes", std::string("</sheetData></worksheet><worksheet><sheetData>")},
          std::pair{"NUL num valor", std::string("<row><c r=\"A1\"><v>1") + '\0' + "</v></c></row>"},
          std::pair{"NUL como valor de uma letra",
                    std::string("<row><c r=\"A1\" t=\"") + '\0' + "\"><v>1</v></c></row>"}})
        QTest::newRow(caso)
            << QByteArray::fromStdString(arquivos::xlsx(celulas))
            << QStringLiteral("a planilha está danificada: a folha \"Plan1\" não é um XML válido.");
    // Bytes past the sixteenth of a value are checked as well. The `cm` value holds '<' at its
    // 17th byte and NUL at its 20th.
    for (const auto& [caso, valor] :
         {std::pair{"< no décimo sétimo caractere de um valor", std::string("0123456789abcdef<")},
          std::pair{"NUL no vigésimo caractere de um valor",
                    std::string("0123456789abcdefghi") + '\0' + "j"}})
        QTest::newRow(caso)
            << QByteArray::fromStdString(
                   arquivos::xlsx("<row><c r=\"A1\" cm=\"" + valor + "\"><v>1</v></c></row>"))
            << QStringLiteral("a planilha está danificada: a folha \"Plan1\" não é um XML válido.");
    // Cells of the shape spreadsheet programs write, broken where that shape is looked for.
    for (const auto& [caso, celulas] :
         {std::pair{"célula sem fim", "<row><c r=\"A1\"><v>1</v></row>"},
          std::pair{"fim de célula a mais", "<row><c r=\"A1\"><v>1</v></c></c></row>"},
          std::pair{"valor sem fim", "<row><c r=\"A1\"><v>1</c></row>"},
          std::pair{"valor cruzado com a fórmula", "<row><c r=\"A1\"><f>1<v>1</f></v></c></row>"},
          std::pair{"aspas sem fim", "<row><c r=\"A1><v>1</v></c></row>"},
          std::pair{"folha cortada depois de uma célula", "<row><c r=\"A1\"><v>1</v></c"},
          std::pair{"valor de uma letra sem aspas de fim",
                    "<row><c r=\"A1\" t=\"s><v>0</v></c></row>"},
          std::pair{"fim de linha errado", "<row r=\"1\"><c r=\"A1\"><v>1</v></c></rox>"},
          std::pair{"fim de linha de nome mais longo",
                    "<row r=\"1\"><c r=\"A1\"><v>1</v></c></rows>"},
          std::pair{"referência com um caractere a mais antes de outro atributo",
                    "<row r=\"1\"><c r=\"A1x s=\"0\"><v>1</v></c></row>"},
          std::pair{"fim de célula de nome mais longo depois do valor",
                    "<row><c r=\"A1\"><v>1</v></cc></row>"},
          std::pair{"aspas a mais depois de um valor vazio",
                    "<row><c r=\"A1\" t=\"\"\"><v>1</v></c></row>"},
          std::pair{"< como valor de uma letra", "<row><c r=\"A1\" t=\"<\"><v>1</v></c></row>"},
          std::pair{"fim de linha de outro nome", "<row r=\"1\"><c r=\"A1\"><v>1</v></c></x:row>"},
          std::pair{"linha sem fim", "<row r=\"1\"><c r=\"A1\"><v>1</v></c>"},
          std::pair{"marca de linha sem fim", "<row r=\"1\" <c r=\"A1\"><v>1</v></c></row>"},
          std::pair{"número de linha com um caractere a mais antes do fim da marca",
                    "<row r=\"1x><c r=\"A1\"><v>1</v></c></row>"},
          std::pair{"aspas sem fim numa marca de linha",
                    "<row r=\"1><c r=\"A1\"><v>1</v></c></row>"}})
        QTest::newRow(caso)
            << QByteArray::fromStdString(arquivos::xlsx(celulas))
            << QStringLiteral("a planilha está danificada: a folha \"Plan1\" não é um XML válido.");
    // A one-row .ods with the given cells; there is no mimetype entry.
    const auto ods = [](const std::string& celulas) {
        return QByteArray::fromStdString(arquivos::zip(
            {{"content.xml",
              "<office:document-content "
              "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
              "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
              "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body>"
              "<office:spreadsheet><table:table><table:table-row>" +
                  celulas +
                  "</table:table-row></table:table></office:spreadsheet></office:body>"
                  "</office:document-content>"}}));
    };
    // Each value is a std::string, so the NUL added with `+ '\0'` stays in the bytes.
    for (const auto& [caso, celulas] :
         {std::pair{"célula .ods sem fim", std::string("<table:table-cell><text:p>a</text:p>")},
          std::pair{"parágrafo .ods sem fim",
                    std::string("<table:table-cell><text:p>a</table:table-cell>")},
          std::pair{"aspas sem fim numa célula .ods",
                    std::string("<table:table-cell office:value-type=\"float/><text:p>a</text:p>"
                                "</table:table-cell>")},
          std::pair{"NUL no texto de uma célula .ods", std::string("<table:table-cell><text:p>a") +
                                                           '\0' + "</text:p></table:table-cell>"}})
        QTest::newRow(caso) << ods(celulas)
                            << QStringLiteral(
                                   "a planilha está danificada: o conteúdo não é um XML válido.");
    // A NUL inside a shared string gives the strings part's complaint, not the sheet's.
    QTest::newRow("NUL num texto compartilhado")
        << QByteArray::fromStdString(
               arquivos::xlsx("<row><c t=\"s\"><v>0</v></c></row>",
                              std::string("<sst><si><t>a") + '\0' + "b</t></si></sst>"))
        << QStringLiteral("a planilha está danificada: a lista de textos não é um XML válido.");
    // An attribute value must be in quotes.
    QTest::newRow("atributo sem aspas")
        << QByteArray::fromStdString(arquivos::xlsx("<row><c r=A1><v>1</v></c></row>"))
        << QStringLiteral("a planilha está danificada: a folha \"Plan1\" não é um XML válido.");
    // The sheet is read while the shared strings are decoded: what is wrong is still told in the
    // file's order.
    QTest::newRow("texto que não existe antes de um XML inválido")
        << QByteArray::fromStdString(arquivos::xlsx(
               "<row><c t=\"s\"><v>4</v></c><c t=\"s\"><v>5</v></c></row><row><c><v>1</c></row>",
               kTextos))
        << QStringLiteral(
               "a planilha está danificada: uma célula aponta para um texto que não "
               "existe.");
    // The index is missing, and the same row then breaks. The missing text is told, because it
    // comes first in the file.
    QTest::newRow("texto que não existe na linha que o XML inválido interrompe")
        << QByteArray::fromStdString(
               arquivos::xlsx("<row><c t=\"s\"><v>99999999999</v></c><c><v>1</c></row>", kTextos))
        << QStringLiteral(
               "a planilha está danificada: uma célula aponta para um texto que não "
               "existe.");
    // The broken row comes before the missing index, so its complaint wins.
    QTest::newRow("XML inválido antes de um texto que não existe")
        << QByteArray::fromStdString(
               arquivos::xlsx("<row><c><v>1</c></row><row><c t=\"s\"><v>5</v></c></row>", kTextos))
        << QStringLiteral("a planilha está danificada: a folha \"Plan1\" não é um XML válido.");
    // kTextos has indices 0 to 4, so 5 is one past them.
    QTest::newRow("texto compartilhado que não existe")
        << QByteArray::fromStdString(arquivos::xlsx("<row><c t=\"s\"><v>5</v></c></row>", kTextos))
        << QStringLiteral(
               "a planilha está danificada: uma célula aponta para um texto que não "
               "existe.");
    // A compressed entry that unpacks past the limit, however small the archive is.
    QTest::newRow("bomba") << QByteArray::fromStdString(
                                  arquivos::zip({{"xl/workbook.xml", std::string(97u << 20, ' ')}}))
                           << QStringLiteral(
                                  "a planilha é grande demais para ser importada "
                                  "(passa de 96 MB descompactada).");
    // 100000 nested spans, closed again in order, inside one paragraph.
    std::string spans;
    for (int i = 0; i < 100000; ++i)
        spans += "<text:span>";
    for (int i = 0; i < 100000; ++i)
        spans += "</text:span>";
    QTest::newRow("aninhamento")
        << QByteArray::fromStdString(arquivos::zip(
               {{"content.xml",
                 "<office:document-content "
                 "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                 "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
                 "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body>"
                 "<office:spreadsheet><table:table><table:table-row><table:table-cell><text:p>" +
                     spans +
                     "</text:p></table:table-cell></table:table-row></table:table>"
                     "</office:spreadsheet></office:body></office:document-content>"}}))
        << QStringLiteral("a planilha está danificada: tem elementos aninhados demais.");
    // Rows repeated with their cells fill the cell limit, and stop there.
    QTest::newRow("repetições demais")
        << QByteArray::fromStdString(arquivos::zip(
               {{"content.xml",
                 "<office:document-content "
                 "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                 "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\"><office:body>"
                 "<office:spreadsheet><table:table><table:table-row "
                 "table:number-rows-repeated=\"1048576\"><table:table-cell "
                 "table:number-columns-repeated=\"5\" office:value-type=\"float\" "
                 "office:value=\"1\"/></table:table-row></table:table></office:spreadsheet>"
                 "</office:body></office:document-content>"}}))
        << QStringLiteral("a planilha tem células demais para ser importada (mais de 2097152).");
}

// Only the message is compared; any exception other than ErroPlanilha fails the row.
void TestLeitura::malformados() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, mensagem);
    QCOMPARE(erroDe(bytes.toStdString()), mensagem);
}

// A document type declaring entities that would multiply themselves: nothing is expanded, the
// reference stays as written, and the reading takes no time to speak of.
void TestLeitura::entidadesNaoSaoExpandidas() {
    // Entity `a` is ten letters, and `b` to `j` are ten '&' each.
    std::string doctype = "<!DOCTYPE worksheet [<!ENTITY a \"aaaaaaaaaa\">";
    for (int i = 1; i < 10; ++i)
        doctype +=
            "<!ENTITY " + std::string(1, char('a' + i)) + " \"" + std::string(10, '&') + "\">";
    // An external entity naming a local file.
    doctype += "<!ENTITY x SYSTEM \"file:///etc/passwd\">]>";
    // The cell's text is nothing but references to two of the declared entities.
    std::string bytes = arquivos::xlsx("<row><c t=\"inlineStr\"><is><t>&j;&x;</t></is></c></row>");
    auto e = arquivos::entradas(bytes);
    // The DOCTYPE goes in front of the sheet's own text.
    e["xl/worksheets/sheet1.xml"] = doctype + e["xl/worksheets/sheet1.xml"];
    const planilha::Pasta p =
        planilha::lePlanilha(arquivos::zip(arquivos::Entradas(e.begin(), e.end())));
    // Both references come back as written.
    QCOMPARE(QString::fromStdString(p.folhas.at(0).celula(0, 0).texto), QStringLiteral("&j;&x;"));
}

// A row written twice keeps the cells of the first the second does not replace; the rows around
// it keep their own.
void TestLeitura::linhaEscritaDuasVezes() {
    // Row 2 is written twice. The second adds B2 and changes C2.
    const planilha::Pasta p = planilha::lePlanilha(arquivos::xlsx(
        "<row r=\"1\"><c r=\"A1\"><v>9</v></c><c r=\"B1\"><v>8</v></c><c r=\"C1\"><v>7</v></c>"
        "<c r=\"D1\"><v>6</v></c></row>"
        "<row r=\"2\"><c r=\"A2\"><v>1</v></c><c r=\"C2\"><v>3</v></c></row>"
        "<row r=\"2\"><c r=\"B2\"><v>2</v></c><c r=\"C2\"><v>4</v></c></row>"
        "<row r=\"3\"><c r=\"A3\"><v>5</v></c></row>"));
    const planilha::Folha& f = p.folhas.at(0);
    // Rows 1, 2 and 3 only; the repeat adds no row.
    QCOMPARE(f.linhas.size(), size_t(3));
    QCOMPARE(f.linhas[0].size(), size_t(4));
    QCOMPARE(f.celula(0, 3).numero, 6.0);
    // The three columns of row 2 come from both writings.
    QCOMPARE(f.linhas[1].size(), size_t(3));
    QCOMPARE(f.celula(1, 0).numero, 1.0);
    QCOMPARE(f.celula(1, 1).numero, 2.0);
    // C2 takes the later value, 4.
    QCOMPARE(f.celula(1, 2).numero, 4.0);
    QCOMPARE(f.linhas[2].size(), size_t(1));
    QCOMPARE(f.celula(2, 0).numero, 5.0);
}

// A number a spreadsheet saved is read to the same double std::from_chars gives (and refused where
// it refuses, or gives what is not finite), the short decimals most cells hold without it.
void TestLeitura::numerosSalvos_data() {
    // Each row is a text given to numeroSalvo.
    QTest::addColumn<QString>("texto");
    // The list covers the range of inputs. Some are values from_chars accepts but that are not
    // finite (inf, nan, 1e400). Others are texts it does not read to the end (0x10 stops after
    // "0") or refuses (+1, a leading blank). 9007199254740993 is 2^53 + 1, which no double holds,
    // so rounding must match exactly.
    for (const char* t : {"12",
                          "-3.25",
                          "0.1",
                          "0.3",
                          "-0",
                          "00012",
                          "123456789012345",
                          "1234567890123456",
                          "999999999999999.9",
                          "0.000000000000001",
                          "3.14159265358979",
                          "9007199254740993",
                          "1.5E-3",
                          "1e5",
                          "1.7976931348623157e308",
                          "1e400",
                          "inf",
                          "nan",
                          "1.",
                          ".5",
                          "-",
                          "",
                          "1.2.3",
                          "12a",
                          "+1",
                          " 1",
                          "--1",
                          "0x10"})
        QTest::newRow(t) << QString::fromLatin1(t);
}

void TestLeitura::numerosSalvos() {
    QFETCH(QString, texto);
    // As from_chars reads it, and then every decimal of up to 15 digits written like it.
    const auto confere = [](const std::string& t) {
        double esperado = 0;
        const auto r = std::from_chars(t.data(), t.data() + t.size(), esperado);
        const bool aceito =
            r.ec == std::errc() && r.ptr == t.data() + t.size() && std::isfinite(esperado);
        double v = 0;
        if (planilha::numeroSalvo(t, v) != aceito) return false;
        // The bytes are compared, so "-0" must give a negative zero, not the zero that `==` would
        // let through.
        return !aceito || std::memcmp(&v, &esperado, sizeof v) == 0;
    };
    QVERIFY(confere(texto.toStdString()));
    // The random sweep runs once, under the row "12".
    if (QTest::currentDataTag() != QLatin1String("12")) return;
    uint64_t x = 88172645463325252ull;  // xorshift: the same numbers every run
    for (int i = 0; i < 200000; ++i) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        // One to fifteen digits, with zero up to that many after the point.
        const int digitos = 1 + int(x % 15), decimais = int((x >> 8) % uint64_t(digitos + 1));
        // Up to 15 digits are drawn and cut to `digitos`. A draw with fewer digits stays shorter.
        std::string t = std::to_string((x >> 16) % 1000000000000000ull);
        t = t.substr(0, size_t(digitos));
        // The point goes only inside the digits. From "12345" with decimais 2 it makes "123.45",
        // and it is left out when decimais would put it at the front.
        if (decimais > 0 && decimais < int(t.size())) t.insert(t.size() - size_t(decimais), ".");
        // The lowest bit picks the sign.
        if (x & 1) t.insert(0, "-");
        QVERIFY2(confere(t), t.c_str());
    }
}

// A part read as it is unpacked gives the same events, texts and complaints as read whole, wherever
// the hand-overs fall: inside a tag, a name, a value, a reference, a character of several bytes,
// a comment, a CDATA section or the document type.
void TestLeitura::xmlEntregueAosPoucos_data() {
    // Each row's XML is read whole and then handed over in pieces.
    QTest::addColumn<QByteArray>("xml");
    QTest::newRow("de tudo um pouco") << QByteArray(kXmlCompleto);
    QTest::newRow("cortado numa marca") << QByteArray("<r><a b=\"1\"");
    QTest::newRow("cortado num nome") << QByteArray("<r><ab");
    QTest::newRow("cortado num valor") << QByteArray("<r><a b=\"1");
    QTest::newRow("cortado num texto") << QByteArray("<r>abc");
    QTest::newRow("cortado numa marca de fim") << QByteArray("<r></r");
    QTest::newRow("fim que não fecha") << QByteArray("<r><a></b></r>");
    QTest::newRow("atributo sem aspas") << QByteArray("<r a=1/>");
    QTest::newRow("comentário sem fim") << QByteArray("<r><!-- x -");
    QTest::newRow("CDATA sem fim") << QByteArray("<r><![CDATA[x]]</r>");
    QTest::newRow("instrução sem fim") << QByteArray("<r><?x ?</r>");
    QTest::newRow("declaração desconhecida") << QByteArray("<r><!ELEMENT x></r>");
    QTest::newRow("declaração cortada") << QByteArray("<r><!-");
    // The explicit length keeps the NUL.
    QTest::newRow("NUL num texto") << QByteArray("<r>a\0b</r>", 10);
    QTest::newRow("texto fora da raiz") << QByteArray("<r/>x");
    QTest::newRow("duas raízes") << QByteArray("<r/><s/>");
    // An empty document.
    QTest::newRow("vazio") << QByteArray("");
    // Two of the BOM's three bytes and nothing after them.
    QTest::newRow("só o começo do BOM") << QByteArray("\xEF\xBB");
}

// The events from the whole text are the reference. Every step size must give the same event text,
// complaints included.
void TestLeitura::xmlEntregueAosPoucos() {
    QFETCH(QByteArray, xml);
    const std::string texto = xml.toStdString();
    // The second argument names the part in complaints, the same for both reads.
    planilha::VarreduraXml inteiro(texto, "o teste");
    const std::string esperado = arquivos::eventos(inteiro);
    // Steps of 1 and 2 split every multibyte construct, the odd sizes vary where splits fall, and
    // 1000 hands most rows over at once.
    for (const size_t passo : {1, 2, 3, 5, 8, 13, 1000}) {
        arquivos::TextoAosPoucos fonte(texto, passo);
        planilha::VarreduraXml x(fonte, "o teste");
        // The piece source is also passed, alongside the scanner.
        QCOMPARE(QString::fromStdString(arquivos::eventos(x, &fonte)),
                 QString::fromStdString(esperado));
    }
    // Only the well-formed sample is held to an event text with no '!'.
    if (QTest::currentDataTag() == QLatin1String("de tudo um pouco"))
        QVERIFY2(esperado.find('!') == std::string::npos, esperado.c_str());
}

// An entry unpacked on the other core in small steps: read as it comes it is the entry read
// whole; an entry whose size or checksum does not match is damaged, whatever was read of it.
void TestLeitura::descompactacaoAosPoucos_data() {
    // An archive and the complaint expected (empty for none).
    QTest::addColumn<QByteArray>("zip");
    QTest::addColumn<QString>("erro");
    // One deflated entry holding kXmlCompleto.
    const std::string bom = arquivos::zip({{"a.xml", kXmlCompleto}});
    const QString danificado = QStringLiteral("o arquivo compactado da planilha está danificado.");
    QTest::newRow("inteira") << QByteArray::fromStdString(bom) << QString();
    // `true` stores the entry uncompressed.
    QTest::newRow("armazenada") << QByteArray::fromStdString(
                                       arquivos::zip({{"a.xml", kXmlCompleto}}, true))
                                << QString();
    QTest::newRow("soma de verificação errada")
        << QByteArray::fromStdString(altera(bom, "a.xml", kCrc, 12345)) << danificado;
    // Declared sizes of 100 and 100000, both unlike the real one.
    QTest::newRow("tamanho declarado menor")
        << QByteArray::fromStdString(altera(bom, "a.xml", kTamanho, 100)) << danificado;
    QTest::newRow("tamanho declarado maior")
        << QByteArray::fromStdString(altera(bom, "a.xml", kTamanho, 100000)) << danificado;
    // A declared size of zero for an entry that is not empty.
    QTest::newRow("tamanho declarado zero")
        << QByteArray::fromStdString(altera(bom, "a.xml", kTamanho, 0)) << danificado;
}

// Each archive is unpacked in steps, read through the scanner and then checked with `confere`.
void TestLeitura::descompactacaoAosPoucos() {
    QFETCH(QByteArray, zip);
    QFETCH(QString, erro);
    const std::string bytes = zip.toStdString();
    // The events of the whole text, straight from memory.
    planilha::VarreduraXml inteiro(kXmlCompleto, "o teste");
    const std::string esperado = arquivos::eventos(inteiro);
    // Unpacked on a thread of its own, and a step at a time by the reading thread itself.
    for (const auto& [passo, naLeitura] :
         {std::pair<size_t, bool>{1, false}, {7, false}, {100, false}, {1 << 20, false},
          {1, true}, {7, true}, {100, true}, {1 << 20, true}}) {
        // The step sizes are 1, 7, 100 and 1 MiB, each unpacked on its own thread and then by the
        // reader. `aqui` lives for one pass, so the unpacking runs on the reading thread only when
        // it holds a value.
        std::optional<planilha::DescompactaNaLeitura> aqui;
        if (naLeitura) aqui.emplace();
        // `retira` hands the entry over as an optional, and it is moved into the unpacking along
        // with the step size.
        planilha::ArquivoZip arquivo(bytes);
        std::optional<planilha::EntradaZip> entrada = arquivo.retira("a.xml");
        QVERIFY(entrada);
        planilha::Descompactacao d(std::move(*entrada), passo);
        QString obtido;
        std::string lido;
        try {
            // `confere` runs after the last event, so a size or checksum mismatch is told even
            // when every event read fine.
            planilha::VarreduraXml x(d, "o teste");
            lido = arquivos::eventos(x);
            d.confere();
        } catch (const planilha::ErroPlanilha& e) {
            obtido = QString::fromUtf8(e.what());
        }
        // On a complaint the events are not compared, since part of the entry may already have
        // been read.
        QCOMPARE(obtido, erro);
        if (erro.isEmpty())
            QCOMPARE(QString::fromStdString(lido), QString::fromStdString(esperado));
    }
    // Dropped while it is still being unpacked: its thread stops.
    planilha::ArquivoZip arquivo(bytes);
    // `largada` is destroyed last, after `aqui` is gone, so it is dropped while unpacking on its
    // own thread. `largadaAqui` is destroyed first, while `aqui` still lives. The slot passes if
    // neither destruction blocks.
    planilha::Descompactacao largada(std::move(*arquivo.retira("a.xml")), 1);
    const planilha::DescompactaNaLeitura aqui;
    planilha::ArquivoZip outro(bytes);
    planilha::Descompactacao largadaAqui(std::move(*outro.retira("a.xml")), 1);
}

// Sheets large enough to be handed over in many steps, every cell where it was written: the
// hand-overs fall in all kinds of places inside the cells of the shape read straight from the text.
void TestLeitura::folhasGrandes_data() {
    // Row counts large enough to spread the sheet over many hand-overs.
    QTest::addColumn<int>("linhas");
    QTest::newRow("3001 linhas") << 3001;
    QTest::newRow("4099 linhas") << 4099;
}

// Builds matching .xlsx and .ods sheets of `linhas` rows with four cells each, and checks every
// cell in both formats, unpacked both ways.
void TestLeitura::folhasGrandes() {
    QFETCH(int, linhas);
    // The strings part holds one entry per row, so row r uses index r − 1.
    std::string xlsx, textos = "<sst>", ods;
    for (int r = 1; r <= linhas; ++r) {
        const std::string n = std::to_string(r);
        textos += "<si><t>Descrição &amp; " + n + "</t></si>";
        // Columns: the number r, a shared string with a reference, a formula cached at 2r, and
        // inline text with 'ç'.
        xlsx += "<row r=\"" + n + "\"><c r=\"A" + n + "\"><v>" + n + "</v></c><c r=\"B" + n +
                "\" t=\"s\"><v>" + std::to_string(r - 1) + "</v></c><c r=\"C" + n +
                "\" s=\"0\"><f>A" + n + "*2</f><v>" + std::to_string(2 * r) + "</v></c><c r=\"D" +
                n + "\" t=\"inlineStr\"><is><t>Marca ç " + n + "</t></is></c></row>";
        // The .ods row has the same cells. The fourth has a second paragraph "2", which the
        // reading joins with '\n'.
        ods += "<table:table-row><table:table-cell office:value-type=\"float\" office:value=\"" +
               n + "\" calcext:value-type=\"float\"><text:p>" + n +
               "</text:p></table:table-cell><table:table-cell office:value-type=\"string\" "
               "calcext:value-type=\"string\"><text:p>Descrição &amp; " +
               n + "</text:p></table:table-cell><table:table-cell table:formula=\"of:=[.A" + n +
               "]*2\" office:value-type=\"float\" office:value=\"" + std::to_string(2 * r) +
               "\"><text:p>x</text:p></table:table-cell><table:table-cell "
               "office:value-type=\"string\"><text:p>Marca ç " +
               n + "</text:p><text:p>2</text:p></table:table-cell></table:table-row>";
    }
    // Each format is read from its own bytes.
    for (const auto& [forma, bytes] : {std::pair{"xlsx", arquivos::xlsx(xlsx, textos + "</sst>")},
                                       std::pair{"ods", odsDeLinhas(ods, false)}}) {
        // Also unpacked by the reading thread itself, a step at a time.
        for (const bool naLeitura : {false, true}) {
            // With `aqui` holding a value, this pass unpacks on the reading thread.
            std::optional<planilha::DescompactaNaLeitura> aqui;
            if (naLeitura) aqui.emplace();
            const planilha::Pasta p = planilha::lePlanilha(bytes);
            const planilha::Folha& f = p.folhas.at(0);
            // Every row written is read, none lost at a hand-over.
            QCOMPARE(f.linhas.size(), size_t(linhas));
            const bool ehOds = std::string_view(forma) == "ods";
            for (int r = 1; r <= linhas; ++r) {
                const size_t l = size_t(r - 1);
                const std::string n = std::to_string(r);
                // Each cell of each row is checked, so a split at any hand-over would show up.
                QCOMPARE(f.celula(l, 0).numero, double(r));
                QCOMPARE(f.celula(l, 1).texto, "Descrição & " + n);
                QCOMPARE(f.celula(l, 2).numero, double(2 * r));
                // Only .ods has the second paragraph.
                QCOMPARE(f.celula(l, 3).texto, "Marca ç " + n + (ehOds ? "\n2" : ""));
            }
        }
    }
}

// The comparison of tags in blocks: every length around the block sizes, a difference at every
// place, and what lies past the length (a later attribute, another cell) never counted.
void TestLeitura::mesmosBytes() {
    // Lengths 0 to 48 cover zero, three blocks of 16 bytes, and every length between.
    for (size_t n = 0; n <= 48; ++n) {
        // `a` and `b` are one byte longer than the length compared and differ only in that extra
        // byte, so they must still compare equal.
        const std::string a(n + 1, 'x');
        std::string b = a;
        b[n] = 'y';
        QVERIFY2(planilha::detalhe::mesmosBytes(a.data(), b.data(), n),
                 qPrintable(QString::number(n)));
        // `c` is `a` cut to `n` bytes with one byte changed at position `k`. Every such change
        // must make the comparison fail.
        for (size_t k = 0; k < n; ++k) {
            std::string c = a.substr(0, n);
            c[k] = 'y';
            QVERIFY2(!planilha::detalhe::mesmosBytes(a.data(), c.data(), n),
                     qPrintable(QString("%1 bytes, diferente no %2").arg(n).arg(k)));
        }
    }
}


// No QApplication is created; the slots need no event loop.
QTEST_APPLESS_MAIN(TestLeitura)

#include "test_leitura.moc"
