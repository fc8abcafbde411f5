// Language choice: restored at start, switched from the "Language" menu.
#include "app/Main.h"

#include "app/Forms.h"
#include "app/Tags.h"
#include "platform/localisation.h"
#include "platform/seriallink.h"

#include <QActionGroup>
#include <QFileInfo>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QTreeWidget>

namespace {
// Our stand-in for the registry value under the user's key.
QSettings languageSettings()
{
    // The organisation and application names are both the last '/'-separated part of the IDS_171
    // text.
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, T("IDS_171").section('/', -1),
                     T("IDS_171").section('/', -1));
}
} // namespace

// Runs once, from the first showEvent. It restores the stored language and builds the extra
// language items from the language file.
void TMainForm::FormShow()
{
    QSettings settings = languageSettings();
    const QString value = T("IDS_172");
    // On first start the value 1 (English) is stored.
    if (!settings.contains(value))
        settings.setValue(value, 1);
    const int v = settings.value(value, 1).toInt();

    English1->setChecked(v == 1);
    Deutsch1->setChecked(v == 2);
    // Values 1 and 2 are applied at once; std::max turns 0 or a negative value into 1. Higher
    // values wait until the language file shows that they exist.
    if (v < 3) {
        Localisation::instance().setLanguage(std::max(1, v));
        siLangDispatcher1LanguageChanged();
    }

    if (QFileInfo::exists(LanguageFilePath) && Localisation::instance().loadLanguageFile(LanguageFilePath)) {
        // At most 10 languages are offered. LanguageMenuItems[i] holds language i+1; entries 0 and
        // 1 stay null because English1 and Deutsch1 cover those languages. For example, a file
        // with four languages gives n = 4 and creates items 3 and 4.
        const int n = std::min(Localisation::instance().languageCount(), 10);
        auto *group = English1->actionGroup();
        LanguageMenuItems.assign(10, nullptr);
        for (int i = 2; i < n; ++i) {
            auto *item = new QAction(Localisation::instance().languageName(i + 1), this);
            item->setObjectName(QString("LanguageMenuItem%1").arg(i + 1));
            item->setCheckable(true);
            item->setProperty("Tag", i + 1);
            item->setChecked(i + 1 == v);
            group->addAction(item);
            Language1->addAction(item);
            connect(item, &QAction::triggered, this, [this, item] { LanguageMenuItemClick(item); });
            LanguageMenuItems[size_t(i)] = item;
        }
        // A stored choice beyond what the file offers, say 5 when n is 4, is not applied, so the
        // language stays as it was.
        if (v > 2 && v <= n) {
            Localisation::instance().setLanguage(v);
            siLangDispatcher1LanguageChanged();
        }
    }
    English1->setText(Localisation::instance().languageName(1));
    Deutsch1->setText(Localisation::instance().languageName(2));

    Button5->setFocus();
    if (ApdComPort1->isOpen())
        ShowStatusText(statusBar(), [port = ApdComPort1->portName()] { return "COM " + port + T("IDS_2"); });
    else
        ShowStatusKey(statusBar(), "IDS_3");
}

// Stores the choice, writes it out at once with sync, then applies it and refreshes the texts that
// depend on the language.
void TMainForm::selectLanguage(int index)
{
    QSettings settings = languageSettings();
    settings.setValue(T("IDS_172"), index);
    settings.sync();
    Localisation::instance().setLanguage(index);
    siLangDispatcher1LanguageChanged();
}

void TMainForm::English1Click()
{
    English1->setChecked(true);
    selectLanguage(1);
}

void TMainForm::Deutsch1Click()
{
    Deutsch1->setChecked(true);
    selectLanguage(2);
}

void TMainForm::LanguageMenuItemClick(QAction *item)
{
    item->setChecked(true);
    // The Tag property holds the language number given to the item when FormShow created it.
    selectLanguage(item->property("Tag").toInt());
}

// Refreshes texts that the caption registry does not cover: the tree nodes, Button5's search
// caption, the device nodes and the language names. ShowPage(TabSheet1) also leaves the firmware
// page if it was shown, and that runs TabSheet28Hide.
void TMainForm::siLangDispatcher1LanguageChanged()
{
    RootNode->setText(0, T("IDS_4"));
    if (RootNode->childCount() > 0)
        RootNode->child(0)->setText(0, T("IDS_5"));
    ShowPage(TabSheet1);
    // IDSearchTimer's tag is nonzero while an ID search runs, so the button keeps the caption that
    // matches the search state.
    Button5->setText(T(Tag(IDSearchTimer) != 0 ? "IDS_53" : "IDS_55"));
    RemoveDeviceNodes();
    AddDeviceNodes(DeviceType);
    English1->setText(Localisation::instance().languageName(1));
    Deutsch1->setText(Localisation::instance().languageName(2));
    const int n = std::min(Localisation::instance().languageCount(), 10);
    // The bounds and null checks cover the case where no language file was loaded and
    // LanguageMenuItems is still empty.
    for (int i = 3; i <= n; ++i)
        if (size_t(i - 1) < LanguageMenuItems.size() && LanguageMenuItems[size_t(i - 1)])
            LanguageMenuItems[size_t(i - 1)]->setText(Localisation::instance().languageName(i));
    // The switch gave the read toggles their idle captions: they show the reading state again.
    ShowReadingState();
}
