/*
 * Turns the inputs of each certificate, the conductivity data sheet and the oil and plus protocols
 * into ordered lists of DocumentStep values, each a text field, check box or picture that
 * DocxTemplate::apply carries out. Head, TestPoint and TypeBoxes push runs of steps that several
 * documents share, so a change there reaches every document that calls them. The value formatters
 * at the top turn numbers into the texts these steps carry. The template-name helpers build the
 * file a caller opens. No state is kept between calls, and each builder returns a fresh vector.
 */
#include "protocols/core/documents.h"

#include "platform/core/number_text.h"

#include <charconv>

namespace {

using Steps = std::vector<DocumentStep>;

// Pushes the head fields in a fixed order. Gain is inserted after Tester only when withGain is
// set, and only the oil and plus protocols set it, so certificates and the data sheet never get a
// Gain step.
void Head(Steps &s, const CertificateHeadTexts &h, bool withGain = false, const QString &gain = QString())
{
    s.push_back(DocumentStep::Text("SerialNo", h.serial));
    s.push_back(DocumentStep::Text("Firmware", h.firmware));
    s.push_back(DocumentStep::Text("TestDatum", h.date));
    s.push_back(DocumentStep::Text("Tester", h.tester));
    if (withGain)
        s.push_back(DocumentStep::Text("Gain", gain));
    s.push_back(DocumentStep::Text("Kabellaenge", h.cableLength));
    s.push_back(DocumentStep::Text("Adresse", h.address));
    s.push_back(DocumentStep::Text("Baud", h.baud));
}

void TestPoint(Steps &s, const QString &suffix, int n, float reference, float measured, float deviation)
{
    // The key is the point number followed by the suffix: n 3 with suffix "_2" gives the fields
    // TR3_2, TM3_2 and TD3_2. Reference and measured values get the shortest text, while the
    // deviation always gets two decimals.
    const QString k = QString::number(n) + suffix;
    s.push_back(DocumentStep::Text("TR" + k, CertificateValueText(reference)));
    s.push_back(DocumentStep::Text("TM" + k, CertificateValueText(measured)));
    s.push_back(DocumentStep::Text("TD" + k, TwoDecimals(deviation)));
}

// Sets the three type boxes by name. DataSheetSteps sets the same three names itself, taking them
// from the record's mounting code instead.
void TypeBoxes(Steps &s, bool immersion, bool flowThrough, bool termination)
{
    s.push_back(DocumentStep::CheckBox(QString::fromUtf8("Kontrollkästchen1"), immersion));
    s.push_back(DocumentStep::CheckBox(QString::fromUtf8("Kontrollkästchen2"), flowThrough));
    s.push_back(DocumentStep::CheckBox(QString::fromUtf8("Kontrollkästchen3"), termination));
}

} // namespace

QString CertificateValueText(float value)
{
    // The shortest text of the single itself, not of its double widening (0.1, not 0.100000001).
    char buffer[64];
    // 64 characters hold any float in fixed notation with its sign, so the returned end always
    // lies inside the buffer.
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed).ptr;
    QString text = QString::fromLatin1(buffer, end - buffer);
    // With a comma as the system separator, 12.5 becomes "12,5".
    text.replace(u'.', SystemDecimalPoint());
    return text;
}

QString TwoDecimals(float value)
{
    return FloatToStrF(value, FloatFormat::Fixed, 4, 2);
}

QString CableLengthText(int index, const QString &itemText, const QString &typed)
{
    // Index 6 and above take the typed text: index 6 with typed "12" gives "12m", and index 2 with
    // item text "5" gives "5m".
    return (index >= 6 ? typed : itemText) + "m";
}

QString GainText(int index)
{
    // Index 3 gives "8", which is 1 shifted left by 3. Index 9 or -1 give "9" and "-1" unchanged.
    return index >= 0 && index <= 7 ? QString::number(1 << index) : QString::number(index);
}

// ---------------------------------------------------------------- certificates

