#pragma once
// A meter's records by their kind, through its get and set operations, and
// the "Send" / "Receive" of one record that every editing dialog has.
#include "meter/meter.h"

#include <QString>

bool GetRecordOf(CMeter& meter, RecordKind kind, int index, void* buffer, int size, bool fromMeter);
bool SetRecordOf(CMeter& meter, RecordKind kind, int index, const void* buffer, int size, bool toMeter);

template <class R>
bool GetRecord(CMeter& meter, int index, R& record, bool fromMeter = false)
{
    return GetRecordOf(meter, kindOf<R>(), index, &record, int(sizeof record), fromMeter);
}

template <class R>
bool PutRecord(CMeter& meter, int index, const R& record, bool toMeter = false)
{
    return SetRecordOf(meter, kindOf<R>(), index, &record, int(sizeof record), toMeter);
}

// Records 0 .. count - 1 of a kind from the meter object into `records`, or back.
template <class R>
void GetRecords(CMeter& meter, R* records, int count)
{
    for (int i = 0; i < count; ++i)
        GetRecord(meter, i, records[i]);
}
template <class R>
void PutRecords(CMeter& meter, const R* records, int count)
{
    for (int i = 0; i < count; ++i)
        PutRecord(meter, i, records[i]);
}

// Sends `record` as record `index`, or receives it into `record` (which
// changes only when the transfer succeeds): the status text first, the
// dialog's message on failure, then ResumeMeter and "Ready...". True when
// the transfer succeeded.
bool TransferRecordOf(CMeter& meter, RecordKind kind, int index, void* record, int size, bool send,
                      const QString& status, const QString& sendFailed, const QString& getFailed);

template <class R>
bool TransferRecord(CMeter& meter, int index, R& record, bool send, const QString& status, const QString& sendFailed,
                    const QString& getFailed)
{
    return TransferRecordOf(meter, kindOf<R>(), index, &record, int(sizeof record), send, status, sendFailed, getFailed);
}
