/*
 * Builds the options, measuring and calibration pages of one module type from the ModuleRow it is
 * given, and connects their buttons to register writes. The constructor builds the pages first and
 * then looks up shared controls, because showUnit needs the measuring and calibration widgets to
 * exist. Rows() and Handlers() describe the same buttons by name: Rows() lists the write-changes
 * steps by their "Click" names, and Handlers() binds each name to the write method its button
 * calls. Several tags hold shared state. The OptionsPage tag is the configuration read's step, the
 * UnitLabel tag is the unit (0 first, 1 second), and m_channelTag is the channel being calibrated.
 * SaveModuleSettings and LoadModuleSettings write and read back a text file of the page's
 * coefficients, settings and unit.
 */
#include "devices/modules/Main_module.h"

#include "app/Main.h"
#include "app/PageFamilies.h"
#include "app/PageWidgets.h"
#include "app/SettingsFileReader.h"
#include "app/Tags.h"
#include "app/core/transport.h"
#include "devices/modules/core/o2_calibration.h"
#include "platform/core/number_text.h"
#include "platform/dialogs.h"
#include "platform/localisation.h"
#include "platform/wait.h"

#include <QButtonGroup>
#include <QCalendarWidget>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIODevice>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

using pagewidgets::button;
using pagewidgets::label;
using pagewidgets::named;

// Handlers() and the write-changes steps refer to this button as its name followed by "Click".
QPushButton *writeButton(const QString &name) { return button(name, "write", "schreiben"); }

// The button starts in the not-reading state; ReadToggle switches it when a read starts or stops.
QToolButton *readButton(const QString &name)
{
    auto *b = named(new QToolButton, name);
    b->setText("read    ");
    TMainForm::SetReadButtonState(b, false);
    return b;
}

// A radio pair of which one is checked; with marks the clicked radio carries the change mark.
QButtonGroup *radioPair(QObject *owner, QRadioButton *a, QRadioButton *b, bool marks)
{
    // The group makes the two radios exclusive and is owned by owner, so it lives as long as the
    // page object.
    auto *pair = new QButtonGroup(owner);
    pair->addButton(a);
    pair->addButton(b);
    if (!marks)
        return pair;
    // toggled fires on both radios at each switch, including a setChecked from code. Reacting only
    // to the radio that turned on gives one MarkRadio call per change.
    QObject::connect(a, &QRadioButton::toggled, owner, [a, b](bool on) {
        if (on)
            MarkRadio(a, b);
    });
    QObject::connect(b, &QRadioButton::toggled, owner, [a, b](bool on) {
        if (on)
            MarkRadio(b, a);
    });
    return pair;
}

} // namespace

// The fitting page is looked up once and kept, because OnePointCalibration and CalibrateChannel
// both hand work over to it.
TModulePage::TModulePage(TMainForm *main, const ModuleRow &facts)
    : QObject(main), m_main(main), m_row(facts), m_fitting(&RequireFittingPage(main))
{
    // The type code makes the name unique per module type; for example, type 7 gives
    // "ModulePage7".
    setObjectName("ModulePage" + QString::number(facts.type));
    // The options page is always built; the other two pages only when the row describes them. All
    // of them must exist before showUnit runs below.
    buildOptionsPage();
    if (m_row.measuring.present())
        buildMeasuringPage();
    if (m_row.calibration.present())
        buildCalibrationPage();
    // The channel label both input types share: built by the first of them.
    if (m_row.channels.present())
        m_channelTag = RequireControl<QObject>(m_main, m_row.channels.tagLabel);
    // When the row names a choice control, the unit group is shown only while that combo stands at
    // onlyWithItem; see unitGroupShown.
    if (!m_row.unit.onlyWithChoice.isEmpty())
        m_unitChoice = RequireControl<QComboBox>(m_main, m_row.unit.onlyWithChoice);
    // One entry per live value, with null where there is no mirror, so index i still matches
    // m_row.live[i].
    for (const ModuleLiveValue &live : m_row.live)
        m_liveMirrors.push_back(live.mirror.isEmpty() ? nullptr : RequireControl<QLineEdit>(m_main, live.mirror));
    // UnitLabel exists only when buildUnit ran. Its tag starts at 0, so the pages first show the
    // first unit's texts, and a language change reapplies the texts for whichever unit the tag
    // holds.
    if (UnitLabel) {
        showUnit(true);
        updateUnitGroup();
        // Captions set by the unit follow the language.
        connect(&Localisation::instance(), &Localisation::languageChanged, this,
                [this] { showUnit(Tag(UnitLabel) == 0); });
    }
}

