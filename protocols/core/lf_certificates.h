// What the test-protocol window's conductivity tabs take: the certificate
// texts and the data-sheet values, filled by the sensor's production page and
// wizard. Plain data, so the sensor's widget-free code can build it.
#pragma once

#include <QString>
#include <QStringList>

// What the conductivity production page hands to the test-protocol window:
// the texts of both certificate tabs, already formatted, and the OEM choice.
struct LfProtocolData {
    QString baudRate, modbusId, firmware, serialNumber;
    bool termination = false;
    QStringList oemCoefficients;   // OEM tab "Kalibrierung 40-3000µS" A0..A5
    QStringList ownCoefficients;   // own tab: 40-3000µS A0..A5, then 0-120mS A0..A5
    bool oem = false;              // OEM tab shown; otherwise hidden and the article number completed
    QString oemArticleNumber;      // empty: left as it is
    QString oemItemNumber;         // empty: left as it is
    bool oemCableLength10 = false; // cable-length item 2 ("10")
    QString ownArticleNumber;      // empty: left as it is
};

// What the conductivity wizard hands to the data-sheet tab.
struct LfDataSheetData {
    QString baudRate, modbusId, firmware, serialNumber, testDate;
    bool termination = false;
    int rangeMountingType = 0;
};
