// The yardstick of the command-line tool: a QCoreApplication program that does nothing.

#include <QCoreApplication>

int main(int argc, char* argv[]) {
    const QCoreApplication app(argc, argv);
    return 0;
}
