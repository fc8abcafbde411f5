// The crude-oil sensor's pages (type 114): options "Opt_ Rohöl", measuring
// "Mess_Rohöl", the never-shown "Cal_Rohöl" and the production page
// "Fert_Rohöl". Its Calibration node opens the turbidity sensor's
// "Cal_QJ_Turb", so it registers after that sensor. Controls and handlers keep
// their names.
#pragma once

#include "app/Device.h"
#include "devices/turbidity_oil/SensorFamilies.h"

#include <QObject>
#include <cstdint>

class QComboBox;
class QIODevice;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;
class QWidget;
class TMainForm;

class TRohoelPages : public QObject, public Device {
    Q_OBJECT
public:
    explicit TRohoelPages(TMainForm *main);

    // ---- the device as the shell sees it ----
    std::vector<DeviceTypeRow> Rows() const override;
    std::vector<std::pair<QString, PageWriteHandler>> Handlers() override;
    bool ReadConfigStep(int) override { ReadConfigStepRohoel(); return true; }
    bool Receive(int, uint8_t requestCode, const RxFrame &frame) override;
    void ClearChangeMarks(int) override { ClearRohoelChangeMarks(); }
    void ReadToggle(int) override { SpeedButton19Click(); }
    void SaveSettings(int, QIODevice &out) override { SaveRohoelSettings(out); }
    void LoadSettings(int, SettingsFileReader &in) override { LoadRohoelSettings(in); }
    void SearchStarted() override;
    QStringList ReadButtons() const override { return {"SpeedButton19"}; }
    std::vector<CaptionedReadButton> CaptionedReadButtons() const override { return {{"SpeedButton30", "read", "stop"}}; }

    // ---- "Opt_ Rohöl" ----
    QWidget *TabSheet37;           // its Tag counts the configuration-read steps
    QRadioButton *RadioButton43;   // termination "on"
    QRadioButton *RadioButton44;   // "off"
    QLineEdit *Edit142;            // A0..A5
    QLineEdit *Edit143;
    QLineEdit *Edit144;
    QLineEdit *Edit145;
    QLineEdit *Edit146;
    QLineEdit *Edit147;
    QRadioButton *RadioButton49;   // average filter "on"
    QRadioButton *RadioButton50;   // "off"
    QLineEdit *Edit148;            // filter length [s]
    QPushButton *Button179;        // hidden single writes; the write-changes run calls them
    QPushButton *Button180;
    QPushButton *Button181;
    QPushButton *Button182;
    QPushButton *Button183;
    QPushButton *Button184;
    QPushButton *Button185;
    QPushButton *Button186;
    QPushButton *Button187;
    QPushButton *Button188;        // "write changes"

    // ---- "Mess_Rohöl" ----
    QWidget *TabSheet38;
    QLineEdit *Edit149;            // crude oil, ppm
    QToolButton *SpeedButton19;    // "read"

    // ---- "Cal_Rohöl": empty, never shown ----
    QWidget *TabSheet39;

    // ---- "Fert_Rohöl" ----
    QWidget *TabSheet40;
    QLineEdit *Edit150;            // serial number
    QPushButton *Button189;
    QLineEdit *Edit151;            // production date
    QPushButton *Button190;
    QLineEdit *Edit152;            // LED current [mA]
    QPushButton *Button191;
    QComboBox *ComboBox10;         // gain
    QPushButton *Button200;
    QLineEdit *Edit154;            // offset 0..4095, editable
    QPushButton *Button193;        // "-"
    QPushButton *Button194;        // "+"
    QPushButton *Button195;        // offset "write"
    QRadioButton *RadioButton48;   // step "1"
    QRadioButton *RadioButton47;   // "10"
    QRadioButton *RadioButton46;   // "100"
    QRadioButton *RadioButton45;   // "1000"
    QPushButton *Button196;        // poti "-1"
    QPushButton *Button197;        // "+1"
    QPushButton *Button198;        // "-10"
    QPushButton *Button199;        // "+10"
    QPushButton *SpeedButton30;    // production "read"
    QLineEdit *Edit155;            // "mV", filled by nothing
    QPushButton *Button202;        // "--> Database"
    QPushButton *Button201;        // "Next free No" (hidden)

    // ---- write handlers; false when the text was no number ----
    bool Button179Click();
    bool Button180Click();
    bool Button181Click();
    bool Button182Click();
    bool Button183Click();
    bool Button184Click();
    bool Button185Click();
    bool Button186Click();
    bool Button187Click();
    bool Button191Click();
    bool Button195Click();
    bool Button200Click();
    bool Button193Click();
    bool Button194Click();
    void Button196Click();
    void Button197Click();
    void Button198Click();
    void Button199Click();
    void Button189Click();
    void Button190Click();
    void Button188Click();
    void SpeedButton19Click();
    void SpeedButton30Click();
    void ComboBox10Change() {}

    // ---- change marks ----
    void Edit142Change();
    void Edit143Change();
    void Edit144Change();
    void Edit145Change();
    void Edit146Change();
    void Edit147Change();
    void Edit148Change();
    void RadioButton43Click();
    void RadioButton44Click();
    void RadioButton49Click();
    void RadioButton50Click();
    void ClearRohoelChangeMarks();

    // ---- decoder (Receive_rohoel.cpp) ----
    void ReadConfigStepRohoel();
    void ReceiveRohoel(uint8_t requestCode, const RxFrame &frame);

    // ---- settings file ----
    void SaveRohoelSettings(QIODevice &out);
    void LoadRohoelSettings(SettingsFileReader &in);

private:
    void buildOptionsPage();
    void buildMeasuringPage();
    void buildCalibrationPage();
    void buildProductionPage();
    bool writeCoefficient(int k);
    void decodeConfigStep(int step, const RxFrame &rx);
    void decodeLive(const RxFrame &rx);
    QLineEdit *coefficient(int k) const;

    TMainForm *m_main;
    TemporaryOffsetControls m_temporaryOffset;
    PotentiometerControls m_potentiometer;
};
