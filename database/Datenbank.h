// The production database's controls and handlers: the connection
// ("Connect...", "Database" > "Editor"), writing the connected device's record
// ("write data with Serial No "), "Next free No" of every production tab and
// the operator name ("change"); the record browser "Datenbank"
// (RecordBrowser.cpp) and the review page "Fert_DB" (ReviewPage.cpp).
#pragma once

#include "database/core/connection.h"
#include "database/core/writer.h"

#include <QDate>
#include <QObject>

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <vector>

class QAbstractButton;
class QAbstractProxyModel;
class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMainWindow;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QStandardItemModel;
class QTabWidget;
class QTableView;
class QTableWidget;
class QWidget;

// What the database uses of the main window; filled where the program is
// put together.
struct DatabaseHost {
    QMainWindow *window = nullptr;   // menu bar, status bar, the production tabs' fields by name
    QTabWidget *pages = nullptr;     // PageControl1
    std::function<int()> deviceType;
    std::function<int()> firmwareVersion;
    QString *userName = nullptr;     // TMainForm::UserName
    std::function<void()> showDeviceInfo;    // the device's tree node and the information page
    std::function<QDate()> productionDate;   // the information page's calendar
    std::function<QString()> firmwareText;   // information page, Edit2
    std::function<QString()> productionDateText;   // information page, Edit6
    std::function<QString()> slaveIdText;    // information page, Edit4
    // True, the status line saying why, while a run holds the line: a press
    // beside it connects and waits for nothing. Unset: never.
    std::function<bool()> refusedByRun;
    // Entries 0..3 of the conductivity test-value tables (the wet test); unset: all 0.
    std::function<void(std::array<float, 4> &reference, std::array<float, 4> &measured)> lfTestValues;
};

// The data-sheet tab of the test-protocol window as the writer fills it for
// the sensors whose test protocol is made while their record is written.
struct DataSheetFields {
    QString testDate;        // Edit48, day.month.year without leading zeros
    QString serial;          // Edit46, the production tab's serial field
    QString firmware;        // Edit47
    QString tester;          // Edit19, the operator name just put into the record
    bool terminationOn = false;   // CheckBox5
    QString modbusAddress;   // Edit20
};

// What the database asks of a device type, handed over when the device
// registers: its production tab's serial field and how its record is written.
struct DeviceRecordFacts {
    QLineEdit *serial = nullptr;     // the production tab's serial-number field
    std::vector<QAbstractButton *> nextFree;     // its "Next free No" buttons
    std::vector<QAbstractButton *> toDatabase;   // its "--> Database" buttons
    bool firstGeneration = false;    // red number, no number in the write button's caption
    bool sensor = true;              // a sensor's own tab, not the modules' shared one
    bool confirm = true;             // the writer asks whether all tests and settings are done
    bool dataSheetFirst = false;     // the test protocol's data sheet is made before the row goes in
    std::function<bool()> massInMgL; // the review's unit choice; unset: none
    bool activeSet = false;          // the record stores the active coefficient set (LfActiveSet)
    std::function<void(int firmware)> written;   // the row is in its table
};

struct DataSheetWindow {
    // Shows the window modally on its data-sheet tab; returns when it closed.
    std::function<void(const DataSheetFields &)> show;
    // The row is in its table.
    std::function<void()> recordWritten;
};

class TDatenbank : public QObject {
    Q_OBJECT
public:
    explicit TDatenbank(const DatabaseHost &host, QObject *parent = nullptr);
    ~TDatenbank() override;

    // ---- "Datenbank" (record browser) ----
    QWidget *TabSheet31;
    QPushButton *Button144;        // "Connect..."; hidden, showing the page connects
    QLabel *Label181;
    QComboBox *ComboBox9;          // the fifteen tables
    QGroupBox *GroupBox1;          // serial number filter
    QRadioButton *RadioButton37;   // "all"
    QRadioButton *RadioButton38;   // one serial number, typed into Edit117
    QLineEdit *Edit117;
    QPushButton *Button145;        // "read"
    QTableView *DBGrid1;           // serial numbers and entry times
    // The list, copied out of its statement: nothing on the page reads from
    // the connection after "read", so a dropped connection cannot reach it.
    QStandardItemModel *mySQLQuery1;
    QAbstractProxyModel *DataSource1;   // the list as shown: no group separators, times to the second
    QTableWidget *StringGrid1;     // value grids of a stored row
    QTableWidget *StringGrid2;
    QLabel *Label182;
    QPlainTextEdit *Memo2;         // the shown row's note

    // ---- "Fert_DB" (review page) ----
    QWidget *TabSheet32;
    QLabel *Label188;
    QTableWidget *StringGrid3;     // column 1: serial, entry date, operator, production date, firmware, values
    QTableWidget *StringGrid4;
    QLabel *Label187;
    QPlainTextEdit *Memo3;         // the note
    QPushButton *Button150;        // "write data with Serial No "
    QPushButton *Button152;        // "change"

    QMenu *Database1;
    QAction *Editor1;

    // The test-protocol window's part in writing; set where the program is put together.
    DataSheetWindow DataSheet;

    ProductionDatabase &db1() { return m_db; }

    void Button144Click();
    void TabSheet31Show();
    void Button145Click();
    void RadioButton37Click();
    void RadioButton38Click();
    void DBGrid1DblClick();
    void TabSheet32Show();
    void Editor1Click();
    // Writes the connected device's record; the result tells callers whether a row went in.
    WriteResult Button150Click();
    void Button146Click();         // every "Next free No"
    void Button151Click();         // every "--> Database"
    void Button152Click();
    // Highest SerienNr of the table; nothing (and the error) when the query failed.
    std::optional<long long> ReadMaxSerialNumber(const ProductionTable &table, QString *error);

    // The review page's cells that the writer takes.
    ReviewSnapshot Review() const;

    // Whether the connected device's serial field holds a number its row can
    // take; otherwise says why. Asked before a document that comes before the row.
    bool SerialReady();
    // A new search: the production tabs' serial fields and the write button's
    // number belong to the previous device.
    void ClearSerialFields();

    // The record facts of a device type; a type registers once and names its
    // serial field, or start-up stops naming the type (std::logic_error).
    // Its "Next free No" and "--> Database" buttons are connected here; a
    // button that several types share is connected once.
    void RegisterDevice(int deviceType, DeviceRecordFacts facts);
    // The registered facts of a type; nullptr when the type registered none.
    const DeviceRecordFacts *Facts(int deviceType) const;
    // The type's serial field; nullptr when the type registered none.
    QLineEdit *SerialField(int deviceType) const;

private:
    void buildBrowserPage();
    void buildReviewPage();
    void clearStoredRow();
    bool refusedByRun() const;
    void status(const QString &text);
    void message(const QString &text);
    bool connectFor(int waitMs);

    // Why the connected type cannot be written; empty when it can. Fills table and facts.
    QString recordRefusal(int type, const ProductionTable *&table, const DeviceRecordFacts *&facts) const;

    DatabaseHost m_host;
    std::map<int, DeviceRecordFacts> m_devices;
    std::vector<QAbstractButton *> m_boundButtons;
    ProductionDatabase m_db;
    bool m_writing = false;
    // The table of the last "read": a double click shows its rows whatever
    // ComboBox9 shows by then.
    int m_listedItem = -1;
};
