// The registry of devices: each device's rows are checked against the
// controls and handlers it created before they join the device-type table.
#include "app/Main.h"

#include "app/PageFamilies.h"
#include "app/RunLock.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include <stdexcept>

namespace {

// Every resolution failure ends here, naming the row's code and name so the message points at the
// row to correct.
[[noreturn]] void unresolved(const DeviceTypeRow &row, const QString &what)
{
    throw std::logic_error(QString("device type %1 (%2): %3").arg(row.code).arg(row.name, what).toStdString());
}

template <class W>
W *resolve(TMainForm *main, const DeviceTypeRow &row, const QString &name, const char *kind)
{
    // Looks the name up among the main window's descendants, then checks its class. A missing
    // control and a control of the wrong kind give different messages, for example a name that
    // turns out to be a QLabel where a line edit was asked for.
    QObject *found = main->findChild<QObject *>(name);
    if (!found)
        unresolved(row, QString("no control \"%1\"").arg(name));
    W *w = qobject_cast<W *>(found);
    if (!w)
        unresolved(row, QString("\"%1\" is a %2, not a %3").arg(name, found->metaObject()->className(), kind));
    return w;
}

} // namespace

void TMainForm::CreateDeviceFamilies()
{
    InstallPageFamilies(this);
    CreateMeasurementLog(this);
    CreateSettingsFileMenu(this);
}

