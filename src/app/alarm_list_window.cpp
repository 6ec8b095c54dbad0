/*
 * Shows recorded alarms in a table window and, when [alarms] window=true, runs a separate
 * AlarmEngine inside the main window. The engine is fed by a Recorder on the single link, or by a
 * Site once followSite supplies one. Enabling adds a menu action, a corner link and a status-bar
 * count, and loads up to ListedRecords rows from the history store. Engine events then update
 * those rows, refresh the count and, when no application window is active, send a desktop
 * notification over D-Bus. disable tears all of this down, and applyConfig rebuilds it only when
 * the rule names change.
 */
#include "alarm_list_window.h"

#include <QAction>
#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QStatusBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include "code_tables.h"
#include "config_file.h"
#include "history_recording.h"
#include "mainwindow.h"
#include "recorder.h"
#include "site.h"

namespace {

// Returns the first rule with that name; the pointer is valid only while the vector is unchanged.
const AlarmRule *ruleNamed(const QVector<AlarmRule> &rules, const QString &name)
{
    for (const AlarmRule &r : rules)
        if (r.name == name)
            return &r;
    return nullptr;
}

// Milliseconds since the epoch, shown in local time.
QString timeText(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

} // namespace

// --- the list ----------------------------------------------------------------------

AlarmListWindow::AlarmListWindow(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("alarmListWindow"));
    setWindowTitle(tr("Alarms"));
    // The table starts with no rows; setRows sizes it each time.
    table = new QTableWidget(0, ColumnCount, this);
    table->setObjectName(QStringLiteral("alarmListTable"));
    table->setHorizontalHeaderLabels({tr("Alarm"), tr("Address"), tr("Value"), tr("Raised"), tr("Cleared")});
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setStretchLastSection(true);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(table);
    resize(720, 360);
}

// The record's rule decides the format. An unknown rule gives the bare number. A value rule uses
// its field's decimals and unit, e.g. 11.4 with one decimal gives "11.4 V". For a lamp rule the
// value is read as status bits and each set bit's caption is listed, so a value of 0 gives an
// empty string. An offline rule gives whole seconds.
QString AlarmListWindow::valueText(const HistoryStore::AlarmRecord &record, const QVector<AlarmRule> &rules)
{
    const AlarmRule *rule = ruleNamed(rules, record.rule);
    if (!rule)
        return QString::number(record.value);
    switch (rule->kind) {
    case AlarmRule::Value: {
        const LiveField &f = liveFields[rule->value];
        return QStringLiteral("%1 %2").arg(QString::number(record.value, 'f', f.decimals), QString::fromUtf8(f.unit));
    }
    case AlarmRule::Lamp: {
        QStringList lamps;
        for (const StatusBit &bit : StatusBits::table)
            if (quint32(record.value) & bit.mask)
                lamps.append(QCoreApplication::translate("MainWindow", bit.caption));
        return lamps.join(QStringLiteral(", "));
    }
    case AlarmRule::Offline:
        break;
    }
    return tr("no answer for %1 s").arg(qint64(record.value));
}

void AlarmListWindow::setRows(const QVector<HistoryStore::AlarmRecord> &rows, const QVector<AlarmRule> &rules)
{
    table->setRowCount(rows.size());
    for (int i = 0; i < rows.size(); ++i) {
        const HistoryStore::AlarmRecord &r = rows[i];
        // A negative clearedMs marks an alarm that is still raised.
        const bool raised = r.clearedMs < 0;
        const QString texts[ColumnCount] = {
            r.rule, QString::number(r.address), valueText(r, rules), timeText(r.raisedMs),
            raised ? tr("still raised") : timeText(r.clearedMs),
        };
        for (int c = 0; c < ColumnCount; ++c) {
            auto *item = new QTableWidgetItem(texts[c]);
            if (raised) {
                QFont bold = item->font();
                bold.setBold(true);
                item->setFont(bold);
                item->setForeground(QColor(200, 0, 0));
            }
            // The table takes ownership of each new item and replaces any item already in that
            // cell.
            table->setItem(i, c, item);
        }
    }
    table->resizeColumnsToContents();
}

// --- the way in ---------------------------------------------------------------------

AlarmListEntry::AlarmListEntry(MainWindow *window) : QObject(window), window_(window)
{
    // A direct connection, so link changes reach this object in the core's thread as they are
    // emitted.
    connect(&window->core, &MonitorCore::linkChanged, this, &AlarmListEntry::onLinkChanged, Qt::DirectConnection);
    // After the window's own slot, which runs the dialog modally.
    connect(window->settingAction, &QAction::triggered, this, &AlarmListEntry::applyConfig);
    // Reads the settings once at start, so a configured list is in place before any link event.
    applyConfig();
}

AlarmListEntry::~AlarmListEntry()
{
    // Stops link events first, then removes the recorder that feeds the engine before the engine
    // itself.
    disconnect(&window_->core, nullptr, this, nullptr);
    recorder_.reset();
    engine_.reset();
}

