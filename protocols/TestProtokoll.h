// The test-protocol window: coil test, the certificates of the own and the
// OEM variant, the data sheet and the plus sensors' validation rows.
#pragma once

#include "app/DeviceTypes.h"
#include "app/Peers.h"
#include "protocols/DocumentOutput.h"
#include "protocols/core/lf_certificates.h"

#include <QDialog>
#include <QString>

#include <map>
#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStatusBar;
class QTabWidget;
class QTableWidget;
class QTimer;

// What the database writer fills before the window shows for the oil and
// plus sensors' test protocols.
struct WriterDataSheet {
    QString testDate, serial, firmware, tester;
    bool terminationOn = false;
    QString modbusAddress;   // Edit20
};

// The conductivity sensor as the test-protocol window uses it: the resistor
// switch of its production page, its live read and its configuration read.
class ConductivitySensorPeer {
public:
    virtual ~ConductivitySensorPeer() = default;
    // CheckBox3..CheckBox10 of the production page from bits 0..7; nothing is sent.
    virtual void SetResistorBoxes(uint8_t mask) = 0;
    // The production page's "Set" with exactly the resistors of `mask`, its
    // boxes showing them; the value sent is `mask`, not the boxes read back.
    virtual void SwitchResistors(uint8_t mask) = 0;
    virtual void SendLiveRead() = 0;
    // Live answers decoded so far, and the third live value as the page shows it.
    virtual unsigned long long LiveAnswers() const = 0;
    virtual QString UncompensatedText() const = 0;
    // The next step of the configuration read; from idle the first, register 208.
    virtual void ReadConfigStepLf() = 0;
    // The production page asked for the English reference test ("start reading
    // refernce values"); the window's next showing answers it once.
    virtual bool ReferenceTestAsked() const = 0;
    virtual void ReferenceTestShown() = 0;
    // The line held and the main window locked as for one of the sensor's
    // runs, until destroyed: nothing else is sent, no run starts meanwhile.
    class LineHold {
    public:
        virtual ~LineHold() = default;
        // True once closing the program asked the holder to end.
        virtual bool Ending() const = 0;
    };
    virtual std::unique_ptr<LineHold> HoldLine() = 0;
};

class TTestProtokoll : public QDialog, public ProtocolWindowPeer {
    Q_OBJECT
public:
    explicit TTestProtokoll(QWidget *parent = nullptr);

    // 1 once a document of this showing was saved.
    int ProtocolCreated = 0;
    // The conductivity production page's resistor switch and reads; set where
    // the program is put together.
    ConductivitySensorPeer *Conductivity = nullptr;
    // The production database's record review page, shown once a document is
    // made; set where the program is put together (null: none is shown).
    QWidget *ReviewPage = nullptr;

    QPushButton *Button1;        // "Close"
    QTabWidget *PageControl1;
    QStatusBar *StatusBar1;
    QTimer *Timer1;              // one-shot start of the coil test

    // ---- "Test Spule" ----
    QWidget *Spule;
    QLabel *Label167;
    QLabel *Label191;
    QLabel *Label20;
    QLabel *Label21;
    QTableWidget *StringGrid1;
    QTableWidget *StringGrid2;
    QPushButton *Button8;        // "Test starten..."
    QProgressBar *ProgressBar1;
    QProgressBar *ProgressBar2;

    // ---- "Kestrom Vellix" ----
    QWidget *Kestrom;
    QLabel *Label30;
    QPushButton *Button3;        // test-value file 0-3000µS
    QPushButton *Button9;        // test-value file 0-120mS
    QPushButton *Button10;       // "Testwerte eingeben..."
    QLineEdit *Edit22;           // serial number
    QLineEdit *Edit23;           // firmware
    QLineEdit *Edit24;           // test date
    QLineEdit *Edit25;           // tester
    QRadioButton *RadioButton9;  // "Tauch"
    QRadioButton *RadioButton10; // "Durchfluss"
    QLineEdit *Edit26;           // Modbus address
    QCheckBox *CheckBox2;        // termination
    QComboBox *ComboBox1;        // cable length
    QLineEdit *Edit27;           // typed cable length
    QLabel *Label56;
    QLineEdit *Edit28;           // baud rate
    QLineEdit *Edit29;           // article number
    QLineEdit *OwnCoefficients[12];   // Edit31..Edit42
    QPushButton *Button4;        // "Hilfe"
    QPushButton *Button5;        // "Pdf erzeugen"
    QCheckBox *CheckBox3;        // "Pdf mit Spulentest"

