// "Load" and "Save" of the "Configuration" menu: the connected device's page
// settings to and from a text file. Each device's page writes and reads its
// own lines; this part owns the dialogs, the name and the file.
#include "app/Main.h"

#include "app/PageFamilies.h"
#include "app/SettingsFileReader.h"
#include "platform/dialogs.h"
#include "platform/localisation.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

// Writes all of `bytes` to `fd`. Qt's file reports a write that stopped after
// part of the block without its reason, so the system's own calls write it.
bool WriteAll(int fd, const QByteArray &bytes, QString *reason)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            *reason = QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
        done += n;
    }
    return true;
}

} // namespace

void CreateSettingsFileMenu(TMainForm *main)
{
    main->Load1 = main->Configuration1->addAction("Load");
    main->Load1->setObjectName("Load1");
    Localisation::instance().addCaption(main->Load1, "TMainForm.Load1", "text", "Load", "Laden");
    main->Save1 = main->Configuration1->addAction("Save");
    main->Save1->setObjectName("Save1");
    Localisation::instance().addCaption(main->Save1, "TMainForm.Save1", "text", "Save", "Speichern");
    QObject::connect(main->Load1, &QAction::triggered, main, [main] { main->Load1Click(); });
    QObject::connect(main->Save1, &QAction::triggered, main, [main] { main->Save1Click(); });
}

void ShowSettingsFileMenu(TMainForm *main, const DeviceTypeRow &row)
{
    main->Load1->setVisible(row.settingsFile);
    main->Save1->setVisible(row.settingsFile);
}

void TMainForm::Save1Click()
{
    const DeviceTypeRow *row = DeviceTable.find(DeviceType);
    // A type without a settings file gets no file, not an empty one.
    if (row && !row->settingsFile)
        return;
    const QString proposed = row && !row->settingsPrefix.isEmpty() ? row->settingsPrefix + Edit3->text() : QString();
    QString name = Dialogs::saveFile(QString(), StartDirectory, QString(), proposed, this);
    if (name.isEmpty())
        return;
    if (QFileInfo(name).suffix().isEmpty())
        name += ".cfg";
    // Nothing to write: no file is created and none is touched.
    if (row && row->settingsNotImplemented) {
        Dialogs::message("not yet implemented");
        return;
    }
    QFile file(name);
    const bool existed = file.exists();
    // Saving twice under one name appends a second block.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        Dialogs::message(T("IDS_322") + "\n" + name + "\n" + file.errorString(), QString(), this);
        return;
    }
    const qint64 before = file.size();
    QByteArray block;
    {
        QBuffer buffer(&block);
        buffer.open(QIODevice::WriteOnly);
        if (row && row->device)
            row->device->SaveSettings(DeviceType, buffer);
    }
    // A failed write (disk full, file gone) names the system's reason.
    QString reason;
    bool written = WriteAll(file.handle(), block, &reason);
    file.close();
    if (written && file.error() != QFileDevice::NoError) {
        written = false;
        reason = file.errorString();
    }
    if (written)
        return;
    // A partial block would load as settings nobody saved: the file goes back
    // to what it held before.
    if (existed)
        QFile::resize(name, before);
    else
        QFile::remove(name);
    Dialogs::message(T("IDS_322") + "\n" + name + "\n" + reason, QString(), this);
}

void TMainForm::Load1Click()
{
    const DeviceTypeRow *row = DeviceTable.find(DeviceType);
    if (row && !row->settingsFile)
        return;
    const QString name = Dialogs::openFile(QString(), StartDirectory, QString(), this);
    if (name.isEmpty())
        return;
    if (row && row->settingsNotImplemented) {
        Dialogs::message("not yet implemented");
        return;
    }
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly)) {
        Dialogs::message(T("IDS_105") + "\n" + name, QString(), this);
        return;
    }
    SettingsFileReader reader(file);
    if (row && row->device)
        row->device->LoadSettings(DeviceType, reader);
    file.close();
    // What the pages could not take is named, so no line is lost unseen.
    QStringList notLoaded = reader.notShownLines();
    if (reader.longLine() > 0)
        notLoaded << T("IDS_321") + QString::number(reader.longLine());
    if (!notLoaded.isEmpty())
        Dialogs::message(T("IDS_320") + "\n" + name + "\n" + notLoaded.join("\n"), QString(), this);
}

bool SettingsFileReader::next(QString &line)
{
    if (m_longLine > 0 || m_in.atEnd())
        return false;
    QByteArray raw = m_in.readLine();
    if (raw.isEmpty() && m_in.atEnd())
        return false;
    ++m_lineNumber;
    while (raw.endsWith('\n') || raw.endsWith('\r'))
        raw.chop(1);
    // The loaders read into a buffer of 255 bytes with its closing zero; a
    // longer line fails the read and ends the reading there.
    if (raw.size() > MaxLineLength) {
        m_longLine = m_lineNumber;
        return false;
    }
    line = QString::fromLatin1(raw);
    return true;
}
