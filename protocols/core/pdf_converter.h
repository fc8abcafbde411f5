// Filled templates to PDF through LibreOffice headless, and the PDF's way to
// the name the operator chose.
#pragma once

#include "protocols/core/docx_template.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>
#include <vector>

struct PdfConverterSettings {
    QString program = QStringLiteral("soffice");
    // LibreOffice's user profile for our runs only; made on first use. Two
    // runs at the same time must not share one.
    QString profileFolder;
    // For one conversion, the converter's start included when it has to start.
    int timeoutMs = 120000;
    // One office process kept running (through the helper and LibreOffice's
    // UNO bridge); false, or without the bridge: the office started anew for
    // every conversion.
    bool warm = true;
};

// A form check box the office sets after loading the filled document and
// before it writes the PDF: printed is the state asked for its name, however
// the office read the box's control data.
struct BoxState {
    QString name;  // case does not matter
    bool checked = false;
};
using BoxStates = std::vector<BoxState>;

// The check boxes of the steps, each name once with its last state.
BoxStates BoxStatesOf(const std::vector<DocumentStep> &steps);

// The program's settings: soffice from PATH, a profile folder in the run
// folder, removed when the program ends.
PdfConverterSettings DefaultPdfConverter();

// The folder of the office's own program that the program's settings start,
// its real path; empty when none is found. Only a process whose executable
// lies there is an office of the program's.
QString OfficeProgramFolder();

// The office process the program keeps warm: a helper process (python3 with
// LibreOffice's UNO bridge) that owns one headless office on a private pipe
// with the settings' profile. Helper and office form a process group of their
// own, which is ended as a whole on a time-out and when the program ends.
// Used from the thread that made it (the GUI thread).
class OfficeConverter : public QObject {
    Q_OBJECT
public:
    // The program's one converter, made on first use; it stops when the
    // application object goes.
    static OfficeConverter &shared();

    OfficeConverter();
    ~OfficeConverter() override;

    // A different program or profile stops the running converter.
    void configure(const PdfConverterSettings &settings);
    // Starts it in the background, unless it runs or is starting.
    void start();
    // Ends helper and office, in order when they answer, else by force.
    void stop();
    // The program ends: helper and office are killed at once, also while they
    // start, the profile folder is removed, and none starts again.
    void shutDown();

    struct Result {
        QString error;             // empty: `out` was written
        bool unavailable = false;  // no helper or no UNO bridge here: use the cold way
    };
    // Converts file `in` (read with the input filter) into `out`. Waits in an
    // event loop that repaints windows and runs timers but takes no user
    // input; a converter that died is started again and the conversion tried
    // once more; one that does not answer within the time-out is ended with
    // its office and started again in the background.
    Result convert(const QString &in, const QString &inFilter, const QString &out, const QString &outFilter,
                   const BoxStates &boxes = {});

    bool busy() const { return busy_; }
    // For tests: the process group (the helper's id), 0 when none runs, and
    // how often a helper was started.
    qint64 processGroup() const;
    // The shared converter's process group, 0 when none runs; from any thread.
    static qint64 sharedGroup();
    int starts() const { return starts_; }

signals:
    void busyChanged(bool busy);

private:
    struct State;
    std::unique_ptr<State> d;
    PdfConverterSettings settings_;
    bool busy_ = false;
    int starts_ = 0;

    bool launch(QString *why);
    void onOutput();
    void onFinished();
    void killGroup();
    void setGroup(qint64 group);
    void handleLine(const QByteArray &line);
};

struct PdfConversion {
    QByteArray pdf;  // empty on failure
    QString error;
};

// Converts a .docx package in a temporary folder of its own. The converter
// gets fixed file names, so nothing of the document's content or its
// template's name reaches a command line. The form check boxes of `boxes`
// are set by name in the office (the cold way cannot: there the document's
// own control data tell).
PdfConversion ConvertToPdf(const QByteArray &docx, const PdfConverterSettings &settings, const BoxStates &boxes = {});
// The same by starting the office for this one conversion. As the warm one,
// that office ends with the program however the program ends, and keeps its
// temporary files in its profile.
PdfConversion ConvertToPdfCold(const QByteArray &docx, const PdfConverterSettings &settings);

// A template in another format the office reads (.dot, .doc, .dotx, .odt,
// .ott) written as a .docx package to `docxPath`, converted from a copy
// beside it; the template itself is only read. Returns the reason of a
// failure, empty on success.
QString ConvertTemplateToDocx(const QString &templatePath, const QString &docxPath,
                              const PdfConverterSettings &settings);
// How many templates this run converted (each content once).
int TemplateConversions();
// Whether a template is filled as it is (.docx) or converted first.
bool TemplateNeedsConversion(const QString &templatePath);

// The template filled with the steps in order, as the .docx package that
// goes to the PDF: a template in another format converted first (once in
// the program's run for each content it has), the text fields made plain
// text. Empty with `error` set on failure.
QByteArray FilledDocument(const QString &templatePath, const std::vector<DocumentStep> &steps,
                          const PdfConverterSettings &settings, QString *error);

// The name the overwrite question, the saving and the opening all use:
// ".pdf" appended unless the chosen name ends so already, in any case.
QString PdfTargetName(const QString &chosen);

// Fills the template with the steps in order, converts it and puts the PDF
// at `target` (already normalised) only when complete: on any failure the
// target, and a PDF that was there before, stay untouched. Returns the
// reason of a failure, empty when the PDF was saved.
QString MakePdf(const QString &templatePath, const std::vector<DocumentStep> &steps, const QString &target,
                const PdfConverterSettings &settings);