    // ---- "Marbeck" ----
    QWidget *Marbeck;
    QLabel *Label19;
    QPushButton *Button2;        // test-value file
    QLineEdit *Edit1;            // serial number
    QLineEdit *Edit2;            // firmware
    QLineEdit *Edit3;            // test date
    QLineEdit *Edit4;            // tester
    QRadioButton *RadioButton1;  // "Tauch"
    QRadioButton *RadioButton2;  // "Durchfluss"
    QLineEdit *Edit5;            // Modbus address
    QCheckBox *CheckBox1;        // termination
    QComboBox *ComboBox2;        // cable length
    QLineEdit *Edit6;            // typed cable length
    QLabel *Label28;
    QLineEdit *Edit7;            // baud rate
    QLineEdit *Edit8;            // article number
    QLineEdit *Edit9;            // customer's item number
    QLineEdit *OemCoefficients[6];    // Edit10..Edit15
    QPushButton *Button6;        // "Hilfe"
    QPushButton *Button7;        // "Pdf erzeugen"
    QCheckBox *CheckBox4;        // "Pdf mit Spulentest"

    // ---- "Datenblatt" ----
    QWidget *TabSheet1;
    QGroupBox *GroupBox1;
    QLineEdit *Edit46;           // serial number
    QLineEdit *Edit47;           // firmware
    QLineEdit *Edit48;           // test date
    QLineEdit *Edit20;           // Modbus address
    QLineEdit *Edit43;           // baud rate
    QCheckBox *CheckBox5;        // termination
    QGroupBox *GroupBox2;        // delivery configuration; Tag: the one in the device
    QRadioButton *RadioButton7;  // 0
    QRadioButton *RadioButton12; // 1
    QRadioButton *RadioButton11; // 2
    QRadioButton *RadioButton13; // 3
    QPushButton *Button11;       // "ändern"
    QGroupBox *GroupBox3;        // data-sheet type
    QRadioButton *RadioButton5;  // "Kestrom Tauch"
    QRadioButton *RadioButton6;  // "Kestrom Durchfluss"
    QRadioButton *RadioButton14; // "Kestrom MSH"
    QRadioButton *RadioButton15; // "Marbeck"
    QLineEdit *Edit44;           // article number
    QLabel *Label60;
    QLineEdit *Edit45;           // customer's item number
    QGroupBox *GroupBox4;
    QComboBox *ComboBox3;        // cable length
    QLineEdit *Edit21;           // typed cable length
    QLabel *Label61;
    QPushButton *Button12;       // "PDF erzeugen"
    QGroupBox *GroupBox5;
    QLineEdit *Edit19;           // tester
    QGroupBox *GroupBox6;        // "Validierung"
    QLineEdit *Edit16, *Edit17, *Edit18;
    QLineEdit *Edit49, *Edit50, *Edit51;
    QLineEdit *Edit52, *Edit53, *Edit54;
    QLineEdit *Edit55;           // full-scale value

    // ---- the peer: what the main window's handlers call ----
    void DisableCertificateButtons() override;
    // ---- the conductivity sensor's documents (its pages call these) ----
    bool CreateLfTestProtocol(const LfProtocolData &data);
    void ShowReferenceTest();
    void CreateLfDataSheet(const LfDataSheetData &data);
    void SetDeliveryGroupsEnabled(bool enabled);
    // The database writer's hand-over of types 102, 115 and 116.
    void ShowForRecordWriter(const WriterDataSheet &fields);

