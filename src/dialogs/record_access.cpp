#include "dialogs/record_access.h"
#include "base/file_utils.h"
#include "dialogs/dialog_fields.h"
#include "platform/host.h"

#include <cstring>
#include <vector>

bool GetRecordOf(CMeter& m, RecordKind kind, int index, void* b, int size, bool fromMeter)
{
    switch (kind) {
    case RecordKind::System: return m.GetSystemParams(b, size, fromMeter);
    case RecordKind::Section: return m.GetSectionParams(b, size, index, fromMeter);
    case RecordKind::Path: return m.GetPathParams(b, size, index, fromMeter);
    case RecordKind::Level: return m.GetLevelParams(b, size, index, fromMeter);
    case RecordKind::Output: return m.GetOutputParams(b, size, index, fromMeter);
    case RecordKind::Relay: return m.GetRelayParams(b, size, index, fromMeter);
    case RecordKind::Plus: return m.GetPlusParams(b, size, fromMeter);
    case RecordKind::Info: return m.GetMeterInfo(b, size, fromMeter);
    case RecordKind::Datalog: return m.GetDatalogParams(b, size);
    }
    return false;
}

bool SetRecordOf(CMeter& m, RecordKind kind, int index, const void* b, int size, bool toMeter)
{
    switch (kind) {
    case RecordKind::System: return m.SetSystemParams(b, size, toMeter);
    case RecordKind::Section: return m.SetSectionParams(b, size, index, toMeter);
    case RecordKind::Path: return m.SetPathParams(b, size, index, toMeter);
    case RecordKind::Level: return m.SetLevelParams(b, size, index, toMeter);
    case RecordKind::Output: return m.SetOutputParams(b, size, index, toMeter);
    case RecordKind::Relay: return m.SetRelayParams(b, size, index, toMeter);
    case RecordKind::Plus: return m.SetPlusParams(b, size, toMeter);
    case RecordKind::Info: return m.SetMeterInfo(b, size, toMeter);
    case RecordKind::Datalog: return m.SetDatalogParams(b, size);
    }
    return false;
}

bool TransferRecordOf(CMeter& meter, RecordKind kind, int index, void* record, int size, bool send,
                      const QString& status, const QString& sendFailed, const QString& getFailed)
{
    SetStatusText(status);
    bool ok = false;
    if (send) {
        ok = SetRecordOf(meter, kind, index, record, size, true);
        if (!ok)
            host().message(sendFailed);
    } else {
        // A failed receive leaves the dialog's record as it was.
        std::vector<std::byte> received(static_cast<size_t>(size));
        std::memcpy(received.data(), record, size_t(size));
        ok = GetRecordOf(meter, kind, index, received.data(), size, true);
        if (ok)
            std::memcpy(record, received.data(), size_t(size));
        else
            host().message(getFailed);
    }
    meter.ResumeMeter();
    SetStatusText(dlg::kReady);
    return ok;
}