std::vector<DocumentStep> OwnCertificateSteps(const OwnCertificateInput &in, const TestValueTables &t)
{
    // Order of the pushed steps: head, twelve coefficients, the optional eight coil values, the
    // points of both test tables, the article number, then the type boxes.
    Steps s;
    Head(s, in.head);
    // Indexes 0..5 name A0..A5 of range 1, and indexes 6..11 give the same names with "_2": index
    // 7 gives A1_2.
    for (int i = 0; i < 12; ++i)
        s.push_back(DocumentStep::Text(QStringLiteral("A%1%2").arg(i % 6).arg(i < 6 ? "" : "_2"), in.coefficients[size_t(i)]));
    // coil1 fills RM1..RM4 and coil2 fills RM5..RM8. Without the coil test, none of these fields
    // gets a step.
    if (in.withCoilTest) {
        for (int i = 0; i < 4; ++i)
            s.push_back(DocumentStep::Text(QStringLiteral("RM%1").arg(i + 1), in.coil1[size_t(i)]));
        for (int i = 0; i < 4; ++i)
            s.push_back(DocumentStep::Text(QStringLiteral("RM%1").arg(i + 5), in.coil2[size_t(i)]));
    }
    for (int n = 1; n <= 11; ++n) {
        // For immersion, only the rows marked in manualRows1 are printed, and point 11 never is,
        // because manualRows1 has ten entries. Flow-through prints all eleven points.
        const bool included = !in.immersion || (n <= 10 && in.manualRows1[size_t(n - 1)]);
        if (included)
            TestPoint(s, QString(), n, t.TestReferenceValues[size_t(n - 1)], t.TestMeasuredValues[size_t(n - 1)],
                      t.TestDeviationValues[size_t(n - 1)]);
    }
    for (int n = 1; n <= 8; ++n) {
        // The second table follows the same rule, but manualRows2 covers all eight of its rows.
        const bool included = !in.immersion || in.manualRows2[size_t(n - 1)];
        if (included)
            TestPoint(s, "_2", n, t.TestReferenceValues2[size_t(n - 1)], t.TestMeasuredValues2[size_t(n - 1)],
                      t.TestDeviationValues2[size_t(n - 1)]);
    }
    s.push_back(DocumentStep::Text("KestromNo", in.article));
    TypeBoxes(s, in.immersion, in.flowThrough, in.termination);
    return s;
}

QString OwnCertificateTemplate(const QString &folder, const QString &name, bool withCoilTest)
{
    // No separator is added: folder "t/" and name "X.docx" give "t/2X.docx" without the coil test.
    return folder + (withCoilTest ? QString() : QStringLiteral("2")) + name;
}

std::vector<DocumentStep> OemCertificateSteps(const OemCertificateInput &in, const TestValueTables &t)
{
    // Compared with the own certificate, this sheet has one coefficient set and only coil1. It
    // always prints all eleven points of the first table, whatever immersion is set to.
    Steps s;
    Head(s, in.head);
    for (int i = 0; i < 6; ++i)
        s.push_back(DocumentStep::Text(QStringLiteral("A%1").arg(i), in.coefficients[size_t(i)]));
    if (in.withCoilTest)
        for (int i = 0; i < 4; ++i)
            s.push_back(DocumentStep::Text(QStringLiteral("RM%1").arg(i + 1), in.coil1[size_t(i)]));
    for (int n = 1; n <= 11; ++n)
        TestPoint(s, QString(), n, t.TestReferenceValues[size_t(n - 1)], t.TestMeasuredValues[size_t(n - 1)],
                  t.TestDeviationValues[size_t(n - 1)]);
    s.push_back(DocumentStep::Text("MarbeckNo", in.itemNumber));
    s.push_back(DocumentStep::Text("KestromNo", in.article));
    TypeBoxes(s, in.immersion, in.flowThrough, in.termination);
    return s;
}

QString OemCertificateTemplate(const QString &folder, const QString &name, bool withCoilTest)
{
    // The own certificate joins without a separator, so the folder usually
    // ends in one; a second, or a backslash here, would name no file.
    const bool ended = folder.isEmpty() || folder.endsWith(u'/') || folder.endsWith(u'\\');
    // Folder "C:\t" gives "C:\t\2name" without the coil test, and "C:/t" gives "C:/t/2name". A
    // folder already ending in a slash or backslash gets no separator.
    const QString separator = ended ? QString() : folder.contains(u'\\') ? QStringLiteral("\\") : QStringLiteral("/");
    return folder + separator + (withCoilTest ? QString() : QStringLiteral("2")) + name;
}

