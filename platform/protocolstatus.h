#pragma once

// Status window of a file transfer: file, bytes, blocks, errors, progress and
// the outcome. Shows itself when the sender starts; Cancel stops the sender.

#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class YmodemSender;

class ProtocolStatus : public QDialog
{
    Q_OBJECT

public:
    explicit ProtocolStatus(QWidget *parent = nullptr);

    void setSender(YmodemSender *sender);
    YmodemSender *sender() const { return m_sender; }

    // Show the window whenever a transfer starts (default on).
    void setShowOnStart(bool show) { m_showOnStart = show; }

private:
    void onStarted(const QString &filePath, qint64 size);
    void onProgress(qint64 bytesSent, qint64 total, int block, int errors);
    void onFinished(bool ok, const QString &status);
    void onButton();
    void updateTimes();

    QPointer<YmodemSender> m_sender;
    QList<QMetaObject::Connection> m_connections;
    bool m_showOnStart = true;
    bool m_running = false;
    qint64 m_bytesSent = 0;
    QElapsedTimer m_clock;
    QTimer *m_clockTimer;

    QLabel *m_fileName;
    QLabel *m_fileSize;
    QLabel *m_bytesTransferred;
    QLabel *m_blocks;
    QLabel *m_errors;
    QLabel *m_elapsed;
    QLabel *m_throughput;
    QLabel *m_status;
    QProgressBar *m_progress;
    QPushButton *m_button;
};
