// The parameter page: each row binds a field and its buttons to a parameter
// id; what is sent for an id, how it is scaled and shown lives with the core
// (parameter_table.h). Every action has the core send one request and wait
// with events running until it is answered; on a bus the line's queue
// carries it to the chosen device.
#include "mainwindow.h"
#include "operator_feedback.h"
#include "window_site.h"
#include "parameter_table.h"
#include "ui_mainwindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <iterator>

namespace {

using Form = Ui_MainWindow;
using Id = ParameterId;

// The only two states this file styles for. endParameterAction leaves the button's style as it was
// for any other state.
constexpr MonitorCore::ParamState ParamAnswered = MonitorCore::ParamState::Answered;
constexpr MonitorCore::ParamState ParamFailed = MonitorCore::ParamState::Failed;

} // namespace

// Holds pointers to members of the generated form, not widgets, so the table can be constexpr.
// Each use resolves them against the live form with ui->*member.
struct MainWindow::ParameterRow
{
    ParameterId id;
    // The rest of this file chooses by edit: a non-null edit means a line edit, otherwise list is
    // used.
    QLineEdit *Form::*edit;        // one of edit and list is set
    QComboBox *Form::*list;
    QPushButton *Form::*readButton;
    // A row without a write button also has no write slot below; its read is the only action.
    QPushButton *Form::*writeButton;   // nullptr: the row is read-only
    // Checked against the load-mode combo box's current text when writing, not when reading.
    bool gated;                    // night times: written only with load mode "Light time"
    // A QT_TRANSLATE_NOOP string in the MainWindow context. endParameterAction translates and
    // trims it, so captions ending in a space reach the notice without it.
    const char *caption;           // the row's label, for what the operator is told
};

// A half-open range [first, last) over an array of slot pointers. Running the slots, not the rows,
// gives each member the same begin, styling and notice as a click.
struct MainWindow::ParameterBlock
{
    const ParameterAction *first;
    const ParameterAction *last;
};

