// Window tests whose record writer hands over to the test-protocol window: the
// scratch database, settings files naming templates in a folder of the test's
// own, documents converted there and the fitting page's chart left in the
// temporary folder, as the protocols print it.
#pragma once

#include "db/db_pages.h"
#include "docs/document_templates.h"
#include "gui/protocol_window_fixture.h"

#include "protocols/SettingsValues.h"

#include <QTemporaryDir>

class SensorProtocolPages : public DbPages {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(files.isValid());
        WriteSettings(files);
        DbPages::SetUp();
        docx::UseTestConverter(files, &viewed);
        Main()->TempPath = files.path();
        ASSERT_TRUE(docx::Save(chart(), docx::Image(64, 32, "BMP", Qt::red, 254)));
    }
    void TearDown() override
    {
        PdfViewer::setDesktopOpener({});
        SettingsFilesFolder.clear();
        DbPages::TearDown();
    }

    // The settings files that name the templates in `dir`.
    virtual void WriteSettings(const QTemporaryDir &dir) = 0;
    QString chart() const { return files.filePath("fit_dump.bmp"); }

    QTemporaryDir files;
    QStringList viewed;
};
