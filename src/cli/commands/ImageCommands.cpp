// image and inspect: the configuration image bank.bin.

#include "Commands.h"

#include "common/RegularFile.h"
#include "steps/DeviceImageUnit.h"
#include "image/ImageInspect.h"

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

} // namespace

int runImage(CliContext& context, const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Builds the 2048-byte configuration image of NAME from its ParGen.xml and writes it to\n"
        "FILE, or to the configuration's bin/bank.bin."));
    parser.addPositionalArgument(QStringLiteral("NAME"), QStringLiteral("the configuration"));
    const QCommandLineOption output({QStringLiteral("o"), QStringLiteral("output")},
                                    QStringLiteral("where to write the image"),
                                    QStringLiteral("FILE"));
    const QCommandLineOption force(
        QStringLiteral("force"),
        QStringLiteral("build even from values the Set Communication dialog refuses"));
    parser.addOptions({output, force});
    int code = Success;
    if (!context.parse(parser, QStringLiteral("image"), arguments, code))
        return code;
    if (const std::optional<int> stop =
            context.openProjectArgument(parser, QStringLiteral("image")))
        return *stop;
    if (const std::optional<int> stop = context.checkParGenBeforeBuild(parser.isSet(force)))
        return *stop;

    DeviceImage image;
    const Status built = image.Make_Bin(context.state.File_ParGen);
    if (!built.ok())
        return context.refuse(built.error());
    const QString path =
        parser.isSet(output) ? parser.value(output) : bankBinPath(context.state.Project_Dir);
    const Status saved = image.saveTo(path);
    if (!saved.ok())
        return context.refuse(saved.error());
    context.out << QDir::toNativeSeparators(path) << Qt::endl;
    return Success;
}

int runInspect(CliContext& context, const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Decodes a configuration image: length, checksums, the settable fields and any fixed "
        "field\n"
        "that differs from its reset value. Exit code 1 when the length or checksum is wrong."));
    parser.addPositionalArgument(QStringLiteral("FILE"),
                                 QStringLiteral("the image, for example bank.bin"));
    const QCommandLineOption json(QStringLiteral("json"), QStringLiteral("print JSON"));
    parser.addOption(json);
    int code = Success;
    if (!context.parse(parser, QStringLiteral("inspect"), arguments, code))
        return code;
    if (parser.positionalArguments().size() != 1)
        return context.usage(QStringLiteral("inspect takes exactly one FILE"));

    QFile file;
    if (const Status opened = openRegularFile(file, parser.positionalArguments().front());
        !opened.ok())
        return context.refuse(opened.error());
    // Nothing valid is longer than an image; read one byte more to tell a longer file.
    const QByteArray bytes = file.read(Image_Size + 1);
    ImageReport report = inspectImage(bytes);
    report.length = file.size();
    report.lengthOk = report.lengthOk && file.size() == Image_Size;
    if (parser.isSet(json))
        context.out << QJsonDocument(toJson(report)).toJson(QJsonDocument::Indented);
    else
        printText(context.out, report);
    context.out.flush();
    return report.lengthOk && report.checksumOk ? Success : Refused;
}

} // namespace velmarix::cli