void TModulePage::buildOptionsPage()
{
    // Grid rows from top to bottom: 0 switches, 1 settings and unit, 2 coefficient groups side by
    // side, 3 temporaries, 4 "write changes", and 5 a stretch that keeps everything at the top.
    OptionsPage = new QWidget;
    auto *grid = new QGridLayout(OptionsPage);

    auto *top = new QHBoxLayout;
    // Each switch gets an on/off radio pair and a write button. Entry k of Switches holds {on,
    // off, write}, and WriteSwitch(k) reads entry 0 (the on radio) as its source.
    for (size_t k = 0; k < m_row.switches.size(); ++k) {
        const ModuleSwitch &sw = m_row.switches[k];
        auto *box = pagewidgets::group(sw.group, sw.caption, sw.captionDe);
        auto *boxGrid = new QGridLayout(box);
        auto *on = named(new QRadioButton("on"), sw.on);
        Caption(on, sw.on, "on", "ein");
        auto *off = named(new QRadioButton("off"), sw.off);
        Caption(off, sw.off, "off", "aus");
        // The same hint goes on both radios, under the radio's own name plus ".hint".
        for (QRadioButton *r : {on, off})
            Caption(r, r->objectName() + ".hint", "for modules without switch",
                    QString::fromUtf8("für Module ohne Schalter"), "toolTip");
        radioPair(this, on, off, m_row.changeMarks);
        QPushButton *write = writeButton(sw.write);
        QWidget *radios = box;
        // With a panel name, the radios sit in a named frame spanning both rows, so the frame can
        // be found by that name. Without one, the radios go straight into the group box grid.
        if (!sw.panel.isEmpty()) {
            radios = named(new QFrame(box), sw.panel);
            boxGrid->addWidget(radios, 0, 0, 2, 1);
            auto *panelLayout = new QVBoxLayout(radios);
            panelLayout->addWidget(on);
            panelLayout->addWidget(off);
        } else {
            boxGrid->addWidget(on, 0, 0);
            boxGrid->addWidget(off, 1, 0);
        }
        boxGrid->addWidget(write, 0, 1);
        top->addWidget(box);
        Switches.push_back({on, off, write});
        connect(write, &QPushButton::clicked, this, [this, k] { WriteSwitch(int(k)); });
    }
    // The first switch also serves as the termination. SaveModuleSettings reads TerminationOn, and
    // the casts restore the types the three widgets were stored with.
    if (!Switches.empty()) {
        TerminationOn = static_cast<QRadioButton *>(Switches[0][0]);
        TerminationOff = static_cast<QRadioButton *>(Switches[0][1]);
        TerminationWrite = static_cast<QPushButton *>(Switches[0][2]);
    }
    top->addStretch(1);
    grid->addLayout(top, 0, 0, 1, 3);

    auto *middle = new QGridLayout;
    // Settings fill rows 0 to n-1 of this grid, and buildUnit puts the unit panel in row n. For
    // example, with 3 settings the unit panel lands in row 3.
    buildSettings(middle);
    if (m_row.unit.present())
        buildUnit(middle);
    // Each "write" near its edit and label; the room left stays empty.
    middle->setColumnStretch(4, 1);
    grid->addLayout(middle, 1, 0, 1, 3);

    // Coefficient group g sits in column g of row 2. CoefficientEdits[g] and CoefficientButtons[g]
    // stay parallel to m_row.coefficients[g], and c.buttons (and c.labels when given) need at
    // least as many entries as c.edits.
    for (size_t g = 0; g < m_row.coefficients.size(); ++g) {
        const ModuleCoefficients &c = m_row.coefficients[g];
        auto *box = pagewidgets::group(c.group, c.caption, c.captionDe);
        auto *boxGrid = new QGridLayout(box);
        std::vector<QLineEdit *> edits;
        std::vector<QPushButton *> buttons;
        for (int i = 0; i < c.edits.size(); ++i) {
            auto *edit = named(new QLineEdit, c.edits[i]);
            auto *button = writeButton(c.buttons[i]);
            // Without labels the rows are captioned by index, for example "A0", "A1", "A2" for
            // three edits.
            boxGrid->addWidget(new QLabel(c.labels.isEmpty() ? QString("A%1").arg(i) : c.labels[i]), i, 0);
            boxGrid->addWidget(edit, i, 1);
            boxGrid->addWidget(button, i, 2);
            if (m_row.changeMarks)
                connect(edit, &QLineEdit::textChanged, this, [edit] { MarkEdit(edit); });
            connect(button, &QPushButton::clicked, this, [this, g, i] { WriteCoefficient(int(g), i); });
            edits.push_back(edit);
            buttons.push_back(button);
        }
        CoefficientEdits.push_back(edits);
        CoefficientButtons.push_back(buttons);
        grid->addWidget(box, 2, int(g));
    }

    // Temporary values: no change mark, sent at once.
    auto *temporaries = new QGridLayout;
    // Temporary k sits in row k; its "set" button sends the edit's value through
    // WriteTemporary(k).
    for (size_t k = 0; k < m_row.temporaries.size(); ++k) {
        const ModuleTemporary &t = m_row.temporaries[k];
        auto *edit = named(new QLineEdit, t.edit);
        auto *set = button(t.button, "set", "setzen");
        temporaries->addWidget(label(t.label, t.caption, t.captionDe), int(k), 0);
        temporaries->addWidget(edit, int(k), 1);
        temporaries->addWidget(set, int(k), 2);
        TemporaryEdits.push_back(edit);
        TemporaryButtons.push_back(set);
        connect(set, &QPushButton::clicked, this, [this, k] { WriteTemporary(int(k)); });
    }
    // Each "set" button beside its edit; the room left stays empty.
    temporaries->setColumnStretch(3, 1);
    grid->addLayout(temporaries, 3, 0, 1, 3);

    // The button exists only when the row names it; Rows() likewise builds the write-changes steps
    // only in that case.
    if (!m_row.writeChanges.isEmpty()) {
        WriteChanges = named(new QPushButton("write changes"), m_row.writeChanges);
        Caption(WriteChanges, m_row.writeChanges, "write changes", QString::fromUtf8("Änderungen schreiben"));
        grid->addWidget(WriteChanges, 4, 0);
        connect(WriteChanges, &QPushButton::clicked, this, [this] { WriteChangesClick(); });
    }
    grid->setRowStretch(5, 1);
    grid->setColumnStretch(2, 1);
    // The main form adds the page under the row's name and caption, the same name Rows() uses for
    // the tree and for optionsPage.
    m_main->AddPage(OptionsPage, m_row.options.name, m_row.options.caption);
}

