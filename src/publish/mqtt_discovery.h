#ifndef MQTT_DISCOVERY_H
#define MQTT_DISCOVERY_H

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QVector>

#include "recording_config.h"

// One entity Home Assistant is told about: where its value is and what it is.
struct MqttEntity
{
    const char *component = "sensor";
    QString key;                      // the unique id's end
    QString name;
    const char *leaf = "state";       // its value is on <prefix>/<device>/<leaf>
    QString valueKey;                 // under this JSON key there; empty: the payload itself
    const char *unit = nullptr;
    const char *deviceClass = nullptr;
    const char *stateClass = nullptr;
    int displayPrecision = -1;        // decimals Home Assistant shows; -1: its own choice
    bool diagnostic = false;
    const char *payloadOn = nullptr;  // with payloadOff: a binary sensor's or switch's words
    const char *payloadOff = nullptr;
    const char *commandLeaf = nullptr;   // a switch: commands arrive on <prefix>/<device>/<commandLeaf>
};

// Whose entities they are: a controller or the line's bridge.
struct MqttSubject
{
    QString name;               // the topic level: serial number, "addr<N>", "bridge_<line>"
    QJsonObject device;         // Home Assistant's device block
    QByteArray availability;    // empty: no availability of its own
    int expireAfterSeconds = 0;
};

namespace MqttDiscovery {

// The entities beyond the live values, each announced only by a program that feeds it.
enum Kind {
    EnergyToday = 0x1,   // <device>/today: energy today and the lifetime PV and load energy
    Link = 0x2,          // <device>/link: answer rate and timeouts per minute
    LoadSwitch = 0x4,    // a switch on <device>/load/set
};

// The JSON keys of the extra kinds' payloads.
extern const char *const generatedTodayKey;
extern const char *const consumedTodayKey;
extern const char *const pvEnergyKey;
extern const char *const loadEnergyKey;
extern const char *const answerRateKey;
extern const char *const timeoutsKey;

// kWh to the Wh integrated: home systems make a few kWh a day.
constexpr int EnergyDecimals = 3;

// Every entity of a controller, the live values and the lamps first, then
// the kinds asked for. A withdrawal walks the same list.
QVector<MqttEntity> controllerEntities(int kinds);
// The keys of <device>/lamps, in the status-bit table's order.
QStringList lampKeys();

// <discovery_prefix>/<component>/<name>/<key>/config
QByteArray topic(const MqttConfig &config, const char *component, const QString &name, const QString &key);
// The retained config of one entity.
QJsonObject config(const MqttConfig &config, const MqttSubject &subject, const MqttEntity &entity);

} // namespace MqttDiscovery

#endif
