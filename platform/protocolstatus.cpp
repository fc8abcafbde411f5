/*
 * Builds a non-modal transfer status window that a YmodemSender's signals drive. started resets
 * the counters and the clock. progress updates bytes, blocks, errors and the bar, and
 * statusChanged writes straight into the status label. finished stops the clock and turns the
 * button from Cancel into Close. While a transfer runs, a half-second timer refreshes elapsed time
 * and throughput. The title, row labels and button are registered with Localisation, so they
 * follow language switches.
 */
#include "platform/protocolstatus.h"

#include "platform/localisation.h"

#include "platform/ymodem.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Value labels carry the given object name, let the mouse select their text for copying, and keep
// at least 220 pixels of width.
QLabel *valueLabel(const char *objectName, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QLatin1String(objectName));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setMinimumWidth(220);
    return label;
}

// Large firmware images must not overflow the bar's int range.
constexpr int kProgressSteps = 1000;

}  // namespace

namespace {
QLabel *rowLabel(QWidget *parent, const char *id, const char *en, const char *de)
{
    auto *label = new QLabel(parent);
    // Each row label is registered under "ProtocolStatus." plus its id, for example
    // ProtocolStatus.fileName, which is how a language file's [Captions] section addresses it.
    Localisation::instance().addCaption(label, QStringLiteral("ProtocolStatus.") + id, "text",
                                        QString::fromUtf8(en), QString::fromUtf8(de));
    return label;
}

// "Cancel" while a transfer runs, "Close" after it, in the current language.
void setButtonCaption(QPushButton *button, bool running)
{
    // Registering the same control and property again replaces the earlier binding, so switching
    // between Cancel and Close never piles up bindings.
    Localisation::instance().addCaption(button, QStringLiteral("ProtocolStatus.Button"), "text",
                                        running ? QStringLiteral("Cancel") : QStringLiteral("Close"),
                                        running ? QStringLiteral("Abbrechen") : QStringLiteral("Schließen"));
}
} // namespace

ProtocolStatus::ProtocolStatus(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("ProtocolStatus"));
    Localisation::instance().addCaption(this, "ProtocolStatus", "windowTitle", "Protocol Status",
                                        "Protokollstatus");
    setModal(false);

    m_fileName = valueLabel("fileNameLabel", this);
    m_fileSize = valueLabel("fileSizeLabel", this);
    m_bytesTransferred = valueLabel("bytesTransferredLabel", this);
    m_blocks = valueLabel("blocksLabel", this);
    m_errors = valueLabel("errorsLabel", this);
    m_elapsed = valueLabel("elapsedLabel", this);
    m_throughput = valueLabel("throughputLabel", this);
    m_status = valueLabel("statusLabel", this);
    m_status->setWordWrap(true);

    auto *form = new QFormLayout;
    form->addRow(rowLabel(this, "fileName", "File name:", "Dateiname:"), m_fileName);
    form->addRow(rowLabel(this, "fileSize", "File size:", "Dateigröße:"), m_fileSize);
    form->addRow(rowLabel(this, "bytesTransferred", "Bytes transferred:", "Übertragene Bytes:"), m_bytesTransferred);
    form->addRow(rowLabel(this, "blocks", "Blocks:", "Blöcke:"), m_blocks);
    form->addRow(rowLabel(this, "errors", "Errors:", "Fehler:"), m_errors);
    form->addRow(rowLabel(this, "elapsed", "Elapsed time:", "Verstrichene Zeit:"), m_elapsed);
    form->addRow(rowLabel(this, "throughput", "Throughput:", "Durchsatz:"), m_throughput);
    form->addRow(rowLabel(this, "status", "Status:", "Status:"), m_status);

    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("progressBar"));
    m_progress->setRange(0, kProgressSteps);
    m_progress->setValue(0);

    auto *buttons = new QDialogButtonBox(this);
    m_button = buttons->addButton(QString(), QDialogButtonBox::RejectRole);
    setButtonCaption(m_button, true);
    m_button->setObjectName(QStringLiteral("cancelButton"));
    // The button stays disabled until onStarted enables it for a transfer.
    m_button->setEnabled(false);
    connect(m_button, &QPushButton::clicked, this, &ProtocolStatus::onButton);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_progress);
    layout->addWidget(buttons);

    // The timer runs only between onStarted and onFinished.
    m_clockTimer = new QTimer(this);
    m_clockTimer->setInterval(500);
    connect(m_clockTimer, &QTimer::timeout, this, &ProtocolStatus::updateTimes);
}