namespace {

using Row = MainWindow::ParameterRow;
using W = MainWindow;

// Builds a line-edit row that is written whatever the load mode.
constexpr Row edited(Id id, QLineEdit *Form::*edit, QPushButton *Form::*read,
                     QPushButton *Form::*write, const char *caption)
{
    return {id, edit, nullptr, read, write, false, caption};
}
// Like edited, but the write is skipped unless the load mode is "Light time".
constexpr Row gated(Id id, QLineEdit *Form::*edit, QPushButton *Form::*read,
                    QPushButton *Form::*write, const char *caption)
{
    return {id, edit, nullptr, read, write, true, caption};
}
// Builds a combo-box row, shown and written by its list text.
constexpr Row listed(Id id, QComboBox *Form::*list, QPushButton *Form::*read,
                     QPushButton *Form::*write, const char *caption)
{
    return {id, nullptr, list, read, write, false, caption};
}

// In ParameterId order.
constexpr Row parameterRows[] = {
    // left block: battery and charging
    edited(Id::FloatVoltage, &Form::lineEdit, &Form::pushButton, &Form::pushButton_8,
           QT_TRANSLATE_NOOP("MainWindow", "Float charge voltage(V)")),
    edited(Id::AbsorbVoltage, &Form::lineEdit_2, &Form::pushButton_4, &Form::pushButton_7,
           QT_TRANSLATE_NOOP("MainWindow", "Absorb charge voltage(V)")),
    edited(Id::EqualizeVoltage, &Form::lineEdit_3, &Form::pushButton_2, &Form::pushButton_6,
           QT_TRANSLATE_NOOP("MainWindow", "Equalize charge voltage(V)")),
    edited(Id::AbsorbTime, &Form::lineEdit_4, &Form::pushButton_3, &Form::pushButton_5,
           QT_TRANSLATE_NOOP("MainWindow", "Aborb charge time(M) ")),
    edited(Id::EqualizeTime, &Form::lineEdit_5, &Form::pushButton_9, &Form::pushButton_10,
           QT_TRANSLATE_NOOP("MainWindow", "Equalize charge time(M) ")),
    edited(Id::TemperatureCompensation, &Form::lineEdit_6, &Form::pushButton_11, &Form::pushButton_12,
           QT_TRANSLATE_NOOP("MainWindow", "Temperature compensation")),
    edited(Id::LithiumCapacity, &Form::lineEdit_10, &Form::pushButton_35, &Form::pushButton_36,
           QT_TRANSLATE_NOOP("MainWindow", "Lithium battery capacity(AH)")),
    edited(Id::LithiumChargeVoltage, &Form::lineEdit_11, &Form::pushButton_43, &Form::pushButton_44,
           QT_TRANSLATE_NOOP("MainWindow", "Lithium battery (CV)")),
    edited(Id::ChargeLimit, &Form::lineEdit_9, &Form::pushButton_33, nullptr,
           QT_TRANSLATE_NOOP("MainWindow", "Charge limit(V)")),

    // middle block: protection and communication
    edited(Id::LowVoltageProtect, &Form::lineEdit_12, &Form::pushButton_39, &Form::pushButton_40,
           QT_TRANSLATE_NOOP("MainWindow", "Low voltage protection(V)")),
    edited(Id::LowVoltageRecover, &Form::lineEdit_13, &Form::pushButton_41, &Form::pushButton_42,
           QT_TRANSLATE_NOOP("MainWindow", "Low voltage recovery(V)")),
    edited(Id::OverVoltageProtect, &Form::lineEdit_16, &Form::pushButton_47, nullptr,
           QT_TRANSLATE_NOOP("MainWindow", "Over voltage protection(V)")),
    edited(Id::OverVoltageRecover, &Form::lineEdit_17, &Form::pushButton_49, nullptr,
           QT_TRANSLATE_NOOP("MainWindow", "Over voltage recovery(V)")),
    listed(Id::SystemVoltage, &Form::comboBox_2, &Form::pushButton_76, &Form::pushButton_75,
           QT_TRANSLATE_NOOP("MainWindow", "System voltage:")),
    listed(Id::BatteryType, &Form::comboBox_3, &Form::pushButton_78, &Form::pushButton_77,
           QT_TRANSLATE_NOOP("MainWindow", "Battery type:")),
    listed(Id::BaudRate, &Form::comboBox_4, &Form::pushButton_87, &Form::pushButton_86,
           QT_TRANSLATE_NOOP("MainWindow", "Baud rate:")),

    // right block: load and light
    listed(Id::LoadMode, &Form::comboBox, &Form::pushButton_54, &Form::pushButton_53,
           QT_TRANSLATE_NOOP("MainWindow", "Load mode")),
    edited(Id::LightOn, &Form::lineEdit_29, &Form::pushButton_68, nullptr,
           QT_TRANSLATE_NOOP("MainWindow", "Light on(V)")),
    edited(Id::LightOff, &Form::lineEdit_30, &Form::pushButton_69, nullptr,
           QT_TRANSLATE_NOOP("MainWindow", "Light off(V)")),
    gated(Id::NightTime1, &Form::lineEdit_19, &Form::pushButton_56, &Form::pushButton_55,
          QT_TRANSLATE_NOOP("MainWindow", "Night time(M)")),
    gated(Id::NightTime2, &Form::lineEdit_20, &Form::pushButton_57, &Form::pushButton_58,
          QT_TRANSLATE_NOOP("MainWindow", "Night time(M)")),
};
// row() indexes this array by int(id), so it must hold exactly one row per ParameterId, in id
// order. The check fails the build otherwise.
static_assert(ParameterTable::oneRowPerId(parameterRows), "one row per ParameterId, in id order");

// No range check: every id has a row, as asserted above.
const Row &row(Id id) { return parameterRows[int(id)]; }

// Members run in array order. Here the read-only Charge limit row is read before the lithium rows.
const W::ParameterAction leftReadsActions[] = {
    &W::on_pushButton_clicked, &W::on_pushButton_4_clicked, &W::on_pushButton_2_clicked,
    &W::on_pushButton_3_clicked, &W::on_pushButton_9_clicked, &W::on_pushButton_11_clicked,
    &W::on_pushButton_33_clicked, &W::on_pushButton_35_clicked, &W::on_pushButton_43_clicked};
const W::ParameterBlock leftReads{std::begin(leftReadsActions), std::end(leftReadsActions)};
const W::ParameterAction leftWritesActions[] = {
    &W::on_pushButton_8_clicked, &W::on_pushButton_7_clicked, &W::on_pushButton_6_clicked,
    &W::on_pushButton_5_clicked, &W::on_pushButton_10_clicked, &W::on_pushButton_12_clicked,
    &W::on_pushButton_36_clicked, &W::on_pushButton_44_clicked};
// Holds only rows with a write button, so it has one member fewer than leftReads.
const W::ParameterBlock leftWrites{std::begin(leftWritesActions), std::end(leftWritesActions)};
const W::ParameterAction middleReadsActions[] = {
    &W::on_pushButton_39_clicked, &W::on_pushButton_41_clicked, &W::on_pushButton_47_clicked,
    &W::on_pushButton_49_clicked, &W::on_pushButton_76_clicked, &W::on_pushButton_78_clicked,
    &W::on_pushButton_87_clicked};
const W::ParameterBlock middleReads{std::begin(middleReadsActions), std::end(middleReadsActions)};
const W::ParameterAction middleWritesActions[] = {
    &W::on_pushButton_40_clicked, &W::on_pushButton_42_clicked, &W::on_pushButton_75_clicked,
    &W::on_pushButton_77_clicked, &W::on_pushButton_86_clicked};
const W::ParameterBlock middleWrites{std::begin(middleWritesActions), std::end(middleWritesActions)};
// Run by the clear-totals button, and by writeConfiguration when checkBox is checked.
const W::ParameterAction totalClearsActions[] = {
    &W::on_pushButton_16_clicked, &W::on_pushButton_22_clicked, &W::on_pushButton_18_clicked,
    &W::on_pushButton_25_clicked};
const W::ParameterBlock totalClears{std::begin(totalClearsActions), std::end(totalClearsActions)};
const W::ParameterAction rightReadsActions[] = {
    &W::on_pushButton_54_clicked, &W::on_pushButton_68_clicked, &W::on_pushButton_69_clicked,
    &W::on_pushButton_56_clicked, &W::on_pushButton_57_clicked};
const W::ParameterBlock rightReads{std::begin(rightReadsActions), std::end(rightReadsActions)};
const W::ParameterAction rightWritesActions[] = {
    &W::on_pushButton_53_clicked, &W::on_pushButton_55_clicked, &W::on_pushButton_58_clicked};
const W::ParameterBlock rightWrites{std::begin(rightWritesActions), std::end(rightWritesActions)};

void runBlock(MainWindow &window, const MainWindow::ParameterBlock &block)
{
    // Calls each slot on this window through its member pointer. A member that cannot start
    // returns at once, so a link loss does not end the loop.
    for (const MainWindow::ParameterAction *action = block.first; action != block.last; ++action)
        (window.**action)();
}

// A sequence pressed while the link is down says so, as a single action does.
bool sequenceMayRun(MainWindow &w)
{
    WindowSite *site = w.site();
    // Only asks whether an action may start, without taking the page. On a running bus line the
    // site answers, otherwise the window's own core.
    if (site->running() ? site->actionIdle() : w.core.parameterPageIdle())
        return true;
    // Only a lost link is reported. A page busy with another action refuses without a word.
    // feedback() is checked because it may be null.
    if (w.linkIsDown() && w.feedback())
        w.feedback()->tell(OperatorFeedback::outcomeText(MonitorCore::ParameterOutcome::LinkDown, -1));
    return false;
}

} // namespace

