#include "devices/modules/Main_module.h"

#include "app/Main.h"
#include "app/PageFamilies.h"
#include "app/Tags.h"
#include "app/core/transport.h"
#include "devices/conductivity/core/fitting_workbench.h"
#include "devices/modules/core/o2_calibration.h"
#include "platform/core/number_text.h"
#include "platform/dialogs.h"
#include "platform/localisation.h"

#include <QButtonGroup>
#include <QCalendarWidget>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QIODevice>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

namespace {

template <class W>
W *named(W *w, const QString &name)
{
    w->setObjectName(name);
    return w;
}

QPushButton *writeButton(const QString &name)
{
    auto *b = named(new QPushButton("write"), name);
    Caption(b, name, "write", "schreiben");
    return b;
}

QGroupBox *groupBox(const QString &name, const QString &en, const QString &de)
{
    auto *box = named(new QGroupBox(en), name);
    Caption(box, name, en, de, "title");
    return box;
}

QLabel *label(const QString &name, const QString &en, const QString &de)
{
    auto *l = named(new QLabel(en), name);
    Caption(l, name, en, de);
    return l;
}

QPushButton *button(const QString &name, const QString &en, const QString &de)
{
    auto *b = named(new QPushButton(en), name);
    Caption(b, name, en, de);
    return b;
}

QToolButton *readButton(const QString &name)
{
    auto *b = named(new QToolButton, name);
    b->setText("read    ");
    TMainForm::SetReadButtonState(b, false);
    return b;
}

// A radio pair whose clicked radio carries the change mark.
void markPair(QObject *owner, QRadioButton *a, QRadioButton *b)
{
    auto *pair = new QButtonGroup(owner);
    pair->addButton(a);
    pair->addButton(b);
    QObject::connect(a, &QRadioButton::toggled, owner, [a, b](bool on) {
        if (on)
            MarkRadio(a, b);
    });
    QObject::connect(b, &QRadioButton::toggled, owner, [a, b](bool on) {
        if (on)
            MarkRadio(b, a);
    });
}

} // namespace

TModulePage::TModulePage(TMainForm *main, const ModuleSpec &spec) : QObject(main), m_main(main), m_spec(spec)
{
    setObjectName("ModulePage" + QString::number(spec.type));
    buildOptionsPage();
    buildMeasuringPage();
    buildCalibrationPage();
    if (UnitLabel) {
        showUnit(true);
        // Captions set by the unit follow the language.
        connect(&Localisation::instance(), &Localisation::languageChanged, this,
                [this] { showUnit(Tag(UnitLabel) == 0); });
    }
}

