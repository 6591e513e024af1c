// velmarix: the desktop configurator of the KT40853 converter.

#include "common/BuildSettings.h"
#include "gui/DesktopConfigurator.h"
#include "platform/ParentConsole.h"
#include "platform/StandardStream.h"

#include <QApplication>

#include <cstdio>
#include <cstring>

namespace {

bool isArgument(const char* argument, const char* shortName, const char* longName) {
    return std::strcmp(argument, shortName) == 0 || std::strcmp(argument, longName) == 0;
}

// --help and --version are answered before any window or display is needed; every other
// argument goes to Qt, as it always has.
int answerWithoutWindow(int argc, char* argv[]) {
    for (int i = 1; i < argc; ++i) {
        const bool help = isArgument(argv[i], "-h", "--help");
        if (!help && !isArgument(argv[i], "-V", "--version"))
            continue;
        velmarix::platform::useParentConsole();
        // LF line ends to a pipe or a file, as every program writes them.
        velmarix::platform::prepareStandardStream(velmarix::platform::kStandardOutput);
        if (help) {
            std::printf("Usage: velmarix [--plant] [-h | --help] [-V | --version]\n\n"
                        "The configurator of KT40853 PROFIBUS DP / SNMP converters: new or open "
                        "a configuration,\nset its communication, write its GSD file and send "
                        "its image to the converter.\nIt takes no other arguments; velmarix-cli "
                        "does the same from scripts.\n\n"
                        "  --plant         open the Plant window alone: the converters on the "
                        "network\n"
                        "  -h, --help      show this help\n"
                        "  -V, --version   show the program's name and version\n");
        } else {
            std::printf("velmarix %s\n", velmarix::build::Version_Text);
        }
        if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
            std::perror("velmarix: cannot write to standard output");
            return 1;
        }
        return 0;
    }
    return -1;
}

// `--plant` opens the Plant window instead of the main window (its own desktop entry).
bool plantAsked(int argc, char* argv[]) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--plant") == 0)
            return true;
    return false;
}

} // namespace

int main(int argc, char* argv[]) {
    if (const int answered = answerWithoutWindow(argc, argv); answered >= 0)
        return answered;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velmarix"));
    velmarix::gui::DesktopConfigurator configurator;
    if (plantAsked(argc, argv))
        configurator.window.Show_Plant();
    else
        configurator.window.show();
    return QApplication::exec();
}