// Resolution errors throw before DeviceTable, PageHandlers, ReadToggles or Devices change. A
// duplicate type or answer code, though, is caught only by DeviceTable.add, after this device's
// earlier rows have already joined.
void TMainForm::RegisterDevice(Device *device)
{
    std::vector<std::pair<QString, PageWriteHandler>> handlers = device->Handlers();
    // Each handler must be callable, named once within the device and not held by a device
    // registered earlier. The inner loop compares only with earlier names, so the checks grow
    // quadratically with the handler count.
    for (size_t i = 0; i < handlers.size(); ++i) {
        if (!handlers[i].second)
            throw std::logic_error("write handler " + handlers[i].first.toStdString() + " is empty");
        for (size_t j = 0; j < i; ++j)
            if (handlers[j].first == handlers[i].first)
                throw std::logic_error("write handler " + handlers[i].first.toStdString() + " is named twice");
        if (PageHandler(handlers[i].first))
            throw std::logic_error("write handler " + handlers[i].first.toStdString()
                                   + " already belongs to another device");
    }

    std::vector<DeviceTypeRow> rows = device->Rows();
    for (DeviceTypeRow &row : rows) {
        row.device = device;
        // Pending rows get their device but skip resolution, since their names are not resolved.
        if (row.pending)
            continue;
        auto page = [&](const QString &name) {
            QWidget *found = Page(name);
            if (!found)
                unresolved(row, QString("no page \"%1\"").arg(name));
            return found;
        };
        row.options = page(row.optionsPage);
        for (TreeChild &child : row.treeChildren)
            child.widget = child.page.isEmpty() ? nullptr : page(child.page);
        // Resolved lists are cleared first, so rows that come back from Rows() with filled vectors
        // are not given duplicates.
        row.stoppingRead.clear();
        row.openingFitting.clear();
        for (const QString &name : row.pagesStoppingRead)
            row.stoppingRead.push_back(page(name));
        for (const QString &name : row.pagesOpeningFitting)
            row.openingFitting.push_back(page(name));
        row.production = row.productionPage.isEmpty() ? nullptr : page(row.productionPage);
        for (DeviceTypeRow::WriteStep &step : row.writeSteps) {
            // The device's own handler, or one of a device registered before it
            // (a page that several types share).
            auto it = std::find_if(handlers.begin(), handlers.end(), [&](auto &h) { return h.first == step.handler; });
            step.run = it != handlers.end() ? it->second : PageHandler(step.handler);
            // An unknown handler name fails registration here rather than at the write run's tick.
            if (!step.run)
                unresolved(row, QString("write step %1 names no handler \"%2\"").arg(step.number).arg(step.handler));
            step.markWidgets.clear();
            for (const QString &mark : step.marks)
                step.markWidgets.push_back(resolve<QWidget>(this, row, mark, "widget"));
        }
        DeviceTypeRow::CoefficientWrite &cw = row.coefficientWrite;
        cw.fields.clear();
        cw.fields2.clear();
        // The fields keep the order of the edits, so fields[i] is coefficient A(i), which the
        // sequencer writes at firstRegister + 2i.
        for (const QString &name : cw.edits)
            cw.fields.push_back(resolve<QLineEdit>(this, row, name, "line edit"));
        for (const QString &name : cw.edits2)
            cw.fields2.push_back(resolve<QLineEdit>(this, row, name, "line edit"));
        if (!row.record.serialField.isEmpty())
            row.record.serial = resolve<QLineEdit>(this, row, row.record.serialField, "line edit");
        row.record.nextFree.clear();
        for (const QString &name : row.record.nextFreeButtons)
            row.record.nextFree.push_back(resolve<QAbstractButton>(this, row, name, "button"));
        row.record.toDatabase.clear();
        for (const QString &name : row.record.toDatabaseButtons)
            row.record.toDatabase.push_back(resolve<QAbstractButton>(this, row, name, "button"));
        // It only shows the review page: it stays open beside a run.
        for (QAbstractButton *b : row.record.toDatabase)
            RunLock::Navigation(b);
        if (!row.record.massUnitChoice.isEmpty())
            row.record.massUnit = resolve<QRadioButton>(this, row, row.record.massUnitChoice, "radio button");
        row.logHeaderControls.clear();
        // logHeaderControls stays aligned by index with logHeader: one entry per item, null for
        // keys and fixed texts. For example, "IDS_96" followed by "@Name" gives null, then that
        // combo or label.
        for (const QString &item : row.logHeader) {
            const QWidget *control = nullptr;
            if (item.startsWith('@')) {
                QObject *found = findChild<QObject *>(item.mid(1));
                // A missing control also fails here, because qobject_cast of a null pointer gives
                // null.
                if (!qobject_cast<QComboBox *>(found) && !qobject_cast<QLabel *>(found))
                    unresolved(row, QString("log header names no combo or label \"%1\"").arg(item.mid(1)));
                control = static_cast<QWidget *>(found);
            }
            row.logHeaderControls.push_back(control);
        }
    }
    std::vector<QWidget *> readToggles;
    std::vector<CaptionedReadToggle> captionedToggles;
    // Toggles are resolved only when some row is not pending. The first row is used only for the
    // code and name in error messages.
    if (!std::all_of(rows.begin(), rows.end(), [](auto &r) { return r.pending; }))
    {
        for (const QString &name : device->ReadButtons())
            readToggles.push_back(resolve<QWidget>(this, rows.front(), name, "widget"));
        for (const Device::CaptionedReadButton &b : device->CaptionedReadButtons())
            captionedToggles.push_back({resolve<QAbstractButton>(this, rows.front(), b.name, "button"),
                                        b.readCaption, b.stopCaption});
    }

    for (DeviceTypeRow &row : rows)
        DeviceTable.add(std::move(row));
    // Handlers join after the rows, so devices registered later can resolve their steps against
    // them through PageHandler.
    PageHandlers.insert(PageHandlers.end(), handlers.begin(), handlers.end());
    ReadToggles.insert(ReadToggles.end(), readToggles.begin(), readToggles.end());
    CaptionedReadToggles.insert(CaptionedReadToggles.end(), captionedToggles.begin(), captionedToggles.end());
    Devices.push_back(device);
}

PageWriteHandler TMainForm::PageHandler(const QString &name) const
{
    // The search runs in registration order. An empty function means no device registered the
    // name.
    for (const auto &entry : PageHandlers)
        if (entry.first == name)
            return entry.second;
    return {};
}

DeviceTypeRow *TMainForm::ConnectedRow()
{
    return DeviceTable.find(DeviceType);
}

Device *TMainForm::ConnectedDevice()
{
    // Returns nullptr both when no row matches DeviceType and when the matching row has no device.
    DeviceTypeRow *row = ConnectedRow();
    return row ? row->device : nullptr;
}
