/*
 * Runs a multi-device site beside the main window and shows one of its devices in the window at a
 * time. start builds a Site from the config, hands it the history file and the alarms, and follows
 * its device, sample, identity and link signals into the site table and the device list. stop
 * undoes this and returns the window to its own core. choose relays the chosen core's signals into
 * the window's core and redraws from what that core already holds, and beginAction and ask send a
 * command to the chosen device over the site's line and wait for the outcome.
 */
#include "window_site.h"

#include <QColor>
#include <QDate>
#include <QDebug>
#include <QEventLoop>
#include <QShortcut>
#include <QStatusBar>
#include <QTabWidget>

#include "alarm_list_window.h"
#include "bus_config.h"
#include "config_file.h"
#include "display_format.h"
#include "history_recording.h"
#include "recording_config.h"
#include "mainwindow.h"
#include "operator_feedback.h"
#include "site.h"
#include "site_table.h"
#include "ui_mainwindow.h"
#include "yield_view.h"

namespace {

// Milliseconds that the history progress message stays in the status bar.
constexpr int ReportMs = 10000;
constexpr int RatesMs = 1000;

using R = MonitorCore::StepResult;

// What a device's core holds beside its live values, shown at once when it
// is chosen; identity only once it was read.
const R heldResults[] = {R::ChargeTotals, R::InternalTemperature, R::ChargeStage, R::SystemVoltage,
                         R::EnergyTotals, R::ModbusStatus};
const R identityResults[] = {R::FactoryInfo, R::DeviceModel, R::SerialNumber, R::EncryptionState,
                             R::VersionAndRatedCurrents, R::Ratings, R::VersionInfo};

} // namespace

WindowSite::WindowSite(MainWindow *window) : QObject(window), window_(window)
{
    // A silent device has no reading to bring its rate along.
    rates_.setInterval(RatesMs);
    connect(&rates_, &QTimer::timeout, this, &WindowSite::showAnswerRates);
}

void WindowSite::showAnswerRates()
{
    if (!site_ || !tab_)
        return;
    // e.g. 45 answered out of 50 finished requests gives 90.0. An address with no finished request
    // keeps its rate, which is "--" until its first one.
    for (int address : site_->addresses()) {
        const LinkStats::Recent recent = site_->core(address)->linkStats().recent();
        if (recent.finished > 0)
            tab_->model().setAnswerRate(address, 100.0 * double(recent.answered) / double(recent.finished));
    }
}

WindowSite::~WindowSite()
{
    stop();
}

bool WindowSite::wanted(const QString &configPath)
{
    BusConfig bus;
    // Only the enabled flag counts here; start is the one that reports a fault from readBusConfig.
    readBusConfig(ConfigFile(configPath), bus);
    return bus.enabled;
}

bool WindowSite::linkIsUp() const
{
    // False with no site, so every action needs a running site.
    return site_ && site_->line().linkIsUp();
}

bool WindowSite::start()
{
    // Calling start again while a site runs changes nothing and reports success.
    if (site_)
        return true;
    SiteOptions options;
    options.configPath = window_->core.configFilePath();
    const ConfigFile config(options.configPath);
    const QString fault = readBusConfig(config, options.bus);
    // As the window alone: nothing recorded unless [record] asks for it.
    options.record = readRecordConfig(config, false).enabled;
    // A config fault is reported before anything is touched, so the window keeps its history file
    // and its state.
    if (!fault.isEmpty()) {
        window_->feedback()->tell(tr("Not connected: %1. Correct [bus] in %2.").arg(fault, options.configPath));
        return false;
    }
    // The site records into the window's history file: the window lets go of it first.
    window_->history->releaseForSite();
    site_ = std::make_unique<Site>(options);
    Site *site = site_.get();
    connect(site, &Site::said, this, [](const QString &text) { qInfo().noquote() << text; });
    connect(site, &Site::historyProgress, this, [this](int percent) {
        window_->statusBar()->showMessage(
            HistoryRecording::tr("Counting the energy of the recorded days again: %1 %").arg(percent), ReportMs);
        // repaint paints at once, so the percentage appears without waiting for the event loop.
        window_->statusBar()->repaint();
    });
    if (!site->setUp()) {
        window_->feedback()->tell(tr("Not connected: %1").arg(site->errorString()));
        // After a failed setUp the site is dropped and the history is told there is no site.
        site_.reset();
        window_->history->setSite(nullptr);
        return false;
    }
    window_->history->setSite(site);
    window_->alarms()->followSite(site);
    connect(site, &Site::deviceAppeared, this, &WindowSite::onDeviceAppeared);
    connect(site, &Site::deviceRemoved, this, &WindowSite::onDeviceRemoved);
    connect(site, &Site::deviceOnlineChanged, this, &WindowSite::onOnlineChanged);
    connect(site, &Site::sampleTaken, this, &WindowSite::onSample);
    connect(site, &Site::identityTaken, this, [this](const DeviceIdentity &identity) {
        // Marks the address as identified, so that showChosenNow also replays identity results,
        // and keeps the model name for the device list.
        identified_.insert(identity.address);
        models_[identity.address] = identity.model;
        if (tab_)
            tab_->model().setModelName(identity.address, identity.model);
        showDeviceList();
    });
    connect(site, &Site::linkChanged, this, &WindowSite::onLinkChanged);
    // The connection is kept so that stop can cut it; without a store, energy today stays unknown.
    if (HistoryStore *store = site->store())
        energy_ = connect(store, &HistoryStore::energyCommitted, this, [this](const EnergyTotals &totals) {
            if (tab_)
                tab_->model().setEnergyToday(totals.address, totals.generatedTodayWh);
        });
    // Devices the site already has go through the same path as ones that appear later, and this
    // happens before polling starts.
    for (int address : site->addresses())
        onDeviceAppeared(address);
    site->start();
    rates_.start();
    return true;
}

