/*
 * Sends one file by YMODEM as a state machine driven by the device's readyRead and a single-shot
 * timer. start reads the whole file into memory, takes over readyRead and aboutToClose, and waits
 * for the receiver's 'C'. handleByte then moves through block 0, the data blocks, EOT and the
 * closing block 0. Each step sends one frame through sendFrame, which keeps it for resends and
 * rearms the timer. NAKs and timeouts go through retryOrFail, and finish, the only place that
 * returns to Idle, drops the connections, writes history and hands leftover input back.
 */
#include "platform/ymodem.h"

#include "platform/core/ymodem_crc.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QSerialPort>

using namespace ymodem;

YmodemSender::YmodemSender(QIODevice *device, QObject *parent)
    : QObject(parent), m_device(device)
{
    // Each armTimer restarts the one timer, so only the latest wait can time out.
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &YmodemSender::onTimeout);
}

YmodemSender::~YmodemSender()
{
    release();
}

void YmodemSender::setDevice(QIODevice *device)
{
    // Ignored while running: the open connections belong to the current device.
    if (isRunning())
        return;
    m_device = device;
}

bool YmodemSender::start(const QString &filePath)
{
    if (isRunning()) {
        setStatus(tr("A transfer is already running"));
        return false;
    }
    if (!m_device || !m_device->isOpen()) {
        setStatus(tr("Port not open"));
        return false;
    }
    QFile file(filePath);
    // A folder is reported as such instead of with the open's error text.
    if (QFileInfo(filePath).isDir() || !file.open(QIODevice::ReadOnly)) {
        setStatus(tr("Cannot read file %1: %2")
                      .arg(QDir::toNativeSeparators(filePath),
                           QFileInfo(filePath).isDir() ? tr("is a folder") : file.errorString()));
        return false;
    }
    QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        setStatus(tr("Cannot read file %1: %2")
                      .arg(QDir::toNativeSeparators(filePath), file.errorString()));
        return false;
    }

    // Every counter is reset, so nothing carries over from an earlier transfer.
    m_filePath = filePath;
    m_data = std::move(data);
    m_frame.clear();
    m_offset = 0;
    m_bytesSent = 0;
    m_blocksSent = 0;
    m_errors = 0;
    m_retries = 0;
    m_eotCount = 0;
    m_lastWasCan = false;
    m_state = State::WaitStart;

    // The terminal normally owns the port's input; while we run it is ours.
    m_readConnection = connect(m_device, &QIODevice::readyRead, this, &YmodemSender::onReadyRead);
    // Closing the port ends the transfer as failed, so nothing is written to a closed device.
    m_closeConnection = connect(m_device, &QIODevice::aboutToClose, this,
                                [this] { finish(false, tr("Port closed")); });

    emit started(m_filePath, m_data.size());
    setStatus(tr("Waiting for the receiver"));
    emitProgress();
    // The handshake timeout covers only the first 'C'; every later wait uses the response timeout.
    armTimer(m_handshakeTimeout);

    // Bytes that arrived before we connected raise no readyRead of their own.
    if (m_device->bytesAvailable() > 0)
        QMetaObject::invokeMethod(this, &YmodemSender::onReadyRead, Qt::QueuedConnection);
    return true;
}

void YmodemSender::cancel()
{
    if (!isRunning())
        return;
    if (m_device && m_device->isOpen()) {
        // Two CANs, the same number handleCancelByte needs in a row to cancel.
        m_device->write(QByteArray(2, CAN));
        // Get the CANs out even if the caller closes the port next.
        if (auto *port = qobject_cast<QSerialPort *>(m_device.data()))
            port->flush();
    }
    finish(false, tr("Cancelled"));
}

void YmodemSender::onReadyRead()
{
    if (!isRunning() || !m_device)
        return;
    // Byte by byte, so that whatever follows the end of the transfer stays in
    // the device for the terminal.
    char c;
    // Checked per byte: once finish runs, the remaining bytes stay unread in the device.
    while (isRunning() && m_device->getChar(&c))
        handleByte(c);
}

// A single CAN is swallowed; only a second one directly after it cancels. CAN, 'C', CAN does not
// cancel: the 'C' clears the flag and is handled as usual.
bool YmodemSender::handleCancelByte(char c)
{
    if (c != CAN) {
        m_lastWasCan = false;
        return false;
    }
    if (m_lastWasCan)
        finish(false, tr("Cancelled by the receiver"));
    else
        m_lastWasCan = true;
    return true;
}