void TModulePage::buildSettings(QGridLayout *grid)
{
    // Setting k gets a label named after its control plus "Label" (for example "Edit5Label"), a
    // control in column 1 and a write button in column 3. SettingControls, SettingMarks and
    // SettingWrites are indexed by k like m_row.settings.
    for (size_t k = 0; k < m_row.settings.size(); ++k) {
        const ModuleSetting &st = m_row.settings[k];
        const int row = int(k);
        grid->addWidget(label(st.control + "Label", st.caption, st.captionDe), row, 0);
        QWidget *control = nullptr;
        QWidget *mark = nullptr;
        if (st.kind == ModuleSetting::Choice) {
            auto *combo = named(new QComboBox, st.control);
            combo->addItems(st.items);
            // With no current item the combo shows nothing until a value is read or loaded.
            combo->setCurrentIndex(-1);
            control = combo;
            QWidget *holder = combo;
            // mark is the widget that carries the change mark: the panel when there is one,
            // otherwise the combo. Rows() names the same widget in the write-changes steps.
            mark = combo;
            if (!st.panel.isEmpty()) {
                auto *panel = named(new QFrame, st.panel);
                auto *l = new QHBoxLayout(panel);
                l->setContentsMargins(3, 3, 3, 3);
                l->addWidget(combo);
                holder = panel;
                mark = panel;
                // Only a choice of the user marks: code that sets the index does not.
                if (m_row.changeMarks)
                    connect(combo, &QComboBox::activated, this, [panel] { MarkPanel(panel); });
            }
            grid->addWidget(holder, row, 1);
        } else {
            auto *edit = named(new QLineEdit, st.control);
            control = edit;
            mark = edit;
            if (m_row.changeMarks)
                connect(edit, &QLineEdit::textChanged, this, [edit] { MarkEdit(edit); });
            grid->addWidget(edit, row, 1);
            // Only numeric settings get a unit caption in column 2; a choice has none.
            grid->addWidget(new QLabel(st.unitCaption), row, 2);
        }
        auto *write = writeButton(st.write);
        grid->addWidget(write, row, 3);
        SettingControls.push_back(control);
        SettingMarks.push_back(mark);
        SettingWrites.push_back(write);
        connect(write, &QPushButton::clicked, this, [this, k] { WriteSetting(int(k)); });
    }
}

// The UnitLabel tag records the unit: 0 for the first radio, 1 for the second. WriteUnit sets it,
// and OnePointCalibration and the language handler read it.
void TModulePage::buildUnit(QGridLayout *grid)
{
    const ModuleUnit &u = m_row.unit;
    auto *panel = named(new QFrame, u.panel);
    panel->setFrameShape(QFrame::StyledPanel);
    auto *g = new QGridLayout(panel);
    UnitPanel = panel;
    UnitLabel = named(new QLabel(u.caption), u.label);
    SetTag(UnitLabel, 0);
    UnitFirst = named(new QRadioButton(u.firstCaption), u.first);
    UnitSecond = named(new QRadioButton(u.secondCaption), u.second);
    UnitWrite = writeButton(u.write);
    // The group is kept in m_unitGroup. With change marks, the newly checked radio carries the
    // mark, and markedControls lists both radios.
    m_unitGroup = radioPair(this, UnitFirst, UnitSecond, m_row.changeMarks);
    g->addWidget(UnitLabel, 0, 0);
    g->addWidget(UnitFirst, 1, 0);
    g->addWidget(UnitSecond, 2, 0);
    g->addWidget(UnitWrite, 1, 1);
    // This is the row just below the last setting, as laid out by buildSettings.
    const int row = int(m_row.settings.size());
    // As wide as its radios and button: the button stays beside the radios.
    grid->addWidget(panel, row, 0, 1, 2, Qt::AlignLeft);
    // The extra panel shares the unit panel's row and its visibility, both set by updateUnitGroup.
    if (!u.extraPanel.isEmpty()) {
        UnitExtraPanel = named(new QFrame, u.extraPanel);
        grid->addWidget(UnitExtraPanel, row, 2);
    }
    connect(UnitWrite, &QPushButton::clicked, this, [this] { WriteUnit(); });
}

