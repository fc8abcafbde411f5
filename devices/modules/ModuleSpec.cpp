/*
 * Builds the table of module rows once. Three analysis modules (pH, Redox, ISE) come from
 * AnalysisRow entries through analysis(), oxygen is an analysis row amended by oxygen(), and two
 * two-channel input modules come from ChannelRow entries through twoChannels(). Each builder
 * expands one short positional row: page names from a first page number, the live code from the
 * configuration code, and coefficient groups from edit lists and a first button number, always
 * with the same three configuration reads. ModuleSpecs() hands out the finished vector.
 */
#include "devices/modules/ModuleSpec.h"

#include "app/core/transport.h"
#include "database/core/records.h"

namespace {

// Joins the prefix and each number in the given order, e.g. names("Edit", {14, 15}) gives Edit14,
// Edit15, for control lists with gaps.
QStringList names(const char *prefix, std::initializer_list<int> numbers)
{
    QStringList out;
    for (int n : numbers)
        out << QString("%1%2").arg(prefix).arg(n);
    return out;
}

// Gives six consecutive names, one per coefficient A0..A5: range("Button", 25) gives Button25 ..
// Button30.
QStringList range(const char *prefix, int first)
{
    QStringList out;
    for (int i = 0; i < 6; ++i)
        out << QString("%1%2").arg(prefix).arg(first + i);
    return out;
}

// Builds the measured polynomial's group at register 20. For "pH" it gives group
// CoefficientspHGroup, heading "pH coefficients" and keys A0: .. A5:. The statuses pair with the
// buttons by position.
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

// Builds the temperature group at register 36 with keys A0_T: .. A5_T:. Its edits are always six
// consecutive names, and its caption names no quantity.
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
    // Each coefficient step reads 12 registers: six coefficients two registers apart. The group
    // values 0 and 1 index coefficients, so the order of the groups in analysis() and
    // twoChannels() must match them.
    return {{211, 1, ModuleReadStep::Termination, 0},
            {20, 12, ModuleReadStep::Coefficients, 0},
            {36, 12, ModuleReadStep::Coefficients, 1}};
}

// Builds the measured value at offset 0 and the temperature at offset 3, in the order they go to
// LiveValues and the monitor windows. The two trailing {} leave unitLabel and mirror empty.
std::vector<ModuleLiveValue> analysisLive(const QString &quantity, const QString &edit, const QString &unit,
                                          const QString &temperatureEdit)
{
    return {{0, quantity + "ValueLabel", quantity, quantity, edit, unit, {}, {}},
            {3, quantity + "TemperatureLabel", "Temperature", "Temperatur", temperatureEdit, QString::fromUtf8("°C"), {},
             {}}};
}

// What differs between the analysis modules; the rest is common to them.
struct AnalysisRow {
    // Rows are filled by position in buildSpecs(), so moving or adding a field here shifts every
    // row's initializers.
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
    // Only the ISE row sets this.
    bool logarithmicFit;
    float *record, *temperatureRecord;
};

// For pH with firstPage 12 this gives TabSheet12 "Opt_pH", TabSheet13 "Mess_pH" and TabSheet14
// "Cal_pH". Fields not set here keep ModuleSpec's defaults: no unit, no one-point or channel page,
// and rawOffset 9.
ModuleSpec analysis(const AnalysisRow &a)
{
    ModuleSpec s;
    const QString quantity = a.quantity;
    s.type = a.type;
    s.name = "Ostrel " + quantity;
    s.configCode = a.configCode;
    // The live request code is the configuration code plus one; the uint8_t cast wraps 255 to 0.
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
    // oxygen() turns this back off.
    s.temperaturePresets = true;
    // TabSheet8 is the page TModuleProductionPage builds, shared by every module.
    s.productionPage = "TabSheet8";
    return s;
}