void TModulePage::buildOptionsPage()
{
    OptionsPage = new QWidget;
    auto *grid = new QGridLayout(OptionsPage);

    auto *termination = groupBox(m_spec.terminationGroup, "RS485 / CAN Termination", "RS485 / CAN Abschluss");
    auto *terminationGrid = new QGridLayout(termination);
    TerminationOn = named(new QRadioButton("on"), m_spec.terminationOn);
    Caption(TerminationOn, m_spec.terminationOn, "on", "ein");
    TerminationOff = named(new QRadioButton("off"), m_spec.terminationOff);
    Caption(TerminationOff, m_spec.terminationOff, "off", "aus");
    for (QRadioButton *r : {TerminationOn, TerminationOff})
        Caption(r, r->objectName() + ".hint", "for modules without switch", QString::fromUtf8("für Module ohne Schalter"),
                "toolTip");
    markPair(this, TerminationOn, TerminationOff);
    TerminationWrite = writeButton(m_spec.terminationWrite);
    terminationGrid->addWidget(TerminationOn, 0, 0);
    terminationGrid->addWidget(TerminationOff, 1, 0);
    terminationGrid->addWidget(TerminationWrite, 0, 1);
    grid->addWidget(termination, 0, 0);
    if (m_spec.unit.present())
        buildUnit(grid);

    for (size_t g = 0; g < m_spec.coefficients.size(); ++g) {
        const ModuleCoefficients &c = m_spec.coefficients[g];
        auto *box = groupBox(c.group, c.caption, c.captionDe);
        auto *boxGrid = new QGridLayout(box);
        std::array<QLineEdit *, 6> edits{};
        std::array<QPushButton *, 6> buttons{};
        for (int i = 0; i < 6; ++i) {
            edits[size_t(i)] = named(new QLineEdit, c.edits[i]);
            buttons[size_t(i)] = writeButton(c.buttons[i]);
            boxGrid->addWidget(new QLabel(c.labels.isEmpty() ? QString("A%1").arg(i) : c.labels[i]), i, 0);
            boxGrid->addWidget(edits[size_t(i)], i, 1);
            boxGrid->addWidget(buttons[size_t(i)], i, 2);
            connect(edits[size_t(i)], &QLineEdit::textChanged, this, [e = edits[size_t(i)]] { MarkEdit(e); });
            connect(buttons[size_t(i)], &QPushButton::clicked, this, [this, g, i] { WriteCoefficient(int(g), i); });
        }
        CoefficientEdits.push_back(edits);
        CoefficientButtons.push_back(buttons);
        grid->addWidget(box, 1, int(g));
    }

    WriteChanges = named(new QPushButton("write changes"), m_spec.writeChanges);
    Caption(WriteChanges, m_spec.writeChanges, "write changes", QString::fromUtf8("Änderungen schreiben"));
    grid->addWidget(WriteChanges, 2, 0);
    grid->setRowStretch(3, 1);
    grid->setColumnStretch(2, 1);
    m_main->AddPage(OptionsPage, m_spec.options.name, m_spec.options.caption);

    connect(TerminationWrite, &QPushButton::clicked, this, [this] { WriteTermination(); });
    connect(WriteChanges, &QPushButton::clicked, this, [this] { WriteChangesClick(); });
}

void TModulePage::buildUnit(QGridLayout *grid)
{
    const ModuleUnit &u = m_spec.unit;
    auto *panel = named(new QFrame, u.panel);
    panel->setFrameShape(QFrame::StyledPanel);
    auto *g = new QGridLayout(panel);
    UnitLabel = named(new QLabel(u.caption), u.label);
    SetTag(UnitLabel, 0);
    UnitFirst = named(new QRadioButton(u.firstCaption), u.first);
    UnitSecond = named(new QRadioButton(u.secondCaption), u.second);
    UnitWrite = writeButton(u.write);
    markPair(this, UnitFirst, UnitSecond);
    g->addWidget(UnitLabel, 0, 0);
    g->addWidget(UnitFirst, 1, 0);
    g->addWidget(UnitSecond, 2, 0);
    g->addWidget(UnitWrite, 1, 1);
    grid->addWidget(panel, 0, 1);
    connect(UnitWrite, &QPushButton::clicked, this, [this] { WriteUnit(); });
}

void TModulePage::buildMeasuringPage()
{
    MeasuringPage = new QWidget;
    auto *grid = new QGridLayout(MeasuringPage);
    int row = 0;
    for (const ModuleLiveValue &v : m_spec.live) {
        auto *edit = named(new QLineEdit, v.edit);
        edit->setReadOnly(true);
        LiveEdits.push_back(edit);
        grid->addWidget(label(v.label, v.caption, v.captionDe), row, 0);
        grid->addWidget(edit, row, 1);
        auto *unit = new QLabel(v.unit);
        if (!v.unitLabel.isEmpty())
            ValueUnitLabel = named(unit, v.unitLabel);
        grid->addWidget(unit, row, 2);
        ++row;
    }
    ReadButton = readButton(m_spec.readButton);
    grid->addWidget(ReadButton, row, 1);
    grid->setRowStretch(row + 1, 1);
    grid->setColumnStretch(3, 1);
    m_main->AddPage(MeasuringPage, m_spec.measuring.name, m_spec.measuring.caption);
    connect(ReadButton, &QToolButton::clicked, this, [this] { ReadToggle(m_spec.type); });
}

