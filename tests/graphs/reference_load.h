#pragma once
// The historical graph's reading as it was before points went over in runs:
// each series in list order, its file line by line through the field parser
// (the binary log through the meter), one AddPoint per value, then its axes.
// Lines without a valid time stamp or value are passed over as the loader
// does.
#include "datalog/field_parser.h"
#include "datalog/time_stamp.h"
#include "graphs/graph_series.h"
#include "meter/meter.h"
#include "platform/ole_date.h"

#include <QFile>
#include <cmath>

inline void referenceLoad(GraphControl& graph, const QString& folder, DataSetKind kind, CMeter& meter,
                   std::vector<PlottedSeries>& records)
{
    for (PlottedSeries& r : records) {
        if (r.loaded)
            continue;
        bool any = false;
        double first = 0, lo = 0, hi = 0, last = 0;
        auto take = [&](double t, double v) {
            if (!std::isfinite(v) || float(v) == NoValue)
                return;
            graph.AddPoint(short(r.position), t, v);
            if (!any) {
                any = true;
                first = t;
                lo = hi = v;
            } else {
                lo = std::min(lo, v);
                hi = std::max(hi, v);
            }
        };
        if (kind == DataSetKind::Binary) {
            if (!meter.OpenBinSeries(folder))
                continue;
            double t = 0, v = 0;
            while (meter.ReadNextBinPoint(r.code, t, v)) {
                if (t == 0.0)
                    continue;  // a stamp that is no date
                last = t;
                take(t, v);
            }
            meter.CloseBinSeries();
        } else {
            const SeriesSource source = SeriesSourceOf(folder, kind, r.code);
            if (source.path.isEmpty())
                continue;
            QFile f(source.path);
            if (!f.open(QIODevice::ReadOnly))
                continue;
            while (!f.atEnd()) {
                const QByteArray line = f.readLine();
                const LineFields fields(std::string_view(line.constData(), size_t(line.size())));
                const auto text = fields.time();
                const auto when = text ? ParseTimeStamp(*text) : std::nullopt;
                if (!when || !when->isValid())
                    continue;
                const double t = oleDateFromDateTime(*when);
                last = t;
                take(t, double(fields.value(source.field)));
            }
        }
        r.loaded = true;
        if (!any)
            continue;
        const double lowest = std::min(lo, graph.GetAxisMin(r.axis));
        const double highest = std::max(hi, graph.GetAxisMax(r.axis));
        graph.SetAxisMinMax(0, first, last);
        graph.SetAxisMinMax(r.axis, std::floor(lowest), std::ceil(highest));
        graph.RedrawGraph();
    }
}