// ---------------------------------------------------------------- data sheet

std::array<float, 16> CalibrationValues(const vellix &r)
{
    // Each value is a count multiplied by the set's entry 1, plus its entry 0, computed in float.
    std::array<float, 16> v{};
    // Sets 0 and 1 (immersion) first, then 2 and 3 (flow-through); each takes
    // the range-1 counts R4 R2 R1 R3 or the range-2 counts R8 R6 R5 R7.
    const int sets[4] = {0, 1, 2, 3};
    // Block b fills v[4b..4b+3]. Block 1 uses set 1, which is odd, so it reads counts 4..7 into
    // v[4..7].
    for (int block = 0; block < 4; ++block) {
        const int set = sets[block];
        const int firstCount = set % 2 == 0 ? 0 : 4;
        for (int i = 0; i < 4; ++i) {
            const float count = float(r.LfCalibrationCounts[size_t(firstCount + i)]);
            v[size_t(block * 4 + i)] = count * r.CoefficientSets[set][1] + r.CoefficientSets[set][0];
        }
    }
    return v;
}

// The record's RangeMountingType decides three things. Codes below 2 tick box 1, otherwise box 2.
// Codes 0 and 2 choose the 40-3000µS preset, and 1 and 3 the 0-120mS one. The charts are lf_0 and
// lf_1 for codes 0 and 1, otherwise lf_2 and lf_3.
std::vector<DocumentStep> DataSheetSteps(const DataSheetInput &in, const vellix &record, const TestValueTables &t)
{
    Steps s;
    Head(s, in.head);
    const int code = record.RangeMountingType;
    s.push_back(DocumentStep::CheckBox(QString::fromUtf8("Kontrollkästchen3"), in.termination));
    s.push_back(DocumentStep::CheckBox(QString::fromUtf8("Kontrollkästchen1"), code < 2));
    s.push_back(DocumentStep::CheckBox(QString::fromUtf8("Kontrollkästchen2"), code >= 2));
    s.push_back(DocumentStep::Text("KestromNo", in.article));
    // Non-OEM sheets have MRNo emptied. An OEM sheet gets a fixed text for addresses 15 and 16,
    // and for any other address no MRNo step is pushed.
    if (!in.oemType)
        s.push_back(DocumentStep::Text("MRNo", QString()));
    else if (in.head.address == u"15")
        s.push_back(DocumentStep::Text("MRNo", "Marbeck No: 207394651"));
    else if (in.head.address == u"16")
        s.push_back(DocumentStep::Text("MRNo", "Marbeck No: 207394652"));

    const std::array<float, 16> values = CalibrationValues(record);
    // The first eight values fill V1T..V8T and the last eight fill V1R..V8R, so i 9 gives V2R. All
    // are printed with no decimals.
    for (int i = 0; i < 16; ++i)
        s.push_back(DocumentStep::Text(QStringLiteral("V%1%2").arg(i % 8 + 1).arg(i < 8 ? "T" : "R"),
                                       FloatToStrF(values[size_t(i)], FloatFormat::Fixed, 4, 0)));

    // Rows 3 and 6 take entries 4 and 5 when the immersion radio button is set, else entries 6 and
    // 7. Rows 1, 2, 4 and 5 always take entries 0..3.
    const int entries[6] = {0, 1, in.immersionRadio ? 4 : 6, 2, 3, in.immersionRadio ? 5 : 7};
    // Rows are pushed in the order 1, 2, 4, 5, 3, 6. Row 4, for example, reads entries[3], which
    // is 2.
    for (int row : {1, 2, 4, 5, 3, 6}) {
        const size_t e = size_t(entries[row - 1]);
        const QString n = QString::number(row);
        s.push_back(DocumentStep::Text("TR" + n, TwoDecimals(t.TestReferenceValues[e])));
        s.push_back(DocumentStep::Text("TM" + n, TwoDecimals(t.TestMeasuredValues[e])));
        s.push_back(DocumentStep::Text("TD" + n, TwoDecimals(t.TestDeviationValues[e])));
    }
    s.push_back(DocumentStep::Text("Preset", code == 0 || code == 2
                                                 ? QString::fromUtf8("Set measuring range: 40-3000µS")
                                                 : QStringLiteral("Set measuring range: 0-120mS")));
    const int first = code == 0 || code == 1 ? 0 : 2;
    // Pictures 1 and 2 of the template get the two charts, at 40 percent.
    for (int p = 0; p < 2; ++p)
        s.push_back(DocumentStep::Picture(p + 1, in.pictureFolder + QStringLiteral("lf_%1.bmp").arg(first + p), 40));
    return s;
}

