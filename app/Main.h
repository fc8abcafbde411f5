// The main window: tree, pages, serial port, timers and the Modbus transport.
#pragma once

#include "app/Device.h"
#include "app/DeviceTypes.h"
#include "app/Peers.h"

#include <QDate>
#include <QFile>
#include <QMainWindow>
#include <QPointer>
#include <QStatusBar>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <array>
#include <functional>
#include <vector>

class QAbstractButton;
class QAction;
class QCalendarWidget;
class QLineEdit;
class QToolButton;
class QComboBox;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class ProtocolStatus;
class SerialLink;
class TerminalWidget;
class YmodemSender;

// Registers a caption of a control of the main window in English and German.
void Caption(QObject *control, const QString &id, const QString &en, const QString &de,
             const char *property = "text");

class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TMainForm(QWidget *parent = nullptr);
    ~TMainForm() override;

    // --- shared fields ---
    QTreeWidgetItem *DeviceNode = nullptr;
    QTreeWidgetItem *RootNode = nullptr;
    QTreeWidgetItem *DataNode = nullptr;
    int DeviceType = 0;
    int FirmwareVersion = 0;
    QString ToolVersion;
    QString LogFileName;
    QString UserName;
    QString StartDirectory;
    QFile LogStream;
    QString TempPath;
    int IdSearchStopped = 0;
    // Names a configuration step without an answer; made at the first identification.
    QObject *ConfigWatch = nullptr;

    DeviceTypeTable DeviceTable;

    // --- controls of the window and the "Serial" page ---
    QTreeWidget *TreeView1;
    QTabWidget *PageControl1;
    QWidget *TabSheet1;          // "Serial"
    QWidget *TabSheet28;         // "Firmware"
    QPushButton *Button3;        // "Change COM Port"
    QPushButton *Button5;        // "Start" / "Stop"
    QPushButton *Button2;        // " Change ID"
    QPushButton *Button4;        // "Reset ID to 1"
    QComboBox *ComboBox14;       // PC baud rate
    QComboBox *ComboBox1;        // slave address
    QProgressBar *ProgressBar1;
    QLabel *Label1;

    // --- "Info" page ---
    QWidget *TabSheet2;
    QLineEdit *Edit1;   // device
    QLineEdit *Edit2;   // firmware
    QLineEdit *Edit3;   // serial number
    QLineEdit *Edit4;   // slave ID
    QLineEdit *Edit5;   // baud rate
    QLineEdit *Edit6;   // production date
    // Hidden and set by nothing: it holds the day the program started. Made
    // when first asked for.
    QCalendarWidget *CCalendar1();

    // --- "Daten" page ---
    QWidget *TabSheet5;
    QPushButton *Button12;
    QPushButton *Button13;
    QPushButton *Button14;
    QToolButton *SpeedButton2;

    QMenu *File1;
    QAction *Exit1;
    QMenu *Configuration1;
    QMenu *Language1;
    QAction *English1;
    QAction *Deutsch1;
    std::vector<QAction *> LanguageMenuItems;   // index = language - 1; entries 2..9
    QString LanguageFilePath;                   // the program's name with the language-file extension

    // --- timers ---
    QTimer *IDSearchTimer;
    QTimer *CmdTimer;
    QTimer *ReadTimer;
    QTimer *KoeffTimer;
    QTimer *KonfigTimer;
    QTimer *TabTimer;

    // --- serial port and transport ---
    SerialLink *ApdComPort1;

    // --- "Firmware" page ---
    YmodemSender *ApdProtocol1;   // the firmware file transfer; Tag 1 while it runs
    ProtocolStatus *ApdProtocolStatus1;
    TerminalWidget *AdTerminal1;
    QPushButton *Button99;     // "Select Firmware..."
    QPushButton *Button100;    // "Clear"
    QPushButton *Button101;    // "Start Update..."
    QPushButton *Button_x1;    // "Download (1)"
    QPushButton *Button_x3;    // "Execute (3)"
    QPushButton *Button_xa;    // "(a - Abort)"
    QMenu *Tools1;
    QAction *FirmwareUpdate1;
    QAction *Action1;          // Ctrl+U
    void TabSheet28Show();
    void TabSheet28Hide();
    // While the firmware page shows, its terminal and file transfer take every
    // byte that comes in: no answer reaches a request sent meanwhile.
    bool FirmwarePageShown() const;
    void EnterBootLoader();
    void Button99Click();
    void Button100Click();
    void Button101Click();
    void Button_x1Click();
    void Button_x3Click();
    void Button_xaClick();
    void ApdProtocol1ProtocolFinish();
    void Action1Execute();
    void FirmwareUpdate1Click();
    // Sends the pending request; false when no frame went out (refused beside
    // a run, or the port is closed).
    bool CmdTimerTimer();
    void FlushPortBuffers();
    void ApdComPort1TriggerAvail(qint64 count);
    // The port failed under the program: it is closed, and the user is told once.
    void ApdComPort1Lost();
    void ReceiveGeneral(uint8_t requestCode, const RxFrame &frame);
    void Button3Click();
    void ComboBox14Change();

    // --- search and identification ---
    void Button5Click();
    void IDSearchTimerTimer();
    void Button2Click();
    // Register 3 := id at the connected address, then the program talks to id;
    // false (the address unchanged) when the write did not go out.
    bool ChangeSlaveId(uint8_t id);
    void Button4Click();
    void ShowFirmwareText(int version);

    // --- tree ---
    void AddDeviceNodes(int deviceType);
    void RemoveDeviceNodes();
    void TreeView1MouseDown(Qt::MouseButton button, const QPoint &pos);
    void TreeNodeClicked(QTreeWidgetItem *node);

    // --- cyclic reading and monitor windows ---
    void ReadTimerTimer();
    void StopCyclicReading();
    // Every read toggle shows whether cyclic reading runs (it follows ReadTimer by itself).
    void ShowReadingState();
    void WatchReadingState();
    void SpeedButton2Click();
    void Button12Click();
    void Button13Click();
    void Button14Click();
    void TabSheet5Show();
    // Shows a read button's state (running or idle) and keeps it in its Tag.
    static void SetReadButtonState(QWidget *button, bool running);

    // --- language ---
    void FormShow();
    void English1Click();
    void Deutsch1Click();
    void LanguageMenuItemClick(QAction *item);
    void siLangDispatcher1LanguageChanged();

    // --- life cycle ---
    void Exit1Click();
    void Button91Click();   // stops the measurement log

    // Adds a device page to PageControl1 (tab hidden, shown only by code).
    void AddPage(QWidget *page, const QString &objectName, const QString &caption);
    QWidget *Page(const QString &objectName) const;
    void ShowPage(QWidget *page);
    // True while a run holds the line: the action asking is refused, and the
    // status line says so as for a refused request, also in `windowBar` (the
    // status line of the window asked from) when given. Once the run has
    // ended, a status line still saying so is emptied.
    bool RefusedByRun(QStatusBar *windowBar = nullptr);

    // Test seam: sees each answer as it is handed to its decoder.
    std::function<void(uint8_t requestCode, const uint8_t *rx, int length)> DispatchObserver;
    // Answers handed to a decoder so far, and the last of them with its
    // request code: a waiting handler tells a fresh answer from an old one.
    unsigned long long AnswersReceived = 0;
    // Sends that built a frame which did not go out (port closed or failed):
    // a sequencer tells a step that wrote from one that did not.
    unsigned long long SendsNotSent = 0;
    uint8_t LastAnswerCode = 0;
    std::array<uint8_t, 64> LastAnswer{};

    // --- devices, handler families, write-changes sequencer, log, settings files ---
    // Adds a device's rows after checking every handler and control they name;
    // throws std::logic_error naming the first that does not resolve.
    void RegisterDevice(Device *device);
    std::vector<Device *> Devices;
    // The registered devices' read toggles, resolved at registration.
    struct CaptionedReadToggle {
        QAbstractButton *button;
        QString readCaption, stopCaption;
    };
    std::vector<QWidget *> ReadToggles;
    std::vector<CaptionedReadToggle> CaptionedReadToggles;
    // The connected type's row and device; nullptr when none is identified.
    DeviceTypeRow *ConnectedRow();
    Device *ConnectedDevice();
    // Scratch of the live decoders: the values of the answer being decoded.
    float LiveValues[5] = {};
    // Write handlers by name, from the registered devices; the write-changes
    // run calls them. A handler returns false when its text was no number.
    std::vector<std::pair<QString, PageWriteHandler>> PageHandlers;
    PageWriteHandler PageHandler(const QString &name) const;

    void KonfigTimerTimer();
    bool KonfigTimerBusy = false;   // a write handler of the run is still running

    // Measurement log on the "Daten" page.
    QObject *SaveDialog1 = nullptr;            // Tag 1 while logging
    QWidget *DataLoggerStatusPanel = nullptr;
    QLabel *DataLoggerLabel = nullptr;
    QPushButton *Button91 = nullptr;           // "Stop"
    class QCheckBox *CheckBox1 = nullptr;      // "save (csv format)"
    QComboBox *ComboBox5 = nullptr;            // interval
    void CheckBox1Click();
    void ComboBox5Change();
    // Appends one row (date and time, then each value and ";") while logging is on.
    void MeasurementLogRow(const QStringList &values);
    QString MeasurementLogHeader() const;

    // Settings files of the "Configuration" menu.
    QAction *Load1 = nullptr;
    QAction *Save1 = nullptr;
    void Load1Click();
    void Save1Click();

    QMenu *Module1 = nullptr;   // the invisible "Module" menu

    void CreateDeviceFamilies();

    // --- fitting workbench and coefficient sequencer ---
    FittingWorkbench *FittingPage = nullptr;     // the "Fitting" page TabSheet6 and its handlers
    ProtocolWindowPeer *ProtocolWindow = nullptr;  // the test-protocol window
    DatabaseWriterPeer *DatabaseWriter = nullptr;  // the production database, once wired in
    // A live value for the selected point of the fitting table (the live
    // decoders call it while "Measure" is ticked).
    void CaptureFittingValue(float value);
    // Empties the point table, the coefficient listing and the chart.
    void ResetFittingPage();
    void Button15Click();      // "apply coefficients"
    void KoeffTimerTimer();    // coefficient sequencer, one write per 400 ms tick
    void TabTimerTimer();      // switches to the fitting page when its Tag is 6

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void FormClose();

private:
    void buildSerialPage();
    void buildInfoPage();
    void buildDataPage();
    void buildFirmwarePage();
    void sendBootKey(char key);
    QWidget *m_previousPage = nullptr;
    void selectLanguage(int index);
    void setDataButtons();
    bool m_shown = false;
    QDate m_startDate;
    QCalendarWidget *m_calendar = nullptr;
    int m_calendarRow = 0;   // its place on the "Info" page
    // The status lines that say a run holds the line, and what they say.
    std::vector<std::pair<QPointer<QStatusBar>, QString>> m_runRefusals;
    void showRunRefusal(QStatusBar *bar, const QString &own = QString());
    // A refusal beside a run, said in the main window and in `window`'s status line.
    void refusedIn(QWidget *window);
    void runEnded();
    void buildMenus();
    void buildTimers();
    QTimer *makeTimer(const char *name, int interval, bool singleShot);
};
