/*
 * Reads the link keys of config.ini into LinkConfig and tells whether a poller running without a
 * window can use them. readLinkConfig reads each key once and keeps the two number keys as text as
 * well, so a fault can quote what was written. wrappedLinkNumber checks the one number that
 * matters for the mode against its range. unpollableLinkReason runs its checks in a fixed order
 * and returns a message for the first one that fails.
 */
#include "link_config.h"

#include "config_file.h"

LinkConfig readLinkConfig(const ConfigFile &config)
{
    LinkConfig link;
    link.mode = config.value(QStringLiteral("common/communication_mode"));
    link.protocol = config.value(QStringLiteral("common/communication_protocol"));
    link.controller = config.value(QStringLiteral("type/controller_type"));
    link.serialPort = config.value(QStringLiteral("Serial/serial_port"));
    // intValue gives 0 both for a missing key and for one that is not a number.
    link.baud = config.intValue(QStringLiteral("Serial/serial_baud"));
    link.addressSetting = config.intValue(QStringLiteral("Serial/serial_address"));
    link.host = config.value(QStringLiteral("Wifi/ip_address"));
    link.port = config.intValue(QStringLiteral("Wifi/ip_port"));
    // The texts tell a missing key apart from a written "0" or "abc", which the ints cannot.
    link.addressText = config.value(QStringLiteral("Serial/serial_address"));
    link.portText = config.value(QStringLiteral("Wifi/ip_port"));
    return link;
}

namespace {

constexpr int FirstPort = 1;
constexpr int LastPort = 65535;

LinkNumberFault numberFault(const char *key, const QString &text, int low, int high)
{
    // An empty text, meaning the key is missing or blank, is not a fault here.
    if (text.isEmpty())
        return LinkNumberFault();
    bool ok = false;
    // toLongLong compares "81536" as written instead of overflowing an int; "abc" leaves ok false.
    const qlonglong number = text.toLongLong(&ok, 10);
    if (ok && number >= low && number <= high)
        return LinkNumberFault();
    return LinkNumberFault{QLatin1String(key), text, low, high};
}

}   // namespace

LinkNumberFault wrappedLinkNumber(const LinkConfig &link)
{
    if (link.serial())
        return numberFault("[Serial] serial_address", link.addressText, FirstBusAddress, LastBusAddress);
    if (link.tcp())
        return numberFault("[Wifi] ip_port", link.portText, FirstPort, LastPort);
    // Modes other than Serial and Wifi have no number to check.
    return LinkNumberFault();
}

QString unpollableLinkReason(const LinkConfig &link)
{
    if (!link.serial() && !link.tcp())
        return QStringLiteral("[common] communication_mode is \"%1\"; the logger needs Serial or Wifi")
            .arg(link.mode);
    // The protocol is checked first, since controller_type matters only for Define.
    if (link.protocol != QLatin1String("Define") && link.protocol != QLatin1String("Modbus")
        && link.protocol != QLatin1String("TCP Modbus"))
        return QStringLiteral("[common] communication_protocol is \"%1\"; expected Define, Modbus or TCP Modbus")
            .arg(link.protocol);
    if (link.protocol == QLatin1String("Define") && link.controller != QLatin1String("PWM")
        && link.controller != QLatin1String("MPPT"))
        return QStringLiteral("[type] controller_type is \"%1\"; expected PWM or MPPT").arg(link.controller);
    if (link.serial()) {
        if (link.serialPort.isEmpty())
            return QStringLiteral("[Serial] serial_port is empty");
        // A missing baud or one that is not a number reads as 0 and fails here.
        if (link.baud <= 0)
            return QStringLiteral("[Serial] serial_baud is not a speed");
    } else if (link.host.isEmpty()) {
        return QStringLiteral("[Wifi] ip_address is empty");
    }
    // Cut to a byte, 256 would poll address 0, which no device answers; a
    // logger also needs the key written.
    LinkNumberFault fault = wrappedLinkNumber(link);
    // A missing address reads as 0 but is no fault in wrappedLinkNumber, so it is reported here
    // quoting "0".
    if (!fault.isFault() && link.serial() && link.addressSetting == 0)
        fault = LinkNumberFault{QStringLiteral("[Serial] serial_address"), QStringLiteral("0"),
                                FirstBusAddress, LastBusAddress};
    if (!fault.isFault() && link.tcp() && link.port == 0)
        fault = LinkNumberFault{QStringLiteral("[Wifi] ip_port"), QStringLiteral("0"), FirstPort, LastPort};
    // For example: "[Serial] serial_address is 300; a device answers at 1 to 247".
    if (link.serial() && fault.isFault())
        return QStringLiteral("%1 is %2; a device answers at %3 to %4")
            .arg(fault.key, fault.text).arg(fault.low).arg(fault.high);
    // For example: "[Wifi] ip_port is not a port number (1 to 65535): "81536"".
    if (fault.isFault())
        return QStringLiteral("%1 is not a port number (%2 to %3): \"%4\"")
            .arg(fault.key).arg(fault.low).arg(fault.high).arg(fault.text);
    return QString();
}