QString ControlMessage(int code)
{
    QString range, type;
    // Codes outside 0..3 leave both range and type empty, so only the labels are printed. Code 3
    // reports 0-120mS and Rohr.
    if (code >= 0 && code <= 3) {
        range = code % 2 == 0 ? QString::fromUtf8("40-3000µS") : QStringLiteral("0-120mS");
        type = code < 2 ? QStringLiteral("Tauch") : QStringLiteral("Rohr");
    }
    return "Kontrolle: \r\nEingestellter Messbereich : " + range + "\r\nEingestellter Typ                 : " + type;
}

// ---------------------------------------------------------------- oil and plus sensors

std::vector<DocumentStep> OilProtocolSteps(const OilProtocolInput &in, int gainIndex)
{
    Steps s;
    // Gain is printed as 2 raised to the gain index, so index 4 prints 16.
    Head(s, in.head, true, GainText(gainIndex));
    s.push_back(DocumentStep::CheckBox(QString::fromUtf8("Kontrollkästchen3"), in.termination));
    s.push_back(DocumentStep::Picture(1, in.picture, 80));
    return s;
}

std::vector<DocumentStep> PlusProtocolSteps(const PlusProtocolInput &in, PlusSheet sheet,
                                            const std::optional<quenor_oil2> &r)
{
    Steps s;
    // Here Gain is the record's stored number, printed as it is, unlike the index used in
    // OilProtocolSteps.
    Head(s, in.head, true, r ? QString::number(r->Gain) : QString());
    // The termination box sits between the baud rate and the tool version.
    s.push_back(DocumentStep::CheckBox("Termination", in.termination));
    s.push_back(DocumentStep::Text("Varnok", in.toolVersion));
    s.push_back(DocumentStep::Text("Offset", r ? QString::number(r->Offset) : QString()));
    s.push_back(DocumentStep::Text("Average", r ? QString::number(r->Average) : QString()));
    // A record's LedSelection picks which entry of LedCurrents is printed. Above 2, no LEDCurrent
    // step is pushed at all.
    if (!r)
        s.push_back(DocumentStep::Text("LEDCurrent", QString()));
    else if (r->LedSelection <= 2)
        s.push_back(DocumentStep::Text("LEDCurrent", QString::number(r->LedCurrents[r->LedSelection])));
    // Algorithm 0 prints Standard, and any other value prints Enhanced.
    s.push_back(DocumentStep::Text("Algo", !r ? QString() : r->Algorithm == 0 ? "Standard" : "Enhanced"));
    s.push_back(DocumentStep::Text("TempFaktor", r ? TwoDecimals(r->TemperatureCorrection) : QString()));
    // The Wiper box is ticked when ConfigurationType is 1 on the oil sheet or 2 on the turbidity
    // sheet. Without a record it is never ticked.
    const int wiperConfiguration = sheet == PlusSheet::Oil ? 1 : 2;
    s.push_back(DocumentStep::CheckBox("Wiper", r && r->ConfigurationType == wiperConfiguration));
    // The nine validation texts fill these fields in the order of names.
    const char *names[9] = {"R1", "M1", "D1", "R2", "M2", "D2", "R3", "M3", "D3"};
    for (int i = 0; i < 9; ++i)
        s.push_back(DocumentStep::Text(names[i], in.validation[size_t(i)]));
    s.push_back(DocumentStep::Picture(1, in.picture, 64));
    return s;
}

QString PlusTemplateName(PlusSheet sheet, int configurationType, const QString &plusOil, const QString &plusTurbidity,
                         const QString &turbidity20)
{
    if (sheet == PlusSheet::Oil)
        return plusOil;
    // Any configuration other than 0 uses plusTurbidity, and 0 uses turbidity20.
    return configurationType != 0 ? plusTurbidity : turbidity20;
}
