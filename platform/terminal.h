// A small terminal on the serial port: shows what the device sends and sends
// the keys typed into it. Used for the devices' boot menu.
#pragma once

#include <QPlainTextEdit>
#include <QPointer>

class QIODevice;

class TerminalWidget : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TerminalWidget(QWidget *parent = nullptr);

    void setDevice(QIODevice *device);
    // An active terminal reads the port; an inactive one leaves it alone.
    void setActive(bool active);
    bool isActive() const { return m_active; }
    // While paused (a file transfer owns the port) nothing is read.
    void setPaused(bool paused);

    void clearScreen();
    // Sends text to the device as 8-bit characters.
    void sendText(const QString &text);
    // Shows received bytes; CR LF, LF and a lone CR end a line.
    void showBytes(const QByteArray &bytes);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void readAvailable();

    QPointer<QIODevice> m_device;
    QMetaObject::Connection m_connection;
    bool m_active = false;
    bool m_paused = false;
    bool m_lastWasCr = false;
};