// The oxygen module: an analysis module with a unit register and a one-point
// calibration page of its own in place of the fitting page.
ModuleSpec oxygen()
{
    // Positionally, A0..A5 sit in Edit34..Edit39 with Button39..Button44, and the temperature
    // group in Edit40..Edit45 with Button45..Button50. The apply question is left empty.
    ModuleSpec s = analysis({DeviceO2, "O2", RequestO2Config, 15, "RadioButton9", "RadioButton10", "Button37", true,
                             range("Edit", 34), 39, 40, 45, "Button96", "Edit46", "mg/l", "Edit47", "SpeedButton5",
                             "IDS_99", "", "IDS_42", "", false, O2Record.Coefficients, O2Record.TempCoefficients});
    // Inserts the unit read right after termination, so the reads become 211, 208, 20, 36.
    s.readSteps.insert(s.readSteps.begin() + 1, {208, 1, ModuleReadStep::Unit, 0});
    // A value of 0 in register 208 checks RadioButton11 (mg/l); any other value checks
    // RadioButton12 (%). Label74 is the live value's unit label.
    s.unit = {"Label58", "Panel15", "O2", "RadioButton11", "RadioButton12", "mg/l", "%", "Button38", 208, "IDS_35",
              "Label74", "IDS_21", "%", "IDS_70", "O2 Unit: "};
    // Positions 2 and 3 match onePoint's defaults pressure = 2 and salinity = 3, the coefficients
    // read as inputs of the calibration.
    s.coefficients[0].labels = {"A0", "A1", "Preassure", "Salinity", "A4", "A5"};
    s.live[0].caption = "Oxygen";
    s.live[0].captionDe = "Sauerstoff";
    s.live[0].unitLabel = s.unit.valueUnitLabel;
    // Edit49 is also the one-point page's temperature edit, so the live temperature shows on both
    // pages.
    s.live[1].mirror = "Edit49";
    s.onePoint = {"O2RawLabel", "Edit48", "mV", "O2CalibrationTemperatureLabel", "Edit49", "Label81", "Edit50",
                  "Reference [mg/l]", "SpeedButton6", "Button51", "IDS_15", "IDS_32", "IDS_43", "IDS_45"};
    // The second column is the unit label's name prefixed with "@".
    s.logHeader = {"IDS_99", "@" + s.unit.valueUnitLabel, "IDS_100"};
    s.temperaturePresets = false;
    // Its calibration shows its own page and leaves the written edits marked.
    s.clearMarksAfterCoefficients = false;
    return s;
}

// What differs between the two-channel input modules.
struct ChannelRow {
    int type;
    const char *name, *quantity, *quantityDe, *pageSuffix;
    uint8_t configCode;
    int firstPage;
    const char *terminationOn, *terminationOff, *terminationWrite;
    QStringList edits1;
    int firstButton1;
    QStringList edits2;
    int firstButton2;
    const char *writeChanges, *edit1, *edit2, *unit, *readButton;
    const char *channelLabel, *calibrate1, *calibrate2;
    const char *logHeader, *applyQuestion, *fitValueCaption, *settingsTitle, *prefix;
    const char *data1, *data2, *monitor1, *monitor2;
    float *record1, *record2;
    bool clearMarksOnSearch, clearMarksAfterCoefficients;
};

// Builds channel n's group. Current with n = 2 gives CoefficientsCurrent2Group, "Koeffizienten
// Strom 2", register 36 and keys A0_2: .. A5_2:. Any n other than 1 takes channel 2's register and
// statuses.
ModuleCoefficients channel(const ChannelRow &c, int n, QStringList edits, int firstButton, float *record)
{
    const QString quantity = c.quantity;
    ModuleCoefficients g;
    g.group = QString("Coefficients%1%2Group").arg(quantity).arg(n);
    g.caption = QString("Coefficients %1 %2").arg(quantity).arg(n);
    g.captionDe = QString("Koeffizienten %1 %2").arg(QString::fromUtf8(c.quantityDe)).arg(n);
    g.edits = std::move(edits);
    g.buttons = range("Button", firstButton);
    g.firstRegister = n == 1 ? 20 : 36;
    g.statuses = n == 1 ? QStringList{"IDS_6", "IDS_7", "IDS_8", "IDS_9", "IDS_10", "IDS_11"}
                        : QStringList{"IDS_84", "IDS_106", "IDS_107", "IDS_108", "IDS_109", "IDS_110"};
    g.settingsHeading = QString("%1 %2 coefficients").arg(quantity).arg(n);
    g.settingsKey = "A%1_" + QString::number(n) + ":";
    // The reader looks for the last four of channel 2 without their colon.
    if (n == 2)
        g.loadKeys = {"A0_2:", "A1_2:", "A2_2", "A3_2", "A4_2", "A5_2"};
    // A fixed column takes the value whichever key matched, including the colon-less keys of
    // channel 2.
    g.valueColumn = 6;
    g.record = record;
    return g;
}