void TModulePage::buildMeasuringPage()
{
    // There is one row per live value, with a read-only edit and a unit label. The label of a
    // value that names a unitLabel becomes ValueUnitLabel, whose text showUnit sets and
    // MonitorTitle reads.
    MeasuringPage = new QWidget;
    auto *grid = new QGridLayout(MeasuringPage);
    int row = 0;
    for (const ModuleLiveValue &v : m_row.live) {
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
    // The read button sits under the values, and the row after it stretches so the block stays at
    // the top.
    ReadButton = readButton(m_row.readButton);
    grid->addWidget(ReadButton, row, 1);
    grid->setRowStretch(row + 1, 1);
    grid->setColumnStretch(3, 1);
    m_main->AddPage(MeasuringPage, m_row.measuring.name, m_row.measuring.caption);
    // The measuring and calibration read buttons both run ReadToggle, which keeps their states
    // equal.
    connect(ReadButton, &QToolButton::clicked, this, [this] { ReadToggle(m_row.type); });
}

void TModulePage::buildCalibrationPage()
{
    CalibrationPage = new QWidget;
    auto *grid = new QGridLayout(CalibrationPage);
    // The one-point block takes its captions from m_row.live[0] (raw value) and m_row.live[1]
    // (temperature), so such a row needs at least two live values.
    const ModuleOnePoint &o = m_row.onePoint;
    if (o.present()) {
        RawEdit = named(new QLineEdit, o.rawEdit);
        CalibrationTemperatureEdit = named(new QLineEdit, o.temperatureEdit);
        ReferenceLabel = named(new QLabel(o.referenceCaption), o.referenceLabel);
        Caption(ReferenceLabel, o.referenceLabel, o.referenceCaption, "Referenz [mg/l]");
        ReferenceEdit = named(new QLineEdit, o.referenceEdit);
        // This second read button mirrors ReadButton; ReadToggle copies the measuring button's
        // state onto it.
        CalibrationReadButton = readButton(o.readButton);
        CalibrationButton = named(new QPushButton, o.button);
        grid->addWidget(label(o.rawLabel, m_row.live[0].caption, m_row.live[0].captionDe), 0, 0);
        grid->addWidget(RawEdit, 0, 1);
        grid->addWidget(new QLabel(o.rawUnit), 0, 2);
        grid->addWidget(label(o.temperatureLabel, m_row.live[1].caption, m_row.live[1].captionDe), 1, 0);
        grid->addWidget(CalibrationTemperatureEdit, 1, 1);
        grid->addWidget(new QLabel(m_row.live[1].unit), 1, 2);
        grid->addWidget(ReferenceLabel, 2, 0);
        grid->addWidget(ReferenceEdit, 2, 1);
        grid->addWidget(CalibrationReadButton, 3, 1);
        grid->addWidget(CalibrationButton, 4, 1);
        connect(CalibrationReadButton, &QToolButton::clicked, this, [this] { ReadToggle(m_row.type); });
        connect(CalibrationButton, &QPushButton::clicked, this, [this] { OnePointCalibration(); });
    }
    const ModuleChannels &c = m_row.channels;
    if (c.present()) {
        // The channel label starts with tag 0; the calibrate buttons set m_channelTag to 1 or 2
        // before opening the fitting page.
        ChannelLabel = label(c.label, c.caption, c.captionDe);
        SetTag(ChannelLabel, 0);
        // The caption pattern's %1 becomes the channel number, in both languages.
        Calibrate1 = button(c.calibrate1, c.calibrateCaption.arg(1), c.calibrateCaptionDe.arg(1));
        Calibrate2 = button(c.calibrate2, c.calibrateCaption.arg(2), c.calibrateCaptionDe.arg(2));
        grid->addWidget(ChannelLabel, 0, 0, 1, 2);
        grid->addWidget(Calibrate1, 1, 0);
        grid->addWidget(Calibrate2, 1, 1);
        connect(Calibrate1, &QPushButton::clicked, this, [this] { CalibrateChannel(1); });
        connect(Calibrate2, &QPushButton::clicked, this, [this] { CalibrateChannel(2); });
    }
    grid->setRowStretch(5, 1);
    grid->setColumnStretch(3, 1);
    m_main->AddPage(CalibrationPage, m_row.calibration.name, m_row.calibration.caption);
}

// ---------------------------------------------------------------- rows

std::vector<DeviceTypeRow> TModulePage::Rows() const
{
    using namespace steps;
    // The row describes one device type. It always requests the configuration code, and the live
    // code only when it is nonzero. Its tree always lists the two fixed entries, then calibration
    // and measuring when present.
    DeviceTypeRow r;
    r.code = m_row.type;
    r.name = m_row.name;
    r.moduleMenuItem = m_row.moduleMenuItem;
    r.requestCodes = {m_row.configCode};
    if (m_row.liveCode)
        r.requestCodes.push_back(m_row.liveCode);
    r.optionsPage = m_row.options.name;
    r.treeChildren = {{"IDS_26", "TabSheet2"}, {"IDS_27", m_row.options.name}};
    if (m_row.calibration.present())
        r.treeChildren.push_back({"IDS_28", m_row.calibration.name});
    if (m_row.measuring.present())
        r.treeChildren.push_back({"IDS_30", m_row.measuring.name});
    r.productionPage = m_row.productionPage;
    r.dataRoot = m_row.dataRoot;
    r.configurationMenu = m_row.configurationMenu;
    r.settingsFile = !m_row.settingsTitle.isEmpty();
    r.firmwareVariant = m_row.firmwareVariant;
    // Three data buttons and three monitor titles are copied one to one.
    for (int i = 0; i < 3; ++i) {
        r.dataButtons[i] = m_row.dataButtons[i];
        r.monitorTitles[i] = m_row.monitorTitles[i];
    }
    if (m_row.liveCode)
        r.live = {m_row.liveCode, 0x0101, 14};
    // A calibration page of its own stays; the others move on to the fitting page.
    if (m_row.calibration.present() && !m_row.onePoint.present() && !m_row.channels.present())
        r.pagesOpeningFitting = {m_row.calibration.name};
    // Only rows that ask for it stop a running read when the measuring page opens.
    if (m_row.measuringStopsRead)
        r.pagesStoppingRead = {m_row.measuring.name};

    // The Marked steps are numbered from 1 in the order they are pushed. For example, with the
    // termination first, a unit, and one group with two settings and three coefficients, the steps
    // are 1 termination, 2 unit, 3 and 4 the settings, and 5 to 7 the coefficients. Each step
    // lists the named controls that carry the mark and the button's Click handler.
    if (!m_row.writeChanges.isEmpty()) {
        // Termination first or last, the unit after it, each polynomial after its settings.
        int n = 1;
        auto termination = [&] {
            if (m_row.switches.empty() || !m_row.terminationInWriteChanges)
                return;
            const ModuleSwitch &t = m_row.switches.front();
            r.writeSteps.push_back(Marked(n++, {t.on, t.off}, t.write + "Click"));
        };
        if (m_row.terminationFirst)
            termination();
        if (m_row.unit.present())
            r.writeSteps.push_back(Marked(n++, {m_row.unit.first, m_row.unit.second}, m_row.unit.write + "Click"));
        for (size_t g = 0; g < m_row.coefficients.size(); ++g) {
            // Only settings whose group equals g come before group g's polynomial. A setting uses
            // its panel's name when it has one, matching the widget buildSettings marks.
            for (const ModuleSetting &st : m_row.settings)
                if (st.group == int(g))
                    r.writeSteps.push_back(
                        Marked(n++, {st.panel.isEmpty() ? st.control : st.panel}, st.write + "Click"));
            const ModuleCoefficients &c = m_row.coefficients[g];
            for (int i = 0; i < c.edits.size(); ++i)
                r.writeSteps.push_back(Marked(n++, {c.edits[i]}, c.buttons[i] + "Click"));
        }
        if (!m_row.terminationFirst)
            termination();
        // The flag goes on the last Marked step pushed, whether that is the termination or a
        // coefficient; the Always steps that follow come after it.
        r.writeSteps.back().end = true;
        // The production page's A10 and A11, written without marks.
        r.writeSteps.push_back(Always(ModuleWriteStart::PreCoefficients + 1, "Button107Click"));
        r.writeSteps.push_back(Last(Always(ModuleWriteStart::PreCoefficients + 2, "Button108Click")));
        if (m_row.channels.present()) {
            r.writeSteps.push_back(Always(ModuleWriteStart::PreCoefficients2 + 1, "Button172Click"));
            r.writeSteps.push_back(Last(Always(ModuleWriteStart::PreCoefficients2 + 2, "Button173Click")));
        }
        // This is set only together with the write-changes steps above.
        r.writeEnd = DeviceTypeRow::WriteEnd::Module;
    }

    r.settingsPrefix = m_row.settingsPrefix;
    r.logHeader = m_row.logHeader;
    r.clearMarksOnSearch = m_row.clearMarksOnSearch;
    r.clearMarksAfterCoefficients = m_row.clearMarksAfterCoefficients;
    r.coefficientWrite.question = m_row.applyQuestion;
    // The first coefficient group supplies the coefficient write's edits. With channels, the
    // second group supplies edits2, so such rows need two groups.
    if (!m_row.coefficients.empty())
        r.coefficientWrite.edits = m_row.coefficients.front().edits;
    if (m_row.channels.present())
        r.coefficientWrite.edits2 = m_row.coefficients[1].edits;
    r.fittingSetup = m_row.fitting;
    // Every module's record takes its serial number from the shared production page.
    r.record.serialField = "Edit91";
    r.record.nextFreeButtons = {"Button146"};
    r.record.toDatabaseButtons = {"Button151"};
    r.record.ownPage = false;
    // The review shows the unit as the record stores it (oxygen: mg/l is the first of the pair).
    if (m_row.unit.present())
        r.record.massUnitChoice = m_row.unit.first;
    return {r};
}

// Each name is a button's name plus "Click" and runs the same method as the button, returning
// whether the write completed. This lets the write-changes steps built in Rows() call them by
// name. Temporaries and "write changes" get no entry.
std::vector<std::pair<QString, PageWriteHandler>> TModulePage::Handlers()
{
    std::vector<std::pair<QString, PageWriteHandler>> out;
    for (size_t k = 0; k < m_row.switches.size(); ++k)
        out.emplace_back(m_row.switches[k].write + "Click", [this, k] { return WriteSwitch(int(k)); });
    if (m_row.unit.present())
        out.emplace_back(m_row.unit.write + "Click", [this] { return WriteUnit(); });
    for (size_t k = 0; k < m_row.settings.size(); ++k)
        out.emplace_back(m_row.settings[k].write + "Click", [this, k] { return WriteSetting(int(k)); });
    for (size_t g = 0; g < m_row.coefficients.size(); ++g)
        for (int i = 0; i < m_row.coefficients[g].buttons.size(); ++i)
            out.emplace_back(m_row.coefficients[g].buttons[i] + "Click",
                             [this, g, i] { return WriteCoefficient(int(g), i); });
    return out;
}

// The OptionsPage tag is the configuration read's step; 0 makes the next read start from its first
// step.
void TModulePage::SearchStarted()
{
    SetTag(OptionsPage, 0);
}

// This names only the read buttons this row has: the measuring one, the one-point calibration one,
// both or neither.
QStringList TModulePage::ReadButtons() const
{
    QStringList names;
    if (!m_row.readButton.isEmpty())
        names << m_row.readButton;
    if (m_row.onePoint.present())
        names << m_row.onePoint.readButton;
    return names;
}

// A title comes only for window 0, and only when there is both a value unit label and a unit. It
// ends with the label's current text and "]", so it follows the unit showUnit last set.
QString TModulePage::MonitorTitle(int, int window) const
{
    if (window != 0 || !ValueUnitLabel || !m_row.unit.present())
        return {};
    return TextOf(m_row.unit.monitorTitle) + ValueUnitLabel->text() + "]";
}

// The channel is the shared label's tag (1 or 2 as set by CalibrateChannel); rows without channels
// give 0.
int TModulePage::CalibratedChannel(int) const
{
    if (!m_row.channels.present())
        return 0;
    return Tag(m_channelTag);
}

// ---------------------------------------------------------------- handlers

bool TModulePage::WriteSwitch(int index)
{
    // The RadioOnOff rule derives the value from the on radio's state; Completed turns the outcome
    // into the bool the handlers return.
    const ModuleSwitch &sw = m_row.switches[size_t(index)];
    RegisterSetting s;
    s.source = Switches[size_t(index)][0];
    s.rule.kind = ValueRule::RadioOnOff;
    s.reg = sw.reg;
    s.status = sw.status;
    return Completed(WriteRegisterSetting(m_main, s));
}

bool TModulePage::WriteSetting(int index)
{
    // A choice writes its index with valueOfFirst as the index base, and its maximum is the last
    // item; for example, 4 items give max 3. A number is capped at st.max.
    const ModuleSetting &st = m_row.settings[size_t(index)];
    RegisterSetting s;
    s.source = SettingControls[size_t(index)];
    s.reg = st.reg;
    s.status = st.status;
    if (st.kind == ModuleSetting::Choice) {
        s.rule.kind = ValueRule::ComboIndex;
        s.rule.max = st.items.size() - 1;
        s.rule.indexBase = st.valueOfFirst;
    } else {
        s.rule.kind = ValueRule::Integer;
        s.rule.max = st.max;
        s.rule.capAbove = true;
    }
    // The unit group's visibility is updated from the choice before the write, so it follows the
    // selection even when the write fails.
    if (st.control == m_row.unit.onlyWithChoice)
        updateUnitGroup();
    const WriteOutcome o = WriteRegisterSetting(m_main, s);
    // The configuration is read again only when the write was actually sent and the setting asks
    // for it.
    if (o == WriteOutcome::Sent && st.reRead)
        reRead();
    return Completed(o);
}

bool TModulePage::WriteCoefficient(int group, int index)
{
    const ModuleCoefficients &c = m_row.coefficients[size_t(group)];
    QLineEdit *edit = CoefficientEdits[size_t(group)][size_t(index)];
    // Each float takes two registers, so coefficient index i is at firstRegister + 2*i; for
    // example, a first register of 0x0200 and index 3 give 0x0206.
    const FloatSetting s{edit, 16, uint16_t(c.firstRegister + 2 * index), c.statuses[index], {}};
    return Completed(WriteFloatSetting(m_main, s));
}

bool TModulePage::WriteTemporary(int index)
{
    // A text that is no number is reported and drives no output.
    const ModuleTemporary &t = m_row.temporaries[size_t(index)];
    return Completed(WriteFloatSetting(m_main, {TemporaryEdits[size_t(index)], 16, t.reg, t.status, {}}));
}

bool TModulePage::WriteUnit()
{
    // true means that nothing needs to be written here; false is returned only when the register
    // write does not complete.
    const ModuleUnit &u = m_row.unit;
    // Before a unit was read neither radio is checked: there is nothing to write.
    if (!UnitFirst->isChecked() && !UnitSecond->isChecked())
        return true;
    // The tag and the unit texts change before the send, so the page shows the chosen unit whether
    // or not the write succeeds.
    const bool first = UnitFirst->isChecked();
    SetTag(UnitLabel, first ? 0 : 1);
    showUnit(first);
    // A float unit writes the first or second value to u.reg. The non-float path writes the second
    // radio's state as on or off, so on means the second unit.
    if (u.isFloat) {
        PrepareFloatWrite(CommandBlock, 16, CurrentSlaveId, u.reg, first ? u.firstValue : u.secondValue);
        if (!m_main->CmdTimerTimer())
            return true;   // said by the send; nothing to read back
        if (!u.status.isEmpty())
            ShowStatusText(m_main->statusBar(), [key = u.status] { return TextOf(key); });
    } else {
        RegisterSetting s;
        s.source = UnitSecond;
        s.rule.kind = ValueRule::RadioOnOff;
        s.reg = u.reg;
        s.status = u.status;
        if (!Completed(WriteRegisterSetting(m_main, s)))
            return false;
    }
    if (u.reRead)
        reRead();
    return true;
}

// The rest of the write's answer is given time to arrive before a fresh configuration read starts.
void TModulePage::reRead()
{
    // The write's answer comes in meanwhile and is dropped.
    BusyWait(500);
    ShowStatusKey(m_main->statusBar(), "IDS_116");
    // From the first step, also when an earlier read stalled.
    SetTag(OptionsPage, 0);
    ReadConfigStepModule();
}

// Without a choice combo the group is always shown. Otherwise it is shown only while the combo's
// index equals onlyWithItem; since the combo starts at -1, the group stays hidden until a matching
// item is selected.
bool TModulePage::unitGroupShown() const
{
    return !m_unitChoice || m_unitChoice->currentIndex() == m_row.unit.onlyWithItem;
}

void TModulePage::updateUnitGroup()
{
    const bool shown = unitGroupShown();
    if (UnitPanel)
        UnitPanel->setVisible(shown);
    if (UnitExtraPanel)
        UnitExtraPanel->setVisible(shown);
}

// Every text and visibility that depends on the unit is set here; each widget is skipped when this
// row lacks it.
void TModulePage::showUnit(bool first)
{
    const ModuleUnit &u = m_row.unit;
    if (ValueUnitLabel)
        ValueUnitLabel->setText(TextOf(first ? u.firstUnit : u.secondUnit));
    if (CalibrationButton)
        CalibrationButton->setText(TextOf(first ? m_row.onePoint.firstCaption : m_row.onePoint.secondCaption));
    // Only the first unit is calibrated against a reference.
    if (ReferenceLabel)
        ReferenceLabel->setVisible(first);
    if (ReferenceEdit)
        ReferenceEdit->setVisible(first);
}

// The reference is needed only when the UnitLabel tag says the first unit. The inputs are then
// parsed in order: raw, temperature, the first group's pressure and salinity coefficients, and,
// for the first unit, the reference. The first text that does not parse stops the calibration with
// a message. A refusal from ComputeO2Calibration, or Cancel on the question, also stops it before
// anything changes.
void TModulePage::OnePointCalibration()
{
    const ModuleOnePoint &o = m_row.onePoint;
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
    // Kept as the last fit's A0 and A1 as well.
    const double a0 = *result.a0, a1 = 0.0;
    // A1 is always 0 here; the fitting page and the first two coefficient edits receive the same
    // pair.
    m_fitting->TakeCoefficients(a0, a1);
    CoefficientEdits[0][0]->setText(FloatToStrF(a0, FloatFormat::Exponent, 7, 2));
    CoefficientEdits[0][1]->setText(FloatToStrF(a1, FloatFormat::Exponent, 7, 2));
    // The coefficient sequencer writes all six, pressure and salinity as shown.
    SetTag(m_main->KoeffTimer, 0);
    m_main->KoeffTimer->start();
}

void TModulePage::CalibrateChannel(int channel)
{
    // The channel is stored before the fitting page opens, so CalibratedChannel reports it while
    // that page works.
    SetTag(m_channelTag, channel);
    m_main->ShowPage(m_fitting->Page());
}

void TModulePage::WriteChangesClick() { WriteChangesButton(m_main, WriteChangesStart::All); }

// The type argument is not used. Without a measuring read button nothing happens, and otherwise
// the calibration read button is set to the state ReadButton ends up in.
void TModulePage::ReadToggle(int)
{
    if (!ReadButton)
        return;
    ::ReadToggle(m_main, ReadButton);
    // Both read buttons of the type always show the same state.
    if (CalibrationReadButton)
        TMainForm::SetReadButtonState(CalibrationReadButton, Tag(ReadButton) != 0);
}

// The list is empty when the row uses no change marks. Otherwise it holds, in order, the switch
// radios, the unit radios, the setting mark widgets and every coefficient edit. Temporaries are
// never marked, so they are never listed.
std::vector<QWidget *> TModulePage::markedControls() const
{
    std::vector<QWidget *> controls;
    if (!m_row.changeMarks)
        return controls;
    for (const auto &sw : Switches)
        controls.insert(controls.end(), {sw[0], sw[1]});
    if (UnitFirst)
        controls.insert(controls.end(), {UnitFirst, UnitSecond});
    controls.insert(controls.end(), SettingMarks.begin(), SettingMarks.end());
    for (const std::vector<QLineEdit *> &group : CoefficientEdits)
        controls.insert(controls.end(), group.begin(), group.end());
    return controls;
}

// The number of digits comes from the row, so each module type formats coefficients its own way.
QString TModulePage::coefficientText(double value) const
{
    return FloatToStrF(value, FloatFormat::Exponent, m_row.coefficientDigits, 2);
}

void TModulePage::ClearModuleChangeMarks() { ::ClearChangeMarks(markedControls()); }

// Only the last coefficient group is filled, with as many values as it has edits, up to six; for
// example, a group of 4 edits takes values[0] to values[3]. At least one group must exist.
void TModulePage::FillTemperatureCoefficients(const std::array<double, 6> &values)
{
    for (size_t i = 0; i < values.size() && i < CoefficientEdits.back().size(); ++i)
        FillEdit(CoefficientEdits.back()[i], coefficientText(values[i]));
}

// ---------------------------------------------------------------- settings file

void TModulePage::SaveModuleSettings(QIODevice &out)
{
    // The lines are written in this order: title, serial number, slave ID, termination (when the
    // row asks), date, and unit line. Then, for each coefficient group, its heading, its
    // coefficients and the settings that belong to that group. The date fields are not
    // zero-padded, so a month of 3 is written as "3".
    const QDate date = m_main->CCalendar1()->selectedDate();
    WriteSettingsLine(out, m_row.settingsTitle);
    WriteSettingsLine(out, "Serial Number: " + m_main->Edit3->text());
    WriteSettingsLine(out, "Slave ID: " + QString::number(CurrentSlaveId));
    if (m_row.settingsTermination)
        WriteSettingsLine(out, TerminationOn->isChecked() ? "Termination: on" : "Termination: off");
    WriteSettingsLine(out, QString("Date: %1.%2.%3").arg(date.year()).arg(date.month()).arg(date.day()));
    if (m_row.unit.present() && !m_row.unit.settingsLine.isEmpty())
        WriteSettingsLine(out, m_row.unit.settingsLine
                                   + (UnitFirst->isChecked() ? m_row.unit.firstCaption : m_row.unit.secondCaption));
    for (size_t g = 0; g < m_row.coefficients.size(); ++g) {
        const ModuleCoefficients &c = m_row.coefficients[g];
        WriteSettingsLine(out, c.settingsHeading);
        for (int i = 0; i < c.edits.size(); ++i)
            WriteSettingsLine(out, c.settingsKey.arg(i) + " " + CoefficientEdits[g][size_t(i)]->text());
        for (size_t k = 0; k < m_row.settings.size(); ++k) {
            const ModuleSetting &st = m_row.settings[k];
            if (st.group != int(g) || st.settingsKey.isEmpty())
                continue;
            QString value;
            // A choice is stored as index and text, for example "2;" followed by the item text;
            // LoadModuleSettings reads back only the digit at the setting's value column.
            if (auto *combo = qobject_cast<QComboBox *>(SettingControls[k]))
                value = QString::number(combo->currentIndex()) + ";" + combo->currentText();
            else
                value = static_cast<QLineEdit *>(SettingControls[k])->text();
            WriteSettingsLine(out, st.settingsKey + " " + value);
        }
    }
}

void TModulePage::LoadModuleSettings(SettingsFileReader &in)
{
    const ModuleUnit &u = m_row.unit;
    QString line;
    // Every line is tested against every coefficient key, every setting key and the unit line, so
    // one line can fill more than one control.
    while (in.next(line)) {
        for (size_t g = 0; g < m_row.coefficients.size(); ++g) {
            const ModuleCoefficients &c = m_row.coefficients[g];
            for (int i = 0; i < c.edits.size(); ++i) {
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
        for (size_t k = 0; k < m_row.settings.size(); ++k) {
            const ModuleSetting &st = m_row.settings[k];
            if (st.settingsKey.isEmpty() || !line.contains(st.settingsKey))
                continue;
            if (auto *combo = qobject_cast<QComboBox *>(SettingControls[k])) {
                // One digit at its column; setting the index marks nothing. An
                // entry the list does not have leaves it as it is.
                const int index = line.size() > st.valueColumn ? line.at(st.valueColumn).unicode() - '0' : -1;
                if (index >= 0 && index < combo->count())
                    combo->setCurrentIndex(index);
                else
                    in.notShown(line);
            } else if (line.size() > st.valueColumn) {
                FillEdit(static_cast<QLineEdit *>(SettingControls[k]), line.mid(st.valueColumn));
            }
        }
        // A radio that changes gets its mark, so "write changes" writes the unit.
        if (u.present() && !u.settingsLine.isEmpty() && line.contains(u.settingsLine)) {
            // The caption that follows the unit line's prefix decides the radio. With change
            // marks, the setChecked call fires radioPair's toggled handler, which marks the radio.
            const bool first = line.contains(u.settingsLine + u.firstCaption);
            const bool second = line.contains(u.settingsLine + u.secondCaption);
            if (first)
                UnitFirst->setChecked(true);
            if (second)
                UnitSecond->setChecked(true);
            if (!first && !second)
                in.notShown(line);
        }
    }
}
