// The serial port as the transport needs it: 8N1, no flow control, DTR and RTS off,
// RS-485 direction control by the kernel where the adapter has it.
#pragma once

#include <QObject>
#include <QString>
#include <cstdint>

class QSerialPort;

class SerialLink : public QObject {
    Q_OBJECT
public:
    explicit SerialLink(QObject *parent = nullptr);
    ~SerialLink() override;

    // The port's device name ("ttyUSB0" or a full path such as a pseudo-terminal).
    void setPortName(const QString &name);
    QString portName() const { return m_portName; }
    void setBaudRate(int baud);
    int baudRate() const { return m_baud; }

    bool open();
    void close();
    // False also once the port failed under the program (see lost()).
    bool isOpen() const;
    // True once open() switched the adapter to RS-485; false where it has none (a pty).
    bool rs485Active() const { return m_rs485; }

    // Drops input not yet read (stale answers).
    void flushInput();
    // Waits until what was written has left the port, at most `boundMs`.
    // Output is never discarded: a frame once written goes out whole.
    bool drainOutput(int boundMs);
    // Hands the whole block to the kernel (not only to the port object's buffer).
    // -1 when the port is not open or failed on the way: the block did not go out.
    qint64 write(const uint8_t *data, qint64 n);
    qint64 bytesAvailable() const;
    qint64 read(uint8_t *data, qint64 max);
    // Copies up to `max` waiting bytes without taking them off the line.
    qint64 peek(uint8_t *data, qint64 max) const;

    // For the terminal and the file transfer, which read the port themselves.
    QSerialPort *port() const { return m_port; }

signals:
    // Bytes waiting in the input buffer, on the UI thread.
    void dataAvailable(qint64 count);
    // The open port failed under the program (its other end gone, an adapter
    // pulled): it counts as closed from the failure on and is closed, once per
    // open, after the failing call has returned.
    void lost();

private:
    void notifyAvailable();
    void pollWhileNotifying();
    void portError(int error);

    QSerialPort *m_port;
    QString m_portName;
    int m_baud = 9600;
    bool m_rs485 = false;
    bool m_live = false;         // open, and no failure heard since
    quint64 m_opened = 0;        // counts opens: a late close never hits a newer one
    qint64 m_readDuringNotify = 0;
    qint64 m_lastNotified = 0;   // bytes waiting that a handler has already seen
    int m_depth = 0;             // handlers running (they may nest)
    class QTimer *m_poll;
};
