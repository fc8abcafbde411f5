// Settings files of the modules through the "Configuration" menu: an over-long
// line ends the reading, and values the page cannot show are named once.
#include "e2e/settings_menu.h"
#include "e2e/test_module_fixture.h"

#include <QComboBox>

namespace {

class ModuleSettingsFilesTest : public ModuleFixture {
protected:
    // Writes the bytes into the fixture's folder and returns the full path. A failed open is
    // recorded as a test failure, but the path is still returned.
    QString WriteFile(const QString &name, const QByteArray &content)
    {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return f.fileName();
    }
    template <class W>
    W *Control(const char *name) const
    {
        return Main()->findChild<W *>(name);
    }
};

TEST_F(ModuleSettingsFilesTest, ALongLineEndsTheReadingOfACoefficientFile)
{
    ConnectModule("ph");
    TModulePage *m = Module();
    // A1 and A4 are taken before loading so the test can show that they stay untouched.
    const QString a1 = m->CoefficientEdits[0][1]->text();
    const QString a4 = m->CoefficientEdits[0][4]->text();
    const QString file = WriteFile("ph.cfg", "Ostrel pH\r\nA0: 1.5\r\nA1: " + QByteArray(300, '1') + "\r\nA4: 9\r\n");
    LoadByMenu(Main(), *dialogs, file);
    EXPECT_EQ(m->CoefficientEdits[0][0]->text(), "1.5");
    EXPECT_EQ(m->CoefficientEdits[0][1]->text(), a1);
    EXPECT_EQ(m->CoefficientEdits[0][4]->text(), a4);
    // Edit10 is the only marked control, matching A0 as the one value loaded.
    EXPECT_EQ(MarkedControls(m), QStringList({"Edit10"}));
    EXPECT_EQ(dialogs->messages(), QStringList({NotLoadedMessage(file, {LongLineNote(3)})}));
}

TEST_F(ModuleSettingsFilesTest, ATypeTheListDoesNotHaveIsNamedAndLeavesTheList)
{
    ConnectModule("puls", 1, {{208, 0}, {209, 0}});
    QComboBox *in1 = Control<QComboBox>("ComboBox12");
    QComboBox *in2 = Control<QComboBox>("ComboBox13");
    ASSERT_EQ(in1->currentIndex(), 0);
    // IN1 type 7 is not in the list, so it is named and IN1 stays at index 0. IN2 type 2 selects
    // index 2. The debounce value "abc" goes into Edit184, marked, without a message.
    const QString file = WriteFile("puls.cfg", "Ostrel Digital Input\r\nTyp IN1: 7;Counter\r\n"
                                               "Typ IN2: 2;Frequency (debounced)\r\nDEBOUNCE IN1: abc\r\n");
    LoadByMenu(Main(), *dialogs, file);
    EXPECT_EQ(in1->currentIndex(), 0);
    EXPECT_EQ(in2->currentIndex(), 2);
    EXPECT_EQ(Control<QLineEdit>("Edit184")->text(), "abc");
    EXPECT_EQ(MarkedControls(Module()), QStringList({"Edit184"}));
    EXPECT_EQ(dialogs->messages(), QStringList({NotLoadedMessage(file, {"Typ IN1: 7;Counter"})}));
}

TEST_F(ModuleSettingsFilesTest, AnOxygenUnitTheRadiosCannotShowIsNamed)
{
    ConnectModule("o2");
    TModulePage *m = Module();
    ASSERT_TRUE(m->UnitFirst->isChecked());
    // The radios cannot show "ppm": UnitFirst stays checked, neither radio is marked, and A0 on
    // the following line is still loaded.
    const QString file = WriteFile("o2.cfg", "Ostrel O2\r\nO2 Unit: ppm\r\nA0: 2\r\n");
    LoadByMenu(Main(), *dialogs, file);
    EXPECT_TRUE(m->UnitFirst->isChecked());
    EXPECT_EQ(Tag(m->UnitFirst), 0);
    EXPECT_EQ(Tag(m->UnitSecond), 0);
    EXPECT_EQ(m->CoefficientEdits[0][0]->text(), "2");
    EXPECT_EQ(dialogs->messages(), QStringList({NotLoadedMessage(file, {"O2 Unit: ppm"})}));
}

} // namespace
