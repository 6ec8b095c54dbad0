/*
 * Turns the core's link events and parameter outcomes into words for the operator: a status-bar
 * notice label, the window title, About text and tooltips on the parameter buttons. The
 * constructor connects to three core signals, sets the first title and installs the keyboard
 * shortcuts and the About entry. Parameter results arrive in two steps: onParameterFinished stores
 * the outcome, and parameterEnded, called from the window's endParameterAction, turns the stored
 * outcome into the button's tooltip and the notice. The static text builders are also used
 * elsewhere, as when a sequence reports a lost link.
 */
#include "operator_feedback.h"

#include <QAction>
#include <QKeySequence>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QStatusBar>
#include <QTabWidget>
#include <qcustomplot.h>

#include "mainwindow.h"
#include "ui_mainwindow.h"

#ifndef SOLAR_VERSION
// Shown in the About box when the build defines no version.
#define SOLAR_VERSION "unknown"
#endif

using LinkReason = MonitorCore::LinkReason;
using LinkState = MonitorCore::LinkState;
using Outcome = MonitorCore::ParameterOutcome;

OperatorFeedback::OperatorFeedback(MainWindow *window) : QObject(window), window_(window)
{
    // A label of its own rather than showMessage(), which would hide the
    // address label while a message is up.
    notice = new QLabel(window->statusBar());
    // A stretch of 1 gives the notice the spare width of the bar. The window creates this object
    // after setUpStatusBar, so the notice sits after the address label.
    window->statusBar()->addWidget(notice, 1);
    // The window connected its own onLinkChanged first, and Qt calls slots in connection order, so
    // the lamps are updated before the title and notice.
    connect(&window->core, &MonitorCore::linkChanged, this, &OperatorFeedback::onLinkChanged,
            Qt::DirectConnection);
    // parameterEnded reads what onParameterFinished stores. The core must emit this before the
    // window's endParameterAction runs, or the button shows the previous outcome.
    connect(&window->core, &MonitorCore::parameterFinished, this,
            &OperatorFeedback::onParameterFinished, Qt::DirectConnection);
    // Left as an automatic connection, unlike the two above. The address is put into the sentence
    // as given.
    connect(&window->core, &MonitorCore::doubtfulAnswer, this, [this](int address) {
        tell(tr("Two devices seem to answer at address %1: their values are not shown. "
                "Give each controller its own address.").arg(address));
    });
    // Titles the window from the core's last event, so it is right before any link change arrives.
    window->setWindowTitle(titleFor(window->core.lastLinkEvent()));
    addKeyboardAccess();
}

QString OperatorFeedback::toolName()
{
    // Shared by the title, the About heading and the About box caption.
    return tr("Solar Charge Controller Monitor");
}

QString OperatorFeedback::linkText(const MonitorCore::LinkEvent &event)
{
    // May be empty, for example when no port is set; the sentences are then built with an empty
    // place name.
    const QString where = event.portName;
    switch (event.reason) {
    case LinkReason::Connecting: return tr("Connecting to %1 ...").arg(where);
    case LinkReason::Connected: return tr("Connected to %1").arg(where);
    case LinkReason::ClosedByUser: return tr("Disconnected");
    case LinkReason::Refused: return tr("%1 refused the connection").arg(where);
    case LinkReason::HostUnreachable:
        return tr("%1 cannot be reached (%2)").arg(where, event.errorText);
    case LinkReason::TimedOut: return tr("No answer from %1: the connection timed out").arg(where);
    case LinkReason::ClosedByPeer: return tr("%1 closed the connection").arg(where);
    case LinkReason::SerialPortLost:
        return tr("Serial port %1 was lost (%2)").arg(where, event.errorText);
    case LinkReason::SerialOpenFailed:
        return tr("Serial port %1 failed to open (%2)").arg(where, event.errorText);
    case LinkReason::SocketError: return tr("Connection to %1 failed (%2)").arg(where, event.errorText);
    case LinkReason::NoTransport:
        return tr("No link chosen: pick Serial or Ethernet under Setting");
    }
    // A reason outside the switch gives an empty text, and tell then clears the notice.
    return QString();
}

// The first sentence stays as it always was; the port and the reason follow.
QString OperatorFeedback::serialOpenFailure(const MonitorCore::LinkEvent &event)
{
    // Looked up in the MainWindow translation context rather than this class's, so that context's
    // translation of the sentence is used.
    QString text = QCoreApplication::translate(
        "MainWindow", "The serial port failed to open, please resched the serial port!");
    // Example: with portName "COM3" the text gains a blank line and "Port: COM3". With no port it
    // gains the hint to choose one.
    text += QLatin1String("\n\n")
            + (event.portName.isEmpty() ? tr("No serial port is set: choose one under Setting.")
                                        : tr("Port: %1").arg(event.portName));
    if (!event.errorText.isEmpty())
        text += QLatin1Char('\n') + tr("Reason: %1").arg(event.errorText);
    // Only when the core marks the failure as a permission problem.
    if (event.permissionDenied)
        text += QLatin1String("\n\n")
                + tr("Your user may not use this port. Add it to the dialout group "
                     "(sudo usermod -aG dialout $USER), then log in again.");
    return text;
}

