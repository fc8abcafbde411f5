/*
 * Builds a dialog that lists the serial ports Qt finds in an editable combo box, so a device path
 * can also be typed. Each entry shows its path plus any description, and keeps the bare path as
 * item data. setLabels fills the title and both labels after construction. setPortName preselects
 * a configured port, and portName reads the choice back.
 */
#include "platform/portchooser.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QSerialPortInfo>
#include <QVBoxLayout>

PortChooser::PortChooser(QWidget *parent) : QDialog(parent)
{
    setObjectName("PortChooser");
    auto *layout = new QVBoxLayout(this);
    m_invalid = new QLabel(this);
    m_choose = new QLabel(this);
    m_ports = new QComboBox(this);
    m_ports->setObjectName("PortCombo");
    m_ports->setEditable(true);
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts()) {
        QString text = info.systemLocation();
        if (!info.description().isEmpty())
            text += "  (" + info.description() + ")";
        // The item data holds the plain path, which findData and portName match against; the shown
        // text may carry a description.
        m_ports->addItem(text, info.systemLocation());
    }
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(m_invalid);
    layout->addWidget(m_choose);
    layout->addWidget(m_ports);
    layout->addWidget(buttons);
    // The notice about a missing port stays hidden unless setPortName finds no entry for the
    // configured path.
    m_invalid->hide();
}

void PortChooser::setLabels(const QString &caption, const QString &invalidText, const QString &chooseText)
{
    setWindowTitle(caption);
    m_invalid->setText(invalidText);
    m_choose->setText(chooseText);
}

QString PortChooser::portName() const
{
    // A listed port carries its device path; a typed one is taken as it stands.
    const int i = m_ports->findText(m_ports->currentText());
    // Only text that exactly matches a listed entry returns its stored path. Anything else,
    // including an edited entry, is returned trimmed as typed.
    if (i >= 0 && m_ports->itemData(i).isValid())
        return m_ports->itemData(i).toString();
    return m_ports->currentText().trimmed();
}

void PortChooser::setPortName(const QString &name)
{
    if (name.isEmpty())
        return;
    const int i = m_ports->findData(name);
    if (i >= 0) {
        m_ports->setCurrentIndex(i);
    } else {
        // The configured port is gone: say so, and offer it for editing.
        m_invalid->show();
        m_ports->setEditText(name);
    }
}
