/*
 * SimulatedController keeps a bus of simulated devices keyed by address, the bus-wide faults,
 * per-address device faults, line timing and a log of every request, all guarded by mutex_. Each
 * transport link hands a complete request frame to answer(), which gets the addressed device's
 * reply through deviceReply() and replyOf() from the protocol responders, spoils it as the bus
 * faults ask, may add a delayed twin reply, logs the pair and emits requestReceived and replySent.
 * Two timers run beside this: the motion timer advances every device's live values, and the noise
 * timer writes random bytes onto every open link.
 */
#include "simulated_controller.h"

#include <QMutexLocker>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>

#include "checksums.h"
#include "define_responder.h"
#include "modbus_responder.h"
#include "sim_links.h"

namespace {

// XOR with this mask changes the bytes of a garbage reply but keeps its length, so a reader still
// sees a frame of the expected size.
constexpr quint8 GarbageMask = 0x5A;

// Reads a byte as unsigned, so shifting and comparing it never sign-extends: a byte 0xFF gives
// 255, not -1.
quint8 byteAt(const QByteArray &b, int i)
{
    return quint8(b[i]);
}

// Re-computes the checksum of a reply after a fault changed its bytes.
void resealRtu(QByteArray &reply)
{
    // Drops the two old checksum bytes, computes modbusCrc16 over what is left and appends the
    // high byte of that value, then the low one.
    reply.chop(2);
    const quint16 crc = modbusCrc16(reinterpret_cast<const quint8 *>(reply.constData()),
                                    unsigned(reply.size()));
    reply.append(char(crc >> 8));
    reply.append(char(crc));
}

// Where a frame of the protocol carries its address.
int addressOffset(ProtocolKind protocol)
{
    // Define frames carry the address in byte 1 and RTU frames in byte 0. Modbus TCP keeps it in
    // byte 6, the unit id that follows the six bytes of transaction id, protocol id and length.
    return protocol == ProtocolDefine ? 1 : protocol == ProtocolModbusRtu ? 0 : 6;
}

// The frame with another address, its checksum made good again.
QByteArray readdressed(ProtocolKind protocol, QByteArray frame, quint8 address)
{
    const int at = addressOffset(protocol);
    // A frame too short to hold an address comes back unchanged.
    if (frame.size() <= at)
        return frame;
    frame[at] = char(address);
    if (protocol == ProtocolDefine)
        DefineResponder::seal(frame);
    else if (protocol == ProtocolModbusRtu && frame.size() >= 4)
        resealRtu(frame);
    return frame;
}

// Two drivers on one differential pair at once: a bit reads as 0 wherever
// either sends a 0, and the longer answer runs on alone.
QByteArray collide(const QByteArray &a, const QByteArray &b)
{
    // Example: a = F0 0F and b = 3C give F0 AND 3C = 30 for the first byte, and 0F stays as the
    // second byte, which only a sent.
    QByteArray out = a.size() >= b.size() ? a : b;
    const QByteArray &shorter = a.size() >= b.size() ? b : a;
    for (int i = 0; i < shorter.size(); ++i)
        out[i] = char(quint8(out[i]) & quint8(shorter[i]));
    return out;
}

} // namespace

// answer() uses this to decide whether a request counts against faults_.limit; limit and
// closeAfter are left out, so setting only those counts nothing.
bool SimFaults::any() const
{
    return silence || garbage || badCrc || wrongAddress || wrongTransactionId || exceptionCode
           || splitDelayMs > 0 || staleBytes > 0 || byteGapMs > 0 || closeMidReply || noiseBytesPerSecond > 0
           || rewrite;
}

// The constructor adds device 1 of the given type, so a fresh controller answers at address 1. The
// noise timer's 10 ms interval sets the slice size that writeNoise() computes.
SimulatedController::SimulatedController(ProtocolKind protocol, ControllerType type, QObject *parent)
    : QObject(parent), protocol_(protocol), defaultType_(type)
{
    motionTimer_.setParent(this);   // moves along with a moveToThread()
    connect(&motionTimer_, &QTimer::timeout, this, [this] { advance(secondsPerTick_); });
    noiseTimer_.setParent(this);
    noiseTimer_.setInterval(10);
    connect(&noiseTimer_, &QTimer::timeout, this, &SimulatedController::writeNoise);
    addDevice(1, type);
}

SimulatedController::~SimulatedController()
{
    // Closes the TCP server and every link before the members they use go away.
    closeTransports();
}

