/*
 * Brings a graph control and the caller's records into line with a selection, one series code at a
 * time. The selection is compared with the records, so a second call with the same selection
 * changes nothing. A separate function gives a graph its starting look.
 */
#include "graphs/graph_series.h"

#include <algorithm>

void SynchroniseSeries(GraphControl& graph, const GraphSelection& selection, std::vector<PlottedSeries>& records,
                       PaletteRule rule, int& addedSoFar)
{
    for (int code = 0; code < kSeriesCodes; ++code) {
        const auto it = std::find_if(records.begin(), records.end(), [code](const PlottedSeries& r) { return r.code == code; });
        const bool selected = selection.isSelected(code);
        if (selected && it == records.end()) {
            const short axis = code < kGraphVariables ? 1 : 3;
            // Wraps round the 17 colours. By code, 74 always takes entry 74 % 17 = 6; the other
            // rule follows the running count, which a removal does not lower.
            const int entry = rule == PaletteRule::AddedSoFar ? addedSoFar % 17 : code % 17;
            PlottedSeries r;
            r.position = graph.AddSeries(0, GraphSeriesName(code), 0, axis, kSeriesPalette[entry], short(code));
            r.code = code;
            r.axis = axis;
            ++addedSoFar;
            graph.SetAxisVisible(axis, 1);
            graph.SetAxisLabel(axis, QStringLiteral("Axis Label"));
            records.push_back(r);
        } else if (!selected && it != records.end()) {
            graph.RemoveSeries(short(code));
            // Copied before the erase, which invalidates `it`. Removing position 1 of 0, 1, 2
            // leaves 0 and 1.
            const int removed = it->position;
            records.erase(it);
            for (PlottedSeries& r : records)
                if (r.position > removed)
                    --r.position;
        }
    }
}

void SetUpGraphLook(GraphControl& graph, const QString& title, int32_t timeAxisType)
{
    graph.SetGraphTitle(title);
    graph.SetGridColor(0, 0x3F3F3F);
    graph.SetGridColor(1, 0x3F3F3F);
    graph.SetGridColor(3, 0xBFBFBF);
    graph.SetBackColor(0x3F3F3F);
    graph.SetBorderColor(0xFFFFFF);
    graph.SetChartColor(0xBFBFBF);
    graph.SetLegendEnable(true);
    graph.SetAxisType(0, timeAxisType);
}