// --- the single action ----------------------------------------------------

bool MainWindow::beginParameterAction(QPushButton *button, bool idleFirst)
{
    // Resets the button's earlier green or red to the idle style before asking. It also happens
    // when the page cannot be taken, so a refused press still clears the colour.
    if (idleFirst)
        button->setStyleSheet(styleIdle);
    return takeParameterPage();
}

bool MainWindow::takeParameterPage()
{
    // Whoever owns the link keeps the rule of one action at a time: the site when a bus line runs,
    // otherwise the core.
    return site_->running() ? site_->beginAction() : core.beginParameterAction();
}

void MainWindow::releaseParameterPage()
{
    // Must follow every successful takeParameterPage. Otherwise the page stays taken and every
    // later action is refused.
    if (site_->running())
        site_->endAction();
    else
        core.endParameterAction();
}

MonitorCore::ParamState MainWindow::askDevice(const std::function<void(MonitorCore &)> &send)
{
    // On a running bus the site carries the request through the line's queue to the chosen device
    // and waits for it.
    if (site_->running())
        return site_->ask(send);
    // Sends, then waits with events running until the reply state is settled, so the window keeps
    // repainting meanwhile.
    send(core);
    return core.awaitParameterReply();
}

void MainWindow::endParameterAction(QPushButton *button, MonitorCore::ParamState outcome, const char *caption)
{
    // Green for answered, red for failed.
    if (outcome == ParamAnswered)
        button->setStyleSheet(styleOk);
    else if (outcome == ParamFailed)
        button->setStyleSheet(styleFail);
    // Device commands pass no caption, so the notice then names only the button text.
    if (feedback_)
        feedback_->parameterEnded(button, caption ? tr(caption).trimmed() : QString());
    // Released last, after the notice, so the page is free only once the outcome is shown.
    releaseParameterPage();
}

