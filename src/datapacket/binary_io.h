/*
 * Reading and writing of little-endian values over byte strings for the packet formats.
 * `ByteReader` walks a `string_view` with a position. Each read checks first that enough bytes are
 * left, and on a short read it fails with a message naming what was being read and where.
 * `ByteWriter` only appends to a growing string, low byte first. The header also declares the SQL
 * time stamp codec and the entry points that read and write whole packets in the binary and XML
 * forms.
 */
#pragma once
// Little-endian reading with a bounds check before every read, and the matching writer.

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "datapacket/packet_internal.h"

namespace datapacket::detail {

class ByteReader {
  public:
    explicit ByteReader(std::string_view data) : data_(data) {}

    size_t pos() const { return pos_; }
    size_t size() const { return data_.size(); }
    void seek(size_t pos) { pos_ = pos; }
    // Takes the bytes from `from` up to, but not including, `to`, relative to the start of the
    // data and not the current position.
    std::string_view slice(size_t from, size_t to) const { return data_.substr(from, to - from); }

    // Written as a subtraction from the bytes left, so a very large `n` cannot wrap around the sum
    // of position and length.
    void need(size_t n, std::string_view what) const {
        if (n > data_.size() - pos_) truncated(what);
    }
    uint8_t u8(std::string_view what = "cabeçalho") { return static_cast<uint8_t>(uint(1, what)); }
    uint16_t u16(std::string_view what = "cabeçalho") {
        return static_cast<uint16_t>(uint(2, what));
    }
    uint32_t u32(std::string_view what = "cabeçalho") {
        return static_cast<uint32_t>(uint(4, what));
    }
    // Bytes are combined least significant first. For example, the bytes 34 12 give 0x1234. Only
    // 1, 2 and 4 have their own case; any other `n`, such as 8, goes through the loop.
    uint64_t uint(size_t n, std::string_view what) {
        need(n, what);
        const auto* p = reinterpret_cast<const unsigned char*>(data_.data() + pos_);
        pos_ += n;
        switch (n) {
            case 1:
                return p[0];
            case 2:
                return p[0] | (p[1] << 8);
            case 4:
                // The top byte is widened to 32 bits before the shift by 24, so its high bit does
                // not land in the sign bit of a promoted `int`.
                return static_cast<uint32_t>(p[0] | (p[1] << 8) | (p[2] << 16)) |
                       (static_cast<uint32_t>(p[3]) << 24);
            default: {
                uint64_t v = 0;
                // The loop runs from the last byte down, so the last byte ends up in the highest
                // position.
                for (size_t i = n; i-- > 0;)
                    v = (v << 8) | p[i];
                return v;
            }
        }
    }
    double f64(std::string_view what) {
        // The eight bytes are read as an integer and their bits copied into a `double`, so the
        // value comes out the same whatever the host's byte order.
        uint64_t bits = uint(8, what);
        double d;
        std::memcpy(&d, &bits, 8);
        return d;
    }
    // Returns a view into the buffer the reader was built on; it stays valid only while that
    // buffer lives.
    std::string_view bytes(size_t n, std::string_view what) {
        need(n, what);
        std::string_view s = data_.substr(pos_, n);
        pos_ += n;
        return s;
    }

  private:
    // Throws through `fail`. The message gives the current position and the total size to help
    // locate the short read.
    [[noreturn]] void truncated(std::string_view what) const {
        fail("arquivo truncado: faltam bytes em " + std::string(what) + " (posição " +
             std::to_string(pos_) + " de " + std::to_string(data_.size()) + " bytes)");
    }

    std::string_view data_;
    size_t pos_ = 0;
};

class ByteWriter {
  public:
    std::string& out() { return out_; }
    void u8(uint8_t v) { out_.push_back(static_cast<char>(v)); }
    void u16(uint16_t v) { uint(v, 2); }
    void u32(uint32_t v) { uint(v, 4); }
    // Writes the low `n` bytes of `v`, least significant first, the mirror of `ByteReader::uint`.
    void uint(uint64_t v, int n) {
        char b[8];
        for (int i = 0; i < n; ++i)
            b[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
        out_.append(b, n);
    }
    void f64(double d) {
        uint64_t bits;
        std::memcpy(&bits, &d, 8);
        uint(bits, 8);
    }
    void bytes(std::string_view s) { out_.append(s); }

  private:
    std::string out_;
};

// SQL time stamps (16 bytes: year, month, day, hour, minute, second as 16-bit, then the
// milliseconds as 32-bit) to and from engine date-times.
bool decodeSqlTimeStamp(std::string_view bytes, double& days);
std::string encodeSqlTimeStamp(double days);

Packet readBinary(std::string_view bytes);
Packet readXml(std::string_view bytes);
std::string writeBinaryPacket(const dataset::RowStore& rows);
std::string writeXmlPacket(const dataset::RowStore& rows);

}  // namespace datapacket::detail
