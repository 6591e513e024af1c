// image and inspect: the configuration image bank.bin.

#include "CliContext.h"

#include "common/RegularFile.h"
#include "image/ImageInspect.h"
#include "steps/DeviceImageUnit.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace velmarix::cli {

namespace {

QString dotted(const std::array<std::uint8_t, 4>& octets) {
    return QStringLiteral("%1.%2.%3.%4")
        .arg(octets[0])
        .arg(octets[1])
        .arg(octets[2])
        .arg(octets[3]);
}

QJsonObject toJson(const ImageReport& r) {
    QJsonObject json;
    json[QStringLiteral("length")] = static_cast<qint64>(r.length);
    json[QStringLiteral("length_ok")] = r.lengthOk;
    json[QStringLiteral("computed_checksum")] = static_cast<qint64>(r.computedChecksum);
    if (!r.lengthOk)
        return json;
    json[QStringLiteral("stored_checksum")] = static_cast<qint64>(r.storedChecksum);
    json[QStringLiteral("checksum_ok")] = r.checksumOk;
    json[QStringLiteral("ip_address")] = dotted(r.ipAddress);
    json[QStringLiteral("subnet_mask")] = dotted(r.subnetMask);
    json[QStringLiteral("gateway")] = dotted(r.gateway);
    json[QStringLiteral("station_name")] = QString::fromLatin1(r.stationName);
    json[QStringLiteral("slave_id")] = r.slaveId;
    json[QStringLiteral("bytes_in")] = r.bytesIn;
    json[QStringLiteral("bytes_out")] = r.bytesOut;
    json[QStringLiteral("changed_fixed_fields")] = QJsonArray::fromStringList(r.changedFixedFields);
    return json;
}

// The station name's bytes (Latin-1) for a terminal: control bytes (C0, DEL, C1) and the
// backslash itself as escapes, so nothing in an image can steer the terminal.
QString printable(const QByteArray& bytes) {
    QString out;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b == '\\')
            out += QStringLiteral("\\\\");
        else if (b < 0x20 || (b >= 0x7F && b < 0xA0))
            out += QStringLiteral("\\x%1").arg(b, 2, 16, QLatin1Char('0'));
        else
            out += QLatin1Char(c);
    }
    return out;
}

void printText(QTextStream& out, const ImageReport& r) {
    out << "length            " << r.length << (r.lengthOk ? "" : "  (must be 2048)") << "\n";
    if (!r.lengthOk)
        return;
    out << "stored checksum   " << r.storedChecksum << "\n";
    out << "computed checksum " << r.computedChecksum << (r.checksumOk ? "" : "  (does not match)")
        << "\n";
    out << "IP address        " << dotted(r.ipAddress) << "\n";
    out << "subnet mask       " << dotted(r.subnetMask) << "\n";
    out << "gateway           " << dotted(r.gateway) << "\n";
    out << "station name      " << printable(r.stationName) << "\n";
    out << "slave address     " << r.slaveId << "\n";
    out << "bytes in          " << r.bytesIn << "\n";
    out << "bytes out         " << r.bytesOut << "\n";
    out << "changed fixed fields "
        << (r.changedFixedFields.isEmpty() ? QStringLiteral("none")
                                           : r.changedFixedFields.join(QStringLiteral(", ")))
        << "\n";
}

const QCommandLineOption output({QStringLiteral("o"), QStringLiteral("output")},
                                QStringLiteral("where to write the image"), QStringLiteral("FILE"));
const QCommandLineOption
    force(QStringLiteral("force"),
          QStringLiteral("build even from values the Set Communication dialog refuses"));
const QCommandLineOption json(QStringLiteral("json"), QStringLiteral("print JSON"));

ExitCode runImage(CliContext& context, const QCommandLineParser& parser) {
    if (const std::optional<ExitCode> stop = context.openProjectArgument(parser))
        return *stop;
    const QString path =
        parser.isSet(output) ? parser.value(output) : bankBinPath(context.state.Project_Dir);
    if (const std::optional<ExitCode> stop = context.writeImage(path, parser.isSet(force)))
        return *stop;
    context.out << QDir::toNativeSeparators(path) << Qt::endl;
    return ExitCode::Success;
}

ExitCode runInspect(CliContext& context, const QCommandLineParser& parser) {
    QFile file;
    if (const Status opened = openRegularFile(file, parser.positionalArguments().front());
        !opened.ok())
        return context.refuse(opened);
    // Nothing valid is longer than an image; read one byte more to tell a longer file.
    const QByteArray bytes = file.read(Image_Size + 1);
    ImageReport report = inspectImage(bytes);
    report.length = file.size();
    report.lengthOk = report.lengthOk && file.size() == Image_Size;
    if (parser.isSet(json))
        context.out << QJsonDocument(toJson(report)).toJson(QJsonDocument::Indented);
    else
        printText(context.out, report);
    return report.lengthOk && report.checksumOk ? ExitCode::Success : ExitCode::Refused;
}

} // namespace

std::vector<Command> imageCommands() {
    return {
        {QStringLiteral("image"),
         QStringLiteral("NAME [-o FILE]"),
         QStringLiteral("build the configuration image (bank.bin)"),
         QStringLiteral(
             "Builds the 2048-byte configuration image of NAME from its ParGen.xml and writes it "
             "to\nFILE, or to the configuration's bin/bank.bin."),
         {{QStringLiteral("NAME"), QStringLiteral("the configuration")}},
         1,
         1,
         {output, force},
         runImage},
        {QStringLiteral("inspect"),
         QStringLiteral("FILE [--json]"),
         QStringLiteral("decode a configuration image"),
         QStringLiteral("Decodes a configuration image: length, checksums, the settable fields and "
                        "any fixed field\nthat differs from its reset value. Exit code 1 when the "
                        "length or checksum is wrong."),
         {{QStringLiteral("FILE"), QStringLiteral("the image, for example bank.bin")}},
         1,
         1,
         {json},
         runInspect},
    };
}

} // namespace velmarix::cli
