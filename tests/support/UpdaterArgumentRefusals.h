#pragma once

// The updater's arguments it refuses, each with a word of its refusal: one table for the rule
// (parseUpdaterArguments) and for the program (TCP_40853_Update exits 2 and says why), so both
// suites ask the same. An address that is none passes the rule; the program refuses it when it
// resolves the address.

#include <QList>
#include <QString>
#include <QStringList>
#include <utility>

struct RefusedUpdaterArguments {
    const char* name;
    QStringList arguments;
    QString problem;
    bool refusedWhenResolved = false; // the rule takes it, resolving the address does not
};

// Arguments the updater takes: a loopback address and files nobody has, so a refusal that went
// wrong reaches no one.
inline QStringList acceptedUpdaterArguments() {
    return {"127.0.0.2",         "2007", "FW", "FR", "PW", "PR", "/none/sim40853.sim",
            "/none/bin/bank.bin"};
}

inline QList<RefusedUpdaterArguments> refusedUpdaterArguments() {
    const QStringList good = acceptedUpdaterArguments();
    const auto with = [&good](int i, const QString& value) {
        QStringList changed = good;
        changed[i] = value;
        return changed;
    };
    QStringList swapped = good;
    std::swap(swapped[2], swapped[3]);
    return {
        {"none", {}, "Expected 8"},
        {"no address", good.mid(1), "Expected 8"},
        {"no image", good.mid(0, 7), "Expected 8"},
        {"too many", good + QStringList{"x"}, "got 9"},
        {"not an address", with(0, "127.0.0.256"), "not an IPv4 address", true},
        {"address with a path", with(0, "127.0.0.2/../x"), "not an IPv4 address", true},
        {"empty address", with(0, "  "), "address"},
        {"port not a number", with(1, "x"), "port"},
        {"port with letters inside", with(1, "20x7"), "port"},
        {"port too large", with(1, "70000"), "port"},
        {"port zero", with(1, "0"), "port"},
        {"flags in the wrong order", swapped, "Parameter 3"},
        {"lower-case flag", with(4, "pw"), "Parameter 5"},
        {"flag neither yes nor no", with(5, "YES"), "Parameter 6"},
        {"empty file", with(7, ""), "file"},
    };
}