    // ---- handlers ----
    void FormShow();
    void FormClose();
    void Button1Click();
    void SpuleHide();
    void Edit4Exit();
    void Edit25Exit();
    void Edit19Exit();
    void Edit21Exit();
    void ComboBox3Exit();
    void ComboBox1Change();
    void ComboBox2Change();
    void ComboBox3Change();
    void Edit27Change();
    void Edit6Change();
    void RadioButton9Click();
    void RadioButton10Click();
    void RadioButton5Click();
    void RadioButton15Click();
    void UpdateArticleNumber();
    void Button4Click();
    void Button6Click();
    void Button2Click();
    void Button3Click();
    void Button9Click();
    void Button10Click();
    void Edit18Click();
    void Edit51Click();
    void Edit54Click();
    void Button8Click();          // coil test
    void Timer1Timer();
    void Button11Click();         // delivery configuration "ändern"
    void Button5Click();          // own-variant certificate
    void Button7Click();          // OEM certificate
    void Button12Click();         // data sheet or the sensors' test protocol
    // The writer's row is in its table.
    void RecordWritten();

    // The documents as they would be made now: template, fields and pictures
    // in order, proposed name.
    DocumentRequest CertificateBothRangesRequest() const;
    DocumentRequest CertificateSingleRangeRequest() const;
    DocumentRequest ConductivityDataSheetRequest() const;
    DocumentRequest QjOilProtocolRequest() const;
    DocumentRequest PlusProtocolRequest() const;   // 115 and 116
    void CreateCertificateBothRanges();
    void CreateCertificateSingleRange();
    void CreateConductivityDataSheet();
    void CreateQjOilProtocol();
    void CreatePlusProtocol();       // 115 and 116

    // The sheet the current device type's row names; None without a row.
    using Sheet = DeviceTypeRow::ProtocolSheet;
    Sheet CurrentSheet() const;

    // The delivery-configuration radios and the data-sheet types that fit it.
    void ShowDeliveryConfiguration(int rangeMountingType, bool oemAddress);

    // An operation with waits: while one runs, closing is refused with its
    // text and the buttons that send or start documents stay locked.
    class Run {
    public:
        Run(TTestProtokoll *window, const QString &refusal);
        ~Run();
        Run(const Run &) = delete;
        Run &operator=(const Run &) = delete;

    private:
        TTestProtokoll *m_window;
        QString m_previous;
    };
    bool RunActive() const { return m_runs > 0; }
    // Enables or disables a button the runs lock; during a run the wish is kept for its end.
    void SetButtonEnabled(QPushButton *button, bool enabled);
    bool ButtonWanted(QPushButton *button) const;

    // The four tabs by identity: each opener says which show.
    void ShowTabs(bool spule, bool kestrom, bool marbeck, bool dataSheet);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void reject() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildCoilTab();
    void buildOwnTab();
    void buildOemTab();
    void buildDataSheetTab();
    bool refuseClose();
    // Refused while a run holds the line, said in both status lines.
    bool refusedByRun();
    // Refused while the main window shows the firmware page, whose terminal
    // takes the sensor's answers; this window's status line says so.
    bool coilTestRefusedByFirmwarePage();
    void showTab(QWidget *tab, bool shown);
    void readTestValueFile(int button);
    void showHelp(const QString &name);
    void computeValidationRow(QLineEdit *reference, QLineEdit *measured, QLineEdit *deviation, bool clicked);
    int showModalOn(QWidget *tab);
    void applyLocks();

    bool coilTestStep(int range, int k);
    void coilTestEnd();
    bool certificateHeadGiven(QLineEdit *tester, QComboBox *cable, QLineEdit *typedCable);
    bool startCoilTestFirst(QCheckBox *withCoilTest);
    DocumentResult makeDocument(const DocumentRequest &request);
    void documentMade(QLineEdit *tester);
    void sensorProtocol(const DocumentRequest &request);

    int m_runs = 0;
    bool m_recordWritten = false;
    QString m_refusal;
    QRadioButton *m_sheetType = nullptr;   // the data-sheet type last chosen
    std::map<QPushButton *, bool> m_wanted;
};

// Colours of required fields: still to fill, and filled.
QColor RequiredColour();
QColor FilledColour();
