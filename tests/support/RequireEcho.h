#pragma once

#include "platform/Pinger.h"

#include <QString>
#include <QTest>

// For the cases that send ICMP echo requests, themselves or through the commands they run:
// skipped, with the system's reason, where this user may send none (CI runs as root, where
// they always run).
#define REQUIRE_ECHO()                                                                             \
    do {                                                                                           \
        QString whyNot;                                                                            \
        if (!velmarix::platform::openSystemPingerTelling(whyNot))                                  \
            QSKIP(qPrintable(QStringLiteral("no echo request can be sent here: ") + whyNot));      \
    } while (false)