ProtocolKind SimulatedController::protocol() const
{
    QMutexLocker lock(&mutex_);
    return protocol_;
}

void SimulatedController::setProtocol(ProtocolKind protocol)
{
    QMutexLocker lock(&mutex_);
    protocol_ = protocol;
    // Links already deleted show up here as null QPointers and are skipped; each live link is
    // switched to the new protocol too.
    for (SimLink *link : qAsConst(links_))
        if (link)
            link->setProtocol(protocol);
}

// --- devices ---------------------------------------------------------------------

SimulatedDevice *SimulatedController::addDevice(quint8 address, ControllerType type)
{
    // insert() replaces any device already at the address, so adding an address twice leaves only
    // the newer device. The returned pointer belongs to devices_.
    QMutexLocker lock(&mutex_);
    auto device = QSharedPointer<SimulatedDevice>::create(type, address);
    devices_.insert(address, device);
    return device.data();
}

// twins_ holds at most one twin per address, made on first use and reused after. It takes the type
// of the device at that address (or the default type when there is none) and a BatteryVoltage 500
// above that device's, plus its own model and serial texts, so its answers differ from the first
// device's.
SimulatedDevice *SimulatedController::twin(quint8 address)
{
    QMutexLocker lock(&mutex_);
    auto &twin = twins_[address];
    if (!twin) {
        const auto own = devices_.value(address);
        twin = QSharedPointer<SimulatedDevice>::create(own ? own->controllerType() : defaultType_, address);
        if (own)
            twin->setReg(SimReg::BatteryVoltage, quint16(own->reg(SimReg::BatteryVoltage) + 500));
        twin->setDeviceModel(QStringLiteral("TWIN"));
        twin->setSerialNumber(QStringLiteral("TWIN%1").arg(address));
    }
    return twin.data();
}

SimulatedDevice *SimulatedController::addDevice(quint8 address)
{
    return addDevice(address, defaultType_);
}

void SimulatedController::removeDevice(quint8 address)
{
    QMutexLocker lock(&mutex_);
    // Only the device goes; its entries in deviceFaults_ and twins_ stay.
    devices_.remove(address);
}

SimulatedDevice *SimulatedController::device(quint8 address) const
{
    QMutexLocker lock(&mutex_);
    return devices_.value(address).data();
}

QList<quint8> SimulatedController::addresses() const
{
    QMutexLocker lock(&mutex_);
    return devices_.keys();
}

void SimulatedController::setControllerType(ControllerType type)
{
    QMutexLocker lock(&mutex_);
    // The new type becomes the default for later devices and is also set on each existing device.
    defaultType_ = type;
    for (const auto &d : qAsConst(devices_))
        d->setControllerType(type);
}

// --- requests ----------------------------------------------------------------------

QByteArray SimulatedController::handleRequest(const QByteArray &frame)
{
    // Keeps only the reply bytes; the request is still logged and the signals still fire.
    return answer(frame).bytes;
}

// Takes the faults as one snapshot under the lock, so a single request never sees half of a change
// made through setFaults().
SimulatedController::Reply SimulatedController::answer(const QByteArray &frame)
{
    Reply reply;
    SimFaults used;
    {
        QMutexLocker lock(&mutex_);
        used = faults_;
        const bool faulty = used.any();
        reply.closeAfter = faults_.closeAfter;
        // Under silence no device is asked at all; otherwise the bus faults are applied to the
        // reply, and after them the rewrite hook sees the request and the already spoiled reply.
        reply.bytes = used.silence ? QByteArray() : deviceReply(frame, used.exceptionCode);
        reply.bytes = applyReplyFaults(reply.bytes, used);
        if (used.rewrite)
            reply.bytes = used.rewrite(frame, reply.bytes);
        // Stale bytes go only before a real reply, so a silent request puts nothing on the line.
        reply.staleBytes = reply.bytes.isEmpty() ? 0 : used.staleBytes;
        reply.splitDelayMs = used.splitDelayMs;
        reply.byteGapMs = used.byteGapMs;
        reply.closeMidReply = used.closeMidReply;
        const int at = addressOffset(protocol_);
        // A frame too short to hold an address gives address 0, and address 0 never gets a twin
        // reply.
        const quint8 address = frame.size() > at ? byteAt(frame, at) : 0;
        const int behindMs = address ? deviceFaults_.value(address).answersBehindMs : 0;
        // The twin answers only when the first device answered, and its reply skips the bus faults
        // applied above.
        if (behindMs > 0 && !reply.bytes.isEmpty()) {
            reply.behind = replyOf(address, frame, used.exceptionCode, twin(address));
            reply.behindMs = behindMs;
        }
        // limit counts faulty requests down. With limit 3, the third faulty request brings it to 0
        // and clears every fault except closeAfter, so later requests are answered cleanly on a
        // connection that still closes as set.
        if (faulty && faults_.limit > 0 && --faults_.limit == 0) {
            const int closeAfter = faults_.closeAfter;
            faults_ = SimFaults();
            faults_.closeAfter = closeAfter;
        }
        log_.append({frame, reply.bytes});
    }
    // The signals are emitted after the lock is released, so connected slots can call back into
    // the locked getters.
    emit requestReceived(frame);
    if (!reply.bytes.isEmpty())
        emit replySent(reply.bytes);
    return reply;
}

