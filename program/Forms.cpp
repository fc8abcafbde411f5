// The one place where the shell, the devices and the protocol windows meet:
// the windows are created in their fixed order and the devices registered.
#include "app/Forms.h"

#include "app/Device.h"
#include "app/Main.h"
#include "app/Monitor.h"
#include "app/PageFamilies.h"
#include "database/Datenbank.h"
#include "database/core/records.h"
#include "platform/seriallink.h"
#include "devices/conductivity/Fitting.h"
#include "devices/conductivity/Main_lf.h"
#include "devices/conductivity/Nasstest.h"
#include "devices/conductivity/ProtocolLink_lf.h"
#include "devices/conductivity/Wizard_lf.h"
#include "devices/modules/Main_module.h"
#include "devices/modules/ProductionPage.h"
#include "devices/turbidity_oil/Main_qj_oil.h"
#include "devices/turbidity_oil/Main_rohoel.h"
#include "devices/turbidity_oil/Main_turbidity.h"
#include "devices/turbidity_oil/Main_qj_oil2.h"
#include "devices/turbidity_oil/Main_turbidity2.h"
#include "devices/turbidity_oil/Wiper.h"
#include "protocols/Abweichung.h"
#include "protocols/DocumentOutput.h"
#include "protocols/Hilfe.h"
#include "protocols/ManEingabe.h"
#include "protocols/SettingsValues.h"
#include "protocols/TestProtokoll.h"
#include "protocols/core/test_values.h"

#include <QFileInfo>
#include <QCalendarWidget>
#include <QLineEdit>
#include <QRadioButton>
#include <QTreeWidget>

#include <stdexcept>

namespace {

TLfPages *LfPages = nullptr;

void RegisterDevices(TMainForm *main)
{
    // A row naming a control or handler that does not exist is a fault of the
    // program itself: it stops here, naming it, instead of doing nothing later.
    try {
        LfPages = new TLfPages(main);
        main->RegisterDevice(LfPages);
        main->RegisterDevice(new TQjOilPages(main));
        // The crude-oil sensor's Calibration node opens the turbidity sensor's calibration page.
        main->RegisterDevice(new TTurbidityPages(main));
        main->RegisterDevice(new TRohoelPages(main));
        {
            // One wiper page for both second-generation types.
            auto *wiper = new TWiperPage(main);
            main->RegisterDevice(new TQjOil2Pages(main, wiper));
            main->RegisterDevice(new TTurbidity2Pages(main, wiper));
        }
        auto *fitting = new TFittingPage(main);
        main->FittingPage = fitting;
        // The modules' shared production page first: their step lists name its handlers.
        auto *moduleProduction = new TModuleProductionPage(main);
        main->RegisterDevice(moduleProduction);
        for (const ModuleRow &facts : ModuleRowTable())
            main->RegisterDevice(new TModulePage(main, facts));
        // What these pages read of pages built after them.
        fitting->ResolveControls();
        moduleProduction->ResolveControls();
        FillModuleMenu(main);
    } catch (const std::logic_error &e) {
        qFatal("Device table: %s", e.what());
    }
}

// The shell's way to the writer: the conductivity hand-over writes the record.
class DatabaseWriter : public QObject, public DatabaseWriterPeer {
public:
    DatabaseWriter(TDatenbank *db, QObject *parent) : QObject(parent), m_db(db) {}
    bool WriteProductionRecord() override { return m_db->Button150Click() == WriteResult::Written; }
    bool SerialReady() override { return m_db->SerialReady(); }
    // The records and the serial fields belong to the previous device.
    void SearchStarted() override
    {
        ResetProductionRecords();
        m_db->ClearSerialFields();
    }

private:
    TDatenbank *m_db;
};

// After the device pages, so that their database buttons are found.
TDatenbank *CreateDatabase(TMainForm *main)
{
    DatabaseHost host;
    host.window = main;
    host.pages = main->PageControl1;
    host.deviceType = [main] { return main->DeviceType; };
    host.firmwareVersion = [main] { return main->FirmwareVersion; };
    host.userName = &main->UserName;
    host.showDeviceInfo = [main] {
        main->TreeView1->setCurrentItem(main->DeviceNode);
        main->ShowPage(main->TabSheet2);
    };
    host.productionDate = [main] { return main->CCalendar1()->selectedDate(); };
    host.firmwareText = [main] { return main->Edit2->text(); };
    host.productionDateText = [main] { return main->Edit6->text(); };
    host.slaveIdText = [main] { return main->Edit4->text(); };
    host.refusedByRun = [main] { return main->RefusedByRun(); };
    host.lfTestValues = [](std::array<float, 4> &reference, std::array<float, 4> &measured) {
        for (size_t e = 0; e < 4; ++e) {
            reference[e] = TestValues.TestReferenceValues[e];
            measured[e] = TestValues.TestMeasuredValues[e];
        }
    };
    auto *db = new TDatenbank(host, main);
    // Each device's record facts, from its rows as they resolved at registration.
    try {
        for (const DeviceTypeRow &row : main->DeviceTable.rows()) {
            if (!row.record.serial)
                continue;
            DeviceRecordFacts facts;
            facts.serial = row.record.serial;
            facts.nextFree = row.record.nextFree;
            facts.toDatabase = row.record.toDatabase;
            facts.firstGeneration = row.record.firstGeneration;
            facts.sensor = row.record.ownPage;
            facts.confirm = row.record.confirm;
            facts.dataSheetFirst = row.record.dataSheetFirst;
            facts.activeSet = row.record.activeSet;
            if (QRadioButton *mgl = row.record.massUnit)
                facts.massInMgL = [mgl] { return mgl->isChecked(); };
            facts.written = [device = row.device, type = row.code](int firmware) {
                device->RecordWritten(type, firmware);
            };
            db->RegisterDevice(row.code, std::move(facts));
        }
        // A type with a production table writes its record from its own serial
        // field, which its "Next free No" fills; its "--> Database" opens the review.
        for (const ProductionTable &table : ProductionTables()) {
            const DeviceRecordFacts *facts = db->Facts(table.deviceType);
            const char *missing = !facts                       ? "serial field"
                                  : facts->nextFree.empty()   ? "\"Next free No\" button"
                                  : facts->toDatabase.empty() ? "\"--> Database\" button"
                                                              : nullptr;
            if (missing)
                throw std::logic_error(QString("device type %1: table %2 has no %3")
                                           .arg(table.deviceType)
                                           .arg(table.name, missing)
                                           .toStdString());
        }
    } catch (const std::logic_error &e) {
        qFatal("Device table: %s", e.what());
    }
    // The oil and plus sensors make their test protocol before their row goes in.
    db->DataSheet.show = [](const DataSheetFields &f) {
        if (!TestProtokoll)
            return;
        WriterDataSheet w;
        w.testDate = f.testDate;
        w.serial = f.serial;
        w.firmware = f.firmware;
        w.tester = f.tester;
        w.terminationOn = f.terminationOn;
        w.modbusAddress = f.modbusAddress;
        TestProtokoll->ShowForRecordWriter(w);
    };
    db->DataSheet.recordWritten = [] {
        if (TestProtokoll)
            TestProtokoll->RecordWritten();
    };
    main->DatabaseWriter = new DatabaseWriter(db, main);
    return db;
}

} // namespace

