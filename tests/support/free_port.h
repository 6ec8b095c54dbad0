#ifndef FREE_PORT_H
#define FREE_PORT_H

#include <QTcpServer>

// A TCP port on 127.0.0.1 that nobody listened on a moment ago.
inline quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

#endif