// Unit and range of every typed parameter, as the core's table gives them.
void MainWindow::showParameterRanges()
{
    for (const Row &row : parameterRows) {
        const ParameterTable::FieldRange &r = ParameterTable::parameter(row.id).range;
        // Skips combo-box rows and rows whose table entry has no unit.
        if (!row.edit || !r.unit)
            continue;
        const QString unit = tr(r.unit);
        // Example: lowest 10.5, highest 16, 1 decimal and unit "V" give "10.5 to 16.0 V". trimmed
        // drops the trailing space when the unit is empty.
        QString tip = tr("%1 to %2 %3")
                          .arg(r.lowest, 0, 'f', r.decimals)
                          .arg(r.highest, 0, 'f', r.decimals)
                          .arg(unit)
                          .trimmed();
        if (r.note)
            tip += QStringLiteral(", ") + tr(r.note);
        // The tooltip says a parameter is read-only when the table forbids writing it, even if the
        // row has a write button.
        if (!ParameterTable::writable(row.id))
            tip += QStringLiteral(", ") + tr("read only");
        (ui->*row.edit)->setToolTip(tip);
    }
}

// --- rows -------------------------------------------------------------------

void MainWindow::readParameterRow(const ParameterRow &row)
{
    QPushButton *button = ui->*row.readButton;
    // A false result means the page was not taken, so there is nothing to release. The button
    // still keeps the idle style set above.
    if (!beginParameterAction(button))
        return;
    const ParameterId id = row.id;
    // id is captured by value because, on a bus, the site may run the function on a device's core.
    const MonitorCore::ParamState outcome = askDevice([id](MonitorCore &c) { c.sendParameterRead(id); });
    // The field is refreshed only from an answer. A failure leaves whatever the operator had
    // typed.
    if (outcome == ParamAnswered)
        showParameterRow(row);
    endParameterAction(button, outcome, row.caption);
}

void MainWindow::showParameterRow(const ParameterRow &row)
{
    // Read from the device shown. On a bus that is the chosen device's core, not the window's own.
    const QString text = device().parameterText(row.id);
    if (row.edit) {
        (ui->*row.edit)->setText(text);
        return;
    }
    QComboBox *list = ui->*row.list;
    const int index = list->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    // Text that matches no entry exactly selects the first entry, not an empty choice.
    list->setCurrentIndex(index < 0 ? 0 : index);
}

void MainWindow::writeParameterRow(const ParameterRow &row)
{
    // The value is taken as the field holds it at the press, before any waiting.
    const QString input = row.edit ? (ui->*row.edit)->text() : (ui->*row.list)->currentText();
    QPushButton *button = ui->*row.writeButton;
    if (!beginParameterAction(button))
        return;
    // The page is handed back with no style, tooltip or notice, so the button stays in the idle
    // style. The check compares the translated text, so it follows the UI language.
    if (row.gated && ui->comboBox->currentText() != tr("Light time")) {
        releaseParameterPage();
        return;
    }
    const ParameterId id = row.id;
    // input is sent as typed. Any scaling or checking is left to the core's sendParameterWrite.
    endParameterAction(button, askDevice([id, input](MonitorCore &c) { c.sendParameterWrite(id, input); }),
                       row.caption);
}

// --- device commands --------------------------------------------------------

