#include "sim_process.h"

#include <QRegularExpression>
#include <QTest>

bool SimProcess::start(const QStringList &more)
{
    process.start(QString::fromLocal8Bit(qgetenv("SOLAR_SIM_EXE")),
                  QStringList{"--protocol", "tcp", "--tcp-port", "0", "--tick-ms", "200"} + more);
    QByteArray said;
    if (!QTest::qWaitFor([&] {
            said += process.readAllStandardOutput() + process.readAllStandardError();
            return said.contains('\n');
        }, 5000))
        return false;
    const auto m = QRegularExpression(QStringLiteral("127\\.0\\.0\\.1:(\\d+)")).match(QString::fromLatin1(said));
    port = m.hasMatch() ? quint16(m.captured(1).toUInt()) : 0;
    return port != 0;
}

SimProcess::~SimProcess()
{
    process.kill();
    process.waitForFinished(2000);
}