void ProtocolStatus::setSender(YmodemSender *sender)
{
    // Connections to an earlier sender are dropped first, so a second setSender doesn't update the
    // window twice. A null sender just detaches it.
    for (const auto &c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    m_sender = sender;
    if (!sender)
        return;
    m_connections << connect(sender, &YmodemSender::started, this, &ProtocolStatus::onStarted)
                  << connect(sender, &YmodemSender::progress, this, &ProtocolStatus::onProgress)
                  << connect(sender, &YmodemSender::statusChanged, m_status, &QLabel::setText)
                  << connect(sender, &YmodemSender::finished, this, &ProtocolStatus::onFinished);
}

void ProtocolStatus::onStarted(const QString &filePath, qint64 size)
{
    m_running = true;
    m_bytesSent = 0;
    m_fileName->setText(QDir::toNativeSeparators(filePath));
    m_fileName->setToolTip(QFileInfo(filePath).absoluteFilePath());
    m_fileSize->setText(QString::number(size));
    m_status->clear();
    m_progress->setValue(0);
    setButtonCaption(m_button, true);
    m_button->setEnabled(true);
    // Starting the clock makes it valid, so updateTimes begins filling the time fields.
    m_clock.start();
    m_clockTimer->start();
    // Progress with zeros fills the count and time fields at once, replacing the previous
    // transfer's values before the first progress signal.
    onProgress(0, size, 0, 0);
    // The window is shown and raised only when show-on-start is set. Otherwise it updates unseen.
    if (m_showOnStart) {
        show();
        raise();
    }
}

void ProtocolStatus::onProgress(qint64 bytesSent, qint64 total, int block, int errors)
{
    m_bytesSent = bytesSent;
    m_bytesTransferred->setText(QString::number(bytesSent));
    m_blocks->setText(QString::number(block));
    m_errors->setText(QString::number(errors));
    // The bar moves only for a non-zero total, which avoids dividing by zero. It counts
    // thousandths: 512 of 2048 bytes gives 512*1000/2048 = 250, computed in qint64 before the cast
    // to int.
    if (total > 0)
        m_progress->setValue(int(bytesSent * kProgressSteps / total));
    updateTimes();
}

void ProtocolStatus::onFinished(bool ok, const QString &status)
{
    m_running = false;
    m_clockTimer->stop();
    // A last refresh freezes elapsed time and throughput at the moment of finishing.
    updateTimes();
    m_status->setText(status);
    // An empty file has no bytes to count; its success still fills the bar.
    if (ok)
        m_progress->setValue(kProgressSteps);
    setButtonCaption(m_button, false);
}

void ProtocolStatus::onButton()
{
    // m_sender is a QPointer, so after the sender is deleted the button closes the window instead.
    if (m_running && m_sender)
        m_sender->cancel();
    else
        close();
}

void ProtocolStatus::updateTimes()
{
    // Before any transfer the clock is invalid, and both time fields stay empty.
    if (!m_clock.isValid())
        return;
    const qint64 ms = m_clock.elapsed();
    // Minutes are not wrapped into hours: 125000 ms gives 125000/60000 = 2 and 125 % 60 = 5, shown
    // as "2:05".
    m_elapsed->setText(QStringLiteral("%1:%2")
                           .arg(ms / 60000)
                           .arg((ms / 1000) % 60, 2, 10, QLatin1Char('0')));
    // Throughput is averaged over the whole transfer: 4096 bytes after 2000 ms gives 2048 bytes/s.
    // At 0 ms the field stays empty.
    m_throughput->setText(ms > 0 ? tr("%1 bytes/s").arg(m_bytesSent * 1000 / ms) : QString());
}