void TModulePage::buildCalibrationPage()
{
    CalibrationPage = new QWidget;
    auto *grid = new QGridLayout(CalibrationPage);
    const ModuleOnePoint &o = m_spec.onePoint;
    if (o.present()) {
        RawEdit = named(new QLineEdit, o.rawEdit);
        CalibrationTemperatureEdit = named(new QLineEdit, o.temperatureEdit);
        ReferenceLabel = named(new QLabel(o.referenceCaption), o.referenceLabel);
        Caption(ReferenceLabel, o.referenceLabel, o.referenceCaption, "Referenz [mg/l]");
        ReferenceEdit = named(new QLineEdit, o.referenceEdit);
        CalibrationReadButton = readButton(o.readButton);
        CalibrationButton = named(new QPushButton, o.button);
        grid->addWidget(label(o.rawLabel, m_spec.live[0].caption, m_spec.live[0].captionDe), 0, 0);
        grid->addWidget(RawEdit, 0, 1);
        grid->addWidget(new QLabel(o.rawUnit), 0, 2);
        grid->addWidget(label(o.temperatureLabel, m_spec.live[1].caption, m_spec.live[1].captionDe), 1, 0);
        grid->addWidget(CalibrationTemperatureEdit, 1, 1);
        grid->addWidget(new QLabel(m_spec.live[1].unit), 1, 2);
        grid->addWidget(ReferenceLabel, 2, 0);
        grid->addWidget(ReferenceEdit, 2, 1);
        grid->addWidget(CalibrationReadButton, 3, 1);
        grid->addWidget(CalibrationButton, 4, 1);
        connect(CalibrationReadButton, &QToolButton::clicked, this, [this] { ReadToggle(m_spec.type); });
        connect(CalibrationButton, &QPushButton::clicked, this, [this] { OnePointCalibration(); });
    }
    const ModuleChannels &c = m_spec.channels;
    if (c.present()) {
        ChannelLabel = label(c.label, "Select Input", "Eingang wählen");
        SetTag(ChannelLabel, 0);
        Calibrate1 = button(c.calibrate1, "Calibrate Input 1", "Eingang 1 kalibrieren");
        Calibrate2 = button(c.calibrate2, "Calibrate Input 2", "Eingang 2 kalibrieren");
        grid->addWidget(ChannelLabel, 0, 0, 1, 2);
        grid->addWidget(Calibrate1, 1, 0);
        grid->addWidget(Calibrate2, 1, 1);
        connect(Calibrate1, &QPushButton::clicked, this, [this] { CalibrateChannel(1); });
        connect(Calibrate2, &QPushButton::clicked, this, [this] { CalibrateChannel(2); });
    }
    grid->setRowStretch(5, 1);
    grid->setColumnStretch(3, 1);
    m_main->AddPage(CalibrationPage, m_spec.calibration.name, m_spec.calibration.caption);
}

// ---------------------------------------------------------------- rows

