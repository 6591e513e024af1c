#include "image/DeviceImage.h"

#include "common/AtomicFile.h"
#include "common/Paths.h"

#include <type_traits>

namespace velmarix {

namespace {

// Stores values little-endian from a start position and keeps the running byte sum.
class ImageWriter {
public:
    ImageWriter(QByteArray& buffer, std::uint32_t start)
        : out_(reinterpret_cast<std::uint8_t*>(buffer.data()) + start), position_(start) {}

    template <typename T> void number(T value) {
        auto bits = static_cast<std::make_unsigned_t<T>>(value);
        for (std::size_t i = 0; i < sizeof(T); ++i) {
            byte(static_cast<std::uint8_t>(bits & 0xFF));
            bits = static_cast<std::make_unsigned_t<T>>(bits >> 8);
        }
    }
    template <typename T, std::size_t N> void numbers(const std::array<T, N>& values) {
        for (T v : values)
            number(v);
    }
    void byte(std::uint8_t b) {
        *out_++ = b;
        sum_ += b;
        ++position_;
    }
    void zeros(int count) {
        for (int i = 0; i < count; ++i)
            byte(0);
    }
    // The checksum itself is not part of the sum.
    std::uint32_t finish() {
        const std::uint32_t at = position_;
        std::uint32_t sum = sum_;
        for (int i = 0; i < 4; ++i) {
            *out_++ = static_cast<std::uint8_t>(sum & 0xFF);
            sum >>= 8;
        }
        return at;
    }

private:
    std::uint8_t* out_;
    std::uint32_t position_;
    std::uint32_t sum_ = 0;
};

} // namespace

std::uint32_t Fill_Image(const ConfigRecord& r, QByteArray& buffer, std::uint32_t start) {
    const qsizetype needed = qsizetype(start) + Image_Size;
    if (buffer.size() < needed)
        buffer.resize(needed);
    ImageWriter w(buffer, start);
    w.number(r.Field_A1);
    w.number(r.Field_A2);
    w.number(r.Field_A3);
    w.number(r.Field_A4);
    w.number(r.Field_A5);
    w.number(r.Field_A6);
    w.numbers(r.Field_A7_A11);
    w.numbers(r.IP_Address);
    w.numbers(r.Subnet_Mask);
    w.numbers(r.Gateway);
    w.number(r.Field_B1);
    w.number(r.Field_B2);
    w.number(r.Field_B3);
    w.number(r.Field_B4);
    w.number(r.Field_B5);
    w.number(r.Field_B6);
    w.number(r.Field_B7);
    w.numbers(r.Field_B8_B10);
    w.numbers(r.Station_Name);
    w.numbers(r.Field_C1_C4);
    w.numbers(r.Field_C5);
    w.number(r.Field_C6);
    w.number(r.Field_C7);
    w.number(r.Field_C8);
    w.number(r.Field_C9);
    w.number(r.Bytes_Out);
    w.number(r.Bytes_In);
    w.number(r.Field_C10);
    w.number(r.Field_C11);
    w.number(r.Slave_ID);
    w.number(r.Field_C12);
    w.number(r.Field_C13);
    w.numbers(r.Field_D1_D31);
    w.numbers(r.Field_E1_E4);
    w.numbers(r.Field_E5_E15);
    w.numbers(r.Field_F1);
    w.numbers(r.Field_F2);
    w.numbers(r.Field_F3);
    w.number(r.Field_F4);
    w.number(r.Field_F5);
    w.number(r.Field_F6);
    w.numbers(r.Field_G);
    w.numbers(r.Field_H1_H16);
    for (const auto& array : r.Field_J)
        w.numbers(array);
    w.zeros(1476);
    w.numbers(r.Field_K);
    w.number(r.Field_L);
    return w.finish();
}

std::uint32_t imageChecksum(QByteArrayView image) {
    std::uint32_t sum = 0;
    const qsizetype end = std::min<qsizetype>(image.size(), Image_Checksum_Offset);
    for (qsizetype i = 0; i < end; ++i)
        sum += static_cast<std::uint8_t>(image[i]);
    return sum;
}

QString bankBinPath(const QString& projectDir) {
    return joinPath(joinPath(projectDir, QStringLiteral("bin")), QStringLiteral("bank.bin"));
}

Status DeviceImage::Make_Bin(const QString& fileParGen) {
    Reset_Config(Config_Record);
    const Status loaded = Load_Config(Config_Record, fileParGen);
    if (!loaded.ok())
        return loaded;
    Fill_Image(Config_Record, Image_Buffer, 0);
    Image_Length = Image_Size;
    return Status::success();
}

Status DeviceImage::Save_Bin(const QString& projectDir) const {
    return saveTo(bankBinPath(projectDir));
}

Status DeviceImage::saveTo(const QString& path) const {
    return writeFileAtomically(path, image());
}

} // namespace velmarix
