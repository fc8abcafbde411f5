// The measurement log: live values appended to a CSV file while the device is
// read. The file is opened and closed for every line, so nothing stays open
// between answers.
#include "app/Main.h"

#include "app/PageFamilies.h"
#include "app/Tags.h"
#include "platform/dialogs.h"
#include "platform/localisation.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QStatusBar>

#include <iterator>

namespace {

// Indexed by ComboBox5's current index, so its six entries must stay in the same order as the six
// items "1 s" to "60 s" added in CreateMeasurementLog.
const int LogIntervalsSeconds[] = {1, 2, 5, 10, 30, 60};

// The text of a log header's control as its row resolved it.
QString controlText(const QObject *o)
{
    // Tries combo box, label, line edit and button in that order; any other kind of control gives
    // an empty string, which leaves that header column blank.
    if (auto *combo = qobject_cast<const QComboBox *>(o))
        return combo->currentText();
    if (auto *label = qobject_cast<const QLabel *>(o))
        return label->text();
    if (auto *edit = qobject_cast<const QLineEdit *>(o))
        return edit->text();
    if (auto *button = qobject_cast<const QAbstractButton *>(o))
        return button->text();
    return QString();
}

// The system's short date and long time, as the rows have always begun.
QString rowDateTime(const QDateTime &now)
{
    const QLocale locale;
    QString timeFormat = locale.timeFormat(QLocale::LongFormat);
    // Removing every 't' drops the time zone from the system's long format, and trimmed() removes
    // the space left behind; for example "HH:mm:ss t" becomes "HH:mm:ss".
    timeFormat.remove('t');   // no time zone
    return locale.toString(now.date(), QLocale::ShortFormat) + " " + locale.toString(now.time(), timeFormat.trimmed());
}

QString loggerText(bool failed, const QString &file)
{
    // Language 2 selects the German texts; a failed state appends the log file's name so the user
    // sees which file missed the row.
    const bool german = Localisation::instance().language() == 2;
    if (!failed)
        return german ? "Datenlogger läuft" : "Data Logger running";
    return (german ? "Datenlogger: Zeile nicht geschrieben, Datei " : "Data Logger: row not written to ") + file;
}

void setLoggerState(TMainForm *main, bool failed)
{
    main->DataLoggerLabel->setText(loggerText(failed, main->LogFileName));
    // Red text marks a lost row; an empty style sheet restores the normal look once a row is
    // written again.
    main->DataLoggerLabel->setStyleSheet(failed ? "color: red" : QString());
}

int intervalMs(const QComboBox *combo)
{
    // The combo offers only its items; without one chosen it stays at a second.
    const int i = combo->currentIndex();
    // For example, index 3 gives 10 s, so 10000 ms; index -1 (nothing chosen) gives 1000 ms.
    return (i >= 0 && i < int(std::size(LogIntervalsSeconds)) ? LogIntervalsSeconds[i] : 1) * 1000;
}

} // namespace

void CreateMeasurementLog(TMainForm *main)
{
    // A plain object whose only use is its Tag: 1 while logging, which MeasurementLogRow checks
    // before writing anything.
    main->SaveDialog1 = new QObject(main);
    main->SaveDialog1->setObjectName("SaveDialog1");
    SetTag(main->SaveDialog1, 0);

    main->CheckBox1 = new QCheckBox("save (csv format)");
    main->CheckBox1->setObjectName("CheckBox1");
    Localisation::instance().addCaption(main->CheckBox1, "TMainForm.CheckBox1", "text", "save (csv format)",
                                        "speichern (csv Format)");
    main->ComboBox5 = new QComboBox;
    main->ComboBox5->setObjectName("ComboBox5");
    main->ComboBox5->addItems({"1 s", "2 s", "5 s", "10 s", "30 s", "60 s"});
    main->ComboBox5->setCurrentIndex(0);
    if (auto *grid = qobject_cast<QGridLayout *>(main->TabSheet5->layout())) {
        grid->addWidget(main->CheckBox1, 0, 1, Qt::AlignLeft);
        grid->addWidget(main->ComboBox5, 1, 1, Qt::AlignLeft);
    }
    QObject::connect(main->CheckBox1, &QCheckBox::toggled, main, [main] { main->CheckBox1Click(); });
    // activated fires only on a user's choice, not on setCurrentIndex, so the initial index above
    // starts nothing.
    QObject::connect(main->ComboBox5, &QComboBox::activated, main, [main] { main->ComboBox5Change(); });

    auto *panel = new QWidget;
    panel->setObjectName("DataLoggerStatusPanel");
    auto *row = new QHBoxLayout(panel);
    row->setContentsMargins(4, 0, 4, 0);
    main->DataLoggerLabel = new QLabel(loggerText(false, QString()));
    main->DataLoggerLabel->setObjectName("DataLoggerLabel");
    main->Button91 = new QPushButton("Stop");
    main->Button91->setObjectName("Button91");
    Localisation::instance().addCaption(main->Button91, "TMainForm.Button91", "text", "Stop", "Stop");
    row->addWidget(main->DataLoggerLabel);
    row->addWidget(main->Button91);
    main->DataLoggerStatusPanel = panel;
    main->statusBar()->addPermanentWidget(panel);
    // The panel stays hidden until CheckBox1Click has written the header.
    panel->hide();
    QObject::connect(main->Button91, &QPushButton::clicked, main, [main] { main->Button91Click(); });
}

