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

// What differs between the analysis modules; the rest is common to them.
struct AnalysisRow {
    int type;
    const char *quantity;
    uint8_t configCode;
    int firstPage;                       // options page; measuring and calibration follow
    const char *terminationOn, *terminationOff, *terminationWrite;
    bool terminationFirst;
    QStringList edits;                   // A0..A5
    int firstButton;
    int firstTemperatureEdit, firstTemperatureButton;
    const char *writeChanges;
    const char *valueEdit, *unit, *temperatureEdit, *readButton;
    const char *logHeader, *applyQuestion, *dataButton, *monitorTitle;
    bool logarithmicFit;
    float *record, *temperatureRecord;
};

ModuleSpec analysis(const AnalysisRow &a)
{
    ModuleSpec s;
    const QString quantity = a.quantity;
    s.type = a.type;
    s.name = "Ostrel " + quantity;
    s.configCode = a.configCode;
    s.liveCode = uint8_t(a.configCode + 1);
    s.options = {QString("TabSheet%1").arg(a.firstPage), "Opt_" + quantity};
    s.measuring = {QString("TabSheet%1").arg(a.firstPage + 1), "Mess_" + quantity};
    s.calibration = {QString("TabSheet%1").arg(a.firstPage + 2), "Cal_" + quantity};
    s.terminationGroup = quantity + "TerminationGroup";
    s.terminationOn = a.terminationOn;
    s.terminationOff = a.terminationOff;
    s.terminationWrite = a.terminationWrite;
    s.terminationFirst = a.terminationFirst;
    s.coefficients = {measured(quantity, a.edits, a.firstButton, a.record),
                      temperature(quantity, a.firstTemperatureEdit, a.firstTemperatureButton, a.temperatureRecord)};
    s.writeChanges = a.writeChanges;
    s.readSteps = analysisReads();
    s.live = analysisLive(quantity, a.valueEdit, QString::fromUtf8(a.unit), a.temperatureEdit);
    s.readButton = a.readButton;
    s.logHeader = {a.logHeader};
    s.applyQuestion = a.applyQuestion;
    s.settingsTitle = s.name;
    s.settingsPrefix = "Ostrel_" + quantity + "_";
    s.dataButtons[0] = {a.dataButton, true};
    s.dataButtons[1] = {"IDS_39", true};
    s.dataButtons[2] = {"", false};
    s.monitorTitles[0] = a.monitorTitle;
    s.monitorTitles[1] = "IDS_76";
    s.logarithmicFit = a.logarithmicFit;
    s.temperaturePresets = true;
    s.productionPage = "TabSheet8";
    return s;
}

std::vector<ModuleSpec> buildSpecs()
{
    const AnalysisRow rows[] = {
        {DevicePh, "pH", RequestPhConfig, 12, "RadioButton7", "RadioButton8", "Button1", false,
         QStringList{"Edit10"} + names("Edit", {14, 15, 16, 17, 18}), 25, 26, 31, "Button95", "Edit32", "", "Edit33",
         "SpeedButton4", "IDS_98", "IDS_90", "IDS_38", "IDS_38", false, PhRecord.Coefficients,
         PhRecord.TempCoefficients},
        {DeviceRedox, "Redox", RequestRedoxConfig, 18, "RadioButton13", "RadioButton14", "Button52", true,
         range("Edit", 51), 53, 57, 59, "Button97", "Edit63", "mV", "Edit64", "SpeedButton7", "IDS_102", "IDS_91",
         "IDS_44", "IDS_71", false, RedoxRecord.Coefficients, RedoxRecord.TempCoefficients},
        {DeviceIse, "ISE", RequestIseConfig, 21, "RadioButton15", "RadioButton16", "Button65", true,
         range("Edit", 65), 66, 71, 72, "Button98", "Edit77", "mg/l", "Edit78", "SpeedButton8", "IDS_101", "IDS_92",
         "IDS_46", "IDS_72", true, IseRecord.Coefficients, IseRecord.TempCoefficients},
    };
    std::vector<ModuleSpec> specs;
    for (const AnalysisRow &row : rows)
        specs.push_back(analysis(row));
    return specs;
}

} // namespace

const std::vector<ModuleSpec> &ModuleSpecs()
{
    static const std::vector<ModuleSpec> specs = buildSpecs();
    return specs;
}
