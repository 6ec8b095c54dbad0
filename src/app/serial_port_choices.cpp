/*
 * Lists serial ports for a chooser in two groups. First come the entries of the by-id directory
 * whose link still resolves to a device, in name order, each filled with the description and
 * serial number of the system port that resolves to the same device. Then come the system ports
 * that no link reached, under their port name. Devices are compared by canonical path, so a link
 * and its ttyUSB node count as one.
 */
#include "serial_port_choices.h"

#include <QDir>
#include <QFileInfo>
#include <QSerialPortInfo>

const char StableSerialDirectory[] = "/dev/serial/by-id";

QVector<SerialPortChoice> serialPortChoices(const QString &byIdDirectory)
{
    const QList<QSerialPortInfo> ports = QSerialPortInfo::availablePorts();
    QVector<SerialPortChoice> choices;
    QStringList named;   // devices that have a stable name

    const QDir dir(byIdDirectory);
    const QStringList links = dir.entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &link : links) {
        SerialPortChoice choice;
        choice.path = dir.absoluteFilePath(link);
        choice.device = QFileInfo(choice.path).canonicalFilePath();
        if (choice.device.isEmpty())
            continue;   // a name left behind by an adapter that is gone
        for (const QSerialPortInfo &port : ports) {
            // Both sides go through canonicalFilePath, so a port's /dev path matches the resolved
            // target of a link.
            if (QFileInfo(port.systemLocation()).canonicalFilePath() != choice.device)
                continue;
            choice.description = port.description();
            choice.serialNumber = port.serialNumber();
        }
        named.append(choice.device);
        choices.append(choice);
    }
    for (const QSerialPortInfo &port : ports) {
        const QString device = QFileInfo(port.systemLocation()).canonicalFilePath();
        // A port already listed under a stable name is not offered a second time by its device
        // name.
        if (port.portName().isEmpty() || named.contains(device))
            continue;
        choices.append({port.portName(), port.systemLocation(), port.description(), port.serialNumber()});
    }
    return choices;
}