// The addressed device's answer with its own faults, together with every
// device that answers for it as well; empty when none answers.
QByteArray SimulatedController::deviceReply(const QByteArray &frame, int exceptionCode)
{
    // An address of 0 is returned as soon as its own reply is made; for any other address, each
    // device whose alsoAnswers names it answers too.
    const int at = addressOffset(protocol_);
    if (frame.size() <= at)
        return {};
    const quint8 address = byteAt(frame, at);
    QByteArray reply = replyOf(address, frame, exceptionCode);
    if (address == 0)
        return reply;
    for (auto it = deviceFaults_.constBegin(); it != deviceFaults_.constEnd(); ++it) {
        if (it.value().alsoAnswers != address || it.key() == address)
            continue;
        // The request is re-addressed to the other device before it is asked, so the responder
        // accepts it and its checksum holds; the replies are then merged with collide().
        const QByteArray other = replyOf(it.key(), readdressed(protocol_, frame, it.key()), exceptionCode);
        // An empty reply takes no part in a collision: the other one goes out unchanged.
        reply = reply.isEmpty() ? other : other.isEmpty() ? reply : collide(reply, other);
    }
    return reply;
}

// The clean answer of the device at address, after its own faults.
QByteArray SimulatedController::replyOf(quint8 address, const QByteArray &frame, int exceptionCode,
                                        SimulatedDevice *as)
{
    // as, when given, answers in place of the device at the address; answersBehind uses it for the
    // twin. A silent device gives nothing whatever the protocol.
    const SimDeviceFaults own = deviceFaults_.value(address);
    if (own.silent)
        return {};
    QByteArray reply;
    switch (protocol_) {
    case ProtocolDefine: {
        if (!DefineResponder::isValidFrame(frame))
            return {};
        SimulatedDevice *dev = as ? as : devices_.value(address).data();
        reply = dev ? DefineResponder::reply(*dev, frame) : QByteArray();
        break;
    }
    case ProtocolModbusRtu: {
        if (!ModbusResponder::isValidRtuFrame(frame))
            return {};
        // The PDU is the frame without its address byte and its two checksum bytes: an 8-byte
        // request gives bytes 1 to 5, a function code and four data bytes.
        const QByteArray pdu = frame.mid(1, frame.size() - 3);
        // Broadcast requests still change each device, such as writes, but get no answer.
        if (address == 0) {   // broadcast: every device obeys, none answers
            for (const auto &d : qAsConst(devices_))
                ModbusResponder::respond(*d, pdu);
            return {};
        }
        SimulatedDevice *dev = as ? as : devices_.value(address).data();
        if (!dev)
            return {};
        // With an exception fault set, the reply carries that exception code for the request's
        // function code in place of the device's real answer.
        reply = ModbusResponder::rtuFrame(address, exceptionCode
            ? ModbusResponder::exceptionPdu(byteAt(pdu, 0), quint8(exceptionCode))
            : ModbusResponder::respond(*dev, pdu));
        break;
    }
    case ProtocolModbusTcp: {
        // Modbus TCP needs the MBAP header plus a function code; the transaction id from the first
        // two bytes is echoed in the reply.
        if (frame.size() < ModbusResponder::MbapLength + 1)
            return {};
        const quint16 transaction = quint16(byteAt(frame, 0) << 8 | byteAt(frame, 1));
        SimulatedDevice *dev = as ? as : devices_.value(address).data();
        if (!dev)
            return {};
        const QByteArray pdu = frame.mid(ModbusResponder::MbapLength);
        reply = ModbusResponder::tcpFrame(transaction, address, exceptionCode
            ? ModbusResponder::exceptionPdu(byteAt(pdu, 0), quint8(exceptionCode))
            : ModbusResponder::respond(*dev, pdu));
        break;
    }
    }
    // answerAs re-addresses the finished reply, with its checksum redone, so the device answers
    // under another address.
    if (own.answerAs > 0 && !reply.isEmpty())
        reply = readdressed(protocol_, reply, quint8(own.answerAs));
    return reply;
}

