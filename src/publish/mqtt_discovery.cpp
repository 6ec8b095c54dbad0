/*
 * Builds the Home Assistant discovery data for a controller. controllerEntities decides which
 * entities exist: the live values, charge stage, PV state and status word, then one binary sensor
 * per status bit, then the energy, link and load-switch entities selected by the kinds bitmask.
 * topic gives each entity's config topic. config turns an entity plus an MqttSubject into the
 * retained JSON object. When the settings name a bridge device, linkToBridge ties each entity's
 * availability to the bridge's as well. lampKeys supplies the JSON keys of the lamps payload, so
 * the binary sensors read the keys that the lamps messages carry.
 */
#include "mqtt_discovery.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QStringList>

#include "code_tables.h"
#include "live_sample.h"
#include "mqtt_topics.h"

const char *const MqttDiscovery::generatedTodayKey = "generatedEnergyToday";
const char *const MqttDiscovery::consumedTodayKey = "consumedEnergyToday";
const char *const MqttDiscovery::pvEnergyKey = "pvEnergy";
const char *const MqttDiscovery::loadEnergyKey = "loadEnergy";
const char *const MqttDiscovery::answerRateKey = "answerRate";
const char *const MqttDiscovery::timeoutsKey = "timeoutsPerMinute";

namespace {

// "pvVoltage" -> "PV voltage", "batteryCapacity" -> "Battery capacity".
QString entityName(const char *key)
{
    // Each capital letter becomes a space plus its lower-case form. For example "pvVoltage" gives
    // "pv voltage", and "chargeStageText" gives "charge stage text".
    QString name;
    for (const char *c = key; *c; ++c) {
        if (*c >= 'A' && *c <= 'Z') {
            name += QLatin1Char(' ');
            name += QLatin1Char(char(*c - 'A' + 'a'));
        } else {
            name += QLatin1Char(*c);
        }
    }
    // The match includes the space, so only a whole leading "pv" word is capitalised: "pv state"
    // becomes "PV state", while a word such as "power" is left alone.
    if (name.startsWith(QLatin1String("pv ")))
        name.replace(0, 2, QStringLiteral("PV"));
    // A trailing " text" is dropped, so "charge stage text" ends as "Charge stage" once the first
    // letter is raised.
    if (name.endsWith(QLatin1String(" text")))
        name.chop(5);
    name[0] = name.at(0).toUpper();
    return name;
}

// The key doubles as the JSON key read from the default "state" leaf, so the entity shows that
// field of the live-sample payload.
MqttEntity stateSensor(const char *key, bool diagnostic = false)
{
    MqttEntity e;
    e.key = e.valueKey = QLatin1String(key);
    e.name = entityName(key);
    e.diagnostic = diagnostic;
    return e;
}

// A figure lives on its own leaf, such as "today" or "link", with a fixed display name instead of
// one derived from the key.
MqttEntity figure(const char *leaf, const char *key, const char *name, const char *unit)
{
    MqttEntity e;
    e.key = e.valueKey = QLatin1String(key);
    e.name = QLatin1String(name);
    e.leaf = leaf;
    e.unit = unit;
    return e;
}

// Falls back to fixed text when the application name or version is not set, so the origin block
// always has both fields.
QJsonObject originBlock()
{
    const QString app = QCoreApplication::applicationName();
    QJsonObject origin{{QStringLiteral("name"), app.isEmpty() ? QStringLiteral("solar-monitor") : app}};
    const QString version = QCoreApplication::applicationVersion();
    origin.insert(QStringLiteral("sw_version"), version.isEmpty() ? QStringLiteral(SOLAR_VERSION) : version);
    return origin;
}

// Behind a bridge, a controller is there only while the bridge is too.
void linkToBridge(QJsonObject &entity, const MqttConfig &config)
{
    // Without a bridge device, the entity keeps its single availability_topic.
    if (config.viaDevice.isEmpty())
        return;
    QJsonObject device = entity.value(QStringLiteral("device")).toObject();
    device.insert(QStringLiteral("via_device"), config.viaDevice);
    entity.insert(QStringLiteral("device"), device);
    // The entity's own availability topic is taken out and moved into the availability list. With
    // mode "all", the entity shows as available only while both the controller and the bridge
    // report online.
    const QString own = entity.take(QStringLiteral("availability_topic")).toString();
    entity.insert(QStringLiteral("availability"),
                  QJsonArray{QJsonObject{{QStringLiteral("topic"), own}},
                             QJsonObject{{QStringLiteral("topic"), config.bridgeAvailability}}});
    entity.insert(QStringLiteral("availability_mode"), QStringLiteral("all"));
}

} // namespace

