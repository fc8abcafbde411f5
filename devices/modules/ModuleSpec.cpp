#include "devices/modules/ModuleSpec.h"

#include "app/core/transport.h"
#include "database/core/records.h"

namespace {

QStringList names(const char *prefix, std::initializer_list<int> numbers)
{
    QStringList out;
    for (int n : numbers)
        out << QString("%1%2").arg(prefix).arg(n);
    return out;
}

QStringList range(const char *prefix, int first)
{
    QStringList out;
    for (int i = 0; i < 6; ++i)
        out << QString("%1%2").arg(prefix).arg(first + i);
    return out;
}

ModuleCoefficients measured(const QString &quantity, QStringList edits, int firstButton, float *record)
{
    ModuleCoefficients c;
    c.group = "Coefficients" + quantity + "Group";
    c.caption = "Coefficients " + quantity;
    c.captionDe = "Koeffizienten " + quantity;
    c.edits = std::move(edits);
    c.buttons = range("Button", firstButton);
    c.firstRegister = 20;
    c.statuses = {"IDS_6", "IDS_7", "IDS_8", "IDS_9", "IDS_10", "IDS_11"};
    c.settingsHeading = quantity + " coefficients";
    c.settingsKey = "A%1:";
    c.record = record;
    return c;
}

ModuleCoefficients temperature(const QString &quantity, int firstEdit, int firstButton, float *record)
{
    ModuleCoefficients c;
    c.group = "CoefficientsTemperature" + quantity + "Group";
    c.caption = "Coefficients Temperature";
    c.captionDe = "Koeffizienten Temperatur";
    c.edits = range("Edit", firstEdit);
    c.buttons = range("Button", firstButton);
    c.firstRegister = 36;
    c.statuses = {"IDS_22", "IDS_23", "IDS_24", "IDS_25", "IDS_29", "IDS_31"};
    c.settingsHeading = "Temperature coefficients";
    c.settingsKey = "A%1_T:";
    c.record = record;
    return c;
}

// Termination, then both polynomials: the same read for every analysis module.
std::vector<ModuleReadStep> analysisReads()
{
    return {{211, 1, ModuleReadStep::Termination, 0},
            {20, 12, ModuleReadStep::Coefficients, 0},
            {36, 12, ModuleReadStep::Coefficients, 1}};
}

std::vector<ModuleLiveValue> analysisLive(const QString &quantity, const QString &edit, const QString &unit,
                                          const QString &temperatureEdit)
{
    return {{0, quantity + "ValueLabel", quantity, quantity, edit, unit},
            {3, quantity + "TemperatureLabel", "Temperature", "Temperatur", temperatureEdit, QString::fromUtf8("°C")}};
}

ModuleSpec analysis(int type, const QString &quantity, uint8_t configCode, int firstPage, const char *termination[3],
                    bool terminationFirst)
{
    ModuleSpec s;
    s.type = type;
    s.name = "Ostrel " + quantity;
    s.configCode = configCode;
    s.liveCode = uint8_t(configCode + 1);
    s.options = {QString("TabSheet%1").arg(firstPage), "Opt_" + quantity};
    s.measuring = {QString("TabSheet%1").arg(firstPage + 1), "Mess_" + quantity};
    s.calibration = {QString("TabSheet%1").arg(firstPage + 2), "Cal_" + quantity};
    s.terminationGroup = quantity + "TerminationGroup";
    s.terminationOn = termination[0];
    s.terminationOff = termination[1];
    s.terminationWrite = termination[2];
    s.terminationFirst = terminationFirst;
    s.readSteps = analysisReads();
    s.settingsTitle = s.name;
    s.settingsPrefix = "Ostrel_" + quantity + "_";
    s.dataButtons[1] = {"IDS_39", true};
    s.dataButtons[2] = {"", false};
    s.monitorTitles[1] = "IDS_76";
    s.temperaturePresets = true;
    s.productionPage = "TabSheet8";
    return s;
}

std::vector<ModuleSpec> buildSpecs()
{
    std::vector<ModuleSpec> specs;

    const char *ph[3] = {"RadioButton7", "RadioButton8", "Button1"};
    ModuleSpec p = analysis(DevicePh, "pH", RequestPhConfig, 12, ph, false);
    p.coefficients = {measured("pH", QStringList{"Edit10"} + names("Edit", {14, 15, 16, 17, 18}), 25,
                               PhRecord.Coefficients),
                      temperature("pH", 26, 31, PhRecord.TempCoefficients)};
    p.writeChanges = "Button95";
    p.live = analysisLive("pH", "Edit32", QString(), "Edit33");
    p.readButton = "SpeedButton4";
    p.logHeader = {"IDS_98"};
    p.applyQuestion = "IDS_90";
    p.dataButtons[0] = {"IDS_38", true};
    p.monitorTitles[0] = "IDS_38";
    specs.push_back(p);

    const char *redox[3] = {"RadioButton13", "RadioButton14", "Button52"};
    ModuleSpec r = analysis(DeviceRedox, "Redox", RequestRedoxConfig, 18, redox, true);
    r.coefficients = {measured("Redox", range("Edit", 51), 53, RedoxRecord.Coefficients),
                      temperature("Redox", 57, 59, RedoxRecord.TempCoefficients)};
    r.writeChanges = "Button97";
    r.live = analysisLive("Redox", "Edit63", "mV", "Edit64");
    r.readButton = "SpeedButton7";
    r.logHeader = {"IDS_102"};
    r.applyQuestion = "IDS_91";
    r.dataButtons[0] = {"IDS_44", true};
    r.monitorTitles[0] = "IDS_71";
    specs.push_back(r);

    const char *ise[3] = {"RadioButton15", "RadioButton16", "Button65"};
    ModuleSpec i = analysis(DeviceIse, "ISE", RequestIseConfig, 21, ise, true);
    i.coefficients = {measured("ISE", range("Edit", 65), 66, IseRecord.Coefficients),
                      temperature("ISE", 71, 72, IseRecord.TempCoefficients)};
    i.writeChanges = "Button98";
    i.live = analysisLive("ISE", "Edit77", "mg/l", "Edit78");
    i.readButton = "SpeedButton8";
    i.logHeader = {"IDS_101"};
    i.applyQuestion = "IDS_92";
    i.dataButtons[0] = {"IDS_46", true};
    i.monitorTitles[0] = "IDS_72";
    i.logarithmicFit = true;
    specs.push_back(i);
    return specs;
}

} // namespace

const std::vector<ModuleSpec> &ModuleSpecs()
{
    static const std::vector<ModuleSpec> specs = buildSpecs();
    return specs;
}