void WindowSite::stop()
{
    if (!site_)
        return;
    // Nothing of the site is shown from here on, and its cores go.
    for (const QMetaObject::Connection &c : qAsConst(relay_))
        disconnect(c);
    relay_.clear();
    disconnect(energy_);
    rates_.stop();
    window_->showDevice(&window_->core);
    chosen_ = -1;
    acting_ = false;
    // site_ is emptied before teardown, so handlers and linkIsUp see no site while it stops.
    std::unique_ptr<Site> site = std::move(site_);
    // Cuts every remaining signal from the site to this object before stop and finish, so that
    // none arrives during teardown.
    disconnect(site.get(), nullptr, this, nullptr);
    site->stop();
    site->finish();
    site.reset();
    window_->history->setSite(nullptr);
    window_->alarms()->followSite(nullptr);
    // The window's own core never opened a link: its state tells the form.
    emit window_->core.linkChanged(window_->core.lastLinkEvent());
    read_.clear();
    identified_.clear();
    if (tab_)
        tab_->model().clear();
    // With site_ empty, showTab removes the tab and its shortcut.
    showTab();
    showDeviceList();
}

void WindowSite::onDeviceAppeared(int address)
{
    // The tab is made with the first device and kept hidden; showTab decides when it enters the
    // tab widget.
    if (!tab_) {
        tab_ = new SiteTab(window_->ui->tabWidget);
        tab_->hide();
        connect(tab_, &SiteTab::deviceChosen, this, &WindowSite::choose);
    }
    tab_->model().addDevice(address);
    if (HistoryStore *store = site_->store()) {
        EnergyTotals totals;
        // Only totals for today's date fill the cell; totals for an older day leave it unknown.
        if (store->energyTotals(address, QDate::currentDate(), &totals) && totals.day == QDate::currentDate())
            tab_->model().setEnergyToday(address, totals.generatedTodayWh);
    }
    // The first device is chosen, and so is a device that was chosen before, e.g. one that was
    // removed and then appeared again.
    if (chosen_ < 0 || address == lastChosen_)
        choose(address);
    showTab();
    showDeviceList();
}

void WindowSite::onDeviceRemoved(int address)
{
    if (tab_)
        tab_->model().removeDevice(address);
    read_.remove(address);
    identified_.remove(address);
    // Removing the chosen device returns the window to its own core and chooses the first other
    // address. chosen_ is cleared first so that choose accepts it, and when no other device is
    // left the window stays on its own core.
    if (address == chosen_) {
        for (const QMetaObject::Connection &c : qAsConst(relay_))
            disconnect(c);
        relay_.clear();
        window_->showDevice(&window_->core);
        chosen_ = -1;
        for (int other : site_->addresses())
            if (other != address) {
                choose(other);
                break;
            }
    }
    showTab();
    showDeviceList();
}

void WindowSite::onOnlineChanged(int address, bool online)
{
    if (tab_)
        tab_->model().setOnline(address, online);
    showDeviceList();
}