QByteArray SimulatedController::applyReplyFaults(QByteArray reply, const SimFaults &faults) const
{
    // An empty reply stays empty: no fault can turn silence into bytes.
    if (reply.isEmpty())
        return reply;
    const bool define = protocol_ == ProtocolDefine, rtu = protocol_ == ProtocolModbusRtu;
    // The address goes up by one, 5 becoming 6, and the checksum is redone so only the address is
    // wrong.
    if (faults.wrongAddress) {
        const int at = define ? 1 : rtu ? 0 : 6;
        reply[at] = char(byteAt(reply, at) + 1);
        if (define)
            DefineResponder::seal(reply);
        else if (rtu)
            resealRtu(reply);
    }
    if (faults.wrongTransactionId && protocol_ == ProtocolModbusTcp) {
        // The transaction id goes up by one in 16 bits, so FFFF wraps to 0000.
        const quint16 t = quint16((byteAt(reply, 0) << 8 | byteAt(reply, 1)) + 1);
        reply[0] = char(t >> 8);
        reply[1] = char(t);
    }
    if (faults.badCrc && (define || rtu))   // Modbus TCP has no checksum to spoil
        reply[reply.size() - 1] = char(byteAt(reply, reply.size() - 1) ^ 0xFF);
    // garbage runs last and masks every byte, checksum included, so any earlier changes end up
    // masked as well.
    if (faults.garbage)
        for (char &c : reply)
            c = char(quint8(c) ^ GarbageMask);
    return reply;
}

void SimulatedController::setDeviceFaults(quint8 address, const SimDeviceFaults &faults)
{
    QMutexLocker lock(&mutex_);
    // The whole per-address fault set is replaced, not merged.
    deviceFaults_.insert(address, faults);
}

SimDeviceFaults SimulatedController::deviceFaults(quint8 address) const
{
    QMutexLocker lock(&mutex_);
    return deviceFaults_.value(address);
}

void SimulatedController::setLineTiming(const SimLineTiming &timing)
{
    QMutexLocker lock(&mutex_);
    lineTiming_ = timing;
}

SimLineTiming SimulatedController::lineTiming() const
{
    QMutexLocker lock(&mutex_);
    return lineTiming_;
}

// --- request log -----------------------------------------------------------------------

int SimulatedController::requestCount() const
{
    QMutexLocker lock(&mutex_);
    return log_.size();
}

QList<SimRequest> SimulatedController::requests() const
{
    QMutexLocker lock(&mutex_);
    return log_;
}

QByteArray SimulatedController::lastRequest() const
{
    QMutexLocker lock(&mutex_);
    return log_.isEmpty() ? QByteArray() : log_.last().frame;
}

QByteArray SimulatedController::lastReply() const
{
    QMutexLocker lock(&mutex_);
    return log_.isEmpty() ? QByteArray() : log_.last().reply;
}

void SimulatedController::clearRequests()
{
    QMutexLocker lock(&mutex_);
    log_.clear();
}

// --- faults ---------------------------------------------------------------------------------

SimFaults SimulatedController::faults() const
{
    QMutexLocker lock(&mutex_);
    return faults_;
}

void SimulatedController::setFaults(const SimFaults &faults)
{
    QMutexLocker lock(&mutex_);
    // The timer is started or stopped through the event loop, so the call also works from a thread
    // other than the timer's; the start() overload without arguments keeps the 10 ms interval.
    faults_ = faults;
    if (faults.noiseBytesPerSecond > 0)
        QMetaObject::invokeMethod(&noiseTimer_, qOverload<>(&QTimer::start));
    else
        QMetaObject::invokeMethod(&noiseTimer_, &QTimer::stop);
}

