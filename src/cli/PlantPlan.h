#pragma once

#include "common/Status.h"
#include "pargen/ParGenFile.h"
#include "platform/Pinger.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

namespace velmarix {
class LangStrings;
}

namespace velmarix::cli {

class CliContext;
enum class ExitCode;

// A configuration and where its converter is to be found.
struct PlantTarget {
    int line = 0; // in the plant file; 0 without one
    QString name;
    QString projectDir;
    std::uint32_t address = 0;
    QByteArray image; // to be sent: built once, from the reading the plan checked
};

struct PlantRefusal {
    int line = 0;
    QString name;
    QString message;
};

struct PlantPlan {
    QList<PlantTarget> targets;
    QList<PlantRefusal> refusals; // nothing may be sent while there are any
};

// The rows of a plant file (a header naming its columns: `name`, and `address` for where a
// converter answers now; the other columns of a batch file may be there and are passed over).
// Each row's configuration must exist and its address (the column, else its configured IP)
// must be four decimal numbers that can be one converter; a name or an address given twice is
// refused at its second line. With `toSend`, each configuration must be fit to be sent
// (readSendableConfiguration: its ParGen.xml there, every value read, none the Set
// Communication dialog refuses) and its target carries the image that is sent.
PlantPlan planFromFile(const QString& path, const QString& dirProjects, const LangStrings& texts,
                       bool toSend);

// The same for the configurations named (all of them, when none is), at their configured IPs.
PlantPlan planFromNames(const QStringList& names, const QString& dirProjects,
                        const LangStrings& texts);

// Prints each refusal of the plan on standard error, with its line; true when there were any.
bool printRefusals(CliContext& context, const PlantPlan& plan);

// The exit code to stop with, having said why, when the system gives this user no way to send
// an echo request; nothing when it does.
std::optional<ExitCode> refuseWithoutEcho(CliContext& context);

// How many converters or addresses `option` (--parallel) asks for at once, from 1 to `most`;
// a failure says what it takes.
Result<int> parallelFrom(const QCommandLineParser& parser, const QCommandLineOption& option,
                         int most);

} // namespace velmarix::cli