std::vector<DeviceTypeRow> TModulePage::Rows() const
{
    using namespace steps;
    DeviceTypeRow r;
    r.code = m_spec.type;
    r.name = m_spec.name;
    r.requestCodes = {m_spec.configCode, m_spec.liveCode};
    r.optionsPage = m_spec.options.name;
    r.treeChildren = {{"IDS_26", "TabSheet2"},
                      {"IDS_27", m_spec.options.name},
                      {"IDS_28", m_spec.calibration.name},
                      {"IDS_30", m_spec.measuring.name}};
    r.productionPage = m_spec.productionPage;
    for (int i = 0; i < 3; ++i) {
        r.dataButtons[i] = m_spec.dataButtons[i];
        r.monitorTitles[i] = m_spec.monitorTitles[i];
    }
    r.live = {m_spec.liveCode, 0x0101, 14};
    // A calibration page of its own stays; the others move on to the fitting page.
    if (!m_spec.onePoint.present() && !m_spec.channels.present())
        r.pagesOpeningFitting = {m_spec.calibration.name};

    // Termination first or last, the unit after it, the polynomials in between.
    const QStringList radios{m_spec.terminationOn, m_spec.terminationOff};
    const QString termination = m_spec.terminationWrite + "Click";
    int n = 1;
    if (m_spec.terminationFirst)
        r.writeSteps.push_back(Marked(n++, radios, termination));
    if (m_spec.unit.present())
        r.writeSteps.push_back(Marked(n++, {m_spec.unit.first, m_spec.unit.second}, m_spec.unit.write + "Click"));
    for (const ModuleCoefficients &c : m_spec.coefficients)
        for (int i = 0; i < 6; ++i)
            r.writeSteps.push_back(Marked(n++, {c.edits[i]}, c.buttons[i] + "Click"));
    if (!m_spec.terminationFirst)
        r.writeSteps.push_back(Marked(n++, radios, termination));
    r.writeSteps.back().end = true;
    // The production page's A10 and A11, written without marks.
    r.writeSteps.push_back(Always(ModuleWriteStart::PreCoefficients + 1, "Button107Click"));
    r.writeSteps.push_back(Last(Always(ModuleWriteStart::PreCoefficients + 2, "Button108Click")));
    if (m_spec.channels.present()) {
        r.writeSteps.push_back(Always(ModuleWriteStart::PreCoefficients2 + 1, "Button172Click"));
        r.writeSteps.push_back(Last(Always(ModuleWriteStart::PreCoefficients2 + 2, "Button173Click")));
    }
    r.writeEnd = DeviceTypeRow::WriteEnd::Module;

    r.settingsPrefix = m_spec.settingsPrefix;
    r.logHeader = m_spec.logHeader;
    r.clearMarksOnSearch = m_spec.clearMarksOnSearch;
    r.clearMarksAfterCoefficients = m_spec.clearMarksAfterCoefficients;
    r.coefficientWrite.question = m_spec.applyQuestion;
    r.coefficientWrite.edits = m_spec.coefficients.front().edits;
    if (m_spec.channels.present())
        r.coefficientWrite.edits2 = m_spec.coefficients[1].edits;
    r.fittingSetup.valueCaption = m_spec.fitValueCaption;
    if (m_spec.logarithmicFit) {
        r.fittingSetup.leftAxis = "IDS_83";
        r.fittingSetup.logarithm = true;
    }
    return {r};
}

std::vector<std::pair<QString, PageWriteHandler>> TModulePage::Handlers()
{
    std::vector<std::pair<QString, PageWriteHandler>> out;
    out.emplace_back(m_spec.terminationWrite + "Click", [this] { return WriteTermination(); });
    if (m_spec.unit.present())
        out.emplace_back(m_spec.unit.write + "Click", [this] { return WriteUnit(); });
    for (size_t g = 0; g < m_spec.coefficients.size(); ++g)
        for (int i = 0; i < 6; ++i)
            out.emplace_back(m_spec.coefficients[g].buttons[i] + "Click",
                             [this, g, i] { return WriteCoefficient(int(g), i); });
    return out;
}

void TModulePage::SearchStarted()
{
    SetTag(OptionsPage, 0);
}

QStringList TModulePage::ReadButtons() const
{
    QStringList names{m_spec.readButton};
    if (m_spec.onePoint.present())
        names << m_spec.onePoint.readButton;
    return names;
}

QString TModulePage::MonitorTitle(int, int window) const
{
    if (window != 0 || !ValueUnitLabel || !m_spec.unit.present())
        return {};
    return TextOf(m_spec.unit.monitorTitle) + ValueUnitLabel->text() + "]";
}

int TModulePage::CalibratedChannel(int) const
{
    if (!m_spec.channels.present())
        return 0;
    return Tag(m_main->findChild<QObject *>(m_spec.channels.tagLabel));
}

