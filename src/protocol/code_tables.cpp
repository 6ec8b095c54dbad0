/*
 * Holds the code-to-text tables that the decoders and the parameter page share, plus the table of
 * status-word bits. Each table is a fixed CodeText array wrapped by tableOf into a CodeTable that
 * records its length. Every lookup is a linear scan in array order, so when two entries share a
 * code or a text, the first one wins. textOf maps a code to its untranslated literal, codeOf
 * compares translated texts in a context the caller gives, and codeOfLiteral compares raw
 * literals. recode chains textOf and codeOfLiteral to carry a value between two tables that word
 * it the same way.
 */
#include "code_tables.h"

#include <QCoreApplication>
#include <cstring>

// Texts are marked for the engine's translation context, in which the decoders
// pass them through tr(). Spelled out in full: lupdate does not expand macros.

namespace {

// N is deduced from the array reference, so count always equals the number of initialisers.
template <int N>
constexpr CodeTable tableOf(const CodeText (&entries)[N])
{
    return CodeTable{entries, N};
}

// The order here differs from batteryTypeModbus: "FLD" is 2 here and 3 there, so
// recode(batteryTypeDefine, 2, batteryTypeModbus) gives 3. "LIP" (5) has no Modbus counterpart and
// recodes to -1.
const CodeText batteryTypeDefineEntries[] = {
    {0, QT_TRANSLATE_NOOP("com_protocol_solar", "Customize")},
    {1, QT_TRANSLATE_NOOP("com_protocol_solar", "GEL")},
    {2, QT_TRANSLATE_NOOP("com_protocol_solar", "FLD")},
    {3, QT_TRANSLATE_NOOP("com_protocol_solar", "SEAL")},
    {4, QT_TRANSLATE_NOOP("com_protocol_solar", "LI")},
    {5, QT_TRANSLATE_NOOP("com_protocol_solar", "LIP")},
};
const CodeText batteryTypeModbusEntries[] = {
    {0, QT_TRANSLATE_NOOP("com_protocol_solar", "Customize")},
    {1, QT_TRANSLATE_NOOP("com_protocol_solar", "GEL")},
    {2, QT_TRANSLATE_NOOP("com_protocol_solar", "SEAL")},
    {3, QT_TRANSLATE_NOOP("com_protocol_solar", "FLD")},
    {4, QT_TRANSLATE_NOOP("com_protocol_solar", "LI")},
};
// Example: a fixed 24 V system is code 2, which is 24 / 12.
const CodeText systemVoltageEntries[] = {
    {0, QT_TRANSLATE_NOOP("com_protocol_solar", "Automatic")},
    {1, QT_TRANSLATE_NOOP("com_protocol_solar", "Fixed 12V")},
    {2, QT_TRANSLATE_NOOP("com_protocol_solar", "Fixed 24V")},
    {3, QT_TRANSLATE_NOOP("com_protocol_solar", "Fixed 36V")},
    {4, QT_TRANSLATE_NOOP("com_protocol_solar", "Fixed 48V")},
    {5, QT_TRANSLATE_NOOP("com_protocol_solar", "Fixed 60V")},
    {6, QT_TRANSLATE_NOOP("com_protocol_solar", "Fixed 72V")},
    {7, QT_TRANSLATE_NOOP("com_protocol_solar", "Fixed 84V")},
    {8, QT_TRANSLATE_NOOP("com_protocol_solar", "Fixed 96V")},
    {9, QT_TRANSLATE_NOOP("com_protocol_solar", "Fixed 108V")},
};
// recode(loadModeModbus, 0, loadModeMpptWrite) finds "Normal" and gives 15, and 2 ("Light") gives
// 14.
const CodeText loadModeModbusEntries[] = {
    {0, QT_TRANSLATE_NOOP("com_protocol_solar", "Normal")},
    {1, QT_TRANSLATE_NOOP("com_protocol_solar", "Light time")},
    {2, QT_TRANSLATE_NOOP("com_protocol_solar", "Light")},
    {3, QT_TRANSLATE_NOOP("com_protocol_solar", "Timing")},
};
// The MPPT controller takes other mode codes on write than it reports on read.
const CodeText loadModeMpptWriteEntries[] = {
    {15, QT_TRANSLATE_NOOP("com_protocol_solar", "Normal")},
    {1, QT_TRANSLATE_NOOP("com_protocol_solar", "Light time")},
    {14, QT_TRANSLATE_NOOP("com_protocol_solar", "Light")},
    {3, QT_TRANSLATE_NOOP("com_protocol_solar", "Timing")},
};
// Codes 1 and 2 both read "Light time"; text lookups stop at the first, so "Light time" always
// maps back to 1. recode(loadModeModbus, 2, loadModePwmDefine) gives 3 ("Light").
const CodeText loadModePwmDefineEntries[] = {
    {0, QT_TRANSLATE_NOOP("com_protocol_solar", "Normal")},
    {1, QT_TRANSLATE_NOOP("com_protocol_solar", "Light time")},
    {2, QT_TRANSLATE_NOOP("com_protocol_solar", "Light time")},
    {3, QT_TRANSLATE_NOOP("com_protocol_solar", "Light")},
    {4, QT_TRANSLATE_NOOP("com_protocol_solar", "Timing")},
};
// No entry holds code 2 or "Timing", so recoding Modbus 3 ("Timing") into this table gives -1.
const CodeText loadModeMpptDefineEntries[] = {
    {0, QT_TRANSLATE_NOOP("com_protocol_solar", "Normal")},
    {1, QT_TRANSLATE_NOOP("com_protocol_solar", "Light time")},
    {3, QT_TRANSLATE_NOOP("com_protocol_solar", "Light")},
};
const CodeText chargeStageDefineEntries[] = {
    {0, QT_TRANSLATE_NOOP("com_protocol_solar", "Bulk")},
    {1, QT_TRANSLATE_NOOP("com_protocol_solar", "Absorb")},
    {2, QT_TRANSLATE_NOOP("com_protocol_solar", "Float")},
    {3, QT_TRANSLATE_NOOP("com_protocol_solar", "Equalize")},
};
// strcmp is case-sensitive, so "Bulk" from chargeStageDefine finds no match here, while "Float"
// (Define 2) recodes to 3.
const CodeText chargeStageModbusEntries[] = {
    {0, QT_TRANSLATE_NOOP("com_protocol_solar", "STOP")},
    {1, QT_TRANSLATE_NOOP("com_protocol_solar", "BULK")},
    {2, QT_TRANSLATE_NOOP("com_protocol_solar", "MPPT")},
    {3, QT_TRANSLATE_NOOP("com_protocol_solar", "Float")},
    {4, QT_TRANSLATE_NOOP("com_protocol_solar", "Absorb")},
    {5, QT_TRANSLATE_NOOP("com_protocol_solar", "Equalize")},
    {6, QT_TRANSLATE_NOOP("com_protocol_solar", "Current")},
    {7, QT_TRANSLATE_NOOP("com_protocol_solar", "CV")},
};
const CodeText pvStateEntries[] = {
    {0, QT_TRANSLATE_NOOP("com_protocol_solar", "LOW")},
    {1, QT_TRANSLATE_NOOP("com_protocol_solar", "Generating")},
    {2, QT_TRANSLATE_NOOP("com_protocol_solar", "Hight")},
    {3, QT_TRANSLATE_NOOP("com_protocol_solar", "NO")},
};
const CodeText baudRateEntries[] = {
    {0, QT_TRANSLATE_NOOP("com_protocol_solar", "4800")},
    {1, QT_TRANSLATE_NOOP("com_protocol_solar", "9600")},
    {2, QT_TRANSLATE_NOOP("com_protocol_solar", "14400")},
    {3, QT_TRANSLATE_NOOP("com_protocol_solar", "19200")},
    {4, QT_TRANSLATE_NOOP("com_protocol_solar", "38400")},
    {5, QT_TRANSLATE_NOOP("com_protocol_solar", "43000")},
    {6, QT_TRANSLATE_NOOP("com_protocol_solar", "57600")},
    {7, QT_TRANSLATE_NOOP("com_protocol_solar", "76800")},
    {8, QT_TRANSLATE_NOOP("com_protocol_solar", "115200")},
};
// From code 6 on this table is shifted against baudRate: "57600" is 6 there and 7 here, and
// "56000" exists only here, so it recodes to -1.
const CodeText baudRateDefineEntries[] = {
    {0, QT_TRANSLATE_NOOP("com_protocol_solar", "4800")},
    {1, QT_TRANSLATE_NOOP("com_protocol_solar", "9600")},
    {2, QT_TRANSLATE_NOOP("com_protocol_solar", "14400")},
    {3, QT_TRANSLATE_NOOP("com_protocol_solar", "19200")},
    {4, QT_TRANSLATE_NOOP("com_protocol_solar", "38400")},
    {5, QT_TRANSLATE_NOOP("com_protocol_solar", "43000")},
    {6, QT_TRANSLATE_NOOP("com_protocol_solar", "56000")},
    {7, QT_TRANSLATE_NOOP("com_protocol_solar", "57600")},
    {8, QT_TRANSLATE_NOOP("com_protocol_solar", "115200")},
};

} // namespace

