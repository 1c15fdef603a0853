// Reading and writing a quotation of 20,000 items and 20,000 lot items in both forms, and the
// three ratios the packet layer is held to:
//   XML read into tables / bare pugixml parse of the same bytes   target <= 2
//   binary read / XML read of the same content                     target <= 0.3
//   binary write / binary read                                     target <= 1
// A plain main: each step runs several times and the best time counts.

#include <pugixml.hpp>

#include <chrono>
#include <cstdio>
#include <memory>

#include "datapacket/datapacket.h"
#include "quotation_fixture.h"

namespace {

// Best time of `runs` calls of step(). What step() returns is destroyed after the clock stops:
// freeing the tables is not part of reading them.
template <typename Step>
double bestSeconds(int runs, Step step) {
    double best = 1e9;
    for (int i = 0; i < runs; ++i) {
        auto start = std::chrono::steady_clock::now();
        auto result = step();
        std::chrono::duration<double> d = std::chrono::steady_clock::now() - start;
        if (d.count() < best) best = d.count();
    }
    return best;
}

void ratio(const char* what, double value, double target) {
    std::printf("%-44s %6.3f  (meta <= %.1f: %s)\n", what, value, target,
                value <= target ? "atingida" : "NÃO atingida");
}

}  // namespace

int main() {
    const int runs = 5;
    auto rows = packettest::quotation(20000, 20000);
    std::string binary = datapacket::writeBinary(*rows);
    std::string xml = datapacket::writeXml(*rows);
    std::printf("cotação com 20000 itens e 20000 itens de lote: binário %zu bytes, XML %zu bytes\n",
                binary.size(), xml.size());

    double pugiDefault = bestSeconds(runs, [&] {
        auto doc = std::make_unique<pugi::xml_document>();
        doc->load_buffer(xml.data(), xml.size());
        return doc;
    });
    double pugiMinimal = bestSeconds(runs, [&] {
        auto doc = std::make_unique<pugi::xml_document>();
        doc->load_buffer(xml.data(), xml.size(), pugi::parse_minimal);
        return doc;
    });
    double xmlRead = bestSeconds(runs, [&] { return datapacket::read(xml); });
    double binaryRead = bestSeconds(runs, [&] { return datapacket::read(binary); });
    double binaryWrite = bestSeconds(runs, [&] { return datapacket::writeBinary(*rows); });
    double xmlWrite = bestSeconds(runs, [&] { return datapacket::writeXml(*rows); });

    std::printf("pugixml, análise padrão       %8.2f ms\n", pugiDefault * 1e3);
    std::printf("pugixml, análise mínima       %8.2f ms\n", pugiMinimal * 1e3);
    std::printf("leitura XML para tabelas      %8.2f ms\n", xmlRead * 1e3);
    std::printf("leitura binária               %8.2f ms\n", binaryRead * 1e3);
    std::printf("gravação binária              %8.2f ms\n", binaryWrite * 1e3);
    std::printf("gravação XML                  %8.2f ms\n", xmlWrite * 1e3);
    ratio("leitura XML / análise pugixml padrão", xmlRead / pugiDefault, 2.0);
    std::printf("%-44s %6.3f\n", "leitura XML / análise pugixml mínima", xmlRead / pugiMinimal);
    ratio("leitura binária / leitura XML", binaryRead / xmlRead, 0.3);
    ratio("gravação binária / leitura binária", binaryWrite / binaryRead, 1.0);
    return 0;
}
