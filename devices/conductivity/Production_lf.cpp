// The conductivity production page "Fert_Lf": raw counts, the reference
// resistors, the coefficient and assignment writes and the hand-over to the
// test-protocol window and the database.
#include "devices/conductivity/Main_lf.h"

#include "app/Main.h"
#include "app/PageFamilies.h"
#include "app/RunLock.h"
#include "app/Tags.h"
#include "app/core/transport.h"
#include "database/core/records.h"
#include "app/PageWidgets.h"
#include "devices/conductivity/ProtocolLink_lf.h"
#include "devices/conductivity/core/lf_production.h"
#include "devices/conductivity/core/lf_values.h"
#include "platform/core/number_text.h"
#include "platform/dialogs.h"
#include "platform/localisation.h"
#include "platform/wait.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

#include <array>

using namespace pagewidgets;

// Builds the "Fert_Lf" page in one grid. The left half (columns 0-2) holds the temperature and
// A0-A3 coefficients, the counts readout and the baud rate. The right half (columns 4-6) holds
// serial, date, the resistor group and the hand-over buttons. connectProductionFields uses the
// pointers filled here, so it has to run after this.
void TLfPages::buildProductionFields()
{
    TabSheet29 = new QWidget;
    auto *grid = new QGridLayout(TabSheet29);
    Label221 = named(new QLabel, "Label221");
    grid->addWidget(Label221, 0, 0, 1, 3);

    Edit104 = edit("Edit104");
    Edit105 = edit("Edit105");
    Button122 = button("Button122", "write", "schreiben");
    Button123 = button("Button123", "write", "schreiben");
    Button124 = button("Button124", "write", "schreiben");
    addFieldRow(grid, 1, 0, label("LfTempA0Label", "Temp. A0", "Temp. A0"), Edit104, Button122);
    addFieldRow(grid, 2, 0, label("LfTempA1Label", "Temp. A1", "Temp. A1"), Edit105, Button123);
    grid->addWidget(Button124, 3, 2);

    // Pointers to the member pointers let one loop fill four members. Row 4+k puts A0 on row 4
    // through A3 on row 7, which leaves row 8 free for Button140 below them.
    QLineEdit **coefficients[4] = {&Edit113, &Edit114, &Edit115, &Edit116};
    QPushButton **writes[4] = {&Button138, &Button139, &Button141, &Button142};
    const char *editNames[4] = {"Edit113", "Edit114", "Edit115", "Edit116"};
    const char *buttonNames[4] = {"Button138", "Button139", "Button141", "Button142"};
    for (int k = 0; k < 4; ++k) {
        *coefficients[k] = edit(editNames[k]);
        *writes[k] = button(buttonNames[k], "write", "schreiben");
        addFieldRow(grid, 4 + k, 0, new QLabel(QString("A%1").arg(k)), *coefficients[k], *writes[k]);
    }
    Button140 = button("Button140", "write", "schreiben");
    grid->addWidget(Button140, 8, 2);

    Edit120 = edit("Edit120");
    Edit120->setReadOnly(true);
    SpeedButton17 = named(new QToolButton, "SpeedButton17");
    // The caption starts in its Tag 0 state. The language hook below picks IDS_53 instead while
    // the tag is non-zero.
    SpeedButton17->setText(T("IDS_69"));
    // Its caption follows its state in the language chosen now, not the one at start.
    connect(&Localisation::instance(), &Localisation::languageChanged, SpeedButton17,
            [this] { SpeedButton17->setText(T(Tag(SpeedButton17) != 0 ? "IDS_53" : "IDS_69")); });
    // The counts field is read-only: decodeLive fills it from the live block.
    addFieldRow(grid, 9, 0, label("LfCountsLabel", "Counts", "Counts"), Edit120, SpeedButton17);
    ComboBox16 = baudCombo("ComboBox16");
    Button251 = button("Button251", "write baudrate", "Baudrate schreiben");
    grid->addWidget(ComboBox16, 10, 1);
    grid->addWidget(Button251, 10, 2);

    // Right-hand column: identity, resistors, sensor assignment, hand-over.
    Edit102 = edit("Edit102");
    Edit103 = edit("Edit103");
    Button120 = button("Button120", "write", "schreiben");
    Button121 = button("Button121", "write new date", "neues Datum schreiben");
    addFieldRow(grid, 1, 4, label("LfSerialLabel", "Serial Number", "Seriennummer"), Edit102, Button120);
    addFieldRow(grid, 2, 4, label("LfDateLabel", "Production date", "Fertigungsdatum"), Edit103, Button121);

    // The eight boxes stand for the eight bits of the switch mask sent by sendResistorSwitch, with
    // CheckBox3 as bit 0 through CheckBox10 as bit 7.
    auto *resistors = new QGroupBox("simulation");
    resistors->setObjectName("LfResistorGroup");
    Localisation::instance().addCaption(resistors, "TMainForm.LfResistorGroup", "title", "simulation", "Simulation");
    auto *resistorGrid = new QGridLayout(resistors);
    QCheckBox **boxes[8] = {&CheckBox3, &CheckBox4, &CheckBox5, &CheckBox6,
                            &CheckBox7, &CheckBox8, &CheckBox9, &CheckBox10};
    const char *boxNames[8] = {"CheckBox3", "CheckBox4", "CheckBox5", "CheckBox6",
                               "CheckBox7", "CheckBox8", "CheckBox9", "CheckBox10"};
    const char *boxCaptions[8] = {"22 kOhm", "3.3 kOhm", "1.69 kOhm", "1.2 kOhm",
                                  "3.3 kOhm", "1 kOhm", "68 Ohm", "27 Ohm"};
    for (int k = 0; k < 8; ++k) {
        *boxes[k] = checkBox(boxNames[k], boxCaptions[k]);
        // Bit k goes to row k%4, column k/4. Bits 0-3 fill column 0 above the 40-3000 µS label,
        // and bits 4-7 fill column 1 above the 0-120 mS label. For example, bit 5 lands at row 1,
        // column 1.
        resistorGrid->addWidget(*boxes[k], k % 4, k / 4, Qt::AlignLeft);
    }
    resistorGrid->addWidget(label("LfRangeOneLabel", QString::fromUtf8("40-3000 µS"), QString::fromUtf8("40-3000 µS")),
                            4, 0);
    resistorGrid->addWidget(label("LfRangeTwoLabel", "0-120 mS", "0-120 mS"), 4, 1);
    Button126 = button("Button126", "Set", "Setzen");
    resistorGrid->addWidget(Button126, 5, 0, 1, 2);
    // The group spans rows 3-7 and columns 4-6 of the page grid.
    grid->addWidget(resistors, 3, 4, 5, 3);

    Button125 = button("Button125", "RESET", "RESET");
    // The tooltip lists the three codes Button125Click writes, in register order.
    Button125->setToolTip("1 - Conductivity\n2 - Temperature\n3 -  Conductivity uncomp.");
    grid->addWidget(Button125, 8, 4);
    Button252 = button("Button252", " Change ID", " ID ändern");
    grid->addWidget(Button252, 8, 5);
    Button155 = button("Button155", "--> Database", "--> Datenbank");
    Button157 = button("Button157", "Next free No", "Nächste freie Nr");
    grid->addWidget(Button155, 9, 4);
    grid->addWidget(Button157, 9, 5);
    Button248 = button("Button248", "--> Create Test Protocol", "--> Testprotokoll erstellen");
    grid->addWidget(Button248, 10, 4, 1, 2);

    // Row 11 and columns 3 and 7 take the spare space, so the fields keep their size and column 3
    // keeps the two halves apart.
    grid->setRowStretch(11, 1);
    grid->setColumnStretch(3, 1);
    grid->setColumnStretch(7, 1);
    m_main->AddPage(TabSheet29, "TabSheet29", "Fert_Lf");
}