// ---------------------------------------------------------------- handlers

bool TModulePage::WriteTermination()
{
    RegisterSetting s;
    s.source = m_spec.terminationOn;
    s.rule.kind = ValueRule::RadioOnOff;
    s.reg = 211;
    s.status = "IDS_0";
    return Completed(WriteRegisterSetting(m_main, s));
}

bool TModulePage::WriteCoefficient(int group, int index)
{
    const ModuleCoefficients &c = m_spec.coefficients[size_t(group)];
    const FloatSetting s{c.edits[index], 16, uint16_t(c.firstRegister + 2 * index), c.statuses[index], {}};
    return Completed(WriteFloatSetting(m_main, s));
}

bool TModulePage::WriteUnit()
{
    const ModuleUnit &u = m_spec.unit;
    // Before a unit was read neither radio is checked: there is nothing to write.
    if (!UnitFirst->isChecked() && !UnitSecond->isChecked())
        return true;
    const bool first = UnitFirst->isChecked();
    SetTag(UnitLabel, first ? 0 : 1);
    showUnit(first);
    RegisterSetting s;
    s.source = u.second;
    s.rule.kind = ValueRule::RadioOnOff;
    s.reg = u.reg;
    s.status = u.status;
    return Completed(WriteRegisterSetting(m_main, s));
}

void TModulePage::showUnit(bool first)
{
    const ModuleUnit &u = m_spec.unit;
    if (ValueUnitLabel)
        ValueUnitLabel->setText(TextOf(first ? u.firstUnit : u.secondUnit));
    if (CalibrationButton)
        CalibrationButton->setText(TextOf(first ? m_spec.onePoint.firstCaption : m_spec.onePoint.secondCaption));
    // Only the first unit is calibrated against a reference.
    if (ReferenceLabel)
        ReferenceLabel->setVisible(first);
    if (ReferenceEdit)
        ReferenceEdit->setVisible(first);
}

void TModulePage::OnePointCalibration()
{
    const ModuleOnePoint &o = m_spec.onePoint;
    m_main->StopCyclicReading();
    // The module's unit (as last read or written) decides whether a reference is needed.
    if (Tag(UnitLabel) == 0 && ReferenceEdit->text().isEmpty()) {
        Dialogs::message(T(o.missingReference), QString(), m_main);
        return;
    }
    // The page's radio decides the formula: the reference is read only for the first unit.
    const bool percent = UnitSecond->isChecked();
    std::vector<QLineEdit *> inputs{RawEdit, CalibrationTemperatureEdit, CoefficientEdits[0][size_t(o.pressure)],
                                    CoefficientEdits[0][size_t(o.salinity)]};
    if (!percent)
        inputs.push_back(ReferenceEdit);
    std::vector<float> values;
    for (QLineEdit *edit : inputs) {
        const std::optional<float> v = ParseSingle(edit->text());
        if (!v) {
            Dialogs::message(NotANumberMessage(edit->text()), QString(), m_main);
            return;
        }
        values.push_back(*v);
    }
    const modules::O2Calibration result = modules::ComputeO2Calibration(
        {values[0], values[1], values[2], values[3], percent, percent ? 0.0f : values[4]});
    if (!result.a0) {
        Dialogs::message(result.refusal, QString(), m_main);
        return;
    }
    // Cancel leaves the last fit's coefficients as they were.
    if (!Dialogs::question(T(o.question), QString(), m_main))
        return;
    FitCoefficients[0] = *result.a0;
    FitCoefficients[1] = 0.0;
    CoefficientEdits[0][0]->setText(FloatToStrF(FitCoefficients[0], FloatFormat::Exponent, 7, 2));
    CoefficientEdits[0][1]->setText(FloatToStrF(FitCoefficients[1], FloatFormat::Exponent, 7, 2));
    // The coefficient sequencer writes all six, pressure and salinity as shown.
    SetTag(m_main->KoeffTimer, 0);
    m_main->KoeffTimer->start();
}