void MainWindow::runDeviceCommand(QPushButton *button, DeviceCommand command, bool idleFirst)
{
    // idleFirst false keeps the button's old colour when the page is refused.
    if (!beginParameterAction(button, idleFirst))
        return;
    endParameterAction(button, askDevice([command](MonitorCore &c) { c.sendCommand(command); }));
}

// Both load buttons send the same word; the status lamps show the result.
void MainWindow::switchLoad()
{
    // No idle style, no outcome colour and no notice. The outcome of the ask is dropped, and the
    // status lamps show the result.
    if (!takeParameterPage())
        return;
    // Both load buttons are reset to the plain style before the word is sent.
    ui->pushButton_106->setStyleSheet(stylePlain);
    ui->pushButton_107->setStyleSheet(stylePlain);
    // Both buttons send true, as the comment above the function says.
    askDevice([](MonitorCore &c) { c.sendLoadState(true); });
    releaseParameterPage();
}

// --- sequences --------------------------------------------------------------

// Members run one after another; after a link loss each remaining member only
// resets its button, so the blocks are walked as one list, not as nested
// sequences that would each give up silently.
void MainWindow::runParameterBlocks(std::initializer_list<const ParameterBlock *> blocks)
{
    // Checked once for the whole run. Each member still takes and releases the page on its own.
    if (!sequenceMayRun(*this))
        return;
    for (const ParameterBlock *block : blocks)
        runBlock(*this, *block);
}

// Runs left writes, then the total clears if checkBox is checked, then the middle and right
// writes. The whole run is refused if the page is not free.
void MainWindow::writeConfiguration()
{
    if (!sequenceMayRun(*this))
        return;
    runBlock(*this, leftWrites);
    // The checkbox is read once here, before the middle writes start.
    if (ui->checkBox->isChecked())
        runBlock(*this, totalClears);
    runBlock(*this, middleWrites);
    runBlock(*this, rightWrites);
}

// --- slots ------------------------------------------------------------------

void MainWindow::on_pushButton_clicked() { readParameterRow(row(Id::FloatVoltage)); }
// Each slot picks its row by id. The table above names the same buttons, and the two must agree.
void MainWindow::on_pushButton_8_clicked() { writeParameterRow(row(Id::FloatVoltage)); }
void MainWindow::on_pushButton_4_clicked() { readParameterRow(row(Id::AbsorbVoltage)); }
void MainWindow::on_pushButton_7_clicked() { writeParameterRow(row(Id::AbsorbVoltage)); }
void MainWindow::on_pushButton_2_clicked() { readParameterRow(row(Id::EqualizeVoltage)); }
void MainWindow::on_pushButton_6_clicked() { writeParameterRow(row(Id::EqualizeVoltage)); }
void MainWindow::on_pushButton_3_clicked() { readParameterRow(row(Id::AbsorbTime)); }
void MainWindow::on_pushButton_5_clicked() { writeParameterRow(row(Id::AbsorbTime)); }
void MainWindow::on_pushButton_9_clicked() { readParameterRow(row(Id::EqualizeTime)); }
void MainWindow::on_pushButton_10_clicked() { writeParameterRow(row(Id::EqualizeTime)); }
void MainWindow::on_pushButton_11_clicked() { readParameterRow(row(Id::TemperatureCompensation)); }
void MainWindow::on_pushButton_12_clicked() { writeParameterRow(row(Id::TemperatureCompensation)); }
// Charge limit has only a read slot, as its row has no write button.
void MainWindow::on_pushButton_33_clicked() { readParameterRow(row(Id::ChargeLimit)); }
void MainWindow::on_pushButton_35_clicked() { readParameterRow(row(Id::LithiumCapacity)); }
void MainWindow::on_pushButton_36_clicked() { writeParameterRow(row(Id::LithiumCapacity)); }
void MainWindow::on_pushButton_43_clicked() { readParameterRow(row(Id::LithiumChargeVoltage)); }
void MainWindow::on_pushButton_44_clicked() { writeParameterRow(row(Id::LithiumChargeVoltage)); }
void MainWindow::on_pushButton_39_clicked() { readParameterRow(row(Id::LowVoltageProtect)); }
void MainWindow::on_pushButton_40_clicked() { writeParameterRow(row(Id::LowVoltageProtect)); }
void MainWindow::on_pushButton_41_clicked() { readParameterRow(row(Id::LowVoltageRecover)); }
void MainWindow::on_pushButton_42_clicked() { writeParameterRow(row(Id::LowVoltageRecover)); }
// Over-voltage protection and recovery are read-only rows.
void MainWindow::on_pushButton_47_clicked() { readParameterRow(row(Id::OverVoltageProtect)); }
void MainWindow::on_pushButton_49_clicked() { readParameterRow(row(Id::OverVoltageRecover)); }
void MainWindow::on_pushButton_76_clicked() { readParameterRow(row(Id::SystemVoltage)); }
void MainWindow::on_pushButton_75_clicked() { writeParameterRow(row(Id::SystemVoltage)); }
void MainWindow::on_pushButton_78_clicked() { readParameterRow(row(Id::BatteryType)); }
void MainWindow::on_pushButton_77_clicked() { writeParameterRow(row(Id::BatteryType)); }
void MainWindow::on_pushButton_87_clicked() { readParameterRow(row(Id::BaudRate)); }
void MainWindow::on_pushButton_86_clicked() { writeParameterRow(row(Id::BaudRate)); }
void MainWindow::on_pushButton_54_clicked() { readParameterRow(row(Id::LoadMode)); }
void MainWindow::on_pushButton_53_clicked() { writeParameterRow(row(Id::LoadMode)); }
// Light on and light off are read-only as well.
void MainWindow::on_pushButton_68_clicked() { readParameterRow(row(Id::LightOn)); }
void MainWindow::on_pushButton_69_clicked() { readParameterRow(row(Id::LightOff)); }
void MainWindow::on_pushButton_56_clicked() { readParameterRow(row(Id::NightTime1)); }
void MainWindow::on_pushButton_55_clicked() { writeParameterRow(row(Id::NightTime1)); }
void MainWindow::on_pushButton_57_clicked() { readParameterRow(row(Id::NightTime2)); }
void MainWindow::on_pushButton_58_clicked() { writeParameterRow(row(Id::NightTime2)); }

