#include "sample_sink.h"

#include <QDateTime>

#include "live_sample_builder.h"
#include "site.h"

// Connects a sink to a site's sample and identity signals directly, so each call runs inside the
// emit; an identity is stamped with the time it arrives and the UTC offset at that moment.
void feedSink(Site &site, SampleSink &sink)
{
    QObject::connect(&site, &Site::sampleTaken, &site, [&sink](const LiveSample &sample) { sink.writeSample(sample); },
                     Qt::DirectConnection);
    QObject::connect(&site, &Site::identityTaken, &site, [&sink](const DeviceIdentity &identity) {
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        sink.writeIdentity(identity, now, utcOffsetNow(now));
    }, Qt::DirectConnection);
}
