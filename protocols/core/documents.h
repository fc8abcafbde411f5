// The certificates, the conductivity data sheet and the oil and plus sensors'
// test protocols as the ordered steps the document layer carries out. No
// widgets: the test-protocol window reads its controls into these inputs.
#pragma once

#include "database/core/records.h"
#include "protocols/core/docx_template.h"
#include "protocols/core/test_values.h"

#include <QString>

#include <array>
#include <optional>
#include <vector>

// A test value as the certificates print it: the single's shortest text,
// the system's decimal separator, no fixed number of decimals.
QString CertificateValueText(float value);
// Fixed point, four significant digits, two decimals (deviations, data-sheet rows).
QString TwoDecimals(float value);
// The cable length as printed: the chosen item, or the typed length for the
// last item, followed by "m".
QString CableLengthText(int index, const QString &itemText, const QString &typed);
// 2 raised to a gain index 0..7; any other index as its own number.
QString GainText(int index);

// The head both certificates share.
struct CertificateHeadTexts {
    QString serial, firmware, date, tester;
    QString cableLength;   // already with its "m"
    QString address, baud;
};

struct OwnCertificateInput {
    CertificateHeadTexts head;
    std::array<QString, 12> coefficients;  // range 1 A0..A5, range 2 A0..A5
    bool withCoilTest = false;
    std::array<QString, 4> coil1, coil2;   // grids' column 1, rows 1..4
    bool immersion = false;                // "Tauch"; otherwise flow-through
    bool flowThrough = true;
    bool termination = false;
    QString article;
    // Immersion only: rows of the manual entry with both cells filled.
    std::array<bool, 10> manualRows1{};
    std::array<bool, 8> manualRows2{};
};

std::vector<DocumentStep> OwnCertificateSteps(const OwnCertificateInput &in, const TestValueTables &tables);
// "Vorlage Pfad" + "2" without coil test + "Vorlage Kestrom", joined as they stand.
QString OwnCertificateTemplate(const QString &folder, const QString &name, bool withCoilTest);

struct OemCertificateInput {
    CertificateHeadTexts head;
    std::array<QString, 6> coefficients;
    bool withCoilTest = true;
    std::array<QString, 4> coil1;
    bool immersion = false;
    bool flowThrough = true;
    bool termination = false;
    QString article, itemNumber;
};

std::vector<DocumentStep> OemCertificateSteps(const OemCertificateInput &in, const TestValueTables &tables);
// Folder, a separator unless it ends in one, "2" without coil test, "Vorlage Marbeck".
QString OemCertificateTemplate(const QString &folder, const QString &name, bool withCoilTest);

struct DataSheetInput {
    CertificateHeadTexts head;
    bool termination = false;
    bool immersionRadio = false;   // RadioButton7 or RadioButton12
    bool oemType = false;          // RadioButton15
    QString article;
    QString pictureFolder;         // where the chart pictures lie
};

std::vector<DocumentStep> DataSheetSteps(const DataSheetInput &in, const vellix &record, const TestValueTables &tables);
// The sixteen calibration values V1T..V8T, V1R..V8R: count x A1 + A0 in single precision.
std::array<float, 16> CalibrationValues(const vellix &record);
// "Kontrolle: " ... with the range and type the sensor reports.
QString ControlMessage(int rangeMountingType);

struct OilProtocolInput {
    CertificateHeadTexts head;
    bool termination = false;
    QString picture;   // TempPath + "fit_dump.bmp"
};

std::vector<DocumentStep> OilProtocolSteps(const OilProtocolInput &in, int gainIndex);

struct PlusProtocolInput {
    CertificateHeadTexts head;
    bool termination = false;
    QString toolVersion;
    std::array<QString, 9> validation;   // R1 M1 D1 R2 M2 D2 R3 M3 D3
    QString picture;
};

// `record` empty: the sensor's values are not known to the program, and
// their fields stay empty instead of printing zeros. Otherwise the record's
// values are printed as it holds them, as its database row stores them.
// The plus sensors' two sheets: the oil sensor's and the turbidity sensor's.
enum class PlusSheet { Oil, Turbidity };
std::vector<DocumentStep> PlusProtocolSteps(const PlusProtocolInput &in, PlusSheet sheet,
                                            const std::optional<quenor_oil2> &record);
// The template file name of the plus protocols, after "Vorlage Pfad": the plus
// oil sensor's, or by the turbidity sensor's configuration ("2.0" for 0).
QString PlusTemplateName(PlusSheet sheet, int configurationType, const QString &plusOil, const QString &plusTurbidity,
                         const QString &turbidity20);