void WindowSite::onSample(const LiveSample &sample)
{
    const bool first = !read_.contains(sample.address);
    read_.insert(sample.address);
    if (tab_)
        tab_->model().setSample(sample);
    // The list is redrawn on the first reading from an address, not on every sample.
    if (first)
        showDeviceList();
}

void WindowSite::onLinkChanged(const MonitorCore::LinkEvent &event)
{
    // Any state other than Up ends a running action and clears the display.
    if (event.state != MonitorCore::LinkState::Up) {
        acting_ = false;
        window_->resetDisplay();
    }
    // Sent through the window core's signal so the form reacts as it does to its own link.
    emit window_->core.linkChanged(event);
    // The site connects again by itself: until Disconnect the action stays
    // the one that ends it.
    if (event.state != MonitorCore::LinkState::Up)
        window_->connectAction->setText(MainWindow::tr("Disonnect"));
    showDeviceList();
}

// The chosen core's signals reach the window as its own core's would; its
// answered steps go to the window's display alone.
void WindowSite::relayFrom(MonitorCore *core)
{
    // Only one core feeds the window at a time: the previous relays are cut first.
    for (const QMetaObject::Connection &c : qAsConst(relay_))
        disconnect(c);
    relay_.clear();
    MonitorCore *to = &window_->core;
    const auto direct = Qt::DirectConnection;
    relay_ << connect(core, &MonitorCore::frameSent, to, &MonitorCore::frameSent, direct)
           << connect(core, &MonitorCore::replyStarted, to, &MonitorCore::replyStarted, direct)
           << connect(core, &MonitorCore::frameReceived, to, &MonitorCore::frameReceived, direct)
           << connect(core, &MonitorCore::replyOutcome, to, &MonitorCore::replyOutcome, direct)
           // Not through the window's core: what records from that one takes
           // its settings from it, and those are not the device's.
           << connect(core, &MonitorCore::stepAnswered, window_,
                      [this](MonitorCore::StepResult result, const DeviceData &) { window_->onStepAnswered(result); },
                      direct)
           << connect(core, &MonitorCore::parameterFinished, to, &MonitorCore::parameterFinished, direct)
           << connect(core, &MonitorCore::doubtfulAnswer, to, &MonitorCore::doubtfulAnswer, direct);
}

void WindowSite::choose(int address)
{
    MonitorCore *core = site_ ? site_->core(address) : nullptr;
    // No switch happens without a site core for the address, to the device already chosen, or
    // while an action runs.
    if (!core || address == chosen_ || acting_)
        return;
    // lastChosen_ outlives removal, so onDeviceAppeared can choose this address again when it
    // comes back.
    chosen_ = lastChosen_ = address;
    if (tab_)
        tab_->model().setChosen(address);
    relayFrom(core);
    window_->showDevice(core);
    // Its own curve: never points of two devices on one.
    window_->clearCurve();
    if (window_->history->store())
        window_->history->showRecordedCurve();
    showChosenNow();
    showDeviceList();
    if (auto *yield = window_->findChild<YieldView *>(QStringLiteral("yieldView")))
        yield->refresh();
    emit chosenChanged(address);
}

// What the chosen device's core already holds, without waiting a cycle.
void WindowSite::showChosenNow()
{
    // The display is cleared first, and a device with no reading yet is left blank.
    window_->resetDisplay();
    if (!read_.contains(chosen_))
        return;
    MonitorCore &core = window_->device();
    // Each result is replayed only when MonitorCore::scheduleAnswers accepts it for the core's
    // main engine.
    for (R result : heldResults)
        if (MonitorCore::scheduleAnswers(core.mainEngine, result))
            window_->onStepAnswered(result);
    if (identified_.contains(chosen_))
        for (R result : identityResults)
            if (MonitorCore::scheduleAnswers(core.mainEngine, result))
                window_->onStepAnswered(result);
    // Live values come last, in the layout of the device's protocol; Modbus lamps come from the
    // ModbusStatus result above.
    if (core.protocol() == ProtocolDefine) {
        window_->showDefineLiveValues();
        window_->showStatusLamps(false);
    } else {
        window_->showModbusLiveValues();
    }
}

bool WindowSite::beginAction()
{
    // Without an up link or a chosen device, the operator is told that the link is down.
    if (!linkIsUp() || chosen_ < 0) {
        window_->feedback()->tell(OperatorFeedback::outcomeText(MonitorCore::ParameterOutcome::LinkDown, -1));
        return false;
    }
    // A second action while one runs is refused without a message; stop and a link that leaves Up
    // clear acting_.
    if (acting_)
        return false;
    acting_ = true;
    return true;
}

