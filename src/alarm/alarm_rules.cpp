/*
 * Turns a parsed configuration into alarm rules and notify settings, reporting only the first
 * problem found, as text naming the section and key. readAlarmConfig checks [notify] first, then
 * the [alarms] switches, then starts from the built-in rules unless defaults=false, and reads
 * every "alarm."-prefixed section through readRule; a section with an existing rule's name
 * replaces that rule in place. If any step fails, the returned config carries the fault and no
 * rules. SectionReader wraps one section's lookups and message format, while the liveFields and
 * StatusBits tables supply the keys a rule may name.
 */
#include "alarm_rules.h"

#include <QProcess>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cmath>

#include "code_tables.h"
#include "config_file.h"

namespace {

// Only sections starting with this are rules, and its length is cut off to get the rule's name,
// e.g. "alarm.battery_low" gives "battery_low".
const QString SectionPrefix = QStringLiteral("alarm.");

// ORs the mask of every status bit in the table except LoadOff, so lamp=any and the built-in fault
// rule never watch that bit.
quint32 faultMask()
{
    quint32 mask = 0;
    for (const StatusBit &bit : StatusBits::table)
        if (bit.mask != StatusBits::LoadOff)
            mask |= bit.mask;
    return mask;
}

// Exact, case-sensitive match against liveFields; the index found is used directly as the
// LiveValue, and -1 means no such key.
int liveValueOf(const QString &key)
{
    for (int v = 0; v < LiveValueCount; ++v)
        if (key == QLatin1String(liveFields[v].key))
            return v;
    return -1;
}

// The valid value keys, comma-separated, for the "unknown key" message.
QString liveKeys()
{
    QStringList keys;
    for (const LiveField &f : liveFields)
        keys.append(QLatin1String(f.key));
    return keys.join(QStringLiteral(", "));
}

// "any" followed by every lamp key, for the "unknown lamp" message.
QString lampKeys()
{
    QStringList keys{QStringLiteral("any")};
    for (const StatusBit &bit : StatusBits::table)
        keys.append(QLatin1String(bit.key));
    return keys.join(QStringLiteral(", "));
}

// Reads one [alarm.NAME] section; what is wrong names the section and key.
class SectionReader
{
public:
    SectionReader(const ConfigFile &config, const QString &section) : config_(config), section_(section) {}

