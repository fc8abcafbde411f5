// The handler families of the sensor production pages: temporary offset
// "+"/"-", digital-potentiometer steps, and writes followed by a fresh
// configuration read. A page names its members as data and calls these.
#pragma once

#include "app/PageFamilies.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QAbstractButton;
class QLineEdit;
class QObject;
class TMainForm;

// How a production button treats the cyclic read around its write.
enum class ReadPause {
    Paused,        // own button disabled and reading off around the write; reading on afterwards
    Plain,         // nothing around the write
    WhileReading,  // only while the page's production read runs: off before, on after
};

struct TemporaryOffset {
    QString field;              // the offset edit
    QStringList stepRadios;     // captions "1", "10", "100", "1000"
    ReadPause pause = ReadPause::Plain;
    QString readButton;         // the production read button (WhileReading)
    QString status;             // key or fixed text
};
// Its controls, resolved once its page is built.
struct TemporaryOffsetControls {
    QLineEdit *field = nullptr;
    std::vector<QAbstractButton *> stepRadios;
    ReadPause pause = ReadPause::Plain;
    QObject *readButton = nullptr;   // null unless WhileReading
    QString status;
};
// The member's controls under `root`; a name that finds no control of its
// kind throws std::logic_error naming it.
TemporaryOffsetControls ResolveControls(const QObject *root, const TemporaryOffset &member);
// "+" (direction 1) or "-" (-1): the field moves by the checked step and the
// result goes to the device as temporary offset. False when the field held
// no number (message shown, nothing written).
bool TemporaryOffsetClick(TMainForm *main, const TemporaryOffsetControls &member, QAbstractButton *pressed,
                          int direction);

struct Potentiometer {
    ReadPause pause = ReadPause::Plain;   // Paused or Plain
    uint16_t reg = 245;
    // The reference channel's register, when `referenceRadio` is checked from that firmware on.
    uint16_t referenceReg = 0;
    QString referenceRadio;
    int referenceFromFirmware = 0;
};
struct PotentiometerControls {
    Potentiometer member;
    QAbstractButton *referenceRadio = nullptr;   // null: no reference channel
};
PotentiometerControls ResolveControls(const QObject *root, const Potentiometer &member);
// One step command (-1, +1, -10, +10).
void PotentiometerClick(TMainForm *main, const PotentiometerControls &member, QAbstractButton *pressed, int steps);

// Coefficient A<k> (k = 0..5) of the edit, a float from `firstRegister` + 2k on,
// with its status text ("IDS_6".."IDS_11").
FloatSetting CoefficientSetting(QLineEdit *edit, int k, uint8_t function, uint16_t firstRegister);

// A production write followed by "Reread configuration" and the device's next
// configuration step; a write that sent nothing is not followed by a re-read.
WriteOutcome WriteThenReread(TMainForm *main, const std::function<WriteOutcome()> &write,
                             const std::function<void()> &reread);
