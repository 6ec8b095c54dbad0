#ifndef SIM_PROCESS_H
#define SIM_PROCESS_H

#include <QProcess>
#include <QStringList>

// The simulator (SOLAR_SIM_EXE) as a process of its own over TCP, so that a
// test may block on HTTP calls while it answers; killed with the test.
struct SimProcess
{
    QProcess process;
    quint16 port = 0;

    // Started with more options; true once it names its port.
    bool start(const QStringList &more = QStringList());
    ~SimProcess();
};

#endif
