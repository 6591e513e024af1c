#pragma once

// A plant of simulated converters (kt40853-sim --fleet) and the images they hold, for the plant
// commands' suite and the Plant window's.

#include "TransferFixtures.h"

#include "image/ConfigRecord.h"
#include "image/DeviceImage.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <array>
#include <cstdint>

// The image a converter holds: PROFIBUS address `id`, `station` as its station name, `ip` with a
// /24 mask and no gateway, 32 bytes in and 16 out.
inline QByteArray imageOf(int id, const QByteArray& station, std::array<std::uint8_t, 4> ip) {
    velmarix::ConfigRecord record;
    velmarix::Reset_Config(record);
    record.Slave_ID = static_cast<std::uint8_t>(id);
    record.IP_Address = ip;
    record.Subnet_Mask = {255, 255, 255, 0};
    record.Gateway.fill(0xFF); // none
    record.Bytes_In = 32;
    record.Bytes_Out = 16;
    std::copy(station.begin(), station.end(), record.Station_Name.begin());
    return velmarix::imageOf(record);
}

// A plant of simulated converters, each address's files in folder/<address>/.
class Plant {
public:
    explicit Plant(const QString& range, const QStringList& options = {}) {
        server_.process.setProcessChannelMode(QProcess::MergedChannels);
        server_.process.start(QStringLiteral(VELMARIX_SIM),
                              QStringList{"--fleet", range, "--dir", server_.folder.path()} +
                                  options);
        started_ = server_.process.waitForReadyRead(5000) &&
                   server_.process.readLine().startsWith("kt40853-sim listening on");
    }
    bool started() const { return started_; }
    QString fileOf(const QString& address, const QString& name = "bank.bin") const {
        return server_.folder.path() + "/" + address + "/" + name;
    }
    void holds(const QString& address, const QByteArray& image) const {
        writeFile(fileOf(address), image);
    }
    // What the simulator logged so far.
    QByteArray log() {
        while (server_.process.waitForReadyRead(300))
            logged_ += server_.process.readAll();
        return logged_ += server_.process.readAll();
    }

private:
    Server server_;
    QByteArray logged_;
    bool started_ = false;
};