void TLfPages::connectProductionFields()
{
    connect(Button122, &QPushButton::clicked, this, [this] { Button122Click(); });
    connect(Button123, &QPushButton::clicked, this, [this] { Button123Click(); });
    connect(Button124, &QPushButton::clicked, this, [this] { Button124Click(); });
    connect(Button138, &QPushButton::clicked, this, [this] { Button138Click(); });
    connect(Button139, &QPushButton::clicked, this, [this] { Button139Click(); });
    connect(Button141, &QPushButton::clicked, this, [this] { Button141Click(); });
    connect(Button142, &QPushButton::clicked, this, [this] { Button142Click(); });
    connect(Button251, &QPushButton::clicked, this, [this] { Button251Click(); });
    // The baud combo and the ID button act through the main window's handlers, so their receiver
    // is m_main.
    connect(ComboBox16, &QComboBox::activated, m_main, [this] { m_main->ComboBox14Change(); });
    connect(Button120, &QPushButton::clicked, this, [this] { Button120Click(); });
    connect(Button121, &QPushButton::clicked, this, [this] { Button121Click(); });
    connect(Button125, &QPushButton::clicked, this, [this] { Button125Click(); });
    connect(Button126, &QPushButton::clicked, this, [this] { Button126Click(); });
    connect(Button140, &QPushButton::clicked, this, [this] { Button140Click(); });
    connect(SpeedButton17, &QToolButton::clicked, this, [this] { SpeedButton17Click(); });
    connect(Button252, &QPushButton::clicked, m_main, [this] { m_main->Button2Click(); });
    // "--> Database" and "Next free No" are bound by the database, as on every production page.
    connect(Button248, &QPushButton::clicked, this, [this] { Button248Click(); });
    // Button250Click only sets a tag for the protocol window's reference test to read.
    connect(Button250, &QPushButton::clicked, this, [this] { Button250Click(); });

    // A box ticked or unticked beside a run (an assistive tool's press passes
    // no input gate) would show a resistor that is not switched: it goes back.
    for (int bit = 0; bit < 8; ++bit) {
        // Reverting the box under a QSignalBlocker is needed: without it setChecked(!on) would
        // emit toggled again, land here again and flip the box back and forth without end.
        QCheckBox *box = ResistorBox(bit);
        connect(box, &QCheckBox::toggled, this, [this, box](bool on) {
            if (!RunLock::Beside())
                return;
            const QSignalBlocker quiet(box);
            box->setChecked(!on);
            m_main->RefusedByRun();
        });
    }

    // currentChanged gives only the new index, so the page shown before is tracked here. The hide
    // hook then fires only when the user leaves TabSheet29, not on every tab change.
    m_previousPage = m_main->PageControl1->currentWidget();
    connect(m_main->PageControl1, &QTabWidget::currentChanged, this, [this] {
        QWidget *now = m_main->PageControl1->currentWidget();
        QWidget *before = m_previousPage;
        // The previous page is updated before TabSheet29Hide runs, so a page switch made inside it
        // is seen against the right page.
        m_previousPage = now;
        if (before == TabSheet29 && now != TabSheet29)
            TabSheet29Hide();
    });
}


