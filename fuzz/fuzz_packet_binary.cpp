// Fuzzes the binary reader; whatever it accepts must also survive being written in both forms and
// read back.

#include <cstdint>
#include <string_view>

#include "datapacket/binary_io.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    datapacket::Packet packet;
    try {
        packet = datapacket::detail::readBinary(bytes);
    } catch (const datapacket::PacketError&) {
        return 0;
    }
    // Our own output must always read back.
    std::string binary = datapacket::writeBinary(*packet.rows);
    datapacket::read(binary);
    try {
        std::string xml = datapacket::writeXml(*packet.rows);
        datapacket::read(xml);
    } catch (const datapacket::PacketError& e) {
        // Only types without an XML form may refuse to be written.
        if (std::string_view(e.what()).find("forma binária") == std::string_view::npos) throw;
    }
    return 0;
}
