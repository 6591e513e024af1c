#pragma once

#include "platform/Pinger.h"

#include <QString>
#include <QTest>

// For the cases whose commands ping the converter first: skipped, with the system's reason,
// where this user may send no ICMP echo (CI runs as root, where they always run).
#define REQUIRE_ECHO()                                                                             \
    do {                                                                                           \
        QString whyNot;                                                                            \
        if (!velmarix::platform::openSystemPingerTelling(whyNot))                                  \
            QSKIP(qPrintable(QStringLiteral("the converter is pinged first: ") + whyNot));         \
    } while (false)