// The LoadOff bit is published under "load", because its sense is inverted: the lamps payload says
// ON when the bit is clear.
QStringList MqttDiscovery::lampKeys()
{
    QStringList keys;
    for (const StatusBit &bit : StatusBits::table)
        keys.append(bit.mask == StatusBits::LoadOff ? QStringLiteral("load") : QLatin1String(bit.key));
    return keys;
}

// The order matters to callers: announcing and withdrawing walk this same list, so a config topic
// that is announced is also the one cleared.
QVector<MqttEntity> MqttDiscovery::controllerEntities(int kinds)
{
    QVector<MqttEntity> out;
    for (int i = 0; i < LiveValueCount; ++i) {
        const LiveField &f = liveFields[i];
        // Only the internal temperature among the live values is marked diagnostic.
        MqttEntity e = stateSensor(f.key, i == InternalTemperature);
        e.unit = f.unit;
        e.deviceClass = f.deviceClass;
        e.stateClass = f.stateClass;
        out.append(e);
    }
    out.append(stateSensor(chargeStageKey));
    out.append(stateSensor(pvStateKey));
    out.append(stateSensor(statusWordKey, true));

    // The lamps and the load, decoded from the status word as the window does.
    const QStringList keys = lampKeys();
    // Indexes lampKeys in step with the status-bit table, so key i belongs to bit i.
    for (int i = 0; i < StatusBits::Count; ++i) {
        const StatusBit &bit = StatusBits::table[i];
        MqttEntity e;
        e.component = "binary_sensor";
        e.key = e.valueKey = keys.at(i);
        e.name = QLatin1String(bit.name);
        e.leaf = "lamps";
        // The load sensor uses the "power" device class; every other lamp is a "problem" sensor.
        e.deviceClass = bit.mask == StatusBits::LoadOff ? "power" : "problem";
        e.payloadOn = "ON";
        e.payloadOff = "OFF";
        out.append(e);
    }

    // kinds is a bitmask. For example, EnergyToday|LoadSwitch (0x5) adds the four energy entities
    // and the switch, but not the link figures.
    if (kinds & EnergyToday) {
        // The daily counters' fall at midnight starts Home Assistant's new
        // meter cycle; the lifetime ones are what its Energy dashboard takes.
        for (MqttEntity e : {figure("today", generatedTodayKey, "Generated energy today", "kWh"),
                             figure("today", consumedTodayKey, "Consumed energy today", "kWh"),
                             figure("today", pvEnergyKey, "PV energy", "kWh"),
                             figure("today", loadEnergyKey, "Load energy", "kWh")}) {
            e.deviceClass = "energy";
            e.stateClass = "total_increasing";
            e.displayPrecision = EnergyDecimals;
            out.append(e);
        }
    }
    if (kinds & Link) {
        for (MqttEntity e : {figure("link", answerRateKey, "Answer rate", "%"),
                             figure("link", timeoutsKey, "Timeouts per minute", "1/min")}) {
            e.stateClass = "measurement";
            e.diagnostic = true;
            out.append(e);
        }
    }
    // The switch reads its state from the "load" key of the lamps leaf, so it follows the
    // controller's status word.
    if (kinds & LoadSwitch) {
        // The switch shows the load as the lamps report it, not as last commanded.
        MqttEntity e;
        e.component = "switch";
        e.key = QStringLiteral("loadSwitch");
        e.name = QStringLiteral("Load switch");
        e.leaf = "lamps";
        e.valueKey = QStringLiteral("load");
        e.deviceClass = "switch";
        e.payloadOn = "ON";
        e.payloadOff = "OFF";
        e.commandLeaf = "load/set";
        out.append(e);
    }
    return out;
}

