/*
 * Copies settings from a JSON object onto an existing conveyor state, so a state file needs to
 * name only what differs. Scalar settings come first, then belts with their traffic, the
 * one-to-many link and the check answers. List entries are matched by position, and those beyond
 * the state's fixed arrays are ignored.
 */
#include "ConveyorConfig_p.h"

#include "ConveyorState.h"

#include <QJsonArray>
#include <QJsonObject>

namespace sim {
namespace conveyor {

void applyJson(const QJsonObject& o, ConveyorState& c)
{
    if (o.contains("dataServiceReady"))
        c.dataServiceReady = o.value("dataServiceReady").toBool(c.dataServiceReady);
    // Any value that is not a string becomes an empty name here, whereas a wrong type for
    // dataServiceReady keeps the current value.
    if (o.contains("robotName"))
        c.robotName = o.value("robotName").toString().toStdString();
    if (o.contains("cameraReply"))
        c.cameraReply = o.value("cameraReply").toString().toStdString();
    // "belts": [{"speed": counts per second, "encoder": start position, ...}, ...]
    const QJsonArray belts = o.value("belts").toArray();
    for (int i = 0; i < belts.size() && i < int(c.belts.size()); ++i) {
        const QJsonObject b = belts.at(i).toObject();
        c.belts[size_t(i)].speed = b.value("speed").toDouble(c.belts[size_t(i)].speed);
        // The number passes through a double, so positions are exact up to 2^53. encoderSinceMs is
        // left alone.
        c.belts[size_t(i)].encoderBase = int64_t(b.value("encoder").toDouble(double(c.belts[size_t(i)].encoderBase)));
        // "pitch": counts between two arriving workpieces, "reach": sensor to boundary.
        c.traffic[size_t(i)].pitch = int64_t(b.value("pitch").toDouble(double(c.traffic[size_t(i)].pitch)));
        c.traffic[size_t(i)].reach = b.value("reach").toDouble(c.traffic[size_t(i)].reach);
    }
    // "oneToMore": {"masters": [{"address", "port"}], "config": [five bytes]}
    const QJsonObject otm = o.value("oneToMore").toObject();
    const QJsonArray masters = otm.value("masters").toArray();
    for (int i = 0; i < masters.size() && i < 4; ++i) {
        const QJsonObject m = masters.at(i).toObject();
        // Unlike the belt fields, a missing address or port is not kept: it becomes empty or 0.
        c.oneToMore.masterAddresses[size_t(i)] = m.value("address").toString().toStdString();
        c.oneToMore.masterPorts[size_t(i)] = uint32_t(m.value("port").toInt(0));
    }
    const QJsonArray cfg = otm.value("config").toArray();
    for (int i = 0; i < cfg.size() && i < 5; ++i)
        c.oneToMore.config[size_t(i)] = uint8_t(cfg.at(i).toInt(0));
    // "checks": {"0x10": false, ...} answers of the model library's state checks.
    const QJsonObject checks = o.value("checks").toObject();
    for (auto it = checks.begin(); it != checks.end(); ++it) {
        bool ok = false;
        // Base 0 follows the C prefixes: "0x10" and "16" both mean 16, "010" means 8. Keys that
        // are not numbers are skipped.
        const unsigned long long mask = it.key().toULongLong(&ok, 0);
        if (ok)
            c.checks[mask] = it.value().toBool(true);
    }
}

} // namespace conveyor
} // namespace sim
