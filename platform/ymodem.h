#pragma once

// YMODEM sender for the firmware download: one file per transfer, CRC-16,
// 1024-byte blocks, block 0 with name and size. Runs on the UI thread from the
// device's readyRead and its own timer; nothing blocks.

#include <QByteArray>
#include <QDateTime>
#include <QIODevice>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

class YmodemSender : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int handshakeTimeout READ handshakeTimeout WRITE setHandshakeTimeout)
    Q_PROPERTY(int responseTimeout READ responseTimeout WRITE setResponseTimeout)
    Q_PROPERTY(int maxRetries READ maxRetries WRITE setMaxRetries)
    Q_PROPERTY(QString historyFile READ historyFile WRITE setHistoryFile)

public:
    explicit YmodemSender(QIODevice *device = nullptr, QObject *parent = nullptr);
    ~YmodemSender() override;

    // The device must be open when start() is called. While a transfer runs the
    // sender reads it; afterwards the device's readyRead is left to others.
    void setDevice(QIODevice *device);
    QIODevice *device() const { return m_device; }

    // How long to wait for the receiver's first 'C' (ms).
    int handshakeTimeout() const { return m_handshakeTimeout; }
    void setHandshakeTimeout(int ms) { m_handshakeTimeout = ms; }

    // How long to wait for each answer once the transfer is under way (ms).
    int responseTimeout() const { return m_responseTimeout; }
    void setResponseTimeout(int ms) { m_responseTimeout = ms; }

    // Resends of one block before the transfer is given up.
    int maxRetries() const { return m_maxRetries; }
    void setMaxRetries(int retries) { m_maxRetries = retries; }

    // Each finished transfer appends one line here; empty means no history.
    QString historyFile() const { return m_historyFile; }
    void setHistoryFile(const QString &path) { m_historyFile = path; }

    // Starts sending `filePath`. Returns false (and sets status()) when the
    // file cannot be read, the device is not open or a transfer is running;
    // finished() is then not emitted.
    bool start(const QString &filePath);
    // Tells the receiver to stop (CAN CAN) and ends the transfer.
    void cancel();

    bool isRunning() const { return m_state != State::Idle; }
    QString status() const { return m_status; }
    QString filePath() const { return m_filePath; }
    qint64 fileSize() const { return m_data.size(); }
    qint64 bytesSent() const { return m_bytesSent; }
    int blocksSent() const { return m_blocksSent; }
    int errors() const { return m_errors; }

    // One history line (without the line end).
    static QString historyLine(const QDateTime &when, const QString &filePath, qint64 size,
                               bool ok, const QString &status, qint64 bytesSent);

signals:
    void started(const QString &filePath, qint64 size);
    void statusChanged(const QString &status);
    void progress(qint64 bytesSent, qint64 total, int block, int errors);
    void finished(bool ok, const QString &status);

private:
    enum class State {
        Idle,
        WaitStart,      // first 'C'
        WaitHeaderAck,  // ACK of block 0
        WaitDataStart,  // 'C' after block 0
        WaitDataAck,
        WaitEotAck,
        WaitEndStart,   // 'C' for the closing block 0
        WaitEndAck,
    };

    void onReadyRead();
    void onTimeout();
    void handleByte(char c);
    bool handleCancelByte(char c);
    void sendFrame(const QByteArray &frame);
    void sendCurrentBlock();
    void sendEot();
    void retryOrFail(const QString &failure, bool resend);
    void countError();
    void setStatus(const QString &status);
    void emitProgress();
    void finish(bool ok, const QString &status);
    bool writeHistory(bool ok, const QString &status);   // false when the file could not be written
    void armTimer(int ms);
    void release();

    QPointer<QIODevice> m_device;
    QMetaObject::Connection m_readConnection;
    QMetaObject::Connection m_closeConnection;
    QTimer m_timer;

    int m_handshakeTimeout = 60000;
    int m_responseTimeout = 10000;
    int m_maxRetries = 10;
    QString m_historyFile;

    State m_state = State::Idle;
    QString m_status;
    QString m_filePath;
    QByteArray m_data;
    QByteArray m_frame;      // the frame waiting for its answer
    qint64 m_offset = 0;     // file offset of the current data block
    qint64 m_bytesSent = 0;  // acknowledged file bytes
    int m_blocksSent = 0;    // acknowledged data blocks
    int m_errors = 0;
    int m_retries = 0;       // for the current frame
    int m_eotCount = 0;
    bool m_lastWasCan = false;
};