    QString value(const char *key) const { return config_.value(section_ + QLatin1Char('/') + QLatin1String(key)); }
    // True only for a non-empty value, so a key written with nothing after "=" reads as not given.
    bool has(const char *key) const { return !value(key).isEmpty(); }
    QString fault(const char *key, const QString &why) const
    {
        return QStringLiteral("[%1] %2: %3").arg(section_, QLatin1String(key), why);
    }
    // Rejects text that is not a number and also infinities and NaN; why is written only on
    // failure.
    bool number(const char *key, double *out, QString *why) const
    {
        bool ok = false;
        *out = value(key).toDouble(&ok);
        if (!ok || !std::isfinite(*out))
            *why = fault(key, QStringLiteral("\"%1\" is not a number").arg(value(key)));
        return ok && std::isfinite(*out);
    }
    // Whole seconds, 0 (when zeroAllowed) up to a day.
    bool seconds(const char *key, int *out, bool zeroAllowed, QString *why) const
    {
        bool ok = false;
        const int s = value(key).toInt(&ok);
        if (!ok || s < (zeroAllowed ? 0 : 1) || s > 86400) {
            *why = fault(key, QStringLiteral("\"%1\" is not a number of seconds (%2 to 86400)")
                                  .arg(value(key))
                                  .arg(zeroAllowed ? 0 : 1));
            return false;
        }
        *out = s;
        return true;
    }

private:
    const ConfigFile &config_;
    QString section_;
};

// Splits on commas and accepts single addresses or "a-b" ranges within 1 to 247, skipping
// addresses already listed, so "1,3-5,4" gives 1, 3, 4, 5. An empty part, as in a trailing comma,
// fails the pattern, and the first bad part ends the read.
QString readDevices(const SectionReader &r, QList<int> *out)
{
    for (const QString &raw : r.value("devices").split(QLatin1Char(','))) {
        const QString part = raw.trimmed();
        static const QRegularExpression range(QStringLiteral("^(\\d+)(?:-(\\d+))?$"));
        const auto m = range.match(part);
        if (!m.hasMatch())
            return r.fault("devices", QStringLiteral("\"%1\" is not an address or a range").arg(part));
        const int first = m.captured(1).toInt();
        const int last = m.captured(2).isEmpty() ? first : m.captured(2).toInt();
        // Rejects 0, anything over 247 and a reversed range such as "5-3".
        if (first < 1 || last > 247 || last < first)
            return r.fault("devices", QStringLiteral("%1 is not a range of addresses 1 to 247").arg(part));
        for (int a = first; a <= last; ++a)
            if (!out->contains(a))
                out->append(a);
    }
    return QString();
}

// Checks run in a fixed order and the first failure is returned; an empty string means the rule
// was filled in.
QString readRule(const ConfigFile &config, const QString &section, AlarmRule *rule)
{
    static const QSet<QString> known{
        QStringLiteral("value"), QStringLiteral("below"),  QStringLiteral("above"),
        QStringLiteral("clear"), QStringLiteral("for"),    QStringLiteral("lamp"),
        QStringLiteral("offline"), QStringLiteral("devices"), QStringLiteral("repeat"),
    };
    const SectionReader r(config, section);
    // Unknown keys are rejected before anything else is looked at.
    for (const QString &key : config.keys(section))
        if (!known.contains(key))
            return QStringLiteral("[%1] %2: unknown key").arg(section, key);

    rule->name = section.mid(SectionPrefix.size());
    // The character class allows only lowercase ASCII letters, digits, '_' and '-', so "Battery"
    // is refused.
    if (rule->name.isEmpty() || rule->name.contains(QRegularExpression(QStringLiteral("[^a-z0-9_-]"))))
        return QStringLiteral("[%1]: a rule's name is made of letters, digits, '_' and '-'").arg(section);

    // Exactly one kind key must be given; with none the fault is reported under "value", with two
    // or three under "lamp".
    const int kinds = int(r.has("value")) + int(r.has("lamp")) + int(r.has("offline"));
    if (kinds != 1)
        return QStringLiteral("[%1] %2: a rule watches one of value=, lamp= or offline=")
            .arg(section, kinds == 0 ? QStringLiteral("value") : QStringLiteral("lamp"));

    QString why;
    if (r.has("value")) {
        rule->kind = AlarmRule::Value;
        const int v = liveValueOf(r.value("value"));
        if (v < 0)
            return r.fault("value", QStringLiteral("unknown key \"%1\" (one of %2)").arg(r.value("value"), liveKeys()));
        rule->value = LiveValue(v);
        // Exactly one side is allowed: both given is reported against "above", neither against
        // "below".
        if (r.has("below") == r.has("above"))
            return r.fault(r.has("below") ? "above" : "below",
                           r.has("below") ? QStringLiteral("a rule has one side, below= or above=")
                                          : QStringLiteral("missing; a value rule needs below= or above="));
        rule->below = r.has("below");
        const char *side = rule->below ? "below" : "above";
        if (!r.number(side, &rule->threshold, &why))
            return why;
        // With no clear= the rule clears at the threshold itself, so there is no hysteresis.
        rule->clear = rule->threshold;
        if (r.has("clear")) {
            if (!r.number("clear", &rule->clear, &why))
                return why;
            // clear= must lie on the cleared side: for below=11.8, clear=12.2 passes and
            // clear=11.5 fails; for an above= rule clear must not exceed the threshold.
            if (rule->below ? rule->clear < rule->threshold : rule->clear > rule->threshold)
                return r.fault("clear", QStringLiteral("%1 is on the raised side of %2=%3")
                                            .arg(r.value("clear"), QLatin1String(side), r.value(side)));
        }
    } else {
        // Lamp and offline rules may not carry below=, above= or clear=.
        for (const char *key : {"below", "above", "clear"})
            if (r.has(key))
                return r.fault(key, QStringLiteral("only for a value= rule"));
    }
    if (r.has("lamp")) {
        rule->kind = AlarmRule::Lamp;
        rule->lampKey = r.value("lamp");
        // "any" matches in any case and is stored lowercase; other lamp keys must match exactly,
        // and lampMask staying 0 means no key matched.
        if (rule->lampKey.compare(QLatin1String("any"), Qt::CaseInsensitive) == 0) {
            rule->lampKey = QStringLiteral("any");
            rule->lampMask = faultMask();
        } else {
            for (const StatusBit &bit : StatusBits::table)
                if (rule->lampKey == QLatin1String(bit.key))
                    rule->lampMask = bit.mask;
            if (!rule->lampMask)
                return r.fault("lamp", QStringLiteral("unknown lamp \"%1\" (one of %2)").arg(rule->lampKey, lampKeys()));
        }
    }
    // offline= takes 1 to 86400 seconds; zero is refused.
    if (r.has("offline")) {
        rule->kind = AlarmRule::Offline;
        if (!r.seconds("offline", &rule->offlineSeconds, false, &why))
            return why;
    }
    if (r.has("for") && !r.seconds("for", &rule->forSeconds, true, &why))
        return why;
    if (r.has("repeat") && !r.seconds("repeat", &rule->repeatSeconds, false, &why))
        return why;
    // devices= is read last, and its result becomes the rule's result.
    if (r.has("devices"))
        return readDevices(r, &rule->devices);
    return QString();
}

} // namespace

// Offline rules fall through the switch to "silentSeconds".
QString AlarmRule::valueKey() const
{
    switch (kind) {
    case Value:
        return QLatin1String(liveFields[value].key);
    case Lamp:
        return lampKey;
    case Offline:
        break;
    }
    return QStringLiteral("silentSeconds");
}