MonitorCore::ParamState WindowSite::ask(const BusLine::Command &send)
{
    using P = MonitorCore::ParamState;
    if (!site_ || chosen_ < 0)
        return P::Idle;
    // The command goes to the chosen address over the site's shared line.
    const std::shared_ptr<LineReply> reply = site_->line().submit(chosen_, send);
    // A local event loop waits for the reply, so other events, timers and signals still run in the
    // meantime.
    if (!reply->isFinished()) {
        QEventLoop loop;
        connect(reply.get(), &LineReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
    }
    // A down link counts as Idle rather than Failed; any outcome other than these two is Failed.
    switch (reply->outcome()) {
    case LineOutcome::Answered: return P::Answered;
    case LineOutcome::LinkDown: return P::Idle;
    default: return P::Failed;
    }
}

// Every device of the site, its model once known and its state in words and
// colour; the chosen one in the form's colours of the polled row.
void WindowSite::showDeviceList()
{
    QListWidget *list = window_->ui->listWidget;
    const bool up = linkIsUp();
    // Address 0 is skipped; slots 1 up to DeviceSlots-1 are checked.
    for (int a = 1; a < MainWindow::DeviceSlots; ++a) {
        QListWidgetItem &item = window_->deviceItems[a];
        // With a site, slots that have no core lose their item; with no site, the items are left
        // as they are.
        if (!site_ || !site_->core(a)) {
            if (site_ && item.listWidget())
                list->takeItem(list->row(&item));
            continue;
        }
        // Keeps the window's own scan tables in step with the site, so code that reads deviceSeen
        // and deviceNames sees the site's devices.
        window_->deviceSeen[a] = quint8(a);
        window_->deviceNames[a] = models_.value(a);
        const bool online = up && site_->line().isOnline(a);
        QString text = QStringLiteral("SN%1:").arg(DisplayFormat::addressDigits(a)) + models_.value(a);
        if (up)
            text += QStringLiteral("  ") + (online ? tr("answering") : tr("offline"));
        item.setText(text);
        // The row is narrower than its words: all of them on hover.
        item.setToolTip(!up ? tr("Address %1: %2").arg(a).arg(models_.value(a))
                            : tr("Address %1: %2, %3")
                                  .arg(a)
                                  .arg(models_.value(a), online ? tr("answering") : tr("offline")));
        // The chosen item is red on black while answering or when the link is down, and grey on
        // black when offline. The others are black when there is no link, green while answering
        // and grey when offline.
        if (a == chosen_) {
            item.setBackground(QColor(0, 0, 0));
            item.setForeground(online || !up ? QColor(255, 0, 0) : QColor(160, 160, 160));
        } else {
            item.setBackground(QColor(255, 255, 255));
            item.setForeground(!up ? QColor(0, 0, 0) : online ? QColor(0, 128, 0) : QColor(160, 160, 160));
        }
        // Each item is inserted once, and the list then sorts all items by their text.
        if (!item.listWidget())
            list->insertItem(list->count(), &item);
    }
    list->sortItems(Qt::AscendingOrder);
}

// After the History tab, only while the site has more than one device.
void WindowSite::showTab()
{
    if (!tab_)
        return;
    QTabWidget *tabs = window_->ui->tabWidget;
    // The tab is wanted only while a running site has two or more devices.
    const bool wantedHere = site_ && site_->addresses().size() > 1;
    const int at = tabs->indexOf(tab_);
    if (!wantedHere) {
        if (at >= 0)
            tabs->removeTab(at);
        // The shortcut goes with the tab, so a fresh one can be made for its next index.
        delete key_;
        key_ = nullptr;
        return;
    }
    if (at >= 0)
        return;
    const int history = tabs->indexOf(tabs->findChild<QWidget *>(QStringLiteral("tabHistory")));
    // e.g. History at index 2 puts the Site tab at index 3, with Ctrl+4 as its tooltip and
    // shortcut.
    const int index = tabs->insertTab(history >= 0 ? history + 1 : tabs->count(), tab_, tr("Site"));
    tabs->setTabToolTip(index, tr("Ctrl+%1").arg(index + 1));
    // On the tab widget, which is always shown: a hidden page's key would not work.
    key_ = new QShortcut(QKeySequence(Qt::CTRL | (Qt::Key_1 + index)), tabs);
    key_->setContext(Qt::WindowShortcut);
    connect(key_, &QShortcut::activated, tabs, [tabs, this] { tabs->setCurrentWidget(tab_); });
}
