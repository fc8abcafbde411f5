/*
 * Builds, once, the table that module pages read their layout and protocol from: one ModuleRow per
 * module type, holding the names of its controls, its registers, read steps, live values,
 * settings-file keys and captions. Small helpers build the shared parts: polynomial groups,
 * terminations, read steps and live values. Each family of modules has a builder: analysis
 * modules, two-channel inputs and I/O modules. Per-module functions then override single fields of
 * what that builder returns. ModuleRowTable builds the table on its first call and returns the
 * same static vector afterwards, so a page can keep a reference to its row.
 */
#include "devices/modules/ModuleRows.h"

#include "app/core/transport.h"
#include "database/core/records.h"

namespace {

// Status texts of the coefficient writes from register 20 and from 36.
const QStringList kFirstStatuses{"IDS_6", "IDS_7", "IDS_8", "IDS_9", "IDS_10", "IDS_11"};
// Status lists for the second polynomial at register 36. The inputs list serves the two-channel
// inputs and the pulse input; the outputs list serves the current-output and relay modules.
// Polynomials at register 20 all take kFirstStatuses.
const QStringList kInput2Statuses{"IDS_84", "IDS_106", "IDS_107", "IDS_108", "IDS_109", "IDS_110"};
const QStringList kOutput2Statuses{"IDS_131", "IDS_132", "IDS_133", "IDS_134", "IDS_135", "IDS_136"};

// Fills the fields every coefficient group shares. The settings heading and key, value column and
// load keys are left to the callers, which set them on the returned copy.
ModuleCoefficients polynomial(const QString &group, const QString &caption, const QString &captionDe,
                              QStringList edits, QStringList buttons, uint16_t firstRegister,
                              const QStringList &statuses, float *record)
{
    ModuleCoefficients c;
    c.group = group;
    c.caption = caption;
    c.captionDe = captionDe;
    // The status list is cut to the number of edits before the edits are moved out below; after
    // the move, edits.size() no longer gives the count. For example, the relay's two edits keep
    // only the first two statuses.
    c.statuses = statuses.mid(0, edits.size());
    c.edits = std::move(edits);
    c.buttons = std::move(buttons);
    c.firstRegister = firstRegister;
    c.record = record;
    return c;
}

// A measured-quantity polynomial starts at register 20 with the first status list. Its settings
// key keeps the %1 placeholder for the coefficient number.
ModuleCoefficients measured(const QString &quantity, QStringList edits, QStringList buttons, float *record)
{
    ModuleCoefficients c = polynomial("Coefficients" + quantity + "Group", "Coefficients " + quantity,
                                      "Koeffizienten " + quantity, std::move(edits), std::move(buttons), 20,
                                      kFirstStatuses, record);
    c.settingsHeading = quantity + " coefficients";
    c.settingsKey = "A%1:";
    return c;
}

// The temperature polynomial starts at register 36 and carries a status list of its own, six
// entries long.
ModuleCoefficients temperature(const QString &quantity, QStringList edits, QStringList buttons, float *record)
{
    ModuleCoefficients c = polynomial("CoefficientsTemperature" + quantity + "Group", "Coefficients Temperature",
                                      "Koeffizienten Temperatur", std::move(edits), std::move(buttons),
                                      36, {"IDS_22", "IDS_23", "IDS_24", "IDS_25", "IDS_29", "IDS_31"}, record);
    c.settingsHeading = "Temperature coefficients";
    c.settingsKey = "A%1_T:";
    return c;
}

// Sets only the group and the three control names. Caption, status, panel and register keep their
// ModuleSwitch defaults unless the caller sets them, as modbusCan does for both of its switches.
ModuleSwitch termination(const QString &group, const char *on, const char *off, const char *write)
{
    ModuleSwitch t;
    t.group = group;
    t.on = on;
    t.off = off;
    t.write = write;
    return t;
}

// Termination, then both polynomials: the same read for every analysis module.
std::vector<ModuleReadStep> analysisReads()
{
    // Runs in this order: the termination at 211, then twelve registers from 20 and from 36. The
    // last field, 0 or 1, matches the position of each polynomial in the coefficients list that
    // analysis and twoChannels build.
    return {{211, 1, ModuleReadStep::Termination, 0},
            {20, 12, ModuleReadStep::Coefficients, 0},
            {36, 12, ModuleReadStep::Coefficients, 1}};
}

std::vector<ModuleLiveValue> analysisLive(const QString &quantity, const QString &edit, const QString &unit,
                                          const QString &temperatureEdit)
{
    // Two live values: the module's own quantity at 0 with the row's unit, and the temperature at
    // 3 in °C. Each is shown in the edit the row names.
    return {{0, quantity + "ValueLabel", quantity, quantity, edit, unit, {}, {}},
            {3, quantity + "TemperatureLabel", "Temperature", "Temperatur", temperatureEdit, QString::fromUtf8("°C"), {},
             {}}};
}

// What differs between the analysis modules; the rest is common to them.
struct AnalysisRow {
    int type;
    const char *quantity;
    uint8_t configCode;
    const char *optionsPage, *measuringPage, *calibrationPage;
    const char *terminationOn, *terminationOff, *terminationWrite;
    // Among the rows built below, only pH has this false.
    bool terminationFirst;
    QStringList edits, buttons;                      // A0..A5 and their writes
    QStringList temperatureEdits, temperatureButtons;
    const char *writeChanges;
    const char *valueEdit, *unit, *temperatureEdit, *readButton;
    const char *logHeader, *applyQuestion, *dataButton, *monitorTitle;
    // True only for the ISE row; it switches the fitting page to its logarithmic setup.
    bool logarithmicFit;
    float *record, *temperatureRecord;
    DeviceTypeRow::MenuItem menuItem;
};

// Turns one AnalysisRow into a full row. The name, page names and settings prefix are all derived
// from the quantity; for example "pH" gives "Ostrel pH", "Opt_pH" and "Ostrel_pH_".
ModuleRow analysis(const AnalysisRow &a)
{
    ModuleRow s;
    const QString quantity = a.quantity;
    s.type = a.type;
    s.name = "Ostrel " + quantity;
    s.moduleMenuItem = a.menuItem;
    s.configCode = a.configCode;
    // The live request code is the one after the configuration code. Being uint8_t, a
    // configuration code of 255 would wrap this to 0.
    s.liveCode = uint8_t(a.configCode + 1);
    s.options = {a.optionsPage, "Opt_" + quantity};
    s.measuring = {a.measuringPage, "Mess_" + quantity};
    s.calibration = {a.calibrationPage, "Cal_" + quantity};
    // The termination is the row's only switch, so it sits at index 0, where WriteTermination in
    // the page class looks for it.
    s.switches = {termination(quantity + "TerminationGroup", a.terminationOn, a.terminationOff, a.terminationWrite)};
    s.terminationFirst = a.terminationFirst;
    s.coefficients = {measured(quantity, a.edits, a.buttons, a.record),
                      temperature(quantity, a.temperatureEdits, a.temperatureButtons, a.temperatureRecord)};
    s.writeChanges = a.writeChanges;
    s.readSteps = analysisReads();
    s.live = analysisLive(quantity, a.valueEdit, QString::fromUtf8(a.unit), a.temperatureEdit);
    s.readButton = a.readButton;
    s.logHeader = {a.logHeader};
    s.applyQuestion = a.applyQuestion;
    s.settingsTitle = s.name;
    s.settingsPrefix = "Ostrel_" + quantity + "_";
    // The first two data buttons are used; the third has empty text and false.
    s.dataButtons[0] = {a.dataButton, true};
    s.dataButtons[1] = {"IDS_39", true};
    s.dataButtons[2] = {"", false};
    s.monitorTitles[0] = a.monitorTitle;
    s.monitorTitles[1] = "IDS_76";
    // Without the flag, the fitting fields keep their defaults. With it, the left axis caption is
    // set and the logarithm is turned on.
    if (a.logarithmicFit) {
        s.fitting.leftAxis = "IDS_83";
        s.fitting.logarithm = true;
    }
    s.temperaturePresets = true;
    s.productionPage = "TabSheet8";
    return s;
}

// The oxygen module: an analysis module with a unit register and a one-point
// calibration page of its own in place of the fitting page.
ModuleRow oxygen()
{
    // Built as an analysis module with empty apply question and monitor title. The lines below
    // then add or replace what differs for oxygen.
    ModuleRow s = analysis({DeviceO2, "O2", RequestO2Config, "TabSheet15", "TabSheet16", "TabSheet17", "RadioButton9", "RadioButton10", "Button37", true,
                             QStringList{"Edit34", "Edit35", "Edit36", "Edit37", "Edit38", "Edit39"},
                             QStringList{"Button39", "Button40", "Button41", "Button42", "Button43", "Button44"},
                             QStringList{"Edit40", "Edit41", "Edit42", "Edit43", "Edit44", "Edit45"},
                             QStringList{"Button45", "Button46", "Button47", "Button48", "Button49", "Button50"},
                             "Button96", "Edit46", "mg/l", "Edit47", "SpeedButton5",
                             "IDS_99", "", "IDS_42", "", false, O2Record.Coefficients, O2Record.TempCoefficients,
                             {5, "OstrelO21", "Ostrel O2"}});
    // Inserting at position 1 gives the order: termination (211), unit (208), coefficients from
    // 20, coefficients from 36.
    s.readSteps.insert(s.readSteps.begin() + 1, {208, 1, ModuleReadStep::Unit, 0});
    // The unit register is 208, the same address the read step above uses.
    s.unit = {"Label58", "Panel15", "O2", "RadioButton11", "RadioButton12", "mg/l", "%", "Button38", 208, "IDS_35",
              "Label74", "IDS_21", "%", "IDS_70", "O2 Unit: "};
    // Replaces the captions of the six measured coefficients.
    s.coefficients[0].labels = {"A0", "A1", "Preassure", "Salinity", "A4", "A5"};
    s.live[0].caption = "Oxygen";
    s.live[0].captionDe = "Sauerstoff";
    // The oxygen value takes its unit caption from the unit's value label, so it follows the unit
    // that was last chosen.
    s.live[0].unitLabel = s.unit.valueUnitLabel;
    // Edit49 is the same edit the one-point section below names for its calibration temperature.
    // The temperature live value therefore also fills that field.
    s.live[1].mirror = "Edit49";
    s.onePoint = {"O2RawLabel", "Edit48", "mV", "O2CalibrationTemperatureLabel", "Edit49", "Label81", "Edit50",
                  "Reference [mg/l]", "SpeedButton6", "Button51", "IDS_15", "IDS_32", "IDS_43", "IDS_45"};
    // Three log columns; the middle one is built from the unit's value label with a leading "@".
    s.logHeader = {"IDS_99", "@" + s.unit.valueUnitLabel, "IDS_100"};
    // Oxygen alone among the analysis rows turns the temperature presets off.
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
    const char *optionsPage, *measuringPage, *calibrationPage;
    const char *terminationOn, *terminationOff, *terminationWrite;
    QStringList edits1, buttons1;
    QStringList edits2, buttons2;
    const char *writeChanges, *edit1, *edit2, *unit, *readButton;
    const char *channelLabel, *calibrate1, *calibrate2;
    const char *logHeader, *applyQuestion, *fitValueCaption, *settingsTitle, *prefix;
    const char *data1, *data2, *monitor1, *monitor2;
    float *record1, *record2;
    bool clearMarksOnSearch, clearMarksAfterCoefficients;
    DeviceTypeRow::MenuItem menuItem;
};

// Builds the polynomial of channel n. n == 1 takes register 20 and the first status list. Any
// other n takes register 36 and the input-2 statuses.
ModuleCoefficients channel(const ChannelRow &c, int n, QStringList edits, QStringList buttons, float *record)
{
    const QString quantity = c.quantity;
    ModuleCoefficients g = polynomial(QString("Coefficients%1%2Group").arg(quantity).arg(n),
                                      QString("Coefficients %1 %2").arg(quantity).arg(n),
                                      QString("Koeffizienten %1 %2").arg(QString::fromUtf8(c.quantityDe)).arg(n),
                                      std::move(edits), std::move(buttons), n == 1 ? 20 : 36,
                                      n == 1 ? kFirstStatuses : kInput2Statuses, record);
    g.settingsHeading = QString("%1 %2 coefficients").arg(quantity).arg(n);
    // The key keeps the channel number after the placeholder; for example, channel 2 gives
    // "A%1_2:".
    g.settingsKey = "A%1_" + QString::number(n) + ":";
    // The reader looks for the last four of channel 2 without their colon.
    if (n == 2)
        g.loadKeys = {"A0_2:", "A1_2:", "A2_2", "A3_2", "A4_2", "A5_2"};
    g.valueColumn = 6;
    return g;
}

// Turns one ChannelRow into a full row. There is no temperature polynomial: two channel
// polynomials take registers 20 and 36, and the channel controls lead to calibration.
ModuleRow twoChannels(const ChannelRow &c)
{
    ModuleRow s;
    const QString quantity = c.quantity;
    s.type = c.type;
    s.name = c.name;
    s.moduleMenuItem = c.menuItem;
    s.configCode = c.configCode;
    // The live code follows the same configuration-code-plus-one rule as analysis.
    s.liveCode = uint8_t(c.configCode + 1);
    s.options = {c.optionsPage, QString("Opt_") + c.pageSuffix};
    s.measuring = {c.measuringPage, QString("Mess_") + c.pageSuffix};
    s.calibration = {c.calibrationPage, QString("Cal_") + c.pageSuffix};
    s.switches = {termination(quantity + "TerminationGroup", c.terminationOn, c.terminationOff, c.terminationWrite)};
    s.coefficients = {channel(c, 1, c.edits1, c.buttons1, c.record1),
                      channel(c, 2, c.edits2, c.buttons2, c.record2)};
    s.writeChanges = c.writeChanges;
    s.readSteps = analysisReads();
    const QString de = QString::fromUtf8(c.quantityDe);
    // The two channels use the same offsets, 0 and 3, as an analysis module's value and
    // temperature, and both carry the row's unit.
    s.live = {{0, quantity + "1Label", quantity + " 1", de + " 1", c.edit1, c.unit, {}, {}},
              {3, quantity + "2Label", quantity + " 2", de + " 2", c.edit2, c.unit, {}, {}}};
    s.readButton = c.readButton;
    s.channels.label = c.channelLabel;
    s.channels.calibrate1 = c.calibrate1;
    s.channels.calibrate2 = c.calibrate2;
    s.logHeader = {c.logHeader};
    s.applyQuestion = c.applyQuestion;
    s.fitting.valueCaption = c.fitValueCaption;
    s.settingsTitle = c.settingsTitle;
    // The channel modules keep the termination out of their settings file and, by the next field,
    // out of "write changes".
    s.settingsTermination = false;
    // The termination has its own "write" button; "write changes" leaves it out.
    s.terminationInWriteChanges = false;
    s.settingsPrefix = c.prefix;
    s.dataButtons[0] = {c.data1, true};
    s.dataButtons[1] = {c.data2, true};
    s.dataButtons[2] = {"", false};
    s.monitorTitles[0] = c.monitor1;
    s.monitorTitles[1] = c.monitor2;
    // These flags come from the ChannelRow. The current input sets both true; the voltage input
    // sets both false.
    s.clearMarksOnSearch = c.clearMarksOnSearch;
    s.clearMarksAfterCoefficients = c.clearMarksAfterCoefficients;
    s.productionPage = "TabSheet8";
    return s;
}

// What the I/O modules share: the production page, no raw value for the
// fitting page, and marks that the end of a coefficient run leaves alone.
ModuleRow ioModule(int type, const char *name, uint8_t configCode, ModulePageName options)
{
    // Returns only the common fields. Callers fill in coefficients, pages, read steps and
    // everything else per module.
    ModuleRow s;
    s.type = type;
    s.name = name;
    s.configCode = configCode;
    s.options = std::move(options);
    // A raw offset of -1 is how these rows mark that the fitting page has no raw value to take.
    s.rawOffset = -1;
    s.clearMarksAfterCoefficients = false;
    s.productionPage = "TabSheet8";
    return s;
}

// The current-output module: two polynomials written to the outputs, a
// temporary value per output, calibration by typed points on the fitting
// page; no live read, termination or settings file.
ModuleRow currentOutput()
{
    // The row sets no live code and no live values, and has no switches. Its two pages are options
    // and calibration.
    ModuleRow s = ioModule(DeviceStromout, "Ostrel Current Out", RequestStromoutConfig, {"TabSheet41", "Opt_Strom_Out"});
    s.moduleMenuItem = {11, "OstrelStromOut1", "Ostrel StromOut"};
    s.calibration = {"TabSheet42", "Cal_Strom_Out"};
    s.coefficients = {polynomial("CoefficientsCurrentOutput1Group", "Coefficients Current Output 1",
                                 "Koeffizienten Stromausgang 1", QStringList{"Edit157", "Edit158", "Edit159", "Edit160", "Edit161", "Edit162"},
                                 QStringList{"Button204", "Button205", "Button206", "Button207", "Button208", "Button209"}, 20,
                                 kFirstStatuses, StromoutRecord.I1Coefficients),
                      polynomial("CoefficientsCurrentOutput2Group", "Coefficients Current Output 2",
                                 "Koeffizienten Stromausgang 2", QStringList{"Edit163", "Edit164", "Edit165", "Edit166", "Edit167", "Edit168"},
                                 QStringList{"Button210", "Button211", "Button212", "Button213", "Button214", "Button215"}, 36,
                                 kOutput2Statuses, StromoutRecord.I2Coefficients)};
    // The temporary values sit at registers 248 and 250, the same two addresses the relay's
    // temporaries use.
    s.temporaries = {{"CurrentOutput1Label", "Current Output 1", "Stromausgang 1", "Edit153", "Button192", 248, "IDS_137"},
                     {"CurrentOutput2Label", "Current Output 2", "Stromausgang 2", "Edit156", "Button203", 250, "IDS_138"}};
    s.writeChanges = "Button216";
    // Reads only the two polynomials, twelve registers each; the temporaries are not read back.
    s.readSteps = {{20, 12, ModuleReadStep::Coefficients, 0}, {36, 12, ModuleReadStep::Coefficients, 1}};
    s.channels.label = "KanalOut";
    s.channels.caption = "Select Output";
    s.channels.captionDe = QString::fromUtf8("Ausgang wählen");
    s.channels.calibrateCaption = "Calibrate Output %1";
    s.channels.calibrateCaptionDe = "Ausgang %1 kalibrieren";
    s.channels.calibrate1 = "Button217";
    s.channels.calibrate2 = "Button218";
    s.applyQuestion = "IDS_148";
    // No live value: the points are typed.
    s.fitting.measureHidden = true;
    s.fitting.keyCaption = "IDS_85";
    s.fitting.valueCaption = "IDS_142";
    s.fitting.leftAxis = "IDS_143";
    s.fitting.bottomAxis = "IDS_85";
    s.dataRoot = false;
    s.firmwareVariant = {220, 229, " (Variant 2)"};
    return s;
}

// Builds a choice setting for one input. Its group is input - 1, so input 1 belongs to group 0 and
// input 2 to group 1.
ModuleSetting inputType(int input, const char *combo, const char *panel, QStringList items, const char *write,
                        uint16_t reg, const char *status, uint16_t *record)
{
    ModuleSetting t;
    t.kind = ModuleSetting::Choice;
    t.control = combo;
    t.caption = QString("Sensor Type Input %1").arg(input);
    t.captionDe = QString("Sensortyp Eingang %1").arg(input);
    t.panel = panel;
    t.items = std::move(items);
    t.write = write;
    t.reg = reg;
    t.status = status;
    t.group = input - 1;
    // For example, input 2 gives the settings key "Typ IN2:", read from value column 9.
    t.settingsKey = QString("Typ IN%1:").arg(input);
    t.valueColumn = 9;
    t.record = record;
    return t;
}

// Builds a whole-number setting capped at max. It gets no record pointer here; pulseInput assigns
// those afterwards by position in its list.
ModuleSetting wholeNumber(int input, const char *edit, const char *name, const char *nameDe, const char *unit,
                          long long max, const char *write, uint16_t reg, const char *status, const char *key)
{
    ModuleSetting n;
    n.kind = ModuleSetting::Integer;
    n.control = edit;
    n.caption = QString("%1 Input %2").arg(name).arg(input);
    n.captionDe = QString("%1 Eingang %2").arg(nameDe).arg(input);
    n.unitCaption = unit;
    n.max = max;
    n.write = write;
    n.reg = reg;
    n.status = status;
    n.group = input - 1;
    // For example, key "DEBOUNCE" for input 1 gives "DEBOUNCE IN1:", read from value column 14.
    n.settingsKey = QString("%1 IN%2:").arg(key).arg(input);
    n.valueColumn = 14;
    return n;
}

// The pulse-input module: per input a type, debounce timeout, interval and a
// polynomial; live values without a calibration page.
ModuleRow pulseInput()
{
    // The live code is set directly rather than as the configuration code plus one.
    ModuleRow s = ioModule(DevicePuls, "Ostrel Pulse Input", RequestPulsConfig, {"TabSheet44", "Opt_Puls"});
    s.moduleMenuItem = {13, "OstrelDigitalIn1", "Ostrel DigitalIn"};
    s.liveCode = RequestPulsLive;
    s.measuring = {"TabSheet45", "Mess_Puls"};
    for (int input : {1, 2}) {
        const bool first = input == 1;
        // Input 1 takes register 20 and the first status list; input 2 takes register 36 and the
        // input-2 statuses. The two inputs differ only in edits, buttons and record.
        ModuleCoefficients c = polynomial(
            QString("CoefficientsPulse%1Group").arg(input), QString("Coefficients Pulse %1").arg(input),
            QString("Koeffizienten Puls %1").arg(input),
            first ? QStringList{"Edit176", "Edit177", "Edit186", "Edit187", "Edit188", "Edit189"}
                  : QStringList{"Edit182", "Edit183", "Edit190", "Edit191", "Edit192", "Edit193"},
            first ? QStringList{"Button227", "Button228", "Button238", "Button239", "Button241", "Button242"}
                  : QStringList{"Button234", "Button235", "Button243", "Button244", "Button245", "Button246"},
            first ? 20 : 36, first ? kFirstStatuses : kInput2Statuses,
            first ? PulsRecord.In1Coefficients : PulsRecord.In2Coefficients);
        c.settingsHeading = QString("Digital Input %1 coefficients").arg(input);
        c.settingsKey = "A%1_" + QString::number(input) + ":";
        c.valueColumn = 6;
        s.coefficients.push_back(c);
    }
    // Each input has its own item list; input 2 spells "Frequency" this way, and its last item
    // differs.
    const QStringList types1{"Static Input", "Frequence (edge trigger)", "Frequence (debounced)", "Watchdog"};
    const QStringList types2{"Static Input", "Frequency (edge trigger)", "Frequency (debounced)", "Watchdog (only CAN)"};
    // Per input in the order of the write-changes run: type, debounce, interval.
    s.settings = {
        inputType(1, "ComboBox12", "Panel65", types1, "Button232", 208, "IDS_147", &PulsRecord.DigitalInputType[0]),
        wholeNumber(1, "Edit184", "Debounce Timeout", "Entprellzeit", "ms (0-255)", 255, "Button236", 210, "IDS_150",
                    "DEBOUNCE"),
        wholeNumber(1, "Edit180", "Interval", "Intervall", "sec", 65535, "Button230", 245, "IDS_152", "INTERVAL"),
        inputType(2, "ComboBox13", "Panel66", types2, "Button233", 209, "IDS_149", &PulsRecord.DigitalInputType[1]),
        wholeNumber(2, "Edit185", "Debounce Timeout", "Entprellzeit", "ms (0-255)", 255, "Button237", 211, "IDS_151",
                    "DEBOUNCE"),
        wholeNumber(2, "Edit181", "Interval", "Intervall", "sec", 65535, "Button231", 246, "IDS_152", "INTERVAL"),
    };
    // Indices 1, 2, 4 and 5 are the debounce and interval entries of the list above. Reordering
    // that list means changing these too. Debounce values go to the 16-bit record; intervals (up
    // to 65535) go to record32.
    s.settings[1].record = &PulsRecord.DebounceTime[0];
    s.settings[2].record32 = &PulsRecord.Interval[0];
    s.settings[4].record = &PulsRecord.DebounceTime[1];
    s.settings[5].record32 = &PulsRecord.Interval[1];
    s.writeChanges = "Button240";
    // The settings registers fall into two blocks. 208 to 211 holds both types (208, 209) and both
    // debounce timeouts (210, 211). 245 to 246 holds the two intervals.
    s.readSteps = {{20, 12, ModuleReadStep::Coefficients, 0},
                   {36, 12, ModuleReadStep::Coefficients, 1},
                   {208, 4, ModuleReadStep::Settings, 0},
                   {245, 2, ModuleReadStep::Settings, 0}};
    s.live = {{0, "Pulse1Label", "Input 1", "Eingang 1", "Edit178", "Pulse", {}, {}},
              {3, "Pulse2Label", "Input 2", "Eingang 2", "Edit179", "Pulse", {}, {}}};
    s.readButton = "SpeedButton31";
    s.measuringStopsRead = true;
    s.logHeader = {"IDS_157"};
    s.settingsTitle = "Ostrel Digital Input";
    s.settingsTermination = false;
    s.settingsPrefix = "Ostrel Digital IN_";
    s.dataButtons[0] = {"IDS_153", true};
    s.dataButtons[1] = {"IDS_154", true};
    s.dataButtons[2] = {"", false};
    s.monitorTitles[0] = "IDS_153";
    s.monitorTitles[1] = "IDS_154";
    return s;
}

// The relay module: A0 and A1 per relay, shown with ten digits, and a
// temporary value per relay output.
ModuleRow relay()
{
    // Each relay has two coefficients, A0 and A1, at 20 and 36, with the first two statuses of its
    // list.
    ModuleRow s = ioModule(DeviceRelais, "Ostrel Relay", RequestRelaisConfig, {"TabSheet43", "Opt_Relay"});
    s.moduleMenuItem = {12, "OstrelRelais1", "Ostrel Relais"};
    s.coefficients = {polynomial("CoefficientsRelay1Group", "Coefficients Relay 1", "Koeffizienten Relais 1",
                                 {"Edit170", "Edit171"}, {"Button221", "Button222"}, 20, kFirstStatuses,
                                 RelaisRecord.R1Coefficients),
                      polynomial("CoefficientsRelay2Group", "Coefficients Relay 2", "Koeffizienten Relais 2",
                                 {"Edit172", "Edit173"}, {"Button223", "Button224"}, 36, kOutput2Statuses,
                                 RelaisRecord.R2Coefficients)};
    s.coefficientDigits = 10;
    s.temporaries = {{"Relay1Label", "Relay 1", "Relais 1", "Edit174", "Button225", 248, "IDS_140"},
                     {"Relay2Label", "Relay 2", "Relais 2", "Edit175", "Button226", 250, "IDS_141"}};
    s.writeChanges = "Button229";
    // Four registers per relay for its two coefficients, against twelve for the six of the other
    // polynomials.
    s.readSteps = {{20, 4, ModuleReadStep::Coefficients, 0}, {36, 4, ModuleReadStep::Coefficients, 1}};
    s.dataRoot = false;
    s.configurationMenu = false;
    return s;
}

// The Modbus-CAN module: both terminations, the connected sensor and, for an
// optical oxygen sensor, its unit; every setting written at once, unmarked.
ModuleRow modbusCan()
{
    // Everything here replaces ioModule's defaults: two switches, one sensor setting and a float
    // unit register, with no polynomial.
    ModuleRow s = ioModule(DeviceMbcan, "Ostrel Modbus-CAN", RequestMbcanConfig, {"TabSheet24", "Opt_MBCAN"});
    s.moduleMenuItem = {9, "OstrelMBCAN1", "Ostrel MBCAN"};
    // The RS485 switch keeps the termination helper's default register. The read steps below pair
    // register 211 with switch 0 and 210 with switch 1.
    ModuleSwitch rs485 = termination("Rs485TerminationGroup", "RadioButton17", "RadioButton18", "Button78");
    rs485.caption = "RS485 Termination";
    rs485.captionDe = "RS485 Abschluss";
    // Both switches clear their status, so neither has a status text of its own.
    rs485.status.clear();
    ModuleSwitch can = termination("CanTerminationGroup", "RadioButton21", "RadioButton22", "Button79");
    can.caption = "CAN Termination";
    can.captionDe = "CAN Abschluss";
    can.panel = "Panel26";
    can.reg = 210;
    can.status.clear();
    s.switches = {rs485, can};
    ModuleSetting sensor;
    sensor.control = "ComboBox7";
    sensor.caption = "Sensor";
    sensor.captionDe = "Sensor";
    sensor.items = {"Turbidity Kestrom flow through", "Vellix", "Quenor Oil in Water", "Optical O2",
                    "Quenor Turbidity"};
    // The first item stands for the value 1, not for the default.
    sensor.valueOfFirst = 1;
    sensor.write = "Button80";
    sensor.reg = 208;
    // After this setting is written, the page reads the configuration again from its first step.
    sensor.reRead = true;
    sensor.record = &MbcanRecord.Auswahl;
    s.settings = {sensor};
    ModuleUnit &u = s.unit;
    u.label = "Label124";
    u.panel = "Panel25";
    u.caption = "O2 Unit";
    u.first = "RadioButton19";
    u.second = "RadioButton20";
    u.firstCaption = "mg/l";
    u.secondCaption = "%";
    u.write = "Button81";
    // The unit is a float at register 30: 1.0 for mg/l and 0.0 for %.
    u.reg = 30;
    u.isFloat = true;
    u.firstValue = 1.0f;
    u.secondValue = 0.0f;
    u.unknownOther = true;
    u.extraPanel = "Panel27";
    // Item 3 of ComboBox7, counted from 0, is "Optical O2". The unit group shows only while that
    // sensor is selected.
    u.onlyWithChoice = "ComboBox7";
    u.onlyWithItem = 3;
    u.reRead = true;
    u.record = &MbcanRecord.Einheit;
    // Together with the false clearMarksOnSearch below, writes here leave no change marks to
    // clear.
    s.changeMarks = false;
    // The unit is read as a block of twelve registers from 20. That block, 20 to 31, contains the
    // unit register 30.
    s.readSteps = {{211, 1, ModuleReadStep::Termination, 0},
                   {210, 1, ModuleReadStep::Termination, 1},
                   {208, 1, ModuleReadStep::Settings, 0},
                   {20, 12, ModuleReadStep::Unit, 0}};
    s.clearMarksOnSearch = false;
    s.dataRoot = false;
    s.configurationMenu = false;
    return s;
}

std::vector<ModuleRow> buildRows()
{
    // Three analysis modules; oxygen is added afterwards through its own builder.
    const AnalysisRow rows[] = {
        {DevicePh, "pH", RequestPhConfig, "TabSheet12", "TabSheet13", "TabSheet14",
         "RadioButton7", "RadioButton8", "Button1", false,
         QStringList{"Edit10", "Edit14", "Edit15", "Edit16", "Edit17", "Edit18"},
         QStringList{"Button25", "Button26", "Button27", "Button28", "Button29", "Button30"},
         QStringList{"Edit26", "Edit27", "Edit28", "Edit29", "Edit30", "Edit31"},
         QStringList{"Button31", "Button32", "Button33", "Button34", "Button35", "Button36"},
         "Button95", "Edit32", "", "Edit33",
         "SpeedButton4", "IDS_98", "IDS_90", "IDS_38", "IDS_38", false, PhRecord.Coefficients,
         PhRecord.TempCoefficients, {4, "OstrelpH1", "Ostrel pH"}},
        {DeviceRedox, "Redox", RequestRedoxConfig, "TabSheet18", "TabSheet19", "TabSheet20",
         "RadioButton13", "RadioButton14", "Button52", true,
         QStringList{"Edit51", "Edit52", "Edit53", "Edit54", "Edit55", "Edit56"},
         QStringList{"Button53", "Button54", "Button55", "Button56", "Button57", "Button58"},
         QStringList{"Edit57", "Edit58", "Edit59", "Edit60", "Edit61", "Edit62"},
         QStringList{"Button59", "Button60", "Button61", "Button62", "Button63", "Button64"},
         "Button97", "Edit63", "mV", "Edit64", "SpeedButton7", "IDS_102", "IDS_91",
         "IDS_44", "IDS_71", false, RedoxRecord.Coefficients, RedoxRecord.TempCoefficients,
         {7, "OstrelRedox1", "Ostrel Redox"}},
        {DeviceIse, "ISE", RequestIseConfig, "TabSheet21", "TabSheet22", "TabSheet23",
         "RadioButton15", "RadioButton16", "Button65", true,
         QStringList{"Edit65", "Edit66", "Edit67", "Edit68", "Edit69", "Edit70"},
         QStringList{"Button66", "Button67", "Button68", "Button69", "Button70", "Button71"},
         QStringList{"Edit71", "Edit72", "Edit73", "Edit74", "Edit75", "Edit76"},
         QStringList{"Button72", "Button73", "Button74", "Button75", "Button76", "Button77"},
         "Button98", "Edit77", "mg/l", "Edit78", "SpeedButton8", "IDS_101", "IDS_92",
         "IDS_46", "IDS_72", true, IseRecord.Coefficients, IseRecord.TempCoefficients,
         {6, "OstrelISE1", "Ostrel ISE"}},
    };
    // The voltage module keeps no record, and "Start" leaves its marks.
    const ChannelRow channelRows[] = {
        {DeviceStrom, "Ostrel Current In", "Current", "Strom", "Strom", RequestStromConfig,
         "TabSheet34", "TabSheet35", "TabSheet36", "RadioButton39",
         "RadioButton40", "Button147", QStringList{"Edit121", "Edit122", "Edit123", "Edit124", "Edit125", "Edit126"},
         QStringList{"Button159", "Button160", "Button161", "Button162", "Button163", "Button164"},
         QStringList{"Edit127", "Edit128", "Edit129", "Edit130", "Edit131", "Edit132"},
         QStringList{"Button165", "Button166", "Button167", "Button168", "Button169", "Button170"},
         "Button171", "Edit133",
         "Edit134", "mA", "SpeedButton18", "Kanal", "Button176", "Button177", "IDS_126", "IDS_93", "IDS_82",
         "Ostrel Current", "Ostrel_Current_", "IDS_40", "IDS_41", "IDS_74", "IDS_77", StromRecord.I1Coefficients,
         StromRecord.I2Coefficients, true, true, {8, "OstrelStromIn1", "Ostrel StromIn"}},
        {DeviceVoltage, "Ostrel Voltage In", "Voltage", "Spannung", "Volt", RequestVoltageConfig,
         "TabSheet52", "TabSheet53", "TabSheet54",
         "RadioButton53", "RadioButton54", "Button247", QStringList{"Edit202", "Edit204", "Edit205", "Edit206", "Edit207", "Edit208"},
         QStringList{"Button270", "Button271", "Button272", "Button273", "Button274", "Button275"},
         QStringList{"Edit209", "Edit210", "Edit211", "Edit212", "Edit213", "Edit214"},
         QStringList{"Button276", "Button277", "Button278", "Button279", "Button280", "Button281"},
         "Button282", "Edit215", "Edit216", "mV", "SpeedButton32", "KanalU", "Button283",
         "Button284", "DateTime;Voltage1;Voltage2", "Write coefficients to Ostrel Voltage Input?",
         "measured value [mV]", "Ostrel Voltage", "Ostrel_Voltage_", "Voltage 1", "Voltage 2", "Voltage Input 1",
         "Voltage Input 2", nullptr, nullptr, false, false, {14, "OstrelVoltageIn1", "Ostrel VoltageIn"}},
    };
    // The table ends up with ten rows in this order: pH, Redox, ISE, O2, current in, voltage in,
    // current out, pulse input, relay, Modbus-CAN.
    std::vector<ModuleRow> table;
    for (const AnalysisRow &row : rows)
        table.push_back(analysis(row));
    table.push_back(oxygen());
    for (const ChannelRow &row : channelRows)
        table.push_back(twoChannels(row));
    table.push_back(currentOutput());
    table.push_back(pulseInput());
    table.push_back(relay());
    table.push_back(modbusCan());
    return table;
}

} // namespace

const std::vector<ModuleRow> &ModuleRowTable()
{
    // The function-local static is built on the first call only; C++11 makes that first build
    // thread-safe. Later calls return the same vector, so references to its rows stay valid for
    // the rest of the program.
    static const std::vector<ModuleRow> table = buildRows();
    return table;
}
