// "Fert Ostrel": the production page all module types share. Serial number and
// production date, the pre coefficients A10/A11 and the pre-calibration on the
// fitting page; also the temperature presets of the "Configuration" menu.
#pragma once

#include "app/Device.h"

#include <QObject>
#include <array>
#include <cstdint>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;
class FittingWorkbench;
class TMainForm;

class TModuleProductionPage : public QObject, public Device {
    Q_OBJECT
public:
    // "Start": the serial field that "Next free No" coloured goes back.
    void SearchStarted() override;
    explicit TModuleProductionPage(TMainForm *main);
    // The module pages' channel label, built after this page; once every
    // device is built. A missing one throws std::logic_error naming it.
    void ResolveControls();

    // Serves no type of its own; its write handlers belong to the modules' step lists.
    std::vector<DeviceTypeRow> Rows() const override { return {}; }
    std::vector<std::pair<QString, PageWriteHandler>> Handlers() override;

    QWidget *TabSheet8;
    QLabel *Label148;
    QLineEdit *Edit91;          // serial number
    QLabel *Label151;
    QLineEdit *Edit94;          // production date as the device holds it
    QPushButton *Button105;     // "write" serial number
    QPushButton *Button106;     // "write new date"
    QFrame *Panel44;            // channel 1
    QLabel *Label152;
    QLineEdit *Edit92;          // A10
    QLineEdit *Edit93;          // A11
    QPushButton *Button107;
    QPushButton *Button108;
    QPushButton *Button109;     // "Pre Calibration"; Tag 1 in pre-calibration mode
    QPushButton *Button110;     // "write" both
    QFrame *Panel49;            // channel 2 of the two-channel input modules
    QLabel *Label213;
    QLineEdit *Edit135;
    QLineEdit *Edit136;
    QPushButton *Button172;
    QPushButton *Button173;
    QPushButton *Button174;
    QPushButton *Button175;
    QPushButton *Button146;     // "Next free No"
    QPushButton *Button151;     // "--> Database"

    void TabSheet8Show();
    void Button105Click();
    void Button106Click();
    bool Button107Click();
    bool Button108Click();
    void Button109Click();
    void Button110Click();
    // Channel 2 of the two-channel input modules.
    bool Button172Click();
    bool Button173Click();
    void Button174Click();
    void Button175Click();
    // "apply PRE coefficients" of the fitting page.
    void Button16Click();
    void Semi8331Click();
    void PT10001Click();

private:
    void buildPage();
    void buildMenu();
    void startPreCalibration(int channel);
    void endPreCalibration();
    void applyPreset(const std::array<double, 6> &values);
    bool writePre(QLineEdit *edit, uint16_t reg, const char *status);
    // A10 and A11 of a channel, one request at a time, after the question.
    void writeBoth(const char *question, int startValue);

    TMainForm *m_main;
    // Other pages' controls, resolved once.
    FittingWorkbench *m_fitting = nullptr;   // the fitting page and its buttons
    QObject *m_channel = nullptr;      // the label whose Tag holds the channel under calibration
    int m_preChannel = 1;       // channel whose pre-calibration runs
    QWidget *m_previousPage = nullptr;
};