void TModulePage::CalibrateChannel(int channel)
{
    SetTag(m_main->findChild<QObject *>(m_spec.channels.tagLabel), channel);
    m_main->ShowPage(m_main->Page("TabSheet6"));
}

void TModulePage::WriteChangesClick() { WriteChangesButton(m_main, WriteChangesStart::All); }

void TModulePage::ReadToggle(int)
{
    ::ReadToggle(m_main, ReadButton);
    // Both read buttons of the type always show the same state.
    if (CalibrationReadButton)
        TMainForm::SetReadButtonState(CalibrationReadButton, Tag(ReadButton) != 0);
}

QStringList TModulePage::markedControls() const
{
    QStringList names{m_spec.terminationOn, m_spec.terminationOff};
    if (m_spec.unit.present())
        names << m_spec.unit.first << m_spec.unit.second;
    for (const ModuleCoefficients &c : m_spec.coefficients)
        names += c.edits;
    return names;
}

void TModulePage::ClearModuleChangeMarks() { ::ClearChangeMarks(m_main, markedControls()); }

void TModulePage::FillTemperatureCoefficients(const std::array<double, 6> &values)
{
    for (int i = 0; i < 6; ++i)
        FillEdit(CoefficientEdits.back()[size_t(i)],
                 FloatToStrF(values[size_t(i)], FloatFormat::Exponent, 7, 2));
}

// ---------------------------------------------------------------- settings file

void TModulePage::SaveModuleSettings(QIODevice &out)
{
    const QDate date = m_main->CCalendar1->selectedDate();
    WriteSettingsLine(out, m_spec.settingsTitle);
    WriteSettingsLine(out, "Serial Number: " + m_main->Edit3->text());
    WriteSettingsLine(out, "Slave ID: " + QString::number(CurrentSlaveId));
    if (m_spec.settingsTermination)
        WriteSettingsLine(out, TerminationOn->isChecked() ? "Termination: on" : "Termination: off");
    WriteSettingsLine(out, QString("Date: %1.%2.%3").arg(date.year()).arg(date.month()).arg(date.day()));
    if (m_spec.unit.present())
        WriteSettingsLine(out, m_spec.unit.settingsLine
                                   + (UnitFirst->isChecked() ? m_spec.unit.firstCaption : m_spec.unit.secondCaption));
    for (size_t g = 0; g < m_spec.coefficients.size(); ++g) {
        const ModuleCoefficients &c = m_spec.coefficients[g];
        WriteSettingsLine(out, c.settingsHeading);
        for (int i = 0; i < 6; ++i)
            WriteSettingsLine(out, c.settingsKey.arg(i) + " " + CoefficientEdits[g][size_t(i)]->text());
    }
}

void TModulePage::LoadModuleSettings(QIODevice &in)
{
    const ModuleUnit &u = m_spec.unit;
    QString line;
    while (ReadSettingsLine(in, line)) {
        for (size_t g = 0; g < m_spec.coefficients.size(); ++g) {
            const ModuleCoefficients &c = m_spec.coefficients[g];
            for (int i = 0; i < 6; ++i) {
                const QString key = c.loadKeys.isEmpty() ? c.settingsKey.arg(i) : c.loadKeys[i];
                if (!line.contains(key))
                    continue;
                // The value stands at a fixed column, wherever the key is.
                const QString v = line.mid(c.valueColumn ? c.valueColumn : key.size() + 1);
                // A line that ends before its value column carries no value.
                if (!v.isEmpty())
                    FillEdit(CoefficientEdits[g][size_t(i)], v);
            }
        }
        // A radio that changes gets its mark, so "write changes" writes the unit.
        if (u.present() && line.contains(u.settingsLine + u.firstCaption))
            UnitFirst->setChecked(true);
        if (u.present() && line.contains(u.settingsLine + u.secondCaption))
            UnitSecond->setChecked(true);
    }
}
