// The link as the window shows it: the Connect action, the frame boxes and
// the status-bar lamps. The link itself is the core's.
#include "mainwindow.h"

#include <QAction>
#include <QMessageBox>

#include "config_file.h"
#include "link_config.h"
#include "operator_feedback.h"
#include "window_site.h"
#include "ui_mainwindow.h"


void MainWindow::menu_connect_solt()
{
    if (site_->running()) {
        // A bus stays connected through losses until Disconnect.
        site_->stop();
        resetDisplay();
        return;
    }
    if (!linkIsDown()) {
        core.disconnectLink();
        resetDisplay();
        return;
    }
    const LinkConfig link = readLinkConfig(ConfigFile(core.configFilePath()));
    // Cut to 8 or 16 bits these would reach another device or port.
    const LinkNumberFault fault = wrappedLinkNumber(link);
    if (fault.isFault()) {
        if (feedback())
            feedback()->tell(tr("Not connected: %1 is \"%2\", not a number from %3 to %4. "
                                "Correct it under Setting.")
                                 .arg(fault.key, fault.text)
                                 .arg(fault.low)
                                 .arg(fault.high));
        return;
    }
    if (WindowSite::wanted(core.configFilePath())) {
        site_->start();
        return;
    }
    if (!core.connectLink(link))
        QMessageBox::about(this, tr("Connect"),
                           OperatorFeedback::serialOpenFailure(core.lastLinkEvent()));
}

// The action's text shows the core's link state; it is never read back.
void MainWindow::onLinkChanged(const MonitorCore::LinkEvent &event)
{
    connectAction->setText(event.state == MonitorCore::LinkState::Up ? tr("Disonnect")
                                                                     : tr("Connect"));
}

// An empty frame: the engines had nothing pending, only the lamps change.
void MainWindow::onFrameSent(const QByteArray &frame)
{
    if (!frame.isEmpty())
        txBox.show(frame);
    setRxLampGray();
    setTxLampGreen();
}

void MainWindow::onReplyStarted()
{
    setTxLampGray();
}

void MainWindow::onFrameReceived(const QByteArray &frame)
{
    rxBox.show(frame);
}

void MainWindow::onReplyOutcome(bool answered)
{
    setTxLampGray();
    if (answered)
        setRxLampGreen();
    else
        setRxLampRed();
}
