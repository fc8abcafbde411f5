#include "platform/seriallink.h"

#include <QDeadlineTimer>
#include <QSerialPort>
#include <QThread>
#include <QTimer>

#include <linux/serial.h>
#include <sys/ioctl.h>
#include <termios.h>

SerialLink::SerialLink(QObject *parent) : QObject(parent), m_port(new QSerialPort(this))
{
    connect(m_port, &QSerialPort::readyRead, this, &SerialLink::notifyAvailable);
    connect(m_port, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError e) { portError(int(e)); });
    m_poll = new QTimer(this);
    m_poll->setInterval(5);
    connect(m_poll, &QTimer::timeout, this, &SerialLink::pollWhileNotifying);
}

SerialLink::~SerialLink() { close(); }

void SerialLink::setPortName(const QString &name)
{
    m_portName = name;
    if (!m_port->isOpen())
        m_port->setPortName(name);
}

void SerialLink::setBaudRate(int baud)
{
    m_baud = baud;
    if (m_port->isOpen())
        m_port->setBaudRate(baud);
}

bool SerialLink::open()
{
    if (isOpen())
        return true;
    close();   // one that failed is opened anew
    if (m_portName.isEmpty())
        return false;
    m_port->setPortName(m_portName);
    m_port->setBaudRate(m_baud);
    m_port->setDataBits(QSerialPort::Data8);
    m_port->setParity(QSerialPort::NoParity);
    m_port->setStopBits(QSerialPort::OneStop);
    m_port->setFlowControl(QSerialPort::NoFlowControl);
    if (!m_port->open(QIODevice::ReadWrite))
        return false;
    // A pseudo-terminal has no modem lines: failing here is not an error.
    m_port->setDataTerminalReady(false);
    m_port->setRequestToSend(false);
    m_port->clearError();

    // Kernel RS-485 direction control; adapters and ptys without it refuse the
    // ioctl, and the adapter then switches direction itself.
    m_rs485 = false;
    struct serial_rs485 rs485 {};
    rs485.flags = SER_RS485_ENABLED | SER_RS485_RTS_ON_SEND;
    if (::ioctl(int(m_port->handle()), TIOCSRS485, &rs485) == 0)
        m_rs485 = true;
    ++m_opened;
    m_live = true;
    return true;
}

void SerialLink::close()
{
    // What closing reports (settings not restored on a dead port) is no failure.
    m_live = false;
    if (m_port->isOpen())
        m_port->close();
    m_rs485 = false;
}

bool SerialLink::isOpen() const { return m_live && m_port->isOpen(); }

void SerialLink::portError(int error)
{
    // Only what the line itself reports: a wait's time-out or a setting a
    // pseudo-terminal lacks leaves the port working.
    const auto e = QSerialPort::SerialPortError(error);
    if (!m_live || (e != QSerialPort::ReadError && e != QSerialPort::WriteError && e != QSerialPort::ResourceError))
        return;
    m_live = false;
    // Closed after the port object's own call has returned; a port opened anew
    // meanwhile stays open.
    QMetaObject::invokeMethod(
        this,
        [this, opened = m_opened] {
            if (opened != m_opened)
                return;
            close();
            emit lost();
        },
        Qt::QueuedConnection);
}

void SerialLink::flushInput()
{
    if (m_port->isOpen())
        m_port->clear(QSerialPort::Input);
    m_lastNotified = 0;
}

namespace {

// A frame's longest time on the line is far below this, also at 9600 baud.
constexpr int kHandOverBoundMs = 1000;

// Pushes the port object's own buffer into the kernel.
bool handOver(QSerialPort *port, QDeadlineTimer deadline)
{
    port->flush();
    while (port->bytesToWrite() > 0) {
        if (deadline.hasExpired() || !port->waitForBytesWritten(int(deadline.remainingTime())))
            return port->bytesToWrite() == 0;
    }
    return true;
}

} // namespace

bool SerialLink::drainOutput(int boundMs)
{
    if (!m_port->isOpen())
        return true;
    const QDeadlineTimer deadline(boundMs);
    if (!handOver(m_port, deadline))
        return false;
    // The kernel's queue empties at the line's pace. tcdrain() has no bound of
    // its own, so the queue is watched first; once it is empty, tcdrain() only
    // waits for the adapter's transmitter (a few characters at most).
    const int fd = int(m_port->handle());
    int queued = 0;
    while (::ioctl(fd, TIOCOUTQ, &queued) == 0 && queued > 0) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(1);
    }
    ::tcdrain(fd);
    return true;
}

qint64 SerialLink::write(const uint8_t *data, qint64 n)
{
    if (!isOpen())
        return -1;
    // The port object takes the block into its buffer whatever the line does; a
    // line gone shows only when the kernel refuses it (heard in portError).
    const qint64 w = m_port->write(reinterpret_cast<const char *>(data), n);
    if (w > 0)
        handOver(m_port, QDeadlineTimer(kHandOverBoundMs));
    if (w != n)
        portError(QSerialPort::WriteError);
    return isOpen() ? w : -1;
}

qint64 SerialLink::bytesAvailable() const { return m_port->isOpen() ? m_port->bytesAvailable() : 0; }

qint64 SerialLink::read(uint8_t *data, qint64 max)
{
    if (!m_port->isOpen() || max <= 0)
        return 0;
    const qint64 n = m_port->read(reinterpret_cast<char *>(data), max);
    if (n > 0)
        m_readDuringNotify += n;
    m_lastNotified = m_port->bytesAvailable();   // what is left has been seen
    return n;
}

qint64 SerialLink::peek(uint8_t *data, qint64 max) const
{
    if (!m_port->isOpen() || max <= 0)
        return 0;
    return m_port->peek(reinterpret_cast<char *>(data), max);
}

void SerialLink::notifyAvailable()
{
    if (!m_port->isOpen())
        return;
    // QSerialPort does not signal bytes that arrive while a readyRead handler
    // runs, and handlers wait with the event loop running (message boxes, pauses).
    // While one runs, a short poll hands new bytes over as the port would.
    if (m_depth++ == 0) {
        m_readDuringNotify = 0;
        m_poll->start();
    }
    m_lastNotified = m_port->bytesAvailable();
    emit dataAvailable(m_lastNotified);
    if (--m_depth > 0)
        return;
    m_poll->stop();
    // Bytes that came too late for the poll get one more look.
    const qint64 after = bytesAvailable();
    if (after > 0 && (m_readDuringNotify > 0 || after != m_lastNotified))
        QMetaObject::invokeMethod(this, &SerialLink::notifyAvailable, Qt::QueuedConnection);
}

void SerialLink::pollWhileNotifying()
{
    const qint64 n = bytesAvailable();
    if (n > 0 && n != m_lastNotified)
        notifyAvailable();
}
