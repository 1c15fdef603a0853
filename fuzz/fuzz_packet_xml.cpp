// Fuzzes the XML reader; whatever it accepts must also survive being written in both forms and
// read back.

#include <cstdint>
#include <string_view>

#include "datapacket/binary_io.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    datapacket::Packet packet;
    try {
        packet = datapacket::detail::readXml(bytes);
    } catch (const datapacket::PacketError&) {
        return 0;
    }
    std::string xml = datapacket::writeXml(*packet.rows);
    datapacket::read(xml);
    std::string binary = datapacket::writeBinary(*packet.rows);
    datapacket::read(binary);
    return 0;
}
