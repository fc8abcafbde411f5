// The device registry: every name a device's rows give resolves when it
// registers, and a name that does not fails loudly instead of doing nothing.
#include "support/app_fixture.h"
#include "support/user_input.h"

#include "app/Device.h"
#include "app/PageFamilies.h"
#include "app/Tags.h"
#include "database/Datenbank.h"
#include "database/core/tables.h"
#include "devices/conductivity/Fitting.h"
#include "devices/modules/ProductionPage.h"
#include "devices/turbidity_oil/Main_turbidity.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>

#include <algorithm>
#include <stdexcept>
#include <tuple>
#include <utility>

namespace {

// Adds nothing to AppFixture; each test reaches the main form through Main() and checks the device
// table and page lists that form has already built.
class DevicesTest : public AppFixture {};

TEST_F(DevicesTest, EveryBoundRowResolves)
{
    // Counts the rows actually checked, so the test fails through the check after the loop if
    // every row were pending and nothing below ever ran.
    int bound = 0;
    for (const DeviceTypeRow &row : Main()->DeviceTable.rows()) {
        // Puts the row's code into every failure reported inside this loop, so a mismatch names
        // the device type it came from.
        SCOPED_TRACE(row.code);
        // A row without a device ends the whole test here, even for a pending row, because this
        // check comes before the pending rows are skipped.
        ASSERT_NE(row.device, nullptr);
        // Pending rows are skipped, so none of the resolution checks below apply to them.
        if (row.pending)
            continue;
        ++bound;
        EXPECT_NE(row.options, nullptr);
        // Not merely non-null: the options widget must be the very page that Page() finds for the
        // row's optionsPage name.
        EXPECT_EQ(row.options, Main()->Page(row.optionsPage));
        // A tree child with an empty page name must hold a null widget; a named one must hold
        // exactly the page of that name.
        for (const TreeChild &child : row.treeChildren)
            EXPECT_EQ(child.widget, child.page.isEmpty() ? nullptr : Main()->Page(child.page))
                << child.page.toStdString();
        // The production page follows the same rule as the tree children: an empty name gives
        // null, and a given name gives that page.
        EXPECT_EQ(row.production, row.productionPage.isEmpty() ? nullptr : Main()->Page(row.productionPage));
        // Each resolved list must be as long as its list of names, so no name was dropped while
        // resolving; the size_t cast bridges the signed qsizetype.
        EXPECT_EQ(row.stoppingRead.size(), size_t(row.pagesStoppingRead.size()));
        EXPECT_EQ(row.openingFitting.size(), size_t(row.pagesOpeningFitting.size()));
        // Every write step must end up with a callable handler and one resolved mark widget for
        // each mark name it gives.
        for (const DeviceTypeRow::WriteStep &step : row.writeSteps) {
            EXPECT_TRUE(step.run) << step.handler.toStdString();
            EXPECT_EQ(step.markWidgets.size(), size_t(step.marks.size()));
        }
        // Both channel lists are joined, and each name must be found as a QLineEdit child anywhere
        // under the main form.
        for (const QString &name : row.coefficientWrite.edits + row.coefficientWrite.edits2)
            EXPECT_NE(Main()->findChild<QLineEdit *>(name), nullptr) << name.toStdString();
    }
    EXPECT_GE(bound, 1);
    // Every type of the table has its row, each served once.
    for (int code = 101; code <= 116; ++code)
        EXPECT_NE(Main()->DeviceTable.find(code), nullptr) << code;
    // Every production table writes from the serial field its device named,
    // and the database holds that very field.
    auto *db = Main()->findChild<TDatenbank *>();
    // The database object is looked up among the main form's children; without it, none of the
    // record checks below can run.
    ASSERT_NE(db, nullptr);
    // For each production table, the matching row's serial edit must be resolved, must carry the
    // field's name as its object name, and must be the same pointer the database returns for that
    // type.
    for (const ProductionTable &table : ProductionTables()) {
        SCOPED_TRACE(table.deviceType);
        const DeviceTypeRow *row = Main()->DeviceTable.find(table.deviceType);
        ASSERT_NE(row, nullptr);
        ASSERT_NE(row->record.serial, nullptr);
        EXPECT_EQ(row->record.serial->objectName(), row->record.serialField);
        EXPECT_EQ(db->SerialField(table.deviceType), row->record.serial);
        // Its "Next free No" and "--> Database" buttons, as the row names them, are the database's.
        const DeviceRecordFacts *facts = db->Facts(table.deviceType);
        ASSERT_NE(facts, nullptr);
        // Both lists must be non-empty, so the equality checks below cannot pass vacuously on two
        // empty vectors.
        EXPECT_FALSE(row->record.nextFree.empty());
        EXPECT_FALSE(row->record.toDatabase.empty());
        EXPECT_EQ(facts->nextFree, row->record.nextFree);
        EXPECT_EQ(facts->toDatabase, row->record.toDatabase);
        // Maps resolved buttons back to their object names, so they can be compared with the name
        // lists the row gave, in the same order.
        const auto names = [](const std::vector<QAbstractButton *> &buttons) {
            QStringList out;
            for (const QAbstractButton *b : buttons)
                out << b->objectName();
            return out;
        };
        // QStringList equality depends on order, so the buttons must have been resolved in the
        // order they were named.
        EXPECT_EQ(names(row->record.nextFree), row->record.nextFreeButtons);
        EXPECT_EQ(names(row->record.toDatabase), row->record.toDatabaseButtons);
    }
    // find() is dereferenced without a check; the O2 row's mass-unit choice must resolve to the
    // radio button named RadioButton11.
    EXPECT_EQ(Main()->DeviceTable.find(DeviceO2)->record.massUnit->objectName(), "RadioButton11");
    // Every read toggle a device names is held, once.
    size_t toggles = 0, captioned = 0;
    for (const Device *device : Main()->Devices) {
        for (const QString &name : device->ReadButtons()) {
            ++toggles;
            auto *w = Main()->findChild<QWidget *>(name);
            ASSERT_NE(w, nullptr) << name.toStdString();
            // Exactly one entry in ReadToggles per named widget: a toggle that is missing or held
            // twice fails here.
            EXPECT_EQ(std::count(Main()->ReadToggles.begin(), Main()->ReadToggles.end(), w), 1) << name.toStdString();
        }
        for (const Device::CaptionedReadButton &b : device->CaptionedReadButtons()) {
            ++captioned;
            auto *w = Main()->findChild<QAbstractButton *>(b.name);
            ASSERT_NE(w, nullptr) << b.name.toStdString();
            // A captioned toggle only needs some held entry whose button is this widget; the size
            // check after the loop rules out extra entries.
            EXPECT_TRUE(std::any_of(Main()->CaptionedReadToggles.begin(), Main()->CaptionedReadToggles.end(),
                                    [&](auto &t) { return t.button == w; }))
                << b.name.toStdString();
        }
    }
    // With the per-name checks above, equal sizes mean the form holds no toggle that no device
    // named.
    EXPECT_EQ(Main()->ReadToggles.size(), toggles);
    EXPECT_EQ(Main()->CaptionedReadToggles.size(), captioned);
    // At least one toggle must exist, so the checks above were not run on an empty set.
    EXPECT_GE(toggles, 1u);
    // The turbidity sensors of both generations show their serial number 70000 higher.
    for (int code = 101; code <= 116; ++code)
        EXPECT_EQ(ShownSerialOffset(Main()->DeviceTable, code),
                  code == DeviceTurbidity || code == DeviceTurbidity2 ? 70000 : 0)
            << code;
    // The test protocol window's sheet: conductivity, the oil sensor, the
    // plus oil and turbidity sensors; every other type has none.
    using Sheet = DeviceTypeRow::ProtocolSheet;
    // The expected sheet is chosen per code; a code with no row counts as Sheet::None, so an
    // absent row passes only where no sheet is expected.
    for (int code = 101; code <= 116; ++code) {
        const Sheet expected = code == DeviceLf           ? Sheet::Conductivity
                               : code == DeviceQjOil      ? Sheet::Quenor
                               : code == DeviceQjOil2     ? Sheet::QuenorPlusOil
                               : code == DeviceTurbidity2 ? Sheet::QuenorPlusTurbidity
                                                          : Sheet::None;
        const DeviceTypeRow *row = Main()->DeviceTable.find(code);
        EXPECT_EQ(row ? row->protocolSheet : Sheet::None, expected) << code;
    }
}

// Registration with a bad record must throw a logic_error that names the type's code, and must
// leave nothing registered.
TEST_F(DevicesTest, ARecordWithoutSerialFieldFailsNamingItsType)
{
    auto *db = Main()->findChild<TDatenbank *>();
    ASSERT_NE(db, nullptr);
    try {
        // Default-built facts have no serial field, so code 917 must be refused; ADD_FAILURE is
        // reached only if no exception was thrown.
        db->RegisterDevice(917, DeviceRecordFacts{});
        ADD_FAILURE() << "registered";
    } catch (const std::logic_error &e) {
        EXPECT_NE(std::string(e.what()).find("917"), std::string::npos) << e.what();
    }
    // The refused registration left no trace: the database still has no serial field for 917.
    EXPECT_EQ(db->SerialField(917), nullptr);
    try {
        // The facts carry 101's own serial field, so the only fault left is that code 101 is
        // already registered.
        DeviceRecordFacts twice;
        twice.serial = db->SerialField(101);
        db->RegisterDevice(101, twice);
        ADD_FAILURE() << "registered twice";
    } catch (const std::logic_error &e) {
        EXPECT_NE(std::string(e.what()).find("101"), std::string::npos) << e.what();
    }
}

// A device whose row names what the test chooses.
struct TrialDevice : Device {
    // The one row this device serves; Rows() returns it by value as a single-element list.
    DeviceTypeRow row;
    std::vector<std::pair<QString, PageWriteHandler>> handlers;
    std::vector<DeviceTypeRow> Rows() const override { return {row}; }
    std::vector<std::pair<QString, PageWriteHandler>> Handlers() override { return handlers; }
    // Names of the read toggles this device reports; registration must find each one among the
    // main form's children.
    QStringList readButtons;
    std::vector<CaptionedReadButton> captionedReadButtons;
    QStringList ReadButtons() const override { return readButtons; }
    std::vector<CaptionedReadButton> CaptionedReadButtons() const override { return captionedReadButtons; }
};

TEST_F(DevicesTest, NamesThatDoNotResolveFailAtRegistration)
{
    // Controls named after the names the trial row uses; each case spoils one of those names so
    // that it no longer resolves.
    auto *edit = new QLineEdit(Main());
    edit->setObjectName("TrialEdit");
    auto *button = new QPushButton(Main());
    button->setObjectName("TrialButton");
    auto *label = new QLabel("mg/l", Main());
    label->setObjectName("TrialLabel");
    auto *page = new QWidget;
    Main()->AddPage(page, "TrialPage", "Trial");
    // A handler that always reports success, shared by the trial devices and by the
    // duplicate-handler cases.
    const PageWriteHandler ok = [] { return true; };

    // Builds a device whose every name resolves to the controls above, so a case fails only
    // through the one field its spoil changes.
    auto trial = [&](int code) {
        auto *d = new TrialDevice;
        d->row.code = code;
        d->row.name = "Trial";
        d->row.optionsPage = "TrialPage";
        d->row.treeChildren = {{"IDS_26", "TrialPage"}};
        // One write step that marks TrialEdit and names the handler TrialWriteClick, which the
        // handlers list below supplies.
        d->row.writeSteps = {steps::Last(steps::Marked(1, {"TrialEdit"}, "TrialWriteClick"))};
        d->row.coefficientWrite.edits = {"TrialEdit"};
        // A plain text entry and an "@" entry naming a control; the sound case expects them to
        // resolve to null and to the label, in that order.
        d->row.logHeader = {"DateTime;", "@TrialLabel"};
        d->row.record.serialField = "TrialEdit";
        d->row.record.nextFreeButtons = {"TrialButton"};
        d->row.record.toDatabaseButtons = {"TrialButton"};
        d->handlers = {{"TrialWriteClick", ok}};
        d->readButtons = {"TrialButton"};
        // A captioned toggle: its button name followed by two caption ids.
        d->captionedReadButtons = {{"TrialButton", "IDS_69", "IDS_53"}};
        return std::unique_ptr<TrialDevice>(d);
    };
    // A case gives the spoil applied to a fresh trial device and the text the error must contain.
    struct Case {
        const char *name;
        std::function<void(TrialDevice &)> spoil;
        const char *message;   // part of the error; empty: registers
    };
    const Case cases[] = {
        {"sound", [](TrialDevice &) {}, ""},
        {"unknown handler", [](TrialDevice &d) { d.row.writeSteps[0].handler = "Button999Click"; },
         "Button999Click"},
        {"unknown mark", [](TrialDevice &d) { d.row.writeSteps[0].marks = {"Edit9999"}; }, "Edit9999"},
        {"coefficient field not an edit", [](TrialDevice &d) { d.row.coefficientWrite.edits = {"TrialButton"}; },
         "TrialButton"},
        {"missing channel 2 coefficient field",
         [](TrialDevice &d) { d.row.coefficientWrite.edits2 = {"Edit9995"}; }, "Edit9995"},
        {"missing options page", [](TrialDevice &d) { d.row.optionsPage = "TabSheet998"; }, "TabSheet998"},
        {"missing page", [](TrialDevice &d) { d.row.treeChildren.push_back({"IDS_28", "TabSheet999"}); },
         "TabSheet999"},
        {"missing production page", [](TrialDevice &d) { d.row.productionPage = "TabSheet994"; }, "TabSheet994"},
        {"missing page that stops reading", [](TrialDevice &d) { d.row.pagesStoppingRead = {"TabSheet993"}; },
         "TabSheet993"},
        {"missing page that opens the fitting page",
         [](TrialDevice &d) { d.row.pagesOpeningFitting = {"TabSheet992"}; }, "TabSheet992"},
        {"missing serial field", [](TrialDevice &d) { d.row.record.serialField = "Edit9998"; }, "Edit9998"},
        {"serial field not an edit", [](TrialDevice &d) { d.row.record.serialField = "TrialButton"; },
         "TrialButton"},
        {"missing \"Next free No\" button", [](TrialDevice &d) { d.row.record.nextFreeButtons = {"Button9996"}; },
         "Button9996"},
        {"\"--> Database\" not a button", [](TrialDevice &d) { d.row.record.toDatabaseButtons = {"TrialEdit"}; },
         "TrialEdit"},
        {"unit choice not a radio button", [](TrialDevice &d) { d.row.record.massUnitChoice = "TrialEdit"; },
         "TrialEdit"},
        {"missing read toggle", [](TrialDevice &d) { d.readButtons = {"SpeedButton9997"}; }, "SpeedButton9997"},
        {"captioned read toggle not a button",
         [](TrialDevice &d) { d.captionedReadButtons = {{"TrialEdit", "IDS_69", "IDS_53"}}; }, "TrialEdit"},
        {"log header control", [](TrialDevice &d) { d.row.logHeader = {"@TrialEdit"}; }, "TrialEdit"},
        {"missing log header control", [](TrialDevice &d) { d.row.logHeader = {"DateTime;", "@Label9999"}; },
         "Label9999"},
        {"handler twice", [&](TrialDevice &d) { d.handlers.push_back({"TrialWriteClick", ok}); }, "TrialWriteClick"},
        {"handler of another device", [&](TrialDevice &d) { d.handlers.push_back({"Button6Click", ok}); },
         "Button6Click"},
        {"type served twice", [](TrialDevice &d) { d.row.code = 101; }, "101"},
        {"answer code of another type", [](TrialDevice &d) { d.row.requestCodes = {3}; }, "answer code 3"},
    };
    // Incremented before each case, so the cases get codes 901 and up; only the "type served
    // twice" case collides, on purpose, with 101.
    int code = 900;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<TrialDevice> d = trial(++code);
        c.spoil(*d);
        // Sizes taken before registering, so a refused registration can be shown to have added no
        // row and no toggle.
        const size_t rows = Main()->DeviceTable.rows().size();
        const size_t toggles = Main()->ReadToggles.size();
        // An empty message marks the case that must register.
        if (!*c.message) {
            EXPECT_NO_THROW(Main()->RegisterDevice(d.get()));
            EXPECT_EQ(Main()->DeviceTable.rows().size(), rows + 1);
            // Registered: its handler resolved and its mark is the edit.
            EXPECT_EQ(Main()->DeviceTable.find(code)->writeSteps[0].markWidgets.at(0), edit);
            EXPECT_EQ(Main()->DeviceTable.find(code)->record.serial, edit);
            EXPECT_EQ(Main()->DeviceTable.find(code)->record.nextFree, std::vector<QAbstractButton *>{button});
            EXPECT_EQ(Main()->DeviceTable.find(code)->record.toDatabase, std::vector<QAbstractButton *>{button});
            EXPECT_EQ(Main()->DeviceTable.find(code)->options, page);
            // The coefficient fields and the log header's control are held.
            EXPECT_EQ(Main()->DeviceTable.find(code)->coefficientWrite.fields, std::vector<QLineEdit *>{edit});
            // The text entry "DateTime;" maps to null, and "@TrialLabel" maps to the label.
            EXPECT_EQ(Main()->DeviceTable.find(code)->logHeaderControls,
                      (std::vector<const QWidget *>{nullptr, label}));
            // Its read toggles are held and follow the reading state.
            EXPECT_EQ(Main()->ReadToggles.back(), button);
            EXPECT_EQ(Main()->CaptionedReadToggles.back().button, button);
            // After ShowReadingState, the trial button's Tag must read 0.
            Main()->ShowReadingState();
            EXPECT_EQ(Tag(button), 0);
            // Undoes the registration by popping the last entry of every list it appended to, so
            // later cases see the earlier sizes, and Devices stops holding the device before d
            // deletes it.
            Main()->ReadToggles.pop_back();
            Main()->CaptionedReadToggles.pop_back();
            Main()->Devices.pop_back();
            Main()->DeviceTable.rows().pop_back();
            Main()->PageHandlers.pop_back();
            continue;
        }
        // A spoiled device must throw a logic_error naming the spoiled item, and must leave the
        // row and toggle counts unchanged.
        try {
            Main()->RegisterDevice(d.get());
            ADD_FAILURE() << "registered";
        } catch (const std::logic_error &e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
        EXPECT_EQ(Main()->DeviceTable.rows().size(), rows);
        EXPECT_EQ(Main()->ReadToggles.size(), toggles);
    }
}

// Every write handler is pressed through a button of its own name, and the
// controls that pages read of other pages resolved when they were built.
TEST_F(DevicesTest, HandlersAndCrossPageControlsResolve)
{
    // Each handler name ends in "Click"; cutting those five characters gives its button's name,
    // e.g. "Button6Click" gives "Button6".
    for (const auto &[name, handler] : Main()->PageHandlers) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_TRUE(name.endsWith("Click"));
        EXPECT_NO_THROW(RequireControl<QPushButton>(Main(), name.chopped(5)));
    }
    // Controls read across pages, each with the class it must be; SpeedButtons only need to be
    // some QWidget.
    const std::pair<const char *, const QMetaObject *> controls[] = {
        {"StringGrid7", &QTableWidget::staticMetaObject}, {"StringGrid8", &QTableWidget::staticMetaObject},
        {"Label219", &QLabel::staticMetaObject},          {"Button109", &QPushButton::staticMetaObject},
        {"Kanal", &QLabel::staticMetaObject},             {"Button15", &QPushButton::staticMetaObject},
        {"Button16", &QPushButton::staticMetaObject},     {"SpeedButton12", &QWidget::staticMetaObject},
        {"SpeedButton15", &QWidget::staticMetaObject},
    };
    for (const auto &[name, kind] : controls)
        EXPECT_NO_THROW(RequireControl(Main(), name, *kind)) << name;
}