void TLfPages::TabSheet29Hide()
{
    // Button248 is hidden by the wizard's Expert button for firmware 300 and above. Leaving the
    // page shows it again for the next visit.
    ProductionPageHidden(m_main, SpeedButton1, SpeedButton17);
    // The wizard hides it for sensors that finish through the wizard.
    Button248->setVisible(true);
}

// ---------------------------------------------------------------- resistors and reading

QCheckBox *TLfPages::ResistorBox(int bit) const
{
    // Maps a bit number to its box: bit 0 is CheckBox3 and bit 7 is CheckBox10. A bit outside 0-7
    // gives nullptr, which the loops in this file never ask for.
    QCheckBox *const boxes[8] = {CheckBox3, CheckBox4, CheckBox5, CheckBox6,
                                 CheckBox7, CheckBox8, CheckBox9, CheckBox10};
    return bit >= 0 && bit < 8 ? boxes[bit] : nullptr;
}

void TLfPages::ClearResistorBoxes()
{
    // Each unticking emits toggled and passes through the run guard connected above.
    for (int bit = 0; bit < 8; ++bit)
        ResistorBox(bit)->setChecked(false);
}

// Stops the periodic read and puts SpeedButton17 back in its Tag 0 state with the matching
// caption, then waits ms before the caller sends its own frame.
void TLfPages::StopReadingPrefix(int ms)
{
    m_main->ReadTimer->stop();
    SetTag(SpeedButton17, 0);
    SpeedButton17->setText(T("IDS_69"));
    BusyWait(ms);
}

// When the run refuses, the periodic read keeps going and the caller sends nothing.
bool TLfPages::pressStopsReading(int ms)
{
    // Beside a run nothing would be sent after the wait: refused before it.
    if (m_main->RefusedByRun())
        return false;
    StopReadingPrefix(ms);
    return true;
}