// The four total clears colour their buttons like parameter actions, with no caption in the
// notice.
void MainWindow::on_pushButton_16_clicked() { runDeviceCommand(ui->pushButton_16, DeviceCommand::ClearGeneratedChargeTotal); }
void MainWindow::on_pushButton_22_clicked() { runDeviceCommand(ui->pushButton_22, DeviceCommand::ClearGeneratedEnergyTotal); }
void MainWindow::on_pushButton_18_clicked() { runDeviceCommand(ui->pushButton_18, DeviceCommand::ClearConsumedChargeTotal); }
void MainWindow::on_pushButton_25_clicked() { runDeviceCommand(ui->pushButton_25, DeviceCommand::ClearConsumedEnergyTotal); }
// Reset keeps its colour when refused.
void MainWindow::on_pushButton_109_clicked() { runDeviceCommand(ui->pushButton_109, DeviceCommand::ResetController, false); }
// Both load buttons run the same switchLoad.
void MainWindow::on_pushButton_106_clicked() { switchLoad(); }
void MainWindow::on_pushButton_107_clicked() { switchLoad(); }

// The One-click buttons each run one block, with sequenceMayRun checking the link first.
void MainWindow::on_pushButton_95_clicked() { runParameterBlocks({&leftReads}); }
void MainWindow::on_pushButton_94_clicked() { runParameterBlocks({&leftWrites}); }
void MainWindow::on_pushButton_90_clicked() { runParameterBlocks({&middleReads}); }
void MainWindow::on_pushButton_91_clicked() { runParameterBlocks({&middleWrites}); }
void MainWindow::on_pushButton_88_clicked() { runParameterBlocks({&rightReads}); }
void MainWindow::on_pushButton_89_clicked() { runParameterBlocks({&rightWrites}); }
// Clears all four totals without the checkBox that gates them in writeConfiguration.
void MainWindow::on_pushButton_92_clicked() { runParameterBlocks({&totalClears}); }
// Reads the three blocks in one walk. The totals have no reads, so they are not part of it.
void MainWindow::on_pushButton_96_clicked() { runParameterBlocks({&leftReads, &middleReads, &rightReads}); }
// Writes the whole configuration through writeConfiguration.
void MainWindow::on_pushButton_110_clicked() { writeConfiguration(); }