// A name that does not resolve stops the page that needs it, naming it.
TEST_F(DevicesTest, SpoiledControlNamesFailNamingThem)
{
    // The fitting page is reached through its pointer, and the production page is the last device
    // that is a TModuleProductionPage.
    auto *fitting = dynamic_cast<TFittingPage *>(Main()->FittingPage);
    ASSERT_NE(fitting, nullptr);
    TModuleProductionPage *production = nullptr;
    for (Device *d : Main()->Devices)
        if (auto *p = dynamic_cast<TModuleProductionPage *>(d))
            production = p;
    ASSERT_NE(production, nullptr);
    TMainForm *const main = Main();

    // Each case names the control it takes away (renamed for the case) or the
    // name it spoils, and what the page does with it.
    struct Case {
        const char *name;       // also the part of the error
        const char *renamed;    // an existing control hidden for the case; empty: none
        std::function<void()> run;
    };
    // A setting holds its controls, so a name cannot stand for one; a control
    // of another kind than its rule reads fails naming it, nothing sent.
    auto registerSetting = [main](ValueRule::Kind kind, const char *source) {
        // Returns a closure that looks the source up by name when it runs and writes a setting
        // whose rule kind does not suit that control.
        return [=] {
            RegisterSetting m;
            m.source = main->findChild<QWidget *>(source);
            ASSERT_NE(m.source, nullptr) << source;
            m.rule.kind = kind;
            m.rule.max = 100;
            WriteRegisterSetting(main, m);
        };
    };
    const Case cases[] = {
        {"Edit7", "", registerSetting(ValueRule::RadioOnOff, "Edit7")},
        {"Button109", "", registerSetting(ValueRule::ComboIndex, "Button109")},
        {"RadioButton23", "", registerSetting(ValueRule::Integer, "RadioButton23")},
        {"ComboBox8", "", registerSetting(ValueRule::Scaled, "ComboBox8")},
        {"Button9999", "",
         [main] { quenor1::ConnectWriteButtons(main, main, {{"Button9999Click", [] { return true; }}}); }},
        {"StringGrid7", "StringGrid7", [main] { new TFittingPage(main); }},
        {"Label219", "Label219", [main] { new TFittingPage(main); }},
        {"Button109", "Button109", [&] { fitting->ResolveControls(); }},
        // The module pages reach the fitting page's controls through its pointer.
        {"TabSheet6", "",
         [main] {
             // Clears FittingPage for the constructor and keeps the old pointer; the scope guard
             // puts it back even when the constructor throws, so later cases and checks still see
             // the page.
             FittingWorkbench *fitting = std::exchange(main->FittingPage, nullptr);
             const auto restore = qScopeGuard([&] { main->FittingPage = fitting; });
             new TModuleProductionPage(main);
         }},
        {"Kanal", "Kanal", [&] { production->ResolveControls(); }},
        // The production pages' offset and potentiometer members.
        {"Edit9995", "", [main] { ResolveControls(main, TemporaryOffset{"Edit9995", {}, ReadPause::Plain, {}, {}}); }},
        {"RadioButton9995", "",
         [main] {
             // Only the second radio name is unknown, so the error must name RadioButton9995 and
             // not RadioButton36.
             ResolveControls(main, TemporaryOffset{"Edit111", {"RadioButton36", "RadioButton9995"}, ReadPause::Plain,
                                                   {}, {}});
         }},
        {"SpeedButton9995", "",
         [main] { ResolveControls(main, TemporaryOffset{"Edit111", {}, ReadPause::WhileReading, "SpeedButton9995", {}}); }},
        {"Edit111", "", [main] { ResolveControls(main, Potentiometer{ReadPause::Plain, 245, 246, "Edit111", 0}); }},
        {"RadioButton42", "RadioButton42",
         [main] { ResolveControls(main, Potentiometer{ReadPause::Paused, 245, 246, "RadioButton42", 0}); }},
    };
    // Counted before the cases, so a page constructor that throws can be shown to have added no
    // tab.
    const int pages = Main()->PageControl1->count();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A case that hides a control renames it to name+"Spoiled", so lookups by its name fail;
        // the name is restored after the case whether or not it threw.
        QObject *hidden = *c.renamed ? Main()->findChild<QObject *>(c.renamed) : nullptr;
        if (*c.renamed) {
            ASSERT_NE(hidden, nullptr);
            hidden->setObjectName(QString(c.renamed) + "Spoiled");
        }
        try {
            c.run();
            ADD_FAILURE() << "resolved";
        } catch (const std::logic_error &e) {
            // The error must contain the name in double quotes, e.g. "\"Kanal\"" for the
            // production page's case.
            EXPECT_NE(std::string(e.what()).find(std::string("\"") + c.name + "\""), std::string::npos) << e.what();
        }
        if (hidden)
            hidden->setObjectName(c.renamed);
    }
    // Nothing was half built.
    EXPECT_EQ(Main()->PageControl1->count(), pages);
    // A setting made without its control fails at once, nothing sent.
    RegisterSetting choice;
    // Two radio values are given but the second radio is null, so writing must throw before
    // anything is sent.
    choice.rule.kind = ValueRule::RadioChoice;
    choice.rule.radios = {Main()->findChild<QAbstractButton *>("RadioButton23"), nullptr};
    choice.rule.radioValues = {1, 2};
    EXPECT_THROW(WriteRegisterSetting(main, choice), std::logic_error);
    // A float setting with no control must throw in the same way.
    EXPECT_THROW(WriteFloatSetting(main, FloatSetting{nullptr, 16, 1, "", {}}), std::logic_error);
    // With every name back, they resolve again.
    EXPECT_NO_THROW(fitting->ResolveControls());
    EXPECT_NO_THROW(production->ResolveControls());
}

