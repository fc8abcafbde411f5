#include "platform/core/run_folder.h"

#include <QDir>
#include <QTemporaryDir>

QString RunFolder()
{
    // Removed with its contents when the program's statics are destroyed.
    static const QTemporaryDir folder(QDir(QDir::tempPath()).filePath(QStringLiteral("modbus-tool-XXXXXX")));
    return folder.isValid() ? folder.path() : QString();
}