void YmodemSender::handleByte(char c)
{
    if (handleCancelByte(c))
        return;

    switch (m_state) {
    case State::Idle:
        break;

    case State::WaitStart:
        // Anything before the 'C' is the boot loader's chatter.
        if (c == CRC_REQUEST) {
            setStatus(tr("Sending file header"));
            m_retries = 0;
            m_state = State::WaitHeaderAck;
            sendFrame(headerBlock(QFileInfo(m_filePath).fileName(), m_data.size()));
        }
        break;

    case State::WaitHeaderAck:
        // Further 'C's here are stale requests that queued up before block 0.
        if (c == ACK) {
            m_retries = 0;
            m_state = State::WaitDataStart;
            // No frame follows the ACK; the timer waits for the receiver's 'C' before data starts.
            armTimer(m_responseTimeout);
        } else if (c == NAK) {
            retryOrFail(tr("Too many errors: file header rejected"), true);
        }
        break;

    case State::WaitDataStart:
        if (c == CRC_REQUEST) {
            m_retries = 0;
            // An empty file has no data blocks: EOT follows block 0 directly.
            if (m_data.isEmpty()) {
                sendEot();
            } else {
                setStatus(tr("Sending data"));
                sendCurrentBlock();
            }
        }
        break;

    case State::WaitDataAck:
        if (c == ACK) {
            // For 2500 bytes the offset goes 0, 1024, 2048, then 2500, so the third block carries
            // 452 bytes and its ACK leads to EOT. m_bytesSent only counts acknowledged bytes.
            m_offset = qMin<qint64>(m_offset + LONG_BLOCK, m_data.size());
            m_bytesSent = m_offset;
            ++m_blocksSent;
            m_retries = 0;
            emitProgress();
            if (m_offset < m_data.size())
                sendCurrentBlock();
            else
                sendEot();
        } else if (c == NAK) {
            // The number shown is the block awaiting its answer.
            retryOrFail(tr("Too many errors: block %1 rejected").arg(m_blocksSent + 1),
                        true);
        }
        break;

    case State::WaitEotAck:
        if (c == ACK) {
            m_retries = 0;
            m_state = State::WaitEndStart;
            armTimer(m_responseTimeout);
        } else if (c == NAK) {
            // Receivers commonly NAK the first EOT to make sure it is one.
            if (m_eotCount == 1) {
                // The first NAK to the first EOT costs no error; any further NAK counts as a retry
                // of EOT.
                ++m_eotCount;
                sendFrame(QByteArray(1, EOT));
            } else {
                retryOrFail(tr("Too many errors: end of file not acknowledged"), true);
            }
        }
        break;

    case State::WaitEndStart:
        if (c == CRC_REQUEST) {
            m_retries = 0;
            m_state = State::WaitEndAck;
            sendFrame(endOfBatchBlock());
        }
        break;

    case State::WaitEndAck:
        if (c == ACK)
            finish(true, tr("Transfer complete"));
        else if (c == NAK)
            retryOrFail(tr("Too many errors: end of batch rejected"), true);
        break;
    }
}

void YmodemSender::onTimeout()
{
    const QString noAnswer = tr("Too many errors: no answer from the receiver");
    switch (m_state) {
    case State::Idle:
        break;
    case State::WaitStart:
        // The timeout is in ms and shown in seconds: 60000 reads as 60.
        finish(false, tr("No answer from the receiver: no request to start within %1 s")
                          .arg(m_handshakeTimeout / 1000.0));
        break;
    case State::WaitHeaderAck:
    case State::WaitDataAck:
    case State::WaitEotAck:
    case State::WaitEndAck:
        retryOrFail(noAnswer, true);
        break;
    case State::WaitDataStart:
        // Block 0 stays in m_frame but is not resent here, only the wait is renewed.
        retryOrFail(noAnswer, false);  // block 0 was acknowledged; only wait
        break;
    case State::WaitEndStart:
        // The file and its end were acknowledged; some boot loaders simply do
        // not ask for the closing block.
        finish(true, tr("Transfer complete (the receiver did not ask for the end of batch)"));
        break;
    }
}

