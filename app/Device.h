// What the shell asks of a device: every type-specific decision goes
// through here. A device folder
// implements it once (usually in its page class) and hands its rows of the
// device-type table with it; the shell loops over the registered devices.
#pragma once

#include "app/DeviceTypes.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QWidget;

class QIODevice;
class SettingsFileReader;
class TMainForm;

// The answer a decoder decodes: its own copy, so an answer dispatched while
// the decoder waits cannot change what it still reads.
using RxFrame = std::vector<uint8_t>;

// A write handler of a page; false when its text was no number (nothing sent).
using PageWriteHandler = std::function<bool()>;

// A device's write handlers by name, bound to the page object that owns them.
template <class Page, size_t N>
std::vector<std::pair<QString, PageWriteHandler>> BindHandlers(Page *page,
                                                               const std::pair<const char *, bool (Page::*)()> (&table)[N])
{
    std::vector<std::pair<QString, PageWriteHandler>> out;
    for (const auto &[name, handler] : table)
        out.emplace_back(name, [page, handler = handler] { return (page->*handler)(); });
    return out;
}

class Device {
public:
    virtual ~Device() = default;

    // The device's rows of the device-type table (one per type code it serves).
    virtual std::vector<DeviceTypeRow> Rows() const = 0;
    // The write handlers its rows' step lists name.
    virtual std::vector<std::pair<QString, PageWriteHandler>> Handlers() { return {}; }

    // ReadConfigStep<Dev>: sends the next read step; false when the type has no configuration read.
    virtual bool ReadConfigStep(int type) { return false; }
    // Receive<Dev>: false when the device does not decode this answer.
    virtual bool Receive(int type, uint8_t requestCode, const RxFrame &frame) { return false; }
    // Clear<Dev>ChangeMarks.
    virtual void ClearChangeMarks(int type) {}
    // The measuring page's read button.
    virtual void ReadToggle(int type) {}
    // Save<Dev>Settings / Load<Dev>Settings on an open settings file; the
    // loader notes on the reader what it could not apply.
    virtual void SaveSettings(int type, QIODevice &out) {}
    virtual void LoadSettings(int type, SettingsFileReader &in) {}

    // "Start" of a new search: the device's pages go back to their idle state.
    virtual void SearchStarted() {}
    // Identification found this type: adjust the pages to type and firmware.
    virtual void Identified(int type, int firmware) {}
    // The data page was shown or the device's nodes were added.
    virtual void DataButtonsShown(int type) {}

    // Overrides of the row's static texts; empty keeps the row's.
    virtual QString MonitorTitle(int type, int window) const { return {}; }
    // The live request of this moment when it differs from the row's.
    virtual std::optional<LiveRequest> CurrentLiveRequest(int type) const { return std::nullopt; }
    // Whether a tree child's page may open now (variant-dependent pages).
    virtual bool PageAvailable(int type, const QWidget *page) const { return true; }
    // The page the "Production" child opens for this firmware; nullptr: the row's.
    virtual QWidget *ProductionPage(int type, int firmware) const { return nullptr; }
    // Read toggles with a play/stop icon; they show whether cyclic reading runs.
    virtual QStringList ReadButtons() const { return {}; }
    // Read toggles with a caption (key or fixed text) for reading off and on.
    struct CaptionedReadButton {
        QString name, readCaption, stopCaption;
    };
    virtual std::vector<CaptionedReadButton> CaptionedReadButtons() const { return {}; }

    // "apply coefficients" done the device's own way; false: the shell's coefficient sequencer writes them.
    virtual bool ApplyCoefficients(int type) { return false; }
    // Channel under calibration of two-channel types (1 or 2; 0: none chosen).
    virtual int CalibratedChannel(int type) const { return 0; }

    // The type's production record went into its table.
    virtual void RecordWritten(int type, int firmware) {}
};