QString TMainForm::MeasurementLogHeader() const
{
    // No row for DeviceType gives an empty header. Otherwise each logHeader entry takes the text
    // of the control at the same index, or its own text when logHeaderControls is shorter or holds
    // nullptr there.
    const DeviceTypeRow *row = DeviceTable.find(DeviceType);
    if (!row)
        return QString();
    QString header;
    const std::vector<const QWidget *> &controls = row->logHeaderControls;
    for (qsizetype i = 0; i < row->logHeader.size(); ++i) {
        const QWidget *control = size_t(i) < controls.size() ? controls[size_t(i)] : nullptr;
        header += control ? controlText(control) : TextOf(row->logHeader[i]);
    }
    return header;
}

void TMainForm::CheckBox1Click()
{
    // Every path first hides the panel and puts reading back at 1 s, so only a successful start
    // leaves the logging interval set. The header is built before the save dialog opens.
    DataLoggerStatusPanel->hide();
    ReadTimer->setInterval(1000);
    const QString header = MeasurementLogHeader();

    if (!CheckBox1->isChecked()) {
        if (Tag(SaveDialog1) == 1)
            SetTag(SaveDialog1, 0);
        return;
    }
    const QString chosen = Dialogs::saveFile(QString(), StartDirectory, QString(), QString(), this);
    if (chosen.isEmpty()) {
        CheckBox1->setChecked(false);   // runs this handler again, which switches off
        return;
    }
    // The log file is the chosen path with the translated IDS_104 text appended.
    LogFileName = chosen + T("IDS_104");
    LogStream.setFileName(LogFileName);
    if (!LogStream.open(QIODevice::WriteOnly | QIODevice::Append)) {
        Dialogs::message(T("IDS_105"), QString(), this);
        return;
    }
    SetTag(SaveDialog1, 1);
    // The header goes out as Latin-1 with CRLF, then the file is closed; each row reopens it.
    LogStream.write(header.toLatin1() + "\r\n");
    LogStream.close();
    setLoggerState(this, false);
    DataLoggerStatusPanel->show();
    // Cyclic reading now ticks at the interval chosen in ComboBox5.
    ReadTimer->setInterval(intervalMs(ComboBox5));
}

void TMainForm::Button91Click()
{
    // The null checks allow a call before CreateMeasurementLog has made these controls. Unticking
    // the box runs CheckBox1Click through toggled, which finds Tag already 0.
    if (DataLoggerStatusPanel)
        DataLoggerStatusPanel->hide();
    ReadTimer->setInterval(1000);
    LogStream.close();
    SetTag(SaveDialog1, 0);
    if (CheckBox1)
        CheckBox1->setChecked(false);
    StopCyclicReading();
}

void TMainForm::ComboBox5Change()
{
    // While not logging, the choice is only kept in the combo; CheckBox1Click reads it when
    // logging starts.
    if (CheckBox1->isChecked())
        ReadTimer->setInterval(intervalMs(ComboBox5));
}

void TMainForm::MeasurementLogRow(const QStringList &values)
{
    // A row reads "date time;v1;v2;": every value, including the last, is followed by ";".
    if (Tag(SaveDialog1) != 1)
        return;
    QString line = rowDateTime(QDateTime::currentDateTime()) + ";";
    for (const QString &v : values)
        line += v + ";";
    const QByteArray bytes = line.toLatin1() + "\r\n";
    LogStream.setFileName(LogFileName);
    // A row counts as written only if the file opened and every byte went out; a short write is
    // shown as a lost row.
    const bool written = LogStream.open(QIODevice::WriteOnly | QIODevice::Append)
        && LogStream.write(bytes) == bytes.size();
    LogStream.close();
    // A lost row is shown on the logger's panel until rows are written again.
    setLoggerState(this, !written);
}