// The battery rule's 11.5 and 12.2 are flagged perTwelveVolts, so they are given per 12 V of
// system voltage rather than as absolute volts.
QVector<AlarmRule> defaultAlarmRules()
{
    AlarmRule battery;
    battery.name = QStringLiteral("battery_low");
    battery.kind = AlarmRule::Value;
    battery.value = BatteryVoltage;
    battery.below = true;
    battery.threshold = 11.5;
    battery.clear = 12.2;
    battery.perTwelveVolts = true;
    battery.forSeconds = 60;   // a motor starting is not a flat battery

    AlarmRule fault;
    fault.name = QStringLiteral("fault");
    fault.kind = AlarmRule::Lamp;
    fault.lampKey = QStringLiteral("any");
    fault.lampMask = faultMask();

    AlarmRule silent;
    silent.name = QStringLiteral("silent");
    silent.kind = AlarmRule::Offline;
    silent.offlineSeconds = 300;
    return {battery, fault, silent};
}

// Only command, url and format are allowed; command and url are written only when given, while
// json is always set.
QString readNotifyConfig(const ConfigFile &config, NotifyConfig &notify)
{
    for (const QString &key : config.keys(QStringLiteral("notify")))
        if (key != QLatin1String("command") && key != QLatin1String("url") && key != QLatin1String("format"))
            return QStringLiteral("[notify] %1: unknown key").arg(key);
    const QString command = config.value(QStringLiteral("notify/command"));
    if (!command.isEmpty()) {
        // Split as a shell would split words and quotes, but run without one.
        notify.command = QProcess::splitCommand(command);
        // A command of only spaces, or only quotes, splits into no words and is refused.
        if (notify.command.isEmpty())
            return QStringLiteral("[notify] command: \"%1\" names no program").arg(command);
    }
    const QString url = config.value(QStringLiteral("notify/url"));
    if (!url.isEmpty()) {
        // The URL must parse strictly, name a host and use http or https, so "ntfy.sh/alerts"
        // without a scheme is refused.
        notify.url = QUrl(url, QUrl::StrictMode);
        const QString scheme = notify.url.scheme();
        if (!notify.url.isValid() || notify.url.host().isEmpty()
            || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
            return QStringLiteral("[notify] url: \"%1\" is not an http:// or https:// address").arg(url);
    }
    const QString format = config.value(QStringLiteral("notify/format"));
    if (!format.isEmpty() && format != QLatin1String("text") && format != QLatin1String("json"))
        return QStringLiteral("[notify] format: \"%1\" is neither text nor json").arg(format);
    // format= left out means a text body.
    notify.json = format == QLatin1String("json");
    return QString();
}

AlarmConfig readAlarmConfig(const ConfigFile &config)
{
    AlarmConfig out;
    out.fault = readNotifyConfig(config, out.notify);
    if (!out.fault.isEmpty())
        return out;
    for (const QString &key : config.keys(QStringLiteral("alarms"))) {
        if (key != QLatin1String("defaults") && key != QLatin1String("window")) {
            out.fault = QStringLiteral("[alarms] %1: unknown key").arg(key);
            return out;
        }
        // boolValue() gives its fallback back only for a word it does not know.
        const QString full = QStringLiteral("alarms/") + key;
        // Example: window=maybe returns true with one fallback and false with the other, so it is
        // reported; a recognised word returns the same value both times.
        if (config.boolValue(full, true) != config.boolValue(full, false)) {
            out.fault = QStringLiteral("[alarms] %1: \"%2\" is neither true nor false").arg(key, config.value(full));
            return out;
        }
    }
    out.window = config.boolValue(QStringLiteral("alarms/window"), false);
    // defaults= left out keeps the built-in rules.
    if (config.boolValue(QStringLiteral("alarms/defaults"), true))
        out.rules = defaultAlarmRules();
    for (const QString &section : config.sections()) {
        if (!section.startsWith(SectionPrefix))
            continue;
        AlarmRule rule;
        out.fault = readRule(config, section, &rule);
        if (!out.fault.isEmpty()) {
            out.rules.clear();
            return out;
        }
        // A later section with the same name, built-in or not, takes over that rule's slot and
        // keeps its position in the list.
        auto same = std::find_if(out.rules.begin(), out.rules.end(),
                                 [&](const AlarmRule &r) { return r.name == rule.name; });
        if (same != out.rules.end())
            *same = rule;
        else
            out.rules.append(rule);
    }
    return out;
}

// Examples: 13.2 V gives 12, 18 V gives 24, 27 V gives 24, 38 V gives 36 and 52 V gives 48.
int systemVoltageOf(double batteryVolts)
{
    if (batteryVolts < 18)
        return 12;
    if (batteryVolts < 32)
        return 24;
    if (batteryVolts < 40)
        return 36;
    return 48;
}