// One slice of the noise flood on every link.
void SimulatedController::writeNoise()
{
    int bytes;
    {
        QMutexLocker lock(&mutex_);
        // Bytes per slice are the rate scaled to one interval: 500 bytes a second with 10 ms gives
        // 5. Rates under 100 give 0, which stops the timer.
        bytes = faults_.noiseBytesPerSecond * noiseTimer_.interval() / 1000;
    }
    if (bytes <= 0) {
        noiseTimer_.stop();
        return;
    }
    QByteArray noise(bytes, Qt::Uninitialized);
    for (char &c : noise)
        c = char(QRandomGenerator::global()->bounded(256));
    // Noise goes through each link's writeNoise, not through writeBytes.
    for (const QPointer<SimLink> &link : qAsConst(links_))
        if (link)
            link->writeNoise(noise);
}

// --- live day -----------------------------------------------------------------------------

void SimulatedController::setMotionEnabled(bool on, int intervalMs, int secondsPerTick)
{
    // secondsPerTick_ is stored even when motion is turned off; each timeout then advances every
    // device by that many simulated seconds.
    secondsPerTick_ = secondsPerTick;
    if (on)
        motionTimer_.start(intervalMs);
    else
        motionTimer_.stop();
}

bool SimulatedController::motionEnabled() const
{
    return motionTimer_.isActive();
}

void SimulatedController::advance(int seconds)
{
    QMutexLocker lock(&mutex_);
    for (const auto &d : qAsConst(devices_))
        d->advance(seconds);
}

// --- transports ------------------------------------------------------------------------------

void SimulatedController::addLink(SimLink *link)
{
    QMutexLocker lock(&mutex_);
    // Dropping null entries removes links that have already been deleted, such as TCP links that
    // deleted themselves when their client left, so links_ does not grow with every connection.
    links_.removeAll(nullptr);
    links_.append(link);
}

quint16 SimulatedController::listenTcp(quint16 port)
{
    // The server is made once. Each new connection gets its own TcpSimLink with the current
    // protocol, and the loop takes every pending connection, not just one.
    if (!tcpServer_) {
        tcpServer_ = new QTcpServer(this);
        connect(tcpServer_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = tcpServer_->nextPendingConnection()) {
                auto *link = new TcpSimLink(this, protocol(), socket);
                connect(socket, &QTcpSocket::disconnected, this, &SimulatedController::tcpClientDisconnected);
                addLink(link);
                emit tcpClientConnected();
            }
        });
    }
    // A server that is already listening keeps its port, so a later call returns that port and
    // ignores the argument. 0 means listening failed.
    if (!tcpServer_->isListening() && !tcpServer_->listen(QHostAddress::LocalHost, port))
        return 0;
    return tcpServer_->serverPort();
}

quint16 SimulatedController::tcpPort() const
{
    return tcpServer_ && tcpServer_->isListening() ? tcpServer_->serverPort() : 0;
}

int SimulatedController::tcpClientCount() const
{
    QMutexLocker lock(&mutex_);
    int n = 0;
    // Only stream links, the TCP connections, are counted.
    for (SimLink *link : links_)
        n += link && link->isStream();
    return n;
}

bool SimulatedController::openSerial(const QString &path, qint32 baud)
{
    auto *link = new SerialSimLink(this, protocol());
    // A link that fails to open is deleted at once and never reaches links_.
    if (!link->open(path, baud)) {
        delete link;
        return false;
    }
    addLink(link);
    return true;
}

QString SimulatedController::openPty()
{
    auto *link = new PtySimLink(this, protocol());
    if (!link->open()) {
        delete link;
        return {};
    }
    addLink(link);
    // Only the slave path of the latest pseudo-terminal is kept.
    ptyPath_ = link->slavePath();
    return ptyPath_;
}

QString SimulatedController::ptyPath() const
{
    return ptyPath_;
}

void SimulatedController::dropTcpClients()
{
    // Closing a stream link disconnects its socket, and the link then deletes itself.
    for (SimLink *link : links_)
        if (link && link->isStream())
            link->close();
}

void SimulatedController::closeTransports()
{
    // The server closes first so no new link arrives. The list is swapped out under the lock, then
    // each link is closed and deleted outside it.
    if (tcpServer_)
        tcpServer_->close();
    QList<QPointer<SimLink>> links;
    {
        QMutexLocker lock(&mutex_);
        links.swap(links_);
    }
    for (SimLink *link : qAsConst(links))
        if (link) {
            link->close();
            delete link;
        }
    ptyPath_.clear();
}