const char *CodeTable::textOf(int code) const
{
    // Returns nullptr for any code not listed; codeOfLiteral turns that into -1, so recode of an
    // unknown code gives -1.
    for (int i = 0; i < count; ++i) {
        if (entries[i].code == code)
            return entries[i].text;
    }
    return nullptr;
}

int CodeTable::codeOf(const QString &text, const char *context) const
{
    for (int i = 0; i < count; ++i) {
        // The context must be the one the literal was marked under ("com_protocol_solar"); without
        // a translation, translate returns the literal itself, so the match still works
        // untranslated.
        if (QCoreApplication::translate(context, entries[i].text) == text)
            return entries[i].code;
    }
    return -1;
}

int CodeTable::codeOfLiteral(const char *text) const
{
    // Guards the nullptr that textOf returns for an unknown code before it reaches strcmp.
    if (!text)
        return -1;
    for (int i = 0; i < count; ++i) {
        if (std::strcmp(entries[i].text, text) == 0)
            return entries[i].code;
    }
    return -1;
}

int recode(const CodeTable &from, int code, const CodeTable &to)
{
    // Example: recode(baudRate, 6, baudRateDefine) takes "57600" and returns 7.
    return to.codeOfLiteral(from.textOf(code));
}

namespace CodeTables {
const CodeTable batteryTypeDefine = tableOf(batteryTypeDefineEntries);
const CodeTable batteryTypeModbus = tableOf(batteryTypeModbusEntries);
const CodeTable systemVoltage = tableOf(systemVoltageEntries);
const CodeTable loadModeModbus = tableOf(loadModeModbusEntries);
const CodeTable loadModeMpptWrite = tableOf(loadModeMpptWriteEntries);
const CodeTable loadModePwmDefine = tableOf(loadModePwmDefineEntries);
const CodeTable loadModeMpptDefine = tableOf(loadModeMpptDefineEntries);
const CodeTable chargeStageDefine = tableOf(chargeStageDefineEntries);
const CodeTable chargeStageModbus = tableOf(chargeStageModbusEntries);
const CodeTable pvState = tableOf(pvStateEntries);
const CodeTable baudRate = tableOf(baudRateEntries);
const CodeTable baudRateDefine = tableOf(baudRateDefineEntries);
}

