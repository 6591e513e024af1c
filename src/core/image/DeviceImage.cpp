#include "image/DeviceImage.h"

#include "common/BuildSettings.h"
#include "common/Paths.h"

#include <type_traits>

namespace velmarix {

namespace {

// Stores values little-endian from a start position and keeps the running byte sum.
class ImageWriter {
public:
    // Holds a raw pointer into `buffer`, so the buffer has to be at full size beforehand and must
    // not be resized while the writer is in use.
    ImageWriter(QByteArray& buffer, std::uint32_t start)
        : out_(reinterpret_cast<std::uint8_t*>(buffer.data()) + start), position_(start) {}

    template <typename T> void put(const T& value) {
        if constexpr (std::is_integral_v<T>) {
            // Working on the unsigned type makes negative values shift in zeros. 125000
            // (0x0001E848) is stored as 48 E8 01 00.
            auto bits = static_cast<std::make_unsigned_t<T>>(value);
            for (std::size_t i = 0; i < sizeof(T); ++i) {
                byte(static_cast<std::uint8_t>(bits & 0xFF));
                bits = static_cast<std::make_unsigned_t<T>>(bits >> 8);
            }
        } else {
            for (const auto& element : value)
                put(element);
        }
    }
    void zeros(std::size_t count) {
        for (std::size_t i = 0; i < count; ++i)
            byte(0);
    }
    // The checksum itself is not part of the sum.
    std::uint32_t finish() {
        // Taken before the four bytes are stored; they bypass byte(), which would otherwise add
        // them to the sum.
        const std::uint32_t at = position_;
        std::uint32_t sum = sum_;
        for (int i = 0; i < 4; ++i) {
            *out_++ = static_cast<std::uint8_t>(sum & 0xFF);
            sum >>= 8;
        }
        return at;
    }

private:
    void byte(std::uint8_t b) {
        *out_++ = b;
        sum_ += b;
        ++position_;
    }

    std::uint8_t* out_;
    std::uint32_t position_;
    std::uint32_t sum_ = 0;
};

// Reads values little-endian, the mirror of ImageWriter.
class ImageReader {
public:
    explicit ImageReader(QByteArrayView image)
        : in_(reinterpret_cast<const std::uint8_t*>(image.data())) {}

    template <typename T> void get(T& value) {
        if constexpr (std::is_integral_v<T>) {
            std::make_unsigned_t<T> bits = 0;
            for (std::size_t i = 0; i < sizeof(T); ++i)
                bits = static_cast<std::make_unsigned_t<T>>(bits | std::make_unsigned_t<T>(*in_++)
                                                                       << (8 * i));
            value = static_cast<T>(bits);
        } else {
            for (auto& element : value)
                get(element);
        }
    }
    void skip(std::size_t count) { in_ += count; }

private:
    const std::uint8_t* in_;
};

// These overloads let the generic field visitors reach Whole and Series fields the same way, from
// a const or a writable record.
template <typename T> const auto& memberOf(const ConfigRecord& r, const layout::Whole<T>& f) {
    return r.*f.member;
}
template <typename T, std::size_t N>
const auto& memberOf(const ConfigRecord& r, const layout::Series<T, N>& f) {
    return r.*f.member;
}
template <typename T> auto& memberOf(ConfigRecord& r, const layout::Whole<T>& f) {
    return r.*f.member;
}
template <typename T, std::size_t N>
auto& memberOf(ConfigRecord& r, const layout::Series<T, N>& f) {
    return r.*f.member;
}

} // namespace

std::uint32_t Fill_Image(const ConfigRecord& record, QByteArray& buffer, std::uint32_t start) {
    const qsizetype needed = qsizetype(start) + Image_Size;
    // The buffer only grows: a larger one keeps its length and the bytes outside the image.
    if (buffer.size() < needed)
        buffer.resize(needed);
    ImageWriter w(buffer, start);
    layout::forEachField([&](const auto& field) {
        if constexpr (std::is_same_v<std::decay_t<decltype(field)>, layout::Fill>)
            w.zeros(field.size);
        else
            w.put(memberOf(record, field));
    });
    return w.finish();
}

QByteArray imageOf(const ConfigRecord& record) {
    QByteArray image;
    Fill_Image(record, image, 0);
    return image;
}

ConfigRecord recordOf(QByteArrayView image) {
    ConfigRecord record;
    // A short image gives an all-zero record, not the values of Reset_Config, so callers need to
    // check the length themselves.
    if (image.size() < Image_Size)
        return record;
    ImageReader r(image);
    layout::forEachField([&](const auto& field) {
        if constexpr (std::is_same_v<std::decay_t<decltype(field)>, layout::Fill>)
            r.skip(field.size);
        else
            r.get(memberOf(record, field));
    });
    return record;
}

std::uint32_t imageChecksum(QByteArrayView image) {
    std::uint32_t sum = 0;
    // The stored checksum is left out, and a shorter image is summed to its end. 2044 bytes of 255
    // give 521220, well within 32 bits.
    const qsizetype end = std::min<qsizetype>(image.size(), Image_Checksum_Offset);
    for (qsizetype i = 0; i < end; ++i)
        sum += static_cast<std::uint8_t>(image[i]);
    return sum;
}

std::uint32_t storedChecksum(QByteArrayView image) {
    std::uint32_t stored = 0;
    // A short image yields 0, which a full image could also carry, so the length needs its own
    // check.
    if (image.size() >= Image_Size)
        ImageReader(image.sliced(Image_Checksum_Offset)).get(stored);
    return stored;
}

QString bankBinPath(const QString& projectDir) {
    return joinPath(joinPath(projectDir, QStringLiteral("bin")),
                    QString::fromLatin1(build::Device_Image_File));
}

Status checkImageBytes(const QByteArray& bytes) {
    if (bytes.size() != Image_Size)
        return Status::failure(QStringLiteral("The image holds %1 bytes; the converter takes "
                                              "exactly %2.")
                                   .arg(bytes.size())
                                   .arg(Image_Size));
    const std::uint32_t computed = imageChecksum(bytes);
    const std::uint32_t stored = storedChecksum(bytes);
    if (computed != stored)
        return Status::failure(QStringLiteral("The image's checksum is wrong (stored %1, "
                                              "computed %2).")
                                   .arg(stored, 8, 16, QLatin1Char('0'))
                                   .arg(computed, 8, 16, QLatin1Char('0')));
    return Status::success();
}

} // namespace velmarix
