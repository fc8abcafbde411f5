/*
 * Shows what a serial device sends in a read-only view and sends typed keys back to it. setActive
 * ties readAvailable to the device's readyRead and reads at once what is already waiting.
 * setDevice swaps the device but keeps the active state. setPaused stops reading without
 * disconnecting, so a transfer that owns the port gets its bytes, and unpausing reads what piled
 * up meanwhile.
 */
#include "platform/terminal.h"

#include <QIODevice>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTextCursor>

TerminalWidget::TerminalWidget(QWidget *parent) : QPlainTextEdit(parent)
{
    setReadOnly(true);   // typed keys go to the device, not into the text
    setUndoRedoEnabled(false);
    setFocusPolicy(Qt::StrongFocus);
    QFont mono("Monospace");
    mono.setStyleHint(QFont::TypeWriter);
    setFont(mono);
    // Old lines drop off past 5000 blocks, so a chatty device cannot grow the view without end.
    setMaximumBlockCount(5000);
}

void TerminalWidget::setDevice(QIODevice *device)
{
    const bool active = m_active;
    // Disconnects the old device's readyRead before the pointer changes; the saved flag then
    // reconnects the new device.
    setActive(false);
    m_device = device;
    setActive(active);
}

void TerminalWidget::setActive(bool active)
{
    m_active = active;
    disconnect(m_connection);
    if (active && m_device) {
        m_connection = connect(m_device, &QIODevice::readyRead, this, &TerminalWidget::readAvailable);
        readAvailable();
    }
}

void TerminalWidget::setPaused(bool paused)
{
    m_paused = paused;
    if (!paused)
        readAvailable();
}

void TerminalWidget::clearScreen()
{
    clear();
    m_lastWasCr = false;
}

void TerminalWidget::sendText(const QString &text)
{
    if (m_device && m_device->isOpen())
        m_device->write(text.toLatin1());
}

void TerminalWidget::readAvailable()
{
    if (!m_active || m_paused || !m_device || !m_device->isOpen())
        return;
    const QByteArray bytes = m_device->readAll();
    if (!bytes.isEmpty())
        showBytes(bytes);
}

void TerminalWidget::showBytes(const QByteArray &bytes)
{
    QString text;
    for (const char c : bytes) {
        const uchar u = uchar(c);
        // m_lastWasCr lives across calls, so CR LF split between two reads still gives one line
        // end: the CR adds the break and the LF adds nothing. A lone LF adds its own break.
        if (u == '\r') {
            text += '\n';
            m_lastWasCr = true;
            continue;
        }
        if (u == '\n') {
            if (!m_lastWasCr)
                text += '\n';
            m_lastWasCr = false;
            continue;
        }
        m_lastWasCr = false;
        // Other control bytes are dropped; bytes from 0x80 up show as their Latin-1 characters.
        if (u == '\t' || u >= 0x20)
            text += QChar(u);   // Latin-1
    }
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(text);
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

void TerminalWidget::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        sendText("\r");
        return;
    }
    const QString text = event->text();
    // Ctrl and Alt combinations, and keys without text such as arrows, go to the view, so its copy
    // and scroll keys still work.
    if (!text.isEmpty() && (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) == 0) {
        sendText(text);
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}