QString AlarmListEntry::countText(int raised)
{
    return tr("Alarms: %1").arg(raised);
}

// Off unless window=true; a configuration fault shows for 10 seconds in the status bar and also
// turns the list off. An enabled list is rebuilt only when the ordered list of rule names differs,
// e.g. [battery_low, fault, silent] before and after keeps the running engine.
void AlarmListEntry::applyConfig()
{
    const ConfigFile file(window_->core.configFilePath());
    if (!file.boolValue(QStringLiteral("alarms/window"), false)) {
        disable();
        return;
    }
    const AlarmConfig config = readAlarmConfig(file);
    if (!config.fault.isEmpty()) {
        window_->statusBar()->showMessage(tr("Alarms are off: %1").arg(config.fault), 10000);
        disable();
        return;
    }
    QStringList before, after;
    for (const AlarmRule &r : qAsConst(rules_))
        before.append(r.name);
    for (const AlarmRule &r : config.rules)
        after.append(r.name);
    if (enabled() && before == after)
        return;
    disable();
    enable(config.rules);
}

// The engine logs to the history store when one exists, and the listed rows start from that store.
// Samples then come from the site if one is followed, otherwise from a new Recorder on the core,
// connected directly.
void AlarmListEntry::enable(const QVector<AlarmRule> &rules)
{
    rules_ = rules;
    engine_ = std::make_unique<AlarmEngine>(rules);
    HistoryStore *store = window_->history ? window_->history->store() : nullptr;
    engine_->setLog(store);
    if (store)
        store->alarmRecords(ListedRecords, &rows_);
    if (site_) {
        watchSite();
    } else {
        recorder_ = std::make_unique<Recorder>(window_->core);
        connect(recorder_.get(), &Recorder::sampleTaken, engine_.get(), &AlarmEngine::takeSample,
                Qt::DirectConnection);
    }
    connect(engine_.get(), &AlarmEngine::alarm, this, &AlarmListEntry::onAlarm);

    action = new QAction(tr("Alarms"), this);
    action->setObjectName(QStringLiteral("alarmsAction"));
    action->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A));
    window_->addAction(action);
    connect(action, &QAction::triggered, this, &AlarmListEntry::open);
    // Beside "Link statistics" in the menu bar's corner.
    QWidget *corner = window_->menuBar()->cornerWidget(Qt::TopRightCorner);
    cornerLink = new QLabel(QStringLiteral("<a href=\"alarms\">%1</a>").arg(action->text()), corner);
    cornerLink->setObjectName(QStringLiteral("alarmsCornerLink"));
    cornerLink->setToolTip(tr("Alarms (Ctrl+Shift+A)"));
    connect(cornerLink, &QLabel::linkActivated, action, &QAction::trigger);
    // The corner link goes in at index 1 only when the corner widget exists and has a horizontal
    // layout; otherwise it is parented to the corner but not laid out.
    if (auto *row = corner ? qobject_cast<QHBoxLayout *>(corner->layout()) : nullptr)
        row->insertWidget(1, cornerLink);
    count = new QLabel(window_->statusBar());
    count->setObjectName(QStringLiteral("alarmCount"));
    window_->statusBar()->addPermanentWidget(count, 0);

    // On a single link that is already up, the current device is followed at once instead of
    // waiting for the next link change.
    if (!site_ && window_->core.linkIsUp()) {
        address_ = window_->core.deviceAddress();
        engine_->addDevice(address_);
    }
    refresh();
}

// Old site connections are always dropped first. With no engine yet, applyConfig decides whether
// to start one, and if it does, enable picks up site_. With a site, the Recorder and the single
// device go. With none, the list is rebuilt so a Recorder feeds it again.
void AlarmListEntry::followSite(Site *site)
{
    for (const QMetaObject::Connection &c : qAsConst(siteLinks_))
        disconnect(c);
    siteLinks_.clear();
    site_ = site;
    if (!engine_) {
        applyConfig();   // the settings read with the Connect, as on a link that comes up
        return;
    }
    if (site) {
        recorder_.reset();
        if (address_ >= 0)
            engine_->removeDevice(address_);
        address_ = -1;
        watchSite();
        refresh();
        return;
    }
    // Disconnected: a silent device is no alarm; raised ones stay raised.
    disable();
    applyConfig();
}

// Each device's samples as the site records them, each device its own.
void AlarmListEntry::watchSite()
{
    // Logging and the listed rows switch to the site's store, replacing any rows loaded from the
    // window's history.
    AlarmEngine *engine = engine_.get();
    engine->setLog(site_->store());
    if (site_->store())
        site_->store()->alarmRecords(ListedRecords, &rows_);
    // The connections are kept so followSite can drop them on the next call; samples are delivered
    // directly.
    siteLinks_ << connect(site_, &Site::sampleTaken, engine, &AlarmEngine::takeSample, Qt::DirectConnection)
               << connect(site_, &Site::deviceAppeared, engine, &AlarmEngine::addDevice)
               << connect(site_, &Site::deviceRemoved, engine, &AlarmEngine::removeDevice);
    for (int address : site_->addresses())
        engine->addDevice(address);
}