// Current with firstPage 34 gives TabSheet34 "Opt_Strom", TabSheet35 and TabSheet36. Both live
// values share the row's unit.
ModuleSpec twoChannels(const ChannelRow &c)
{
    ModuleSpec s;
    const QString quantity = c.quantity;
    s.type = c.type;
    s.name = c.name;
    s.configCode = c.configCode;
    s.liveCode = uint8_t(c.configCode + 1);
    s.options = {QString("TabSheet%1").arg(c.firstPage), QString("Opt_") + c.pageSuffix};
    s.measuring = {QString("TabSheet%1").arg(c.firstPage + 1), QString("Mess_") + c.pageSuffix};
    s.calibration = {QString("TabSheet%1").arg(c.firstPage + 2), QString("Cal_") + c.pageSuffix};
    s.terminationGroup = quantity + "TerminationGroup";
    s.terminationOn = c.terminationOn;
    s.terminationOff = c.terminationOff;
    s.terminationWrite = c.terminationWrite;
    s.coefficients = {channel(c, 1, c.edits1, c.firstButton1, c.record1),
                      channel(c, 2, c.edits2, c.firstButton2, c.record2)};
    s.writeChanges = c.writeChanges;
    // Here group 0 is channel 1 at register 20 and group 1 is channel 2 at register 36.
    s.readSteps = analysisReads();
    const QString de = QString::fromUtf8(c.quantityDe);
    s.live = {{0, quantity + "1Label", quantity + " 1", de + " 1", c.edit1, c.unit, {}, {}},
              {3, quantity + "2Label", quantity + " 2", de + " 2", c.edit2, c.unit, {}, {}}};
    s.readButton = c.readButton;
    s.channels.label = c.channelLabel;
    s.channels.calibrate1 = c.calibrate1;
    s.channels.calibrate2 = c.calibrate2;
    s.logHeader = {c.logHeader};
    s.applyQuestion = c.applyQuestion;
    s.fitValueCaption = c.fitValueCaption;
    s.settingsTitle = c.settingsTitle;
    // Their settings file has no "Termination: " line.
    s.settingsTermination = false;
    s.settingsPrefix = c.prefix;
    s.dataButtons[0] = {c.data1, true};
    s.dataButtons[1] = {c.data2, true};
    s.dataButtons[2] = {"", false};
    s.monitorTitles[0] = c.monitor1;
    s.monitorTitles[1] = c.monitor2;
    s.clearMarksOnSearch = c.clearMarksOnSearch;
    s.clearMarksAfterCoefficients = c.clearMarksAfterCoefficients;
    s.productionPage = "TabSheet8";
    return s;
}

// The table order is pH, Redox, ISE, O2, Current, Voltage.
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
    // The voltage module keeps no record, and "Start" leaves its marks.
    const ChannelRow channelRows[] = {
        {DeviceStrom, "Ostrel Current In", "Current", "Strom", "Strom", RequestStromConfig, 34, "RadioButton39",
         "RadioButton40", "Button147", range("Edit", 121), 159, range("Edit", 127), 165, "Button171", "Edit133",
         "Edit134", "mA", "SpeedButton18", "Kanal", "Button176", "Button177", "IDS_126", "IDS_93", "IDS_82",
         "Ostrel Current", "Ostrel_Current_", "IDS_40", "IDS_41", "IDS_74", "IDS_77", StromRecord.I1Coefficients,
         StromRecord.I2Coefficients, true, true},
        {DeviceVoltage, "Ostrel Voltage In", "Voltage", "Spannung", "Volt", RequestVoltageConfig, 52,
         "RadioButton53", "RadioButton54", "Button247", QStringList{"Edit202"} + names("Edit", {204, 205, 206, 207, 208}), 270,
         range("Edit", 209), 276, "Button282", "Edit215", "Edit216", "mV", "SpeedButton32", "KanalU", "Button283",
         "Button284", "DateTime;Voltage1;Voltage2", "Write coefficients to Ostrel Voltage Input?",
         "measured value [mV]", "Ostrel Voltage", "Ostrel_Voltage_", "Voltage 1", "Voltage 2", "Voltage Input 1",
         "Voltage Input 2", nullptr, nullptr, false, false},
    };
    std::vector<ModuleSpec> specs;
    for (const AnalysisRow &row : rows)
        specs.push_back(analysis(row));
    specs.push_back(oxygen());
    for (const ChannelRow &row : channelRows)
        specs.push_back(twoChannels(row));
    return specs;
}

} // namespace

const std::vector<ModuleSpec> &ModuleSpecs()
{
    // A function-local static, initialised on the first call only; every later call returns the
    // same vector.
    static const std::vector<ModuleSpec> specs = buildSpecs();
    return specs;
}