// The masks run one bit each from 0x001 to 0x400 in array order, with the load entry using LoadOff
// (0x008) and no metric. More initialisers than Count would not compile, and fewer would leave
// zeroed entries.
const StatusBit StatusBits::table[StatusBits::Count] = {
    {0x001, "lowVoltage", QT_TRANSLATE_NOOP("MainWindow", "Low voltage"), "Low voltage", "solar_fault_low_voltage"},
    {0x002, "overLoad", QT_TRANSLATE_NOOP("MainWindow", "Over load"), "Over load", "solar_fault_over_load"},
    {0x004, "shortCircuit", QT_TRANSLATE_NOOP("MainWindow", "Short circut"), "Short circuit",
     "solar_fault_short_circuit"},
    {LoadOff, "loadOff", QT_TRANSLATE_NOOP("MainWindow", "Load off"), "Load", nullptr},
    {0x010, "batteryOver", QT_TRANSLATE_NOOP("MainWindow", "Battery Over"), "Battery Over",
     "solar_fault_battery_over_voltage"},
    {0x020, "internalOverHeat", QT_TRANSLATE_NOOP("MainWindow", "internal over hear"), "Internal overheat",
     "solar_fault_internal_overheat"},
    {0x040, "pvOver", QT_TRANSLATE_NOOP("MainWindow", "PV over"), "PV over", "solar_fault_pv_over_voltage"},
    {0x080, "pvNotConnected", QT_TRANSLATE_NOOP("MainWindow", "PV not connected"), "PV not connected",
     "solar_fault_pv_not_connected"},
    {0x100, "internalTemperatureFault", QT_TRANSLATE_NOOP("MainWindow", "internal temperature"),
     "Internal temperature", "solar_fault_internal_temperature"},
    {0x200, "selfCheckError", QT_TRANSLATE_NOOP("MainWindow", "Self-check error"), "Self-check error",
     "solar_fault_self_check_error"},
    {0x400, "parameterNotCalibrated", QT_TRANSLATE_NOOP("MainWindow", "Parameter not calibration"),
     "Parameter not calibrated", "solar_fault_parameter_not_calibrated"},
};
