// A second program for the journal's suites: appends entries while another program does, or
// starts a recorded update and is killed (SIGKILL) between the change's two entries.
//   journal_writer append HISTORY COUNT TAG
//   journal_writer update-and-die DATA PROJECT-DIR ADDRESS WHEN   (WHEN: recorded | sent)

#include "common/Ipv4Text.h"
#include "common/RegularFile.h"
#include "fleet/ConverterUpdate.h"
#include "fleet/Journal.h"
#include "image/DeviceImage.h"
#include "localisation/LangStrings.h"

#include <QCoreApplication>
#include <QJsonObject>

#include <csignal>
#include <cstdio>

using namespace velmarix;

namespace {

int append(const QString& historyDir, int count, const QString& tag) {
    Result<std::shared_ptr<fleet::Journal>> journal =
        fleet::Journal::open(historyDir, fleet::thisProgram(tag));
    if (!journal.ok()) {
        std::fprintf(stderr, "%s\n", qPrintable(journal.error()));
        return 1;
    }
    for (int i = 0; i < count; ++i)
        if (const Result<qint64> id =
                journal.value()->append({{"kind", "test"}, {"writer", tag}, {"n", i}});
            !id.ok()) {
            std::fprintf(stderr, "%s\n", qPrintable(id.error()));
            return 1;
        }
    return 0;
}

int updateAndDie(const QString& dataDir, const QString& projectDir, const QString& address,
                 const QString& when) {
    LangStrings texts;
    texts.Load_Default_Lang();
    fleet::RolloutSettings settings;
    settings.options.firmware = settings.options.readFirmware = false;
    settings.texts = &texts;
    if (const Status attached = fleet::attachJournal(settings, dataDir, "journal_writer");
        !attached.ok()) {
        std::fprintf(stderr, "%s\n", qPrintable(attached.error()));
        return 1;
    }
    QByteArray image;
    if (!readRegularFile(bankBinPath(projectDir), 4096, image).ok())
        return 1;
    // The first step comes once the change's first entry is on disk; "Sent" once the image went.
    fleet::updateConverter(projectDir, image, *dottedDecimalAddress(address), settings, {},
                           [&](const QString& line, int) {
                               if (when == "recorded" || line.startsWith("Sent "))
                                   std::raise(SIGKILL);
                           });
    return 3; // never reached: the update steps always say something
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const QStringList a = application.arguments();
    if (a.size() == 5 && a[1] == "append")
        return append(a[2], a[3].toInt(), a[4]);
    if (a.size() == 6 && a[1] == "update-and-die")
        return updateAndDie(a[2], a[3], a[4], a[5]);
    std::fprintf(stderr, "usage: journal_writer append HISTORY COUNT TAG | update-and-die DATA "
                         "PROJECT-DIR ADDRESS recorded|sent\n");
    return 2;
}
