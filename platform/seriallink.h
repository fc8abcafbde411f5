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
    bool isOpen() const;
    // True once open() switched the adapter to RS-485; false where it has none (a pty).
    bool rs485Active() const { return m_rs485; }

    // Drops input not yet read (stale answers).
    void flushInput();
    // Waits until what was written has left the port, at most `boundMs`.
    // Output is never discarded: a frame once written goes out whole.
    bool drainOutput(int boundMs);
    // Hands the whole block to the kernel (not only to the port object's buffer).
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

private:
    void notifyAvailable();
    void pollWhileNotifying();

    QSerialPort *m_port;
    QString m_portName;
    int m_baud = 9600;
    bool m_rs485 = false;
    qint64 m_readDuringNotify = 0;
    qint64 m_lastNotified = 0;   // bytes waiting that a handler has already seen
    int m_depth = 0;             // handlers running (they may nest)
    class QTimer *m_poll;
};