// The conductivity sensor's "Calibration" node, after the usual ones,
// opens its calibration entry, which moves on to the fitting page.
TEST_F(DevicesTest, CalibrationNodeLeadsToTheFittingPage)
{
    // Connects the simulator with the "lf" profile and waits up to two seconds for the device's
    // tree node to appear.
    ConnectSimulator(sim::profileByName("lf"));
    Identify();
    ASSERT_TRUE(WaitUntil([&] { return Main()->DeviceNode != nullptr; }, 2000));
    // The window must be shown and exposed, so that visualItemRect gives real geometry for the
    // click.
    Main()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Main()));
    // The fourth child, after the usual nodes, must be the Calibration node.
    QTreeWidgetItem *calibration = Main()->DeviceNode->child(3);
    ASSERT_NE(calibration, nullptr);
    EXPECT_EQ(calibration->text(0), "Calibration");

    // Lets pending layout events run before the item's rectangle is read.
    QCoreApplication::processEvents();
    const QRect rect = Main()->TreeView1->visualItemRect(calibration);
    // Clicks 10 px in from the item's left edge at its vertical centre, inside the item's text.
    ClickAsUserAt(Main()->TreeView1->viewport(), QPoint(rect.left() + 10, rect.center().y()));
    // Right after the click the calibration entry page is current; within one second it must move
    // on to TabSheet6.
    EXPECT_EQ(Main()->PageControl1->currentWidget()->objectName(), "TabSheet33");
    ASSERT_TRUE(WaitUntil([&] { return Main()->PageControl1->currentWidget()->objectName() == "TabSheet6"; }, 1000));
}