// For example, discovery prefix "homeassistant", component "sensor", name "1234" and key
// "pvVoltage" give "homeassistant/sensor/1234/pvVoltage/config".
QByteArray MqttDiscovery::topic(const MqttConfig &config, const char *component, const QString &name,
                                const QString &key)
{
    return (config.discoveryPrefix + QLatin1Char('/') + QLatin1String(component) + QLatin1Char('/') + name
            + QLatin1Char('/') + key + QStringLiteral("/config"))
        .toUtf8();
}

// For a subject named "AB-12" and the key "pvVoltage", the slug is "solar_ab_12",
// default_entity_id is "sensor.solar_ab_12_pvvoltage" and unique_id is "solar_AB-12_pvVoltage".
QJsonObject MqttDiscovery::config(const MqttConfig &config, const MqttSubject &s, const MqttEntity &e)
{
    // Entity ids are lower case; the unique id keeps the device's own spelling.
    const QString slug = QStringLiteral("solar_%1").arg(s.name).toLower().replace(QLatin1Char('-'), QLatin1Char('_'));
    QJsonObject o{
        {QStringLiteral("name"), e.name},
        {QStringLiteral("unique_id"), QStringLiteral("solar_%1_%2").arg(s.name, e.key)},
        {QStringLiteral("default_entity_id"),
         QStringLiteral("%1.%2_%3").arg(QLatin1String(e.component), slug, e.key.toLower())},
        {QStringLiteral("state_topic"), QString::fromUtf8(MqttTopics::of(config.topicPrefix, s.name, e.leaf))},
        {QStringLiteral("device"), s.device},
        {QStringLiteral("origin"), originBlock()},
    };
    // Null fields are left out of the JSON entirely, so an entity without a unit or device class
    // sends no such key.
    auto add = [&o](const char *key, const char *value) {
        if (value)
            o.insert(QLatin1String(key), QString::fromUtf8(value));
    };
    if (!s.availability.isEmpty())
        o.insert(QStringLiteral("availability_topic"), QString::fromUtf8(s.availability));
    // An empty valueKey gives no template, so the whole payload is the state.
    if (!e.valueKey.isEmpty())
        o.insert(QStringLiteral("value_template"), QStringLiteral("{{ value_json.%1 }}").arg(e.valueKey));
    // expire_after is sent only once a positive expiry is known.
    if (s.expireAfterSeconds > 0)
        o.insert(QStringLiteral("expire_after"), s.expireAfterSeconds);
    add("unit_of_measurement", e.unit);
    add("device_class", e.deviceClass);
    add("state_class", e.stateClass);
    if (e.displayPrecision >= 0)
        o.insert(QStringLiteral("suggested_display_precision"), e.displayPrecision);
    if (e.diagnostic)
        o.insert(QStringLiteral("entity_category"), QStringLiteral("diagnostic"));
    add("payload_on", e.payloadOn);
    add("payload_off", e.payloadOff);
    // Only the switch has a command leaf. Its state_on and state_off equal the payload words, so
    // it reads "ON"/"OFF" from the lamps JSON.
    if (e.commandLeaf) {
        o.insert(QStringLiteral("command_topic"),
                 QString::fromUtf8(MqttTopics::of(config.topicPrefix, s.name, e.commandLeaf)));
        add("state_on", e.payloadOn);
        add("state_off", e.payloadOff);
    }
    // This must come after availability_topic is set, because linkToBridge moves that field into
    // the availability list.
    linkToBridge(o, config);
    return o;
}