QString OperatorFeedback::outcomeText(Outcome outcome, int exceptionCode)
{
    switch (outcome) {
    case Outcome::Answered: return tr("done");
    case Outcome::NoAnswer: return tr("no answer from the controller");
    case Outcome::Exception: {
        // Indexed by exception code 1 to 4, with slot 0 unused. QT_TR_NOOP only marks the strings;
        // tr translates them when the text is built.
        const char *const meanings[] = {
            nullptr,
            QT_TR_NOOP("illegal function"),
            QT_TR_NOOP("illegal data address"),
            QT_TR_NOOP("illegal data value"),
            QT_TR_NOOP("device failure"),
        };
        // Example: code 2 gives "exception code 2 (illegal data address)". Codes 0, 5 and above,
        // or negative codes, give only the number.
        if (exceptionCode > 0 && exceptionCode < int(std::size(meanings)))
            return tr("exception code %1 (%2)").arg(exceptionCode).arg(tr(meanings[exceptionCode]));
        return tr("exception code %1").arg(exceptionCode);
    }
    case Outcome::NotAvailable: return tr("not available on this controller type");
    case Outcome::CompanionUnknown: return tr("refused: read the block first");
    case Outcome::ValueRefused: return tr("value refused");
    case Outcome::LinkDown: return tr("link down: press Connect first");
    }
    return QString();
}

QString OperatorFeedback::titleFor(const MonitorCore::LinkEvent &event)
{
    switch (event.state) {
    case LinkState::Up: return tr("%1 - %2").arg(toolName(), event.portName);
    case LinkState::Connecting:
        return tr("%1 - connecting to %2").arg(toolName(), event.portName);
    // Down, and any state outside the switch, fall through to "not connected".
    case LinkState::Down: break;
    }
    return tr("%1 - not connected").arg(toolName());
}

QString OperatorFeedback::aboutText()
{
    // Lists the keys that addKeyboardAccess installs; the two must be kept in step.
    return tr("<h3>%1</h3><p>Version %2</p><p>Built with Qt %3 (running %4) and QCustomPlot %5.</p>"
              "<p>Keys: Ctrl+, Setting; Ctrl+L Connect/Disconnect; Ctrl+1 and Ctrl+2 the tabs; "
              "Ctrl+Shift+R Read configuration; Ctrl+Shift+W Write configuration.</p>")
        .arg(toolName(), QStringLiteral(SOLAR_VERSION), QStringLiteral(QT_VERSION_STR),
             QString::fromLatin1(qVersion()), QStringLiteral(QCUSTOMPLOT_VERSION_STR));
}

void OperatorFeedback::tell(const QString &text)
{
    // Skips the repaint when the same sentence is told again.
    if (notice->text() != text)
        notice->setText(text);
}

void OperatorFeedback::onLinkChanged(const MonitorCore::LinkEvent &event)
{
    window_->setWindowTitle(titleFor(event));
    tell(linkText(event));
}

void OperatorFeedback::onParameterFinished(Outcome outcome, int exceptionCode)
{
    // Kept for the next parameterEnded. Nothing clears it in between.
    lastOutcome_ = outcome;
    lastExceptionCode_ = exceptionCode;
    // A press while the link is down ends before any button is involved.
    if (outcome == Outcome::LinkDown)
        tell(outcomeText(outcome, exceptionCode));
}

void OperatorFeedback::parameterEnded(QPushButton *button, const QString &subject)
{
    // Example: subject "Float charge voltage(V)" and a button reading "Read" give "Float charge
    // voltage(V) Read: done".
    const QString what = subject.isEmpty() ? button->text() : subject + QLatin1Char(' ') + button->text();
    if (lastOutcome_ == Outcome::Answered) {
        // Clears a "Failed:" tooltip left by an earlier attempt.
        button->setToolTip(QString());
        tell(tr("%1: done").arg(what));
        return;
    }
    const QString why = outcomeText(lastOutcome_, lastExceptionCode_);
    // The reason stays on the button as a tooltip after the notice has moved on.
    button->setToolTip(tr("Failed: %1").arg(why));
    tell(tr("%1: %2").arg(what, why));
}

// Shortcuts rather than mnemonics: the Connect action's text is the link
// state and must read exactly "Connect".
void OperatorFeedback::addKeyboardAccess()
{
    MainWindow *w = window_;
    w->settingAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    w->connectAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    w->ui->pushButton_96->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R));
    w->ui->pushButton_96->setToolTip(tr("Read every parameter (Ctrl+Shift+R)"));
    w->ui->pushButton_110->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_W));
    w->ui->pushButton_110->setToolTip(tr("Write every parameter (Ctrl+Shift+W)"));
    QTabWidget *tabs = w->ui->tabWidget;
    for (int i = 0; i < tabs->count(); ++i) {
        // Tab i gets Ctrl+(i+1): the first tab gets Ctrl+1, the second Ctrl+2.
        auto *key = new QShortcut(QKeySequence(Qt::CTRL | (Qt::Key_1 + i)), w);
        // i is captured by value, so each shortcut keeps its own tab index.
        connect(key, &QShortcut::activated, tabs, [tabs, i] { tabs->setCurrentIndex(i); });
        tabs->setTabToolTip(i, tr("Ctrl+%1").arg(i + 1));
    }

    // In the menu bar's corner, so the bar keeps its two actions.
    aboutAction = new QAction(tr("About"), this);
    aboutAction->setShortcut(QKeySequence(Qt::Key_F1));
    // A QAction's shortcut only works while the action is added to a widget. Adding it to the
    // window makes F1 work without the action being in any menu.
    w->addAction(aboutAction);
    connect(aboutAction, &QAction::triggered, this, &OperatorFeedback::showAbout);
    auto *corner = new QLabel(QStringLiteral("<a href=\"about\">%1</a>").arg(aboutAction->text()),
                              w->menuBar());
    corner->setContentsMargins(0, 0, 8, 0);
    // Clicking the corner link triggers the same action as F1.
    connect(corner, &QLabel::linkActivated, aboutAction, &QAction::trigger);
    w->menuBar()->setCornerWidget(corner, Qt::TopRightCorner);
}

void OperatorFeedback::showAbout()
{
    // Modal: returns when the box is closed.
    QMessageBox::about(window_, tr("About %1").arg(toolName()), aboutText());
}