void YmodemSender::retryOrFail(const QString &failure, bool resend)
{
    countError();
    // With m_maxRetries 10, the eleventh failure on one frame ends the transfer; every progress
    // step resets the count.
    if (++m_retries > m_maxRetries) {
        finish(false, failure);
        return;
    }
    if (resend)
        sendFrame(QByteArray(m_frame));
    else
        armTimer(m_responseTimeout);
}

void YmodemSender::sendCurrentBlock()
{
    // The chunk is min(1024, remaining) bytes viewed in place. The block number is cut to 8 bits,
    // so after 255 acknowledged blocks the next one is numbered 0.
    const QByteArrayView chunk = QByteArrayView(m_data).sliced(
        m_offset, qMin<qint64>(LONG_BLOCK, m_data.size() - m_offset));
    m_state = State::WaitDataAck;
    sendFrame(dataBlock(quint8(m_blocksSent + 1), chunk));
}

void YmodemSender::sendEot()
{
    m_state = State::WaitEotAck;
    // Restarted at 1, so each first EOT may be NAKed once for free.
    m_eotCount = 1;
    setStatus(tr("Sending end of file"));
    sendFrame(QByteArray(1, EOT));
}

void YmodemSender::sendFrame(const QByteArray &frame)
{
    m_frame = frame;
    // A short write counts as failure: a frame must be taken by the device whole.
    if (!m_device || m_device->write(frame) != frame.size()) {
        finish(false, tr("Write error: %1").arg(m_device ? m_device->errorString() : tr("no port")));
        return;
    }
    armTimer(m_responseTimeout);
}

void YmodemSender::countError()
{
    ++m_errors;
    emitProgress();
}

void YmodemSender::armTimer(int ms)
{
    // A timeout set to zero or below still waits 1 ms.
    m_timer.start(qMax(ms, 1));
}

void YmodemSender::setStatus(const QString &status)
{
    // An unchanged text emits nothing.
    if (status == m_status)
        return;
    m_status = status;
    emit statusChanged(m_status);
}

void YmodemSender::emitProgress()
{
    emit progress(m_bytesSent, m_data.size(), m_blocksSent, m_errors);
}

void YmodemSender::release()
{
    // Also run from the destructor: afterwards no timeout fires and readyRead reaches only the
    // device's other listeners.
    m_timer.stop();
    disconnect(m_readConnection);
    disconnect(m_closeConnection);
}

void YmodemSender::finish(bool ok, const QString &status)
{
    // Later calls do nothing, so each started transfer emits finished once.
    if (!isRunning())
        return;
    // Idle first, so the byte loop in onReadyRead stops and further calls return early.
    m_state = State::Idle;
    release();
    QString shown = status;
    // The operator sees when the history could not be kept.
    if (!writeHistory(ok, status))
        shown += QStringLiteral(" (history not written to %1)").arg(QDir::toNativeSeparators(m_historyFile));
    setStatus(shown);
    // Whatever the receiver sent after its last answer belongs to the terminal.
    if (m_device && m_device->bytesAvailable() > 0)
        QMetaObject::invokeMethod(m_device, "readyRead", Qt::QueuedConnection);
    emit finished(ok, shown);
}

QString YmodemSender::historyLine(const QDateTime &when, const QString &filePath, qint64 size,
                                  bool ok, const QString &status, qint64 bytesSent)
{
    // Fields are separated by "; ", the result shown as OK or Failed with the status in brackets,
    // then the acknowledged byte count.
    return QStringLiteral("%1; YMODEM send; %2; size %3; %4 (%5); sent %6")
        .arg(when.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")), QDir::toNativeSeparators(filePath))
        .arg(size)
        .arg(ok ? QStringLiteral("OK") : QStringLiteral("Failed"), status)
        .arg(bytesSent);
}

bool YmodemSender::writeHistory(bool ok, const QString &status)
{
    // No history file counts as success, so the status gets no note.
    if (m_historyFile.isEmpty())
        return true;
    QFile file(m_historyFile);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    const QString line = historyLine(QDateTime::currentDateTime(), m_filePath, m_data.size(), ok,
                                     status, m_bytesSent);
    // Latin-1 with CR LF; a failed open or write returns false, which finish shows in the status.
    return file.write(line.toLatin1() + "\r\n") > 0;
}