void CreateApplicationForms()
{
    MainForm = new TMainForm();
    RegisterDevices(MainForm);
    TDatenbank *database = CreateDatabase(MainForm);
    // Read from vellix.ini when the protocol window is created.
    SetLfCountLimitsView([] { LfPages->Wizard->ShowCountLimits(); });
    Form1 = new TForm1();
    Form2 = new TForm2();
    Form3 = new TForm3();
    TestProtokoll = new TTestProtokoll();
    MainForm->ProtocolWindow = TestProtokoll;
    ConnectLfProtocolWindow(MainForm, LfPages, TestProtokoll);
    TestProtokoll->ReviewPage = database->TabSheet32;
    Hilfe = new THilfe();
    // PDFs the desktop cannot show open in the help window's viewer.
    PdfViewer::setProgramViewer([](const QString &path) {
        if (Hilfe)
            Hilfe->ShowPdf(path, nullptr, QFileInfo(path).fileName());
    });
    ManEingabe = new TManEingabe();
    Abweichungen = new TAbweichungen();
    Nasstest = new TNasstest();
    // Closing a secondary window never ends the program; closing the main window does.
    for (QWidget *w : std::initializer_list<QWidget *>{Form1, Form2, Form3, TestProtokoll, Hilfe, ManEingabe,
                                                       Abweichungen, Nasstest})
        w->setAttribute(Qt::WA_QuitOnClose, false);
}

void DestroyApplicationForms()
{
    PdfViewer::setProgramViewer(nullptr);
    SetLfCountLimitsView(nullptr);
    delete Nasstest;
    delete Abweichungen;
    delete ManEingabe;
    delete Hilfe;
    if (MainForm)
        MainForm->ProtocolWindow = nullptr;
    delete TestProtokoll;
    delete Form3;
    delete Form2;
    delete Form1;
    delete MainForm;
    Nasstest = nullptr;
    Abweichungen = nullptr;
    ManEingabe = nullptr;
    Hilfe = nullptr;
    TestProtokoll = nullptr;
    Form3 = nullptr;
    Form2 = nullptr;
    Form1 = nullptr;
    MainForm = nullptr;
}