void TLfPages::Button126Click()
{
    // The mask is taken from the boxes as they stand. For example, CheckBox3 and CheckBox8 ticked
    // give bits 0 and 5, so the mask is 0x21.
    if (!pressStopsReading(LfRunMs(500)))
        return;
    uint8_t mask = 0;
    for (int bit = 0; bit < 8; ++bit)
        if (ResistorBox(bit)->isChecked())
            mask |= uint8_t(1u << bit);
    sendResistorSwitch(mask);
}

// This is the coil test's path (ConductivitySensor::SwitchResistors) and carries no run refusal.
// The boxes are set first so the page shows the mask that is about to be sent.
void TLfPages::SwitchResistorMask(uint8_t mask)
{
    for (int bit = 0; bit < 8; ++bit)
        ResistorBox(bit)->setChecked(mask & (1u << bit));
    StopReadingPrefix(LfRunMs(500));
    sendResistorSwitch(mask);
}

bool TLfPages::sendResistorSwitch(uint8_t mask)
{
    // The status message IDS_130 appears only when CmdTimerTimer reports the send went through.
    PrepareSingleWrite(CommandBlock, 0x60, LfResistor::SwitchRegister, LfResistorSwitchValue(mask));
    if (!m_main->CmdTimerTimer())
        return false;
    ShowStatusKey(m_main->statusBar(), "IDS_130");
    return true;
}

void TLfPages::WriteRangeRegister(uint16_t value)
{
    // Stops the periodic read so it cannot interleave with the write. The write itself is a single
    // write (function 6) of the range code to RangeMounting, and its result is not checked.
    m_main->ReadTimer->stop();
    PrepareSingleWrite(CommandBlock, 6, LfRegister::RangeMounting, value);
    m_main->CmdTimerTimer();
}

void TLfPages::SendLiveRead()
{
    // The answer comes back as RequestLfLive and is decoded by decodeLive, which counts each block
    // in LiveAnswers.
    PrepareRead(CommandBlock, RequestLfLive, 4, LfRegister::LiveBlock, LfRegister::LiveCount);
    m_main->CmdTimerTimer();
}

void TLfPages::SpeedButton17Click()
{
    if (m_main->RefusedByRun())
        return;
    // Waits 500 ms before ProductionReadButton, which is given SpeedButton1Click as the start
    // action.
    BusyWait(500);
    ProductionReadButton(m_main, SpeedButton17, [this] { SpeedButton1Click(); });
}

// ---------------------------------------------------------------- writes

bool TLfPages::writeSensorAssignment(const uint16_t values[3])
{
    // Builds a Modbus "write multiple registers" frame (function 16) by hand: three registers, so
    // ByteCount 6. The expected reply is 8 bytes: ID, function, address, quantity and CRC.
    // RequestNone gives the reply no decoder case.
    TCommandBlock &cb = CommandBlock;
    cb.RequestCode = RequestNone;
    cb.ExpectedLength = 8;
    cb.FunctionCode = 16;
    cb.SlaveId2 = CurrentSlaveId;
    cb.setAddress2(LfRegister::SensorAssignment);
    cb.setQuantity(3);
    cb.ByteCount = 6;
    for (int k = 0; k < 3; ++k) {
        // Each value goes big-endian, high byte first. For example, 0x0102 becomes 0x01, 0x02.
        cb.WriteData[2 * k] = uint8_t(values[k] >> 8);
        cb.WriteData[2 * k + 1] = uint8_t(values[k] & 0xFF);
    }
    return m_main->CmdTimerTimer();
}

void TLfPages::Button125Click()
{
    if (!pressStopsReading(50))
        return;
    // These are the three codes the RESET tooltip lists. IDS_129 is shown only when the write went
    // out.
    const uint16_t assignment[3] = {1, 2, 3};   // conductivity, temperature, conductivity uncomp.
    if (writeSensorAssignment(assignment))
        ShowStatusKey(m_main->statusBar(), "IDS_129");
}

// The serial number and the production date are not written to the sensor.
// The shared serial and date writes, with the page's serial field.
void TLfPages::Button120Click()
{
    // Like the other single writes, these stop the periodic read before the shared helpers send.
    if (!pressStopsReading(50))
        return;
    WriteSerialNumber(m_main, Edit102);
}

void TLfPages::Button121Click()
{
    if (!pressStopsReading(50))
        return;
    WriteProductionDate(m_main);
}

