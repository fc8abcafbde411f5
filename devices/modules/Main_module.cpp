#include "devices/modules/Main_module.h"

#include "app/Main.h"
#include "app/PageFamilies.h"
#include "app/Tags.h"
#include "app/core/transport.h"
#include "platform/core/number_text.h"
#include "platform/localisation.h"

#include <QButtonGroup>
#include <QCalendarWidget>
#include <QGridLayout>
#include <QGroupBox>
#include <QIODevice>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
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

} // namespace

TModulePage::TModulePage(TMainForm *main, const ModuleSpec &spec) : QObject(main), m_main(main), m_spec(spec)
{
    setObjectName("ModulePage" + QString::number(spec.type));
    buildOptionsPage();
    buildMeasuringPage();
    CalibrationPage = new QWidget;
    m_main->AddPage(CalibrationPage, m_spec.calibration.name, m_spec.calibration.caption);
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
    auto *pair = new QButtonGroup(termination);
    pair->addButton(TerminationOn);
    pair->addButton(TerminationOff);
    TerminationWrite = writeButton(m_spec.terminationWrite);
    terminationGrid->addWidget(TerminationOn, 0, 0);
    terminationGrid->addWidget(TerminationOff, 1, 0);
    terminationGrid->addWidget(TerminationWrite, 0, 1);
    grid->addWidget(termination, 0, 0);

    for (size_t g = 0; g < m_spec.coefficients.size(); ++g) {
        const ModuleCoefficients &c = m_spec.coefficients[g];
        auto *box = groupBox(c.group, c.caption, c.captionDe);
        auto *boxGrid = new QGridLayout(box);
        std::array<QLineEdit *, 6> edits{};
        std::array<QPushButton *, 6> buttons{};
        for (int i = 0; i < 6; ++i) {
            edits[size_t(i)] = named(new QLineEdit, c.edits[i]);
            buttons[size_t(i)] = writeButton(c.buttons[i]);
            boxGrid->addWidget(new QLabel(QString("A%1").arg(i)), i, 0);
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
    connect(TerminationOn, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            MarkRadio(TerminationOn, TerminationOff);
    });
    connect(TerminationOff, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            MarkRadio(TerminationOff, TerminationOn);
    });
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
        grid->addWidget(new QLabel(v.unit), row, 2);
        ++row;
    }
    ReadButton = named(new QToolButton, m_spec.readButton);
    ReadButton->setText("read    ");
    TMainForm::SetReadButtonState(ReadButton, false);
    grid->addWidget(ReadButton, row, 1);
    grid->setRowStretch(row + 1, 1);
    grid->setColumnStretch(3, 1);
    m_main->AddPage(MeasuringPage, m_spec.measuring.name, m_spec.measuring.caption);
    connect(ReadButton, &QToolButton::clicked, this, [this] { ReadToggle(m_spec.type); });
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
    r.pagesOpeningFitting = {m_spec.calibration.name};

    // Termination first or last, the polynomials in between.
    const QStringList radios{m_spec.terminationOn, m_spec.terminationOff};
    const QString termination = m_spec.terminationWrite + "Click";
    int n = 1;
    if (m_spec.terminationFirst)
        r.writeSteps.push_back(Marked(n++, radios, termination));
    for (const ModuleCoefficients &c : m_spec.coefficients)
        for (int i = 0; i < 6; ++i)
            r.writeSteps.push_back(Marked(n++, {c.edits[i]}, c.buttons[i] + "Click"));
    if (!m_spec.terminationFirst)
        r.writeSteps.push_back(Marked(n++, radios, termination));
    r.writeSteps.back().end = true;
    // The production page's A10 and A11, written without marks.
    r.writeSteps.push_back(Always(ModuleWriteStart::PreCoefficients + 1, "Button107Click"));
    r.writeSteps.push_back(Last(Always(ModuleWriteStart::PreCoefficients + 2, "Button108Click")));
    r.writeEnd = DeviceTypeRow::WriteEnd::Module;

    r.settingsPrefix = m_spec.settingsPrefix;
    r.logHeader = m_spec.logHeader;
    r.clearMarksAfterCoefficients = true;
    r.coefficientWrite.question = m_spec.applyQuestion;
    r.coefficientWrite.edits = m_spec.coefficients.front().edits;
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

void TModulePage::WriteChangesClick() { WriteChangesButton(m_main, WriteChangesStart::All); }

void TModulePage::ReadToggle(int) { ::ReadToggle(m_main, ReadButton); }

QStringList TModulePage::markedControls() const
{
    QStringList names{m_spec.terminationOn, m_spec.terminationOff};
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
    WriteSettingsLine(out, TerminationOn->isChecked() ? "Termination: on" : "Termination: off");
    WriteSettingsLine(out, QString("Date: %1.%2.%3").arg(date.year()).arg(date.month()).arg(date.day()));
    for (size_t g = 0; g < m_spec.coefficients.size(); ++g) {
        const ModuleCoefficients &c = m_spec.coefficients[g];
        WriteSettingsLine(out, c.settingsHeading);
        for (int i = 0; i < 6; ++i)
            WriteSettingsLine(out, c.settingsKey.arg(i) + " " + CoefficientEdits[g][size_t(i)]->text());
    }
}

void TModulePage::LoadModuleSettings(QIODevice &in)
{
    QString line;
    while (ReadSettingsLine(in, line))
        for (size_t g = 0; g < m_spec.coefficients.size(); ++g)
            for (int i = 0; i < 6; ++i) {
                const std::optional<QString> v = SettingsValue(line, m_spec.coefficients[g].settingsKey.arg(i));
                // A line that ends before its value column carries no value.
                if (v && !v->isEmpty())
                    FillEdit(CoefficientEdits[g][size_t(i)], *v);
            }
}
