// The parameter actions by id: the table says which request carries an id
// under the protocol and controller type of the moment; one request on
// mainEngine at a time, waited for with events running, guarded by
// paramRequestState against the refresh cycle and other actions.
#include "monitor_core.h"

namespace {

constexpr int LoadSwitchWord = 0x0FF7;
// The same word with bit 3 (load off) set: the only difference between on and off.
constexpr int LoadOffWord = LoadSwitchWord | 0x008;

} // namespace

bool MonitorCore::parameterPageIdle() const
{
    return linkIsUp() && paramRequestState == ParamState::Idle;
}

bool MonitorCore::beginParameterAction()
{
    if (!linkIsUp()) {
        emit parameterFinished(ParameterOutcome::LinkDown, -1);
        return false;
    }
    if (paramRequestState != ParamState::Idle)
        return false;
    paramRequestState = ParamState::Pending;
    return true;
}

void MonitorCore::endParameterAction()
{
    paramRequestState = ParamState::Idle;
}

// Waits for the outcome of the request just issued on mainEngine. Returns
// Answered or Failed, or Idle when the link went down.
MonitorCore::ParamState MonitorCore::awaitParameterReply()
{
    for (;;) {
        // Only mainEngine's outcome moves the state on (see the link slots);
        // a request the engine refused has reported before the call returned.
        if (paramRequestState == ParamState::Answered || paramRequestState == ParamState::Failed) {
            finishParameter(paramRequestState);
            return paramRequestState;
        }
        if (!linkIsUp()) {
            paramRequestState = ParamState::Idle;
            finishParameter(ParamState::Idle);
            return ParamState::Idle;
        }
        wait(waitSliceMs_);
    }
}

MonitorCore::ParameterOutcome MonitorCore::outcomeOf(ParamState state) const
{
    using F = com_protocol_solar::FailureReason;
    if (state == ParamState::Answered)
        return ParameterOutcome::Answered;
    if (state != ParamState::Failed)
        return ParameterOutcome::LinkDown;
    switch (mainEngine.failureReason) {
    case F::NoAnswer:
        return lastExceptionCode_ >= 0 ? ParameterOutcome::Exception : ParameterOutcome::NoAnswer;
    case F::NotAvailable: return ParameterOutcome::NotAvailable;
    case F::CompanionUnknown: return ParameterOutcome::CompanionUnknown;
    case F::ValueRefused: return ParameterOutcome::ValueRefused;
    }
    return ParameterOutcome::NoAnswer;
}

// Tells why the action ended as it did.
void MonitorCore::finishParameter(ParamState state)
{
    const ParameterOutcome outcome = outcomeOf(state);
    emit parameterFinished(outcome, outcome == ParameterOutcome::Exception ? lastExceptionCode_ : -1);
}

MonitorCore::ParameterOutcome MonitorCore::endLineParameter(int *exceptionCode)
{
    const ParameterOutcome outcome = outcomeOf(linkIsUp() ? paramRequestState : ParamState::Idle);
    const int code = outcome == ParameterOutcome::Exception ? lastExceptionCode_ : -1;
    if (exceptionCode)
        *exceptionCode = code;
    paramRequestState = ParamState::Idle;
    emit parameterFinished(outcome, code);
    return outcome;
}

MonitorCore::ParamState MonitorCore::readParameter(ParameterId id)
{
    sendParameterRead(id);
    return awaitParameterReply();
}

void MonitorCore::sendParameterRead(ParameterId id)
{
    const ParameterTable::Parameter &p = ParameterTable::parameter(id);
    linkStats_.setMainKind(RequestKind::ParameterRead);
    issueParameterRead(p.define, p.reg);
}

void MonitorCore::issueParameterRead(const ParameterTable::DefineRead &define, quint16 reg)
{
    using ParameterTable::ChosenBy;
    switch (mainEngine.protocol()) {
    case ProtocolModbusRtu:
        mainEngine.modbusRtuReadRegisters(reg, 1);
        return;
    case ProtocolModbusTcp:
        mainEngine.modbusTcpReadRegisters(reg, 1);
        return;
    case ProtocolDefine:
        break;
    default:
        mainEngine.reportFailure();
        return;
    }

    ParameterTable::Request request = nullptr;
    switch (define.chosenBy) {
    case ChosenBy::Nothing:
        request = define.pwm;
        break;
    case ChosenBy::Setting:
        // An unknown type must still end the action, as a failure.
        if (controllerSetting == QLatin1String("PWM"))
            request = define.pwm;
        else if (controllerSetting == QLatin1String("MPPT"))
            request = define.mppt;
        break;
    case ChosenBy::EngineType:
        if (mainEngine.controllerType() == ControllerPwm)
            request = define.pwm;
        else if (mainEngine.controllerType() == ControllerMppt)
            request = define.mppt;
        break;
    }
    if (request)
        (mainEngine.*request)();
    else
        mainEngine.reportFailure();
}

MonitorCore::ParamState MonitorCore::writeParameter(ParameterId id, const QString &input)
{
    sendParameterWrite(id, input);
    return awaitParameterReply();
}

void MonitorCore::sendParameterWrite(ParameterId id, const QString &input)
{
    using ParameterTable::Scale;
    const ParameterTable::Parameter &p = ParameterTable::parameter(id);
    linkStats_.setMainKind(RequestKind::ParameterWrite);
    if (!p.write) {
        // A read-only setting has no frame to carry it.
        mainEngine.reportFailure(com_protocol_solar::FailureReason::NotAvailable);
    } else if (p.scale != Scale::Code) {
        (mainEngine.*p.write)(ParameterTable::scaledInput(input, p.scale));
    } else {
        // A list text without a code is refused without a frame.
        const int code = ParameterTable::codeOf(id, mainEngine.protocol(), input);
        if (code < 0)
            mainEngine.reportFailure(com_protocol_solar::FailureReason::ValueRefused);
        else
            (mainEngine.*p.write)(code);
    }
}

MonitorCore::ParamState MonitorCore::runCommand(DeviceCommand command)
{
    sendCommand(command);
    return awaitParameterReply();
}

void MonitorCore::sendCommand(DeviceCommand command)
{
    linkStats_.setMainKind(RequestKind::Command);
    switch (command) {
    case DeviceCommand::ClearGeneratedChargeTotal: mainEngine.clearGeneratedChargeTotal(); break;
    case DeviceCommand::ClearGeneratedEnergyTotal: mainEngine.clearGeneratedEnergyTotal(); break;
    case DeviceCommand::ClearConsumedChargeTotal: mainEngine.clearConsumedChargeTotal(); break;
    case DeviceCommand::ClearConsumedEnergyTotal: mainEngine.clearConsumedEnergyTotal(); break;
    case DeviceCommand::ResetController: mainEngine.resetController(); break;
    }
}

// Both load buttons send the same word; the status word shows the result.
MonitorCore::ParamState MonitorCore::requestLoadSwitch()
{
    sendLoadState(true);
    return awaitParameterReply();
}

QString MonitorCore::parameterText(ParameterId id) const
{
    return ParameterTable::shownText(id, mainEngine.deviceData);
}

// Sets the load as asked: on is the load buttons' very word, off the same
// word with the load-off bit set (the buttons' word only ever switches on).
MonitorCore::ParamState MonitorCore::requestLoadState(bool on)
{
    sendLoadState(on);
    return awaitParameterReply();
}

void MonitorCore::sendLoadState(bool on)
{
    linkStats_.setMainKind(RequestKind::Command);
    mainEngine.writeControlWord(on ? LoadSwitchWord : LoadOffWord);
}