// All four fields are parsed before anything is sent, so one bad field leaves the sensor
// untouched. A failed send stops the loop, but the coefficients already sent stay written.
bool TLfPages::writeCoefficientEdits(int set)
{
    const QLineEdit *edits[4] = {Edit113, Edit114, Edit115, Edit116};
    std::array<float, 4> values{};
    for (int k = 0; k < 4; ++k) {
        const std::optional<float> v = ParseSingle(edits[k]->text());
        if (!v) {
            Dialogs::message(NotANumberMessage(edits[k]->text()), QString(), m_main);
            return false;
        }
        values[size_t(k)] = *v;
    }
    static const char *const status[4] = {"Initialisiere Koeffizient A0", "Initialisiere Koeffizienten A1",
                                          "Initialisiere Koeffizienten A2", "Initialisiere Koeffizienten A3"};
    // Each set is a block of 16 registers, and each float takes two. For example, set 2 puts A0 at
    // CoefficientSets+32 and A3 at CoefficientSets+38.
    const int base = LfRegister::CoefficientSets + 16 * set;
    for (int k = 0; k < 4; ++k) {
        PrepareFloatWrite(CommandBlock, 16, CurrentSlaveId, uint16_t(base + 2 * k), values[size_t(k)]);
        if (!m_main->CmdTimerTimer())
            return false;
        m_main->statusBar()->showMessage(status[k]);
        // The 500 ms wait between coefficient writes also keeps each status line readable.
        BusyWait(500);
    }
    return true;
}

bool TLfPages::KnownRangeMounting(const QString &nothingDone) const
{
    // Only range/mounting codes 0-3 are known. Any other code, including one left from a read that
    // never came, is refused with nothingDone appended to the message.
    const int code = LfRecord.RangeMountingType;
    if (code >= 0 && code <= 3)
        return true;
    Dialogs::message("Unknown range/mounting type " + QString::number(code) + ": " + nothingDone, QString(), m_main);
    return false;
}

void TLfPages::Button140Click()
{
    if (m_main->RefusedByRun() || !KnownRangeMounting("nothing written."))
        return;
    // The range/mounting code selects the coefficient set, the same index writeCoefficientEdits
    // turns into a register block.
    const int set = LfRecord.RangeMountingType;
    // Reading stops before the question is asked, so a refused answer still leaves the periodic
    // read stopped.
    StopReadingPrefix(50);
    if (!Dialogs::question(T("IDS_123"), QString(), m_main))
        return;
    // Older sensors take their coefficients by the single write buttons only.
    if (m_main->FirmwareVersion < 300) {
        m_main->statusBar()->showMessage("Firmware below 3.00: nothing written, use the single write buttons.");
        return;
    }
    if (!writeCoefficientEdits(set))
        return;
    // StartWriteChanges runs only after all four coefficients went out.
    StartWriteChanges(m_main, LfWriteStart::Coefficients);
    ShowStatusKey(m_main->statusBar(), "IDS_87");
}

// ---------------------------------------------------------------- hand-over

void TLfPages::Button248Click()
{
    // The protocol window may be running the coil test.
    if (m_main->RefusedByRun())
        return;
    // These are the same four main-window fields the wizard's data sheet takes: baud rate, slave
    // ID, firmware and serial number.
    const LfInfoTexts info{m_main->Edit5->text(), m_main->Edit4->text(), m_main->Edit2->text(),
                           m_main->Edit3->text()};
    const LfProtocolData data = LfProtocolFor(info, LfRecord, m_main->FirmwareVersion);
    const bool created = ProtocolWindow && ProtocolWindow->CreateLfTestProtocol(data);
    // A true result means the window created a document whose production record is still to be
    // written, so the database write follows only then.
    if (created && m_main->DatabaseWriter)
        m_main->DatabaseWriter->WriteProductionRecord();
    m_main->ShowPage(TabSheet29);
    // The sensor goes back to its own range and mounting (the coil test switches it).
    const int range = LfRecord.RangeMountingType;
    // The range is written back only for a known code 0-3, then there is a 1000 ms wait.
    if (range >= 0 && range <= 3)
        WriteRangeRegister(uint16_t(range));
    BusyWait(1000);
}

void TLfPages::Button250Click()
{
    // Tag 1 is the request that ConductivitySensor::ReferenceTestAsked reports. ReferenceTestShown
    // sets it back to 0.
    SetTag(Button250, 1);
    if (ProtocolWindow)
        ProtocolWindow->ShowReferenceTest();
}