// The hidden "Module" menu holds the items the types' rows give, in their
// places; a place or name given twice fails naming the item, the menu kept.
TEST_F(DevicesTest, ModuleMenuItemsComeFromTheRowsInTheirPlaces)
{
    // The menu's expected actions in order: type code, action object name and shown text.
    const std::tuple<int, const char *, const char *> items[] = {
        {DeviceLf, "Vellix1", "Vellix"},
        {DeviceQjOil, "QuenorOil1", "Quenor Oil"},
        {DeviceTurbidity, "QuenorTurbidity1", "Quenor Turbidity"},
        {DevicePh, "OstrelpH1", "Ostrel pH"},
        {DeviceO2, "OstrelO21", "Ostrel O2"},
        {DeviceIse, "OstrelISE1", "Ostrel ISE"},
        {DeviceRedox, "OstrelRedox1", "Ostrel Redox"},
        {DeviceStrom, "OstrelStromIn1", "Ostrel StromIn"},
        {DeviceMbcan, "OstrelMBCAN1", "Ostrel MBCAN"},
        {DeviceRohoel, "QuenorCrudeoil1", "Quenor Crude oil"},
        {DeviceStromout, "OstrelStromOut1", "Ostrel StromOut"},
        {DeviceRelais, "OstrelRelais1", "Ostrel Relais"},
        {DevicePuls, "OstrelDigitalIn1", "Ostrel DigitalIn"},
        {DeviceVoltage, "OstrelVoltageIn1", "Ostrel VoltageIn"},
    };
    // Checks the exact count and order of the actions, and that each row records its item's name.
    auto expectMenu = [&] {
        const QList<QAction *> actions = Main()->Module1->actions();
        ASSERT_EQ(actions.size(), std::size(items));
        for (size_t i = 0; i < std::size(items); ++i) {
            const auto &[code, name, text] = items[i];
            SCOPED_TRACE(name);
            EXPECT_EQ(actions[int(i)]->objectName(), name);
            EXPECT_EQ(actions[int(i)]->text(), text);
            EXPECT_EQ(Main()->DeviceTable.find(code)->moduleMenuItem.name, name);
        }
    };
    expectMenu();
    // Both later generations have place 0, and they are not among the actions counted above.
    EXPECT_EQ(Main()->DeviceTable.find(DeviceQjOil2)->moduleMenuItem.place, 0);
    EXPECT_EQ(Main()->DeviceTable.find(DeviceTurbidity2)->moduleMenuItem.place, 0);

    const DeviceTypeRow::MenuItem spoiled[] = {
        {1, "Spoiled1", "Spoiled"},            // the place of the conductivity sensor's item
        {15, "Vellix1", "Spoiled"},            // its name
        {15, "Spoiled1", ""},                  // no text
    };
    // A reference into the table's own row, so each assignment changes what FillModuleMenu reads.
    DeviceTypeRow::MenuItem &plus = Main()->DeviceTable.find(DeviceQjOil2)->moduleMenuItem;
    for (const DeviceTypeRow::MenuItem &item : spoiled) {
        SCOPED_TRACE(item.place);
        plus = item;
        // Each spoiled fill must throw naming the item in quotes, after which the menu must still
        // hold every earlier action unchanged.
        try {
            FillModuleMenu(Main());
            ADD_FAILURE() << "filled";
        } catch (const std::logic_error &e) {
            EXPECT_NE(std::string(e.what()).find("\"" + item.name.toStdString() + "\""), std::string::npos)
                << e.what();
        }
        expectMenu();
    }
    // Resets the row's item to an empty value and refills; the menu must come out exactly as
    // before.
    plus = {};
    FillModuleMenu(Main());
    expectMenu();
}

} // namespace