void AlarmListEntry::disable()
{
    // Does nothing when already disabled, so callers may call it freely.
    if (!engine_)
        return;
    delete list_;
    delete cornerLink;
    cornerLink = nullptr;
    delete count;
    count = nullptr;
    window_->removeAction(action);
    delete action;
    action = nullptr;
    recorder_.reset();
    engine_.reset();
    rules_.clear();
    rows_.clear();
    address_ = -1;
}

// Only for the single link; a followed site manages its own devices. On Up, applyConfig may enable
// or rebuild the list, and the previous address is swapped for the one now connected.
void AlarmListEntry::onLinkChanged(const MonitorCore::LinkEvent &event)
{
    if (site_)
        return;   // the site's devices come and go with it
    if (event.state == MonitorCore::LinkState::Up) {
        applyConfig();
        if (!engine_)
            return;
        if (address_ >= 0)
            engine_->removeDevice(address_);
        if (HistoryStore *store = window_->history ? window_->history->store() : nullptr)
            engine_->setLog(store);
        address_ = window_->core.deviceAddress();
        engine_->addDevice(address_);
        refresh();
    } else if (event.state == MonitorCore::LinkState::Down && engine_ && address_ >= 0) {
        // Disconnected: a silent device is no alarm; raised ones stay raised.
        engine_->removeDevice(address_);
        address_ = -1;
    }
}

// A raise is put first, so rows stay newest first, and the oldest is dropped past ListedRecords. A
// clear closes the first open row with the same rule and address, which is the newest one. A
// reminder changes no row.
void AlarmListEntry::onAlarm(const AlarmEvent &e)
{
    if (e.kind == AlarmEvent::Raised) {
        HistoryStore::AlarmRecord r;
        r.rule = e.rule;
        r.address = e.address;
        r.raisedMs = e.timeMs;
        r.value = e.value;
        rows_.prepend(r);
        if (rows_.size() > ListedRecords)
            rows_.removeLast();
    } else if (e.kind == AlarmEvent::Cleared) {
        for (HistoryStore::AlarmRecord &r : rows_) {
            if (r.rule == e.rule && r.address == e.address && r.clearedMs < 0) {
                r.clearedMs = e.timeMs;
                break;
            }
        }
    }
    refresh();
    // Whoever looks at one of the program's windows sees it there.
    if (!QApplication::activeWindow())
        notifyDesktop(e);
}

void AlarmListEntry::refresh()
{
    if (!engine_)
        return;
    // The count is every active entry, across all devices and rules.
    const int raised = engine_->active().size();
    count->setText(countText(raised));
    count->setStyleSheet(raised > 0 ? QStringLiteral("color: rgb(200, 0, 0); font-weight: bold;") : QString());
    if (list_)
        list_->setRows(rows_, rules_);
}

// The window is made once and deletes itself on close; each open reloads the current rows.
void AlarmListEntry::open()
{
    if (!list_) {
        list_ = new AlarmListWindow(window_);
        list_->setAttribute(Qt::WA_DeleteOnClose);
    }
    list_->setRows(rows_, rules_);
    list_->show();
    list_->raise();
    list_->activateWindow();
}

// The body reuses valueText, so for a lamp clear the value is set to 0 and gives no lamp text,
// leaving the body as just "Address N".
void AlarmListEntry::notifyDesktop(const AlarmEvent &e)
{
    QString summary;
    switch (e.kind) {
    case AlarmEvent::Raised:
        summary = tr("Alarm %1 raised").arg(e.rule);
        break;
    case AlarmEvent::Cleared:
        summary = tr("Alarm %1 cleared").arg(e.rule);
        break;
    case AlarmEvent::Reminder:
        summary = tr("Alarm %1 still raised").arg(e.rule);
        break;
    }
    HistoryStore::AlarmRecord r;
    r.rule = e.rule;
    r.value = e.kind == AlarmEvent::Cleared && !e.lamps.isEmpty() ? 0 : e.value;
    const QString value = AlarmListWindow::valueText(r, rules_);
    const QString body = value.isEmpty() ? tr("Address %1").arg(e.address)
                                         : tr("Address %1: %2").arg(e.address).arg(value);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
            QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
        const uchar urgency = e.kind == AlarmEvent::Cleared ? 1 : 2;   // normal, critical
        // Notify's arguments in order: application name, 0 to ask for a new notification instead
        // of replacing one, icon, summary, body, no actions, the urgency hint, and -1 for the
        // server's default timeout.
        call << QStringLiteral("solar-monitor") << uint(0) << QStringLiteral("dialog-warning") << summary << body
             << QStringList() << QVariantMap{{QStringLiteral("urgency"), QVariant::fromValue(urgency)}} << int(-1);
        // Not waited for: the answer (an id) tells nothing we need.
        bus.asyncCall(call);
    }
    // Emitted even when no session bus is connected.
    emit desktopNotified(summary, body);
}
