/*
 * Adapts the two sides to each other. ConductivitySensor forwards the protocol window's coil-test
 * calls to TLfPages, and WindowLink forwards the pages' certificate, data-sheet and reference-test
 * calls to TTestProtokoll. ConnectLfProtocolWindow creates both as children of the window, so both
 * are destroyed with it. WindowLink's destructor then clears the pages' ProtocolWindow, so the
 * pages see no window rather than a deleted one.
 */
#include "devices/conductivity/ProtocolLink_lf.h"

#include "app/Tags.h"
#include "devices/conductivity/LfRun.h"
#include "devices/conductivity/Main_lf.h"
#include "protocols/TestProtokoll.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

namespace {

// The production page as the test-protocol window's coil test uses it.
class ConductivitySensor : public QObject, public ConductivitySensorPeer {
public:
    ConductivitySensor(TMainForm *main, TLfPages *pages, QObject *parent)
        : QObject(parent), m_main(main), m_pages(pages)
    {
    }
    void SetResistorBoxes(uint8_t mask) override
    {
        for (int bit = 0; bit < 8; ++bit)
            m_pages->ResistorBox(bit)->setChecked(mask & (1u << bit));
    }
    void SwitchResistors(uint8_t mask) override { m_pages->SwitchResistorMask(mask); }
    void SendLiveRead() override { m_pages->SendLiveRead(); }
    unsigned long long LiveAnswers() const override { return m_pages->LiveAnswers; }
    QString UncompensatedText() const override { return m_pages->Edit13->text(); }
    void ReadConfigStepLf() override { m_pages->ReadConfigStepLf(); }
    bool ReferenceTestAsked() const override { return Tag(m_pages->Button250) != 0; }
    void ReferenceTestShown() override { SetTag(m_pages->Button250, 0); }
    // Each Hold owns an LfRun for as long as the coil test keeps it. Ending reports whether that
    // run was cancelled.
    std::unique_ptr<LineHold> HoldLine() override { return std::make_unique<Hold>(m_main, m_pages); }

private:
    class Hold : public LineHold {
    public:
        Hold(TMainForm *main, TLfPages *pages) : m_run(main, pages, nullptr, true) {}
        bool Ending() const override { return m_run.Cancelled(); }

    private:
        LfRun m_run;
    };

    TMainForm *m_main;
    TLfPages *m_pages;   // lives with the main window, which outlives the protocol window
};

// The window as the sensor's pages use it; gone with the window, which then
// leaves the pages none.
class WindowLink : public QObject, public LfProtocolWindowPeer {
public:
    WindowLink(TLfPages *pages, TTestProtokoll *window) : QObject(window), m_pages(pages), m_window(window) {}
    ~WindowLink() override
    {
        // m_pages is a QPointer, so it is null if the pages went first. The link clears the pages'
        // pointer only while it still points to this link.
        if (m_pages && m_pages->ProtocolWindow == this)
            m_pages->ProtocolWindow = nullptr;
    }
    bool CreateLfTestProtocol(const LfProtocolData &data) override { return m_window->CreateLfTestProtocol(data); }
    void ShowReferenceTest() override { m_window->ShowReferenceTest(); }
    void CreateLfDataSheet(const LfDataSheetData &data) override { m_window->CreateLfDataSheet(data); }
    void SetDeliveryGroupsEnabled(bool enabled) override { m_window->SetDeliveryGroupsEnabled(enabled); }

private:
    QPointer<TLfPages> m_pages;
    TTestProtokoll *m_window;
};

} // namespace

void ConnectLfProtocolWindow(TMainForm *main, TLfPages *pages, TTestProtokoll *window)
{
    // The pages' link is set before the window's sensor object.
    pages->ProtocolWindow = new WindowLink(pages, window);
    window->Conductivity = new ConductivitySensor(main, pages, window);
}
